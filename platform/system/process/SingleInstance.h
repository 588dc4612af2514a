#pragma once
// One instance of the application per user and display: a second launch on the same display
// reaches the running one over a local socket, while a launch on another display (a second X
// session, a test's private server) starts its own.
// Decisions:
// - The user is the numeric user id, never $USER, which any start may set to anything.
// - The instance is claimed by a lock on a file held for the process's life (flock, released by
//   the kernel however the process ends), and only its holder makes the socket, so that of any
//   number of simultaneous launches exactly one runs.
// - Both live in $XDG_RUNTIME_DIR, which is the user's own. Where that is missing, not writable,
//   too long for a socket path, or has something other than a socket at the socket's place: in a
//   folder of the user's cache ($XDG_CACHE_HOME or ~/.cache), which no other user can make, and
//   only then in the temporary folders ($TMPDIR, then /tmp) under "<application id>-<uid>" and
//   numbered names after it. A folder that is someone else's, no folder, or holds something other
//   than a lock file and a socket is never used, and a base too long for the socket's path is
//   passed over for the next, so another user (or a long TMPDIR) cannot keep the wallpaper away.
// - The running instance's socket is served here rather than by the toolkit, whose server closes
//   and unlinks the socket at the first failed accept: this one pauses when the process is out of
//   descriptors, holds few clients, and makes its socket again if it disappears. It learns of that
//   from its folder's changes (inotify), never by looking at intervals: a paused wallpaper sleeps.
#include <sys/types.h>

#include <string>
#include <vector>

namespace sys {

// How many numbered names of private folders a start tries in each temporary folder.
inline constexpr int PRIVATE_FOLDER_NAMES = 16;

struct InstanceKey {
    uid_t uid = 0;                 // the user
    std::string display;           // $DISPLAY, for an X display
    std::string waylandDisplay;    // $WAYLAND_DISPLAY, for a Wayland socket
    std::string runtimeDirectory;  // $XDG_RUNTIME_DIR
    bool wayland = false;          // the toolkit talks to a Wayland compositor, not to an X server
};

InstanceKey instanceKeyFromEnvironment(bool wayland);

// The folders tried after the runtime folder, in this order.
struct PrivatePlaces {
    std::string cacheFolder;                    // the user's own cache folder; empty: none
    std::vector<std::string> temporaryFolders;  // tried with numbered names
};
// $XDG_CACHE_HOME (or ~/.cache), then $TMPDIR when it is an absolute path, then /tmp.
PrivatePlaces privatePlacesFromEnvironment();

// The X server a DISPLAY value names, as "<host>:<number>": the screen dropped (all screens of a
// display are one desktop), the local server's spellings (":N", "unix:N", "unix/:N", its socket
// path) folded into ":N". A host, "localhost" too, is kept: TCP there may reach another server
// (a forwarded one). A value that is no X display name is returned as it stands.
std::string xServerName(const std::string& display);

// "<runtime directory>/<applicationId>-<uid>-<display>", the display as "x" and its server's name
// or "wayland-<socket>"; without an absolute runtime directory the bare name.
std::string singleInstanceSocketName(const std::string& applicationId, const InstanceKey& key);

// The claim on the instance, held until the object goes (or the process ends).
class InstanceClaim {
public:
    enum class State {
        owner,          // this process is the instance: it makes the socket
        heldElsewhere,  // another process is: hand over to it at socketPath
        unavailable,    // no folder can hold the lock; error says why
    };
    // Tries the runtime folder, then the private places.
    static InstanceClaim claim(const std::string& applicationId, const InstanceKey& key, const PrivatePlaces& places);
    InstanceClaim(InstanceClaim&& other) noexcept;
    InstanceClaim& operator=(InstanceClaim&& other) noexcept;
    ~InstanceClaim();

    State state() const { return state_; }
    const std::string& socketPath() const { return socketPath_; }
    const std::string& error() const { return error_; }
    // Tries the lock again (the holder may have ended); true when this process now owns it.
    bool retry();

private:
    InstanceClaim() = default;
    State state_ = State::unavailable;
    std::string socketPath_;
    std::string error_;
    int fd_ = -1;
};

// What a later start sends the running instance before it ends.
inline constexpr char REOPEN_REQUEST[] = "reopen\n";
// How many connected starts the instance holds while they have not sent their request; a newer
// one closes the oldest.
inline constexpr int INSTANCE_CLIENTS_HELD = 8;

// The running instance's socket. Everything it has to do is announced by one descriptor, and done
// by serve(), which never waits.
class InstanceServer {
public:
    InstanceServer() = default;
    InstanceServer(const InstanceServer&) = delete;
    InstanceServer& operator=(const InstanceServer&) = delete;
    ~InstanceServer();

    // Listens at `path`, replacing a socket an instance that ended abruptly left there; false with
    // `error` saying why.
    bool listen(const std::string& path, std::string& error);
    // Readable when serve() has something to do.
    int descriptor() const { return poll_; }
    // Accepts waiting starts, reads their requests, closes what is done, resumes listening after
    // a pause and makes the socket again when it has gone; returns how many reopens were asked.
    int serve();
    // Stops listening and removes the socket, when it is still this server's.
    void close();

private:
    struct Client {
        int fd;
        std::string received;
    };
    bool bindSocket(std::string& error);
    void acceptWaiting(int& requests);
    bool readClient(Client& client, int& requests);
    void dropClient(std::size_t index);
    void pauseListening();
    void checkSocket();
    void followFolder();
    void setTimer(long milliseconds);

    std::string path_;
    int poll_ = -1;      // epoll: the socket, the clients, the timer
    int listener_ = -1;
    int timer_ = -1;     // the pause's end, and the next try at a socket that could not be made again
    int folder_ = -1;    // inotify: names made and removed in the socket's folder
    bool paused_ = false;
    dev_t device_ = 0;   // the socket file as bound, to tell it from a new one at its name
    ino_t inode_ = 0;
    std::vector<Client> clients_;
};

}  // namespace sys
