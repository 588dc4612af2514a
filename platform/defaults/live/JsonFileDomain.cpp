// The live application domain in a JSON file: see JsonFileDomain.h.
#include "platform/defaults/live/JsonFileDomain.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/defaults/live/Json.h"
#include "platform/system/process/RegularFile.h"

namespace defaults {

namespace fs = std::filesystem;

namespace {

// Quotes a path so that it stands apart from the message around it, including a path that has
// spaces.
std::string quotedPath(const fs::path& p) { return "\"" + p.string() + "\""; }

std::string timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    // UTC time as year, month, day, a dash, then hour, minute and second: 15 characters, which fit
    // in buf. It is the suffix of a file kept aside.
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// Loops because write may take fewer bytes than asked. A call interrupted by a signal is retried,
// and any other error throws with the path named.
void writeAll(int fd, const std::string& data, const fs::path& path) {
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw DefaultsError("cannot write " + quotedPath(path) + ": " + std::strerror(errno));
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

bool sameContent(const fs::path& a, const fs::path& b) {
    std::error_code ecA, ecB;
    // Sizes are compared first so that files of different length are never read. An error on
    // either size counts as different.
    if (fs::file_size(a, ecA) != fs::file_size(b, ecB) || ecA || ecB) return false;
    std::string textA, textB, ignored;
    // A file that is too long or not regular fails to read, so it never matches a copy kept aside.
    return sys::readRegularFile(a, JsonFileDomain::MAX_FILE_BYTES, textA, ignored) &&
           sys::readRegularFile(b, JsonFileDomain::MAX_FILE_BYTES, textB, ignored) && textA == textB;
}

// "<name>.<pid>.tmp": the pid, or 0 when the name is not a temporary file of `name`.
long temporaryFilePid(const std::string& candidate, const std::string& name) {
    const std::string suffix = ".tmp";
    // The length check demands at least one character between the name's dot and ".tmp". For name
    // "defaults.json", "defaults.json.1234.tmp" gives 1234, while "defaults.json.12a.tmp" and
    // "defaults.json..tmp" give 0.
    if (candidate.size() <= name.size() + 1 + suffix.size() || candidate.compare(0, name.size(), name) != 0 ||
        candidate[name.size()] != '.' || !candidate.ends_with(suffix)) {
        return 0;
    }
    const std::string digits = candidate.substr(name.size() + 1, candidate.size() - name.size() - 1 - suffix.size());
    // At most nine digits, so stol cannot overflow even a 32-bit long.
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::stol(digits);
}

}  // namespace

fs::path JsonFileDomain::defaultFile(const std::string& applicationId) {
    // Refuses names that would not make exactly one folder level: "a/b", "." and ".." all throw.
    if (applicationId.empty() || applicationId == "." || applicationId == ".." ||
        applicationId.find('/') != std::string::npos) {
        throw DefaultsError("defaults: \"" + applicationId + "\" is not usable as a settings folder name");
    }
    fs::path base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored in favour of HOME, as is an empty one.
    if (xdg && *xdg && fs::path(xdg).is_absolute()) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) throw DefaultsError("defaults: neither XDG_CONFIG_HOME nor HOME is set, so there is no configuration folder");
        base = fs::path(home) / ".config";
    }
    return base / applicationId / "defaults.json";
}

fs::path JsonFileDomain::target() const {
    std::error_code ec;
    // Only when file_ itself is a symbolic link is it resolved. An error in either step falls back
    // to file_, so the result is never empty.
    if (!fs::is_symlink(file_, ec)) return file_;
    fs::path resolved = fs::weakly_canonical(file_, ec);
    return ec ? file_ : resolved;
}

fs::path JsonFileDomain::temporaryFile() const {
    // The pid in the name keeps two processes saving at once from sharing a file; temporaryFilePid
    // reads it back.
    return fs::path(target().string() + "." + std::to_string(::getpid()) + ".tmp");
}

