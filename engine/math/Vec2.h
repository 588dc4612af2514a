// Vec2: a mutable float vector and value record: equal by the bit pattern of every component,
// hashed 31 x h over the bit patterns, printed as "Vec2(_x=1.0, ...)".
#pragma once

#include <cstdint>
#include <string>

#include "engine/common/Values.h"

namespace engine {

struct Vec2 {
    float _x, _y;

    Vec2() : _x(0.0f), _y(0.0f) {}
    Vec2(float x, float y) : _x(x), _y(y) {}

    Vec2 copy(float x, float y) const { return Vec2(x, y); }

    float x() const { return _x; }
    void setX(float v) { _x = v; }
    float r() const { return _x; }
    void setR(float v) { _x = v; }
    float y() const { return _y; }
    void setY(float v) { _y = v; }
    float g() const { return _y; }
    void setG(float v) { _y = v; }

    bool operator==(const Vec2& o) const { return sameBits(_x, o._x) && sameBits(_y, o._y); }
    std::int32_t hashCode() const { return toSignedHash(hashStep(floatHashBits(_x), floatHashBits(_y))); }
    std::string toString() const { return "Vec2(_x=" + formatFloat(_x) + ", _y=" + formatFloat(_y) + ")"; }
};

}  // namespace engine
