/*
 * Builds the texture layout once at construction, then maps an animation timer to a V coordinate
 * that starts at the centre of the first texel row.
 */
#include "engine/animation/TextureAnimationChunked.h"

#include <cmath>

#include "engine/common/Arithmetic.h"

namespace engine {

// The fields are computed in the body: texelHalfHeight is declared before the texelHeight it
// derives from.
TextureAnimationChunked::TextureAnimationChunked(std::int32_t textureWidth, std::int32_t vertices,
                                                 std::int32_t frames) {
    textureWidth_ = textureWidth;
    frames_ = frames;
    texelHalfWidth_ = (1.0f / static_cast<float>(textureWidth)) * 0.5f;
    // Texel rows one frame takes: 1000 vertices on a 256-wide texture give ceil(3.906) = 4 rows,
    // so chunkSize is 0.25.
    const float rows = std::ceil(static_cast<float>(vertices) / static_cast<float>(textureWidth));
    // Continuing the example, 10 frames give 4 x 11 = 44 rows; the integer steps wrap instead of
    // overflowing.
    textureHeight_ = wrapMul(toInt(rows), wrapAdd(frames, 1));
    texelHeight_ = 1.0f / static_cast<float>(textureHeight_);
    texelHalfHeight_ = texelHeight_ * 0.5f;
    chunkSize_ = 1.0f / rows;
}

float TextureAnimationChunked::animateStartEndStart(float timer) const {
    // The timer folds at 0.5, so 0.25 and 0.75 both give u = 0.25; doubling it spans 0 to 1 over
    // each half cycle.
    const float u = timer < 0.5f ? timer : 1.0f - timer;
    return texelHalfHeight_ + ((u + u) * texelHeight_) * static_cast<float>(wrapSub(frames_, 1));
}

float TextureAnimationChunked::animateStartToEnd(float timer) const {
    return texelHalfHeight_ + (texelHeight_ * timer) * static_cast<float>(wrapSub(frames_, 1));
}

}  // namespace engine
