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
    EXPECT_EQ(t.at("PointSpriteColored"), t.at("PointSpritesColored"));
    EXPECT_EQ(t.at("Building").size(), 12u);
    EXPECT_EQ(&app::veltoraShadersUniforms(), &t);
}

TEST(ShaderUniformsTest, SceneLayoutsBeginWithTheMatrixSlot) {
    const Uniform mvp{UniformType::VERTEX, UniformDataType::FP32, 1};
    for (const auto& [name, layout] : app::veltoraShadersUniforms()) {
        if (name == "Vignette" || name == "FullscreenQuad") continue;
        ASSERT_FALSE(layout.empty()) << name;
        EXPECT_EQ(layout[0], mvp) << name;
    }
    EXPECT_EQ(app::colorUniforms()[1], (Uniform{UniformType::FRAGMENT, UniformDataType::FP16, 1}));
    EXPECT_EQ(app::fullscreenQuadUniforms().size(), 1u);
    EXPECT_EQ(app::vignetteUniforms()[1].toString(), "Uniform(type=VERTEX, dataType=FP16, index=2)");
}

}  // namespace
