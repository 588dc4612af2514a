// Blending: the blend state of a draw. Compares by identity. BLENDING_NONE() is one shared object,
// made at first use; a change to it in place reaches every holder, as intended for a shared default.
#pragma once

#include <memory>

#include "engine/common/Enum.h"

namespace engine {

ENGINE_ENUM(BlendingEquation, ADD, SUBTRACT, REVERSE_SUBTRACT)
ENGINE_ENUM(BlendingFactor, ZERO, ONE, SRC_COLOR, ONE_MINUS_SRC_COLOR, DST_COLOR, ONE_MINUS_DST_COLOR, SRC_ALPHA,
            ONE_MINUS_SRC_ALPHA, DST_ALPHA, ONE_MINUS_DST_ALPHA, CONSTANT_COLOR, ONE_MINUS_CONSTANT_COLOR,
            CONSTANT_ALPHA, ONE_MINUS_CONSTANT_ALPHA, SRC_ALPHA_SATURATE)

class Blending {
public:
    Blending() = default;

    bool enabled = false;
    // When false, the colour equation and factors serve the alpha channel too.
    bool isSeparateAlpha = false;
    BlendingEquation equationAlpha = BlendingEquation::ADD;
    BlendingEquation equationColor = BlendingEquation::ADD;
    BlendingFactor sourceFactorAlpha = BlendingFactor::ZERO;
    BlendingFactor destinationFactorAlpha = BlendingFactor::ZERO;
    BlendingFactor sourceFactorColor = BlendingFactor::ZERO;
    BlendingFactor destinationFactorColor = BlendingFactor::ZERO;
};

// The one shared disabled blending.
const std::shared_ptr<Blending>& BLENDING_NONE();

}  // namespace engine
