// Shows one desktop-level window on the X server of $DISPLAY, prints its window id, and waits for
// a line on standard input so that the caller can read its properties back.
#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/appkit/Window.h"
#include "platform/appkit/live/LiveBackend.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    appkit::live::LiveBackend::install();
    appkit::Window w(appkit::Rect{}, appkit::StyleMask::borderless, appkit::BackingStore::buffered, false);
    w.setLevel(appkit::windowLevelForKey(appkit::WindowLevelKey::desktop));
    w.setCollectionBehavior(appkit::CollectionBehavior::canJoinAllSpaces | appkit::CollectionBehavior::stationary);
    w.setFrame(appkit::Rect::make(0, 0, 320, 200), true);
    w.makeKeyAndOrderFront();
    QCoreApplication::processEvents();
    auto* widget = static_cast<QWidget*>(appkit::live::LiveBackend::nativeWidget(w));
    std::printf("0x%lx\n", static_cast<unsigned long>(widget->winId()));
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    return 0;
}
