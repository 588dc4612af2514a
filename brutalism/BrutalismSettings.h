// The brutalism scene's settings, written by the host between frames and read by the scene on
// every frame.
#pragma once

#include "engine/common/ColorMode.h"

namespace brutalism {

class BrutalismSettings {
public:
    bool lowQuality = false;
    float cameraPeriod = 1.0f;
    bool vignette = true;
    bool clock = false;
    bool blurred = false;
    engine::ColorMode colorMode = engine::ColorMode::Normal;  // only Sepia has an effect
    bool autoSwitchCameras = true;
};

}  // namespace brutalism
