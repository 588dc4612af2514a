#pragma once
// Which of Qt's platforms the wallpaper starts on, decided before Qt starts, and why Qt could not
// start at all. Qt-free header.
// Decisions:
// - A compositor with a layer shell gets the wallpaper on its background layer whatever Qt's
//   platform (Qt's native Wayland platform is then preferred for the ordinary windows); one without
//   gets it as an X11 desktop window through XWayland.
// - The X server is asked with a bound: xcb_connect has no timeout, so it runs on a thread of its
//   own, left behind when a server takes the connection and never answers. The connection made is
//   kept for the display-loss check, which would otherwise wait on a silent server again.
// - Where Qt would find no display (it aborts then), the reason is one line of ours.

#include <functional>
#include <optional>
#include <string>

struct xcb_connection_t;

namespace appkit::live {

enum class WaylandDesktop { none, withoutLayerShell, withLayerShell };

// The QT_QPA_PLATFORM to set before Qt starts, or none to leave Qt's own choice. `requested` is
// the user's QT_QPA_PLATFORM (null when unset). Without a layer shell the desktop window must be
// an X11 desktop window through XWayland: a Wayland platform, asked for or Qt's default, becomes
// xcb when an X server is reachable; when none is, Qt's default becomes Wayland (an ordinary window).
std::optional<std::string> qtPlatformForDesktop(const char* requested, WaylandDesktop desktop, bool xServerReachable);

// How long an X server may take to answer a connection before it counts as silent: long enough
// for a server on a machine busy starting a session.
inline constexpr double X_SERVER_ANSWER_SECONDS = 15;
enum class XServerAnswer { answers, refuses, silent };
// A connection to the X server at `display` (a DISPLAY value), or null when it refuses one or does
// not answer within `seconds`; `answer`, when given, says which.
xcb_connection_t* connectXServer(const char* display, double seconds, XServerAnswer* answer);
// What the X server at `display` does with a connection, waiting `seconds` at most.
XServerAnswer askXServer(const char* display, double seconds = X_SERVER_ANSWER_SECONDS);
// Whether an X server accepts a connection at `display` and answers in time.
bool xServerAnswers(const char* display);

// Why Qt would find no display to start on (it aborts then), or nothing. `platform` is the
// QT_QPA_PLATFORM Qt will read (null or empty: its own choice, which takes either kind of
// display); `display` and `waylandDisplay` are DISPLAY and WAYLAND_DISPLAY as set (null: unset);
// `xSilent`: the X server took the connection but did not answer it; `waylandSilentAfter` > 0: the
// compositor took it and did not answer within that many seconds.
std::optional<std::string> unreachableDisplay(const char* platform, const char* display, bool xServer,
                                              const char* waylandDisplay, bool compositor, bool xSilent = false,
                                              double waylandSilentAfter = 0);

// What a Wayland compositor at WAYLAND_DISPLAY offers, as the view's layer finds out.
struct WaylandAnswer {
    bool compositor = false;  // one answers, or it cannot be told
    WaylandDesktop desktop = WaylandDesktop::none;
    // > 0: it took the connection and did not answer within this many seconds.
    double silentAfter = 0;
};

struct QtPlatformChoice {
    WaylandDesktop desktop = WaylandDesktop::none;
    bool xServer = false;  // an X server answers at DISPLAY
    // Why Qt cannot start (the start then ends with it); else a note to say, if any.
    std::optional<std::string> unreachable;
    std::optional<std::string> note;
};

// Asks the displays of the environment (`probeWayland` only when WAYLAND_DISPLAY is set) and sets
// QT_QPA_PLATFORM for Qt's start. The connection to the X server is kept (keptXConnection).
QtPlatformChoice chooseQtPlatform(const std::function<WaylandAnswer()>& probeWayland);

// What the choice learnt of the X server at `display`, so that a silent one is waited on once:
// false when it did not ask that display; else true, with the connection it kept (null when the
// server refused or did not answer).
bool keptXConnection(const std::string& display, xcb_connection_t** connection);

}  // namespace appkit::live
