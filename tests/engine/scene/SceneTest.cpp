/*
 * Checks Scene's projection, model-view-projection and frame bookkeeping through a TestScene whose
 * initialize does nothing. ProjectionTest fixes the field-of-view and clip-plane constants. Its
 * project helper sets the backend mode, calls calculateProjection and returns a copy of
 * matProjection, so each call recomputes from the current fields. MvpTest adds a fixed look-at
 * view on top of a Metal projection. The tests pin the OpenGL and Metal depth terms, the choice
 * between landscape and portrait angle, zoom widening, the error raised before anything is
 * written, and that MVP uniforms receive a copy of matMVP.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "engine/Scene.h"
#include "engine/common/Errors.h"
#include "engine/math/Matrix.h"

namespace engine {
namespace {

// A concrete Scene with an empty initialize, so the base class can be constructed and driven
// directly.
class TestScene : public Scene {
public:
    void initialize() override {}
};

// The view constants of the shown scene.
class ProjectionTest : public ::testing::Test {
protected:
    // Landscape 25 and portrait 40 degrees, clip planes 100 and 20000: every worked number below
    // follows from these.
    void SetUp() override {
        scene.FOV_LANDSCAPE = 25.0f;
        scene.FOV_PORTRAIT = 40.0f;
        scene.Z_NEAR = 100.0f;
        scene.Z_FAR = 20000.0f;
    }
    // Returns by value, so results of several calls can be compared after fields change between
    // them.
    std::array<float, 16> project(BackendMode mode, std::int32_t width, std::int32_t height) {
        scene.backendMode = mode;
        scene.calculateProjection(1.0f, width, height);
        return scene.matProjection;
    }
    TestScene scene;
};

// Worked: the half angle is 12.5 degrees and 1/tan of it is 4.51071, which is m[5]; dividing by
// the aspect 1920/1080 = 1.7778 gives m[0] = 2.53727. Both conventions share these terms and m[11]
// = -1.
TEST_F(ProjectionTest, WorkedExampleOf1920By1080UnderBothConventions) {
    const auto gl = project(BackendMode::OPENGL, 1920, 1080);
    const auto metal = project(BackendMode::METAL, 1920, 1080);
    for (const auto& m : {gl, metal}) {
        EXPECT_NEAR(m[0], 2.53727f, 2e-5f);
        EXPECT_NEAR(m[5], 4.51071f, 2e-5f);
        EXPECT_EQ(m[11], -1.0f);
        EXPECT_EQ(m[15], 0.0f);
    }
    // OpenGL depth maps to -1..1: m[10] = -(20000+100)/(20000-100) = -1.01005 and m[14] = -2 x
    // 20000 x 100 / 19900 = -201.005.
    EXPECT_NEAR(gl[10], -1.01005f, 1e-5f);
    EXPECT_NEAR(gl[14], -201.005f, 1e-3f);
    // Metal depth maps to 0..1: m[10] = 20000/(100-20000) = -1.00503 and m[14] = m[10] x 100 =
    // -100.503, both also checked bit for bit.
    EXPECT_NEAR(metal[10], -1.00503f, 1e-5f);
    EXPECT_NEAR(metal[14], -100.503f, 1e-3f);
    EXPECT_EQ(metal[10], 20000.0f / (100.0f - 20000.0f));
    EXPECT_EQ(metal[14], metal[10] * 100.0f);
    // Compares bit patterns rather than values, so any rounding difference outside the two depth
    // terms fails.
    for (int i = 0; i < 16; ++i) {
        if (i == 10 || i == 14) continue;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(gl[i]), std::bit_cast<std::uint32_t>(metal[i])) << i;
    }
}

// Exact equality with frustumM means the scene is expected to form top = near x tan(degrees / 360
// x 3.1415925) and right = top x aspect exactly as written here.
TEST_F(ProjectionTest, ProjectionIsTheFrustumOfTheHalfAngle) {
    const auto m = project(BackendMode::OPENGL, 1920, 1080);
    const float t = std::tan(25.0f / 360.0f * 3.1415925f);
    const float top = 100.0f * t;
    const float right = 1920.0f / 1080.0f * top;
    std::array<float, 16> expected{};
    Matrix::frustumM(expected, 0, -right, right, -top, top, 100.0f, 20000.0f);
    EXPECT_EQ(m, expected);
}

// A width not smaller than the height counts as landscape: 1000x1000 uses 25 degrees, while
// 999x1000 switches to the portrait angle.
TEST_F(ProjectionTest, ViewportShapeChoosesTheFieldOfView) {
    const auto square = project(BackendMode::OPENGL, 1000, 1000);
    const auto portrait = project(BackendMode::OPENGL, 999, 1000);
    // With both angles equal, the portrait result must match the square one, so it differs only
    // through the angle chosen.
    scene.FOV_PORTRAIT = scene.FOV_LANDSCAPE;
    const auto portraitWithLandscapeFov = project(BackendMode::OPENGL, 999, 1000);
    // Square: landscape fov, aspect 1, so elements 0 and 5 agree.
    EXPECT_EQ(square[0], square[5]);
    // With aspect 1, m[5] = 1/tan(12.5 degrees) = 4.51071.
    EXPECT_NEAR(square[5], 1.0f / std::tan(12.5f * 3.1415925f / 180.0f), 1e-4f);
    EXPECT_NE(portrait[5], square[5]);
    EXPECT_EQ(portraitWithLandscapeFov[5], square[5]);
}

// Height 0 would divide by zero; the scene is expected to fall back to aspect 1 and give finite,
// equal scale terms.
TEST_F(ProjectionTest, ZeroHeightGivesAspectOne) {
    const auto flat = project(BackendMode::OPENGL, 1920, 0);
    EXPECT_TRUE(std::isfinite(flat[0]));
    EXPECT_EQ(flat[0], flat[5]);
}

// zoom 1 adds ZOOM_FOV's 10 degrees to the landscape angle, so it must match zoom 0 at 35 degrees
// exactly; a wider angle gives a smaller m[5].
TEST_F(ProjectionTest, ZoomWidensTheFieldOfView) {
    const auto plain = project(BackendMode::OPENGL, 1920, 1080);
    scene.zoom = 1.0f;  // ten more degrees
    const auto zoomed = project(BackendMode::OPENGL, 1920, 1080);
    scene.zoom = 0.0f;
    scene.FOV_LANDSCAPE = 35.0f;
    const auto wide = project(BackendMode::OPENGL, 1920, 1080);
    EXPECT_LT(zoomed[5], plain[5]);
    EXPECT_EQ(zoomed, wide);
}

// With the constants as constructed, frustum setup is expected to throw InvalidArgumentError
// naming its first failed check. The sentinel 7 at index 3 must survive, so matProjection is
// written only after the checks pass.
TEST(Scene, DefaultsFailTheFirstFrustumTestAndWriteNothing) {
    TestScene scene;
    scene.matProjection[3] = 7.0f;
    try {
        scene.calculateProjection(1.0f, 800, 600);
        FAIL() << "expected an invalid-argument error";
    } catch (const InvalidArgumentError& e) {
        EXPECT_STREQ(e.what(), "left == right");
    }
    EXPECT_EQ(scene.matProjection[3], 7.0f);
}

// Pins the constructed state: empty lists, zeroed matrices, OpenGL backend, not loaded, ZOOM_FOV
// 10, plus BackendMode's name and ordinal helpers.
TEST(Scene, CreatedEmptyAndZero) {
    TestScene scene;
    EXPECT_EQ(scene.lastFrameTime, 0.0);
    EXPECT_EQ(scene.viewportWidth, 0);
    EXPECT_EQ(scene.viewportHeight, 0);
    const std::array<float, 16> zero{};
    EXPECT_EQ(scene.matView, zero);
    EXPECT_EQ(scene.matProjection, zero);
    EXPECT_EQ(scene.matModel, zero);
    EXPECT_EQ(scene.matMVP, zero);
    EXPECT_FALSE(scene.useExternalViewMatrix);
    EXPECT_EQ(scene.zoom, 0.0f);
    EXPECT_EQ(scene.ZOOM_FOV, 10.0f);
    EXPECT_EQ(scene.backendMode, BackendMode::OPENGL);
    EXPECT_FALSE(scene.loaded);
    EXPECT_TRUE(scene.commands.empty());
    EXPECT_TRUE(scene.meshes.empty());
    EXPECT_TRUE(scene.textures.empty());
    EXPECT_TRUE(scene.shaders.empty());
    EXPECT_EQ(name(BackendMode::METAL), "METAL");
    EXPECT_EQ(ordinal(BackendMode::METAL), 1);
}

// Only checks that the viewport size and frame time are stored as given.
TEST(Scene, FrameEntriesStoreTimeAndViewport) {
    TestScene scene;
    scene.updateViewportSize(1920, 1080);
    scene.updateTimers(12345.5);
    EXPECT_EQ(scene.viewportWidth, 1920);
    EXPECT_EQ(scene.viewportHeight, 1080);
    EXPECT_EQ(scene.lastFrameTime, 12345.5);
}

// Every MVP test compares against the same P and V: a Metal projection at 1920x1080 and a look-at
// view from (10, -20, 30) to the origin with Z up.
class MvpTest : public ProjectionTest {
protected:
    void SetUp() override {
        ProjectionTest::SetUp();
        project(BackendMode::METAL, 1920, 1080);
        Matrix::setLookAtM(scene.matView, 0, 10.0f, -20.0f, 30.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    }
    // Forms a x b with multiplyMM, so expectations are built with the same library call.
    std::array<float, 16> product(const std::array<float, 16>& a, const std::array<float, 16>& b) {
        std::array<float, 16> r{};
        Matrix::multiplyMM(r, 0, a, 0, b, 0);
        return r;
    }
};

// Zero translation and rotation with unit scale must give the identity model, so MVP is exactly P
// x V.
TEST_F(MvpTest, NeutralTransformGivesIdentityModelAndProjectionTimesView) {
    scene.calculateMVPMatrix(0, 0, 0, 0, 0, 0, 1, 1, 1);
    std::array<float, 16> identity{};
    Matrix::setIdentityM(identity, 0);
    EXPECT_EQ(scene.matModel, identity);
    EXPECT_EQ(scene.matMVP, product(scene.matProjection, scene.matView));
}

// Order matters: translate, then rotate about X, Y and Z in that order, then scale; MVP is
// associated as P x (V x M) so floats compare exactly.
TEST_F(MvpTest, ModelIsTranslateRotateXYZScale) {
    scene.calculateMVPMatrix(1, 2, 3, 10, 20, 30, 2, 3, 4);
    std::array<float, 16> m{};
    Matrix::setIdentityM(m, 0);
    Matrix::translateM(m, 0, 1, 2, 3);
    Matrix::rotateM(m, 0, 10, 1, 0, 0);
    Matrix::rotateM(m, 0, 20, 0, 1, 0);
    Matrix::rotateM(m, 0, 30, 0, 0, 1);
    Matrix::scaleM(m, 0, 2, 3, 4);
    EXPECT_EQ(scene.matModel, m);
    EXPECT_EQ(scene.matMVP, product(scene.matProjection, product(scene.matView, m)));
}

// The caller's model matrix is used without being stored, so matModel keeps its 9s; a span of 15
// floats is rejected with IndexOutOfRangeError.
TEST_F(MvpTest, FromModelMatrixLeavesMatModel) {
    scene.matModel.fill(9.0f);
    std::array<float, 16> model{};
    Matrix::setIdentityM(model, 0);
    model[12] = 5.0f;
    scene.calculateMVPMatrixFromModelMatrix(model);
    EXPECT_EQ(scene.matMVP, product(scene.matProjection, product(scene.matView, model)));
    EXPECT_EQ(scene.matModel[0], 9.0f);
    EXPECT_THROW(scene.calculateMVPMatrixFromModelMatrix(std::span<const float>(model.data(), 15)),
                 IndexOutOfRangeError);
}

// The uniform's shared vector receives a copy of matMVP, so recomputing afterwards leaves it
// unchanged; a uniform of 4 floats cannot take 16 values and raises IndexOutOfRangeError.
TEST_F(MvpTest, SetMvpUniformCopiesTheSixteenValues) {
    auto array = std::make_shared<std::vector<float>>(16, 0.0f);
    std::shared_ptr<UniformValue> u = std::make_shared<UniformFloatValue>(array);
    scene.setMvpUniform(u, 0, 0, 0, 0, 0, 0, 8, 8, 8);
    EXPECT_TRUE(std::equal(array->begin(), array->end(), scene.matMVP.begin()));
    scene.calculateMVPMatrix(1, 1, 1, 0, 0, 0, 1, 1, 1);
    EXPECT_FALSE(std::equal(array->begin(), array->end(), scene.matMVP.begin()));  // a snapshot

    std::shared_ptr<UniformValue> shortUniform =
        std::make_shared<UniformFloatValue>(std::make_shared<std::vector<float>>(4));
    EXPECT_THROW(scene.setMvpUniform(shortUniform, 0, 0, 0, 0, 0, 0, 1, 1, 1), IndexOutOfRangeError);
}

}  // namespace
}  // namespace engine
