// Shows one desktop-level window on the X server of $DISPLAY, prints its window id, then takes
// one command a line on standard input and answers "ok" once the command and the events it caused
// are handled, so that the caller can read the window's properties back between commands:
//   show | hide | cycle (hide and show at once) | sticky 0|1 | frame x y width height
//   (bottom-left origin) | quit
// Without a "sticky 0" the window joins all workspaces; end of input quits.
// With --pointer-at X Y it shows nothing: it moves the pointer there (root coordinates) and prints
// the windows under it from the root's child down to the deepest, which is where a click goes.
// With --watch-corner SECONDS it reads the screen's top-left 64x64 pixels as often as it can and
// prints each change of what they show: "before" (what they showed at the start), "black" (every
// pixel black) or "other"; it ends once they have shown "other" for two seconds, or after SECONDS.
// With --watch-states SECONDS it follows the _NET_WM_STATE of every top-level client window from
// before it is mapped, printing "watching" once it does, then "0xID STATE..." (atom names) at each
// change, for SECONDS: what a manager sets for a moment shows there.
#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <poll.h>
#include <sstream>
#include <string>
#include <vector>
#include <xcb/xcb.h>

#include "platform/appkit/Window.h"
#include "platform/appkit/live/LiveBackend.h"
#include "platform/xcb/XcbToolbox.h"

namespace {

// Every request made so far has reached the server (one round trip on Qt's connection) and the
// events it caused are handled; with `done`, until it holds too, for at most 30 s.
void settle(const std::function<bool()>& done = {}) {
    if (xcb_connection_t* c = x11::qtXcbConnection()) std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QElapsedTimer timer;
    timer.start();
    while (done && !done() && timer.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Whether the server shows the window (a manager may take a while to map it).
bool viewable(xcb_window_t window) {
    xcb_connection_t* c = x11::qtXcbConnection();
    const auto a = x11::own(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
}

// A connection of its own to $DISPLAY; null, said, without one.
xcb_connection_t* connectToDisplay() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!xcb_connection_has_error(c)) return c;
    std::fprintf(stderr, "no X display\n");
    xcb_disconnect(c);
    return nullptr;
}

int pointerAt(int x, int y) {
    xcb_connection_t* c = connectToDisplay();
    if (c == nullptr) return 1;
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_warp_pointer(c, XCB_NONE, root, 0, 0, 0, 0, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
    xcb_window_t window = root;
    for (;;) {
        xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, window), nullptr);
        xcb_window_t child = reply ? reply->child : static_cast<xcb_window_t>(XCB_NONE);
        std::free(reply);
        if (child == XCB_NONE) break;
        std::printf("0x%x\n", child);
        window = child;
    }
    xcb_disconnect(c);
    return 0;
}

int watchCorner(double seconds) {
    xcb_connection_t* c = connectToDisplay();
    if (c == nullptr) return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::vector<std::uint8_t> before;
    std::string shown;
    QElapsedTimer timer, steady;
    timer.start();
    while (timer.elapsed() < seconds * 1000 && !(shown == "other" && steady.elapsed() > 2000)) {
        xcb_get_image_reply_t* reply = xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, 0, 0, 64, 64, 0x00ffffff), nullptr);
        if (reply == nullptr) break;
        const std::uint8_t* data = xcb_get_image_data(reply);
        const std::vector<std::uint8_t> pixels(data, data + xcb_get_image_data_length(reply));
        std::free(reply);
        if (before.empty()) before = pixels;
        const bool black = std::all_of(pixels.begin(), pixels.end(), [](std::uint8_t b) { return b == 0; });
        const std::string now = pixels == before ? "before" : black ? "black" : "other";
        if (now != shown) {
            std::printf("%s\n", now.c_str());
            std::fflush(stdout);
            shown = now;
            steady.start();
        }
    }
    xcb_disconnect(c);
    return 0;
}

