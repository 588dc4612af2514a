// Frames of small fixture scenes on the headless GL device, checked by their pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "engine/Blending.h"
#include "engine/DepthMode.h"
#include "engine/commands/BlurredPassCommand.h"
#include "engine/commands/ClearColorCommand.h"
#include "engine/commands/ClearCommand.h"
#include "engine/commands/DrawBlurredCommand.h"
#include "engine/commands/DrawMeshCommand.h"
#include "engine/commands/MainPassCommand.h"
#include "engine/commands/VignetteCommand.h"
#include "gl/FixtureShaders.h"
#include "support/RendererHarness.h"

namespace {

// Renders small scenes built from engine commands through the renderer on a headless OpenGL
// device, then checks chosen pixels of the presented frame. headlessDevice creates the device once
// and shares it across all tests. SetUp installs that device as the system default, writes the
// fixture shaders and the vignette model into a temporary bundle, and configures the view;
// TearDown removes the factory again. A test adds rectangles to the scene, sets scene->commands
// and calls render. It then compares pixels with expectNear, which also writes the frame to a PPM
// file when a check fails.
std::shared_ptr<mtl::Device> headlessDevice() {
    // Static so that the captureless initialiser lambda can refer to it; it receives the reason
    // creation failed.
    static std::string why;
    // A null result is cached as well, so after one failed attempt every test skips without trying
    // again.
    static std::shared_ptr<mtl::Device> device = [] {
        auto d = mtl::createHeadlessDevice(&why);
        if (d) std::printf("GL device: %s\n", d->name().c_str());
        return d;
    }();
    return device;
}

struct Rgba {
    int r, g, b, a;
};

class RendererPixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        device_ = headlessDevice();
        // Skipping from SetUp skips the test body, but TearDown still runs and resets the factory.
        if (!device_) GTEST_SKIP() << "no headless OpenGL 4.5 context: skipping the renderer's pixel tests";
        auto d = device_;
        // Engine code that asks for the system default device gets this same shared device.
        mtl::setSystemDefaultDeviceFactory([d] { return d; });
        fixtures::writeGlFixtureShaders(bundle.root() / "shaders");
        // The library directory points at the folder the shaders were just written to, so a
        // "Color" shader resolves to Color.glsl there.
        mtl::setDefaultLibraryDirectory((bundle.root() / "shaders").string());
        fixtures::writeVignetteModel(bundle);
        fixtures::configureView(view);
    }
    // An empty factory keeps later suites from receiving this fixture's device.
    void TearDown() override { mtl::setSystemDefaultDeviceFactory({}); }

    // A rectangle over clip x in [x0, x1] and y in [y0, y1] (+1 at the top), as a "Color" draw.
    std::shared_ptr<engine::DrawMeshCommand> rectangle(float x0, float x1, float r, float g, float b, float a,
                                                       float y0 = -1.0f, float y1 = 1.0f) {
        // Every call adds a new shader object and mesh to the scene.
        auto shader = std::make_shared<engine::Shader>("Color");
        scene->shaders.push_back(shader);
        // The name comes from the mesh count, so each rectangle gets its own model file: the first
        // is "rect0" and the next is "rect1".
        const std::string name = "rect" + std::to_string(scene->meshes.size());
        // Indices 0,1,2 and 2,1,3 split the four corners into two triangles. With x0 < x1 and y0 <
        // y1 both wind counter-clockwise, so they face the same way under back-face culling.
        bundle.writeModel("scene/models", name, fixtures::bytesOf(std::vector<float>{x0, y0, 0, x1, y0, 0, x0, y1, 0, x1, y1, 0}),
                          {0, 1, 2, 2, 1, 3});
        auto mesh = std::make_shared<engine::Mesh>(name, std::nullopt);
        scene->meshes.push_back(mesh);
        // One float3 position at attribute 0 and offset 0, with a 12-byte stride (three floats),
        // matching the shader's vec3 input.
        engine::VertexAttributesDescriptor attribs(
            {engine::VertexAttribute(engine::AttributeType::VERTEX, 0, engine::VertexFormat::FLOAT3, 0)}, 12);
        auto state = std::make_shared<engine::DrawMeshState>(shader, engine::BLENDING_NONE(), engine::DEPTH_NONE(),
                                                             engine::CullFace::BACK, attribs);
        // An identity mvp passes the clip coordinates straight through.
        std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        auto mvp = std::make_shared<engine::UniformFloatValue>(std::make_shared<std::vector<float>>(identity));
        auto colour = std::make_shared<engine::UniformFloatValue>(std::make_shared<std::vector<float>>(std::vector<float>{r, g, b, a}));
        // The uniforms go in the order mvp, colour, as the Color shader declares them.
        return std::make_shared<engine::DrawMeshCommand>(mesh, engine::UniformList{mvp, colour}, state);
    }
    static std::shared_ptr<engine::ClearColorCommand> clearColour(float r, float g, float b) {
        auto c = std::make_shared<engine::ClearColorCommand>();
        c->color = engine::Vec4(r, g, b, 1.0f);
        return c;
    }
    // Each call builds a fresh renderer over the current scene. A failed readback is recorded
    // without stopping the test, and the returned pixels may then be empty.
    std::vector<std::uint8_t> render(int frames = 1) {
        renderer_ = fixtures::makeRenderer(view, scene);
        for (int i = 0; i < frames; ++i) view.draw();
        std::vector<std::uint8_t> pixels;
        std::string error;
        EXPECT_TRUE(view.readPresentedPixels(pixels, &error)) << error;
        return pixels;
    }
    Rgba at(const std::vector<std::uint8_t>& p, int x, int y) const {
        // Rows are 4 bytes per pixel with row 0 at the top, as the quadrant tests show. Pixel (5,
        // 24) starts at (24 * 64 + 5) * 4 = 6164.
        const std::size_t i = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
        // Bytes are stored B, G, R, A, so the first and third are swapped into Rgba.
        return {p[i + 2], p[i + 1], p[i], p[i + 3]};
    }
    void expectNear(const std::vector<std::uint8_t>& p, int x, int y, Rgba want, int tolerance) {
        Rgba got = at(p, x, y);
        // Every channel must lie within the tolerance on its own.
        bool ok = std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
                  std::abs(got.b - want.b) <= tolerance && std::abs(got.a - want.a) <= tolerance;
        EXPECT_TRUE(ok) << "pixel (" << x << ", " << y << ") is " << got.r << "," << got.g << "," << got.b << ","
                        << got.a << " instead of " << want.r << "," << want.g << "," << want.b << "," << want.a;
        if (!ok) dump(p);
    }
    void dump(const std::vector<std::uint8_t>& p) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The file is named after the current test and goes in the working directory. It holds a
        // binary P6 header, then 3 RGB bytes per pixel, with alpha dropped and BGRA reordered.
        std::ofstream out(std::string(info->name()) + ".ppm", std::ios::binary);
        out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
        for (std::size_t i = 0; i < kWidth * kHeight; ++i) {
            const char rgb[3] = {static_cast<char>(p[i * 4 + 2]), static_cast<char>(p[i * 4 + 1]),
                                 static_cast<char>(p[i * 4])};
            out.write(rgb, 3);
        }
    }

    static constexpr std::size_t kWidth = 64;
    static constexpr std::size_t kHeight = 48;
    std::shared_ptr<mtl::Device> device_;
    fixtures::TempBundle bundle;
    mtk::HeadlessMTKView view{mtk::DrawableSize{double(kWidth), double(kHeight)}};
    std::shared_ptr<fixtures::TestScene> scene = std::make_shared<fixtures::TestScene>();
    std::unique_ptr<app::VeltoraRenderer> renderer_;
};

