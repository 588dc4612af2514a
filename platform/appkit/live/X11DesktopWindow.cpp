#include "platform/appkit/live/X11DesktopWindow.h"

#include "platform/system/process/UserLine.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace appkit::live {

namespace {

constexpr std::uint32_t ALL_DESKTOPS = 0xFFFFFFFF;
// More restacks than this in a second: another program keeps its own window at the bottom.
constexpr int MOST_RESTACKS_PER_SECOND = 20;
// The least time between two asks, and between asks once a manager keeps refusing.
constexpr int ASK_INTERVAL_MS = 300;
constexpr int REFUSED_ASK_INTERVAL_MS = 2000;
// Asks in a row that changed nothing before a manager counts as refusing (a few seconds).
constexpr int REFUSALS_TOLD = 12;

bool has(const std::vector<xcb_atom_t>& atoms, xcb_atom_t a) { return std::find(atoms.begin(), atoms.end(), a) != atoms.end(); }

}  // namespace

// Runs on the window's exposures and on the hold's timer.
struct X11DesktopWindow::Events final : public QObject {
    explicit Events(X11DesktopWindow& owner) : owner_(owner) {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, this, [this] { owner_.hold(); });
    }
    QTimer timer;
    bool armed = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (owner_.forward(watched, event)) return true;
        if (armed && event->type() == QEvent::Expose && watched == owner_.widget_->windowHandle()) {
            armed = false;
            if (owner_.active_ && owner_.placement_ == DesktopPlacement::desktopType) {
                // The manager has certainly taken the window on by now.
                owner_.askWindowManager();
                owner_.askForFrame();
                owner_.holdSoon(ASK_INTERVAL_MS);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    X11DesktopWindow& owner_;
};

X11DesktopWindow::X11DesktopWindow(QWidget* widget, std::shared_ptr<RootWatcher> watcher, std::function<void()> replace)
    : widget_(widget), watcher_(std::move(watcher)), replace_(std::move(replace)), events_(std::make_unique<Events>(*this)) {
    if (watcher_) watcher_->add(this);
}

X11DesktopWindow::~X11DesktopWindow() {
    if (watcher_) watcher_->remove(this);
}

xcb_window_t X11DesktopWindow::window() const { return static_cast<xcb_window_t>(widget_->winId()); }

void X11DesktopWindow::want(QRect frame, bool sticky) {
    frame_ = frame;
    sticky_ = sticky;
}

bool X11DesktopWindow::readPlacement(bool waitForName) {
    xcb_connection_t* c = x11::qtXcbConnection();
    if (c == nullptr) return false;
    const WindowManagerInfo manager = readWindowManager(c);
    if (waitForName && manager.running && (manager.name.empty() || manager.supported.empty())) return false;
    supported_ = x11::atomsOf(c, x11::firstRoot(c), x11::atom(c, x11::Atom::NET_SUPPORTED));
    const DesktopPlacement placement = desktopPlacementFor(manager);
    const bool forwards = frameTakesPointer(manager);
    const bool changed = placement != placement_ || forwards != forwardsPointer_;
    placement_ = placement;
    forwardsPointer_ = forwards;
    return changed;
}

namespace {

// Qt keeps a screen's top-left corner where the server has it and scales what lies beyond it.
QPoint devicePixels(const QScreen* screen, QPointF logical) {
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    const QPointF origin = screen ? QPointF(screen->geometry().topLeft()) : QPointF();
    const QPointF device = origin + (logical - origin) * ratio;
    return QPoint(static_cast<int>(std::lround(device.x())), static_cast<int>(std::lround(device.y())));
}

}  // namespace

QRect X11DesktopWindow::wantedPixels() const {
    QScreen* screen = QGuiApplication::screenAt(frame_.center());
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    return QRect(devicePixels(screen, frame_.topLeft()), devicePixels(screen, frame_.topLeft() + QPoint(frame_.width(), frame_.height())) - QPoint(1, 1));
}

void X11DesktopWindow::beforeMap() {
    xcb_connection_t* c = x11::qtXcbConnection();
    if (c == nullptr || !widget_->testAttribute(Qt::WA_WState_Created)) return;
    if (watcher_) watcher_->start();
    const xcb_window_t w = window();
    // A window put on screen goes to the workspace the user is on now.
    workspace_.reset();
    chooseWorkspace(c);
    // Before mapping the property is ours; Qt merges its own states into it on show.
    std::vector<xcb_atom_t> states = {x11::atom(c, x11::Atom::NET_WM_STATE_BELOW), x11::atom(c, x11::Atom::NET_WM_STATE_SKIP_TASKBAR),
                                      x11::atom(c, x11::Atom::NET_WM_STATE_SKIP_PAGER)};
    if (sticky_) states.push_back(x11::atom(c, x11::Atom::NET_WM_STATE_STICKY));
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, x11::atom(c, x11::Atom::NET_WM_STATE), XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(states.size()), states.data());
    // Qt reads its window-type property when the native window is made, which for a widget is
    // before we can reach its QWindow: write the type it would have written.
    const xcb_atom_t type = x11::atom(c, x11::Atom::NET_WM_WINDOW_TYPE_DESKTOP);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, x11::atom(c, x11::Atom::NET_WM_WINDOW_TYPE), XCB_ATOM_ATOM, 32, 1, &type);
    if (workspace_) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, x11::atom(c, x11::Atom::NET_WM_DESKTOP), XCB_ATOM_CARDINAL, 32, 1,
                            &*workspace_);
    } else {
        xcb_delete_property(c, w, x11::atom(c, x11::Atom::NET_WM_DESKTOP));
    }
    if (placement_ == DesktopPlacement::unmanaged) x11::keepAtBottom(c, w);
    xcb_flush(c);
}

