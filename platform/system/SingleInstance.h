#pragma once
// The name of the local socket that keeps one instance of the application per user and display:
// a second launch on the same display reaches the running one over it, while a launch on another
// display (a second X session, a test's private server) starts its own. Under $XDG_RUNTIME_DIR,
// which is the user's own, when that is set; else a plain name, which the toolkit puts in its
// temporary folder.

#include <string>

namespace sys {

struct InstanceKey {
    std::string user;              // $USER; empty gives the numeric user id
    std::string display;           // $DISPLAY, for an X display
    std::string waylandDisplay;    // $WAYLAND_DISPLAY, for a Wayland socket
    std::string runtimeDirectory;  // $XDG_RUNTIME_DIR
    bool wayland = false;          // the toolkit talks to a Wayland compositor, not to an X server
};

InstanceKey instanceKeyFromEnvironment(bool wayland);

// "<runtime directory>/<applicationId>-<user>-<display>", the display as "x<host>:<number>" (the
// screen number dropped: all screens of a display are one desktop) or "wayland-<socket>".
std::string singleInstanceSocketName(const std::string& applicationId, const InstanceKey& key);

}  // namespace sys
