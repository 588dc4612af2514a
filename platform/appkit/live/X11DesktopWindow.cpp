#include "platform/appkit/live/X11DesktopWindow.h"

#include "platform/system/process/UserLine.h"
#include "platform/xcb/Outputs.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cmath>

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
// How long a map waits for a manager to let the window go from its last unmap (a few ms when
// it does), and WM_STATE's word for a window let go.
constexpr int WITHDRAWAL_WAIT_MS = 5000;
constexpr std::uint32_t WITHDRAWN_STATE = 0;
// How long a change of the set of monitors waits for the toolkit to have it too.
constexpr auto TOOLKIT_CATCH_UP = std::chrono::seconds(8);
constexpr int TOOLKIT_POLL_MS = 200;
// WM_HINTS: its flags (the input and urgency ones), and the words of the property.
constexpr std::uint32_t INPUT_HINT = 1u << 0, URGENCY_HINT = 1u << 8;
constexpr std::size_t WM_HINTS_WORDS = 9;

bool has(const std::vector<xcb_atom_t>& atoms, xcb_atom_t a) { return std::find(atoms.begin(), atoms.end(), a) != atoms.end(); }

// The program's own desktop windows (one per display with every display chosen): none is another
// program's to cover, and they share the bottom of the stack without pushing each other down.
std::vector<xcb_window_t> ownDesktopWindows() {
    std::vector<xcb_window_t> own;
    for (const QWindow* w : QGuiApplication::allWindows()) {
        if (w->handle() != nullptr && (w->flags() & Qt::WindowStaysOnBottomHint)) own.push_back(static_cast<xcb_window_t>(w->winId()));
    }
    return own;
}

}  // namespace

