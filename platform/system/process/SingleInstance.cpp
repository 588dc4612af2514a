#include "platform/system/process/SingleInstance.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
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

std::string privateFolderPath(const std::string& base, const std::string& name) {
    return withoutTrailingSlashes(base) + "/" + name;
}

// The private folder `name` under `base`, made when missing; empty with `error` set when it cannot
// be used.
std::string privateFolder(const std::string& base, const std::string& name, std::string& error) {
    const std::string folder = privateFolderPath(base, name);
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


// The host's name as one plain path component of at most 32 characters: a home shared by several
// machines holds one cache folder per machine, since a lock there may be seen by every one of them
// while the socket serves only its own.
std::string hostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "host";
    return plain(std::string(name).substr(0, 32));
}

std::string absolute(const std::string& folder) { return !folder.empty() && folder.front() == '/' ? folder : ""; }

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
    return InstanceKey{::geteuid(), environment("DISPLAY"), environment("WAYLAND_DISPLAY"), environment("XDG_RUNTIME_DIR"),
                       wayland};
}

PrivatePlaces privatePlacesFromEnvironment() {
    PrivatePlaces places;
    places.cacheFolder = absolute(environment("XDG_CACHE_HOME"));
    if (places.cacheFolder.empty()) {
        std::string home = absolute(environment("HOME"));
        if (home.empty()) {
            if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_dir) home = absolute(entry->pw_dir);
        }
        if (!home.empty()) places.cacheFolder = withoutTrailingSlashes(home) + "/.cache";
    }
    const std::string temporary = withoutTrailingSlashes(absolute(environment("TMPDIR")));
    if (!temporary.empty() && temporary != "/tmp") places.temporaryFolders.push_back(temporary);
    places.temporaryFolders.push_back("/tmp");
    return places;
}

std::string singleInstanceSocketName(const std::string& applicationId, const InstanceKey& key) {
    const std::string name = plain(applicationId) + "-" + std::to_string(key.uid) + "-" + displayName(key);
    if (key.runtimeDirectory.empty() || key.runtimeDirectory.front() != '/') return name;
    return withoutTrailingSlashes(key.runtimeDirectory) + "/" + name;
}

InstanceClaim InstanceClaim::claim(const std::string& applicationId, const InstanceKey& key, const PrivatePlaces& places) {
    InstanceClaim claim;
    std::vector<std::string> problems;
    const std::string socketName = displayName(key);
    const auto tryPlace = [&](const std::string& folder, const std::string& name) {
        std::string error;
        claim.fd_ = openLock(folder, name, claim.socketPath_, error);
        if (claim.fd_ < 0) problems.push_back(error);
        return claim.fd_ >= 0;
    };
    // A base whose every socket path would be too long is passed over before anything is made in it.
    const auto fits = [&](const std::string& folder) {
        const std::string socket = folder + "/" + socketName;
        if (socket.size() <= SOCKET_PATH_MAX) return true;
        problems.push_back("the socket path " + quoted(socket) + " would be longer than " + std::to_string(SOCKET_PATH_MAX) +
                           " bytes");
        return false;
    };
    const auto tryFolder = [&](const std::string& base, const std::string& name) {
        std::string error;
        const std::string folder = privateFolder(base, name, error);
        if (folder.empty()) problems.push_back(error);
        return !folder.empty() && tryPlace(folder, socketName);
    };
    // The first usable of a fixed sequence of names, so that every start of the user's finds the
    // same one; a name another user took first, or that holds something else, is passed over.
    const auto tryTemporary = [&](const std::string& base) {
        const std::string first = plain(applicationId) + "-" + std::to_string(key.uid);
        if (!fits(privateFolderPath(base, first + "-" + std::to_string(PRIVATE_FOLDER_NAMES - 1)))) return false;
        for (int suffix = 0; suffix < PRIVATE_FOLDER_NAMES; ++suffix) {
            if (tryFolder(base, suffix == 0 ? first : first + "-" + std::to_string(suffix))) return true;
        }
        return false;
    };
    const auto tryCache = [&](const std::string& base) {
        const std::string name = plain(applicationId) + "-" + hostName();
        if (!fits(privateFolderPath(base, name))) return false;
        // The cache folder itself is the user's to have: made as XDG asks, when it is missing.
        if (::mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) {
            problems.push_back("cannot make " + quoted(base) + ": " + std::strerror(errno));
            return false;
        }
        return tryFolder(base, name);
    };

    const std::string runtime = singleInstanceSocketName(applicationId, key);
    bool placed = false;
    if (runtime.front() == '/') {
        const std::size_t slash = runtime.rfind('/');
        placed = tryPlace(runtime.substr(0, slash), runtime.substr(slash + 1));
    } else {
        problems.push_back("XDG_RUNTIME_DIR names no folder");
    }
    if (!placed && !places.cacheFolder.empty()) placed = tryCache(withoutTrailingSlashes(places.cacheFolder));
    for (const std::string& base : places.temporaryFolders) {
        if (placed) break;
        if (!base.empty() && base.front() == '/') placed = tryTemporary(base);
    }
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

namespace {

// How long a listener out of descriptors rests, and how soon a socket that could not be made again
// is tried again.
constexpr long PAUSE_MS = 200;
constexpr long REMAKE_RETRY_MS = 1000;
// At most this many starts are taken per serve(), so that a flood of them leaves the loop turning.
constexpr int ACCEPTS_PER_SERVE = 64;

bool outOfDescriptors(int error) { return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM; }

void watch(int poll, int fd) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    ::epoll_ctl(poll, EPOLL_CTL_ADD, fd, &event);
}

}  // namespace

InstanceServer::~InstanceServer() { close(); }

