/*
 * Helpers over raw XCB requests. They keep a per-connection table of interned atoms, add
 * event-mask bits, decode 32-bit property replies, send client messages to the window manager
 * through the root, restack a window to the bottom, and read a window's shown state. Most of them
 * send every request before awaiting any reply, so a batch costs one round trip. Replies are
 * wrapped by own() and tested before use.
 */
#include "platform/xcb/XcbToolbox.h"

#include <QGuiApplication>
#include <algorithm>
#include <cstring>
#include <mutex>

namespace x11 {

namespace {

// atom() indexes ATOM_NAMES by an Atom value, so the names must stay in the enum's order.
constexpr std::size_t ATOM_COUNT = static_cast<std::size_t>(Atom::count);
constexpr std::array<const char*, ATOM_COUNT> ATOM_NAMES = {
    "MANAGER",
    "WM_S0",
    "_NET_SYSTEM_TRAY_S0",
    "_NET_SUPPORTED",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_WM_NAME",
    "_NET_CURRENT_DESKTOP",
    "_NET_WM_DESKTOP",
    "_NET_CLIENT_LIST_STACKING",
    "_NET_WM_STATE",
    "_NET_WM_STATE_BELOW",
    "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_STATE_SKIP_PAGER",
    "_NET_WM_STATE_STICKY",
    "_NET_WM_STATE_DEMANDS_ATTENTION",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_KDE_WM_CHANGE_STATE",
    "_NET_MOVERESIZE_WINDOW",
    "_NET_WM_MOVERESIZE",
    "_NET_RESTACK_WINDOW",
    "_NET_REQUEST_FRAME_EXTENTS",
    "_NET_CLOSE_WINDOW",
    "WM_PROTOCOLS",
    "WM_TAKE_FOCUS",
    "WM_STATE",
    "_NET_FRAME_EXTENTS",
    "_NET_WM_WINDOW_OPACITY",
    "_NET_WM_USER_TIME",
    "_NET_WM_USER_TIME_WINDOW",
};

// The atoms of one connection, in Atom order.
struct AtomTable {
    xcb_connection_t* connection = nullptr;
    std::array<xcb_atom_t, ATOM_COUNT> atoms{};
};

// only_if_exists is 0, so the server creates a missing atom and every name gets an id unless the
// request fails.
xcb_intern_atom_cookie_t askAtom(xcb_connection_t* c, std::string_view name) {
    return xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data());
}

// A failed request yields XCB_ATOM_NONE, not an error.
xcb_atom_t answeredAtom(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie) {
    const auto reply = own(xcb_intern_atom_reply(c, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

}  // namespace

xcb_atom_t atom(xcb_connection_t* c, Atom name) {
    // The process has one connection of its own (Qt's) and at times a second one: a table each.
    static std::mutex lock;
    // Tables are added and never removed. The mutex guards the vector for callers on several
    // threads.
    static std::vector<AtomTable> tables;
    std::lock_guard<std::mutex> guard(lock);
    auto table = std::find_if(tables.begin(), tables.end(), [c](const AtomTable& t) { return t.connection == c; });
    if (table == tables.end()) {
        AtomTable made{c, {}};
        std::array<xcb_intern_atom_cookie_t, ATOM_COUNT> cookies{};
        // All intern requests are sent before any reply is read, so the whole list costs one round
        // trip. The lock is held across it, so other callers wait for the table.
        for (std::size_t i = 0; i < ATOM_COUNT; ++i) cookies[i] = askAtom(c, ATOM_NAMES[i]);
        for (std::size_t i = 0; i < ATOM_COUNT; ++i) made.atoms[i] = answeredAtom(c, cookies[i]);
        table = tables.insert(tables.end(), made);
    }
    return table->atoms[static_cast<std::size_t>(name)];
}

xcb_atom_t internAtom(xcb_connection_t* c, std::string_view name) { return answeredAtom(c, askAtom(c, name)); }

xcb_connection_t* qtXcbConnection() {
    // qGuiApp is null before the application object exists, and the X11 interface is null on
    // another platform. Either way the result is nullptr.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Always the setup's first screen; the other screens' roots are ignored.
xcb_window_t firstRoot(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

void selectMore(xcb_connection_t* c, xcb_window_t window, std::uint32_t selected, std::uint32_t bits) {
    // The new mask replaces this client's mask on the window, so `selected` must be the current
    // one or earlier bits are lost. Selected 0x1 with bits 0x4 sends 0x5. When every bit is
    // already set, nothing is sent.
    if ((selected & bits) == bits) return;
    const std::uint32_t mask = selected | bits;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
}

void selectMore(xcb_connection_t* c, xcb_window_t window, std::uint32_t bits) {
    // Reads the client's own current mask first. If the reply fails, nothing changes.
    if (const auto a = own(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr))) {
        selectMore(c, window, a->your_event_mask, bits);
    }
}

std::optional<std::uint32_t> valueIn(const Reply<xcb_get_property_reply_t>& reply) {
    // The value length is in bytes, so 4 means exactly one 32-bit item. A missing property, or one
    // of another type, has no data and gives nullopt.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4) return std::nullopt;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

std::vector<xcb_atom_t> atomsIn(const Reply<xcb_get_property_reply_t>& reply) {
    if (!reply || reply->format != 32) return {};
    const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    return std::vector<xcb_atom_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

std::optional<std::uint32_t> valueOf(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    return valueIn(own(xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1), nullptr)));
}

std::vector<xcb_atom_t> atomsOf(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
    // Asks for up to 4096 32-bit items; a longer list is cut off there.
    return atomsIn(own(xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 4096), nullptr)));
}

// A format-32 client message to the first root with the substructure masks, as EWMH asks of
// requests to the window manager. It is not flushed here.
void sendToRoot(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type, std::array<std::uint32_t, 5> data) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    for (std::size_t i = 0; i < 5; ++i) event.data.data32[i] = data[i];
    xcb_send_event(c, 0, firstRoot(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

bool keepAtBottom(xcb_connection_t* c, xcb_window_t window, const std::vector<xcb_window_t>& companions) {
    const auto tree = own(xcb_query_tree_reply(c, xcb_query_tree(c, firstRoot(c)), nullptr));
    if (!tree) return false;
    // The children run from the bottom up.
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const xcb_window_t* end = children + xcb_query_tree_children_length(tree.get());
    // The root's children run from the bottom up. Restacking is needed only when a window other
    // than a companion lies beneath `window`. With children [c1, other, window] and companions
    // {c1}, the window is sent to the bottom. A window that is not a child of the root is left
    // alone.
    const xcb_window_t* own = std::find(children, end, window);
    const bool below = std::any_of(children, own, [&companions](xcb_window_t w) {
        return std::find(companions.begin(), companions.end(), w) == companions.end();
    });
    if (own == end || !below) return false;
    const std::uint32_t mode = XCB_STACK_MODE_BELOW;
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
    // Flushed at once, since no reply will push the request out.
    xcb_flush(c);
    return true;
}

ShownWindow readShownWindow(xcb_connection_t* c, xcb_window_t window) {
    // All five requests go out before any reply is awaited.
    const auto attributes = xcb_get_window_attributes(c, window);
    const auto geometry = xcb_get_geometry(c, window);
    // Translating the origin to the root gives the window's place on the screen, even inside a
    // window manager's frame.
    const auto place = xcb_translate_coordinates(c, window, firstRoot(c), 0, 0);
    const auto states = xcb_get_property(c, 0, window, atom(c, Atom::NET_WM_STATE), XCB_ATOM_ATOM, 0, 4096);
    const auto desktop = xcb_get_property(c, 0, window, atom(c, Atom::NET_WM_DESKTOP), XCB_ATOM_CARDINAL, 0, 1);
    ShownWindow shown;
    const auto a = own(xcb_get_window_attributes_reply(c, attributes, nullptr));
    const auto g = own(xcb_get_geometry_reply(c, geometry, nullptr));
    const auto p = own(xcb_translate_coordinates_reply(c, place, nullptr));
    // The window counts as known only when attributes, geometry and place all answered. States and
    // desktop may still be empty because the window lacks those properties.
    shown.known = a && g && p;
    if (a) shown.viewable = a->map_state == XCB_MAP_STATE_VIEWABLE;
    if (g) {
        shown.width = g->width;
        shown.height = g->height;
    }
    if (p) {
        shown.x = p->dst_x;
        shown.y = p->dst_y;
    }
    shown.states = atomsIn(own(xcb_get_property_reply(c, states, nullptr)));
    shown.desktop = valueIn(own(xcb_get_property_reply(c, desktop, nullptr)));
    return shown;
}

}  // namespace x11
