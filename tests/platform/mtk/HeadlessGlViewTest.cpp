// The view and the texture loader on the headless GL device: pixels of presented frames and of
// loaded images read back. Skipped with a message where EGL gives no OpenGL 4.5 context.

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>
#include <webp/encode.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/mtk/HeadlessMTKView.h"
#include "platform/mtk/MTKTextureLoader.h"
#include "platform/mtl/Device.h"

namespace {

using mtk::DrawableSize;
using mtk::HeadlessMTKView;
using mtk::MTKView;

// One device for the whole program: its context is current on the test thread. It is never
// destroyed, so that Mesa's driver stays loaded until the leak check and its caches are reported
// under its own name (suppressed in lsan.supp) rather than as an unloaded module.
const std::shared_ptr<mtl::Device>& glDevice(std::string& why) {
    static std::string reason;
    static const auto* device = [] {
        auto* d = new std::shared_ptr<mtl::Device>(mtl::createHeadlessDevice(&reason));
        if (*d) std::printf("GL device: %s\n", (*d)->name().c_str());
        else std::printf("no headless GL device: %s\n", reason.c_str());
        return d;
    }();
    why = reason;
    return *device;
}

#define REQUIRE_GL_DEVICE(device)                                                  \
    std::string whyNoDevice;                                                       \
    const std::shared_ptr<mtl::Device> device = glDevice(whyNoDevice);             \
    if (!device) GTEST_SKIP() << "no OpenGL 4.5 context: " << whyNoDevice

// Clears the frame and presents it; with ownTarget, renders into the renderer's own memoryless
// multisample texture instead of the view's, as the scene renderer does.
struct ClearingDelegate : mtk::MTKViewDelegate {
    std::shared_ptr<mtl::CommandQueue> queue;
    mtl::ClearColor color;
    bool ownTarget = false;
    std::shared_ptr<mtl::Texture> own;  // kept from frame to frame
    std::vector<std::string> errors;
    void drawInMTKView(MTKView& view) override {
        auto commandBuffer = queue->commandBuffer();
        if (auto descriptor = view.currentRenderPassDescriptor()) {
            auto& attachment = descriptor->colorAttachments[0];
            if (ownTarget) {
                attachment.texture->setPurgeableState(mtl::PurgeableState::Volatile);
                const auto& resolve = attachment.resolveTexture;
                if (!own || own->width() != resolve->width() || own->height() != resolve->height()) {
                    mtl::TextureDescriptor d = mtl::TextureDescriptor::texture2DDescriptor(
                        mtl::PixelFormat::BGRA8Unorm, resolve->width(), resolve->height(), false);
                    d.textureType = mtl::TextureType::Type2DMultisample;
                    d.sampleCount = 4;
                    d.usage = mtl::TextureUsageRenderTarget;
                    d.storageMode = mtl::StorageMode::Memoryless;
                    own = view.device()->newTexture(d);
                }
                attachment.texture = own;
            }
            attachment.clearColor = color;
            attachment.storeAction = mtl::StoreAction::MultisampleResolve;
            if (auto encoder = commandBuffer->renderCommandEncoder(*descriptor)) encoder->endEncoding();
            commandBuffer->presentDrawable(view.currentDrawable());
        }
        commandBuffer->commit();
        errors.insert(errors.end(), commandBuffer->errors().begin(), commandBuffer->errors().end());
    }
    void drawableSizeWillChange(MTKView&, DrawableSize) override {}
};

// Unorm conversion of the clear colour may round either way: one level of tolerance.
void expectEveryPixel(const std::vector<std::uint8_t>& bgra, std::size_t count, const std::uint8_t (&want)[4]) {
    ASSERT_EQ(bgra.size(), count * 4);
    for (std::size_t i = 0; i < bgra.size(); ++i) {
        ASSERT_NEAR(bgra[i], want[i % 4], 1) << "pixel " << i / 4 << " channel " << i % 4;
    }
}

// Four samples and a memoryless depth target, as the shell sets the view up.
void setUpAsTheShell(HeadlessMTKView& view, const std::shared_ptr<mtl::Device>& device, ClearingDelegate& delegate) {
    view.setDevice(device);
    view.setDepthStencilPixelFormat(mtl::PixelFormat::Depth32Float);
    view.setDepthStencilStorageMode(mtl::StorageMode::Memoryless);
    view.setSampleCount(4);
    delegate.queue = device->newCommandQueue();
    view.setDelegate(&delegate);
}

TEST(HeadlessGlView, PresentedMultisampleFramesReadBackAsTheirClearColour) {
    REQUIRE_GL_DEVICE(device);
    HeadlessMTKView view(DrawableSize{64, 48});
    ClearingDelegate delegate;
    setUpAsTheShell(view, device, delegate);

    delegate.color = {0.25, 0.5, 0.75, 1.0};
    view.draw();
    EXPECT_EQ(delegate.errors, std::vector<std::string>{});
    std::vector<std::uint8_t> pixels;
    std::string error;
    ASSERT_TRUE(view.readPresentedPixels(pixels, &error)) << error;
    expectEveryPixel(pixels, 64 * 48, {191, 128, 64, 255});

    // Resized, and through the renderer's own memoryless target resolving into the drawable.
    view.setDrawableSize({30, 17});
    delegate.color = {1.0, 0.0, 0.5, 1.0};
    delegate.ownTarget = true;
    view.draw();
    EXPECT_EQ(delegate.errors, std::vector<std::string>{});
    ASSERT_TRUE(view.readPresentedPixels(pixels, &error)) << error;
    expectEveryPixel(pixels, 30 * 17, {128, 0, 255, 255});
    EXPECT_EQ(view.presentedCount(), 2u);
}

// Memory a frame holds for nothing: the view's own multisample texture that the renderer replaces
// and the presented drawable get storage only once something needs their texels, and a paused view
// lets the transient (memoryless) targets go until its next frame.
TEST(HeadlessGlView, StorageOnlyForWhatIsUsedAndTransientTargetsLetGoWhilePaused) {
    REQUIRE_GL_DEVICE(device);
    const auto held = [&, start = device->counters().textureBytes] { return device->counters().textureBytes - start; };
    constexpr std::uint64_t TARGET = 64 * 48 * 4 * 4;  // a 4-sample BGRA8 or Depth32Float target
    constexpr std::uint64_t DRAWABLE = 64 * 48 * 4;
    {
        HeadlessMTKView view(DrawableSize{64, 48});
        ClearingDelegate delegate;
        setUpAsTheShell(view, device, delegate);
        view.setFramebufferOnly(false);
        delegate.ownTarget = true;

        delegate.color = {0.25, 0.5, 0.75, 1.0};
        view.draw();
        ASSERT_TRUE(view.multisampleColorTexture());
        EXPECT_EQ(held(), 2 * TARGET) << "the renderer's own colour target and the depth target only";
        std::vector<std::uint8_t> pixels;
        std::string error;
        ASSERT_TRUE(view.readPresentedPixels(pixels, &error)) << error;
        expectEveryPixel(pixels, 64 * 48, {191, 128, 64, 255});
        EXPECT_EQ(held(), 2 * TARGET + DRAWABLE) << "the drawable once its texels are read";

        view.setPaused(true);
        EXPECT_EQ(held(), DRAWABLE) << "paused: the transient targets are let go";
        delegate.color = {1.0, 0.0, 0.5, 1.0};
        view.draw();
        EXPECT_EQ(delegate.errors, std::vector<std::string>{});
        EXPECT_EQ(held(), 2 * TARGET + DRAWABLE) << "made again for the next frame";
        ASSERT_TRUE(view.readPresentedPixels(pixels, &error)) << error;
        expectEveryPixel(pixels, 64 * 48, {128, 0, 255, 255});
    }
    EXPECT_EQ(held(), 0u) << "everything goes with the view";
}

// Bytes the process's allocator has handed out and not had back, wherever they lie.
long long allocatedBytes() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long long>(m.uordblks + m.hblkhd);
}

