// The arctic scene's nine camera flights: in each pose `position` is the eye and `rotation` the
// point looked at.
#pragma once

#include <memory>
#include <vector>

#include "engine/camera/CameraPositionPair.h"

namespace arctic {

class Cameras {
public:
    static const Cameras& instance();

    const std::vector<std::shared_ptr<engine::CameraPositionPair>> CAMERAS;

private:
    Cameras();
};

}  // namespace arctic
