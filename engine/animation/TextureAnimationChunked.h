// TextureAnimationChunked: the layout of a vertex-animation texture (one texel per vertex and
// frame; a mesh wider than the texture takes several texel rows, its chunks) and the V coordinate
// of the frame row for an animation timer. Integer sizes wrap rather than overflow, as every
// engine integer does.
#pragma once

#include <cstdint>

namespace engine {

class TextureAnimationChunked {
public:
    TextureAnimationChunked(std::int32_t textureWidth, std::int32_t vertices, std::int32_t frames);

    std::int32_t textureWidth() const { return textureWidth_; }
    std::int32_t frames() const { return frames_; }
    // Half a texel in U.
    float texelHalfWidth() const { return texelHalfWidth_; }
    // Half a texel in V: the V of the first row's centre.
    float texelHalfHeight() const { return texelHalfHeight_; }
    // rows x (frames + 1) texels.
    std::int32_t textureHeight() const { return textureHeight_; }
    // The V height of one chunk block, 1 / rows.
    float chunkSize() const { return chunkSize_; }

    // V of the frame row for an animation that plays forward and back once per timer cycle.
    float animateStartEndStart(float timer) const;
    // V of the frame row for an animation that plays forward once per timer cycle.
    float animateStartToEnd(float timer) const;

private:
    std::int32_t textureWidth_;
    std::int32_t frames_;
    float texelHalfWidth_;
    float texelHalfHeight_;
    float texelHeight_;
    std::int32_t textureHeight_;
    float chunkSize_;
};

}  // namespace engine