void X11DesktopWindow::mapped() {
    active_ = true;
    refusals_ = 0;
    if (placement_ == DesktopPlacement::unmanaged) {
        x11::keepAtBottom(x11::qtXcbConnection(), window());
        return;
    }
    // A manager that handled the last unmap after the write before the map has erased it again,
    // and some put their own defaults over it: ask now, and again once the window is on screen.
    askWindowManager();
    // The application's filter sees the events of the windows inside this one (the scene's view).
    qApp->removeEventFilter(events_.get());
    qApp->installEventFilter(events_.get());
    events_->armed = true;
}

void X11DesktopWindow::unmapped() {
    active_ = false;
    if (qApp) qApp->removeEventFilter(events_.get());
    events_->armed = false;
    events_->timer.stop();
}

void X11DesktopWindow::changed() {
    if (!active_ || placement_ != DesktopPlacement::desktopType) return;
    // Some managers put their defaults over a desktop window they move (jwm makes it sticky when
    // the screens change): every placement asks for the states again.
    askWindowManager();
    askForFrame();
    holdSoon(ASK_INTERVAL_MS);
}

// A new manager may want the other kind of window, and it knows none of the states the last one
// was asked for.
void X11DesktopWindow::managerChanged() {
    if (!active_) return;
    if (readPlacement(true)) {
        if (replace_) replace_();
        return;
    }
    if (placement_ != DesktopPlacement::desktopType) return;
    // A restarting manager places the windows it takes on by its own rules.
    refusals_ = 0;
    askWindowManager();
    askForFrame();
    holdSoon(ASK_INTERVAL_MS);
}

void X11DesktopWindow::configured() {
    if (!active_) return;
    if (placement_ == DesktopPlacement::unmanaged) {
        restack();
    } else {
        holdSoon();
    }
}

void X11DesktopWindow::stateChanged() {
    if (active_ && placement_ == DesktopPlacement::desktopType) holdSoon();
}

namespace {

// X's button numbers and state bits for Qt's.
std::uint8_t buttonNumber(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton: return 1;
        case Qt::MiddleButton: return 2;
        case Qt::RightButton: return 3;
        case Qt::BackButton: return 8;
        case Qt::ForwardButton: return 9;
        default: return 0;
    }
}

std::uint16_t stateBits(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    std::uint16_t state = 0;
    if (modifiers & Qt::ShiftModifier) state |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier) state |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier) state |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier) state |= XCB_MOD_MASK_4;
    if (buttons & Qt::LeftButton) state |= XCB_BUTTON_MASK_1;
    if (buttons & Qt::MiddleButton) state |= XCB_BUTTON_MASK_2;
    if (buttons & Qt::RightButton) state |= XCB_BUTTON_MASK_3;
    return state;
}

}  // namespace

