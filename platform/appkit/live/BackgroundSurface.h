// Where a desktop-level window goes when the desktop gives it a true background instead of a
// toolkit window (a Wayland compositor's background layer): a host the application installs,
// since the surface belongs to the layer that draws it. Qt-free header.
#pragma once

#include <memory>
#include <string>

#include "platform/appkit/Geometry.h"

namespace appkit::live {

struct BackgroundPlacement {
    // The toolkit's name of the screen the window's frame lies on; empty when none does.
    std::string outputName;
    // The frame's centre in logical pixels from the desktop's top-left corner.
    int x = 0;
    int y = 0;
    bool operator==(const BackgroundPlacement&) const = default;
};

class BackgroundSurfaceHost {
public:
    virtual ~BackgroundSurfaceHost() = default;
    // `content` is the native widget the window hosts (may be null). Called again when the
    // window's frame moves; hide() is every way off screen (order out, close, destruction).
    virtual void show(void* content, const BackgroundPlacement& placement) = 0;
    virtual void hide(void* content) = 0;
};

// Desktop-level windows shown after this go to the host; none keeps them toolkit windows.
void setBackgroundSurfaceHost(std::shared_ptr<BackgroundSurfaceHost> host);
std::shared_ptr<BackgroundSurfaceHost> backgroundSurfaceHost();

// The placement of a window frame (bottom-left origin, y flipped against the first screen).
BackgroundPlacement backgroundPlacementFor(const Rect& frame);

}  // namespace appkit::live
