// The X11 desktop window's rules, one method for each event it follows. Its frame, states and
// stacking are invariants held for as long as it is on screen, not requests made at chosen
// moments.
// - Under a manager that keeps a desktop-type window below, whenever the server shows another
//   place (in device pixels: Qt's logical frame times the screen's device pixel ratio), other
//   states or another workspace than the window should have, it asks the manager again, at most a
//   few times a second, and says once on standard error when a manager keeps refusing.
// - Only what the manager lists in _NET_SUPPORTED is held, so a manager without a state is not
//   asked for it forever.
// - Under a manager whose frame would take the pointer, the window takes it and forwards its
//   buttons to the root, where the manager's root menu is; elsewhere it lets the pointer through.
// - Under any other manager: a window it does not manage, kept at the bottom (DesktopStacking.h).
// Needs a QApplication; inert when Qt is not on xcb.
#pragma once

#include <QRect>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/appkit/live/DesktopStacking.h"

class QEvent;
class QObject;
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

    // The frame (Qt's logical coordinates) and workspaces it should have.
    void want(QRect frame, bool sticky);
    // Reads the running manager's kind; true when the window's flags must change. `waitForName`:
    // a manager that has not yet named itself and what it supports is still starting (jwm
    // restarts so when the monitors change), and the kind stays until it has.
    bool readPlacement(bool waitForName);

    // Before every map: its whole state is written, since a manager drops the state of a withdrawn
    // window and Qt only brings back the states it knows of.
    void beforeMap();
    // Right after the map, and at its first exposure after it.
    void mapped();
    // Off screen (unmapped, on a background surface, no longer desktop-level): nothing is held.
    void unmapped();
    // The frame or workspaces it should have changed while it is on screen.
    void changed();

    void managerChanged() override;
    void configured() override;
    void stateChanged() override;

private:
    struct Events;
    xcb_window_t window() const;
    QRect wantedPixels() const;
    void chooseWorkspace(xcb_connection_t* c);
    void askWindowManager();
    void askForFrame();
    void holdSoon(int ms = 0);
    void hold();
    void restack();
    // A button or wheel event Qt delivered to the window or a window inside it; true when forwarded.
    bool forward(QObject* receiver, QEvent* event);
    bool shownAsWanted(xcb_connection_t* c);

    QWidget* widget_;
    std::shared_ptr<RootWatcher> watcher_;
    std::function<void()> replace_;
    std::unique_ptr<Events> events_;
    QRect frame_;
    bool sticky_ = true;
    bool active_ = false;
    DesktopPlacement placement_ = DesktopPlacement::desktopType;
    bool forwardsPointer_ = false;
    std::vector<xcb_atom_t> supported_;  // the manager's _NET_SUPPORTED
    std::optional<std::uint32_t> workspace_;  // the one chosen when it was put on screen
    std::chrono::steady_clock::time_point lastAsk_;
    int refusals_ = 0;
    std::chrono::steady_clock::time_point restackSecond_;
    int restacks_ = 0;
};

}  // namespace appkit::live