// The buttons that reach the window go to the root as the manager would have had them without
// it (its root menu); the implicit grab of a press is given up first so that the manager can take
// the pointer. Qt takes them from the server as XInput events, so they are forwarded from Qt's.
bool X11DesktopWindow::forward(QObject* receiver, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick &&
        type != QEvent::Wheel) {
        return false;
    }
    auto* target = qobject_cast<QWindow*>(receiver);
    QWindow* top = widget_->windowHandle();
    while (target && target != top) target = target->parent();
    xcb_connection_t* c = x11::qtXcbConnection();
    if (target == nullptr || top == nullptr || c == nullptr || !active_ || !forwardsPointer_) return false;
    // Qt reports a second press as a press and a double click: the press went already.
    if (type == QEvent::MouseButtonDblClick) return true;
    const auto* input = static_cast<const QSinglePointEvent*>(event);
    std::uint8_t button = 0;
    if (type == QEvent::Wheel) {
        const QPoint delta = static_cast<const QWheelEvent*>(event)->angleDelta();
        button = delta.y() > 0 ? 4 : delta.y() < 0 ? 5 : delta.x() > 0 ? 6 : 7;
    } else {
        button = buttonNumber(input->button());
    }
    if (button == 0) return true;
    const QPoint at = devicePixels(top->screen(), input->globalPosition());
    const auto x = static_cast<std::int16_t>(at.x()), y = static_cast<std::int16_t>(at.y());
    const xcb_window_t root = x11::firstRoot(c);
    const auto time = static_cast<xcb_timestamp_t>(input->timestamp());
    xcb_button_press_event_t forwarded{};
    forwarded.detail = button;
    forwarded.time = time;
    forwarded.root = root;
    forwarded.event = root;
    forwarded.child = XCB_NONE;
    forwarded.root_x = forwarded.event_x = x;
    forwarded.root_y = forwarded.event_y = y;
    forwarded.same_screen = 1;
    // A wheel step is a press and a release, as the server reports it.
    const bool press = type != QEvent::MouseButtonRelease;
    const Qt::MouseButtons held = input->buttons() & ~(press ? input->button() : Qt::NoButton);
    forwarded.state = stateBits(input->modifiers(), held | (press ? Qt::NoButton : input->button()));
    if (press) {
        xcb_ungrab_pointer(c, time);
        forwarded.response_type = XCB_BUTTON_PRESS;
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_BUTTON_PRESS, reinterpret_cast<const char*>(&forwarded));
    }
    if (!press || type == QEvent::Wheel) {
        forwarded.response_type = XCB_BUTTON_RELEASE;
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_BUTTON_RELEASE, reinterpret_cast<const char*>(&forwarded));
    }
    xcb_flush(c);
    return true;
}

void X11DesktopWindow::restack() {
    const auto now = std::chrono::steady_clock::now();
    if (now - restackSecond_ > std::chrono::seconds(1)) {
        restackSecond_ = now;
        restacks_ = 0;
    }
    if (restacks_ > MOST_RESTACKS_PER_SECOND) return;
    if (x11::keepAtBottom(x11::qtXcbConnection(), window()) && ++restacks_ > MOST_RESTACKS_PER_SECOND) {
        sys::sayLine("another window keeps going below the wallpaper; it is left there for a second");
    }
}

