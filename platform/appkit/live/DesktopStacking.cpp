/*
 * Decides from what a window manager says of itself whether a desktop-level window gets the
 * desktop type or stays unmanaged, and which managers need help with pointer or wheel;
 * readWindowManager gathers that from the root's properties. RootWatcher::Impl, installed as a Qt
 * native event filter by start(), turns root and window events into listener calls. Bursts are
 * folded onto zero-delay timers so each listener hears of them once per turn of the event loop,
 * and a settle timer looks twice after a manager takes the screen. Every dispatch walks a copy of
 * the listener list and skips any listener removed during it.
 */
#include "platform/appkit/live/DesktopStacking.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

#include "platform/xcb/Outputs.h"

namespace appkit::live {

namespace {

// Managers that list the desktop type and the below state but stack such a window above the
// windows they tile (measured).
const char* const STACKS_DESKTOP_ABOVE[] = {"bspwm"};

// Managers whose frame takes the pointer over a desktop-type window that lets it through, by the
// start of the name they give themselves (measured; jwm, mutter and KWin pass it to the root).
const char* const FRAME_TAKES_POINTER[] = {"openbox", "fluxbox", "icewm", "xfwm4"};

// Managers among those whose frame takes the pointer that move a workspace on the wheel over a
// desktop-type window of their own accord (measured: fluxbox and icewm do not).
const char* const TAKES_WHEEL[] = {"openbox"};

// A new manager sets its EWMH properties after it takes the screen, and one restarting on a
// loaded machine takes on its windows late: look once it has settled, and once more later.
constexpr int MANAGER_SETTLE_MS = 500;
// Looks in all after a manager takes the screen; see the settle timer's handler.
constexpr int MANAGER_LOOKS = 2;
constexpr int MANAGER_LOOK_AGAIN_MS = 2000;

}  // namespace

DesktopPlacement desktopPlacementFor(const WindowManagerInfo& manager) {
    // With no manager at all the window keeps the desktop type.
    if (!manager.running) return DesktopPlacement::desktopType;
    const auto lists = [&](const char* name) {
        return std::find(manager.supported.begin(), manager.supported.end(), name) != manager.supported.end();
    };
    // Both atoms must be listed; a manager lacking either gets an unmanaged window.
    if (!lists("_NET_WM_WINDOW_TYPE_DESKTOP") || !lists("_NET_WM_STATE_BELOW")) return DesktopPlacement::unmanaged;
    for (const char* name : STACKS_DESKTOP_ABOVE) {
        // An exact, case-sensitive match, unlike the prefix match of namedAmong.
        if (manager.name == name) return DesktopPlacement::unmanaged;
    }
    return DesktopPlacement::desktopType;
}

namespace {

// Lower-cases the manager's name and matches it by prefix against the lower-case table, so
// "Openbox 3" matches "openbox". Always false unless the manager gets a desktop-type window, since
// the frame questions only arise then.
template <std::size_t N>
bool namedAmong(const WindowManagerInfo& manager, const char* const (&starts)[N]) {
    if (!manager.running || desktopPlacementFor(manager) != DesktopPlacement::desktopType) return false;
    std::string name = manager.name;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    for (const char* start : starts) {
        if (name.rfind(start, 0) == 0) return true;
    }
    return false;
}

}  // namespace

bool frameTakesPointer(const WindowManagerInfo& manager) { return namedAmong(manager, FRAME_TAKES_POINTER); }

bool managerTakesWheel(const WindowManagerInfo& manager) { return namedAmong(manager, TAKES_WHEEL); }

WindowManagerInfo readWindowManager(xcb_connection_t* c) {
    WindowManagerInfo info;
    const xcb_window_t root = x11::firstRoot(c);
    const xcb_atom_t check = x11::atom(c, x11::Atom::NET_SUPPORTING_WM_CHECK);
    // All three requests go out before any reply is awaited, so their round trips overlap.
    const auto ownerCookie = xcb_get_selection_owner(c, x11::atom(c, x11::Atom::WM_S0));
    const auto checkCookie = xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1);
    // Reads at most 4096 atoms of _NET_SUPPORTED.
    const auto supportedCookie = xcb_get_property(c, 0, root, x11::atom(c, x11::Atom::NET_SUPPORTED), XCB_ATOM_ATOM, 0, 4096);
    const auto owner = x11::own(xcb_get_selection_owner_reply(c, ownerCookie, nullptr));
    // Set from the WM_S0 owner first, so the early return below still reports a manager that has
    // no EWMH check window.
    info.running = owner && owner->owner != XCB_NONE;
    const std::optional<xcb_window_t> window = x11::valueIn(x11::own(xcb_get_property_reply(c, checkCookie, nullptr)));
    const std::vector<xcb_atom_t> supported = x11::atomsIn(x11::own(xcb_get_property_reply(c, supportedCookie, nullptr)));
    // A check window is the manager's only while it names itself (one that died leaves it behind).
    if (!window || x11::valueOf(c, *window, check, XCB_ATOM_WINDOW) != window) return info;
    // A check window that names itself counts as a running manager even without a WM_S0 owner.
    info.running = true;
    // At most 256 32-bit units, so names longer than 1024 bytes are cut.
    const auto nameCookie = xcb_get_property(c, 0, *window, x11::atom(c, x11::Atom::NET_WM_NAME), XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
    std::vector<xcb_get_atom_name_cookie_t> cookies;
    // Every atom-name request is sent before any reply is read, again to overlap round trips.
    for (xcb_atom_t a : supported) cookies.push_back(xcb_get_atom_name(c, a));
    // A failed reply leaves the name empty.
    if (const auto reply = x11::own(xcb_get_property_reply(c, nameCookie, nullptr))) {
        info.name.assign(static_cast<const char*>(xcb_get_property_value(reply.get())),
                         static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    }
    for (auto cookie : cookies) {
        // An atom whose name request fails is left out of the list.
        if (const auto name = x11::own(xcb_get_atom_name_reply(c, cookie, nullptr))) {
            info.supported.emplace_back(xcb_get_atom_name_name(name.get()),
                                        static_cast<std::size_t>(xcb_get_atom_name_name_length(name.get())));
        }
    }
    return info;
}

struct RootWatcher::Impl final : public QAbstractNativeEventFilter {
    std::vector<X11EventListener*> listeners;
    QObject context;
    QTimer settle;
    int looksLeft = 0;
    bool statePending = false, outputsPending = false, stackingPending = false;
    std::vector<xcb_window_t> configuredWindows;  // since the last call
    bool started = false;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_NONE;
    xcb_atom_t manager = XCB_ATOM_NONE, selection = XCB_ATOM_NONE, tray = XCB_ATOM_NONE, check = XCB_ATOM_NONE,
               state = XCB_ATOM_NONE, desktop = XCB_ATOM_NONE, wmState = XCB_ATOM_NONE, stacking = XCB_ATOM_NONE;
    std::vector<xcb_atom_t> managerRequests;

    void managerTookTheScreen() {
        // A manager taking the screen again before the timer fires restarts both the count and the
        // first delay.
        looksLeft = MANAGER_LOOKS;
        settle.start(MANAGER_SETTLE_MS);
    }

    void each(void (X11EventListener::*call)()) {
        // Iterates a copy, so a listener may add or remove listeners during its call; removed ones
        // are skipped, and added ones wait for the next dispatch.
        for (X11EventListener* l : std::vector<X11EventListener*>(listeners)) {
            if (std::find(listeners.begin(), listeners.end(), l) != listeners.end()) (l->*call)();
        }
    }

    // Many windows move at once when a manager rearranges: one call after they did.
    void soon(bool& pending, void (X11EventListener::*call)()) {
        // One pending flag per kind of event: later events in the same turn join the call already
        // queued.
        if (pending) return;
        pending = true;
        // The timer is tied to the context member, so it does not fire once the Impl is gone; this
        // is also what keeps the captured reference to the flag usable.
        QTimer::singleShot(0, &context, [this, &pending, call] {
            pending = false;
            each(call);
        });
    }

    void touched(xcb_window_t window) {
        // Each window is named once per batch, however many events it sends.
        if (std::find(configuredWindows.begin(), configuredWindows.end(), window) == configuredWindows.end()) {
            configuredWindows.push_back(window);
        }
        // Only the first window of a batch queues the call. Example: configure A, map B, configure
        // A gives one call with {A, B}.
        if (configuredWindows.size() > 1) return;
        QTimer::singleShot(0, &context, [this] {
            // Emptied before the listeners run, so windows touched during their calls start a new
            // batch.
            const std::vector<xcb_window_t> windows = std::exchange(configuredWindows, {});
            for (X11EventListener* l : std::vector<X11EventListener*>(listeners)) {
                if (std::find(listeners.begin(), listeners.end(), l) != listeners.end()) l->configured(windows);
            }
        });
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The 0x80 bit only marks a sent event; masking it leaves the event code.
        switch (event->response_type & 0x7f) {
            case XCB_CLIENT_MESSAGE: {
                const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
                // MANAGER announcements on the root, in 32-bit format, whose second word names the
                // selection taken: WM_S0 for a window manager, the tray selection for a tray.
                if (m->window == root && m->type == manager && m->format == 32) {
                    if (m->data.data32[1] == selection) managerTookTheScreen();
                    if (m->data.data32[1] == tray) QTimer::singleShot(0, &context, [this] { each(&X11EventListener::trayAppeared); });
                }
                // Requests to the manager about our windows (ours or Qt's) come back through the
                // root: Qt has no use for them and would warn of each.
                return (event->response_type & 0x80) != 0 &&
                       std::find(managerRequests.begin(), managerRequests.end(), m->type) != managerRequests.end();
            }
            case XCB_PROPERTY_NOTIFY: {
                const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                if (p->window == root && p->atom == check) managerTookTheScreen();
                if (p->window == root && p->atom == stacking) soon(stackingPending, &X11EventListener::stackingChanged);
                // Only changes on windows other than the root count as state changes.
                if (p->window != root && (p->atom == state || p->atom == desktop || p->atom == wmState)) soon(statePending, &X11EventListener::stateChanged);
                break;
            }
            case XCB_CONFIGURE_NOTIFY: touched(reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window); break;
            case XCB_MAP_NOTIFY: touched(reinterpret_cast<const xcb_map_notify_event_t*>(event)->window); break;
            case XCB_UNMAP_NOTIFY: touched(reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window); break;
            case XCB_REPARENT_NOTIFY: touched(reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window); break;
            case XCB_CIRCULATE_NOTIFY: touched(reinterpret_cast<const xcb_circulate_notify_event_t*>(event)->window); break;
            default:
                // Event codes outside the core set are checked for RandR monitor announcements.
                if (x11::announcesOutputs(connection, event)) soon(outputsPending, &X11EventListener::outputsChanged);
                break;
        }
        return false;  // Qt handles every event as before
    }
};

RootWatcher::RootWatcher() : impl_(std::make_unique<Impl>()) {
    impl_->settle.setSingleShot(true);
    QObject::connect(&impl_->settle, &QTimer::timeout, &impl_->context, [impl = impl_.get()] {
        // Runs the handler twice: at 500 ms looksLeft drops to 1 and the timer restarts for 2000
        // ms, and at about 2500 ms it drops to 0 and stops. Listeners are called on both runs.
        if (--impl->looksLeft > 0) impl->settle.start(MANAGER_LOOK_AGAIN_MS);
        impl->each(&X11EventListener::managerChanged);
    });
}

RootWatcher::~RootWatcher() {
    // Removed only if start() installed the filter and the application still exists.
    if (impl_->started && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(impl_.get());
}

// No duplicate check: a listener added twice is called twice per dispatch.
void RootWatcher::add(X11EventListener* listener) { impl_->listeners.push_back(listener); }

// Erases every copy of the listener.
void RootWatcher::remove(X11EventListener* listener) { std::erase(impl_->listeners, listener); }

void RootWatcher::start() {
    if (impl_->started) return;
    xcb_connection_t* c = x11::qtXcbConnection();
    // Leaves started false, so a later call can try again.
    if (c == nullptr) return;
    impl_->started = true;
    Impl& impl = *impl_;
    impl.connection = c;
    impl.root = x11::firstRoot(c);
    impl.manager = x11::atom(c, x11::Atom::MANAGER);
    impl.selection = x11::atom(c, x11::Atom::WM_S0);
    impl.tray = x11::atom(c, x11::Atom::NET_SYSTEM_TRAY_S0);
    impl.check = x11::atom(c, x11::Atom::NET_SUPPORTING_WM_CHECK);
    impl.state = x11::atom(c, x11::Atom::NET_WM_STATE);
    impl.desktop = x11::atom(c, x11::Atom::NET_WM_DESKTOP);
    impl.wmState = x11::atom(c, x11::Atom::WM_STATE);
    impl.stacking = x11::atom(c, x11::Atom::NET_CLIENT_LIST_STACKING);
    // Client message types the filter swallows when they come back sent through the root.
    for (x11::Atom request : {x11::Atom::NET_WM_DESKTOP, x11::Atom::KDE_WM_CHANGE_STATE, x11::Atom::NET_MOVERESIZE_WINDOW, x11::Atom::NET_WM_MOVERESIZE,
                         x11::Atom::NET_RESTACK_WINDOW, x11::Atom::NET_REQUEST_FRAME_EXTENTS, x11::Atom::NET_CLOSE_WINDOW}) {
        impl.managerRequests.push_back(x11::atom(c, request));
    }
    QCoreApplication::instance()->installNativeEventFilter(&impl);
    x11::followOutputs(c, impl.root);
    // Adds these events to the root's mask while keeping Qt's own selection.
    x11::selectMore(c, impl.root, XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE);
    // Sends the queued requests now instead of waiting for the next flush.
    xcb_flush(c);
}

}  // namespace appkit::live
