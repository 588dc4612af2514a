// MathUtils: clamping, easing curves, the angles of a direction and a random index. Float min and
// max follow the engine's rules (NaN propagates, -0.0 orders below 0.0), so clamp(NaN, ...) is NaN.
#pragma once

#include <cstdint>

#include "engine/math/Vec3.h"

namespace engine {

class MathUtils {
public:
    MathUtils() = delete;

    // max(min(i, high), low): low wins when low > high.
    static float clamp(float i, float low, float high);

    // Cubic ease of x between the edges (NaN when the edges are equal and x is on them).
    static float smoothstep(float edge0, float edge1, float x);

    // Quintic ease of x between the edges.
    static float smootherstep(float edge0, float edge1, float x);

    // The angles (radians) of the direction from end to start, written into result and returned.
    static Vec3& angleBetweenPoints(const Vec3& start, const Vec3& end, Vec3& result);

    // A random index in 0..length-1 other than current and, with three or more indices, other than
    // the one just before it. length 0 raises ArithmeticError (after the draw).
    static std::int32_t nextRandom(std::int32_t length, std::int32_t current);
};

}  // namespace engine
