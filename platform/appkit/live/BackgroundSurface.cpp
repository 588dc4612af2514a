#include "platform/appkit/live/BackgroundSurface.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/appkit/Screen.h"

namespace appkit::live {

namespace {
std::shared_ptr<BackgroundSurfaceHost>& installedHost() {
    static std::shared_ptr<BackgroundSurfaceHost> host;
    return host;
}

bool isWaylandPlatform(const std::string& name) { return name.rfind("wayland", 0) == 0; }
}  // namespace

void setBackgroundSurfaceHost(std::shared_ptr<BackgroundSurfaceHost> host) { installedHost() = std::move(host); }

std::shared_ptr<BackgroundSurfaceHost> backgroundSurfaceHost() { return installedHost(); }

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

std::optional<std::string> qtPlatformForDesktop(const char* requested, WaylandDesktop desktop, bool xServerReachable) {
    const bool asked = requested != nullptr && *requested != '\0';
    switch (desktop) {
        case WaylandDesktop::none: return std::nullopt;
        case WaylandDesktop::withLayerShell:
            if (asked) return std::nullopt;
            return std::string("wayland;xcb");
        case WaylandDesktop::withoutLayerShell:
            if (asked && !isWaylandPlatform(requested)) return std::nullopt;
            if (!xServerReachable) return std::nullopt;
            return std::string("xcb");
    }
    return std::nullopt;
}

}  // namespace appkit::live
