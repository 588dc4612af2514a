// The X11 desktop window's rules, one method for each event it follows. Its frame, states and
// stacking are invariants held for as long as it is on screen, not requests made at chosen
// moments.
// - The frame it is given designates a monitor (the RandR output of the screen it lies on) and
//   its insets there; the place it should have is computed from that output's CRTC as the server
//   has it at that moment, in device pixels, every time it is compared or asked for. Nothing keeps
//   a place computed earlier: the toolkit's screens lag behind the server (some changes of a
//   monitor that is not the primary one never reach them), a RandR notice does not. Only a change
//   of which monitors are lit waits for the toolkit (a few seconds at most): the frame's owner
//   may then choose another monitor.
// - Under a manager that keeps a desktop-type window below, whenever the server shows another
//   place, other states or another workspace than the window should have, it asks the manager
//   again, at most a few times a second, and says once on standard error when a manager keeps
//   refusing. Under any other manager: a window it does not manage, put there and kept at the
//   bottom (DesktopStacking.h).
// - Another program's desktop window (a file manager's icons) is covered: this one is held above
//   it whichever was mapped first, and which program's it covers is said once.
// - Only what the manager lists in _NET_SUPPORTED is held, so a manager without a state is not
//   asked for it forever.
// - It never asks for attention or focus: no urgency, the input hint off, no WM_TAKE_FOCUS, no
//   user time (mutter reads the toolkit's 0 as the user having acted since), and
//   DEMANDS_ATTENTION asked off with the rest of its states.
// - Under a manager whose frame would take the pointer, the window takes it and gives its buttons
//   to the root (RootPointer.h); elsewhere it lets the pointer through.
// Needs a QApplication; inert when Qt is not on xcb.
#pragma once

#include <QMargins>
#include <QRect>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/appkit/live/DesktopStacking.h"
#include "platform/appkit/live/RootPointer.h"

class QWidget;

namespace appkit::live {

class X11DesktopWindow final : public X11EventListener {
public:
    // `replace`: the manager now wants the other kind of window; the owner unmaps it, applies its
    // flags and maps it again.
    X11DesktopWindow(QWidget* widget, std::shared_ptr<RootWatcher> watcher, std::function<void()> replace);
    ~X11DesktopWindow() override;
    X11DesktopWindow(const X11DesktopWindow&) = delete;
    X11DesktopWindow& operator=(const X11DesktopWindow&) = delete;

    DesktopPlacement placement() const { return placement_; }
    // True where a manager's frame would take the pointer: the window takes it and forwards it.
    bool forwardsPointer() const { return forwardsPointer_; }
    // True while it is on screen: its place is its own to set (the owner leaves the toolkit's
    // geometry alone then).
    bool holdsFrame() const { return active_; }

    // The frame (Qt's logical coordinates) and workspaces it should have.
    void want(QRect frame, bool sticky);
    // Reads the running manager's kind; true when the window's flags must change. `waitForName`:
    // a manager that has not yet named itself and what it supports is still starting (jwm
    // restarts so when the monitors change), and the kind stays until it has.
    bool readPlacement(bool waitForName);

    // True when the window may be mapped now; otherwise `map` runs once the manager has let it go
    // from its last unmap (WM_STATE withdrawn or gone, the window back on the root, its states
    // erased), or after a bound for a manager that never does so. A manager that gets to that
    // unmap late erases the states written for the next map. A newer call or an unmap replaces
    // what waits.
    bool readyToMap(std::function<void()> map);
    // Before every map: its whole state and its place are written, since a manager drops the
    // state of a withdrawn window and Qt only brings back the states it knows of.
    void beforeMap();
    // Right after the map, and at its first exposure after it.
    void mapped();
    // Off screen (unmapped, on a background surface, no longer desktop-level): nothing is held.
    void unmapped();
    // The frame or workspaces it should have changed while it is on screen.
    void changed();

    void managerChanged() override;
    void configured(const std::vector<xcb_window_t>& windows) override;
    void stateChanged() override;
    void outputsChanged() override;
    void stackingChanged() override;

private:
    struct Events;
    xcb_window_t window() const;
    QRect wantedPixels(xcb_connection_t* c) const;
    std::vector<std::pair<xcb_atom_t, bool>> wantedStates(xcb_connection_t* c) const;
    bool withdrawn(xcb_connection_t* c) const;
    void mapIfWithdrawn();
    void mapWaiting();
    void chooseWorkspace(xcb_connection_t* c);
    void writeOwnProperties(xcb_connection_t* c);
    void writeType(xcb_connection_t* c);
    void forgetUserTime(xcb_connection_t* c);
    // The states, the workspace and the place asked for, and held from a moment later.
    void askAll();
    void askWindowManager();
    void askForFrame();
    void holdSoon(int ms = 0);
    void hold();
    void restack();
    bool shownAsWanted(xcb_connection_t* c);
    // True for a moment after RandR lit or put out a monitor that the toolkit's screens do not yet
    // show so, where the frame's owner may be about to choose another monitor.
    bool toolkitBehind(xcb_connection_t* c) const;
    static std::vector<std::string> litOutputs(xcb_connection_t* c);
    // Another program's viewable desktop window, if any, and whether it is stacked above this one.
    struct OtherDesktop {
        xcb_window_t id;
        bool above;
    };
    std::optional<OtherDesktop> otherDesktop(xcb_connection_t* c) const;
    void tellCovered(xcb_connection_t* c, xcb_window_t other);
    void goAbove(xcb_connection_t* c, xcb_window_t other);

    QWidget* widget_;
    std::shared_ptr<RootWatcher> watcher_;
    std::function<void()> replace_;
    std::unique_ptr<Events> events_;
    RootPointer pointer_;
    // The monitor the frame designates, and the frame's insets there (logical) at that scale.
    std::string output_;
    QMargins insets_;
    qreal ratio_ = 1;
    QRect logicalFrame_;  // where no output can be read (no RandR): the place from the toolkit's
    bool sticky_ = true;
    bool active_ = false;
    DesktopPlacement placement_ = DesktopPlacement::desktopType;
    bool forwardsPointer_ = false;
    bool takesWheel_ = false;
    std::vector<xcb_atom_t> supported_;  // the manager's _NET_SUPPORTED
    std::vector<std::string> coveredTold_;  // the programs whose desktop it was said to cover
    std::optional<std::uint32_t> workspace_;  // the one chosen when it was put on screen
    xcb_window_t frame_ = XCB_NONE;  // the root's child that holds it (a manager's frame, or itself)
    std::chrono::steady_clock::time_point lastAsk_;
    std::vector<std::string> lit_;  // the lit outputs' names at the last RandR notice, sorted
    std::chrono::steady_clock::time_point monitorsLit_;  // when they last changed
    int refusals_ = 0;
    bool withdrawalDue_ = false;  // unmapped while a manager had it: it has yet to let it go
    std::function<void()> mapWaiting_;  // the map waiting for the manager to let the window go
    std::chrono::steady_clock::time_point restackSecond_;
    int restacks_ = 0;
};

}  // namespace appkit::live
