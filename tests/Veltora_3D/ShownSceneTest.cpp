// The shown scene on the null device with a stand-in bundle: it loads, and its frames encode the
// bloom pass, its two blurs and the main pass, then allocate nothing once warm; the light pipeline
// encodes the same passes with one sample and nothing to resolve.
#include <gtest/gtest.h>

#include "AllocCounter.h"
#include "support/RendererHarness.h"
#include "support/ShownSceneBundle.h"
#include "veltora/VeltoraScene.h"

namespace {

// The stand-in bundle on the null device, and a 320 x 180 view set up as the shell sets it up.
struct ShownScene {
    ShownScene() {
        fixtures::shown::writeShownSceneBundle(bundle.root());
        mtl::setDefaultLibraryDirectory((bundle.root() / "shaders").string());
        fixtures::configureView(view);
    }
    fixtures::TempBundle bundle;
    fixtures::NullGpu gpu;
    mtk::HeadlessMTKView view{mtk::DrawableSize{320, 180}};
    std::shared_ptr<veltora::VeltoraScene> scene = std::make_shared<veltora::VeltoraScene>();
};

TEST(ShownSceneTest, LoadsAndRendersSteadyFramesWithoutAllocating) {
    ShownScene shown;
    auto& view = shown.view;
    auto renderer = fixtures::makeRenderer(view, shown.scene, "veltora");
    EXPECT_EQ(renderer->models.size(), 9u);
    EXPECT_EQ(renderer->textures.size(), 10u);
    EXPECT_EQ(renderer->samplers.size(), 10u);
    EXPECT_EQ(renderer->textures[2]->mipmapLevelCount(), 12u);
    EXPECT_EQ(renderer->textures[4]->textureType(), mtl::TextureType::TypeCube);
    view.draw();
    const auto& cb = *renderer->commandQueue->lastCommittedCommandBuffer();
    // The bloom pass, its blurs (twice with the additional blur), then the main pass.
    ASSERT_GE(cb.passes().size(), 4u);
    EXPECT_EQ(cb.passes()[0].label, "Blur pass bloom-objects RTT");
    EXPECT_EQ(cb.passes().back().label, "Main Render Encoder");
    EXPECT_TRUE(cb.errors().empty()) << cb.errors().front();
    EXPECT_EQ(renderer->blurredPassesCache.at(0)->width, 320);
    EXPECT_EQ(renderer->blurredPassesCache.at(0)->height, 180);
    for (int i = 0; i < 3; ++i) view.draw();
    alloc_counter::Scope scope;
    for (int i = 0; i < 10; ++i) view.draw();
    EXPECT_EQ(scope.allocations(), 0u);
    EXPECT_EQ(renderer->commandQueue->committedCount(), 14u);
}

TEST(ShownSceneTest, TheLightPipelineDrawsEveryPassWithOneSampleAndNothingToResolve) {
    ShownScene shown;
    auto& view = shown.view;
    auto renderer = app::SceneRenderer::make<app::VeltoraRenderer>(view, shown.scene, "veltora", app::RenderQuality::light);
    EXPECT_EQ(renderer->quality, app::RenderQuality::light);
    EXPECT_EQ(view.sampleCount(), 1u);
    view.draw();
    const auto& cb = *renderer->commandQueue->lastCommittedCommandBuffer();
    EXPECT_TRUE(cb.errors().empty()) << cb.errors().front();
    ASSERT_GE(cb.passes().size(), 4u);
    const auto& blur = *renderer->blurredPassesCache.at(0);
    EXPECT_EQ(blur.width, 160) << "the blur's target at half the size";
    EXPECT_EQ(blur.height, 90);
    EXPECT_EQ(blur.textureOffscreen, nullptr);
    for (const auto& pass : cb.passes()) {
        SCOPED_TRACE(pass.label);
        const auto& colour = pass.descriptor.colorAttachments[0];
        EXPECT_EQ(colour.texture->sampleCount(), 1u);
        EXPECT_EQ(colour.resolveTexture, nullptr);
        EXPECT_EQ(colour.storeAction, mtl::StoreAction::Store);
        if (pass.descriptor.depthAttachment.texture) {
            EXPECT_EQ(pass.descriptor.depthAttachment.texture->sampleCount(), 1u);
        }
    }
    EXPECT_EQ(cb.passes()[0].descriptor.colorAttachments[0].texture, blur.textureOffscreenBlurPass1);
    EXPECT_EQ(cb.passes().back().descriptor.colorAttachments[0].texture, view.presentedTexture());
    EXPECT_EQ(renderer->textureMsaa, nullptr);
    for (int i = 0; i < 3; ++i) view.draw();
    alloc_counter::Scope scope;
    for (int i = 0; i < 10; ++i) view.draw();
    EXPECT_EQ(scope.allocations(), 0u);
}

}  // namespace
