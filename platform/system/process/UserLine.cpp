/*
 * Formats text as lines that start with the process's invocation name and writes them to standard
 * error with raw write calls. sayOnce and forgetSaid share a set of keys guarded by a mutex, so a
 * keyed message is written once and again only after forgetSaid removes its key.
 */
#include "platform/system/process/UserLine.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>

#include "platform/system/process/NeverDestroyed.h"

namespace sys {

namespace {

// The keys already said. std::less<> lets find look up a string_view without building a string.
struct Said {
    std::mutex mutex;
    std::set<std::string, std::less<>> keys;
};

// Never destroyed: a line may be said once from another static's destructor or a late thread.
Said& said() {
    static NeverDestroyed<Said> s;
    return *s;
}

}  // namespace

const char* programName() {
    return program_invocation_short_name;
}

// Trailing line ends go first, so "a\nb\n" gives "<name>: a\n<name>: b\n", and an empty text gives
// one prefixed empty line.
std::string userLine(std::string_view text) {
    while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    const std::string_view prefix = programName();
    std::string lines;
    lines.reserve(text.size() + prefix.size() + 3);
    for (;;) {
        const std::size_t end = text.find('\n');
        lines.append(prefix).append(": ").append(text.substr(0, end)).push_back('\n');
        if (end == std::string_view::npos) return lines;
        text.remove_prefix(end + 1);
    }
}

void sayLine(std::string_view text) {
    const std::string lines = userLine(text);
    std::size_t written = 0;
    // A write may take only part of the buffer, so the loop resumes after it and retries an
    // interrupted call.
    while (written < lines.size()) {
        const ssize_t n = ::write(STDERR_FILENO, lines.data() + written, lines.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // nobody reads, or nothing can: the line is lost, not the program
        written += static_cast<std::size_t>(n);
    }
}

bool sayOnce(std::string_view key, std::string_view text) {
    Said& s = said();
    {
        const std::lock_guard hold(s.mutex);
        // The key is claimed under the lock but written outside it, so of two threads with one key
        // only one writes.
        if (!s.keys.emplace(key).second) return false;
    }
    sayLine(text);
    return true;
}

bool forgetSaid(std::string_view key) {
    Said& s = said();
    const std::lock_guard hold(s.mutex);
    const auto it = s.keys.find(key);
    if (it == s.keys.end()) return false;
    s.keys.erase(it);
    return true;
}

}  // namespace sys
