#pragma once
// One instance of the application per user and display: a second launch on the same display
// reaches the running one over a local socket, while a launch on another display (a second X
// session, a test's private server) starts its own.
// Decisions:
// - The instance is claimed by a lock on a file held for the process's life (flock, released by
//   the kernel however the process ends), and only its holder makes the socket, so that of any
//   number of simultaneous launches exactly one runs.
// - Both live in $XDG_RUNTIME_DIR, which is the user's own; where that is missing, not writable,
//   too long for a socket path, or has something other than a socket at the socket's place, in a
//   private folder "<temporary folder>/<application id>-<uid>" (made 0700) under a short name.
// - A private folder that is someone else's, no folder, or holds something other than a lock file
//   and a socket is never used: the next name "<application id>-<uid>-<n>" is tried, so another
//   user cannot keep this one's wallpaper from starting by taking a name first.
#include <string>

namespace sys {

// How many names of private folders a start tries.
inline constexpr int PRIVATE_FOLDER_NAMES = 16;

struct InstanceKey {
    std::string user;              // $USER; empty gives the numeric user id
    std::string display;           // $DISPLAY, for an X display
    std::string waylandDisplay;    // $WAYLAND_DISPLAY, for a Wayland socket
    std::string runtimeDirectory;  // $XDG_RUNTIME_DIR
    bool wayland = false;          // the toolkit talks to a Wayland compositor, not to an X server
};

InstanceKey instanceKeyFromEnvironment(bool wayland);

// The X server a DISPLAY value names, as "<host>:<number>": the screen dropped (all screens of a
// display are one desktop), the local server's spellings (":N", "unix:N", "unix/:N", its socket
// path) folded into ":N". A host, "localhost" too, is kept: TCP there may reach another server
// (a forwarded one). A value that is no X display name is returned as it stands.
std::string xServerName(const std::string& display);

// "<runtime directory>/<applicationId>-<user>-<display>", the display as "x" and its server's name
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
    // Tries the runtime folder, then the private folders under `temporaryFolder` ($TMPDIR; /tmp
    // when that is not an absolute path).
    static InstanceClaim claim(const std::string& applicationId, const InstanceKey& key,
                               const std::string& temporaryFolder);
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

}  // namespace sys
