// How a desktop-level window stays below every other window on X11, and the X events the live
// backend's desktop windows and status item follow.
// - A manager that keeps a desktop-type window below gets one (the stacking managers); any other
//   (the tiling ones: i3, bspwm, herbstluftwm, which float, tile or stack it above the rest) gets
//   a window it does not manage at all (override-redirect), kept at the bottom of the root's stack
//   whenever another window goes below it. The rule reads what the manager says of itself; no
//   manager at all keeps the desktop type.
// - One watcher on the root hands the events to its listeners, those that come in bursts (a
//   manager rearranging moves many windows, a storm of mode changes) once per turn of the event
//   loop, after the toolkit has handled them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include <xcb/xcb.h>

#include "platform/xcb/XcbToolbox.h"

namespace appkit::live {

enum class DesktopPlacement { desktopType, unmanaged };

struct WindowManagerInfo {
    bool running = false;       // the WM_S<n> selection has an owner, or an EWMH check window answers
    std::string name;           // the check window's _NET_WM_NAME; empty without EWMH
    std::vector<std::string> supported;  // the atom names in the root's _NET_SUPPORTED
};

DesktopPlacement desktopPlacementFor(const WindowManagerInfo& manager);
// True for the managers whose frame around a desktop-type window takes the pointer, so that a
// click on the window never reaches the root without help.
bool frameTakesPointer(const WindowManagerInfo& manager);

// True for the managers that act on the wheel over a desktop-type window themselves (openbox
// moves a workspace), where the window must not give it to the root as well.
bool managerTakesWheel(const WindowManagerInfo& manager);

// What the manager of the first screen of `c` says of itself now.
WindowManagerInfo readWindowManager(xcb_connection_t* c);

// What a listener of the root watcher is told. Every call runs on the Qt event loop.
class X11EventListener {
public:
    virtual ~X11EventListener() = default;
    // A manager took the screen: once things settle, and once more a little later.
    virtual void managerChanged() {}
    // Windows were mapped, unmapped, moved, resized, restacked or reparented: children of the root
    // (a manager's frames) or ours, each named once.
    virtual void configured(const std::vector<xcb_window_t>& windows) { (void)windows; }
    // The manager's stacking order changed (the root's _NET_CLIENT_LIST_STACKING).
    virtual void stackingChanged() {}
    // The monitors changed (RandR announced a screen, CRTC or output change): read them again.
    virtual void outputsChanged() {}
    // A window's _NET_WM_STATE, _NET_WM_DESKTOP or WM_STATE (the manager took it on or let it go)
    // changed.
    virtual void stateChanged() {}
    // A system tray took its selection.
    virtual void trayAppeared() {}
};

// Watches the root window of the Qt connection's first screen. Does nothing when Qt is not on xcb.
class RootWatcher {
public:
    RootWatcher();
    ~RootWatcher();
    RootWatcher(const RootWatcher&) = delete;
    RootWatcher& operator=(const RootWatcher&) = delete;

    void add(X11EventListener* listener);
    void remove(X11EventListener* listener);

    // Starts listening to the root's structure events (once; Qt's own selection is kept).
    void start();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace appkit::live
