// The lines a user reads on standard error, all after one prefix: the running program's name.
// - The name is the process's own (its invocation name), so the wallpaper says
//   "veltora-wallpaper: ..." and a tool or a test that links a layer says its own name.
// - A line is written whole in one call, so lines from several threads never interleave.
#pragma once

#include <string>
#include <string_view>

namespace sys {

const char* programName();
// "<program>: <text>" and a line end.
std::string userLine(std::string_view text);
void sayLine(std::string_view text);

}  // namespace sys