// The process's resident memory.
long long residentBytes() {
    long long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// A paused view keeps no drawable for the resolve it held from its own transient target: what
// that would hold is never read, and the drawable gets storage again when it is next drawn into.
TEST(HeadlessGlView, APauseKeepsNoDrawableForTheResolveItHeld) {
    REQUIRE_GL_DEVICE(device);
    const auto held = [&, start = device->counters().textureBytes] { return device->counters().textureBytes - start; };
    constexpr std::uint64_t TARGET = 64 * 48 * 4 * 4;
    HeadlessMTKView view(DrawableSize{64, 48});
    ClearingDelegate delegate;
    setUpAsTheShell(view, device, delegate);
    delegate.ownTarget = true;
    delegate.color = {0.25, 0.5, 0.75, 1.0};
    view.draw();
    EXPECT_EQ(held(), 2 * TARGET) << "the resolve into the drawable is held";
    view.setPaused(true);
    EXPECT_EQ(held(), 0u) << "paused: the targets are let go and no drawable is kept";
    delegate.color = {1.0, 0.0, 0.5, 1.0};
    view.draw();
    std::vector<std::uint8_t> pixels;
    std::string error;
    ASSERT_TRUE(view.readPresentedPixels(pixels, &error)) << error;
    expectEveryPixel(pixels, 64 * 48, {128, 0, 255, 255});
}

// A software rasteriser keeps texture storage in the process's memory: the transient targets let
// go while paused are freed and given back to the system, although the last pass drew into them
// (a driver may keep what it drew to or read last until it draws again, and the C library what is
// freed inside its heap).
TEST(HeadlessGlView, TransientTargetsLetGoGiveTheirMemoryBack) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps what is freed";
#endif
    REQUIRE_GL_DEVICE(device);
    if (!device->isSoftwareRenderer()) GTEST_SKIP() << "texture storage is not the process's memory on " << device->name();
    constexpr long long TARGETS = 2LL * 1280 * 720 * 4 * 4;  // the 4-sample colour and depth targets
    for (const bool readFirst : {true, false}) {
        HeadlessMTKView view(DrawableSize{1280, 720});
        ClearingDelegate delegate;
        setUpAsTheShell(view, device, delegate);
        delegate.ownTarget = true;
        delegate.color = {0.25, 0.5, 0.75, 1.0};
        view.draw();
        std::vector<std::uint8_t> pixels;
        std::string error;
        if (readFirst) {
            ASSERT_TRUE(view.readPresentedPixels(pixels, &error)) << error;
        }
        device->waitUntilIdle();
        const long long drawn = allocatedBytes(), drawnResident = residentBytes();
        view.setPaused(true);
        device->waitUntilIdle();
        const long long wanted = TARGETS * 9 / 10;
        const char* when = readFirst ? "the resolve done before the pause" : "the resolve done at the pause";
        EXPECT_GE(drawn - allocatedBytes(), wanted) << "freed, " << when;
        EXPECT_GE(drawnResident - residentBytes(), wanted) << "given back to the system, " << when;
    }
}

