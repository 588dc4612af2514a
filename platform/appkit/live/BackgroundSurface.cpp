/*
 * Holds the one installed BackgroundSurfaceHost in a function-local static, and turns a
 * bottom-left window frame into the top-left centre point and Qt screen name the host places by.
 */
#include "platform/appkit/live/BackgroundSurface.h"

#include <QGuiApplication>
#include <QScreen>

#include <string>

#include "platform/appkit/Screen.h"
#include "platform/system/process/NeverDestroyed.h"

namespace appkit::live {

namespace {
std::shared_ptr<BackgroundSurfaceHost>& installedHost() {
    static sys::NeverDestroyed<std::shared_ptr<BackgroundSurfaceHost>> host;
    return *host;
}
}  // namespace

void setBackgroundSurfaceHost(std::shared_ptr<BackgroundSurfaceHost> host) { installedHost() = std::move(host); }

std::shared_ptr<BackgroundSurfaceHost> backgroundSurfaceHost() { return installedHost(); }

// Example: first screen 1080 high, frame at (100, 200) sized 400×300 gives x = 100 + 200 = 300 and
// y = 1080 - 500 + 150 = 730. With no screens the height counts as 0, and with no Qt screen at the
// point outputName stays empty.
BackgroundPlacement backgroundPlacementFor(const Rect& frame) {
    auto screens = Screen::screens();
    const double firstHeight = screens.empty() ? 0 : screens.front()->frame().height();
    BackgroundPlacement placement;
    placement.x = static_cast<int>(frame.minX() + frame.width() / 2);
    placement.y = static_cast<int>(firstHeight - frame.maxY() + frame.height() / 2);
    if (QScreen* screen = QGuiApplication::screenAt(QPoint(placement.x, placement.y))) {
        placement.outputName = screen->name().toStdString();
    }
    return placement;
}

}  // namespace appkit::live
