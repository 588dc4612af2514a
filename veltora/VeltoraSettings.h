// What the host may change about the shown scene. The scene reads every field again on each
// frame, so a write takes effect on the next frame; the object is shared by identity.
#pragma once

#include <cmath>

namespace veltora {

class VeltoraSettings {
public:
    // Factor on the length of one camera flight (29 s x cameraPeriod). Only a finite value above
    // 0 is applied: 0, a negative value, NaN or infinity would restart or freeze the flight.
    float cameraPeriod = 1.0f;
    bool vignette = true;
    bool blurred = false;
    bool autoSwitchCameras = true;
    bool lowQuality = false;
    bool clock = false;  // read by nothing
    float lights = 1.0f;

    static bool isUsableCameraPeriod(float period) { return std::isfinite(period) && period > 0.0f; }
};

}  // namespace veltora
