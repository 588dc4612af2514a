// The xcb requests the X11 pieces of the live layers make (the desktop window, the status item,
// the view's visibility), on the Qt application's connection.
// - Atoms are interned once per connection, all of them in one batch: every request is sent
//   before any reply is read, so the table costs one round trip, not one per name.
// - A reply is owned (Reply<T>) and freed with it; a window's place and states are read in one
//   round trip.
// - Events are selected with selectMore, which adds to what the connection selects already: Qt
//   selects its own on the same windows.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>
#include <xcb/xcb.h>

namespace x11 {

enum class Atom : std::size_t {
    MANAGER,
    WM_S0,
    NET_SYSTEM_TRAY_S0,
    NET_SUPPORTED,
    NET_SUPPORTING_WM_CHECK,
    NET_WM_NAME,
    NET_CURRENT_DESKTOP,
    NET_WM_DESKTOP,
    NET_CLIENT_LIST_STACKING,
    NET_WM_STATE,
    NET_WM_STATE_BELOW,
    NET_WM_STATE_SKIP_TASKBAR,
    NET_WM_STATE_SKIP_PAGER,
    NET_WM_STATE_STICKY,
    NET_WM_STATE_DEMANDS_ATTENTION,
    NET_WM_STATE_FULLSCREEN,
    NET_WM_STATE_HIDDEN,
    NET_WM_WINDOW_TYPE,
    NET_WM_WINDOW_TYPE_DESKTOP,
    KDE_WM_CHANGE_STATE,
    NET_MOVERESIZE_WINDOW,
    NET_WM_MOVERESIZE,
    NET_RESTACK_WINDOW,
    NET_REQUEST_FRAME_EXTENTS,
    NET_CLOSE_WINDOW,
    WM_PROTOCOLS,
    WM_TAKE_FOCUS,
    WM_STATE,
    NET_FRAME_EXTENTS,
    NET_WM_WINDOW_OPACITY,
    NET_WM_USER_TIME,
    NET_WM_USER_TIME_WINDOW,
    count
};

// The atom of `name` on `c`, from the table interned at the connection's first use.
xcb_atom_t atom(xcb_connection_t* c, Atom name);
// An atom outside the table (a name made at run time, such as a screen's selection).
xcb_atom_t internAtom(xcb_connection_t* c, std::string_view name);

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
// An xcb reply, freed with it; null when the request failed.
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;
template <class T>
Reply<T> own(T* reply) {
    return Reply<T>(reply);
}

// The Qt application's xcb connection; null when Qt is not on xcb.
xcb_connection_t* qtXcbConnection();
// The root window of the connection's first screen.
xcb_window_t firstRoot(xcb_connection_t* c);

// Adds `bits` to what this connection selects on `window` (`selected`), keeping what it
// selected already; asks nothing when they are all there.
void selectMore(xcb_connection_t* c, xcb_window_t window, std::uint32_t selected, std::uint32_t bits);
// The same, reading what is selected first.
void selectMore(xcb_connection_t* c, xcb_window_t window, std::uint32_t bits);

// The one 32-bit value of a property reply (a WINDOW, a CARDINAL); none without it.
std::optional<std::uint32_t> valueIn(const Reply<xcb_get_property_reply_t>& reply);
// The atoms of an ATOM-typed property reply (empty when it has none).
std::vector<xcb_atom_t> atomsIn(const Reply<xcb_get_property_reply_t>& reply);
// The one 32-bit value of a window's property of `type`; none without it.
std::optional<std::uint32_t> valueOf(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
// The atoms of a window's ATOM-typed property (empty when it has none).
std::vector<xcb_atom_t> atomsOf(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property);
// A client message about `window` to the manager, through the root.
void sendToRoot(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type, std::array<std::uint32_t, 5> data);

// Puts `window` at the bottom of the root's stack when another child is below it, other than the
// `companions` that share the bottom with it; false when it already was there.
bool keepAtBottom(xcb_connection_t* c, xcb_window_t window, const std::vector<xcb_window_t>& companions = {});

// What the server shows of a window: its place on the root in device pixels, whether it is
// viewable, its _NET_WM_STATE and _NET_WM_DESKTOP.
struct ShownWindow {
    bool known = false;  // false: the window is gone
    bool viewable = false;
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<xcb_atom_t> states;
    std::optional<std::uint32_t> desktop;
};
ShownWindow readShownWindow(xcb_connection_t* c, xcb_window_t window);

}  // namespace x11
