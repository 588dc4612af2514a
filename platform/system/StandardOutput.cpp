#include "platform/system/StandardOutput.h"

#include <cstdio>

namespace sys {

void StdoutSink::writeLine(std::string_view line) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void CapturedOutput::writeLine(std::string_view line) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.emplace_back(line);
}

std::vector<std::string> CapturedOutput::lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

void CapturedOutput::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
}

}  // namespace sys
