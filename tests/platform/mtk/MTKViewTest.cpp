// The view on the null device: its properties, the shape of its render pass descriptor, frames
// without a drawable, size changes, and that a steady frame allocates nothing.

#include "platform/mtk/HeadlessMTKView.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "AllocCounter.h"
#include "platform/mtl/Device.h"

namespace {

using mtk::DrawableSize;
using mtk::HeadlessMTKView;
using mtk::MTKView;

// Records what the view asked of it; a frame fetches the drawable and descriptor like a renderer.
struct RecordingDelegate : mtk::MTKViewDelegate {
    // Counts drawInMTKView calls; tests compare it with the number of draw() calls, and of step()
    // calls that drew, that reached this delegate.
    int frames = 0;
    // Every size passed to drawableSizeWillChange, in order, so a test can check that setting the
    // same size twice adds no second entry.
    std::vector<DrawableSize> sizes;
    // The last frame's drawable and descriptor, held past the frame so tests can compare
    // identities across frames; each frame overwrites both, with nullptr when the view had none.
    std::shared_ptr<mtl::Drawable> drawable;
    std::shared_ptr<mtl::RenderPassDescriptor> descriptor;
    void drawInMTKView(MTKView& view) override {
        ++frames;
        drawable = view.currentDrawable();
        descriptor = view.currentRenderPassDescriptor();
    }
    void drawableSizeWillChange(MTKView&, DrawableSize size) override { sizes.push_back(size); }
};

// The configuration the scene view host gives its view.
void configureAsHost(MTKView& view, const std::shared_ptr<mtl::Device>& device) {
    // With a depth format and 4 samples, the descriptor gets a multisample colour texture that
    // resolves into the drawable, plus a memoryless depth texture; these are the values the
    // refused-settings test expects to be kept.
    view.setDevice(device);
    view.setDepthStencilPixelFormat(mtl::PixelFormat::Depth32Float);
    view.setDepthStencilStorageMode(mtl::StorageMode::Memoryless);
    view.setSampleCount(4);
    view.setPreferredFramesPerSecond(30);
    view.setPaused(false);
}

// Each test gets its own null device, a 320x200 view and a recording delegate; the view has no
// device until a test calls setDevice or configureAsHost, and without one it makes no drawable.
class MTKViewTest : public testing::Test {
protected:
    std::shared_ptr<mtl::Device> device = mtl::createNullDevice();
    // 320x200 is the size that the texture width and height checks below expect.
    HeadlessMTKView view{DrawableSize{320, 200}};
    RecordingDelegate delegate;
    // The view keeps only a pointer to the delegate, which is a member of the fixture.
    void SetUp() override { view.setDelegate(&delegate); }
};

// Above the display's refresh rate the view runs at that rate, 60 where it is unknown (a view
// without a display); 0 or a negative rate is the default.
TEST_F(MTKViewTest, FrameRateIsBoundedByTheDisplayAndDefaultsBelowOne) {
    // set is the value passed in, preferred is what preferredFramesPerSecond reads back, and runs
    // is the effective rate; the headless view has no display, so the cap is 60, e.g. 61 reads
    // back 61 but runs at 60.
    struct Case {
        int set;
        int preferred;
        int runs;
    };
    const Case cases[] = {{20, 20, 20}, {60, 60, 60}, {61, 61, 60}, {1000, 1000, 60}, {INT_MAX, INT_MAX, 60},
                          {0, 60, 60},  {-20, 60, 60}, {INT_MIN, 60, 60}};
    for (const Case& c : cases) {
        // Resetting to 30 first ensures that a case expecting 60 got it from its own set call, not
        // from the previous case.
        view.setPreferredFramesPerSecond(30);
        view.setPreferredFramesPerSecond(c.set);
        EXPECT_EQ(view.preferredFramesPerSecond(), c.preferred) << c.set;
        EXPECT_EQ(view.framesPerSecond(), c.runs) << c.set;
    }
    // Out-of-range rates are clamped or defaulted without an error, unlike the refused settings in
    // the next test.
    EXPECT_EQ(view.lastError(), "");
}

TEST_F(MTKViewTest, StartsWithTheUsualDefaults) {
    HeadlessMTKView fresh;
    EXPECT_EQ(fresh.device(), nullptr);
    EXPECT_EQ(fresh.colorPixelFormat(), mtl::PixelFormat::BGRA8Unorm);
    EXPECT_EQ(fresh.depthStencilPixelFormat(), mtl::PixelFormat::Invalid);
    EXPECT_EQ(fresh.depthStencilStorageMode(), mtl::StorageMode::Private);
    EXPECT_EQ(fresh.sampleCount(), 1u);
    EXPECT_EQ(fresh.preferredFramesPerSecond(), 60);
    EXPECT_FALSE(fresh.isPaused());
    EXPECT_TRUE(fresh.framebufferOnly());
    EXPECT_EQ(fresh.delegate(), nullptr);
    EXPECT_EQ(fresh.drawableSize(), (DrawableSize{0, 0}));
    EXPECT_EQ(fresh.clearColor(), (mtl::ClearColor{0, 0, 0, 1}));
    EXPECT_EQ(fresh.clearDepth(), 1.0);
    EXPECT_EQ(fresh.lastError(), "");
}

// Configuring first gives Depth32Float, Memoryless and 4 samples, which are the values each
// refusal below must keep.
TEST_F(MTKViewTest, RefusedSettingsKeepThePreviousValueAndSayWhy) {
    configureAsHost(view, device);
    view.setColorPixelFormat(mtl::PixelFormat::Depth32Float);
    EXPECT_EQ(view.colorPixelFormat(), mtl::PixelFormat::BGRA8Unorm);
    EXPECT_EQ(view.lastError(), "colorPixelFormat Depth32Float is not a colour-renderable format; kept BGRA8Unorm");
    // A compressed format is refused as a colour format too; only the kept value is checked here.
    view.setColorPixelFormat(mtl::PixelFormat::ASTC_4x4_LDR);
    EXPECT_EQ(view.colorPixelFormat(), mtl::PixelFormat::BGRA8Unorm);
    view.setDepthStencilPixelFormat(mtl::PixelFormat::RGBA8Unorm);
    EXPECT_EQ(view.depthStencilPixelFormat(), mtl::PixelFormat::Depth32Float);
    EXPECT_EQ(view.lastError(), "depthStencilPixelFormat RGBA8Unorm is not a depth format; kept Depth32Float");
    view.setDepthStencilStorageMode(mtl::StorageMode::Managed);
    EXPECT_EQ(view.depthStencilStorageMode(), mtl::StorageMode::Memoryless);
    // A sample count of 0 is refused; the message names both the refused and the kept count.
    view.setSampleCount(0);
    EXPECT_EQ(view.sampleCount(), 4u);
    EXPECT_EQ(view.lastError(), "sampleCount 0 is invalid; kept 4");

    // Accepted changes: RGBA16Float can be rendered to, and Invalid is allowed for depth, which is
    // also a fresh view's default.
    view.setColorPixelFormat(mtl::PixelFormat::RGBA16Float);
    EXPECT_EQ(view.colorPixelFormat(), mtl::PixelFormat::RGBA16Float);
    view.setDepthStencilPixelFormat(mtl::PixelFormat::Invalid);
    EXPECT_EQ(view.depthStencilPixelFormat(), mtl::PixelFormat::Invalid);
}

TEST_F(MTKViewTest, MultisampleDescriptorResolvesIntoTheDrawableOverAMemorylessDepth) {
    configureAsHost(view, device);
    view.setClearColor({0.1, 0.2, 0.3, 0.4});
    view.setClearDepth(0.5);
    // The clear values are set before the frame, so the descriptor built for it carries them.
    view.draw();
    ASSERT_EQ(delegate.frames, 1);
    ASSERT_NE(delegate.drawable, nullptr);
    ASSERT_NE(delegate.descriptor, nullptr);

    // The drawable's texture is single-sampled at the view's 320x200 and is the target the
    // multisample colour is resolved into.
    const auto target = delegate.drawable->texture();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->textureType(), mtl::TextureType::Type2D);
    EXPECT_EQ(target->pixelFormat(), mtl::PixelFormat::BGRA8Unorm);
    EXPECT_EQ(target->width(), 320u);
    EXPECT_EQ(target->height(), 200u);
    EXPECT_EQ(target->sampleCount(), 1u);
    // framebufferOnly defaults to true, giving render-target usage alone; setting it false adds
    // shader read, as a later test shows.
    EXPECT_EQ(target->usage(), mtl::TextureUsageRenderTarget);  // framebuffer only

