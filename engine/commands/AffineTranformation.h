// AffineTranformation (spelled so): translation, rotation in degrees about X, Y and Z, and scale of
// a draw. A value record holding its vectors by value; draws share one through std::shared_ptr, so
// a scene that writes into its vectors moves every transformed draw that holds it.
#pragma once

#include <cstdint>
#include <string>

#include "engine/math/Vec3.h"

namespace engine {

struct AffineTranformation {
    Vec3 translation{0.0f, 0.0f, 0.0f};
    Vec3 rotation{0.0f, 0.0f, 0.0f};
    Vec3 scale{1.0f, 1.0f, 1.0f};

    AffineTranformation() = default;
    AffineTranformation(const Vec3& translation, const Vec3& rotation, const Vec3& scale)
        : translation(translation), rotation(rotation), scale(scale) {}

    AffineTranformation copy(const Vec3& translation, const Vec3& rotation, const Vec3& scale) const {
        return AffineTranformation(translation, rotation, scale);
    }

    bool operator==(const AffineTranformation& o) const {
        return translation == o.translation && rotation == o.rotation && scale == o.scale;
    }
    std::int32_t hashCode() const;
    std::string toString() const;
};

}  // namespace engine
