#pragma once
// `#include "file"` expansion for the GLSL shader library.
// - GLSL has no includes of its own, so the library pastes the files in before compiling, framed
//   by #line directives that keep each file's own line numbers under a source-string number,
//   which the backend turns back into the file's name in the compiler's messages.
// - Problems do not fail the lookup: they become an #error line naming the file, so that the
//   pipeline's creation fails with the reason.
// - The expansion is bounded (nesting depth, cycles, total size) because library files come from
//   disk.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mtl {

// Reads the library file of that name into text; false with the reason in why when it cannot.
using ShaderFileReader = std::function<bool(const std::string& name, std::string& text, std::string& why)>;

inline constexpr int MAX_INCLUDE_DEPTH = 8;
// The largest source of one shader, includes and all (the whole library is some 20 KB).
inline constexpr std::size_t MAX_EXPANDED_SHADER_SOURCE = std::size_t{1} << 20;

// The quoted file name when the line is an include directive: optional blanks, "#", optional
// blanks, "include", optional blanks, then a non-empty name in double quotes; the rest of the
// line is ignored.
std::optional<std::string_view> includedFileName(std::string_view line);

// The source with each include line replaced by the named file's text, expanded in turn.
// fileName names the source in messages. A file that cannot be read (with the reader's reason), is nested too deep or
// includes itself (directly or through others) gives an #error line in place of its include;
// a result beyond MAX_EXPANDED_SHADER_SOURCE is replaced whole by one #error line. An included
// file's text is framed by #line directives, so that the compiler numbers its lines as its own
// under a source-string number: sourceFiles, when given, gets the file names by that number
// (fileName first).
std::string expandIncludes(std::string_view source, const std::string& fileName, const ShaderFileReader& read,
                           std::vector<std::string>* sourceFiles = nullptr);

// A compiler's log with each message's source-string number ("0:12(3): error: ..." or
// "ERROR: 0:12: ...") replaced by that file's name from sourceFiles; other lines as they are.
std::string nameSourceFiles(std::string_view log, const std::vector<std::string>& sourceFiles);

}  // namespace mtl
