/*
 * Holds the bodies of the leftover helpers: building application errors, the folder-picker check,
 * URL constants, the home-folder lookup with tilde abbreviation, and telling cancellations from
 * other exceptions. The folder check normalises neither URL: it reduces both to a plain absolute
 * path or rejects them, then compares the texts exactly. homeDirectory is computed once and feeds
 * the one-argument tildePath.
 */
#include "Veltora_3D/leftover/LeftoverUtilities.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "Veltora_3D/Utilities.h"

namespace app {

standin::Error makeAppError(std::string_view description, std::optional<std::string> recoverySuggestion,
                            std::map<std::string, std::string, std::less<>> userInfo,
                            std::optional<std::string> domainSuffix) {
    standin::Error error;
    // Without a bundle identifier the domain is empty, or " - suffix" when a suffix is given.
    error.domain = standin::Bundle::main().bundleIdentifier.value_or("");
    if (domainSuffix) error.domain += " - " + *domainSuffix;
    error.code = 1;
    error.userInfo = std::move(userInfo);
    // Assigned after the caller's entries are moved in, which is how the description overrides an
    // entry with the same key.
    error.userInfo.insert_or_assign(std::string(standin::LOCALIZED_DESCRIPTION_KEY), std::string(description));
    if (recoverySuggestion) {
        error.userInfo.insert_or_assign(std::string(standin::LOCALIZED_RECOVERY_SUGGESTION_KEY),
                                        std::move(*recoverySuggestion));
    }
    return error;
}

namespace SecurityScopedBookmarkManager {
namespace {

// The local folder a URL names, or none when it names one only through a spelling that could mean
// another (dot or empty segments, a remote host, a query) or cannot be a path at all.
std::optional<std::string> plainFolderPath(const standin::URL& url) {
    const standin::URLComponents& parts = url.components();
    if (!url.isFileURL() || parts.query || parts.fragment) return std::nullopt;
    // An empty host or "localhost" counts as local; any other host is rejected.
    if (parts.host && !parts.host->empty() && *parts.host != "localhost") return std::nullopt;
    std::optional<std::string> path = url.decodedPath();
    if (!path || path->empty() || path->front() != '/') return std::nullopt;
    // The root is accepted as is, since the segment loop below would read it as one empty segment.
    if (*path == "/") return path;
    std::string_view rest = std::string_view(*path).substr(1);
    // Each segment between slashes is checked: "/a/./b" fails at ".", "/a//b" and "/a/b/" fail on
    // an empty segment.
    while (true) {
        std::size_t slash = rest.find('/');
        std::string_view segment = rest.substr(0, slash);
        if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
        // With no further slash the segment just checked was the last one.
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return path;
}

bool isCurrentFolder(const standin::URL& url, const standin::URL& currentURL) {
    std::optional<std::string> wanted = plainFolderPath(currentURL);
    // The check on wanted comes first because two rejected URLs are both empty optionals, which
    // would otherwise compare equal.
    return wanted && plainFolderPath(url) == wanted;
}

}  // namespace

bool NSOpenSavePanelDelegateHandler::shouldEnableURL(const standin::URL& url) const {
    return isCurrentFolder(url, currentURL);
}

void NSOpenSavePanelDelegateHandler::validateURL(const standin::URL& url) const {
    if (isCurrentFolder(url, currentURL)) return;
    // The suggestion names the expected folder in home-abbreviated form; the error is thrown by
    // value.
    throw makeAppError("Incorrect directory.", "Select the directory \u201C" + tildePath(currentURL) + "\u201D.");
}

}  // namespace SecurityScopedBookmarkManager

standin::URL urlFromConstant(std::string_view text, std::source_location where) {
    std::optional<standin::URL> url = standin::URL::fromString(text);
    // fatalStop does not return, so the dereference below is reached only with a parsed URL.
    if (!url) fatalStop("Invalid URL: " + std::string(text), where);
    return *url;
}

namespace literals {
standin::URL operator""_url(const char* text, std::size_t length) {
    // The default source position is taken here, in the operator's body.
    return urlFromConstant(std::string_view(text, length));
}
}  // namespace literals

namespace {

std::string lookUpHomePath() {
    // sysconf answers -1 when it suggests no size, and 16384 bytes are used instead.
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    int status = 0;
    // On ERANGE the buffer doubles while under 1 MiB: from 524288 it grows to 1048576 for a last
    // try, and a further ERANGE ends the loop and falls through to $HOME.
    while ((status = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (std::size_t(1) << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    // Status 0 with no entry means the user id has none; only an absolute home folder is taken.
    if (status == 0 && found && found->pw_dir && found->pw_dir[0] == '/') return found->pw_dir;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    return "/";
}

}  // namespace

const standin::URL& homeDirectory() {
    // Computed on the first call only, so later changes to $HOME are not seen.
    static const standin::URL home = standin::URL::fileURL(lookUpHomePath(), true);
    return home;
}

std::string tildePath(const standin::URL& url) { return tildePath(url, homeDirectory().path()); }

std::string tildePath(const standin::URL& url, std::string_view homePath) {
    std::string path = url.path();
    while (homePath.size() > 1 && homePath.back() == '/') homePath.remove_suffix(1);
    // A home of "/" would prefix every absolute path, so nothing is abbreviated.
    if (homePath.empty() || homePath == "/") return path;
    if (path == homePath) return "~";
    // The slash test stops partial matches: with home "/home/me", "/home/meg" has 'g' at index 8
    // and stays, while "/home/me/a" becomes "~/a".
    if (path.size() > homePath.size() && path.starts_with(homePath) && path[homePath.size()] == '/') {
        return "~" + path.substr(homePath.size());
    }
    return path;
}

bool isCancellation(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        // Rethrowing is the only way to test the stored exception's type; the final catch turns
        // any other type into false instead of letting it escape.
        std::rethrow_exception(error);
    } catch (const standin::CancellationError&) {
        return true;
    } catch (const standin::Error& failure) {
        return (failure.domain == standin::URL_ERROR_DOMAIN && failure.code == standin::URL_ERROR_CANCELLED) ||
               (failure.domain == standin::COCOA_ERROR_DOMAIN && failure.code == standin::USER_CANCELLED_ERROR);
    } catch (...) {
        return false;
    }
}

}  // namespace app
