// A camera pair with a name and an interactive flag, which no code reads; the animator flies it
// like any other pair.
#pragma once

#include <string>

#include "engine/camera/CameraPositionPair.h"

namespace example {

class InteractiveCameraPositionPair : public engine::CameraPositionPair {
public:
    InteractiveCameraPositionPair(const engine::CameraPosition& start, const engine::CameraPosition& end,
                                  float speedMultiplier, std::string name, bool interactive)
        : engine::CameraPositionPair(start, end, speedMultiplier), name(std::move(name)), interactive(interactive) {}

    std::string name;
    bool interactive;
};

}  // namespace example
