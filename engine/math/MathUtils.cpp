/*
 * Implements MathUtils on the engine's float min/max, its wrapping integer arithmetic and the
 * shared random generator.
 */
#include "engine/math/MathUtils.h"

#include <cmath>

#include "engine/common/Arithmetic.h"
#include "engine/common/Random.h"

namespace engine {

float MathUtils::clamp(float i, float low, float high) { return fmax(fmin(i, high), low); }

float MathUtils::smoothstep(float edge0, float edge1, float x) {
    const float t = clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    // This is 3t^2 - 2t^3; for example, t = 0.5 gives 0.25 x 2 = 0.5.
    return (t * t) * (3.0f - (t + t));
}

float MathUtils::smootherstep(float edge0, float edge1, float x) {
    const float t = clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return (t * (t * t)) * (t * (t * 6.0f - 15.0f) + 10.0f);
}

Vec3& MathUtils::angleBetweenPoints(const Vec3& start, const Vec3& end, Vec3& result) {
    // All three differences are taken before result is written, so result may be the same object
    // as start or end.
    const float dx = start._x - end._x;
    const float dy = start._y - end._y;
    const float dz = start._z - end._z;
    result._x = std::atan2(dz, dy);
    result._y = std::atan2(dz, dx);
    result._z = std::atan2(dx, dy);
    return result;
}

std::int32_t MathUtils::nextRandom(std::int32_t length, std::int32_t current) {
    const float r = randomFloat();
    // Because r < 1 and toInt truncates, k lies in 0..length-3. With length 5 and current 2 the
    // result is 3, 4 or 0, never 2 or 1. With length 2, k is 0 and the other index is returned.
    const std::int32_t k = toInt(r * static_cast<float>(wrapSub(length, 2)));
    return irem(wrapAdd(wrapAdd(current, k), 1), length);
}

}  // namespace engine
