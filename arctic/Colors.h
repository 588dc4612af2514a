// The arctic scene's per-time-of-day colours: `SceneColors` (a value record) and the table
// `Colors::COLORS`, indexed by the ordinal of arctic::TimeOfDay.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/math/Vec4.h"

namespace arctic {

struct SceneColors {
    bool isDay;
    bool isLowSun;
    bool drawBirds;  // carried, read by nobody
    engine::Vec4 birds;  // carried, read by nobody
    engine::Vec4 clouds;
    engine::Vec4 stars;
    engine::Vec4 waterColorNear;
    engine::Vec4 waterColorFar;
    engine::Vec4 distantZFogColor;

    SceneColors copy(bool isDay, bool isLowSun, bool drawBirds, engine::Vec4 birds, engine::Vec4 clouds,
                     engine::Vec4 stars, engine::Vec4 waterColorNear, engine::Vec4 waterColorFar,
                     engine::Vec4 distantZFogColor) const {
        return SceneColors{isDay, isLowSun, drawBirds, birds, clouds, stars, waterColorNear, waterColorFar,
                           distantZFogColor};
    }

    bool operator==(const SceneColors& o) const;
    std::int32_t hashCode() const;
    std::string toString() const;
};

class Colors {
public:
    static const Colors& instance();

    const std::array<SceneColors, 4> COLORS;

private:
    Colors();
};

}  // namespace arctic