std::string atomName(xcb_connection_t* c, xcb_atom_t atom) {
    const auto reply = x11::own(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
    return reply ? std::string(xcb_get_atom_name_name(reply.get()), static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())))
                 : std::string("?");
}

int watchStates(double seconds) {
    xcb_connection_t* c = connectToDisplay();
    if (c == nullptr) return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t state = x11::internAtom(c, "_NET_WM_STATE");
    std::map<xcb_window_t, std::string> shown;
    const auto read = [&](xcb_window_t w) {
        std::string line;
        for (xcb_atom_t a : x11::atomsOf(c, w, state)) line += " " + atomName(c, a);
        auto [at, added] = shown.try_emplace(w, line);
        if (!added && at->second == line) return;
        at->second = line;
        std::printf("0x%x%s\n", w, line.c_str());
        std::fflush(stdout);
    };
    const auto follow = [&](xcb_window_t w) {
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &mask);
        read(w);
    };
    const std::uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &rootMask);
    if (const auto tree = x11::own(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr))) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) follow(children[i]);
    }
    std::printf("watching\n");
    std::fflush(stdout);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < seconds * 1000) {
        xcb_flush(c);
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (event == nullptr) {
            if (xcb_connection_has_error(c)) break;
            pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
            ::poll(&fd, 1, 100);
            continue;
        }
        const auto* e = event;
        if ((e->response_type & 0x7f) == XCB_CREATE_NOTIFY) {
            follow(reinterpret_cast<const xcb_create_notify_event_t*>(e)->window);
        } else if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
            if (p->atom == state) read(p->window);
        }
        std::free(event);
    }
    xcb_disconnect(c);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--pointer-at") return pointerAt(std::atoi(argv[2]), std::atoi(argv[3]));
    if (argc == 3 && std::string(argv[1]) == "--watch-corner") return watchCorner(std::atof(argv[2]));
    if (argc == 3 && std::string(argv[1]) == "--watch-states") return watchStates(std::atof(argv[2]));
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    appkit::live::LiveBackend::install();
    using appkit::CollectionBehavior::canJoinAllSpaces;
    using appkit::CollectionBehavior::stationary;
    appkit::Window w(appkit::Rect{}, appkit::StyleMask::borderless, appkit::BackingStore::buffered, false);
    w.setLevel(appkit::windowLevelForKey(appkit::WindowLevelKey::desktop));
    w.setCollectionBehavior(canJoinAllSpaces | stationary);
    w.setIgnoresMouseEvents(true);
    w.setFrame(appkit::Rect::make(0, 0, 320, 200), true);
    w.makeKeyAndOrderFront();
    auto* widget = static_cast<QWidget*>(appkit::live::LiveBackend::nativeWidget(w));
    const auto id = static_cast<xcb_window_t>(widget->winId());
    const auto shown = [id] { return viewable(id); };
    const auto hidden = [id] { return !viewable(id); };
    settle(shown);
    std::printf("0x%lx\n", static_cast<unsigned long>(id));
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command;
        in >> command;
        if (command == "quit") break;
        std::function<bool()> until;
        if (command == "show") {
            w.makeKeyAndOrderFront();
            until = shown;
        } else if (command == "hide") {
            w.orderOut();
            until = hidden;
        } else if (command == "cycle") {
            w.orderOut();
            w.makeKeyAndOrderFront();
            until = shown;
        } else if (command == "sticky") {
            int on = 1;
            in >> on;
            w.setCollectionBehavior(on != 0 ? (canJoinAllSpaces | stationary) : stationary);
        } else if (command == "frame") {
            double x = 0, y = 0, width = 0, height = 0;
            in >> x >> y >> width >> height;
            w.setFrame(appkit::Rect::make(x, y, width, height), true);
        } else {
            std::printf("unknown command: %s\n", line.c_str());
            std::fflush(stdout);
            continue;
        }
        settle(until);
        std::printf("ok\n");
        std::fflush(stdout);
    }
    return 0;
}
