/*
 * Tests the uniform layout tables the renderer looks up by shader name: the Veltora table's ten
 * entries, their exact slot lists, and that the table contains the shared layouts. Layouts compare
 * slot by slot, so order matters, and so does each slot's stage, data type and index.
 */
#include <gtest/gtest.h>

#include "Veltora_3D/renderer/ShaderUniforms.h"

namespace {

using app::Uniform;
using app::UniformDataType;
using app::UniformType;

TEST(ShaderUniformsTest, VeltoraTableHoldsTenLayouts) {
    const auto& t = app::veltoraShadersUniforms();
    EXPECT_EQ(t.size(), 10u);
    for (const char* name : {"Vignette", "FullscreenQuad", "Diffuse", "Color", "SkyDither", "DiffuseFog", "ColorFog",
                             "PointSpriteColored", "PointSpritesColored", "Building"})
        EXPECT_TRUE(t.contains(name)) << name;
    // The two point-sprite names map to equal layouts, and repeated calls return the same table
    // object rather than a rebuilt one.
    EXPECT_EQ(t.at("PointSpriteColored"), t.at("PointSpritesColored"));
    EXPECT_EQ(t.at("Building").size(), 12u);
    EXPECT_EQ(&app::veltoraShadersUniforms(), &t);
}

TEST(ShaderUniformsTest, SceneLayoutsBeginWithTheMatrixSlot) {
    // Every scene shader except Vignette and FullscreenQuad starts with this vertex FP32 slot at
    // index 1.
    const Uniform mvp{UniformType::VERTEX, UniformDataType::FP32, 1};
    for (const auto& [name, layout] : app::veltoraShadersUniforms()) {
        if (name == "Vignette" || name == "FullscreenQuad") continue;
        ASSERT_FALSE(layout.empty()) << name;
        EXPECT_EQ(layout[0], mvp) << name;
    }
    EXPECT_EQ(app::colorUniforms()[1], (Uniform{UniformType::FRAGMENT, UniformDataType::FP16, 1}));
    EXPECT_EQ(app::fullscreenQuadUniforms().size(), 1u);
    // toString gives the stage, the data type and the index in this fixed form.
    EXPECT_EQ(app::vignetteUniforms()[1].toString(), "Uniform(type=VERTEX, dataType=FP16, index=2)");
}

TEST(ShaderUniformsTest, SlotsOfTheSharedAndVeltoraLayouts) {
    using D = UniformDataType;
    constexpr UniformType V = UniformType::VERTEX;
    constexpr UniformType F = UniformType::FRAGMENT;
    const auto& t = app::veltoraShadersUniforms();
    struct Case {
        const char* shader;
        app::UniformLayout slots;
    } cases[] = {
        {"Vignette", {{V, D::FP16, 1}, {V, D::FP16, 2}}},
        {"FullscreenQuad", {{F, D::TEXTURE, 0}}},
        {"Diffuse", {{V, D::FP32, 1}, {F, D::TEXTURE, 0}}},
        {"Color", {{V, D::FP32, 1}, {F, D::FP16, 1}}},
        {"SkyDither", {{V, D::FP32, 1}, {F, D::TEXTURE, 0}, {F, D::TEXTURE, 1}}},
        {"DiffuseFog", {{V, D::FP32, 1}, {F, D::TEXTURE, 0}, {F, D::FP16, 1}, {V, D::FP32, 2}, {V, D::FP32, 3}}},
        {"ColorFog", {{V, D::FP32, 1}, {F, D::FP16, 0}, {F, D::FP16, 1}, {V, D::FP32, 2}, {V, D::FP32, 3}}},
        {"PointSpriteColored", {{V, D::FP32, 1}, {V, D::FP32, 2}, {F, D::TEXTURE, 0}, {F, D::FP16, 1}}},
        {"Building",
         {{V, D::FP32, 1}, {V, D::FP32, 4}, {V, D::FP32, 2}, {V, D::FP32, 3}, {F, D::FP32, 5}, {F, D::TEXTURE, 0},
          {F, D::TEXTURE, 1}, {F, D::TEXTURE, 2}, {F, D::FP16, 1}, {F, D::FP16, 2}, {F, D::FP16, 3}, {F, D::FP16, 4}}},
    };
    // Building's slots are not sorted by index (index 4 comes second), so each layout keeps its
    // own order and is compared exactly as written.
    for (const auto& c : cases) EXPECT_EQ(t.at(c.shader), c.slots) << c.shader;
    // Every scene's table starts from the same shared layouts.
    for (const auto& [name, layout] : app::sharedShadersUniforms()) EXPECT_EQ(t.at(name), layout) << name;
    // Each of these three shared layouts also appears unchanged under its own name in the Veltora
    // table, as the loop above checks.
    EXPECT_EQ(app::sharedShadersUniforms().size(), 3u);
}

}  // namespace