TEST_F(RendererPixelTest, MainPassResolvesIntoTheDrawable) {
    // The left half of clip space, x from -1 to 0, drawn red over a blue clear.
    auto left = rectangle(-1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f);
    scene->commands = {std::make_shared<engine::MainPassCommand>(true, clearColour(0.0f, 0.0f, 1.0f),
                                                                 std::make_shared<engine::ClearCommand>(), left)};
    auto p = render();
    ASSERT_EQ(p.size(), kWidth * kHeight * 4);
    // Exact colours away from the edge; the resolve averages only at the boundary.
    expectNear(p, 5, 24, {255, 0, 0, 255}, 1);
    expectNear(p, 58, 24, {0, 0, 255, 255}, 1);
    // Both the middle and the top of the right half must show the clear colour.
    expectNear(p, 58, 2, {0, 0, 255, 255}, 1);
}

TEST_F(RendererPixelTest, BlurredPassOfAFlatImageStaysFlatScaledByTheBrightness) {
    auto pass = std::make_shared<engine::BlurredPassCommand>();
    pass->name = "flat";
    pass->minSize = 24;
    // Expected values: 0.8, 0.4 and 0.2 times 0.25 give 0.2, 0.1 and 0.05, which is 51, 25.5 and
    // 12.75 out of 255, checked as 51, 26 and 13.
    pass->brightness = 0.5f;
    pass->blurSize = engine::BlurSize::KERNEL_5;
    pass->additionalBlur = true;  // then kernel 2 at brightness 1: still flat
    pass->commands = {clearColour(0.8f, 0.4f, 0.2f), std::make_shared<engine::ClearCommand>()};
    auto drawBlurred = std::make_shared<engine::DrawBlurredCommand>();
    scene->commands = {pass, std::make_shared<engine::MainPassCommand>(true, clearColour(0, 0, 0),
                                                                       std::make_shared<engine::ClearCommand>(),
                                                                       drawBlurred)};
    auto p = render();
    // Each of the two directions scales by the brightness (0.5 x 0.5); the additional blur by 1.
    // 8-bit targets round at every blur, so allow a few steps.
    for (auto [x, y] : {std::pair{32, 24}, std::pair{1, 1}, std::pair{62, 46}, std::pair{1, 46}})
        expectNear(p, x, y, {51, 26, 13, 255}, 3);
}

