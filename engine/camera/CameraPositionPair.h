// CameraPositionPair: the two ends of one camera flight. An identity object shared through
// std::shared_ptr and open for scenes to derive from; the flight itself never reads
// speedMultiplier, which is kept with the pair for the scenes.
#pragma once

#include "engine/camera/CameraPosition.h"

namespace engine {

class CameraPositionPair {
public:
    CameraPositionPair(const CameraPosition& start, const CameraPosition& end, float speedMultiplier)
        : start(start), end(end), speedMultiplier(speedMultiplier) {}
    virtual ~CameraPositionPair() = default;

    CameraPositionPair(const CameraPositionPair&) = delete;
    CameraPositionPair& operator=(const CameraPositionPair&) = delete;

    CameraPosition start;
    CameraPosition end;
    float speedMultiplier;
};

}  // namespace engine