    // The pass draws into the view's own 4-sample texture, of the same format and size as the
    // drawable, and its MultisampleResolve store writes the result into the drawable.
    const auto& color = delegate.descriptor->colorAttachments[0];
    ASSERT_NE(color.texture, nullptr);
    EXPECT_EQ(color.texture, view.multisampleColorTexture());
    EXPECT_EQ(color.texture->textureType(), mtl::TextureType::Type2DMultisample);
    EXPECT_EQ(color.texture->pixelFormat(), mtl::PixelFormat::BGRA8Unorm);
    EXPECT_EQ(color.texture->sampleCount(), 4u);
    EXPECT_EQ(color.texture->width(), 320u);
    EXPECT_EQ(color.texture->height(), 200u);
    EXPECT_EQ(color.resolveTexture, target);
    EXPECT_EQ(color.loadAction, mtl::LoadAction::Clear);
    EXPECT_EQ(color.storeAction, mtl::StoreAction::MultisampleResolve);
    EXPECT_EQ(color.clearColor, (mtl::ClearColor{0.1, 0.2, 0.3, 0.4}));

    // Depth matches the colour's 4 samples and size, is cleared to the set 0.5 and is not stored
    // (DontCare).
    const auto& depth = delegate.descriptor->depthAttachment;
    ASSERT_NE(depth.texture, nullptr);
    EXPECT_EQ(depth.texture, view.depthStencilTexture());
    EXPECT_EQ(depth.texture->pixelFormat(), mtl::PixelFormat::Depth32Float);
    EXPECT_EQ(depth.texture->storageMode(), mtl::StorageMode::Memoryless);
    EXPECT_EQ(depth.texture->sampleCount(), 4u);
    EXPECT_EQ(depth.texture->width(), 320u);
    EXPECT_EQ(depth.loadAction, mtl::LoadAction::Clear);
    EXPECT_EQ(depth.storeAction, mtl::StoreAction::DontCare);
    EXPECT_EQ(depth.clearDepth, 0.5);
}

