/*
 * Expands `#include "file"` lines of a GLSL source and maps compiler logs back to file names.
 * expandIncludes seeds an Expansion with the top file and calls expand, which copies the source
 * line by line and recurses into each readable include. Every file gets a source-string number in
 * the order first met, starting with the top file at 0. nameSourceFiles uses that same list to put
 * the file names back into a log.
 */
#include "platform/mtl/ShaderIncludes.h"

#include <algorithm>
#include <vector>

namespace mtl {
namespace {

// An all-blank or empty input gives an empty view.
std::string_view skipBlanks(std::string_view s) {
    const std::size_t n = s.find_first_not_of(" \t");
    return n == std::string_view::npos ? std::string_view{} : s.substr(n);
}

// State shared by every level of the recursion. files may alias the caller's vector. open is the
// stack used to spot cycles, so a file included twice in a row, not nested, is allowed.
struct Expansion {
    const ShaderFileReader& read;
    std::vector<std::string>& files;  // by GLSL source-string number
    std::vector<std::string> open;    // the files being expanded, outermost first
    std::string out;
    std::string overflowAt;           // set once the budget is exceeded; expansion stops
};

// The same file always keeps the number it first got. A new file is appended, so numbers follow
// the order of first appearance.
std::size_t sourceNumber(std::vector<std::string>& files, const std::string& file) {
    const auto at = std::find(files.begin(), files.end(), file);
    if (at != files.end()) return static_cast<std::size_t>(at - files.begin());
    files.push_back(file);
    return files.size() - 1;
}

void expand(Expansion& e, std::string_view source, int depth) {
    // here is this file's number, restored after each include so the compiler goes back to
    // counting this file's lines.
    const std::size_t here = sourceNumber(e.files, e.open.back());
    std::size_t line = 1;
    std::size_t pos = 0;
    // Once overflowAt is set, every level of the recursion stops at its next check.
    while (pos < source.size() && e.overflowAt.empty()) {
        const std::size_t newline = source.find('\n', pos);
        const std::size_t end = newline == std::string_view::npos ? source.size() : newline;
        const std::optional<std::string_view> name = includedFileName(source.substr(pos, end - pos));
        if (!name) {
            // Copies the line with its newline. The min covers a last line that has none.
            e.out.append(source.substr(pos, std::min(end + 1, source.size()) - pos));
        } else {
            const std::string file(*name);
            std::string text, why;
            if (std::find(e.open.begin(), e.open.end(), file) != e.open.end()) {
                // Only files still open count, so a file including itself at any depth is caught.
                e.out += "#error cannot include \"" + file + "\" in \"" + e.open.back() + "\": an include cycle";
            } else if (depth >= MAX_INCLUDE_DEPTH) {
                e.out += "#error cannot include \"" + file + "\": includes nested deeper than " +
                         std::to_string(MAX_INCLUDE_DEPTH);
            } else if (!e.read(file, text, why)) {
                e.out += "#error cannot include \"" + file + "\": " + why;
            } else {
                // The compiler then names the included file and its own lines.
                e.open.push_back(file);
                e.out += "#line 1 " + std::to_string(sourceNumber(e.files, file)) + "\n";
                expand(e, text, depth + 1);
                e.open.pop_back();
                // Guarantees the #line directive starts on its own line when the included text
                // lacks a final newline.
                if (!e.out.ends_with('\n')) e.out += '\n';
                e.out += "#line " + std::to_string(line + 1) + " " + std::to_string(here);
            }
            if (newline != std::string_view::npos) e.out += '\n';
        }
        ++line;
        // Records the innermost open file at the moment the output first passes the budget.
        if (e.out.size() > MAX_EXPANDED_SHADER_SOURCE && e.overflowAt.empty()) e.overflowAt = e.open.back();
        pos = end + 1;
    }
}

}  // namespace

std::optional<std::string_view> includedFileName(std::string_view line) {
    line = skipBlanks(line);
    if (!line.starts_with('#')) return std::nullopt;
    line = skipBlanks(line.substr(1));
    if (!line.starts_with("include")) return std::nullopt;
    line = skipBlanks(line.substr(7));
    if (!line.starts_with('"')) return std::nullopt;
    const std::size_t close = line.find('"', 1);
    // close == 1 is an empty name, `#include ""`, which is not an include.
    if (close == std::string_view::npos || close == 1) return std::nullopt;
    return line.substr(1, close - 1);
}

std::string expandIncludes(std::string_view source, const std::string& fileName, const ShaderFileReader& read,
                           std::vector<std::string>* sourceFiles) {
    std::vector<std::string> files;
    // Clearing before expand guarantees fileName gets number 0.
    Expansion e{read, sourceFiles != nullptr ? *sourceFiles : files, {fileName}, {}, {}};
    if (sourceFiles != nullptr) sourceFiles->clear();
    expand(e, source, 0);
    // On overflow the partial text is dropped whole and replaced by one #error line.
    if (e.overflowAt.empty()) return std::move(e.out);
    std::string message = "#error the source of \"" + fileName + "\" expands beyond " +
                          std::to_string(MAX_EXPANDED_SHADER_SOURCE) + " bytes";
    if (e.overflowAt != fileName) message += " (at \"" + e.overflowAt + "\")";
    return message + "\n";
}

std::string nameSourceFiles(std::string_view log, const std::vector<std::string>& sourceFiles) {
    std::string out;
    out.reserve(log.size());
    std::size_t pos = 0;
    while (pos < log.size()) {
        const std::size_t newline = log.find('\n', pos);
        const std::size_t end = newline == std::string_view::npos ? log.size() : newline + 1;
        std::string_view line = log.substr(pos, end - pos);
        pos = end;
        for (std::string_view severity : {"ERROR: ", "WARNING: "}) {
            if (line.starts_with(severity)) {
                out += severity;
                line.remove_prefix(severity.size());
            }
        }
        std::size_t digits = 0;
        while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
        std::size_t number = sourceFiles.size();
        // At most nine digits keeps stoul in range. A number must be followed by ':', otherwise
        // number stays out of range and the line is copied unchanged.
        if (digits > 0 && digits < 10 && digits < line.size() && line[digits] == ':') {
            number = std::stoul(std::string(line.substr(0, digits)));
        }
        if (number < sourceFiles.size()) {
            // Example: "ERROR: 1:12: x" with files {a, b} becomes "ERROR: b:12: x"; only the
            // digits are swapped.
            out += sourceFiles[number];
            line.remove_prefix(digits);
        }
        out += line;
    }
    return out;
}

}  // namespace mtl
