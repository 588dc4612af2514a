// Where a desktop-level window goes when the desktop gives it a true background instead of a
// toolkit window (a Wayland compositor's background layer): a host the application installs,
// since the surface belongs to the layer that draws it. Qt-free header.
// Also the Qt platform the wallpaper asks for, decided before Qt starts.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/appkit/Geometry.h"

struct xcb_connection_t;

namespace appkit::live {

struct BackgroundPlacement {
    // The toolkit's name of the screen the window's frame lies on; empty when none does.
    std::string outputName;
    // The frame's centre in logical pixels from the desktop's top-left corner.
    int x = 0;
    int y = 0;
    bool operator==(const BackgroundPlacement&) const = default;
};

class BackgroundSurfaceHost {
public:
    virtual ~BackgroundSurfaceHost() = default;
    // `content` is the native widget the window hosts (may be null). Called again when the
    // window's frame moves; hide() is every way off screen (order out, close, destruction).
    virtual void show(void* content, const BackgroundPlacement& placement) = 0;
    virtual void hide(void* content) = 0;
};

// Desktop-level windows shown after this go to the host; none keeps them toolkit windows.
void setBackgroundSurfaceHost(std::shared_ptr<BackgroundSurfaceHost> host);
std::shared_ptr<BackgroundSurfaceHost> backgroundSurfaceHost();

// The placement of a window frame (bottom-left origin, y flipped against the first screen).
BackgroundPlacement backgroundPlacementFor(const Rect& frame);

enum class WaylandDesktop { none, withoutLayerShell, withLayerShell };

// The QT_QPA_PLATFORM to set before Qt starts, or none to leave Qt's own choice. `requested` is
// the user's QT_QPA_PLATFORM (null when unset). With a layer shell the background does not depend
// on Qt's platform, so Qt's native Wayland platform is preferred for the ordinary windows. Without
// one the desktop window must be an X11 desktop window through XWayland: a Wayland platform,
// asked for or Qt's default, becomes xcb when an X server is reachable; when none is, Qt's default
// becomes Wayland (an ordinary window).
std::optional<std::string> qtPlatformForDesktop(const char* requested, WaylandDesktop desktop, bool xServerReachable);

// How long an X server may take to answer a connection before it counts as silent.
inline constexpr double X_SERVER_ANSWER_SECONDS = 5;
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
// `xSilent`: the X server took the connection but did not answer it.
std::optional<std::string> unreachableDisplay(const char* platform, const char* display, bool xServer,
                                              const char* waylandDisplay, bool compositor, bool xSilent = false);

}  // namespace appkit::live