// With only a device set, sample count 1 and depth format Invalid make colour go straight into the
// drawable with Store; there is no resolve and no depth, and neither transient texture is made.
TEST_F(MTKViewTest, SingleSampleDescriptorDrawsStraightIntoTheDrawable) {
    view.setDevice(device);
    view.draw();
    ASSERT_NE(delegate.descriptor, nullptr);
    const auto& color = delegate.descriptor->colorAttachments[0];
    EXPECT_EQ(color.texture, delegate.drawable->texture());
    EXPECT_EQ(color.resolveTexture, nullptr);
    EXPECT_EQ(color.storeAction, mtl::StoreAction::Store);
    EXPECT_EQ(delegate.descriptor->depthAttachment.texture, nullptr);
    EXPECT_EQ(view.multisampleColorTexture(), nullptr);
    EXPECT_EQ(view.depthStencilTexture(), nullptr);
}

// The descriptor is the renderer's to change within the frame (it swaps in its own multisample
// target); the next frame starts from the view's own shape again, on the same objects.
TEST_F(MTKViewTest, FrameObjectsAreStableWithinAFrameAndReusedAcrossFrames) {
    configureAsHost(view, device);
    // Checks that repeated calls within one frame return the same drawable and descriptor, and
    // that an edit to the descriptor is visible through currentRenderPassDescriptor, so the view
    // hands out one shared object.
    struct SwappingDelegate : RecordingDelegate {
        std::shared_ptr<mtl::Texture> ownTarget;
        std::shared_ptr<mtl::Texture> seenAtStart;
        void drawInMTKView(MTKView& view) override {
            RecordingDelegate::drawInMTKView(view);
            EXPECT_EQ(view.currentDrawable(), drawable);
            EXPECT_EQ(view.currentRenderPassDescriptor(), descriptor);
            // Records the attachment's texture before the swap; after the second frame it must be
            // the view's multisample texture again, not ownTarget left over from the first frame.
            seenAtStart = descriptor->colorAttachments[0].texture;
            descriptor->colorAttachments[0].texture = ownTarget;
            EXPECT_EQ(view.currentRenderPassDescriptor()->colorAttachments[0].texture, ownTarget);
        }
    } swapping;
    // Only ownTarget's identity matters, so its 4x4 size need not match the view.
    swapping.ownTarget = view.device()->newTexture(mtl::TextureDescriptor::texture2DDescriptor(
        mtl::PixelFormat::BGRA8Unorm, 4, 4, false));
    view.setDelegate(&swapping);

    view.draw();
    const auto firstDrawable = swapping.drawable;
    const auto firstDescriptor = swapping.descriptor;
    const auto firstMsaa = view.multisampleColorTexture();
    const auto firstDepth = view.depthStencilTexture();
    view.draw();
    EXPECT_EQ(swapping.seenAtStart, firstMsaa);
    // The second frame reuses the first frame's drawable, descriptor and transient textures rather
    // than making new ones.
    EXPECT_EQ(swapping.drawable, firstDrawable);
    EXPECT_EQ(swapping.descriptor, firstDescriptor);
    EXPECT_EQ(view.multisampleColorTexture(), firstMsaa);
    EXPECT_EQ(view.depthStencilTexture(), firstDepth);
}

