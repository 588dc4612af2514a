/*
 * Tracks whether other windows hide a QWindow on X11, through Qt's xcb connection and a native
 * event filter. Without a compositor it trusts VisibilityNotify's fully obscured state. With one,
 * meaning the _NET_WM_CM_S selection of the window's screen has an owner, recheck reads the
 * manager's stacking list and turns each viewable, not hidden and opaque client above the view's
 * top-level, frame included, into a box; boxesCover decides whether those boxes cover the view.
 * Events only set flags and queue a single turn through readSoon, which rechecks when asked and
 * calls onChange only when covered() differs from what the owner was last told.
 */
#include "platform/mtk/live/X11Visibility.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include "platform/mtk/live/CoveredArea.h"
#include "platform/xcb/XcbToolbox.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace mtk::live {

struct X11Visibility::State {
    xcb_connection_t* connection = nullptr;
    QPointer<QWindow> qwindow;
    xcb_window_t window = 0, root = 0;
    xcb_atom_t stacking = 0, wmState = 0, hidden = 0, frameExtents = 0, opacity = 0, compositorSelection = 0;
    // obscured comes from the last VisibilityNotify on the window and stays false until one
    // arrives; underWindows comes from the last recheck.
    bool obscured = false;
    bool underWindows = false;
    bool composited = false;
    // turnQueued and recheckWanted coalesce a burst of events into one queued turn.
    bool turnQueued = false;
    bool recheckWanted = false;
    bool toldCovered = false;  // covered() as the owner was last told it (or found at the start)
    std::function<void()> onChange;
    QObject guard;  // the queued change notices die with it
};

// Null when Qt is not on X11 or the window's tree cannot be read.
std::unique_ptr<X11Visibility> X11Visibility::follow(QWindow& window, std::function<void()> onChange) {
    xcb_connection_t* c = x11::qtXcbConnection();
    if (c == nullptr) return nullptr;
    auto s = std::make_unique<State>();
    s->connection = c;
    s->qwindow = &window;
    s->window = static_cast<xcb_window_t>(window.winId());
    s->onChange = std::move(onChange);
    const auto tree = x11::own(xcb_query_tree_reply(c, xcb_query_tree(c, s->window), nullptr));
    if (!tree) return nullptr;
    s->root = tree->root;
    int screen = 0;
    // Index of the screen whose root holds the window, for the compositor selection's name.
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem > 0; xcb_screen_next(&it), ++screen) {
        if (it.data->root == s->root) break;
    }
    s->stacking = x11::atom(c, x11::Atom::NET_CLIENT_LIST_STACKING);
    s->wmState = x11::atom(c, x11::Atom::NET_WM_STATE);
    s->hidden = x11::atom(c, x11::Atom::NET_WM_STATE_HIDDEN);
    s->frameExtents = x11::atom(c, x11::Atom::NET_FRAME_EXTENTS);
    s->opacity = x11::atom(c, x11::Atom::NET_WM_WINDOW_OPACITY);
    s->compositorSelection = x11::internAtom(c, "_NET_WM_CM_S" + std::to_string(screen));
    std::unique_ptr<X11Visibility> v(new X11Visibility(std::move(s)));
    // Events are selected before the first read, so a change made after the read still arrives;
    // toldCovered starts at the first reading, so the first call to onChange is a real change.
    v->reselect();
    x11::selectMore(c, v->state_->root, XCB_EVENT_MASK_PROPERTY_CHANGE);
    v->recheck();
    v->state_->toldCovered = v->covered();
    qGuiApp->installNativeEventFilter(v.get());
    return v;
}

X11Visibility::X11Visibility(std::unique_ptr<State> state) : state_(std::move(state)) {}

X11Visibility::~X11Visibility() {
    // The guard dies with the state, which drops any queued turn that would use this.
    if (qGuiApp) qGuiApp->removeNativeEventFilter(this);
}

