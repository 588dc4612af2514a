// Reading a small regular file: see RegularFile.h.
#include "platform/system/process/RegularFile.h"

#include "platform/system/process/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sys {

namespace {

// Only called for modes that are not regular files; anything not listed is "a special file".
const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "a special file";
}

std::string tooLong(std::size_t size, std::size_t maxBytes) {
    return "it has " + std::to_string(size) + " bytes, more than the " + std::to_string(maxBytes) + " allowed";
}

template <class Bytes>
bool readInto(const std::filesystem::path& path, std::size_t maxBytes, Bytes& out, std::string& error) {
    // Cleared first, and again on each later failure, so every false return leaves out empty.
    out.clear();
    // Non-blocking, so that a FIFO without a writer opens at once; no terminal becomes ours.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = std::string("it is ") + kindOf(info.st_mode) + ", not a regular file";
        return false;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    if (size > maxBytes) {
        error = tooLong(size, maxBytes);
        return false;
    }
    // Once the file is known to be regular, blocking reads are restored, so the loop treats any
    // error except EINTR as final.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error = std::strerror(errno);
        return false;
    }
    // Reserved from the reported size only; the loop still checks the cap itself.
    out.reserve(size);
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            out.clear();
            return false;
        }
        // End of file returns what was read, which is fewer bytes if the file shrank.
        if (n == 0) return true;
        // The file may grow while it is read.
        if (out.size() + static_cast<std::size_t>(n) > maxBytes) {
            error = "it grew past the " + std::to_string(maxBytes) + " bytes allowed while it was read";
            out.clear();
            return false;
        }
        out.insert(out.end(), buf, buf + n);
    }
}

}  // namespace

// Both overloads share readInto, since string and byte vector both offer clear, reserve and
// insert.
bool readRegularFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& out, std::string& error) {
    return readInto(path, maxBytes, out, error);
}

bool readRegularFile(const std::filesystem::path& path, std::size_t maxBytes, std::vector<std::uint8_t>& out,
                     std::string& error) {
    return readInto(path, maxBytes, out, error);
}

}  // namespace sys
