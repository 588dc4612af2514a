#include "platform/system/process/UserLine.h"

#include <cerrno>
#include <cstdio>

namespace sys {

const char* programName() {
    return program_invocation_short_name;
}

std::string userLine(std::string_view text) {
    std::string line = programName();
    line += ": ";
    line += text;
    line += '\n';
    return line;
}

void sayLine(std::string_view text) {
    const std::string line = userLine(text);
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace sys
