// JSON form of the application domain: see Json.h.
#include "platform/defaults/live/Json.h"

#include <charconv>
#include <cstdio>
#include <string_view>

namespace defaults::json {

namespace {

// The length of the well-formed UTF-8 sequence at text[at] (no overlong forms, no surrogates,
// nothing above U+10FFFF), or 0 when there is none.
std::size_t utf8SequenceAt(std::string_view text, std::size_t at) {
    // Past the end of the text it yields 0, which fails every continuation check, so a truncated
    // sequence gives 0.
    const auto byte = [&](std::size_t i) { return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u; };
    const unsigned b0 = byte(0);
    if (b0 < 0x80) return 1;
    std::size_t length = 0;
    // The second byte's range is narrowed for four leads. E0 needs A0 or more, to exclude overlong
    // forms. ED allows at most 9F, to exclude surrogates. F0 needs 90 or more, to exclude overlong
    // forms. F4 allows at most 8F, to stay within U+10FFFF.
    unsigned low = 0x80, high = 0xBF;  // the range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        if (b0 == 0xE0) low = 0xA0;
        if (b0 == 0xED) high = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0) low = 0x90;
        if (b0 == 0xF4) high = 0x8F;
    } else {
        // C0, C1, F5 to FF and lone continuation bytes start no sequence.
        return 0;
    }
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

// Used to skip the rewrite when the text is already well-formed.
bool isUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = utf8SequenceAt(text, at);
        if (n == 0) return false;
        at += n;
    }
    return true;
}

// The text with each byte that begins no well-formed sequence replaced by U+FFFD.
std::string asUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Replaces only one byte per bad position, so a truncated three-byte sequence of two bytes
    // becomes two replacement characters.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = utf8SequenceAt(text, at);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++at;
        } else {
            out.append(text.substr(at, n));
            at += n;
        }
    }
    return out;
}

