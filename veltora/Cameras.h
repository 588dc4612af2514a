// The shown scene's camera flights, made once per process at first use. In every pose `position`
// is the eye and `rotation` the point looked at (scene units).
#pragma once

#include <memory>
#include <vector>

#include "engine/camera/CameraPositionPair.h"

namespace veltora {

class Cameras {
public:
    static const Cameras& get();

    const std::vector<std::shared_ptr<engine::CameraPositionPair>> CAMERAS;

private:
    Cameras();
};

}  // namespace veltora
