// Frames of the arctic and brutalism scenes, from the generated bundle through their renderers on
// the headless GL device, checked at a few probe pixels. Each frame is made repeatable: the scene
// is driven once at the renderer's clock so that its timers and camera measure from now, its timers
// are then set, and the frame that follows is a few milliseconds later, at the start of camera
// pair 0 (the flights last 22 to 23 seconds).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>

#include "Veltora_3D/renderer/ArcticRenderer.h"
#include "Veltora_3D/renderer/BrutalismRenderer.h"
#include "Veltora_3D/renderer/BundleResources.h"
#include "arctic/ArcticScene.h"
#include "arctic/Timers.h"
#include "brutalism/BrutalismScene.h"
#include "engine/common/Random.h"
#include "further/FurtherFixture.h"
#include "tests/platform/mtl/MtlTestSupport.h"

namespace {

// The renderer's clock: the monotonic clock in milliseconds.
double nowMs() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count() * 1000.0;
}

class FurtherScenesFramesTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 320, kHeight = 180;

    void SetUp() override {
        device_ = mtltest::headlessDevice();
        if (!device_) GTEST_SKIP() << "no headless OpenGL 4.5 context: skipping the further scenes' frames";
        auto d = device_;
        mtl::setSystemDefaultDeviceFactory([d] { return d; });
        previousRoot_ = app::BundleResources::root();
        app::BundleResources::setRoot(FURTHER_BUNDLE_DIR);
        mtl::setDefaultLibraryDirectory(std::string(FURTHER_BUNDLE_DIR) + "/shaders");
        fixtures::configureView(view);
    }
    void TearDown() override {
        if (!device_) return;
        mtl::setSystemDefaultDeviceFactory({});
        app::BundleResources::setRoot(previousRoot_);
    }

    // Draws one frame and reads it back; a failing test leaves the image beside the test binary.
    void drawAndRead(const std::string& name) {
        view.draw();
        pixels_.clear();
        std::string error;
        ASSERT_TRUE(view.readPresentedPixels(pixels_, &error)) << error;
        name_ = name;
    }
    mtltest::Rgba at(int x, int y) const { return mtltest::bgraAt(pixels_, kWidth, std::size_t(x), std::size_t(y)); }
    void expectNear(int x, int y, mtltest::Rgba want, int tolerance, const char* what) {
        const mtltest::Rgba got = at(x, y);
        const bool ok = std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
                        std::abs(got.b - want.b) <= tolerance;
        EXPECT_TRUE(ok) << what << ": pixel (" << x << ", " << y << ") is " << got.r << "," << got.g << "," << got.b
                        << " instead of " << want.r << "," << want.g << "," << want.b;
        if (!ok) dump();
    }
    void dump() const { mtltest::dumpImage(name_, pixels_, kWidth, kHeight); }

    std::shared_ptr<mtl::Device> device_;
    std::filesystem::path previousRoot_;
    mtk::HeadlessMTKView view{mtk::DrawableSize{kWidth, kHeight}};
    std::vector<std::uint8_t> pixels_;
    std::string name_;
};

// The arctic scene with every timer at `t`, at the start of camera pair 0.
class ArcticFramesTest : public FurtherScenesFramesTest {
protected:
    void build() {
        scene = std::make_shared<arctic::ArcticScene>();
        renderer = fixtures::makeRenderer<app::ArcticRenderer>(view, scene, "arctic");
    }
    void settle(float t) {
        scene->updateViewportSize(kWidth, kHeight);
        scene->updateTimers(nowMs());
        for (auto key : engine::values<arctic::Timers>())
            if (key != arctic::Timers::Camera) scene->timers.set(key, t);
    }
    std::shared_ptr<arctic::ArcticScene> scene;
    std::unique_ptr<app::ArcticRenderer> renderer;
};

// The green channel's spread along a row: the caustics' bright lines make it wide.
int spread(const std::function<mtltest::Rgba(int, int)>& at, int y, int x0, int x1) {
    int lo = 255, hi = 0;
    for (int x = x0; x <= x1; ++x) {
        lo = std::min(lo, at(x, y).g);
        hi = std::max(hi, at(x, y).g);
    }
    return hi - lo;
}