bool X11Visibility::covered() const {
    // A compositor's windows all read as unobscured; the stacking rule stands in for it there.
    return state_->composited ? state_->underWindows : state_->obscured;
}

void X11Visibility::reselect() {
    // A window made again by the toolkit has another id.
    if (state_->qwindow) state_->window = static_cast<xcb_window_t>(state_->qwindow->winId());
    x11::selectMore(state_->connection, state_->window, XCB_EVENT_MASK_VISIBILITY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    xcb_flush(state_->connection);
}

void X11Visibility::recheck() {
    State& s = *state_;
    xcb_connection_t* c = s.connection;
    const auto owner = x11::own(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, s.compositorSelection), nullptr));
    // No reply reads as no compositor.
    s.composited = owner && owner->owner != XCB_WINDOW_NONE;
    // Reset first, so any failed read below leaves the view counted as uncovered.
    s.underWindows = false;
    if (!s.composited) return;
    const auto geometry = xcb_get_geometry(c, s.window);
    const auto place = xcb_translate_coordinates(c, s.window, s.root, 0, 0);
    // Reads up to 4096 window ids; the length is given in 32-bit units.
    const auto list = xcb_get_property(c, 0, s.root, s.stacking, XCB_ATOM_WINDOW, 0, 4096);
    const auto own = x11::own(xcb_get_geometry_reply(c, geometry, nullptr));
    const auto at = x11::own(xcb_translate_coordinates_reply(c, place, nullptr));
    const auto clients = x11::own(xcb_get_property_reply(c, list, nullptr));
    if (!own || !at || !clients) return;
    const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(clients.get()));
    const int count = xcb_get_property_value_length(clients.get()) / 4;
    // The list runs from the bottom up: only the clients above the view's own top-level count
    // (all of them when no manager manages it).
    QWindow* top = s.qwindow;
    while (top && top->parent()) top = top->parent();
    const auto ownTop = top ? static_cast<xcb_window_t>(top->winId()) : s.window;
    // Starts after the last place the view's top-level appears in the list; if it is absent, first
    // stays 0 and every client counts.
    int first = 0;
    for (int i = 0; i < count; ++i) {
        if (ids[i] == ownTop) first = i + 1;
    }
    struct Asked {
        xcb_get_property_cookie_t state, extents, opacity;
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t place;
    };
    std::vector<Asked> asked;
    asked.reserve(static_cast<std::size_t>(count - first));
    // Every request first, then the replies: one round trip for all the clients.
    for (int i = first; i < count; ++i) {
        asked.push_back({xcb_get_property(c, 0, ids[i], s.wmState, XCB_ATOM_ATOM, 0, 64),
                         xcb_get_property(c, 0, ids[i], s.frameExtents, XCB_ATOM_CARDINAL, 0, 4),
                         xcb_get_property(c, 0, ids[i], s.opacity, XCB_ATOM_CARDINAL, 0, 1),
                         xcb_get_window_attributes(c, ids[i]), xcb_get_geometry(c, ids[i]),
                         xcb_translate_coordinates(c, ids[i], s.root, 0, 0)});
    }
    std::vector<Box> opaque;
    for (int i = first; i < count; ++i) {
        const Asked& a = asked[static_cast<std::size_t>(i - first)];
        const auto state = x11::own(xcb_get_property_reply(c, a.state, nullptr));
        const auto extents = x11::own(xcb_get_property_reply(c, a.extents, nullptr));
        const auto opacity = x11::own(xcb_get_property_reply(c, a.opacity, nullptr));
        const auto attributes = x11::own(xcb_get_window_attributes_reply(c, a.attributes, nullptr));
        const auto size = x11::own(xcb_get_geometry_reply(c, a.geometry, nullptr));
        const auto where = x11::own(xcb_translate_coordinates_reply(c, a.place, nullptr));
        if (!state || !attributes || !size || !where) continue;
        // Adds property and structure events on each client above the view, keeping its existing
        // mask, so its state, frame, opacity, mapping and moves trigger a recheck.
        x11::selectMore(c, ids[i], attributes->your_event_mask, XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
        if (attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        const std::vector<xcb_atom_t> states = x11::atomsIn(state);
        if (std::find(states.begin(), states.end(), s.hidden) != states.end()) continue;
        // An alpha channel or an opacity below full lets the view show through.
        const std::optional<std::uint32_t> alpha = x11::valueIn(opacity);
        // A 32-bit deep window or an opacity property below 0xFFFFFFFF is never counted as
        // covering.
        if (size->depth == 32 || (alpha && *alpha != 0xFFFFFFFFu)) continue;
        // The manager's frame round the client: left, right, top, bottom.
        std::uint32_t frame[4] = {0, 0, 0, 0};
        if (extents && xcb_get_property_value_length(extents.get()) == 16) {
            std::copy_n(static_cast<const std::uint32_t*>(xcb_get_property_value(extents.get())), 4, frame);
        }
        // The client's box grown by its frame. Example: a client at (100, 50) of 800x600 with
        // frame 2, 2, 30, 2 gives (98, 20) of 804x632.
        opaque.push_back({where->dst_x - static_cast<int>(frame[0]), where->dst_y - static_cast<int>(frame[2]),
                          size->width + static_cast<int>(frame[0] + frame[1]), size->height + static_cast<int>(frame[2] + frame[3])});
    }
    // The view's own box in root coordinates, tested against the opaque boxes.
    s.underWindows = boxesCover({at->dst_x, at->dst_y, own->width, own->height}, opaque);
    xcb_flush(c);
}

// Always returns false, so Qt still handles every event; the mask drops the bit that marks an
// event as sent by a client.
bool X11Visibility::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    State& s = *state_;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const bool before = covered();
    switch (event->response_type & 0x7f) {
    case XCB_VISIBILITY_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
        // Only the view's own window counts; unobscured and partially obscured both read as not
        // obscured.
        if (e->window == s.window) s.obscured = e->state == XCB_VISIBILITY_FULLY_OBSCURED;
        break;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        // The root's stacking list, or any window's state, frame or opacity property; the clients
        // above the view have property events selected in recheck.
        if ((e->window == s.root && e->atom == s.stacking) || e->atom == s.wmState || e->atom == s.frameExtents ||
            e->atom == s.opacity) {
            // Returns here: whether coverage changed is known only after the queued recheck.
            readSoon(true);
        }
        return false;
    }
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY:
    case XCB_CONFIGURE_NOTIFY:
        // Mapping, unmapping and moving matter only with a compositor; without one,
        // VisibilityNotify already reports the result.
        if (s.composited) readSoon(true);
        return false;
    default:
        return false;
    }
    // A visibility change needs no recheck, only telling, on the next turn.
    if (covered() != before) readSoon(false);
    return false;
}

// A burst of changes (a window dragged, a manager restacking, a storm of mode changes that cover
// and uncover the window) is read and told once, on the next turn, and not at all when it ends as
// it began: each telling may draw a frame, and a frame for each notice starves the event loop.
void X11Visibility::readSoon(bool recheckFirst) {
    // The recheck request is kept even when a turn is already queued.
    if (recheckFirst) state_->recheckWanted = true;
    if (state_->turnQueued) return;
    state_->turnQueued = true;
    // The guard as context drops the call if the state is destroyed first.
    QTimer::singleShot(0, &state_->guard, [this] {
        state_->turnQueued = false;
        // The flag is cleared before recheck, so a request made during the recheck waits for a
        // later turn.
        if (std::exchange(state_->recheckWanted, false)) recheck();
        tellIfChanged();
    });
}

void X11Visibility::tellIfChanged() {
    // A burst that ends as it began tells nothing.
    if (covered() == state_->toldCovered) return;
    state_->toldCovered = covered();
    if (state_->onChange) state_->onChange();
}

}  // namespace mtk::live