TEST_F(RendererPixelTest, BlurredImageKeepsItsOrientation) {
    auto pass = std::make_shared<engine::BlurredPassCommand>();
    pass->name = "oriented";
    pass->minSize = 24;
    pass->brightness = 1.0f;
    pass->blurSize = engine::BlurSize::KERNEL_2;
    // Red in the top-left quadrant only.
    pass->commands = {clearColour(0, 0, 0), std::make_shared<engine::ClearCommand>(),
                      rectangle(-1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f)};
    scene->commands = {pass, std::make_shared<engine::MainPassCommand>(true, clearColour(0, 0, 1),
                                                                       std::make_shared<engine::ClearCommand>(),
                                                                       std::make_shared<engine::DrawBlurredCommand>())};
    auto p = render();
    // Far from the quadrant's edges the two-tap blur leaves the colours as they were.
    expectNear(p, 6, 4, {255, 0, 0, 255}, 3);
    // The other quadrants show the pass's black clear rather than the main pass's blue, so the
    // unblended blurred draw covers the whole target.
    expectNear(p, 58, 4, {0, 0, 0, 255}, 3);
    expectNear(p, 6, 44, {0, 0, 0, 255}, 3);
    expectNear(p, 58, 44, {0, 0, 0, 255}, 3);
}

TEST_F(RendererPixelTest, BloomAddsTheBlurredImage) {
    auto pass = std::make_shared<engine::BlurredPassCommand>();
    pass->name = "bloom";
    pass->minSize = 24;
    pass->brightness = 1.0f;
    pass->commands = {clearColour(0.0f, 0.25f, 0.0f), std::make_shared<engine::ClearCommand>()};
    auto additive = std::make_shared<engine::Blending>();
    additive->enabled = true;
    // ONE for both factors adds the blurred image to what is already in the target.
    additive->sourceFactorColor = additive->destinationFactorColor = engine::BlendingFactor::ONE;
    auto drawBloom = std::make_shared<engine::DrawBlurredCommand>();
    drawBloom->blending = additive;
    scene->commands = {pass, std::make_shared<engine::MainPassCommand>(true, clearColour(0.5f, 0.0f, 0.0f),
                                                                       std::make_shared<engine::ClearCommand>(),
                                                                       drawBloom)};
    auto p = render(2);
    // 0.5 red plus the blurred 0.25 green gives 127.5 and 63.75 out of 255, so 128 and 64.
    expectNear(p, 32, 24, {128, 64, 0, 255}, 3);
}

TEST_F(RendererPixelTest, VignetteMultipliesTheTarget) {
    auto vignette = std::make_shared<engine::VignetteCommand>();
    vignette->color0 = engine::Vec4(0.5f, 0.5f, 0.5f, 1.0f);
    // Both colours are equal, so every vertex gets the same factor whatever its ao, and the centre
    // and the corner must match.
    vignette->color1 = engine::Vec4(0.5f, 0.5f, 0.5f, 1.0f);
    scene->commands = {std::make_shared<engine::MainPassCommand>(true, clearColour(0.8f, 0.6f, 0.4f),
                                                                 std::make_shared<engine::ClearCommand>(), vignette)};
    auto p = render();
    // 0.8, 0.6 and 0.4 times 0.5 give 0.4, 0.3 and 0.2, which is 102, 76.5 and 51.
    expectNear(p, 32, 24, {102, 77, 51, 255}, 2);
    expectNear(p, 2, 2, {102, 77, 51, 255}, 2);
}

}  // namespace
