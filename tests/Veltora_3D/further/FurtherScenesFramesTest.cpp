// Frames of the arctic and brutalism scenes, from the generated bundle through their renderers on
// the headless GL device, checked at a few probe pixels. Each frame is made repeatable: the scene
// is driven once at the renderer's clock so that its timers and camera measure from now, its timers
// are then set, and the frame that follows is a few milliseconds later, at the start of camera
// pair 0 (the flights last 22 to 23 seconds).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <cstdlib>
#include <functional>

#include "Veltora_3D/SceneUtils.h"
#include "Veltora_3D/renderer/ArcticRenderer.h"
#include "Veltora_3D/renderer/BrutalismRenderer.h"
#include "Veltora_3D/renderer/BundleResources.h"
#include "arctic/ArcticScene.h"
#include "arctic/Cameras.h"
#include "arctic/Timers.h"
#include "brutalism/BrutalismScene.h"
#include "brutalism/Cameras.h"
#include "engine/math/Matrix.h"
#include "example/ExampleScene.h"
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

    // Looks from the eye of a pose at its target through the scene's external view matrix.
    static void lookFrom(engine::Scene& scene, const engine::CameraPosition& pose) {
        scene.useExternalViewMatrix = true;
        const auto& e = pose.position;
        const auto& t = pose.rotation;
        engine::Matrix::setLookAtM(scene.matView, 0, e.x(), e.y(), e.z(), t.x(), t.y(), t.z(), 0.0f, 0.0f, 1.0f);
    }
    // The start, the end and the straight middle of every flight.
    static std::vector<engine::CameraPosition> posesOf(const std::vector<std::shared_ptr<engine::CameraPositionPair>>& pairs) {
        std::vector<engine::CameraPosition> poses;
        for (const auto& pair : pairs) {
            const auto& a = pair->start;
            const auto& b = pair->end;
            auto mid = [](const engine::Vec3& p, const engine::Vec3& q) {
                return engine::Vec3(0.5f * (p.x() + q.x()), 0.5f * (p.y() + q.y()), 0.5f * (p.z() + q.z()));
            };
            poses.insert(poses.end(), {a, b, engine::CameraPosition(mid(a.position, b.position), mid(a.rotation, b.rotation))});
        }
        return poses;
    }
    // Pixels where the clear colour shows through, seen as colours the scene's content never has.
    int holes(const std::function<bool(const mtltest::Rgba&)>& isClear) const {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) n += isClear(at(x, y));
        return n;
    }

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
    // Dimmed by the pass's brightness 0.91 in each of the blur's two directions, and mixed with the
    // darker horizon above it.
    const mtltest::Rgba far = at(160, 95);
    for (auto [got, sharp] : {std::pair{far.r, 217}, {far.g, 187}, {far.b, 137}}) {
        EXPECT_GT(got, sharp * 70 / 100);
        EXPECT_LT(got, sharp * 95 / 100);
    }
    if (HasFailure()) dump();
}

TEST_F(ArcticFramesTest, NoCameraSeesThroughTheWorld) {
    build();
    settle(0.3f);
    // The clear colour is magenta: dimmed by the vignette it keeps green at zero and red = blue.
    auto magenta = [](const mtltest::Rgba& c) { return c.g < 8 && c.r > 60 && std::abs(c.r - c.b) < 8; };
    int pose = 0;
    for (const auto& p : posesOf(arctic::Cameras::instance().CAMERAS)) {
        lookFrom(*scene, p);
        drawAndRead("arctic-pose" + std::to_string(pose));
        const int n = holes(magenta);
        EXPECT_EQ(n, 0) << "pose " << pose;
        if (n) dump();
        ++pose;
    }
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

TEST_F(BrutalismFramesTest, NoCameraSeesOutOfTheRooms) {
    build();
    // With the sepia background a hole is the only warm pixel: the concrete is grey, the lights
    // nearly white.
    scene->settings->colorMode = engine::ColorMode::Sepia;
    auto sepia = [](const mtltest::Rgba& c) { return c.r - c.b > 50; };
    for (int room = 0; room < 2; ++room) {
        if (room == 0) scene->nextRoom();  // room 1 is shown first, then room 2 again
        int pose = 0;
        for (const auto& p : posesOf(brutalism::Cameras::instance().CAMERAS[std::size_t(room)])) {
            lookFrom(*scene, p);
            drawAndRead("brutalism-room" + std::to_string(room + 1) + "-pose" + std::to_string(pose));
            const int n = holes(sepia);
            EXPECT_EQ(n, 0) << "room " << room + 1 << " pose " << pose;
            if (n) dump();
            ++pose;
        }
        if (room == 0) scene->nextRoom();
    }
}

// The test landscape never draws under its renderer, so no frame compiles its programs: link the
// pipeline of every draw state in its tree, with its vertex layout, as a draw would.
void collectStates(const engine::CommandList& commands, std::set<std::shared_ptr<engine::DrawMeshState>>& states) {
    for (const auto& command : commands) {
        if (auto* group = dynamic_cast<const engine::GroupCommand*>(command.get())) collectStates(group->commands, states);
        if (auto* draw = dynamic_cast<const engine::DrawMeshCommand*>(command.get())) states.insert(draw->state);
    }
}

TEST_F(FurtherScenesFramesTest, ExampleProgramsLinkWithTheirVertexLayouts) {
    example::ExampleScene scene;
    std::set<std::shared_ptr<engine::DrawMeshState>> states;
    collectStates(scene.commands, states);
    ASSERT_EQ(states.size(), 5u);
    for (const auto& state : states) {
        const app::ShaderFunctions functions(state->shader->name, *device_);
        mtl::RenderPipelineDescriptor d;
        d.vertexFunction = functions.vertexFunction;
        d.fragmentFunction = functions.fragmentFunction;
        if (state->vertexAttributes) d.vertexDescriptor = app::createVertexDescriptor(*state->vertexAttributes);
        d.colorAttachments[0].pixelFormat = mtl::PixelFormat::BGRA8Unorm;
        d.rasterSampleCount = 4;
        d.depthAttachmentPixelFormat = mtl::PixelFormat::Depth32Float;
        std::string error;
        EXPECT_TRUE(device_->newRenderPipelineState(d, &error)) << state->shader->name << ": " << error;
    }
}

}  // namespace
