#pragma once
// The renderer's way to the process's one writer of lines and its one abrupt end: the renderer
// sees only the GPU layer and this view layer, so the process plumbing is handed on here, as the
// reader of files is in FileReader.h.

#include <string_view>

namespace mtk {

// A line on standard error after the program's name (each line of a text of several).
void sayLine(std::string_view text);
// The same, the first time this process is given `key`.
void sayOnce(std::string_view key, std::string_view text);
// Ends the process at once with `status`, past every destructor.
[[noreturn]] void endAbruptly(int status);

}  // namespace mtk
