// Vec4: a mutable float vector and value record: equal by the bit pattern of every component,
// hashed 31 x h over the bit patterns, printed as "Vec4(_x=1.0, ...)".
#pragma once

#include <cstdint>
#include <string>

#include "engine/common/Values.h"

namespace engine {

struct Vec4 {
    float _x, _y, _z, _w;

    Vec4() : _x(0.0f), _y(0.0f), _z(0.0f), _w(0.0f) {}
    Vec4(float x, float y, float z, float w) : _x(x), _y(y), _z(z), _w(w) {}

    Vec4 copy(float x, float y, float z, float w) const { return Vec4(x, y, z, w); }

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
    float w() const { return _w; }
    void setW(float v) { _w = v; }
    float a() const { return _w; }
    void setA(float v) { _w = v; }

    bool operator==(const Vec4& o) const { return sameBits(_x, o._x) && sameBits(_y, o._y) && sameBits(_z, o._z) && sameBits(_w, o._w); }
    std::int32_t hashCode() const { return toSignedHash(hashStep(hashStep(hashStep(floatHashBits(_x), floatHashBits(_y)), floatHashBits(_z)), floatHashBits(_w))); }
    std::string toString() const { return "Vec4(_x=" + formatFloat(_x) + ", _y=" + formatFloat(_y) + ", _z=" + formatFloat(_z) + ", _w=" + formatFloat(_w) + ")"; }
};

}  // namespace engine