void JsonFileDomain::removeStaleTemporaryFiles() const {
    // A save killed between creating its temporary file and renaming it leaves the file behind;
    // one whose process still runs may be a save in progress.
    const fs::path destination = target();
    const std::string name = destination.filename().string();
    std::error_code ec;
    // Best effort: an error opening or stepping through the folder just ends the sweep.
    for (fs::directory_iterator it(destination.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const long pid = temporaryFilePid(it->path().filename().string(), name);
        // Signal 0 only probes whether the process exists. Success or EPERM means it runs, so its
        // file is kept; only ESRCH lets the file go.
        if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code ignored;
        fs::remove(it->path(), ignored);
    }
}

fs::path JsonFileDomain::keepAside(bool move, std::string& problem) const {
    // One copy per distinct content: a file refused again on every start is kept once.
    std::error_code ec;
    const std::string prefix = file_.filename().string() + ".bad-";
    for (fs::directory_iterator it(file_.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        // A ".bad-" file with the same bytes already keeps this content. When moving, the original
        // is simply deleted rather than kept twice.
        if (!it->path().filename().string().starts_with(prefix) || !sameContent(it->path(), file_)) continue;
        if (move) fs::remove(file_, ec);
        problem += "; it is kept as " + quotedPath(it->path());
        return it->path();
    }
    std::string base = file_.string() + ".bad-" + timestamp();
    fs::path aside = base;
    // The timestamp has one-second resolution, so a second file in the same second becomes
    // "...-2", then "...-3".
    for (int n = 2; fs::exists(aside); ++n) aside = base + "-" + std::to_string(n);
    ec.clear();
    // A file that cannot load at all is moved away. One that partly loaded is copied, because it
    // stays in place until the next save replaces it.
    if (move) {
        fs::rename(file_, aside, ec);
    } else {
        fs::copy_file(file_, aside, ec);
    }
    // On failure the file stays where it is, the problem says so, and the returned path is empty.
    if (ec) {
        problem += "; it could not be kept aside as " + quotedPath(aside) + " (" + ec.message() + ")";
        return {};
    }
    problem += move ? "; it was moved to " : "; the file was copied to ";
    problem += quotedPath(aside);
    return aside;
}

PersistentDomain::Loaded JsonFileDomain::load() {
    Loaded loaded;
    removeStaleTemporaryFiles();
    std::error_code ec;
    // A link that leads nowhere is no file; one that cannot be followed (a loop) is unreadable.
    if (!fs::exists(file_, ec) && !ec) return loaded;

    std::string text;
    std::string readError;
    // Not a regular file, too long, or unreadable: the file is moved aside and every setting
    // starts from its default.
    if (!sys::readRegularFile(file_, MAX_FILE_BYTES, text, readError)) {
        std::string problem = "defaults: cannot read " + quotedPath(file_) + " (" + readError + ")";
        keepAside(true, problem);
        loaded.problems.push_back(problem + "; settings start from their defaults");
        return loaded;
    }

    // Some editors start a UTF-8 file with a byte-order mark; it is not part of the JSON text.
    constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
    if (text.starts_with(BYTE_ORDER_MARK)) text.erase(0, BYTE_ORDER_MARK.size());

    json::Parsed parsed;
    try {
        // Any syntax error rejects the whole file, and the parser's line and column end up in the
        // problem.
        parsed = json::parse(text);
    } catch (const DefaultsError& e) {
        std::string problem = "defaults: " + quotedPath(file_) + " is not a settings file: " + e.what();
        keepAside(true, problem);
        loaded.problems.push_back(problem + "; settings start from their defaults");
        return loaded;
    }
    // Supported entries still load when some are not. The message lists each left-out one as "key"
    // (kind), for example: has entries no setting can hold: "a" (null), "b" (an array).
    loaded.entries = std::move(parsed.entries);
    if (!parsed.unsupported.empty()) {
        std::string problem = "defaults: " + quotedPath(file_) + " has entries no setting can hold:";
        for (std::size_t i = 0; i < parsed.unsupported.size(); ++i) {
            problem += (i ? ", \"" : " \"") + parsed.unsupported[i].first + "\" (" + parsed.unsupported[i].second + ")";
        }
        problem += "; they are left out";
        keepAside(false, problem);
        loaded.problems.push_back(problem);
    }
    return loaded;
}

void JsonFileDomain::save(const Entries& entries) {
    std::error_code ec;
    const fs::path destination = target();
    fs::path folder = destination.parent_path();
    if (!folder.empty()) {
        fs::create_directories(folder, ec);
        if (ec) throw DefaultsError("cannot create the folder " + quotedPath(folder) + ": " + ec.message());
    }
    const fs::path tmp = temporaryFile();
    const std::string data = json::write(entries);
    // The replacement keeps the file's mode; a new file is the user's private settings.
    struct stat existing {};
    // stat follows links, but destination is already resolved. The mask keeps only the permission
    // bits, setuid, setgid and sticky included, and a missing file gets 0600.
    const mode_t mode = ::stat(destination.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0600;
    // Created 0600 so it is never more open than the final mode before fchmod. O_TRUNC empties a
    // file left by an earlier save of this same pid.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw DefaultsError("cannot create " + quotedPath(tmp) + ": " + std::strerror(errno));
    // Any failure closes and deletes the temporary file before rethrowing, so a failed save leaves
    // the old file and no debris.
    try {
        if (::fchmod(fd, mode) != 0) throw DefaultsError("cannot set the mode of " + quotedPath(tmp) + ": " + std::strerror(errno));
        writeAll(fd, data, tmp);
        if (::fsync(fd) != 0) throw DefaultsError("cannot flush " + quotedPath(tmp) + ": " + std::strerror(errno));
    } catch (...) {
        ::close(fd);
        ::unlink(tmp.c_str());
        throw;
    }
    // close can report a write error deferred until then, so its result is checked before the
    // rename.
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        throw DefaultsError("cannot close " + quotedPath(tmp) + ": " + std::strerror(err));
    }
    // The temporary file sits in the same folder, so rename swaps the whole file in one step.
    if (::rename(tmp.c_str(), destination.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        throw DefaultsError("cannot replace " + quotedPath(destination) + ": " + std::strerror(err));
    }
    // The rename itself reaches the disk with the folder's entry.
    if (!folder.empty()) {
        // Errors here are ignored: by this point the file has already been replaced.
        int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            ::fsync(dirFd);
            ::close(dirFd);
        }
    }
}

std::shared_ptr<UserDefaults> installStandardJsonFileStore(const std::string& applicationId, UserDefaults::ErrorSink errorSink) {
    // defaultFile throws before anything is built, so a failure leaves the current standard store
    // untouched.
    auto store = std::make_shared<UserDefaults>(std::make_shared<JsonFileDomain>(JsonFileDomain::defaultFile(applicationId)),
                                                std::move(errorSink));
    UserDefaults::setStandard(store);
    return store;
}

}  // namespace defaults