TEST_F(MTKViewTest, NoDrawableMeansNoDescriptorButTheFrameStillRuns) {
    struct Case {
        const char* what;
        bool withDevice;
        DrawableSize size;
        bool available;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each case stops the view from making a drawable: no device, a zero, sub-pixel, negative,
    // non-finite or oversized dimension, or availability turned off on an otherwise valid view.
    const Case cases[] = {
        {"no device", false, {320, 200}, true},
        {"empty size", true, {0, 0}, true},
        {"zero height", true, {320, 0}, true},
        {"below one pixel", true, {0.5, 200}, true},
        {"negative", true, {-320, 200}, true},
        {"NaN width", true, {nan, 200}, true},
        {"infinite height", true, {320, std::numeric_limits<double>::infinity()}, true},
        {"beyond the largest texture", true, {1e12, 200}, true},
        {"none available", true, {320, 200}, false},
    };
    for (const auto& c : cases) {
        // Each case uses a new view, since the size is given at construction; nullptr is passed as
        // the device for the no-device case.
        HeadlessMTKView v(c.size);
        RecordingDelegate d;
        configureAsHost(v, c.withDevice ? device : nullptr);
        v.setDelegate(&d);
        v.setDrawableAvailable(c.available);
        // The getters return null before any frame, not only inside one.
        EXPECT_EQ(v.currentDrawable(), nullptr) << c.what;
        EXPECT_EQ(v.currentRenderPassDescriptor(), nullptr) << c.what;
        // Even without a drawable the delegate is called once, so the frame runs with nothing to
        // draw into.
        v.draw();
        EXPECT_EQ(d.frames, 1) << c.what;
        EXPECT_EQ(d.drawable, nullptr) << c.what;
        EXPECT_EQ(d.descriptor, nullptr) << c.what;
    }
}

TEST_F(MTKViewTest, ADrawableComesBackWhenOneIsAvailableAgain) {
    view.setDevice(device);
    view.setDrawableAvailable(false);
    view.draw();
    EXPECT_EQ(delegate.drawable, nullptr);
    view.setDrawableAvailable(true);
    view.draw();
    EXPECT_NE(delegate.drawable, nullptr);
}

TEST_F(MTKViewTest, SizeChangesTellTheDelegateOnceAndRemakeTheTargets) {
    configureAsHost(view, device);
    view.draw();
    const auto oldDrawable = delegate.drawable;
    const auto oldMsaa = view.multisampleColorTexture();

    // Setting the same size twice notifies the delegate once, because only a change is reported.
    view.setDrawableSize({640, 360});
    view.setDrawableSize({640, 360});
    ASSERT_EQ(delegate.sizes.size(), 1u);
    EXPECT_EQ(delegate.sizes[0], (DrawableSize{640, 360}));
    EXPECT_EQ(view.drawableSize(), (DrawableSize{640, 360}));

    // The next frame makes a new drawable and new transient targets at 640x360.
    view.draw();
    EXPECT_NE(delegate.drawable, oldDrawable);
    EXPECT_EQ(delegate.drawable->texture()->width(), 640u);
    EXPECT_EQ(delegate.drawable->texture()->height(), 360u);
    EXPECT_NE(view.multisampleColorTexture(), oldMsaa);
    EXPECT_EQ(view.multisampleColorTexture()->width(), 640u);
    EXPECT_EQ(view.depthStencilTexture()->height(), 360u);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The first NaN size differs from 640x360 and is reported; the second must count as the same
    // size, so the view treats two NaN widths as equal even though NaN == NaN is false.
    view.setDrawableSize({nan, 360});
    view.setDrawableSize({nan, 360});
    EXPECT_EQ(delegate.sizes.size(), 2u);
    // The size is stored as given, even though it yields no drawable.
    EXPECT_TRUE(std::isnan(view.drawableSize().width));
}

TEST_F(MTKViewTest, AChangedSettingRemakesOnlyWhatItConcerns) {
    configureAsHost(view, device);
    view.draw();
    const auto drawable = delegate.drawable;
    const auto depth = view.depthStencilTexture();

    // Only the drawable depends on framebufferOnly: it is remade with shader-read usage, while the
    // depth texture stays the same object.
    view.setFramebufferOnly(false);  // the renderer's choice
    view.draw();
    EXPECT_NE(delegate.drawable, drawable);
    EXPECT_EQ(delegate.drawable->texture()->usage(), mtl::TextureUsageRenderTarget | mtl::TextureUsageShaderRead);
    EXPECT_EQ(view.depthStencilTexture(), depth);

    view.setDepthStencilStorageMode(mtl::StorageMode::Private);
    view.draw();
    EXPECT_EQ(view.depthStencilTexture()->storageMode(), mtl::StorageMode::Private);

    // A new device remakes all three textures on it, which is checked through each texture's
    // deviceId.
    const auto other = mtl::createNullDevice();
    view.setDevice(other);
    view.draw();
    EXPECT_EQ(delegate.drawable->texture()->deviceId(), other->id());
    EXPECT_EQ(view.multisampleColorTexture()->deviceId(), other->id());
    EXPECT_EQ(view.depthStencilTexture()->deviceId(), other->id());
}

TEST_F(MTKViewTest, UnsupportedSampleCountGivesNoDescriptorAndAReason) {
    view.setDevice(device);
    // With 3 samples the drawable is still made, but there is no descriptor and lastError explains
    // why; find() checks only the leading reason.
    view.setSampleCount(3);
    view.draw();
    EXPECT_NE(delegate.drawable, nullptr);
    EXPECT_EQ(delegate.descriptor, nullptr);
    EXPECT_NE(view.lastError().find("Cannot create the view's multisample colour texture"), std::string::npos)
        << view.lastError();
}

TEST_F(MTKViewTest, APausedViewsTimerDrawsNothingButDrawStillDraws) {
    view.setDevice(device);
    // step() is the timer's tick and returns whether it drew; paused, it returns false without
    // calling the delegate, while draw() ignores pausing.
    EXPECT_TRUE(view.step());
    view.setPaused(true);
    EXPECT_FALSE(view.step());
    EXPECT_EQ(delegate.frames, 1);
    view.draw();
    EXPECT_EQ(delegate.frames, 2);
    view.setPaused(false);
    EXPECT_TRUE(view.step());
    EXPECT_EQ(delegate.frames, 3);
}

TEST_F(MTKViewTest, PresentingThroughACommandBufferIsCountedAndReadable) {
    configureAsHost(view, device);
    const auto queue = device->newCommandQueue();
    struct PresentingDelegate : mtk::MTKViewDelegate {
        std::shared_ptr<mtl::CommandQueue> queue;
        std::vector<std::string> errors;
        void drawInMTKView(MTKView& view) override {
            // The buffer is committed even without a descriptor, so its errors are collected every
            // frame.
            auto commandBuffer = queue->commandBuffer();
            if (auto descriptor = view.currentRenderPassDescriptor()) {
                auto encoder = commandBuffer->renderCommandEncoder(*descriptor);
                if (encoder) encoder->endEncoding();
                commandBuffer->presentDrawable(view.currentDrawable());
            }
            commandBuffer->commit();
            errors.insert(errors.end(), commandBuffer->errors().begin(), commandBuffer->errors().end());
        }
        void drawableSizeWillChange(MTKView&, DrawableSize) override {}
    } presenting;
    presenting.queue = queue;
    view.setDelegate(&presenting);

    std::vector<std::uint8_t> pixels;
    std::string error;
    // Reading before any present fails with the message below.
    EXPECT_FALSE(view.readPresentedPixels(pixels, &error));
    EXPECT_EQ(error, "no drawable has been presented");

    view.draw();
    view.draw();
    EXPECT_EQ(presenting.errors, std::vector<std::string>{});
    EXPECT_EQ(view.presentedCount(), 2u);
    ASSERT_NE(view.presentedTexture(), nullptr);
    EXPECT_TRUE(view.readPresentedPixels(pixels, &error)) << error;
    // Four bytes per pixel: 320 × 200 × 4 = 256000.
    EXPECT_EQ(pixels.size(), 320u * 200u * 4u);
    // The last pass resolved into the presented texture, so the pixels read come from the frame's
    // resolve target.
    const auto& pass = queue->lastCommittedCommandBuffer()->passes()[0];
    EXPECT_EQ(pass.descriptor.colorAttachments[0].resolveTexture, view.presentedTexture());

    // Without a drawable the delegate commits without presenting, so the count stays at 2.
    view.setDrawableAvailable(false);
    view.draw();
    EXPECT_EQ(view.presentedCount(), 2u);
}

TEST_F(MTKViewTest, ASteadyFrameAllocatesNothing) {
    configureAsHost(view, device);
    // Two frames are drawn before the scope, so the view has made its drawable, targets and
    // descriptor; only the ten frames after that are counted.
    view.draw();
    view.draw();
    alloc_counter::Scope scope;
    for (int i = 0; i < 10; ++i) view.draw();
    EXPECT_EQ(scope.allocations(), 0u);
    // 2 frames before the scope + 10 inside it = 12.
    EXPECT_EQ(delegate.frames, 12);
    EXPECT_NE(delegate.descriptor, nullptr);
}

}  // namespace
