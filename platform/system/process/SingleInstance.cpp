#include "platform/system/process/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace sys {
namespace {

// A socket path with its terminating zero fills sun_path at most.
constexpr std::size_t SOCKET_PATH_MAX = sizeof(sockaddr_un::sun_path) - 1;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Socket names stay one path component of plain characters.
std::string plain(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-' || c == ':';
        if (!ok) c = '_';
    }
    return out;
}

// The display number of "<digits>[.<screen>]", or none.
std::optional<unsigned long> displayNumber(const std::string& text) {
    const std::size_t end = std::min(text.find('.'), text.size());
    if (end == 0 || end > 9 || text.find_first_not_of("0123456789", 0) < end) return std::nullopt;
    return std::stoul(text.substr(0, end));
}

std::string displayName(const InstanceKey& key) {
    return plain(key.wayland ? "wayland-" + (key.waylandDisplay.empty() ? "wayland-0" : key.waylandDisplay)
                             : "x" + xServerName(key.display));
}

std::string withoutTrailingSlashes(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder == "/" ? "" : folder;
}

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// The private folder `name` under `base`, made when missing; empty with `error` set when it cannot
// be used.
std::string privateFolder(const std::string& base, const std::string& name, std::string& error) {
    const std::string folder = withoutTrailingSlashes(base) + "/" + name;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot make " + quoted(folder) + ": " + std::strerror(errno);
        return "";
    }
    struct stat st{};
    if (::lstat(folder.c_str(), &st) != 0) {
        error = "cannot read " + quoted(folder) + ": " + std::strerror(errno);
        return "";
    }
    if (!S_ISDIR(st.st_mode)) {
        error = quoted(folder) + " is not a folder";
        return "";
    }
    if (st.st_uid != ::geteuid()) {
        error = quoted(folder) + " belongs to user " + std::to_string(st.st_uid) + ", not to this one";
        return "";
    }
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        error = "cannot make " + quoted(folder) + " private: " + std::strerror(errno);
        return "";
    }
    return folder;
}

// Opens the lock file for the socket `folder`/`name`; -1 with `error` set when the place is unusable.
int openLock(const std::string& folder, const std::string& name, std::string& socket, std::string& error) {
    socket = folder + "/" + name;
    if (socket.size() > SOCKET_PATH_MAX) {
        error = "the socket path " + quoted(socket) + " is longer than " + std::to_string(SOCKET_PATH_MAX) + " bytes";
        return -1;
    }
    struct stat st{};
    if (::lstat(socket.c_str(), &st) == 0 && !S_ISSOCK(st.st_mode)) {
        error = quoted(socket) + " is there and is no socket";
        return -1;
    }
    const std::string lock = socket + ".lock";
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        error = "cannot open " + quoted(lock) + ": " + std::strerror(errno);
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = quoted(lock) + " is no regular file";
        return -1;
    }
    return fd;
}

}  // namespace

std::string xServerName(const std::string& display) {
    constexpr std::string_view LOCAL_SOCKETS = "/tmp/.X11-unix/X";
    if (display.rfind(LOCAL_SOCKETS, 0) == 0) {
        if (auto number = displayNumber(display.substr(LOCAL_SOCKETS.size()))) return ":" + std::to_string(*number);
        return display;
    }
    const std::size_t colon = display.rfind(':');
    if (colon == std::string::npos || (colon > 0 && display[colon - 1] == ':')) return display;  // no X name, or DECnet
    const auto number = displayNumber(display.substr(colon + 1));
    if (!number) return display;
    std::string host = display.substr(0, colon);
    if (const std::size_t slash = host.find('/'); slash != std::string::npos) {
        const std::string protocol = host.substr(0, slash);
        host = host.substr(slash + 1);
        if (protocol == "unix" && (host.empty() || host == "unix")) {
            host.clear();
        } else if (protocol == "tcp" || protocol == "inet" || protocol == "inet6") {
            // TCP to the local host is not the local socket: another server may listen there.
            if (host.empty()) host = "tcp/";
        } else {
            return display;
        }
    } else if (host == "unix") {
        host.clear();
    }
    return host + ":" + std::to_string(*number);
}

InstanceKey instanceKeyFromEnvironment(bool wayland) {
    return InstanceKey{environment("USER"), environment("DISPLAY"), environment("WAYLAND_DISPLAY"),
                       environment("XDG_RUNTIME_DIR"), wayland};
}

std::string singleInstanceSocketName(const std::string& applicationId, const InstanceKey& key) {
    const std::string user = key.user.empty() ? std::to_string(::getuid()) : key.user;
    const std::string name = plain(applicationId) + "-" + plain(user) + "-" + displayName(key);
    if (key.runtimeDirectory.empty() || key.runtimeDirectory.front() != '/') return name;
    return withoutTrailingSlashes(key.runtimeDirectory) + "/" + name;
}

InstanceClaim InstanceClaim::claim(const std::string& applicationId, const InstanceKey& key,
                                   const std::string& temporaryFolder) {
    InstanceClaim claim;
    std::vector<std::string> problems;
    const auto tryPlace = [&](const std::string& folder, const std::string& name) {
        std::string error;
        claim.fd_ = openLock(folder, name, claim.socketPath_, error);
        if (claim.fd_ < 0) problems.push_back(error);
        return claim.fd_ >= 0;
    };
    // The first usable of a fixed sequence of names, so that every start of the user's finds the
    // same one; a name another user took first, or that holds something else, is passed over.
    const auto tryPrivate = [&](const std::string& base) {
        const std::string first = plain(applicationId) + "-" + std::to_string(::geteuid());
        for (int suffix = 0; suffix < PRIVATE_FOLDER_NAMES; ++suffix) {
            std::string error;
            const std::string folder = privateFolder(base, suffix == 0 ? first : first + "-" + std::to_string(suffix), error);
            if (folder.empty()) problems.push_back(error);
            if (!folder.empty() && tryPlace(folder, displayName(key))) return true;
        }
        return false;
    };
    const std::string runtime = singleInstanceSocketName(applicationId, key);
    bool placed = false;
    if (runtime.front() == '/') {
        const std::size_t slash = runtime.rfind('/');
        placed = tryPlace(runtime.substr(0, slash), runtime.substr(slash + 1));
    } else {
        problems.push_back("XDG_RUNTIME_DIR names no folder");
    }
    if (!placed) placed = tryPrivate(!temporaryFolder.empty() && temporaryFolder.front() == '/' ? temporaryFolder : "/tmp");
    if (!placed) {
        for (const std::string& problem : problems) claim.error_ += (claim.error_.empty() ? "" : "; ") + problem;
        claim.socketPath_.clear();
        return claim;
    }
    claim.state_ = State::heldElsewhere;
    claim.retry();
    return claim;
}

bool InstanceClaim::retry() {
    if (fd_ < 0) return false;
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) state_ = State::owner;
    return state_ == State::owner;
}

InstanceClaim::InstanceClaim(InstanceClaim&& other) noexcept
    : state_(other.state_), socketPath_(std::move(other.socketPath_)), error_(std::move(other.error_)),
      fd_(std::exchange(other.fd_, -1)) {}

InstanceClaim& InstanceClaim::operator=(InstanceClaim&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        state_ = other.state_;
        socketPath_ = std::move(other.socketPath_);
        error_ = std::move(other.error_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

InstanceClaim::~InstanceClaim() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace sys
