// CameraPosition: one camera pose as a value record. The scenes read `position` as the eye and
// `rotation` as the point looked at; only the interpolator's own matrix reads `rotation` as angles.
#pragma once

#include <cstdint>
#include <string>

#include "engine/common/Values.h"
#include "engine/math/Vec3.h"

namespace engine {

struct CameraPosition {
    Vec3 position;
    Vec3 rotation;

    CameraPosition() = default;
    CameraPosition(const Vec3& position, const Vec3& rotation) : position(position), rotation(rotation) {}

    CameraPosition copy(const Vec3& newPosition, const Vec3& newRotation) const {
        return CameraPosition(newPosition, newRotation);
    }

    bool operator==(const CameraPosition& o) const { return position == o.position && rotation == o.rotation; }
    std::int32_t hashCode() const {
        return toSignedHash(hashStep(static_cast<std::uint32_t>(position.hashCode()),
                                     static_cast<std::uint32_t>(rotation.hashCode())));
    }
    std::string toString() const {
        return "CameraPosition(position=" + position.toString() + ", rotation=" + rotation.toString() + ")";
    }
};

}  // namespace engine
