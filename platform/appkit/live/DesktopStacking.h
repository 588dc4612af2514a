// How a desktop-level window stays below every other window on X11, and what tells the live
// backend that the window manager changed. A manager that keeps a desktop-type window below gets
// one (the stacking managers); any other (the tiling ones: i3, bspwm, herbstluftwm, which float,
// tile or stack it above the rest) gets a window it does not manage at all (override-redirect),
// which the watcher keeps at the bottom of the root's stack whenever another window goes below it.
// The rule reads what the manager says of itself; no manager at all keeps the desktop type.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <xcb/xcb.h>

namespace appkit::live {

enum class DesktopPlacement { desktopType, unmanaged };

struct WindowManagerInfo {
    bool running = false;       // the WM_S<n> selection has an owner, or an EWMH check window answers
    std::string name;           // the check window's _NET_WM_NAME; empty without EWMH
    std::vector<std::string> supported;  // the atom names in the root's _NET_SUPPORTED
};

DesktopPlacement desktopPlacementFor(const WindowManagerInfo& manager);

// What the manager of the first screen of `c` says of itself now.
WindowManagerInfo readWindowManager(xcb_connection_t* c);

// Watches the root window of the Qt connection's first screen: `onManagerChanged` once things
// settle after a manager takes the screen (the WM_S<n> selection's MANAGER message, or a new
// EWMH check window) and once more a little later, `onRestack` after a window of the root was mapped or restacked. Both run on
// the Qt event loop. Does nothing when Qt is not on xcb.
class RootWatcher {
public:
    // `onStateChanged`: a window's _NET_WM_STATE changed (after the event loop's turn).
    RootWatcher(std::function<void()> onManagerChanged, std::function<void()> onRestack,
                std::function<void()> onStateChanged = {});
    ~RootWatcher();
    RootWatcher(const RootWatcher&) = delete;
    RootWatcher& operator=(const RootWatcher&) = delete;

    // Starts listening to the root's structure events (once; Qt's own selection is kept).
    void start();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The Qt application's xcb connection; null when Qt is not on xcb.
xcb_connection_t* qtXcbConnection();
// The root window of the connection's first screen.
xcb_window_t firstRoot(xcb_connection_t* c);
xcb_atom_t internAtom(xcb_connection_t* c, const char* name);
// The one 32-bit value of a window's property of `type` (a WINDOW, a CARDINAL); none without it.
std::optional<std::uint32_t> valueOf(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
// The atoms of a window's ATOM-typed property (empty when it has none).
std::vector<xcb_atom_t> atomsOf(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property);

// Puts `window` at the bottom of the root's stack when another child is below it; false when it
// already was.
bool keepAtBottom(xcb_connection_t* c, xcb_window_t window);

}  // namespace appkit::live
