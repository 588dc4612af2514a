/*
 * Tests the render-state descriptions a draw carries: the blending, depth and cull settings, and
 * the DrawMeshState that bundles them with a shader and an optional vertex layout. BLENDING_NONE
 * and the DEPTH_* accessors each return a reference to one long-lived shared object, so every
 * caller gets the same instance. The enum helpers entries, name and ordinal expose the declaration
 * order and spelling. DrawMeshState keeps the shared pointers it is given, so an edit to a
 * blending object reaches every state that holds it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/Blending.h"
#include "engine/CullFace.h"
#include "engine/DepthMode.h"
#include "engine/DrawMeshState.h"
#include "engine/common/ColorMode.h"

namespace engine {
namespace {

TEST(Blending, NoneIsOneSharedDisabledObject) {
    const auto& none = BLENDING_NONE();
    ASSERT_TRUE(none);
    // Repeated calls give the same object, so changing a field on it would change blending for
    // every user of the preset.
    EXPECT_EQ(none.get(), BLENDING_NONE().get());
    EXPECT_FALSE(none->enabled);
    EXPECT_FALSE(none->isSeparateAlpha);
    EXPECT_EQ(none->equationAlpha, BlendingEquation::ADD);
    EXPECT_EQ(none->equationColor, BlendingEquation::ADD);
    EXPECT_EQ(none->sourceFactorAlpha, BlendingFactor::ZERO);
    EXPECT_EQ(none->destinationFactorAlpha, BlendingFactor::ZERO);
    EXPECT_EQ(none->sourceFactorColor, BlendingFactor::ZERO);
    EXPECT_EQ(none->destinationFactorColor, BlendingFactor::ZERO);
}

TEST(Blending, EnumerationsKeepTheirOrderAndNames) {
    // The entry counts and ordinals pin the declaration order; inserting an entry would shift
    // every later ordinal.
    EXPECT_EQ(entries<BlendingEquation>().size(), 3u);
    EXPECT_EQ(name(BlendingEquation::REVERSE_SUBTRACT), "REVERSE_SUBTRACT");
    ASSERT_EQ(entries<BlendingFactor>().size(), 15u);
    EXPECT_EQ(ordinal(BlendingFactor::ONE_MINUS_SRC_ALPHA), 7);
    EXPECT_EQ(name(BlendingFactor::SRC_ALPHA_SATURATE), "SRC_ALPHA_SATURATE");
    EXPECT_EQ(name(BlendingFactor::ONE_MINUS_CONSTANT_COLOR), "ONE_MINUS_CONSTANT_COLOR");
}

TEST(DepthMode, ConstantsAreSharedWithTheirFlags) {
    struct Case {
        // Each case points to a preset accessor, which returns its shared pointer by reference.
        const std::shared_ptr<DepthMode>& (*constant)();
        bool depthTest, depthWrite;
    } cases[] = {
        {DEPTH_NONE, false, false},
        {DEPTH_TEST_ENABLED, true, true},
        {DEPTH_NO_WRITE, true, false},
        {DEPTH_NO_READ, false, true},
    };
    for (const auto& c : cases) {
        const auto& mode = c.constant();
        EXPECT_EQ(mode.get(), c.constant().get());
        EXPECT_EQ(mode->depthTest, c.depthTest);
        EXPECT_EQ(mode->depthWrite, c.depthWrite);
    }
    // DEPTH_NONE and DEPTH_NO_READ both skip the depth test, yet they are distinct objects.
    EXPECT_NE(DEPTH_NONE(), DEPTH_NO_READ());
}

TEST(DrawMeshState, StatesCompareByIdentityAndKeepTheirObjects) {
    auto shader = std::make_shared<Shader>("Color");
    auto blending = std::make_shared<Blending>();
    const VertexAttributesDescriptor layout({VertexAttribute(AttributeType::VERTEX, 0, VertexFormat::FLOAT3, 0)}, 12);
    auto a = std::make_shared<DrawMeshState>(shader, blending, DEPTH_TEST_ENABLED(), CullFace::BACK, layout);
    auto b = std::make_shared<DrawMeshState>(shader, blending, DEPTH_TEST_ENABLED(), CullFace::BACK, layout);
    // States compare by pointer, so two states with equal contents are still different.
    EXPECT_NE(a, b);
    EXPECT_EQ(a->shader, shader);
    EXPECT_EQ(a->blending, blending);
    EXPECT_EQ(a->depthMode, DEPTH_TEST_ENABLED());
    EXPECT_EQ(a->vertexAttributes, layout);
    blending->enabled = true;  // shared, not copied
    EXPECT_TRUE(b->blending->enabled);

    // A state may have no vertex layout at all.
    const DrawMeshState noVertices(shader, BLENDING_NONE(), DEPTH_NONE(), CullFace::DISABLED, std::nullopt);
    EXPECT_FALSE(noVertices.vertexAttributes.has_value());
}

TEST(CullFaceAndColorMode, EntriesInDeclarationOrder) {
    EXPECT_EQ(name(entries<CullFace>()[2]), "FRONT_AND_BACK");
    EXPECT_EQ(ordinal(CullFace::DISABLED), 3);
    ASSERT_EQ(entries<ColorMode>().size(), 9u);
    EXPECT_EQ(name(ColorMode::Sepia), "Sepia");
    EXPECT_EQ(ordinal(ColorMode::Sepia), 2);
    EXPECT_EQ(name(ColorMode::LimitedColors), "LimitedColors");
}

}  // namespace
}  // namespace engine
