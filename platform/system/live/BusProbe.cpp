/*
 * Tells whether a bus daemon answers at a D-Bus address without ever blocking beyond a stop
 * descriptor. The address is split into entries of a transport and its keys, and each unix or tcp
 * entry is connected to in turn. Then the client's opening of the authentication is sent, and the
 * first byte back counts as an answer. The caller's stop descriptor ends any wait on the peer.
 * busSocketPath reuses the same parsing to find the socket file that can be watched for the bus's
 * return.
 */
#include "platform/system/live/BusProbe.h"

#include "platform/system/process/FileDescriptor.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

namespace sys::live {

namespace {

// One address entry: the transport is the text before the first colon, and the keys are the
// comma-separated pairs after it, with their values unescaped.
struct Entry {
    std::string transport;
    std::map<std::string, std::string> keys;
};

// A `%` followed by two hex digits becomes that byte, and any other `%` is kept as it stands:
// "a%2Fb" gives "a/b", while "a%2" stays "a%2".
std::string unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

// Empty parts are kept: "a;;b" gives "a", "", "b"; "a;" ends with an empty part; and "" gives one
// empty part.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        const std::size_t end = text.find(separator, begin);
        parts.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos) break;
        begin = end + 1;
    }
    return parts;
}

// Entries without a colon and pairs without `=` are dropped, and for a key given twice the last
// value wins.
std::vector<Entry> parse(const std::string& address) {
    std::vector<Entry> entries;
    for (const std::string& text : split(address, ';')) {
        const std::size_t colon = text.find(':');
        if (colon == std::string::npos) continue;
        Entry entry{text.substr(0, colon), {}};
        for (const std::string& pair : split(text.substr(colon + 1), ',')) {
            const std::size_t equals = pair.find('=');
            if (equals != std::string::npos) entry.keys[pair.substr(0, equals)] = unescape(pair.substr(equals + 1));
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<std::string> key(const Entry& entry, const char* name) {
    auto found = entry.keys.find(name);
    if (found == entry.keys.end()) return std::nullopt;
    return found->second;
}

// Waits for `events` on `fd`, or for the stop descriptor: false when stopped.
bool waitFor(int fd, short events, int stopFd, short& revents) {
    // With no timeout, only the stop descriptor ends a silent wait; an interrupted poll is simply
    // repeated. A stop signal wins even when `fd` is ready in the same round.
    pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) return false;
        revents = fds[0].revents;
        return true;
    }
}

enum class Connect { connected, failed, stopped };

// A non-blocking connect finished, so that the stop descriptor is heard while it is under way.
Connect connectSocket(int fd, const sockaddr* address, socklen_t length, int stopFd) {
    if (::connect(fd, address, length) == 0) return Connect::connected;
    if (errno != EINPROGRESS) return Connect::failed;
    short revents = 0;
    if (!waitFor(fd, POLLOUT, stopFd, revents)) return Connect::stopped;
    int error = 0;
    socklen_t size = sizeof error;
    // Writability alone does not mean success: the socket's pending error tells whether the
    // connect actually succeeded.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) return Connect::failed;
    return Connect::connected;
}

// The client's first words: a NUL byte, then an EXTERNAL authentication as this user.
bool sayHello(int fd) {
    // The uid is sent as decimal text, with each character as two hex digits: uid 1000 becomes
    // "31303030".
    const std::string uid = std::to_string(::getuid());
    std::string hello(1, '\0');
    hello += "AUTH EXTERNAL ";
    static const char* digits = "0123456789abcdef";
    for (unsigned char c : uid) {
        hello.push_back(digits[c >> 4]);
        hello.push_back(digits[c & 15]);
    }
    hello += "\r\n";
    // MSG_NOSIGNAL keeps a peer that has closed from raising SIGPIPE, and a short send counts as
    // failure.
    return ::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(hello.size());
}

// Any single byte counts as answered, an acceptance or a rejection alike. A closed connection
// (recv gives 0) or an error is missing.
ProbeResult listen(int fd, int stopFd) {
    if (!sayHello(fd)) return ProbeResult::missing;
    short revents = 0;
    if (!waitFor(fd, POLLIN, stopFd, revents)) return ProbeResult::stopped;
    char word = 0;
    return ::recv(fd, &word, 1, 0) == 1 ? ProbeResult::answered : ProbeResult::missing;
}

ProbeResult probeUnix(const Entry& entry, int stopFd) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string name;
    std::size_t offset = 0;
    if (auto path = key(entry, "path")) {
        name = *path;
    } else if (auto abstract = key(entry, "abstract")) {
        name = *abstract;
        offset = 1;  // an abstract name begins with a NUL byte
    } else {
        return ProbeResult::unsupported;
    }
    // The path form counts its trailing NUL in the length and the abstract form does not:
    // "/run/bus" gives offsetof(sun_path) + 9.
    if (name.empty() || offset + name.size() > sizeof address.sun_path) return ProbeResult::missing;
    std::memcpy(address.sun_path + offset, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + name.size() + (offset ? 0 : 1));
    // Blocking: a local connect does not wait on the peer, only on a full backlog, which is the
    // silent daemon's case as well.
    sys::FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) return ProbeResult::missing;
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) return ProbeResult::missing;
    return listen(fd.get(), stopFd);
}

ProbeResult probeTcp(const Entry& entry, int stopFd) {
    // With no host or port given, this becomes localhost and port "0".
    const std::string host = key(entry, "host").value_or("localhost");
    const std::string port = key(entry, "port").value_or("0");
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    const std::string family = key(entry, "family").value_or("");
    hints.ai_family = family == "ipv4" ? AF_INET : family == "ipv6" ? AF_INET6 : AF_UNSPEC;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return ProbeResult::missing;
    ProbeResult result = ProbeResult::missing;
    // Stops at the first address whose result is not missing. A stopped connect sets stopped, so
    // the loop ends there.
    for (addrinfo* at = found; at && result == ProbeResult::missing; at = at->ai_next) {
        sys::FileDescriptor fd(::socket(at->ai_family, at->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, at->ai_protocol));
        if (fd.get() < 0) continue;
        const Connect connected = connectSocket(fd.get(), at->ai_addr, at->ai_addrlen, stopFd);
        if (connected == Connect::stopped) result = ProbeResult::stopped;
        if (connected != Connect::connected) continue;
        result = listen(fd.get(), stopFd);
    }
    ::freeaddrinfo(found);
    return result;
}

}  // namespace

// Entries of other transports, or unix entries with neither path nor abstract, are skipped. The
// first answered or stopped result is returned. When every entry opened was missing the result is
// missing, and when none opened it is unsupported.
ProbeResult probeBus(const std::string& address, int stopFd) {
    bool anyOpened = false;
    for (const Entry& entry : parse(address)) {
        ProbeResult result = ProbeResult::unsupported;
        if (entry.transport == "unix") result = probeUnix(entry, stopFd);
        if (entry.transport == "tcp") result = probeTcp(entry, stopFd);
        if (result == ProbeResult::unsupported) continue;
        anyOpened = true;
        if (result != ProbeResult::missing) return result;
    }
    return anyOpened ? ProbeResult::missing : ProbeResult::unsupported;
}

// Only a unix path can be watched as a file, so abstract and tcp entries give an empty result
// here.
std::string busSocketPath(const std::string& address) {
    for (const Entry& entry : parse(address)) {
        if (entry.transport != "unix") continue;
        if (auto path = key(entry, "path")) return *path;
    }
    return {};
}

}  // namespace sys::live
