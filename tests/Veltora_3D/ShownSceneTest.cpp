// The shown scene on the null device with a stand-in bundle: it loads, and its frames encode the
// bloom pass, its two blurs and the main pass, then allocate nothing once warm.
#include <gtest/gtest.h>

#include "AllocCounter.h"
#include "support/RendererHarness.h"
#include "support/ShownSceneBundle.h"
#include "veltora/VeltoraScene.h"

namespace {

TEST(ShownSceneTest, LoadsAndRendersSteadyFramesWithoutAllocating) {
    fixtures::TempBundle bundle;
    fixtures::shown::writeShownSceneBundle(bundle.root());
    mtl::setDefaultLibraryDirectory((bundle.root() / "shaders").string());
    fixtures::NullGpu gpu;
    mtk::HeadlessMTKView view(mtk::DrawableSize{320, 180});
    fixtures::configureView(view);
    auto scene = std::make_shared<veltora::VeltoraScene>();
    auto renderer = fixtures::makeRenderer(view, scene, "veltora");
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

}  // namespace