void writeString(std::string& out, const std::string& raw) {
    // A settings file is JSON, which is UTF-8: bytes that are not become the replacement character.
    const std::string text = isUtf8(raw) ? raw : asUtf8(raw);
    out += '"';
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void writeValue(std::string& out, const Value& value) {
    if (const bool* b = std::get_if<bool>(&value)) {
        out += *b ? "true" : "false";
    } else if (const std::int64_t* i = std::get_if<std::int64_t>(&value)) {
        out += std::to_string(*i);
    } else if (const double* d = std::get_if<double>(&value)) {
        char buf[64];
        auto result = std::to_chars(buf, buf + sizeof buf, *d);
        std::string number(buf, result.ptr);
        // A whole double such as 30.0 comes out of to_chars as "30" and becomes "30.0", so that
        // parse reads it back as a double rather than an integer; exponent forms such as "1e+20"
        // already contain 'e'.
        if (number.find_first_of(".e") == std::string::npos) number += ".0";
        out += number;
    } else {
        writeString(out, std::get<std::string>(value));
    }
}

// What a member holds: a storable value, or the name of a kind that no entry can hold.
struct Member {
    std::optional<Value> value;
    // Empty when `value` is set.
    std::string unsupportedKind;
};

// A recursive-descent parser for a document whose top level must be one object. Malformed syntax
// throws DefaultsError with a position. A well-formed member that cannot be stored is only listed
// in `unsupported`. It keeps a reference to the text, which must outlive it.
class Parser {
public:
    explicit Parser(const std::string& text) : text_(text) {}

    // A repeated name keeps its last member. A later unsupported repeat also erases an earlier
    // stored value: {"a":1,"a":null} leaves no entry "a" and lists ("a", "null").
    Parsed parseDocument() {
        Parsed parsed;
        skipSpace();
        // peek gives '\0' at the end, so an empty or blank text fails here "at the end".
        if (peek() != '{') fail("expected an object of settings ('{')");
        ++pos_;
        skipSpace();
        if (peek() == '}') {
            ++pos_;
        } else {
            for (;;) {
                skipSpace();
                if (peek() != '"') fail("expected a member name in double quotes");
                std::string key = parseString();
                skipSpace();
                expect(':');
                skipSpace();
                Member member = parseMember(1);
                // The name is checked only after its value is parsed, so the cursor still moves
                // past the whole member.
                if (!isUtf8(key)) {
                    // Named in the problem line as it can be shown; no setting has such a name.
                    key = asUtf8(key);
                    member = {std::nullopt, "a name that is not UTF-8"};
                }
                if (member.value) {
                    parsed.entries[key] = std::move(*member.value);
                } else {
                    parsed.entries.erase(key);
                    parsed.unsupported.emplace_back(key, member.unsupportedKind);
                }
                skipSpace();
                if (peek() == ',') {
                    ++pos_;
                    continue;
                }
                expect('}');
                break;
            }
        }
        skipSpace();
        // Only whitespace may follow the closing brace.
        if (pos_ != text_.size()) fail("unexpected text after the object");
        return parsed;
    }

private:
    // A top-level member's value has depth 1, and each container's contents sit one level deeper.
    // A value reached at depth 65 fails the whole document, which bounds the recursion.
    static constexpr int MAX_DEPTH = 64;

    [[noreturn]] void fail(const std::string& what) const {
        int line = 1, column = 1;
        for (std::size_t i = 0; i < pos_ && i < text_.size(); ++i) {
            if (text_[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        std::string where = pos_ >= text_.size() ? "at the end" : "at line " + std::to_string(line) + ", column " + std::to_string(column);
        throw DefaultsError(what + " " + where);
    }

    char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
    bool atEnd() const { return pos_ >= text_.size(); }

    void expect(char c) {
        if (atEnd() || text_[pos_] != c) fail(std::string("expected '") + c + "'");
        ++pos_;
    }

    void skipSpace() {
        while (!atEnd() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r')) ++pos_;
    }

    // Matches a prefix only; whatever follows the word is judged by the caller's next step,
    // usually the separator check.
    bool consumeWord(const char* word) {
        std::size_t n = std::char_traits<char>::length(word);
        if (text_.compare(pos_, n, word) != 0) return false;
        pos_ += n;
        return true;
    }

    // Only text, Boolean and number values become storable. Containers are skipped whole and named
    // as their kind, and null is named too. Anything else fails the document.
    Member parseMember(int depth) {
        if (depth > MAX_DEPTH) fail("nesting deeper than " + std::to_string(MAX_DEPTH) + " levels");
        char c = peek();
        if (c == '"') {
            std::string text = parseString();
            if (!isUtf8(text)) return {std::nullopt, "a text that is not UTF-8"};
            return {Value(std::move(text)), {}};
        }
        if (c == '{' || c == '[') {
            skipContainer(depth);
            return {std::nullopt, c == '{' ? "an object" : "an array"};
        }
        if (consumeWord("true")) return {Value(true), {}};
        if (consumeWord("false")) return {Value(false), {}};
        if (consumeWord("null")) return {std::nullopt, "null"};
        if (c == '-' || (c >= '0' && c <= '9')) return parseNumber();
        fail("expected a value");
    }

    // Checks the nested syntax and depth while discarding every name and value. Names inside
    // nested objects get no UTF-8 check.
    void skipContainer(int depth) {
        char close = peek() == '{' ? '}' : ']';
        bool isObject = close == '}';
        ++pos_;
        skipSpace();
        if (peek() == close) {
            ++pos_;
            return;
        }
        for (;;) {
            skipSpace();
            if (isObject) {
                if (peek() != '"') fail("expected a member name in double quotes");
                parseString();
                skipSpace();
                expect(':');
                skipSpace();
            }
            parseMember(depth + 1);
            skipSpace();
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            expect(close);
            return;
        }
    }

    // Follows the JSON number grammar: an optional minus, then 0 or a digit string not starting
    // with 0, an optional fraction and an optional exponent. For example, "42" gives an integer,
    // "4.2e1" gives the double 42, and "9223372036854775808" overflows int64 and becomes a double.
    // "1e400" is out of range and becomes an unsupported member rather than a failure.
    Member parseNumber() {
        std::size_t start = pos_;
        bool isInteger = true;
        if (peek() == '-') ++pos_;
        // A leading 0 ends the integer part, so "01" stops after the 0 and the 1 then fails at the
        // separator check.
        if (peek() == '0') {
            ++pos_;
        } else if (peek() >= '1' && peek() <= '9') {
            while (peek() >= '0' && peek() <= '9') ++pos_;
        } else {
            fail("expected a digit");
        }
        if (peek() == '.') {
            isInteger = false;
            ++pos_;
            if (!(peek() >= '0' && peek() <= '9')) fail("expected a digit after the decimal point");
            while (peek() >= '0' && peek() <= '9') ++pos_;
        }
        if (peek() == 'e' || peek() == 'E') {
            isInteger = false;
            ++pos_;
            if (peek() == '+' || peek() == '-') ++pos_;
            if (!(peek() >= '0' && peek() <= '9')) fail("expected a digit in the exponent");
            while (peek() >= '0' && peek() <= '9') ++pos_;
        }
        const char* first = text_.data() + start;
        const char* last = text_.data() + pos_;
        if (isInteger) {
            std::int64_t i = 0;
            auto r = std::from_chars(first, last, i);
            if (r.ec == std::errc() && r.ptr == last) return {Value(i), {}};
            // Too large for 64 bits: read it as a double instead.
        }
        double d = 0;
        auto r = std::from_chars(first, last, d);
        if (r.ec != std::errc() || r.ptr != last) return {std::nullopt, "a number out of range"};
        return {Value(d), {}};
    }

    // The code points passed in are at most 0x10FFFF, the largest a surrogate pair can form, so
    // four bytes always suffice.
    static void appendUtf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Consumes exactly four hex digits in either case and fails on the first one that is not hex.
    unsigned parseHex4() {
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            char c = peek();
            unsigned digit;
            if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
            else fail("expected four hexadecimal digits after \\u");
            v = v * 16 + digit;
            ++pos_;
        }
        return v;
    }

    // Unescaped bytes are copied as they stand, even when they are not UTF-8; the callers check
    // that. A raw control byte fails with the cursor pointing at it.
    std::string parseString() {
        expect('"');
        std::string out;
        for (;;) {
            if (atEnd()) fail("unterminated text");
            char c = text_[pos_++];
            if (c == '"') return out;
            if (static_cast<unsigned char>(c) < 0x20) {
                --pos_;
                fail("control character inside a text");
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (atEnd()) fail("unterminated text");
            char e = text_[pos_++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    unsigned cp = parseHex4();
                    if (cp >= 0xD800 && cp < 0xDC00 && text_.compare(pos_, 2, "\\u") == 0) {
                        std::size_t save = pos_;
                        pos_ += 2;
                        unsigned low = parseHex4();
                        if (low >= 0xDC00 && low < 0xE000) {
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        } else {
                            pos_ = save;
                        }
                    }
                    // A lone surrogate has no UTF-8 form: the replacement character stands for it.
                    if (cp >= 0xD800 && cp < 0xE000) cp = 0xFFFD;
                    appendUtf8(out, cp);
                    break;
                }
                default:
                    --pos_;
                    fail("unknown escape in a text");
            }
        }
    }

    const std::string& text_;
    std::size_t pos_ = 0;
};

}  // namespace

// Writes one member per line with a two-space indent, in the map's key order, ending in a newline;
// no entries gives "{}\n". parse reads the result back into the same entries.
std::string write(const Entries& entries) {
    std::string out = "{";
    bool first = true;
    for (const auto& [key, value] : entries) {
        out += first ? "\n  " : ",\n  ";
        first = false;
        writeString(out, key);
        out += ": ";
        writeValue(out, value);
    }
    out += first ? "}\n" : "\n}\n";
    return out;
}

// The temporary Parser refers to `text` only for the length of this call.
Parsed parse(const std::string& text) { return Parser(text).parseDocument(); }

}  // namespace defaults::json
