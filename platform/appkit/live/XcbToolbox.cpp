/*
 * Wraps the xcb calls used to deal with the window manager: atoms interned once per connection,
 * reads of 32-bit properties, client messages to the root window, restacking to the bottom, and a
 * snapshot of a window's map state, size, root position, states and desktop. Where several
 * requests are needed, all are sent before any reply is awaited, so their round trips overlap.
 * Each reply is released with std::free after its fields are read. Every use of the root window
 * takes the first screen in the connection setup.
 */
#include "platform/appkit/live/XcbToolbox.h"

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace appkit::live {

namespace {

// The names must stay in the order of the Atom enumerators, because atom() indexes the interned
// table by the enumerator's value.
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
    "_NET_WM_STATE",
    "_NET_WM_STATE_BELOW",
    "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_STATE_SKIP_PAGER",
    "_NET_WM_STATE_STICKY",
    "_NET_WM_STATE_DEMANDS_ATTENTION",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_KDE_WM_CHANGE_STATE",
    "_NET_MOVERESIZE_WINDOW",
    "_NET_WM_MOVERESIZE",
    "_NET_RESTACK_WINDOW",
    "_NET_REQUEST_FRAME_EXTENTS",
    "_NET_CLOSE_WINDOW",
};

// Holds the atoms interned on `connection`; a call with any other connection interns the whole
// table again.
struct AtomTable {
    xcb_connection_t* connection = nullptr;
    std::array<xcb_atom_t, ATOM_COUNT> atoms{};
};

}  // namespace

// The first call, and every call with a new connection, sends all intern requests, then collects
// every reply, so the batch costs about one round trip. An unanswered name becomes XCB_ATOM_NONE.
// Alternating between two connections re-interns on each switch. The mutex serializes callers on
// any thread.
xcb_atom_t atom(xcb_connection_t* c, Atom name) {
    static std::mutex lock;
    static AtomTable table;
    std::lock_guard<std::mutex> guard(lock);
    if (table.connection != c) {
        std::array<xcb_intern_atom_cookie_t, ATOM_COUNT> cookies{};
        for (std::size_t i = 0; i < ATOM_COUNT; ++i) {
            // only_if_exists is 0, so the server creates any name it does not yet know.
            cookies[i] = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(ATOM_NAMES[i])), ATOM_NAMES[i]);
        }
        for (std::size_t i = 0; i < ATOM_COUNT; ++i) {
            xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookies[i], nullptr);
            table.atoms[i] = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
            std::free(reply);
        }
        table.connection = c;
    }
    return table.atoms[static_cast<std::size_t>(name)];
}

// Null without a QGuiApplication, or when the running platform offers no X11 native interface.
xcb_connection_t* qtXcbConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t firstRoot(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

namespace {

// Takes ownership of the reply and frees it. It yields a value only for format 32 with exactly 4
// bytes of data, that is, one item; a null reply gives nothing.
std::optional<std::uint32_t> valueIn(xcb_get_property_reply_t* reply) {
    std::optional<std::uint32_t> value;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4) {
        value = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    }
    std::free(reply);
    return value;
}

// The byte length divided by 4 gives the item count; a null reply or any other format gives an
// empty list.
std::vector<xcb_atom_t> atomsIn(xcb_get_property_reply_t* reply) {
    std::vector<xcb_atom_t> atoms;
    if (reply && reply->format == 32) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        atoms.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return atoms;
}

}  // namespace

std::optional<std::uint32_t> valueOf(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    // A long_length of 1 asks for one 32-bit unit; delete is 0, so the property stays.
    return valueIn(xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1), nullptr));
}

std::vector<xcb_atom_t> atomsOf(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
    // At most 4096 32-bit units are read; any longer list is truncated.
    return atomsIn(xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 4096), nullptr));
}

// Builds a 32-bit client message about `window` and sends it to the root with substructure
// redirect and notify masks, where a window manager listens. Nothing is flushed here, so the event
// waits in xcb's output buffer until the connection is flushed.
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

// QueryTree lists the root's children from bottom to top. The window is restacked only when the
// bottom child is some other window. A failed query or a childless root returns false and sends
// nothing. A true result means a restack was sent and flushed.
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

// `known` ends true only when the attributes, geometry and translation requests all answered. The
// states and desktop are filled independently of `known`, and empty or absent when unanswered.
ShownWindow readShownWindow(xcb_connection_t* c, xcb_window_t window) {
    const auto attributes = xcb_get_window_attributes(c, window);
    const auto geometry = xcb_get_geometry(c, window);
    // Translating the window's origin into root coordinates gives its on-screen position whatever
    // frames enclose it.
    const auto place = xcb_translate_coordinates(c, window, firstRoot(c), 0, 0);
    const auto states = xcb_get_property(c, 0, window, atom(c, Atom::NET_WM_STATE), XCB_ATOM_ATOM, 0, 4096);
    const auto desktop = xcb_get_property(c, 0, window, atom(c, Atom::NET_WM_DESKTOP), XCB_ATOM_CARDINAL, 0, 1);
    ShownWindow shown;
    if (auto* a = xcb_get_window_attributes_reply(c, attributes, nullptr)) {
        shown.known = true;
        shown.viewable = a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
    }
    if (auto* g = xcb_get_geometry_reply(c, geometry, nullptr)) {
        shown.width = g->width;
        shown.height = g->height;
        std::free(g);
    } else {
        shown.known = false;
    }
    if (auto* p = xcb_translate_coordinates_reply(c, place, nullptr)) {
        shown.x = p->dst_x;
        shown.y = p->dst_y;
        std::free(p);
    } else {
        shown.known = false;
    }
    shown.states = atomsIn(xcb_get_property_reply(c, states, nullptr));
    shown.desktop = valueIn(xcb_get_property_reply(c, desktop, nullptr));
    return shown;
}

}  // namespace appkit::live
