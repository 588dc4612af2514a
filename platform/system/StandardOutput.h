// Where the shell's printed lines go: standard output when live, a captured list in tests.
// Decisions:
// - Standard output nobody reads (a full pipe, a terminal whose output is stopped) never holds the
//   wallpaper: lines are written at the system-call level on a description of our own that does
//   not block (the shared one keeps its flags, which the terminal's shell also uses), and one
//   that cannot be written within a short wait is dropped.
// - Once a line was dropped the next ones do not wait at all until the output takes one again.
// - No stdio: an abrupt end from another thread never waits on the stdout lock.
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

// Writes each line to a descriptor (standard output by default) at once, so a pipe sees it.
class StdoutSink final : public OutputSink {
public:
    // How long one line may wait for an output that takes nothing.
    static constexpr int WAIT_MILLISECONDS = 50;

    explicit StdoutSink(int fd = 1);
    ~StdoutSink() override;
    StdoutSink(const StdoutSink&) = delete;
    StdoutSink& operator=(const StdoutSink&) = delete;

    void writeLine(std::string_view line) override;
    // Lines that were dropped because the output took nothing.
    long droppedLines() const;

private:
    enum class Kind { plain, socket };
    // Bytes written of `size` (0 when none could be), -1 when the output is gone for good.
    long writeSome(const char* data, std::size_t size);

    mutable std::mutex mutex_;
    int fd_;
    int own_ = -1;  // our non-blocking description of the same pipe or terminal, when one could be had
    Kind kind_ = Kind::plain;
    bool waiting_ = true;   // false after a dropped line, until a line goes out again
    bool midLine_ = false;  // a line was cut: the next one starts on a line of its own
    long dropped_ = 0;
    std::string buffer_;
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
