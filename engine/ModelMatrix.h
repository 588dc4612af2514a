// The model matrix of a placed draw, T · Rx · Ry · Rz · S (scale first, then rotations about Z, Y
// and X in degrees, then translation), built in place at offset 0. Scene and static draws share it
// so that both give the very same floats.
#pragma once

#include <span>

namespace engine {

void composeModelMatrix(std::span<float> m, float tx, float ty, float tz, float rx, float ry, float rz, float sx,
                        float sy, float sz);

}  // namespace engine