// Runs on the window's first exposure after a map and on the hold's timer.
struct X11DesktopWindow::Events final : public QObject {
    explicit Events(X11DesktopWindow& owner) : owner_(owner) {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, this, [this] { owner_.hold(); });
        withdrawal.setSingleShot(true);
        QObject::connect(&withdrawal, &QTimer::timeout, this, [this] { owner_.mapWaiting(); });
    }
    QTimer timer;
    QTimer withdrawal;
    bool armed = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (armed && event->type() == QEvent::Expose) {
            armed = false;
            // The manager has certainly taken the window on by now.
            if (owner_.active_) owner_.askAll();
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

namespace {

// The screen the frame was made from: the smallest that holds it whole (the toolkit's screens may
// be out of date and overlap, but each frame lies within the one it was made from), else the one
// under its centre.
QScreen* screenOf(QRect frame) {
    QScreen* best = nullptr;
    for (QScreen* s : QGuiApplication::screens()) {
        const QRect g = s->geometry();
        if (g.contains(frame) && (!best || g.width() * g.height() < best->geometry().width() * best->geometry().height())) best = s;
    }
    if (best == nullptr) best = QGuiApplication::screenAt(frame.center());
    return best ? best : QGuiApplication::primaryScreen();
}

}  // namespace

void X11DesktopWindow::want(QRect frame, bool sticky) {
    QScreen* screen = screenOf(frame);
    const QRect on = screen ? screen->geometry() : frame;
    output_ = screen ? screen->name().toStdString() : std::string();
    insets_ = QMargins(frame.left() - on.left(), frame.top() - on.top(), on.right() - frame.right(), on.bottom() - frame.bottom());
    ratio_ = screen ? screen->devicePixelRatio() : 1.0;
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
    takesWheel_ = managerTakesWheel(manager);
    return changed;
}

// The designated output as the server has it now (the primary one while it is gone, the whole
// screen without RandR), less the frame's insets in device pixels.
QRect X11DesktopWindow::wantedPixels(xcb_connection_t* c) const {
    const xcb_window_t root = x11::firstRoot(c);
    const std::vector<x11::Output> outputs = x11::readOutputs(c, root);
    std::optional<x11::Output> output = x11::outputNamed(outputs, output_);
    for (const x11::Output& o : outputs) {
        if (!output && o.primary) output = o;
    }
    if (!output && !outputs.empty()) output = outputs.front();
    QRect monitor;
    if (output) {
        monitor = QRect(output->x, output->y, output->width, output->height);
    } else if (const auto g = x11::own(xcb_get_geometry_reply(c, xcb_get_geometry(c, root), nullptr))) {
        monitor = QRect(0, 0, g->width, g->height);
    }
    const auto device = [this](int logical) { return static_cast<int>(std::lround(logical * ratio_)); };
    return monitor.marginsRemoved(QMargins(device(insets_.left()), device(insets_.top()), device(insets_.right()), device(insets_.bottom())));
}

// The one list of the states it should have: on, or asked off.
std::vector<std::pair<xcb_atom_t, bool>> X11DesktopWindow::wantedStates(xcb_connection_t* c) const {
    return {{x11::atom(c, x11::Atom::NET_WM_STATE_BELOW), true},
            {x11::atom(c, x11::Atom::NET_WM_STATE_SKIP_TASKBAR), true},
            {x11::atom(c, x11::Atom::NET_WM_STATE_SKIP_PAGER), true},
            {x11::atom(c, x11::Atom::NET_WM_STATE_STICKY), sticky_},
            // mutter sets it on a window it maps without focus over the focused one.
            {x11::atom(c, x11::Atom::NET_WM_STATE_DEMANDS_ATTENTION), false}};
}

// Before mapping these properties are ours; Qt merges its own states into the list on show.
void X11DesktopWindow::writeOwnProperties(xcb_connection_t* c) {
    const xcb_window_t w = window();
    std::vector<xcb_atom_t> states;
    for (const auto& [state, on] : wantedStates(c)) {
        if (on) states.push_back(state);
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, x11::atom(c, x11::Atom::NET_WM_STATE), XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(states.size()), states.data());
    writeType(c);
    if (workspace_) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, x11::atom(c, x11::Atom::NET_WM_DESKTOP), XCB_ATOM_CARDINAL, 32, 1,
                            &*workspace_);
    } else {
        xcb_delete_property(c, w, x11::atom(c, x11::Atom::NET_WM_DESKTOP));
    }
    // No input and no urgency: a manager then neither focuses it on a click (icewm did) nor
    // marks it as wanting attention. Qt's other hints (its window group) stay.
    std::array<std::uint32_t, WM_HINTS_WORDS> hints{};
    const auto hintsCookie = xcb_get_property(c, 0, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, WM_HINTS_WORDS);
    const auto protocolsCookie = xcb_get_property(c, 0, w, x11::atom(c, x11::Atom::WM_PROTOCOLS), XCB_ATOM_ATOM, 0, 64);
    if (const auto reply = x11::own(xcb_get_property_reply(c, hintsCookie, nullptr)); reply && reply->format == 32) {
        const auto* words = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        std::copy_n(words, std::min<std::size_t>(WM_HINTS_WORDS, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())) / 4),
                    hints.begin());
    }
    hints[0] = (hints[0] | INPUT_HINT) & ~URGENCY_HINT;
    hints[1] = 0;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, WM_HINTS_WORDS, hints.data());
    std::vector<xcb_atom_t> protocols = x11::atomsIn(x11::own(xcb_get_property_reply(c, protocolsCookie, nullptr)));
    std::erase(protocols, x11::atom(c, x11::Atom::WM_TAKE_FOCUS));
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, x11::atom(c, x11::Atom::WM_PROTOCOLS), XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(protocols.size()), protocols.data());
}

// Qt reads its window-type property when the native window is made, which for a widget is before
// we can reach its QWindow, and writes its frameless types beside it when its flags change: the
// desktop type alone is written, before the map and whenever the list differs.
void X11DesktopWindow::writeType(xcb_connection_t* c) {
    const xcb_atom_t type = x11::atom(c, x11::Atom::NET_WM_WINDOW_TYPE_DESKTOP);
    const xcb_atom_t property = x11::atom(c, x11::Atom::NET_WM_WINDOW_TYPE);
    if (x11::atomsOf(c, window(), property) == std::vector<xcb_atom_t>{type}) return;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window(), property, XCB_ATOM_ATOM, 32, 1, &type);
    xcb_flush(c);
}

