#include "platform/mtk/live/X11Visibility.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include "platform/xcb/XcbToolbox.h"

#include <string>
#include <vector>

namespace mtk::live {

struct X11Visibility::State {
    xcb_connection_t* connection = nullptr;
    QPointer<QWindow> qwindow;
    xcb_window_t window = 0, root = 0;
    xcb_atom_t stacking = 0, wmState = 0, fullscreen = 0, hidden = 0, compositorSelection = 0;
    bool obscured = false;
    bool underFullscreen = false;
    bool composited = false;
    bool recheckQueued = false;
    std::function<void()> onChange;
    QObject guard;  // the queued change notices die with it
};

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
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem > 0; xcb_screen_next(&it), ++screen) {
        if (it.data->root == s->root) break;
    }
    s->stacking = x11::atom(c, x11::Atom::NET_CLIENT_LIST_STACKING);
    s->wmState = x11::atom(c, x11::Atom::NET_WM_STATE);
    s->fullscreen = x11::atom(c, x11::Atom::NET_WM_STATE_FULLSCREEN);
    s->hidden = x11::atom(c, x11::Atom::NET_WM_STATE_HIDDEN);
    s->compositorSelection = x11::internAtom(c, "_NET_WM_CM_S" + std::to_string(screen));
    std::unique_ptr<X11Visibility> v(new X11Visibility(std::move(s)));
    v->reselect();
    x11::selectMore(c, v->state_->root, XCB_EVENT_MASK_PROPERTY_CHANGE);
    v->recheck();
    qGuiApp->installNativeEventFilter(v.get());
    return v;
}

X11Visibility::X11Visibility(std::unique_ptr<State> state) : state_(std::move(state)) {}

X11Visibility::~X11Visibility() {
    if (qGuiApp) qGuiApp->removeNativeEventFilter(this);
}

bool X11Visibility::covered() const {
    // A compositor's windows all read as unobscured; the fullscreen rule stands in for it there.
    return state_->composited ? state_->underFullscreen : state_->obscured;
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
    s.composited = owner && owner->owner != XCB_WINDOW_NONE;
    s.underFullscreen = false;
    if (!s.composited) return;
    const auto geometry = xcb_get_geometry(c, s.window);
    const auto place = xcb_translate_coordinates(c, s.window, s.root, 0, 0);
    const auto list = xcb_get_property(c, 0, s.root, s.stacking, XCB_ATOM_WINDOW, 0, 4096);
    const auto own = x11::own(xcb_get_geometry_reply(c, geometry, nullptr));
    const auto at = x11::own(xcb_translate_coordinates_reply(c, place, nullptr));
    const auto clients = x11::own(xcb_get_property_reply(c, list, nullptr));
    if (!own || !at || !clients) return;
    const int left = at->dst_x, top = at->dst_y, right = left + own->width, bottom = top + own->height;
    const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(clients.get()));
    const int count = xcb_get_property_value_length(clients.get()) / 4;
    struct Asked {
        xcb_get_property_cookie_t state;
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t place;
    };
    std::vector<Asked> asked;
    asked.reserve(static_cast<std::size_t>(count));
    // Every request first, then the replies: one round trip for all the clients.
    for (int i = 0; i < count; ++i) {
        asked.push_back({xcb_get_property(c, 0, ids[i], s.wmState, XCB_ATOM_ATOM, 0, 64),
                         xcb_get_window_attributes(c, ids[i]), xcb_get_geometry(c, ids[i]),
                         xcb_translate_coordinates(c, ids[i], s.root, 0, 0)});
    }
    for (int i = 0; i < count; ++i) {
        const auto state = x11::own(xcb_get_property_reply(c, asked[i].state, nullptr));
        const auto attributes = x11::own(xcb_get_window_attributes_reply(c, asked[i].attributes, nullptr));
        const auto size = x11::own(xcb_get_geometry_reply(c, asked[i].geometry, nullptr));
        const auto where = x11::own(xcb_translate_coordinates_reply(c, asked[i].place, nullptr));
        if (!state || !attributes || !size || !where) continue;
        x11::selectMore(c, ids[i], attributes->your_event_mask, XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
        if (attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        bool full = false, hiddenState = false;
        const auto* states = static_cast<const xcb_atom_t*>(xcb_get_property_value(state.get()));
        for (int k = 0; k < xcb_get_property_value_length(state.get()) / 4; ++k) {
            full = full || states[k] == s.fullscreen;
            hiddenState = hiddenState || states[k] == s.hidden;
        }
        if (!full || hiddenState) continue;
        if (where->dst_x <= left && where->dst_y <= top && where->dst_x + size->width >= right &&
            where->dst_y + size->height >= bottom) {
            s.underFullscreen = true;
        }
    }
    xcb_flush(c);
}

bool X11Visibility::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    State& s = *state_;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const bool before = covered();
    switch (event->response_type & 0x7f) {
    case XCB_VISIBILITY_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
        if (e->window == s.window) s.obscured = e->state == XCB_VISIBILITY_FULLY_OBSCURED;
        break;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if ((e->window == s.root && e->atom == s.stacking) || e->atom == s.wmState) scheduleRecheck();
        return false;
    }
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY:
    case XCB_CONFIGURE_NOTIFY:
        if (s.composited) scheduleRecheck();
        return false;
    default:
        return false;
    }
    if (covered() != before) {
        QTimer::singleShot(0, &s.guard, [this] {
            if (state_->onChange) state_->onChange();
        });
    }
    return false;
}

// A burst of changes (a window dragged, a manager restacking) is read once, on the next turn.
void X11Visibility::scheduleRecheck() {
    if (state_->recheckQueued) return;
    state_->recheckQueued = true;
    QTimer::singleShot(0, &state_->guard, [this] {
        state_->recheckQueued = false;
        const bool before = covered();
        recheck();
        if (covered() != before && state_->onChange) state_->onChange();
    });
}

}  // namespace mtk::live