// Some managers keep a new window out of their panels' room (icewm stops it at its taskbar) but
// let it be moved there once it is on screen.
void X11DesktopWindow::askForFrame() {
    xcb_connection_t* c = x11::qtXcbConnection();
    if (c == nullptr) return;
    const QRect r = wantedPixels();
    const std::uint32_t values[] = {static_cast<std::uint32_t>(r.x()), static_cast<std::uint32_t>(r.y()),
                                    static_cast<std::uint32_t>(r.width()), static_cast<std::uint32_t>(r.height())};
    xcb_configure_window(c, window(), XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(c);
}

// Once chosen, a window on one workspace stays there: the user may have gone to another by the
// time a later ask is made (a loaded machine handles the map's exposure seconds later).
void X11DesktopWindow::chooseWorkspace(xcb_connection_t* c) {
    if (sticky_) {
        workspace_ = ALL_DESKTOPS;
    } else if (!workspace_ || *workspace_ == ALL_DESKTOPS) {
        workspace_ = x11::valueOf(c, x11::firstRoot(c), x11::atom(c, x11::Atom::NET_CURRENT_DESKTOP), XCB_ATOM_CARDINAL);
    }
}

// A mapped window's state belongs to the window manager: ask it by client message, the whole
// list, DEMANDS_ATTENTION off (mutter sets it on a window it maps without focus over the focused
// one, which every desktop window is).
void X11DesktopWindow::askWindowManager() {
    xcb_connection_t* c = x11::qtXcbConnection();
    if (c == nullptr || !widget_->testAttribute(Qt::WA_WState_Created)) return;
    const xcb_window_t w = window();
    chooseWorkspace(c);
    if (workspace_) x11::sendToRoot(c, w, x11::atom(c, x11::Atom::NET_WM_DESKTOP), {*workspace_, 1, 0, 0, 0});
    const std::pair<x11::Atom, bool> states[] = {{x11::Atom::NET_WM_STATE_BELOW, true},
                                            {x11::Atom::NET_WM_STATE_SKIP_TASKBAR, true},
                                            {x11::Atom::NET_WM_STATE_SKIP_PAGER, true},
                                            {x11::Atom::NET_WM_STATE_STICKY, sticky_},
                                            {x11::Atom::NET_WM_STATE_DEMANDS_ATTENTION, false}};
    for (const auto& [name, on] : states) x11::sendToRoot(c, w, x11::atom(c, x11::Atom::NET_WM_STATE), {on ? 1u : 0u, x11::atom(c, name), 0, 1, 0});
    xcb_flush(c);
}

void X11DesktopWindow::holdSoon(int ms) {
    if (events_->timer.isActive() && events_->timer.remainingTime() <= ms) return;
    events_->timer.start(ms);
}

bool X11DesktopWindow::shownAsWanted(xcb_connection_t* c) {
    const x11::ShownWindow shown = x11::readShownWindow(c, window());
    // Not on screen (another workspace, being taken on): nothing to compare.
    if (!shown.known || !shown.viewable) return true;
    if (QRect(shown.x, shown.y, shown.width, shown.height) != wantedPixels()) return false;
    const auto listed = [&](x11::Atom name) { return has(supported_, x11::atom(c, name)); };
    const std::pair<x11::Atom, bool> states[] = {{x11::Atom::NET_WM_STATE_BELOW, true},
                                            {x11::Atom::NET_WM_STATE_SKIP_TASKBAR, true},
                                            {x11::Atom::NET_WM_STATE_SKIP_PAGER, true},
                                            {x11::Atom::NET_WM_STATE_STICKY, sticky_},
                                            {x11::Atom::NET_WM_STATE_DEMANDS_ATTENTION, false}};
    for (const auto& [name, on] : states) {
        if (listed(name) && has(shown.states, x11::atom(c, name)) != on) return false;
    }
    if (listed(x11::Atom::NET_WM_DESKTOP) && workspace_ && shown.desktop && *shown.desktop != *workspace_) return false;
    return true;
}

void X11DesktopWindow::hold() {
    xcb_connection_t* c = x11::qtXcbConnection();
    if (c == nullptr || !active_ || placement_ != DesktopPlacement::desktopType || !widget_->isVisible()) return;
    if (shownAsWanted(c)) {
        refusals_ = 0;
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    const int interval = refusals_ >= REFUSALS_TOLD ? REFUSED_ASK_INTERVAL_MS : ASK_INTERVAL_MS;
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastAsk_).count();
    if (since < interval) {
        holdSoon(static_cast<int>(interval - since));
        return;
    }
    lastAsk_ = now;
    if (++refusals_ == REFUSALS_TOLD && !toldRefusal_) {
        toldRefusal_ = true;
        sys::sayLine("the window manager keeps moving the desktop window or changing its states; it is asked again "
                     "every few seconds");
    }
    askWindowManager();
    askForFrame();
    holdSoon(refusals_ >= REFUSALS_TOLD ? REFUSED_ASK_INTERVAL_MS : ASK_INTERVAL_MS);
}

}  // namespace appkit::live