bool X11DesktopWindow::readyToMap(std::function<void()> map) {
    xcb_connection_t* c = x11::qtXcbConnection();
    // Only a window a manager had on screen is let go; one it never took on (unmanaged) is not.
    const bool due = withdrawalDue_ || (active_ && placement_ == DesktopPlacement::desktopType);
    if (c == nullptr || !widget_->testAttribute(Qt::WA_WState_Created) || !due || withdrawn(c)) {
        withdrawalDue_ = false;
        mapWaiting_ = nullptr;
        events_->withdrawal.stop();
        return true;
    }
    if (watcher_) watcher_->start();
    mapWaiting_ = std::move(map);
    if (!events_->withdrawal.isActive()) events_->withdrawal.start(WITHDRAWAL_WAIT_MS);
    return false;
}

// A window is reused only once its manager has let it go (the ICCCM's rule for a client
// that maps a withdrawn window again): its WM_STATE is then withdrawn or gone, a manager that
// framed it has handed it back to the root, and one that keeps the window's states and
// workspace has erased them. Each manager does these in its own order (KWin hands the window
// back last, openbox drops WM_STATE last, xfwm4 erases the workspace last). A manager that
// died says nothing more.
bool X11DesktopWindow::withdrawn(xcb_connection_t* c) const {
    const xcb_window_t w = window();
    const xcb_atom_t wmState = x11::atom(c, x11::Atom::WM_STATE);
    const xcb_atom_t states = x11::atom(c, x11::Atom::NET_WM_STATE), desktop = x11::atom(c, x11::Atom::NET_WM_DESKTOP);
    const auto stateCookie = xcb_get_property(c, 0, w, wmState, wmState, 0, 1);
    const auto treeCookie = xcb_query_tree(c, w);
    const auto statesCookie = xcb_get_property(c, 0, w, states, XCB_GET_PROPERTY_TYPE_ANY, 0, 1);
    const auto desktopCookie = xcb_get_property(c, 0, w, desktop, XCB_GET_PROPERTY_TYPE_ANY, 0, 1);
    const std::optional<std::uint32_t> state = x11::valueIn(x11::own(xcb_get_property_reply(c, stateCookie, nullptr)));
    const auto tree = x11::own(xcb_query_tree_reply(c, treeCookie, nullptr));
    // KWin leaves an empty list where the others delete it.
    const auto erased = [this, c](xcb_get_property_cookie_t cookie, xcb_atom_t property) {
        const auto reply = x11::own(xcb_get_property_reply(c, cookie, nullptr));
        return !has(supported_, property) || !reply || xcb_get_property_value_length(reply.get()) == 0;
    };
    const bool statesErased = erased(statesCookie, states), desktopErased = erased(desktopCookie, desktop);
    const bool letGo = (!state || *state == WITHDRAWN_STATE) && (!tree || tree->parent == tree->root) && statesErased && desktopErased;
    return letGo || !readWindowManager(c).running;
}

void X11DesktopWindow::mapIfWithdrawn() {
    if (!mapWaiting_) return;
    if (xcb_connection_t* c = x11::qtXcbConnection(); c != nullptr && !withdrawn(c)) return;
    mapWaiting();
}

void X11DesktopWindow::mapWaiting() {
    withdrawalDue_ = false;
    events_->withdrawal.stop();
    if (const std::function<void()> map = std::exchange(mapWaiting_, nullptr)) map();
}

void X11DesktopWindow::beforeMap() {
    xcb_connection_t* c = x11::qtXcbConnection();
    if (c == nullptr || !widget_->testAttribute(Qt::WA_WState_Created)) return;
    if (watcher_) watcher_->start();
    // The monitors lit now: the first notice after the map is no change of them by itself.
    lit_ = litOutputs(c);
    // A window put on screen goes to the workspace the user is on now.
    workspace_.reset();
    chooseWorkspace(c);
    writeOwnProperties(c);
    // Its place in device pixels before the manager sees it: the toolkit's own would be its
    // logical frame times the scale, a pixel off at a fractional one.
    askForFrame();
    if (placement_ == DesktopPlacement::unmanaged) x11::keepAtBottom(c, window(), ownDesktopWindows());
    forgetUserTime(c);
    xcb_flush(c);
}

