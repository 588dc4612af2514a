// The one writer of the lines a user reads on standard error, all after one prefix: the running
// program's name (taken here, and nowhere else). Only the display's loss writes past it: its line
// is made beforehand and written from a fault handler, where nothing may allocate.
// - The name is the process's own (its invocation name), so the wallpaper says
//   "veltora-wallpaper: ..." and a tool or a test that links a layer says its own name.
// - A text of several lines (a compiler's log, a fatal stop's position) gets the prefix on each.
// - A line is written whole in one system call, past stdio and its lock: lines from several
//   threads never interleave, and a thread that blocks in stdio never holds up a line.
#pragma once

#include <string>
#include <string_view>

namespace sys {

const char* programName();
// Each line of `text` after "<program>: ", each with a line end.
std::string userLine(std::string_view text);
void sayLine(std::string_view text);
// Says `text` the first time this process is given `key` (a failure that repeats, a condition
// that lasts); true when it said it now.
bool sayOnce(std::string_view key, std::string_view text);
// Forgets `key`, so that the next sayOnce with it speaks again (the condition ended); true when
// it had been said.
bool forgetSaid(std::string_view key);

}  // namespace sys
