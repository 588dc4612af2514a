/*
 * Drives a renderer on the null Metal backend through frames and checks what each frame records:
 * the scene's viewport and timer callbacks, committed command buffers, encoded passes with their
 * descriptors and calls, and the renderer's targets and caches. Each test gives the scene its
 * commands first and then calls renderer() or frame(), which draws one frame. Later frames come
 * from view.draw(), and command objects changed between draws take effect on the next draw. The
 * fixture's view starts with a 64 x 48 drawable, and every expected size below follows from that.
 * The last test calls the free blur-target sizing function directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "AllocCounter.h"
#include "Veltora_3D/Utilities.h"
#include "support/NullRendererTest.h"

namespace {

using fixtures::NullRendererTest;
using mtl::CallKind;

// Adds command builders and a pass-label reader on top of the null-renderer fixture, so that tests
// can state a command tree in one expression.
class RendererFrameTest : public NullRendererTest {
public:
    // The id defaults to 0, so passes built without one share a cache entry (see
    // PassesWithOneIdShareTargetsSizedByTheFirst).
    std::shared_ptr<engine::BlurredPassCommand> blurredPass(const std::string& name, engine::CommandList children,
                                                            std::int32_t id = 0) {
        auto p = std::make_shared<engine::BlurredPassCommand>();
        p->name = name;
        // 180 is the shorter side of the blur targets; at the 64 x 48 viewport it gives the 240 x
        // 180 targets checked below.
        p->minSize = 180;
        p->id = id;
        p->commands = std::move(children);
        return p;
    }
    // The channels are stored as floats; the tests compare them with the double-valued
    // mtl::ClearColor of the pass, so they use values that floats hold exactly.
    std::shared_ptr<engine::ClearColorCommand> clearColour(float r, float g, float b, float a) {
        auto c = std::make_shared<engine::ClearColorCommand>();
        c->color = engine::Vec4(r, g, b, a);
        return c;
    }
    // The id picks which blurred pass's texture the quad shows, and the blending goes into the
    // quad's pipeline; quads are cached per id and blending object.
    std::shared_ptr<engine::DrawBlurredCommand> drawBlurred(std::int32_t id, std::shared_ptr<engine::Blending> b) {
        auto d = std::make_shared<engine::DrawBlurredCommand>();
        d->id = id;
        d->blending = std::move(b);
        return d;
    }
    // The labels come in encode order, so a comparison also checks the order of the passes.
    std::vector<std::string> passLabels() const {
        std::vector<std::string> labels;
        for (const auto& p : last().passes()) labels.push_back(p.label);
        return labels;
    }
};

// Shows that the viewport is reported only when the size changes, while the timer advances and one
// buffer is committed and presented on every frame.
TEST_F(RendererFrameTest, EachFrameTellsTheSceneSizeAndTimeAndCommitsOneBuffer) {
    setMainPass({});
    frame();
    EXPECT_EQ(scene->viewportCalls, 1);
    EXPECT_EQ(scene->viewportWidth, 64);
    EXPECT_EQ(scene->viewportHeight, 48);
    EXPECT_EQ(scene->timerCalls, 1);
    // Kept so the second frame's time can be checked not to run backwards.
    const double first = scene->lastFrameTime;
    auto& r = renderer();
    EXPECT_EQ(r.commandQueue->committedCount(), 1u);
    ASSERT_EQ(last().passes().size(), 1u);
    EXPECT_EQ(last().presentedDrawables().size(), 1u);
    view.draw();
    EXPECT_EQ(scene->viewportCalls, 1);  // unchanged size: no call
    EXPECT_EQ(scene->timerCalls, 2);
    EXPECT_GE(scene->lastFrameTime, first);
    EXPECT_EQ(r.commandQueue->committedCount(), 2u);
    EXPECT_EQ(view.presentedCount(), 2u);
}

// Without a drawable the frame still ticks the timer and commits its buffer, but it encodes no
// pass and presents nothing.
TEST_F(RendererFrameTest, FrameWithoutDrawableStillAdvancesAndCommits) {
    setMainPass({clearColour(1, 0, 0, 1)});
    // The renderer is built while the drawable is still available, so only the draw sees none.
    renderer();
    view.setDrawableAvailable(false);
    view.draw();
    EXPECT_EQ(scene->timerCalls, 1);
    EXPECT_EQ(renderer().commandQueue->committedCount(), 1u);
    EXPECT_EQ(last().passes().size(), 0u);
    EXPECT_EQ(last().presentedDrawables().size(), 0u);
}

// NaN, 3e9 and -3e9 cannot become an int (3e9 is past 2^31 - 1), so each frame keeps the 64-wide
// viewport without a viewport call, yet still runs: timerCalls is 1 + 3 = 4.
TEST_F(RendererFrameTest, SizesOutsideTheIntRangeLeaveTheViewportAlone) {
    setMainPass({});
    frame();
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), 3.0e9, -3.0e9}) {
        view.setDrawableSize({bad, 48});
        view.draw();
        EXPECT_EQ(scene->viewportWidth, 64) << bad;
    }
    EXPECT_EQ(scene->viewportCalls, 1);
    EXPECT_EQ(scene->timerCalls, 4);
}

// A width or height of zero, under one pixel or negative skips the whole frame: no viewport
// change, no timer tick and no commit. The counts stay at the first frame's 1 for every size.
TEST_F(RendererFrameTest, DrawableWithoutAreaSkipsTheFrame) {
    scene->projectEachFrame = true;
    setMainPass({});
    frame();
    auto& r = renderer();
    const mtk::DrawableSize sizes[] = {{0, 48}, {0.5, 48}, {0, 0}, {64, 0}, {-3, 48}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        view.setDrawableSize(size);
        view.draw();
        EXPECT_EQ(scene->viewportWidth, 64);
        EXPECT_EQ(scene->viewportHeight, 48);
        EXPECT_EQ(scene->viewportCalls, 1);
        EXPECT_EQ(scene->timerCalls, 1);
        EXPECT_EQ(r.commandQueue->committedCount(), 1u);
    }
    // A size with area brings the frames back: the width becomes 32, and the timer and commit
    // counts each reach 2.
    view.setDrawableSize({32, 48});
    view.draw();
    EXPECT_EQ(scene->viewportWidth, 32);
    EXPECT_EQ(scene->timerCalls, 2);
    EXPECT_EQ(r.commandQueue->committedCount(), 2u);
    EXPECT_EQ(last().presentedDrawables().size(), 1u);
}

// The main pass draws into the renderer's own 4-sample memoryless texture and resolves into the
// drawable's texture, clearing colour and depth. The command's clear colour reaches both the
// descriptor and the renderer.
TEST_F(RendererFrameTest, MainPassResolvesIntoTheDrawableFromItsOwnTarget) {
    setMainPass({clearColour(0.0f, 0.25f, 0.5f, 1.0f), std::make_shared<engine::ClearCommand>()});
    frame();
    auto& r = renderer();
    const auto& d = last().passes()[0].descriptor;
    const auto& c = d.colorAttachments[0];
    ASSERT_TRUE(r.textureMsaa);
    EXPECT_EQ(c.texture, r.textureMsaa);
    EXPECT_EQ(r.textureMsaa->label(), "Main pass RTT");
    EXPECT_EQ(r.textureMsaa->sampleCount(), 4u);
    EXPECT_EQ(r.textureMsaa->storageMode(), mtl::StorageMode::Memoryless);
    EXPECT_EQ(c.resolveTexture, view.presentedTexture());
    EXPECT_EQ(c.storeAction, mtl::StoreAction::MultisampleResolve);
    EXPECT_EQ(c.loadAction, mtl::LoadAction::Clear);
    EXPECT_EQ(c.clearColor, (mtl::ClearColor{0.0, 0.25, 0.5, 1.0}));
    EXPECT_EQ(r.clearColor, (mtl::ClearColor{0.0, 0.25, 0.5, 1.0}));
    EXPECT_EQ(d.depthAttachment.loadAction, mtl::LoadAction::Clear);
    ASSERT_TRUE(view.multisampleColorTexture());
    // In Metal, setPurgeableState(KeepCurrent) returns the current state without changing it, so
    // this reads that the view's own multisample texture was made volatile.
    EXPECT_EQ(view.multisampleColorTexture()->setPurgeableState(mtl::PurgeableState::KeepCurrent),
              mtl::PurgeableState::Volatile);
}

// A clear that follows a draw still sets the pass's clear colour, and the last clear wins,
// including one inside an enabled group: green here, not blue. The earlier draw is still encoded
// once.
TEST_F(RendererFrameTest, ClearsAfterADrawStillSetUpThePass) {
    auto color = addShader("Color");
    auto mesh = addMesh("m");
    setMainPass({draw(makeState(color), mesh), clearColour(0, 0, 1, 1),
                 std::make_shared<engine::GroupCommand>(true, clearColour(0, 1, 0, 1))});
    frame();
    ASSERT_EQ(last().passes().size(), 1u);
    EXPECT_EQ(last().passes()[0].descriptor.colorAttachments[0].clearColor, (mtl::ClearColor{0, 1, 0, 1}));
    EXPECT_EQ(count(0, CallKind::DrawIndexedPrimitives), 1u);
}

// A second draw at the same size reuses the multisample texture; a new size reports the viewport
// and remakes the texture at 100 x 50.
TEST_F(RendererFrameTest, ViewportChangeRemakesTheMultisampleTargetOnce) {
    setMainPass({});
    frame();
    auto first = renderer().textureMsaa;
    view.draw();
    EXPECT_EQ(renderer().textureMsaa, first);
    view.setDrawableSize({100, 50});
    view.draw();
    EXPECT_EQ(scene->viewportCalls, 2);
    EXPECT_EQ(scene->viewportWidth, 100);
    EXPECT_NE(renderer().textureMsaa, first);
    EXPECT_EQ(renderer().textureMsaa->width(), 100u);
    EXPECT_EQ(renderer().textureMsaa->height(), 50u);
}

// Disabled groups hide both their clears and their draws, and a disabled main pass makes no pass
// at all. One pass is left, cleared blue by the only visible clear.
TEST_F(RendererFrameTest, DisabledSubtreesAreHiddenFromEveryWalk) {
    auto color = addShader("Color");
    auto mesh = addMesh("m");
    auto hiddenClear = std::make_shared<engine::GroupCommand>(false, clearColour(1, 1, 1, 1));
    auto hiddenDraws = std::make_shared<engine::GroupCommand>(false, draw(makeState(color), mesh));
    auto hiddenPass = std::make_shared<engine::MainPassCommand>(false, draw(makeState(color), mesh));
    auto pass = setMainPass({hiddenClear, hiddenDraws, clearColour(0, 0, 1, 1)});
    // Added after setMainPass, so the disabled pass comes second in the scene's top-level list.
    scene->commands.push_back(hiddenPass);
    frame();
    ASSERT_EQ(last().passes().size(), 1u);
    EXPECT_EQ(count(0, CallKind::DrawIndexedPrimitives), 0u);
    EXPECT_EQ(last().passes()[0].descriptor.colorAttachments[0].clearColor, (mtl::ClearColor{0, 0, 1, 1}));
}

// At top level, with no main pass around them, draws and clears encode nothing, and the renderer's
// clear colour keeps the red it had before.
TEST_F(RendererFrameTest, DrawsAndClearsOutsideAPassDoNothing) {
    auto color = addShader("Color");
    auto mesh = addMesh("m");
    scene->commands = {draw(makeState(color), mesh), clearColour(1, 1, 1, 1),
                       std::make_shared<engine::GroupCommand>(true, draw(makeState(color), mesh))};
    frame();
    EXPECT_EQ(last().passes().size(), 0u);
    EXPECT_EQ(renderer().clearColor, (mtl::ClearColor{1.0, 0.0, 0.0, 1.0}));
}

// A blurred pass inside a main pass makes no targets of its own: its clear and draw act on the
// main pass, and the blur cache stays empty.
TEST_F(RendererFrameTest, NestedBlurredPassDrawsAsAGroupIntoTheMainPass) {
    auto color = addShader("Color");
    auto mesh = addMesh("m");
    auto nested = blurredPass("nested", {clearColour(0, 1, 0, 1), draw(makeState(color), mesh)});
    setMainPass({nested});
    frame();
    ASSERT_EQ(last().passes().size(), 1u);
    EXPECT_EQ(count(0, CallKind::DrawIndexedPrimitives), 1u);
    EXPECT_EQ(last().passes()[0].descriptor.colorAttachments[0].clearColor, (mtl::ClearColor{0, 1, 0, 1}));
    EXPECT_TRUE(renderer().blurredPassesCache.empty());
}

// A top-level blurred pass renders its children offscreen, blurs them horizontally and then
// vertically, and a later DrawBlurredCommand shows the result as a quad in the main pass. The
// passes come in that order.
TEST_F(RendererFrameTest, BlurredPassRendersBlursAndIsDrawnByAQuad) {
    auto color = addShader("Color");
    auto mesh = addMesh("m");
    auto bloom = blurredPass("bloom-objects", {clearColour(0, 0, 0, 1), draw(makeState(color), mesh)});
    // The brightness reaches both blur passes, as bytes at fragment index 2.
    bloom->brightness = 0.5f;
    auto additive = std::make_shared<engine::Blending>();
    additive->enabled = true;
    additive->sourceFactorColor = additive->destinationFactorColor = engine::BlendingFactor::ONE;
    scene->commands = {bloom, std::make_shared<engine::MainPassCommand>(true, drawBlurred(0, additive))};
    frame();
    EXPECT_EQ(passLabels(), (std::vector<std::string>{"Blur pass bloom-objects RTT", "Blur pass bloom-objects blur 1",
                                                      "Blur pass bloom-objects blur 2", "Main Render Encoder"}));
    auto& r = renderer();
    ASSERT_EQ(r.blurredPassesCache.size(), 1u);
    auto& blur = *r.blurredPassesCache.at(0);
    // 64 / 48 gives 4/3. The shorter side, the height, takes minSize 180, and the width is 180 x
    // 4/3 = 240.
    EXPECT_EQ(blur.width, 240);  // 64 x 48 viewport: aspect 4/3, shorter side 180
    EXPECT_EQ(blur.height, 180);
    EXPECT_EQ(blur.textureOffscreenBlurPass1->label(), "Blur pass bloom-objects tex1");
    EXPECT_EQ(blur.textureOffscreenBlurPass2->label(), "Blur pass bloom-objects tex2");
    EXPECT_EQ(blur.textureDepth->label(), "Blur pass bloom-objects depth");
    EXPECT_EQ(blur.textureOffscreen->label(), "Blur pass bloom-objects RTT");
    // The pass keeps the default kernel, so its four-tap pipeline is the one in use. That pipeline
    // has one sample and no depth attachment, unlike the main pass.
    EXPECT_EQ(blur.pipelineStateWithDepthBlur4->renderPipelineState->label(), "Blur Pass bloom-objects PipelineState");
    EXPECT_EQ(blur.pipelineStateWithDepthBlur4->renderPipelineState->descriptor().rasterSampleCount, 1u);
    EXPECT_EQ(blur.pipelineStateWithDepthBlur4->renderPipelineState->descriptor().depthAttachmentPixelFormat,
              mtl::PixelFormat::Invalid);
    // The direction is left from the last blur written, the vertical one.
    EXPECT_EQ(blur.bufferDirection, (std::array<float, 2>{0.0f, 1.0f}));
    EXPECT_EQ(r.activeBlurredPass.get(), &blur);

    // The children's pass resolves into tex1; blur 1 reads tex1 into tex2, blur 2 reads tex2 into tex1.
    const auto passes = last().passes();
    EXPECT_EQ(passes[0].descriptor.colorAttachments[0].resolveTexture, blur.textureOffscreenBlurPass1);
    EXPECT_EQ(passes[0].descriptor.colorAttachments[0].clearColor, (mtl::ClearColor{0, 0, 0, 1}));
    EXPECT_EQ(passes[1].descriptor.colorAttachments[0].texture, blur.textureOffscreenBlurPass2);
    EXPECT_EQ(passes[2].descriptor.colorAttachments[0].texture, blur.textureOffscreenBlurPass1);
    // Each blur pass samples the other texture, draws a four-vertex triangle strip and sets two
    // fragment byte blocks: the direction as two floats at index 1, then the brightness as one
    // float at index 2. Pass 1 runs along x (1, 0) and pass 2 along y (0, 1).
    for (std::size_t p : {1u, 2u}) {
        SCOPED_TRACE(p);
        auto calls = callsOfPass(p);
        std::vector<mtl::RecordedCall> bytes;
        for (const auto& c : calls) {
            if (c.kind == CallKind::SetFragmentBytes) bytes.push_back(c);
            if (c.kind == CallKind::SetFragmentTexture) {
                EXPECT_EQ(c.texture, p == 1 ? blur.textureOffscreenBlurPass1 : blur.textureOffscreenBlurPass2);
            }
            if (c.kind == CallKind::SetRenderPipelineState) {
                EXPECT_EQ(c.pipelineState, blur.pipelineStateWithDepthBlur4->renderPipelineState);
            }
            if (c.kind == CallKind::DrawPrimitives) {
                EXPECT_EQ(c.primitiveType, mtl::PrimitiveType::TriangleStrip);
                EXPECT_EQ(c.vertexCount, 4u);
            }
        }
        ASSERT_EQ(bytes.size(), 2u);
        float direction[2], brightness;
        // The direction takes 8 bytes (two floats) and the brightness 4 bytes (one float).
        std::memcpy(direction, last().bytes(bytes[0]).data(), 8);
        std::memcpy(&brightness, last().bytes(bytes[1]).data(), 4);
        EXPECT_EQ(bytes[0].index, 1u);
        EXPECT_EQ(bytes[1].index, 2u);
        EXPECT_EQ(direction[0], p == 1 ? 1.0f : 0.0f);
        EXPECT_EQ(direction[1], p == 1 ? 0.0f : 1.0f);
        EXPECT_EQ(brightness, 0.5f);
    }
    // The quad in the main pass shows tex1 with the command's blending.
    auto mainCalls = callsOfPass(3);
    bool drewQuad = false;
    for (const auto& c : mainCalls) {
        if (c.kind == CallKind::SetFragmentTexture) {
            EXPECT_EQ(c.texture, blur.textureOffscreenBlurPass1);
        }
        if (c.kind == CallKind::SetRenderPipelineState) {
            EXPECT_TRUE(c.pipelineState->descriptor().colorAttachments[0].blendingEnabled);
            EXPECT_EQ(c.pipelineState->descriptor().rasterSampleCount, 4u);
        }
        drewQuad = drewQuad || (c.kind == CallKind::DrawPrimitives && c.vertexCount == 4);
    }
    EXPECT_TRUE(drewQuad);
}

// One pass object is redrawn for each case. The kernel and the additional-blur flag are changed
// between draws, and the pipelines that the blur passes bind are read back. KERNEL_5 uses the
// plain GaussianBlur shader. The additional blur adds a horizontal and a vertical pass with kernel
// 2.
TEST_F(RendererFrameTest, KernelsAndTheAdditionalBlur) {
    struct Case {
        engine::BlurSize size;
        bool additional;
        std::vector<std::string> pipelines;  // the shader of each blur pass in order
    } cases[] = {
        {engine::BlurSize::KERNEL_5, false, {"GaussianBlur", "GaussianBlur"}},
        {engine::BlurSize::KERNEL_4, false, {"GaussianBlur4", "GaussianBlur4"}},
        {engine::BlurSize::KERNEL_3, false, {"GaussianBlur3", "GaussianBlur3"}},
        {engine::BlurSize::KERNEL_2, true, {"GaussianBlur2", "GaussianBlur2", "GaussianBlur2", "GaussianBlur2"}},
        {engine::BlurSize::KERNEL_3, true, {"GaussianBlur3", "GaussianBlur3", "GaussianBlur2", "GaussianBlur2"}},
    };
    // With no children and no main pass, pass 0 is the blurred pass's own render, and every later
    // pass is a blur pass.
    auto pass = blurredPass("p", {});
    scene->commands = {pass};
    frame();
    for (const auto& c : cases) {
        pass->blurSize = c.size;
        pass->additionalBlur = c.additional;
        pass->brightness = 0.75f;
        view.draw();
        std::vector<std::string> used;
        std::vector<float> brightness;
        // Starts at 1 to skip the children's pass.
        for (std::size_t p = 1; p < last().passes().size(); ++p)
            for (const auto& call : callsOfPass(p)) {
                if (call.kind == CallKind::SetRenderPipelineState)
                    used.push_back(call.pipelineState->descriptor().vertexFunction->name().substr(12));
                if (call.kind == CallKind::SetFragmentBytes && call.index == 2) {
                    float b;
                    std::memcpy(&b, last().bytes(call).data(), 4);
                    brightness.push_back(b);
                }
            }
        EXPECT_EQ(used, c.pipelines) << engine::name(c.size);
        // The pass's brightness goes to both directions of its blur; the additional blur has 1.
        std::vector<float> expected = {0.75f, 0.75f};
        if (c.additional) expected.insert(expected.end(), {1.0f, 1.0f});
        EXPECT_EQ(brightness, expected) << engine::name(c.size);
    }
}

// Two passes with id 0 share one cache entry. It is named and sized by the first: minSize 100 at
// 4/3 gives a height of 100 and a width of 133.
TEST_F(RendererFrameTest, PassesWithOneIdShareTargetsSizedByTheFirst) {
    auto a = blurredPass("first", {});
    a->minSize = 100;
    auto b = blurredPass("second", {});
    b->minSize = 300;
    scene->commands = {a, b};
    frame();
    auto& r = renderer();
    ASSERT_EQ(r.blurredPassesCache.size(), 1u);
    EXPECT_EQ(r.blurredPassesCache.at(0)->height, 100);
    EXPECT_EQ(r.blurredPassesCache.at(0)->name, "first");
    // The drawable turns portrait, yet the entry keeps the width from its first sizing.
    view.setDrawableSize({48, 64});
    view.draw();
    EXPECT_EQ(r.blurredPassesCache.at(0)->width, 133);  // sized once
}

// The viewport height is set to 0 on the scene directly, and a NaN width keeps the drawable from
// changing it. The frame still runs (timer 1), but the blurred pass makes no target and no pass
// becomes active. A normal size then makes the 240-wide target.
TEST_F(RendererFrameTest, BlurredPassAtViewportHeightZeroMakesNoTarget) {
    auto pass = blurredPass("p", {});
    scene->commands = {pass, std::make_shared<engine::MainPassCommand>(true, drawBlurred(0, engine::BLENDING_NONE()))};
    renderer();
    scene->viewportWidth = 64;
    scene->viewportHeight = 0;
    view.setDrawableSize({std::numeric_limits<double>::quiet_NaN(), 48});  // leaves the viewport as it is
    view.draw();
    EXPECT_EQ(scene->timerCalls, 1);
    auto& r = renderer();
    EXPECT_TRUE(r.blurredPassesCache.empty());
    EXPECT_FALSE(r.activeBlurredPass);
    view.setDrawableSize({64, 48});
    view.draw();
    ASSERT_EQ(r.blurredPassesCache.size(), 1u);
    EXPECT_EQ(r.blurredPassesCache.at(0)->width, 240);
}

// Quads are cached per (id, blending object). bloom and again share the additive blending, so two
// entries serve three draws, and the pipelines bound follow each draw's own blending.
TEST_F(RendererFrameTest, QuadsAreKeyedByIdAndBlending) {
    auto additive = std::make_shared<engine::Blending>();
    additive->enabled = true;
    additive->sourceFactorColor = additive->destinationFactorColor = engine::BlendingFactor::ONE;
    auto bloom = drawBlurred(0, additive);
    auto plain = drawBlurred(0, engine::BLENDING_NONE());
    auto again = drawBlurred(0, additive);
    scene->commands = {blurredPass("p", {}), std::make_shared<engine::MainPassCommand>(true, bloom, plain, again)};
    frame();
    auto& r = renderer();
    ASSERT_EQ(r.fullscreenQuadsCache.size(), 2u);
    std::vector<bool> blended;
    for (const auto& c : callsOfPass(3))
        if (c.kind == CallKind::SetRenderPipelineState)
            blended.push_back(c.pipelineState->descriptor().colorAttachments[0].blendingEnabled);
    EXPECT_EQ(blended, (std::vector<bool>{true, false, true}));
    // The entry for the shared key keeps the command that made it, the first one drawn.
    EXPECT_EQ(r.fullscreenQuadsCache.at({0, additive}).command, bloom);  // made for the first one drawn
}

// A blurred draw with no blurred pass before it draws nothing and makes no quad. Only the winding
// call that every encoder gets is recorded.
TEST_F(RendererFrameTest, BlurredDrawBeforeAnyBlurredPassDrawsNothing) {
    setMainPass({drawBlurred(0, engine::BLENDING_NONE())});
    frame();
    EXPECT_EQ(last().passes().size(), 1u);
    EXPECT_EQ(callsOfPass(0).size(), 1u);  // the encoder's winding only
    EXPECT_TRUE(renderer().fullscreenQuadsCache.empty());
}

// The library lacks the quad shader and the kernels 3 and 2. With the default kernel the four
// passes still run, but the quad entry has no pipeline, so the main pass records only its winding
// call.
TEST_F(RendererFrameTest, MissingQuadOrBlurShadersDrawNothing) {
    libraryNames = {"Vignette", "GaussianBlur", "GaussianBlur4"};  // no quad, no kernels 3 and 2
    auto pass = blurredPass("p", {});
    scene->commands = {pass, std::make_shared<engine::MainPassCommand>(true, drawBlurred(0, engine::BLENDING_NONE()))};
    frame();
    auto& r = renderer();
    ASSERT_EQ(last().passes().size(), 4u);
    EXPECT_EQ(callsOfPass(3).size(), 1u);  // the quad has no pipeline: nothing drawn
    ASSERT_EQ(r.fullscreenQuadsCache.size(), 1u);
    EXPECT_FALSE(r.fullscreenQuadsCache.begin()->second.pipelineStateWithDepth.has_value());
    EXPECT_FALSE(r.blurredPassesCache.at(0)->pipelineStateWithDepthBlur3.has_value());
    EXPECT_FALSE(r.blurredPassesCache.at(0)->pipelineStateWithDepthBlur2.has_value());
    // A kernel whose pipeline is missing: the pass is left out and nothing shows a stale image.
    pass->blurSize = engine::BlurSize::KERNEL_3;
    view.draw();
    EXPECT_EQ(last().passes().size(), 1u);
    EXPECT_FALSE(r.activeBlurredPass);
}

// After two warm-up frames, five more frames of a scene using every command kind make no heap
// allocation that the counter sees.
TEST_F(RendererFrameTest, SteadyFramesAllocateNothing) {
    auto color = addShader("Color");
    auto diffuse = addShader("Diffuse");
    auto mesh = addMesh("m");
    auto tex = addAstcTexture("t");
    auto vignette = std::make_shared<engine::VignetteCommand>();
    auto bloom = blurredPass("bloom", {draw(makeState(color), mesh, {floats(std::vector<float>(16)), floats({1, 1, 1, 1})})});
    scene->commands = {bloom, std::make_shared<engine::MainPassCommand>(
                                  true, clearColour(0, 0, 0, 1), std::make_shared<engine::ClearCommand>(),
                                  draw(makeState(diffuse), mesh, {floats(std::vector<float>(16)), texture(tex)}),
                                  drawBlurred(0, engine::BLENDING_NONE()), vignette)};
    frame();
    view.draw();
    alloc_counter::Scope scope;
    for (int i = 0; i < 5; ++i) view.draw();
    EXPECT_EQ(scope.allocations(), 0u);
}

// Extra views share the renderer. In one round each view draws once at one shared time, each with
// its own viewport. The main view's targets and blur entry come back after the other views draw.
TEST_F(RendererFrameTest, FurtherViewsDrawTheSceneOncePerRoundEachAtItsOwnSizeAndTargets) {
    scene->commands = {blurredPass("bloom", {}), std::make_shared<engine::MainPassCommand>(true, clearColour(0, 0, 0, 1))};
    frame();
    auto& r = renderer();
    const auto mainMsaa = r.textureMsaa;
    const auto mainBlur = r.blurredPassesCache.at(0);
    mtk::HeadlessMTKView wide{mtk::DrawableSize{200, 50}};
    mtk::HeadlessMTKView tall{mtk::DrawableSize{30, 90}};
    r.addView(wide);
    r.addView(tall);
    // Adding a view that is already added does not count it again.
    r.addView(wide);  // once is enough
    EXPECT_EQ(r.extraViewCount(), 2u);
    EXPECT_EQ(wide.device(), r.device);
    // Extra views get the renderer's device and its sample count, so the pipelines built for the
    // main view fit their passes.
    EXPECT_EQ(wide.sampleCount(), view.sampleCount()) << "the pipeline's samples";

    // A round: each view once, one time for all, each its own viewport when it draws.
    view.draw();
    const double round = scene->lastFrameTime;
    wide.draw();
    EXPECT_EQ(scene->viewportWidth, 200);
    EXPECT_EQ(scene->lastFrameTime, round);
    tall.draw();
    EXPECT_EQ(scene->viewportHeight, 90);
    EXPECT_EQ(scene->lastFrameTime, round);
    EXPECT_EQ(wide.presentedCount(), 1u);
    EXPECT_EQ(tall.presentedCount(), 1u);
    EXPECT_EQ(r.textureMsaa, mainMsaa) << "the main view's targets are back after the others drew";
    EXPECT_EQ(r.blurredPassesCache.at(0), mainBlur);

    // A view drawing again starts the next round; a covered view (the main one here) holds none back.
    wide.draw();
    const double next = scene->lastFrameTime;
    EXPECT_GE(next, round);
    tall.draw();
    EXPECT_EQ(scene->lastFrameTime, next);
    wide.draw();
    EXPECT_GE(scene->lastFrameTime, next);

    // These rounds let the null queue's storage grow to what three views need, before the counting
    // scope opens.
    for (int i = 0; i < 3; ++i) {  // the null queue's storage warms up to three views in turn
        view.draw();
        wide.draw();
        tall.draw();
    }
    alloc_counter::Scope scope;
    for (int i = 0; i < 3; ++i) {
        view.draw();
        wide.draw();
        tall.draw();
    }
    EXPECT_EQ(scope.allocations(), 0u) << "steady rounds allocate nothing";

    // Removing a view clears its delegate, and destroying the renderer clears the delegates of the
    // views still added.
    r.removeView(tall);
    EXPECT_EQ(tall.delegate(), nullptr);
    renderer_.reset();
    EXPECT_EQ(wide.delegate(), nullptr) << "the renderer's end lets every view go";
}

// The shorter side gets minSize, and the longer one gets minSize times the aspect (or divided by
// it when the aspect is below 1). For example, 180 x 16/9 = 320 and 180 x 1.75 = 315. An infinite
// or NaN aspect falls back to a square.
TEST(GaussianBlurSizeTest, ShorterSideIsTheMinimumSize) {
    struct Case {
        std::int32_t minSize;
        float aspect;
        std::int32_t w, h;
    } cases[] = {
        {180, 16.0f / 9.0f, 320, 180},
        {180, 9.0f / 16.0f, 180, 320},
        {180, 1.0f, 180, 180},
        {180, 1.7f, 306, 180},
        {180, 1.75f, 315, 180},
        {180, std::numeric_limits<float>::infinity(), 180, 180},
        {180, std::numeric_limits<float>::quiet_NaN(), 180, 180},
    };
    for (const auto& c : cases) {
        auto s = app::blurTargetSize(c.minSize, c.aspect);
        EXPECT_EQ(s.width, c.w) << c.aspect;
        EXPECT_EQ(s.height, c.h) << c.aspect;
    }
}

}  // namespace
