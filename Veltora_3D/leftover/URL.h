// Web addresses for the leftover utilities: a validating RFC 3986 reference parser (URLComponents)
// and the URL value built on it. Parsing is strict on purpose: a text with a character outside the
// URI set or a broken percent escape is rejected rather than repaired, so nothing downstream ever
// sees an address that means something other than it reads.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace app::standin {

// The parts of a URI reference, each still percent-encoded as it stood in the text.
struct URLComponents {
    std::optional<std::string> scheme;  // lower-cased
    std::optional<std::string> user;
    std::optional<std::string> password;
    std::optional<std::string> host;    // present whenever the text has an authority ("//")
    std::optional<int> port;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    // None for an empty text or one that is no URI reference.
    static std::optional<URLComponents> parse(std::string_view text);

    // The reference as text again.
    std::string string() const;

    bool operator==(const URLComponents&) const = default;
};

// An absolute or relative web address, kept in its parsed form and compared by its text.
class URL {
public:
    // None when the text does not parse.
    static std::optional<URL> fromString(std::string_view text);
    // A "file" URL of an absolute path, percent-encoded; a directory URL ends in "/".
    static URL fileURL(std::string_view absolutePath, bool isDirectory);

    const std::string& absoluteString() const { return text_; }
    const URLComponents& components() const { return components_; }
    std::string scheme() const { return components_.scheme.value_or(""); }
    bool isFileURL() const { return components_.scheme == "file"; }
    bool hasDirectoryPath() const { return !components_.path.empty() && components_.path.back() == '/'; }
    // The percent-decoded path without a trailing "/" (except the root); none when a decoded
    // byte would be NUL, which no file-system path can hold.
    std::optional<std::string> decodedPath() const;
    // As decodedPath, with an empty text in place of none.
    std::string path() const { return decodedPath().value_or(""); }

    bool operator==(const URL& other) const { return text_ == other.text_; }

private:
    URL(std::string text, URLComponents components);

    std::string text_;
    URLComponents components_;
};

}  // namespace app::standin

template <>
struct std::hash<app::standin::URL> {
    std::size_t operator()(const app::standin::URL& url) const noexcept {
        return std::hash<std::string>{}(url.absoluteString());
    }
};
