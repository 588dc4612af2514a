// The arctic scene's settings holder, written by its owner and read by the scene on every frame.
#pragma once

#include "arctic/TimeOfDay.h"

namespace arctic {

class ArcticSettings {
public:
    float cameraPeriod = 1.0f;
    bool vignette = true;
    bool blurred = false;
    bool autoSwitchCameras = true;
    TimeOfDay timeOfDay = TimeOfDay::Day;
    bool clock = false;       // read by nobody
    bool lowQuality = false;  // read by nobody
};

}  // namespace arctic
