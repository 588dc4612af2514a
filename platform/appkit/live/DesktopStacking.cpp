#include "platform/appkit/live/DesktopStacking.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace appkit::live {

namespace {

// Managers that list the desktop type and the below state but stack such a window above the
// windows they tile (measured).
const char* const STACKS_DESKTOP_ABOVE[] = {"bspwm"};

// A new manager sets its EWMH properties after it takes the screen, and one restarting on a
// loaded machine takes on its windows late: look once it has settled, and once more later.
constexpr int MANAGER_SETTLE_MS = 500;
constexpr int MANAGER_LOOKS = 2;
constexpr int MANAGER_LOOK_AGAIN_MS = 2000;

}  // namespace

xcb_window_t firstRoot(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

std::optional<std::uint32_t> valueOf(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    auto cookie = xcb_get_property(c, 0, window, property, type, 0, 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    std::optional<std::uint32_t> value;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4) {
        value = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    }
    std::free(reply);
    return value;
}

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    auto cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    xcb_atom_t a = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

xcb_connection_t* qtXcbConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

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

WindowManagerInfo readWindowManager(xcb_connection_t* c) {
    WindowManagerInfo info;
    const xcb_window_t root = firstRoot(c);
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, internAtom(c, "WM_S0")), nullptr);
    info.running = owner && owner->owner != XCB_NONE;
    std::free(owner);

    // A check window is the manager's only while it names itself (one that died leaves it behind).
    const xcb_atom_t check = internAtom(c, "_NET_SUPPORTING_WM_CHECK");
    const std::optional<xcb_window_t> window = valueOf(c, root, check, XCB_ATOM_WINDOW);
    if (!window || valueOf(c, *window, check, XCB_ATOM_WINDOW) != window) return info;
    info.running = true;
    auto nameCookie = xcb_get_property(c, 0, *window, internAtom(c, "_NET_WM_NAME"), XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(c, nameCookie, nullptr)) {
        info.name.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                         static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
    }
    std::vector<xcb_get_atom_name_cookie_t> cookies;
    for (xcb_atom_t atom : atomsOf(c, root, internAtom(c, "_NET_SUPPORTED"))) cookies.push_back(xcb_get_atom_name(c, atom));
    for (auto cookie : cookies) {
        if (xcb_get_atom_name_reply_t* name = xcb_get_atom_name_reply(c, cookie, nullptr)) {
            info.supported.emplace_back(xcb_get_atom_name_name(name),
                                        static_cast<std::size_t>(xcb_get_atom_name_name_length(name)));
            std::free(name);
        }
    }
    return info;
}

std::vector<xcb_atom_t> atomsOf(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 4096), nullptr);
    std::vector<xcb_atom_t> atoms;
    if (reply && reply->format == 32) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        atoms.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return atoms;
}

bool keepAtBottom(xcb_connection_t* c, xcb_window_t window) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, firstRoot(c)), nullptr);
    const bool below = tree && xcb_query_tree_children_length(tree) > 0 && xcb_query_tree_children(tree)[0] != window;
    std::free(tree);
    if (!below) return false;
    const std::uint32_t mode = XCB_STACK_MODE_BELOW;
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
    xcb_flush(c);
    return true;
}

struct RootWatcher::Impl final : public QAbstractNativeEventFilter {
    std::function<void()> onManagerChanged, onRestack, onStateChanged;
    QObject context;
    QTimer settle;
    int looksLeft = 0;

    void managerTookTheScreen() {
        looksLeft = MANAGER_LOOKS;
        settle.start(MANAGER_SETTLE_MS);
    }
    bool restackPending = false, statePending = false;
    bool started = false;
    xcb_window_t root = XCB_NONE;
    xcb_atom_t manager = XCB_ATOM_NONE, selection = XCB_ATOM_NONE, check = XCB_ATOM_NONE, state = XCB_ATOM_NONE;
    std::vector<xcb_atom_t> managerRequests;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
            case XCB_CLIENT_MESSAGE: {
                const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
                if (m->window == root && m->type == manager && m->format == 32 && m->data.data32[1] == selection) {
                    managerTookTheScreen();
                }
                // Requests to the manager about our windows (ours or Qt's) come back through the
                // root: Qt has no use for them and would warn of each.
                return (event->response_type & 0x80) != 0 &&
                       std::find(managerRequests.begin(), managerRequests.end(), m->type) != managerRequests.end();
            }
            case XCB_PROPERTY_NOTIFY: {
                const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                if (p->window == root && p->atom == check) managerTookTheScreen();
                if (p->window != root && p->atom == state) soon(statePending, onStateChanged);
                break;
            }
            case XCB_CONFIGURE_NOTIFY:
                if (reinterpret_cast<const xcb_configure_notify_event_t*>(event)->event == root) restackSoon();
                break;
            case XCB_MAP_NOTIFY:
                if (reinterpret_cast<const xcb_map_notify_event_t*>(event)->event == root) restackSoon();
                break;
            case XCB_CIRCULATE_NOTIFY:
                if (reinterpret_cast<const xcb_circulate_notify_event_t*>(event)->event == root) restackSoon();
                break;
            default: break;
        }
        return false;  // Qt handles every event as before
    }

    // Many windows move at once when a manager rearranges: one look after they did.
    void restackSoon() { soon(restackPending, onRestack); }

    void soon(bool& pending, const std::function<void()>& call) {
        if (pending || !call) return;
        pending = true;
        QTimer::singleShot(0, &context, [&pending, &call] {
            pending = false;
            call();
        });
    }
};

RootWatcher::RootWatcher(std::function<void()> onManagerChanged, std::function<void()> onRestack,
                         std::function<void()> onStateChanged)
    : impl_(std::make_unique<Impl>()) {
    impl_->onManagerChanged = std::move(onManagerChanged);
    impl_->onRestack = std::move(onRestack);
    impl_->onStateChanged = std::move(onStateChanged);
    impl_->settle.setSingleShot(true);
    QObject::connect(&impl_->settle, &QTimer::timeout, &impl_->context, [impl = impl_.get()] {
        if (--impl->looksLeft > 0) impl->settle.start(MANAGER_LOOK_AGAIN_MS);
        if (impl->onManagerChanged) impl->onManagerChanged();
    });
}

RootWatcher::~RootWatcher() {
    if (impl_->started && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(impl_.get());
}

void RootWatcher::start() {
    if (impl_->started) return;
    xcb_connection_t* c = qtXcbConnection();
    if (c == nullptr) return;
    impl_->started = true;
    Impl& impl = *impl_;
    impl.root = firstRoot(c);
    impl.manager = internAtom(c, "MANAGER");
    impl.selection = internAtom(c, "WM_S0");
    impl.check = internAtom(c, "_NET_SUPPORTING_WM_CHECK");
    impl.state = internAtom(c, "_NET_WM_STATE");
    for (const char* request : {"_NET_WM_DESKTOP", "_KDE_WM_CHANGE_STATE", "_NET_MOVERESIZE_WINDOW", "_NET_WM_MOVERESIZE",
                                "_NET_RESTACK_WINDOW", "_NET_REQUEST_FRAME_EXTENTS", "_NET_CLOSE_WINDOW"}) {
        impl.managerRequests.push_back(internAtom(c, request));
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
