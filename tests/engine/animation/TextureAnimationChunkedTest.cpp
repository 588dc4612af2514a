/*
 * Checks TextureAnimationChunked, which places animation frames as rows of a texture and turns a
 * timer into a vertical texture coordinate. Table cases fix the derived texture height, half-texel
 * sizes and chunk size. Further cases check the coordinate for a one-way play and for a
 * there-and-back play. Degenerate sizes are expected to give infinities, NaN or wrapped integers
 * rather than errors.
 */
#include "engine/animation/TextureAnimationChunked.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace engine {
namespace {

// The expected values fit rows = ceil(vertices / width), chunkSize = 1 / rows and textureHeight =
// (frames + 1) × rows. For example, 250 vertices at width 100 need 3 rows, so chunkSize is 1/3 and
// the height is (9 + 1) × 3 = 30. The half-texel height is 0.5 / textureHeight, for example 0.5 /
// 4 = 0.125.
TEST(TextureAnimationChunked, LayoutFromWidthVerticesAndFrames) {
    struct Case {
        std::int32_t width, vertices, frames;
        std::int32_t textureHeight;
        float texelHalfHeight, chunkSize;
    } cases[] = {
        {133, 100, 3, 4, 0.125f, 1.0f},
        {341, 341, 15, 16, 0.03125f, 1.0f},
        {100, 250, 9, 30, (1.0f / 30.0f) * 0.5f, 1.0f / 3.0f},
        {362, 1, 18, 19, (1.0f / 19.0f) * 0.5f, 1.0f},
        {100, 101, 1, 4, 0.125f, 0.5f},
    };
    for (const Case& c : cases) {
        TextureAnimationChunked a(c.width, c.vertices, c.frames);
        EXPECT_EQ(a.textureWidth(), c.width);
        EXPECT_EQ(a.frames(), c.frames);
        EXPECT_EQ(a.texelHalfWidth(), (1.0f / static_cast<float>(c.width)) * 0.5f);
        EXPECT_EQ(a.textureHeight(), c.textureHeight) << c.width << " " << c.vertices << " " << c.frames;
        EXPECT_EQ(a.texelHalfHeight(), c.texelHalfHeight);
        EXPECT_EQ(a.chunkSize(), c.chunkSize);
    }
}

// With 4 rows, row centres are at 0.125, 0.375 and 0.625. Start-to-end moves 0.125 + 0.5 × timer,
// reaching row 2 at timer 1. Start-end-start reaches row 2 at timer 0.5 and comes back by timer 1,
// so at 0.25 it equals start-to-end at 0.5.
TEST(TextureAnimationChunked, FrameRowCoordinates) {
    const TextureAnimationChunked a(133, 100, 3);  // 4 texel rows, frames on rows 0 to 2
    struct Case {
        float timer, startToEnd, startEndStart;
    } cases[] = {
        {0.0f, 0.125f, 0.125f}, {0.5f, 0.375f, 0.625f}, {1.0f, 0.625f, 0.125f},
        {0.25f, 0.25f, 0.375f}, {0.75f, 0.5f, 0.375f},
        {2.0f, 1.125f, -0.875f}, {-1.0f, -0.375f, -0.875f},  // no wrapping or clamping
    };
    for (const Case& c : cases) {
        EXPECT_EQ(a.animateStartToEnd(c.timer), c.startToEnd) << c.timer;
        EXPECT_EQ(a.animateStartEndStart(c.timer), c.startEndStart) << c.timer;
    }
    const TextureAnimationChunked b(100, 250, 9);
    EXPECT_EQ(b.animateStartEndStart(0.25f), b.animateStartToEnd(0.5f));
    EXPECT_EQ(b.animateStartEndStart(0.5f), b.animateStartToEnd(1.0f));
}

// Zero or extreme sizes construct without throwing. Division by zero gives infinity or NaN, and
// integer products wrap: (3 + 1) × saturated rows, and 3 × (max + 1) for the huge case.
TEST(TextureAnimationChunked, DegenerateSizesRaiseNothing) {
    const TextureAnimationChunked noWidth(0, 10, 3);
    EXPECT_TRUE(std::isinf(noWidth.texelHalfWidth()));
    EXPECT_EQ(noWidth.chunkSize(), 0.0f);  // rows are infinite
    EXPECT_EQ(noWidth.textureHeight(), static_cast<std::int32_t>(0xFFFFFFFCu));  // saturated rows x 4, wrapped

    const TextureAnimationChunked nothing(0, 0, 3);
    EXPECT_TRUE(std::isnan(nothing.chunkSize()));
    EXPECT_EQ(nothing.textureHeight(), 0);
    EXPECT_TRUE(std::isinf(nothing.texelHalfHeight()));

    const TextureAnimationChunked noFrames(10, 10, 0);
    EXPECT_EQ(noFrames.textureHeight(), 1);
    // With no frames the height is one row and the half-texel height is 0.5, so the step from the
    // first row runs backwards and timer 1 gives 0.5 − 1.
    EXPECT_EQ(noFrames.animateStartToEnd(1.0f), 0.5f - 1.0f);  // the step runs backwards

    const TextureAnimationChunked huge(1, 3, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(huge.textureHeight(), static_cast<std::int32_t>(3u * 0x80000000u));
    const TextureAnimationChunked lowest(1, 1, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(lowest.frames(), std::numeric_limits<std::int32_t>::min());
    EXPECT_TRUE(std::isfinite(lowest.animateStartToEnd(0.5f)));
}

}  // namespace
}  // namespace engine