bool InstanceServer::listen(const std::string& path, std::string& error) {
    close();
    path_ = path;
    poll_ = ::epoll_create1(EPOLL_CLOEXEC);
    timer_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    if (poll_ < 0 || timer_ < 0) {
        error = std::strerror(errno);
        close();
        return false;
    }
    watch(poll_, timer_);
    if (!bindSocket(error)) {
        close();
        return false;
    }
    followFolder();
    return true;
}

void InstanceServer::followFolder() {
    folder_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (folder_ < 0) return;  // the socket is then not made again when it goes
    const std::string folder = path_.substr(0, path_.rfind('/') + 1);
    if (::inotify_add_watch(folder_, folder.c_str(), IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE | IN_ONLYDIR) < 0) {
        ::close(std::exchange(folder_, -1));
        return;
    }
    watch(poll_, folder_);
}

bool InstanceServer::bindSocket(std::string& error) {
    if (path_.size() > SOCKET_PATH_MAX) {
        error = "the socket path " + quoted(path_) + " is longer than " + std::to_string(SOCKET_PATH_MAX) + " bytes";
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // What is at the name is a socket an ended instance left, or this one's that someone replaced:
    // the lock says no other instance runs.
    struct stat st{};
    if (::lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(path_.c_str());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, SOMAXCONN) != 0 ||
        ::lstat(path_.c_str(), &st) != 0) {
        error = "cannot listen at " + quoted(path_) + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    listener_ = fd;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    paused_ = false;
    watch(poll_, listener_);
    return true;
}

int InstanceServer::serve() {
    int requests = 0;
    if (poll_ < 0) return requests;
    epoll_event events[16];
    const int n = ::epoll_wait(poll_, events, 16, 0);
    for (int i = 0; i < n; ++i) {
        const int fd = events[i].data.fd;
        if (fd == timer_) {
            std::uint64_t expirations = 0;
            [[maybe_unused]] ssize_t read = ::read(timer_, &expirations, sizeof expirations);
            setTimer(0);
            if (paused_) {
                paused_ = false;
                watch(poll_, listener_);
            }
            checkSocket();
        } else if (fd == folder_) {
            // Which names changed does not matter: the socket's file is looked at once.
            alignas(inotify_event) char changes[4096];
            while (::read(folder_, changes, sizeof changes) > 0) {
            }
            checkSocket();
        } else if (fd == listener_) {
            acceptWaiting(requests);
        } else {
            for (std::size_t c = 0; c < clients_.size(); ++c) {
                if (clients_[c].fd != fd) continue;
                if (!readClient(clients_[c], requests)) dropClient(c);
                break;
            }
        }
    }
    return requests;
}

void InstanceServer::acceptWaiting(int& requests) {
    for (int accepted = 0; accepted < ACCEPTS_PER_SERVE && !paused_; ++accepted) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (outOfDescriptors(errno)) pauseListening();
            // EAGAIN: none is waiting; ECONNABORTED, EINTR, EPROTO: that one went away.
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            continue;
        }
        if (clients_.size() >= static_cast<std::size_t>(INSTANCE_CLIENTS_HELD)) dropClient(0);
        clients_.push_back({fd, {}});
        // A start sends its request as it connects: it is most often there already.
        if (!readClient(clients_.back(), requests)) {
            dropClient(clients_.size() - 1);
        } else {
            watch(poll_, fd);
        }
    }
}

// False when the client is done with: its request read, its end, or something else sent.
bool InstanceServer::readClient(Client& client, int& requests) {
    const std::string_view request = REOPEN_REQUEST;
    char bytes[16];
    for (;;) {
        const ssize_t n = ::read(client.fd, bytes, sizeof bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
        client.received.append(bytes, static_cast<std::size_t>(n));
        if (client.received.compare(0, request.size(), request) == 0) {
            ++requests;
            return false;
        }
        if (n == 0 || request.compare(0, client.received.size(), client.received) != 0) return false;
    }
}

void InstanceServer::dropClient(std::size_t index) {
    ::close(clients_[index].fd);  // leaves the epoll set with it
    clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(index));
}

void InstanceServer::pauseListening() {
    // The process is out of descriptors: the clients that have said nothing go, and the waiting
    // starts stay queued in the socket until the pause ends.
    while (!clients_.empty()) dropClient(0);
    ::epoll_ctl(poll_, EPOLL_CTL_DEL, listener_, nullptr);
    paused_ = true;
    setTimer(PAUSE_MS);
}

void InstanceServer::checkSocket() {
    struct stat st{};
    if (::lstat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_) return;
    // Removed or replaced (a cleaner of temporary files, a user): made again at its name.
    const int old = std::exchange(listener_, -1);
    std::string error;
    if (!bindSocket(error)) {
        listener_ = old;
        setTimer(REMAKE_RETRY_MS);
        return;
    }
    if (old >= 0) ::close(old);
}

void InstanceServer::setTimer(long milliseconds) {
    itimerspec when{};
    when.it_value.tv_sec = milliseconds / 1000;
    when.it_value.tv_nsec = (milliseconds % 1000) * 1'000'000;
    ::timerfd_settime(timer_, 0, &when, nullptr);  // once; 0 disarms
}

void InstanceServer::close() {
    while (!clients_.empty()) dropClient(0);
    if (listener_ >= 0) {
        struct stat st{};
        if (::lstat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_) ::unlink(path_.c_str());
        ::close(std::exchange(listener_, -1));
    }
    for (int* fd : {&folder_, &timer_, &poll_}) {
        if (*fd >= 0) ::close(std::exchange(*fd, -1));
    }
    paused_ = false;
}

}  // namespace sys
