#include "platform/appkit/live/DesktopStacking.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>

namespace appkit::live {

namespace {

// Managers that list the desktop type and the below state but stack such a window above the
// windows they tile (measured).
const char* const STACKS_DESKTOP_ABOVE[] = {"bspwm"};

// Managers whose frame takes the pointer over a desktop-type window that lets it through, by the
// start of the name they give themselves (measured; jwm, mutter and KWin pass it to the root).
const char* const FRAME_TAKES_POINTER[] = {"openbox", "fluxbox", "icewm", "xfwm4"};

// A new manager sets its EWMH properties after it takes the screen, and one restarting on a
// loaded machine takes on its windows late: look once it has settled, and once more later.
constexpr int MANAGER_SETTLE_MS = 500;
constexpr int MANAGER_LOOKS = 2;
constexpr int MANAGER_LOOK_AGAIN_MS = 2000;

}  // namespace

DesktopPlacement desktopPlacementFor(const WindowManagerInfo& manager) {
    if (!manager.running) return DesktopPlacement::desktopType;
    const auto lists = [&](const char* name) {
        return std::find(manager.supported.begin(), manager.supported.end(), name) != manager.supported.end();
    };
    if (!lists("_NET_WM_WINDOW_TYPE_DESKTOP") || !lists("_NET_WM_STATE_BELOW")) return DesktopPlacement::unmanaged;
    for (const char* name : STACKS_DESKTOP_ABOVE) {
        if (manager.name == name) return DesktopPlacement::unmanaged;
    }
    return DesktopPlacement::desktopType;
}

bool frameTakesPointer(const WindowManagerInfo& manager) {
    if (!manager.running || desktopPlacementFor(manager) != DesktopPlacement::desktopType) return false;
    std::string name = manager.name;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    for (const char* start : FRAME_TAKES_POINTER) {
        if (name.rfind(start, 0) == 0) return true;
    }
    return false;
}

WindowManagerInfo readWindowManager(xcb_connection_t* c) {
    WindowManagerInfo info;
    const xcb_window_t root = firstRoot(c);
    const xcb_atom_t check = atom(c, Atom::NET_SUPPORTING_WM_CHECK);
    const auto ownerCookie = xcb_get_selection_owner(c, atom(c, Atom::WM_S0));
    const auto checkCookie = xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1);
    const auto supportedCookie = xcb_get_property(c, 0, root, atom(c, Atom::NET_SUPPORTED), XCB_ATOM_ATOM, 0, 4096);
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(c, ownerCookie, nullptr);
    info.running = owner && owner->owner != XCB_NONE;
    std::free(owner);
    std::optional<xcb_window_t> window;
    if (auto* reply = xcb_get_property_reply(c, checkCookie, nullptr)) {
        if (reply->format == 32 && xcb_get_property_value_length(reply) == 4) {
            window = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        }
        std::free(reply);
    }
    std::vector<xcb_atom_t> supported;
    if (auto* reply = xcb_get_property_reply(c, supportedCookie, nullptr)) {
        if (reply->format == 32) {
            const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            supported.assign(values, values + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
    }
    // A check window is the manager's only while it names itself (one that died leaves it behind).
    if (!window || valueOf(c, *window, check, XCB_ATOM_WINDOW) != window) return info;
    info.running = true;
    const auto nameCookie = xcb_get_property(c, 0, *window, atom(c, Atom::NET_WM_NAME), XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
    std::vector<xcb_get_atom_name_cookie_t> cookies;
    for (xcb_atom_t a : supported) cookies.push_back(xcb_get_atom_name(c, a));
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(c, nameCookie, nullptr)) {
        info.name.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                         static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
    }
    for (auto cookie : cookies) {
        if (xcb_get_atom_name_reply_t* name = xcb_get_atom_name_reply(c, cookie, nullptr)) {
            info.supported.emplace_back(xcb_get_atom_name_name(name),
                                        static_cast<std::size_t>(xcb_get_atom_name_name_length(name)));
            std::free(name);
        }
    }
    return info;
}

struct RootWatcher::Impl final : public QAbstractNativeEventFilter {
    std::vector<X11EventListener*> listeners;
    QObject context;
    QTimer settle;
    int looksLeft = 0;
    bool configurePending = false, statePending = false;
    bool started = false;
    xcb_window_t root = XCB_NONE;
    xcb_atom_t manager = XCB_ATOM_NONE, selection = XCB_ATOM_NONE, tray = XCB_ATOM_NONE, check = XCB_ATOM_NONE,
               state = XCB_ATOM_NONE, desktop = XCB_ATOM_NONE;
    std::vector<xcb_atom_t> managerRequests;

    void managerTookTheScreen() {
        looksLeft = MANAGER_LOOKS;
        settle.start(MANAGER_SETTLE_MS);
    }

    void each(void (X11EventListener::*call)()) {
        for (X11EventListener* l : std::vector<X11EventListener*>(listeners)) {
            if (std::find(listeners.begin(), listeners.end(), l) != listeners.end()) (l->*call)();
        }
    }

    // Many windows move at once when a manager rearranges: one call after they did.
    void soon(bool& pending, void (X11EventListener::*call)()) {
        if (pending) return;
        pending = true;
        QTimer::singleShot(0, &context, [this, &pending, call] {
            pending = false;
            each(call);
        });
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
            case XCB_CLIENT_MESSAGE: {
                const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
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
                if (p->window != root && (p->atom == state || p->atom == desktop)) soon(statePending, &X11EventListener::stateChanged);
                break;
            }
            case XCB_CONFIGURE_NOTIFY:
            case XCB_MAP_NOTIFY:
            case XCB_UNMAP_NOTIFY:
            case XCB_REPARENT_NOTIFY:
            case XCB_CIRCULATE_NOTIFY: soon(configurePending, &X11EventListener::configured); break;
            default: break;
        }
        return false;  // Qt handles every event as before
    }
};

RootWatcher::RootWatcher() : impl_(std::make_unique<Impl>()) {
    impl_->settle.setSingleShot(true);
    QObject::connect(&impl_->settle, &QTimer::timeout, &impl_->context, [impl = impl_.get()] {
        if (--impl->looksLeft > 0) impl->settle.start(MANAGER_LOOK_AGAIN_MS);
        impl->each(&X11EventListener::managerChanged);
    });
}

RootWatcher::~RootWatcher() {
    if (impl_->started && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(impl_.get());
}

void RootWatcher::add(X11EventListener* listener) { impl_->listeners.push_back(listener); }

void RootWatcher::remove(X11EventListener* listener) { std::erase(impl_->listeners, listener); }

void RootWatcher::start() {
    if (impl_->started) return;
    xcb_connection_t* c = qtXcbConnection();
    if (c == nullptr) return;
    impl_->started = true;
    Impl& impl = *impl_;
    impl.root = firstRoot(c);
    impl.manager = atom(c, Atom::MANAGER);
    impl.selection = atom(c, Atom::WM_S0);
    impl.tray = atom(c, Atom::NET_SYSTEM_TRAY_S0);
    impl.check = atom(c, Atom::NET_SUPPORTING_WM_CHECK);
    impl.state = atom(c, Atom::NET_WM_STATE);
    impl.desktop = atom(c, Atom::NET_WM_DESKTOP);
    for (Atom request : {Atom::NET_WM_DESKTOP, Atom::KDE_WM_CHANGE_STATE, Atom::NET_MOVERESIZE_WINDOW, Atom::NET_WM_MOVERESIZE,
                         Atom::NET_RESTACK_WINDOW, Atom::NET_REQUEST_FRAME_EXTENTS, Atom::NET_CLOSE_WINDOW}) {
        impl.managerRequests.push_back(atom(c, request));
    }
    QCoreApplication::instance()->installNativeEventFilter(&impl);
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, impl.root), nullptr);
    const std::uint32_t mask = (attributes ? attributes->your_event_mask : 0u) | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                               XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    std::free(attributes);
    xcb_change_window_attributes(c, impl.root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
}

}  // namespace appkit::live