// A user time of 0 (the toolkit's way to map a window without activating it) tells mutter the
// user did something since: a window mapped without focus over the focused one then demands
// attention. With none, nothing is known of the user and nothing is asked. The toolkit writes its
// time on a window of its own, named by the window once, at the first map: from the second map
// on, the name taken off before the map keeps what it writes unread.
void X11DesktopWindow::forgetUserTime(xcb_connection_t* c) {
    xcb_delete_property(c, window(), x11::atom(c, x11::Atom::NET_WM_USER_TIME_WINDOW));
    xcb_delete_property(c, window(), x11::atom(c, x11::Atom::NET_WM_USER_TIME));
}

void X11DesktopWindow::mapped() {
    // At the first map, a moment after the manager may have read it.
    if (xcb_connection_t* c = x11::qtXcbConnection()) {
        forgetUserTime(c);
        xcb_flush(c);
    }
    active_ = true;
    refusals_ = 0;
    frame_ = window();
    if (xcb_connection_t* c = x11::qtXcbConnection(); c && placement_ == DesktopPlacement::desktopType) writeType(c);
    if (QWindow* handle = widget_->windowHandle()) {
        // Qt asks the manager to activate the top-level window of a native child that is
        // clicked (the scene's view) unless the child declines focus: icewm then takes the
        // keyboard from the user's window, and mutter marks the wallpaper as wanting attention.
        for (QWindow* child : handle->findChildren<QWindow*>()) child->setFlag(Qt::WindowDoesNotAcceptFocus, true);
        handle->removeEventFilter(events_.get());
        handle->installEventFilter(events_.get());
        if (forwardsPointer_) pointer_.follow(handle, takesWheel_);
    }
    if (placement_ == DesktopPlacement::unmanaged) {
        x11::keepAtBottom(x11::qtXcbConnection(), window(), ownDesktopWindows());
        holdSoon(ASK_INTERVAL_MS);
        return;
    }
    // A manager that handled the last unmap after the write before the map has erased it again,
    // and some put their own defaults over it: ask now, and again once the window is on screen.
    askWindowManager();
    events_->armed = true;
}

void X11DesktopWindow::unmapped() {
    withdrawalDue_ = withdrawalDue_ || (active_ && placement_ == DesktopPlacement::desktopType);
    active_ = false;
    mapWaiting_ = nullptr;
    events_->withdrawal.stop();
    pointer_.stop();
    if (QWindow* handle = widget_->windowHandle()) handle->removeEventFilter(events_.get());
    events_->armed = false;
    events_->timer.stop();
}

// Some managers put their defaults over a desktop window they move (jwm makes it sticky when the
// screens change): every placement asks for the states again.
void X11DesktopWindow::changed() {
    if (active_) askAll();
}

// A new manager may want the other kind of window, and it knows none of the states the last one
// was asked for.
void X11DesktopWindow::managerChanged() {
    mapIfWithdrawn();
    if (!active_) return;
    if (readPlacement(true)) {
        if (replace_) replace_();
        return;
    }
    // A restarting manager places the windows it takes on by its own rules.
    refusals_ = 0;
    askAll();
}

