/*
 * Splits a URI reference into its components, checks each against the characters allowed for it,
 * and builds text and file URLs back from components. URLComponents::parse first cuts the fragment
 * and then the query off the end, then takes the scheme and a "//" authority from the front, and
 * keeps what remains as the path. Any failed check returns none rather than a partial result.
 * decodedPath relies on parse or fileURL having left only complete "%HH" escapes in the path.
 */
#include "Veltora_3D/leftover/URL.h"

#include <cctype>
#include <utility>

namespace app::standin {
namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelim(char c) { return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos; }
bool isPchar(char c) { return isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@'; }

// Expects a character that passed isHex; letters of either case map to 10 through 15, so 'b' and
// 'B' both give 11.
int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    return (std::tolower(static_cast<unsigned char>(c)) - 'a') + 10;
}

// Every character passes `allowed` or starts a complete "%HH" escape.
template <typename Allowed>
bool validText(std::string_view text, Allowed allowed) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            // Two characters must follow '%': for "a%4" at i = 1, i + 2 = 3 is not below the size
            // 3, so it fails; i += 2 then skips the escape's digits so they are not checked as
            // plain characters.
            if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return false;
            i += 2;
        } else if (!allowed(text[i])) {
            return false;
        }
    }
    return true;
}

bool validScheme(std::string_view s) {
    if (s.empty() || !isAlpha(s[0])) return false;
    for (char c : s) {
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

bool validHost(std::string_view host) {
    if (!host.empty() && host.front() == '[') {
        // IP literal: hex digits, ':' and '.' (IPv6 with an optional embedded IPv4 tail).
        if (host.size() < 3 || host.back() != ']') return false;
        for (char c : host.substr(1, host.size() - 2)) {
            if (!isHex(c) && c != ':' && c != '.') return false;
        }
        return true;
    }
    return validText(host, [](char c) { return isUnreserved(c) || isSubDelim(c); });
}

bool parseAuthority(std::string_view authority, URLComponents& out) {
    // Splits at the last '@'; the userinfo check rejects '@', so a text with two of them fails.
    std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        std::string_view userinfo = authority.substr(0, at);
        if (!validText(userinfo, [](char c) { return isUnreserved(c) || isSubDelim(c) || c == ':'; })) return false;
        std::size_t colon = userinfo.find(':');
        // With no ':' the whole userinfo is the user and password stays unset; "u:" gives an empty
        // password that is still present.
        out.user = std::string(userinfo.substr(0, colon));
        if (colon != std::string_view::npos) out.password = std::string(userinfo.substr(colon + 1));
        authority.remove_prefix(at + 1);
    }
    // A port follows the last ':' outside an IP literal.
    std::size_t closing = authority.rfind(']');
    std::size_t colon = authority.rfind(':');
    // For "[::1]:80" the last ':' (index 5) is past the ']' (index 4), giving port 80, while
    // "[::1]" alone has no port.
    if (colon != std::string_view::npos && (closing == std::string_view::npos || colon > closing)) {
        std::string_view port = authority.substr(colon + 1);
        // More than five digits are refused before the loop, so the value cannot overflow int;
        // "65536" passes here but fails the range check, and an empty port as in "host:" leaves
        // port unset.
        if (port.size() > 5) return false;
        int value = 0;
        for (char c : port) {
            if (!isDigit(c)) return false;
            value = value * 10 + (c - '0');
        }
        if (value > 65535) return false;
        if (!port.empty()) out.port = value;
        authority = authority.substr(0, colon);
    }
    if (!validHost(authority)) return false;
    out.host = std::string(authority);
    return true;
}

std::string toLower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::optional<URLComponents> URLComponents::parse(std::string_view text) {
    if (text.empty()) return std::nullopt;
    URLComponents out;
    std::string_view rest = text;

    // The fragment is cut at the first '#' before the query is looked for, so a '?' after the '#'
    // stays in the fragment.
    std::size_t hash = rest.find('#');
    if (hash != std::string_view::npos) {
        std::string_view fragment = rest.substr(hash + 1);
        if (!validText(fragment, [](char c) { return isPchar(c) || c == '/' || c == '?'; })) return std::nullopt;
        out.fragment = std::string(fragment);
        rest = rest.substr(0, hash);
    }
    std::size_t question = rest.find('?');
    if (question != std::string_view::npos) {
        std::string_view query = rest.substr(question + 1);
        if (!validText(query, [](char c) { return isPchar(c) || c == '/' || c == '?'; })) return std::nullopt;
        out.query = std::string(query);
        rest = rest.substr(0, question);
    }
    std::size_t colon = rest.find(':');
    std::size_t slash = rest.find('/');
    // In "a/b:c" the '/' comes first and the whole text is a path; in "mailto:x" the scheme is
    // "mailto".
    if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash)) {
        // A ':' in the first segment can only end a scheme.
        if (!validScheme(rest.substr(0, colon))) return std::nullopt;
        out.scheme = toLower(rest.substr(0, colon));
        rest.remove_prefix(colon + 1);
    }
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        std::size_t end = rest.find('/');
        if (!parseAuthority(rest.substr(0, end), out)) return std::nullopt;
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    }
    if (!validText(rest, [](char c) { return isPchar(c) || c == '/'; })) return std::nullopt;
    out.path = std::string(rest);
    return out;
}

std::string URLComponents::string() const {
    std::string out;
    if (scheme) out += *scheme + ":";
    if (host) {
        out += "//";
        if (user) {
            out += *user;
            if (password) out += ":" + *password;
            out += "@";
        }
        out += *host;
        if (port) out += ":" + std::to_string(*port);
    }
    out += path;
    if (query) out += "?" + *query;
    if (fragment) out += "#" + *fragment;
    return out;
}

URL::URL(std::string text, URLComponents components) : text_(std::move(text)), components_(std::move(components)) {}

std::optional<URL> URL::fromString(std::string_view text) {
    std::optional<URLComponents> components = URLComponents::parse(text);
    if (!components) return std::nullopt;
    return URL(std::string(text), std::move(*components));
}

URL URL::fileURL(std::string_view absolutePath, bool isDirectory) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string path;
    for (char c : absolutePath) {
        if (isPchar(c) || c == '/') {
            path.push_back(c);
        } else {
            // Each byte outside the path set becomes upper-case "%HH" from its high and low
            // nibble, so a space becomes "%20".
            auto byte = static_cast<unsigned char>(c);
            path.push_back('%');
            path.push_back(HEX[byte >> 4]);
            path.push_back(HEX[byte & 15]);
        }
    }
    // An empty input becomes "/", which is also its directory form.
    if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
    if (isDirectory && path.back() != '/') path.push_back('/');
    URLComponents components;
    components.scheme = "file";
    components.host = "";
    components.path = path;
    std::string text = components.string();
    return URL(std::move(text), std::move(components));
}

std::optional<std::string> URL::decodedPath() const {
    const std::string& encoded = components_.path;
    std::string out;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        char c = encoded[i];
        if (c == '%') {  // complete escapes only: the parser checked them
            c = static_cast<char>(hexValue(encoded[i + 1]) * 16 + hexValue(encoded[i + 2]));
            i += 2;
            if (c == '\0') return std::nullopt;
        }
        out.push_back(c);
    }
    // Drops one trailing '/' but keeps a lone "/" for the root, so "/a/b/" gives "/a/b".
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

}  // namespace app::standin