// The drawable a window is drawn with: within the GL limits, and on a software rasteriser with its
// targets within the budget, the window's aspect kept (scaled onto the window when smaller).
TEST(HeadlessGlView, TheDrawableFitsTheLimitsAndASoftwareRasterisersBudget) {
    REQUIRE_GL_DEVICE(device);
    if (!device->isSoftwareRenderer()) GTEST_SKIP() << "the budget is a software rasteriser's, not " << device->name();
    struct Case {
        std::size_t samples;
        DrawableSize window, drawn;
    };
    const Case cases[] = {
        {4, {1920, 1080}, {1920, 1080}},
        {1, {3840, 2160}, {3840, 2160}},
        // 36 bytes a pixel (drawable, 4-sample colour and depth) within 512 MiB.
        {4, {16384, 16384}, {3861, 3861}},
        // 8 bytes a pixel (drawable and depth).
        {1, {16384, 16384}, {8192, 8192}},
        {1, {16384, 4096}, {16384, 4096}},
    };
    ASSERT_GE(device->maxTargetSide(), 16384u);
    for (const Case& c : cases) {
        HeadlessMTKView view;
        view.setDevice(device);
        view.setDepthStencilPixelFormat(mtl::PixelFormat::Depth32Float);
        view.setSampleCount(c.samples);
        SCOPED_TRACE(std::to_string(c.samples) + " samples, " + std::to_string(c.window.width) + "x" +
                     std::to_string(c.window.height));
        EXPECT_EQ(view.drawableSizeFitting(c.window), c.drawn);
    }
}

TEST(HeadlessGlView, LoadedWebPImageReadsBackUnchanged) {
    REQUIRE_GL_DEVICE(device);
    const int width = 6, height = 4;
    std::vector<std::uint8_t> rgba(width * height * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 11 + 3);
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = static_cast<std::uint8_t>(128 + i);
    std::uint8_t* encoded = nullptr;
    const std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &encoded);
    const std::filesystem::path path = std::filesystem::path(testing::TempDir()) / "mtk_gl_loader.webp";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(encoded), static_cast<std::streamsize>(size));
    WebPFree(encoded);

    std::string error;
    const auto texture = mtk::MTKTextureLoader(device).newTextureWithContentsOfFile(path.string(), {}, &error);
    std::filesystem::remove(path);
    ASSERT_NE(texture, nullptr) << error;
    std::vector<std::uint8_t> back(rgba.size());
    ASSERT_TRUE(texture->getBytes(back.data(), width * 4, mtl::Region::make2D(0, 0, width, height), 0, &error))
        << error;
    EXPECT_EQ(back, rgba);
}

}  // namespace
