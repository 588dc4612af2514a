// The example scene's seven camera flights.
#pragma once

#include <memory>
#include <vector>

#include "engine/camera/CameraPositionPair.h"

namespace example {

class Cameras {
public:
    static const Cameras& instance();

    // Each entry is an InteractiveCameraPositionPair.
    const std::vector<std::shared_ptr<engine::CameraPositionPair>> CAMERAS;

private:
    Cameras();
};

}  // namespace example
