/*
 * Writes each line to a descriptor without blocking on it. The constructor picks a way to write:
 * send with MSG_DONTWAIT on a socket, a private non-blocking reopen of a pipe or terminal, or
 * poll-then-write otherwise. writeSome makes one attempt that way, and writeLine retries until a
 * short deadline, counting the line as dropped when it does not all go out. CapturedOutput only
 * keeps the lines under a mutex.
 */
#include "platform/system/StandardOutput.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

namespace sys {

StdoutSink::StdoutSink(int fd) : fd_(fd) {
    struct stat st{};
    // If fstat fails the sink stays plain with no description of its own and uses the poll path.
    if (::fstat(fd, &st) != 0) return;
    if (S_ISSOCK(st.st_mode)) {
        kind_ = Kind::socket;
    } else if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
        // A new description of the same pipe or terminal, whose O_NONBLOCK is ours alone.
        own_ = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }
}

StdoutSink::~StdoutSink() {
    if (own_ >= 0) ::close(own_);
}

long StdoutSink::writeSome(const char* data, std::size_t size) {
    ssize_t n;
    do {
        if (kind_ == Kind::socket) {
            // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; the failure comes back as -1
            // instead.
            n = ::send(fd_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        } else if (own_ >= 0) {
            n = ::write(own_, data, size);
        } else {
            // A regular file or a description we could not have: write when it says it takes bytes.
            pollfd out{fd_, POLLOUT, 0};
            // Not writable now gives 0; only an error or invalid-descriptor flag from poll gives
            // -1.
            if (::poll(&out, 1, 0) != 1 || (out.revents & POLLOUT) == 0) return (out.revents & (POLLERR | POLLNVAL)) ? -1 : 0;
            n = ::write(fd_, data, size);
        }
    } while (n < 0 && errno == EINTR);
    if (n >= 0) return n;
    // EAGAIN means the output is full for now, not gone, so it reads as zero bytes written.
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
}

void StdoutSink::writeLine(std::string_view line) {
    std::lock_guard<std::mutex> lock(mutex_);
    buffer_.clear();
    // The buffer is rebuilt on each call, and a line that follows a cut one first gets the break
    // it lacked.
    if (midLine_) buffer_ += '\n';
    buffer_.append(line);
    buffer_ += '\n';
    // After a dropped line the deadline is already past, so only what goes out on the first
    // attempt is written.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waiting_ ? WAIT_MILLISECONDS : 0);
    std::size_t written = 0;
    while (written < buffer_.size()) {
        const long n = writeSome(buffer_.data() + written, buffer_.size() - written);
        if (n < 0) break;
        written += static_cast<std::size_t>(n);
        if (written == buffer_.size()) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd out{own_ >= 0 ? own_ : fd_, POLLOUT, 0};
        ::poll(&out, 1, static_cast<int>(left.count()));
    }
    if (written == buffer_.size()) {
        midLine_ = false;
        waiting_ = true;
        return;
    }
    // What went out of a cut line stays there: the next line starts after a break.
    const std::size_t breakFirst = midLine_ ? 1 : 0;
    // With nothing written the flag keeps its old value. With midLine_ set and buffer "\nab\n",
    // writing 1 byte sends only the break and leaves the output at a line start (false), while 2
    // or 3 bytes leave part of "ab" hanging (true).
    if (written > 0) midLine_ = written > breakFirst;
    ++dropped_;
    waiting_ = false;
}

long StdoutSink::droppedLines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dropped_;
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
