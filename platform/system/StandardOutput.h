// Where the shell's printed lines go: standard output when live, a captured list in tests.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace sys {

class OutputSink {
public:
    virtual ~OutputSink() = default;
    // One line, without its line break. Safe from any thread.
    virtual void writeLine(std::string_view line) = 0;
};

// Writes each line to standard output and flushes, so a pipe sees it at once.
class StdoutSink final : public OutputSink {
public:
    void writeLine(std::string_view line) override;

private:
    std::mutex mutex_;
};

class CapturedOutput final : public OutputSink {
public:
    void writeLine(std::string_view line) override;
    std::vector<std::string> lines() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace sys