TEST_F(ArcticFramesTest, SunriseShowsTheLowSunOverTheBay) {
    build();
    settle(0.0f);
    drawAndRead("arctic-sunrise");
    // The middle of the picture has no vignette and lies beyond the caustics' reach, so it is the
    // table's far water colour at sunrise exactly (a little for the 8-bit round trip).
    expectNear(160, 95, {217, 187, 137, 255}, 3, "far water");
    // The low sun: the sunrise palette's sun colour (255, 172, 82) under the vignette's edge.
    expectNear(39, 71, {231, 156, 74, 255}, 8, "low sun");
    EXPECT_GT(spread([&](int x, int y) { return at(x, y); }, 160, 100, 220), 20) << "caustics on the near water";
}

TEST_F(ArcticFramesTest, NightHasNoLowSunAndTheNightWater) {
    build();
    scene->settings->timeOfDay = arctic::TimeOfDay::Night;
    settle(0.0f);
    drawAndRead("arctic-night");
    expectNear(160, 95, {11, 31, 56, 255}, 3, "far water at night");
    const mtltest::Rgba sky = at(39, 71);
    EXPECT_LT(std::max({sky.r, sky.g, sky.b}), 90) << "no low sun at night";
    const mtltest::Rgba zenith = at(160, 4);
    EXPECT_GT(zenith.b, zenith.r) << "a blue night sky";
}

TEST_F(ArcticFramesTest, BlurredPresentationIsSmoothAndDimmer) {
    build();
    scene->settings->blurred = true;
    settle(0.0f);
    drawAndRead("arctic-blurred");
    EXPECT_LT(spread([&](int x, int y) { return at(x, y); }, 160, 100, 220), 12) << "the caustics are blurred away";
    // Dimmed by the pass's brightness 0.91 and mixed with the darker horizon above it.
    const mtltest::Rgba far = at(160, 95);
    for (auto [got, sharp] : {std::pair{far.r, 217}, {far.g, 187}, {far.b, 137}}) {
        EXPECT_GT(got, sharp * 70 / 100);
        EXPECT_LT(got, sharp * 95 / 100);
    }
    if (HasFailure()) dump();
}

class BrutalismFramesTest : public FurtherScenesFramesTest {
protected:
    void build() {
        scene = std::make_shared<brutalism::BrutalismScene>();
        scene->settings->autoSwitchCameras = false;
        renderer = fixtures::makeRenderer<app::BrutalismRenderer>(view, scene, "brutalism");
        scene->updateViewportSize(kWidth, kHeight);
        scene->updateTimers(nowMs());
    }
    std::shared_ptr<brutalism::BrutalismScene> scene;
    std::unique_ptr<app::BrutalismRenderer> renderer;
};

TEST_F(BrutalismFramesTest, RoomTwoShowsItsLightStripAndConcrete) {
    build();
    drawAndRead("brutalism-room2");
    // A light strip across the top: its glow texture plus its own bloom, under the vignette.
    const mtltest::Rgba strip = at(180, 23);
    EXPECT_GE(std::min({strip.r, strip.g, strip.b}), 200) << "light strip";
    // The far wall in the middle: the atlas's wall concrete (0.55 grey) and a faint bloom.
    expectNear(160, 90, {140, 140, 140, 255}, 8, "far wall");
    if (HasFailure()) dump();
}

TEST_F(BrutalismFramesTest, RoomOneShowsItsCeilingLights) {
    build();
    engine::scriptRandom([] { return 0.0f; });  // the next pair after pair 0: pair 1
    scene->nextRoom();
    engine::scriptRandom({});
    drawAndRead("brutalism-room1");
    const mtltest::Rgba light = at(140, 38);
    EXPECT_GE(std::min({light.r, light.g, light.b}), 235) << "ceiling light and its bloom";
    expectNear(160, 160, {133, 131, 128, 255}, 10, "floor");
    if (HasFailure()) dump();
}

}  // namespace
