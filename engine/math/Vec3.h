// Vec3: a mutable float vector and value record: equal by the bit pattern of every component,
// hashed 31 x h over the bit patterns, printed as "Vec3(_x=1.0, ...)".
#pragma once

#include <cstdint>
#include <string>

#include "engine/common/Values.h"

namespace engine {

struct Vec3 {
    float _x, _y, _z;

    Vec3() : _x(0.0f), _y(0.0f), _z(0.0f) {}
    Vec3(float x, float y, float z) : _x(x), _y(y), _z(z) {}

    Vec3 copy(float x, float y, float z) const { return Vec3(x, y, z); }

    float x() const { return _x; }
    void setX(float v) { _x = v; }
    float r() const { return _x; }
    void setR(float v) { _x = v; }
    float y() const { return _y; }
    void setY(float v) { _y = v; }
    float g() const { return _y; }
    void setG(float v) { _y = v; }
    float z() const { return _z; }
    void setZ(float v) { _z = v; }
    float b() const { return _z; }
    void setB(float v) { _z = v; }

    bool operator==(const Vec3& o) const { return sameBits(_x, o._x) && sameBits(_y, o._y) && sameBits(_z, o._z); }
    std::int32_t hashCode() const { return toSignedHash(hashStep(hashStep(floatHashBits(_x), floatHashBits(_y)), floatHashBits(_z))); }
    std::string toString() const { return "Vec3(_x=" + formatFloat(_x) + ", _y=" + formatFloat(_y) + ", _z=" + formatFloat(_z) + ")"; }
};

}  // namespace engine
