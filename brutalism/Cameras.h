// The brutalism scene's camera flights, one list per room: CAMERAS[0] is room 1, CAMERAS[1] room 2.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "engine/camera/CameraPositionPair.h"

namespace brutalism {

class Cameras {
public:
    static const Cameras& instance();

    const std::array<std::vector<std::shared_ptr<engine::CameraPositionPair>>, 2> CAMERAS;

private:
    Cameras();
};

}  // namespace brutalism