// Only its own window and the frame that holds it matter to its place; unmanaged, any window the
// root's stack changes for may have gone below it.
void X11DesktopWindow::configured(const std::vector<xcb_window_t>& windows) {
    mapIfWithdrawn();
    if (!active_) return;
    const xcb_window_t own = window();
    if (has(windows, own)) {
        // Reparented, perhaps: the root's child that holds it now.
        xcb_connection_t* c = x11::qtXcbConnection();
        for (xcb_window_t w = own; c != nullptr;) {
            const auto tree = x11::own(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
            if (!tree) break;
            frame_ = w;
            if (tree->parent == tree->root) break;
            w = tree->parent;
        }
    }
    if (placement_ == DesktopPlacement::unmanaged) restack();
    if (has(windows, own) || has(windows, frame_)) holdSoon();
}

void X11DesktopWindow::stateChanged() {
    mapIfWithdrawn();
    if (active_ && placement_ == DesktopPlacement::desktopType) holdSoon();
}

// A change of the monitors is no refusal: the place wanted moved. A burst of them is read at the
// hold, so the last one wins.
void X11DesktopWindow::outputsChanged() {
    if (!active_) return;
    refusals_ = 0;
    if (xcb_connection_t* c = x11::qtXcbConnection()) {
        std::vector<std::string> lit = litOutputs(c);
        if (lit != lit_) monitorsLit_ = std::chrono::steady_clock::now();
        lit_ = std::move(lit);
    }
    holdSoon();
}

std::vector<std::string> X11DesktopWindow::litOutputs(xcb_connection_t* c) {
    std::vector<std::string> lit;
    for (const x11::Output& o : x11::readOutputs(c, x11::firstRoot(c))) lit.push_back(o.name);
    std::sort(lit.begin(), lit.end());
    return lit;
}

bool X11DesktopWindow::toolkitBehind(xcb_connection_t* c) const {
    if (std::chrono::steady_clock::now() - monitorsLit_ > TOOLKIT_CATCH_UP) return false;
    std::vector<std::string> known;
    for (const QScreen* s : QGuiApplication::screens()) known.push_back(s->name().toStdString());
    const std::vector<std::string> lit = litOutputs(c);
    const auto among = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    // A monitor lit that the owner may choose once the toolkit has it, or the chosen one put out
    // while the toolkit still has it (the owner then chooses another).
    for (const std::string& name : lit) {
        if (name != output_ && !among(known, name)) return true;
    }
    return !lit.empty() && !among(lit, output_) && among(known, output_);
}

void X11DesktopWindow::stackingChanged() {
    if (active_ && placement_ == DesktopPlacement::desktopType) holdSoon();
}

std::optional<X11DesktopWindow::OtherDesktop> X11DesktopWindow::otherDesktop(xcb_connection_t* c) const {
    const auto list = x11::own(xcb_get_property_reply(
        c, xcb_get_property(c, 0, x11::firstRoot(c), x11::atom(c, x11::Atom::NET_CLIENT_LIST_STACKING), XCB_ATOM_WINDOW, 0, 4096),
        nullptr));
    if (!list || list->format != 32) return std::nullopt;
    const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
    const auto* end = ids + xcb_get_property_value_length(list.get()) / 4;
    // The list runs from the bottom up: the windows after this one are above it.
    const auto* own = std::find(ids, end, window());
    if (own == end) return std::nullopt;
    struct Asked {
        xcb_window_t id;
        bool above;
        xcb_get_property_cookie_t type;
        xcb_get_window_attributes_cookie_t attributes;
    };
    std::vector<Asked> asked;
    const std::vector<xcb_window_t> ownWindows = ownDesktopWindows();
    for (const auto* id = ids; id != end; ++id) {
        if (id == own || has(ownWindows, *id)) continue;
        asked.push_back({*id, id > own, xcb_get_property(c, 0, *id, x11::atom(c, x11::Atom::NET_WM_WINDOW_TYPE), XCB_ATOM_ATOM, 0, 16),
                         xcb_get_window_attributes(c, *id)});
    }
    std::optional<OtherDesktop> found;
    const xcb_atom_t desktopType = x11::atom(c, x11::Atom::NET_WM_WINDOW_TYPE_DESKTOP);
    for (const Asked& a : asked) {
        const std::vector<xcb_atom_t> types = x11::atomsIn(x11::own(xcb_get_property_reply(c, a.type, nullptr)));
        const auto attributes = x11::own(xcb_get_window_attributes_reply(c, a.attributes, nullptr));
        if (!has(types, desktopType) || !attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        if (!found || a.above) found = OtherDesktop{a.id, a.above};
    }
    return found;
}

void X11DesktopWindow::tellCovered(xcb_connection_t* c, xcb_window_t other) {
    const auto instance = x11::own(xcb_get_property_reply(c, xcb_get_property(c, 0, other, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr));
    std::string program = instance ? std::string(static_cast<const char*>(xcb_get_property_value(instance.get())),
                                                 static_cast<std::size_t>(xcb_get_property_value_length(instance.get())))
                                   : std::string();
    program = program.substr(0, program.find('\0'));
    if (program.empty()) program = "another program";
    if (std::find(coveredTold_.begin(), coveredTold_.end(), program) != coveredTold_.end()) return;
    coveredTold_.push_back(program);
    sys::sayLine("the desktop window of " + program + " is on this screen: the wallpaper is kept above it");
}

void X11DesktopWindow::goAbove(xcb_connection_t* c, xcb_window_t other) {
    if (has(supported_, x11::atom(c, x11::Atom::NET_RESTACK_WINDOW))) {
        x11::sendToRoot(c, window(), x11::atom(c, x11::Atom::NET_RESTACK_WINDOW), {2, other, XCB_STACK_MODE_ABOVE, 0, 0});
    } else {
        const std::uint32_t values[] = {other, XCB_STACK_MODE_ABOVE};
        xcb_configure_window(c, window(), XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    }
    xcb_flush(c);
}

void X11DesktopWindow::restack() {
    const auto now = std::chrono::steady_clock::now();
    if (now - restackSecond_ > std::chrono::seconds(1)) {
        restackSecond_ = now;
        restacks_ = 0;
    }
    if (restacks_ > MOST_RESTACKS_PER_SECOND) return;
    if (x11::keepAtBottom(x11::qtXcbConnection(), window(), ownDesktopWindows()) && ++restacks_ > MOST_RESTACKS_PER_SECOND) {
        sys::sayLine("another window keeps going below the wallpaper; it is left there for a second");
    }
}

void X11DesktopWindow::askAll() {
    if (placement_ == DesktopPlacement::desktopType) {
        askWindowManager();
        if (xcb_connection_t* c = x11::qtXcbConnection()) {
            if (const auto other = otherDesktop(c); other && other->above) goAbove(c, other->id);
        }
    }
    if (xcb_connection_t* c = x11::qtXcbConnection(); c && !toolkitBehind(c)) askForFrame();
    holdSoon(refusals_ >= REFUSALS_TOLD ? REFUSED_ASK_INTERVAL_MS : ASK_INTERVAL_MS);
}

// Some managers keep a new window out of their panels' room (icewm stops it at its taskbar) but
// let it be moved there once it is on screen.
void X11DesktopWindow::askForFrame() {
    xcb_connection_t* c = x11::qtXcbConnection();
    if (c == nullptr || !widget_->testAttribute(Qt::WA_WState_Created)) return;
    const QRect r = wantedPixels(c);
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

// A mapped window's state belongs to the window manager: ask it by client message, the whole list.
void X11DesktopWindow::askWindowManager() {
    xcb_connection_t* c = x11::qtXcbConnection();
    if (c == nullptr || !widget_->testAttribute(Qt::WA_WState_Created)) return;
    const xcb_window_t w = window();
    chooseWorkspace(c);
    if (workspace_) x11::sendToRoot(c, w, x11::atom(c, x11::Atom::NET_WM_DESKTOP), {*workspace_, 1, 0, 0, 0});
    const xcb_atom_t property = x11::atom(c, x11::Atom::NET_WM_STATE);
    for (const auto& [state, on] : wantedStates(c)) x11::sendToRoot(c, w, property, {on ? 1u : 0u, state, 0, 1, 0});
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
    if (QRect(shown.x, shown.y, shown.width, shown.height) != wantedPixels(c)) return false;
    if (placement_ == DesktopPlacement::unmanaged) return true;
    for (const auto& [state, on] : wantedStates(c)) {
        if (has(supported_, state) && has(shown.states, state) != on) return false;
    }
    const bool listsDesktop = has(supported_, x11::atom(c, x11::Atom::NET_WM_DESKTOP));
    if (listsDesktop && workspace_ && shown.desktop && *shown.desktop != *workspace_) return false;
    const auto other = otherDesktop(c);
    if (other) tellCovered(c, other->id);
    return !(other && other->above);
}

void X11DesktopWindow::hold() {
    xcb_connection_t* c = x11::qtXcbConnection();
    if (c == nullptr || !active_ || !widget_->isVisible()) return;
    if (toolkitBehind(c)) {
        holdSoon(TOOLKIT_POLL_MS);
        return;
    }
    if (placement_ == DesktopPlacement::desktopType) writeType(c);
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
    if (++refusals_ == REFUSALS_TOLD) {
        sys::sayOnce("manager refuses", "the window manager keeps moving the desktop window or changing its states; it is asked again "
                     "every few seconds");
    }
    askAll();
}

}  // namespace appkit::live
