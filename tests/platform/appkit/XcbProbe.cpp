// Shows one desktop-level window on the X server of $DISPLAY, prints its window id, then takes
// one command a line on standard input and answers "ok" once the command and the events it caused
// are handled, so that the caller can read the window's properties back between commands:
//   show | hide | cycle (hide and show at once) | sticky 0|1 | frame x y width height
//   (bottom-left origin) | quit
// Without a "sticky 0" the window joins all workspaces; end of input quits.
// With --pointer-at X Y it shows nothing: it moves the pointer there (root coordinates) and prints
// the windows under it from the root's child down to the deepest, which is where a click goes.
#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <xcb/xcb.h>

#include "platform/appkit/Window.h"
#include "platform/appkit/live/LiveBackend.h"

namespace {

// Long enough for the window manager's answers to our requests to come back.
void settle() {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

int pointerAt(int x, int y) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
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

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--pointer-at") return pointerAt(std::atoi(argv[2]), std::atoi(argv[3]));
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
    settle();
    auto* widget = static_cast<QWidget*>(appkit::live::LiveBackend::nativeWidget(w));
    std::printf("0x%lx\n", static_cast<unsigned long>(widget->winId()));
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command;
        in >> command;
        if (command == "quit") break;
        if (command == "show") {
            w.makeKeyAndOrderFront();
        } else if (command == "hide") {
            w.orderOut();
        } else if (command == "cycle") {
            w.orderOut();
            w.makeKeyAndOrderFront();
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
        settle();
        std::printf("ok\n");
        std::fflush(stdout);
    }
    return 0;
}
