// The shown scene driven as the renderer drives it: a viewport size, then frames at increasing
// media-clock times, with the random generator scripted.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "AllocCounter.h"
#include "SceneTree.h"
#include "engine/math/Matrix.h"
#include "veltora/Cameras.h"

namespace veltora {
namespace {

using namespace engine;
using test::floatsOf;
using test::SceneTree;
using test::ScriptedRandom;

// m x (x, y, z, 1) for a column-major matrix.
std::array<float, 4> transformPoint(const std::array<float, 16>& m, const Vec3& p) {
    // Column-major: row k of column j is m[4 * j + k], and w = 1 adds the translation column
    // m[12..15].
    std::array<float, 4> r{};
    for (int k = 0; k < 4; ++k) r[k] = m[k] * p.x() + m[4 + k] * p.y() + m[8 + k] * p.z() + m[12 + k];
    return r;
}

// f = 0 gives from, f = 1 gives to, and f = 0.5 the midpoint.
Vec3 lerp(const Vec3& from, const Vec3& to, float f) {
    return Vec3(from.x() + f * (to.x() - from.x()), from.y() + f * (to.y() - from.y()),
                from.z() + f * (to.z() - from.z()));
}

void expectNear(const Vec3& actual, const Vec3& expected, float tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x(), expected.x(), tolerance) << what;
    EXPECT_NEAR(actual.y(), expected.y(), tolerance) << what;
    EXPECT_NEAR(actual.z(), expected.z(), tolerance) << what;
}

// Pair i of the camera list, by reference.
const CameraPositionPair& pair(std::size_t i) { return *Cameras::get().CAMERAS[i]; }

class VeltoraFrame : public ::testing::Test {
protected:
    // Members are built in declaration order: the script exists before the scene and outlives it,
    // and the tree is built from the finished scene. The viewport is set before any frame.
    VeltoraFrame() { scene.updateViewportSize(1920, 1080); }

    // Times are media-clock milliseconds.
    void frame(double time) { scene.updateTimers(time); }
    // The first frame only records the time in the animator, the second in its interpolator: from
    // then on the flight advances, so flightAt(dt) is dt milliseconds into the first flight.
    void warmUp() {
        frame(1000.0);
        frame(2000.0);
    }
    void flightAt(double dt) { frame(2000.0 + dt); }

    const CameraPositionInterpolator& camera() const { return *scene.cameraAnimator()->positionInterpolator(); }
    float timer() const { return scene.cameraAnimator()->timer(); }
    bool onPair(std::size_t i) const { return scene.cameraAnimator()->currentCameraPair() == Cameras::get().CAMERAS[i]; }

    // The view matrix of this frame puts the eye at the origin, looking down -z at the target.
    void expectViewFromCamera() const {
        const Vec3& eye = camera().cameraPosition();
        const Vec3& target = camera().cameraRotation();
        // The eye must map to the origin.
        const auto e = transformPoint(scene.matView, eye);
        EXPECT_NEAR(e[0], 0.0f, 1e-2f);
        EXPECT_NEAR(e[1], 0.0f, 1e-2f);
        EXPECT_NEAR(e[2], 0.0f, 1e-2f);
        const auto t = transformPoint(scene.matView, target);
        const float distance = std::sqrt((target.x() - eye.x()) * (target.x() - eye.x()) +
                                         (target.y() - eye.y()) * (target.y() - eye.y()) +
                                         (target.z() - eye.z()) * (target.z() - eye.z()));
        EXPECT_NEAR(t[0], 0.0f, 1e-2f);
        EXPECT_NEAR(t[1], 0.0f, 1e-2f);
        // The target must lie on -z at its true distance from the eye, as a rigid view transform
        // keeps lengths.
        EXPECT_NEAR(t[2], -distance, 1e-2f);
    }

    ScriptedRandom random;  // 0.75 on every draw: no cut unless a test scripts one
    VeltoraScene scene;
    SceneTree tree{scene};
};

TEST_F(VeltoraFrame, DefaultSettingsAfterOneFrame) {
    frame(5000.0);
    EXPECT_TRUE(tree.groupMain->enabled);
    EXPECT_FALSE(tree.groupBlurred->enabled);
    EXPECT_TRUE(tree.vignette->enabled);
    EXPECT_TRUE(tree.passBloomObjects->additionalBlur);
    EXPECT_TRUE(tree.passBlurredMain->additionalBlur);
    // Uniform 11 is 0 here, the value LightsDimTheBuildings shows for lights 1.
    EXPECT_EQ(floatsOf(tree.buildings->uniforms[11])[0], 0.0f);
    EXPECT_EQ(floatsOf(tree.buildingsBloom->uniforms[11])[0], 0.0f);
    EXPECT_EQ(scene.lastFrameTime, 5000.0);
    EXPECT_EQ(scene.viewportWidth, 1920);
    EXPECT_EQ(scene.viewportHeight, 1080);
}

TEST_F(VeltoraFrame, ProjectionOfA1920By1080Viewport) {
    frame(1000.0);
    // Entries [0] and [5] are the horizontal and vertical scales; 4.51071 / 2.53727 = 1.7778 =
    // 1920 / 1080.
    EXPECT_NEAR(scene.matProjection[0], 2.53727f, 1e-4f);
    EXPECT_NEAR(scene.matProjection[5], 4.51071f, 1e-4f);
    EXPECT_EQ(scene.matProjection[11], -1.0f);
    EXPECT_NEAR(scene.matProjection[10], -1.01005f, 1e-4f);
    EXPECT_NEAR(scene.matProjection[14], -201.005f, 1e-2f);
    // Switching to Metal changes only the depth terms [10] and [14], and only from the next frame.
    scene.backendMode = BackendMode::METAL;
    frame(1033.0);
    EXPECT_NEAR(scene.matProjection[10], -1.00503f, 1e-4f);
    EXPECT_NEAR(scene.matProjection[14], -100.503f, 1e-2f);
}

TEST_F(VeltoraFrame, ViewportSizeTakesEffectInTheNextFrame) {
    frame(1000.0);
    const float landscape = scene.matProjection[0];
    // A new size alone does not rebuild the projection; the next frame does.
    scene.updateViewportSize(1080, 1920);
    EXPECT_EQ(scene.matProjection[0], landscape);
    frame(1033.0);
    // The same vertical field of view in both orientations; only the aspect changes.
    EXPECT_NEAR(scene.matProjection[0], scene.matProjection[5] * 1920.0f / 1080.0f, 1e-4f);
    EXPECT_NEAR(landscape, scene.matProjection[5] * 1080.0f / 1920.0f, 1e-4f);
    EXPECT_GT(scene.matProjection[0], landscape);
}

TEST_F(VeltoraFrame, CameraFliesPairZeroEasedOver29Seconds) {
    struct Case {
        double dt;
        float factor;  // smoothstep of dt / 29000
    };
    // The factor is smoothstep 3x^2 - 2x^3 of x = dt / 29000: x = 0.25 gives 0.1875 - 0.03125 =
    // 0.15625.
    const Case cases[]{{0.0, 0.0f}, {7250.0, 0.15625f}, {14500.0, 0.5f}, {21750.0, 0.84375f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        // A fresh scene per case, still under the fixture's 0.75 script, so no cut happens.
        VeltoraScene s;
        s.updateViewportSize(1920, 1080);
        s.updateTimers(1000.0);
        s.updateTimers(2000.0);
        s.updateTimers(2000.0 + c.dt);
        const auto& cam = *s.cameraAnimator()->positionInterpolator();
        // The timer itself is linear (7250 ms gives 0.25); only the pose is eased.
        EXPECT_FLOAT_EQ(cam.timer(), static_cast<float>(c.dt / 29000.0));
        expectNear(cam.cameraPosition(), lerp(pair(0).start.position, pair(0).end.position, c.factor), 1e-3f, "eye");
        expectNear(cam.cameraRotation(), lerp(pair(0).start.rotation, pair(0).end.rotation, c.factor), 1e-3f,
                   "target");
        // The building shaders receive the eye of the same frame.
        SceneTree t(s);
        // Uniform 4 carries the eye and must equal it exactly, in both the normal and the bloom
        // building draws.
        const auto& eye = floatsOf(t.buildings->uniforms[4]);
        EXPECT_EQ(Vec3(eye[0], eye[1], eye[2]), cam.cameraPosition());
        EXPECT_EQ(floatsOf(t.buildingsBloom->uniforms[4]), eye);
    }
}

TEST_F(VeltoraFrame, ViewMatrixLooksFromTheEyeAtTheTarget) {
    warmUp();
    flightAt(10000.0);
    expectViewFromCamera();
}

TEST_F(VeltoraFrame, ExternalViewMatrixIsLeftAlone) {
    // With an external view matrix the scene must not overwrite matView; identity is set through
    // indices 0, 5, 10 and 15.
    scene.useExternalViewMatrix = true;
    scene.matView.fill(0.0f);
    for (int i = 0; i < 16; i += 5) scene.matView[i] = 1.0f;
    const auto identity = scene.matView;
    warmUp();
    flightAt(10000.0);
    EXPECT_EQ(scene.matView, identity);
}

TEST_F(VeltoraFrame, FirstFrameAdvancesPlaneTimersByTheWholeClockButNotTheCamera) {
    // A first frame at a large time moves the planes by the whole clock but leaves the camera at
    // its start pose with timer 0.
    frame(123456.0);
    EXPECT_EQ(camera().cameraPosition(), pair(0).start.position);
    EXPECT_EQ(timer(), 0.0f);
    // 123456 / 80000 wraps to 0.5432: plane 1 turned by that much of a circle.
    const Vec3& p = tree.planes[0]->transform->translation;
    const float angle = std::atan2(p.x(), p.y());
    // 123456 / 80000 = 1.5432, so the fraction is 0.5432. Its angle, 3.413 rad, is above pi, so
    // atan2 reports 3.413 - 2 pi = -2.870.
    EXPECT_NEAR(angle, 0.5432f * 2.0f * VeltoraScene::PIf - 2.0f * VeltoraScene::PIf, 1e-3f);
}

TEST_F(VeltoraFrame, PlanesCircleAroundTheirCentres) {
    struct Case {
        double time;
        std::size_t plane;
        Vec3 expected;
    };
    // 20 s: a quarter of the 80 s circle (planes 1, 3, 5); 17.5 s: a quarter of the 70 s one (2, 4, 6).
    const Case cases[]{
        {20000.0, 0, Vec3(990.0f, 0.0f, 380.0f)},     {20000.0, 2, Vec3(990.0f, 300.0f, 350.0f)},
        {20000.0, 4, Vec3(100.0f, -690.0f, 430.0f)},  {17500.0, 1, Vec3(990.0f, -400.0f, 400.0f)},
        {17500.0, 3, Vec3(1090.0f, 300.0f, 450.0f)},  {17500.0, 5, Vec3(-395.0f, -557.3651f, 500.0f)},
        {80000.0, 0, Vec3(0.0f, 990.0f, 380.0f)},     {70000.0, 3, Vec3(100.0f, 1290.0f, 450.0f)},
    };
    // Per the formula tested in PlanePositionFormula, x = cx + 990 sin a and y = cy + 990 cos a,
    // so a quarter turn of plane 1 about (0, 0) gives (990, 0).
    for (const Case& c : cases) {
        VeltoraScene s;
        s.updateViewportSize(1920, 1080);
        s.updateTimers(c.time);
        SceneTree t(s);
        const auto& plane = *t.planes[c.plane];
        const std::string what = "plane " + std::to_string(c.plane + 1) + " at " + std::to_string(c.time);
        expectNear(plane.transform->translation, c.expected, 2e-2f, what);
        // Its matrix places it there: the model origin lands where P x V puts the translation.
        std::array<float, 16> pv{};
        Matrix::multiplyMM(pv, 0, s.matProjection, 0, s.matView, 0);
        const auto clip = transformPoint(pv, plane.transform->translation);
        const auto& mvp = floatsOf(plane.uniforms[0]);
        // Column 3 of P x V x M equals P x V applied to (t, 1) when M translates by t, so the
        // MVP's last column must match clip.
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(mvp[12 + k], clip[k], 1e-2f) << what;
    }
}

TEST_F(VeltoraFrame, AfterAPauseTheNextFrameCatchesUp) {
    warmUp();
    flightAt(14500.0);
    // Copied, since the translation is overwritten by the next frame.
    const Vec3 plane1 = tree.planes[0]->transform->translation;
    // 100 s without frames: the flight ends its pass and turns round; the planes make the whole gap
    // (1.25 of plane 1's 80 s circle, so a quarter turn from where it was).
    ScriptedRandom draws({0.0f});
    flightAt(114500.0);
    // The flight is past its end, so it turns round without reaching the cut check and consumes no
    // draw.
    EXPECT_EQ(draws.used(), 0u);
    EXPECT_TRUE(onPair(0));
    EXPECT_EQ(timer(), 0.0f);
    EXPECT_TRUE(camera().reverse);
    EXPECT_EQ(camera().cameraPosition(), pair(0).end.position);
    const Vec3& now = tree.planes[0]->transform->translation;
    const float turned = std::atan2(now.x(), now.y()) - std::atan2(plane1.x(), plane1.y());
    // remainder folds the difference into [-pi, pi]: 100 s / 80 s = 1.25 turns, leaving a quarter
    // turn of pi / 2.
    EXPECT_NEAR(std::remainder(turned, 2.0f * VeltoraScene::PIf), 0.5f * VeltoraScene::PIf, 1e-3f);
}

TEST_F(VeltoraFrame, PlanePositionFormula) {
    Vec3 v(5.0f, 5.0f, 7.0f);
    scene.updatePlanePosition(0.0f, 0.0f, 0.0f, v);
    // Angle 0 about centre (0, 0) gives (0, 990); z is left as it was.
    EXPECT_EQ(v, Vec3(0.0f, 990.0f, 7.0f));
    scene.updatePlanePosition(VeltoraScene::PIf / 2.0f, 100.0f, 300.0f, v);
    EXPECT_EQ(v.x(), 1090.0f);
    EXPECT_NEAR(v.y(), 300.0f, 1e-3f);
    EXPECT_EQ(v.z(), 7.0f);
}

TEST_F(VeltoraFrame, PointSizeFollowsTheShorterSide) {
    struct Case {
        std::int32_t width, height;
        float size;
    };
    // Landscape and portrait give the same size; small and zero viewports fall to 2.5.
    const Case cases[]{{1920, 1080, 3.6f}, {1080, 1920, 3.6f}, {900, 900, 3.0f},
                       {600, 400, 2.5f},   {300, 2000, 2.5f},  {0, 0, 2.5f}};
    for (const Case& c : cases) {
        scene.updateViewportSize(c.width, c.height);
        // The same frame time each round still applies the new size, since the size takes effect
        // on the next frame.
        frame(1000.0);
        for (const auto& plane : tree.planes)
            EXPECT_EQ(floatsOf(plane->uniforms[1])[0], c.size) << c.width << " x " << c.height;
    }
}

TEST_F(VeltoraFrame, MatricesReachTheDraws) {
    warmUp();
    flightAt(3000.0);
    std::array<float, 16> pv{};
    Matrix::multiplyMM(pv, 0, scene.matProjection, 0, scene.matView, 0);
    // Buildings: the static model (scale 100) in uniform 1 and P x V x M in uniform 0.
    const auto& model = floatsOf(tree.buildings->uniforms[1]);
    std::array<float, 16> scale100{};
    // Diagonal scale 100 with w = 1.
    scale100[0] = scale100[5] = scale100[10] = 100.0f;
    scale100[15] = 1.0f;
    EXPECT_EQ(std::vector<float>(scale100.begin(), scale100.end()), model);
    std::array<float, 16> expected{};
    Matrix::multiplyMM(expected, 0, pv, 0, scale100, 0);
    const auto& mvp = floatsOf(tree.buildings->uniforms[0]);
    // Relative tolerance of 1e-3, plus a tiny absolute term so entries that are 0 still compare.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(mvp[i], expected[i], 1e-3f * std::fabs(expected[i]) + 1e-5f) << i;
    // Stars: their own scale, and no model matrix uniform.
    const auto& stars = floatsOf(tree.stars->uniforms[0]);
    for (int i = 0; i < 16; ++i) {
        // The expected value is P x V x diag(0.055, 0.055, 0.055, 1): the first three columns are
        // scaled and the translation column is not.
        const float s = i < 12 ? 0.055f : 1.0f;
        EXPECT_NEAR(stars[i], pv[i] * s, 1e-4f * std::fabs(pv[i]) + 1e-6f) << i;
    }
    // Every draw of the normal presentation was written.
    for (const auto& draw : {tree.sky, tree.redLamps, tree.distant1, tree.distant2, tree.islands, tree.water,
                             tree.neon1, tree.neon2, tree.redLights, tree.buildingsBloom, tree.planes[5]})
        EXPECT_NE(floatsOf(draw->uniforms[0]), std::vector<float>(16, 0.0f));
}

TEST_F(VeltoraFrame, LightsDimTheBuildings) {
    struct Case {
        float lights, uniform;
    };
    // The uniform is 1 - lights in each case.
    const Case cases[]{{0.25f, 0.75f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {0.6f, 1.0f - 0.6f}};
    double t = 1000.0;
    for (const Case& c : cases) {
        scene.settings()->lights = c.lights;
        frame(t += 33.0);
        EXPECT_EQ(floatsOf(tree.buildings->uniforms[11]), std::vector<float>{c.uniform}) << c.lights;
        EXPECT_EQ(floatsOf(tree.buildingsBloom->uniforms[11]), std::vector<float>{c.uniform}) << c.lights;
    }
    // NaN is passed through unclamped.
    scene.settings()->lights = std::numeric_limits<float>::quiet_NaN();
    frame(t += 33.0);
    EXPECT_TRUE(std::isnan(floatsOf(tree.buildings->uniforms[11])[0]));
}

TEST_F(VeltoraFrame, FlagSettingsReachTheTreeOnTheNextFrameAndBack) {
    struct Case {
        const char* name;
        std::function<void(VeltoraSettings&, bool)> set;  // true: away from the default
        std::function<bool(const SceneTree&)> changed;
    };
    const std::vector<Case> cases{
        {"blurred", [](VeltoraSettings& s, bool on) { s.blurred = on; },
         [](const SceneTree& t) { return !t.groupMain->enabled && t.groupBlurred->enabled; }},
        {"vignette", [](VeltoraSettings& s, bool on) { s.vignette = !on; },
         [](const SceneTree& t) { return !t.vignette->enabled; }},
        {"lowQuality", [](VeltoraSettings& s, bool on) { s.lowQuality = on; },
         [](const SceneTree& t) { return !t.passBloomObjects->additionalBlur && !t.passBlurredMain->additionalBlur; }},
    };
    double t = 1000.0;
    frame(t);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(*scene.settings(), true);
        // Settings are read on the next frame, so the tree is unchanged right after the write.
        EXPECT_FALSE(c.changed(tree));  // not before the next frame
        frame(t += 33.0);
        EXPECT_TRUE(c.changed(tree));
        c.set(*scene.settings(), false);
        frame(t += 33.0);
        EXPECT_FALSE(c.changed(tree));
        // After each case the flags are back at their defaults, so later cases start clean.
        EXPECT_TRUE(tree.groupMain->enabled);
        EXPECT_TRUE(tree.vignette->enabled);
        EXPECT_TRUE(tree.passBloomObjects->additionalBlur);
    }
}

TEST_F(VeltoraFrame, BlurredPresentationStopsUpdatingTheDrawsOnlyTheNormalOneHolds) {
    warmUp();
    // Set between frames, so the blurred presentation starts with the frame at 1000 ms and the
    // captured values come from it.
    scene.settings()->blurred = true;
    flightAt(1000.0);
    const auto frozen = [&] {
        return std::vector<std::vector<float>>{floatsOf(tree.stars->uniforms[0]), floatsOf(tree.redLamps->uniforms[0]),
                                               floatsOf(tree.planes[0]->uniforms[0]),
                                               floatsOf(tree.redLights->uniforms[0]),
                                               floatsOf(tree.neon2->uniforms[0]),
                                               floatsOf(tree.buildingsBloom->uniforms[0])};
    };
    const auto before = frozen();
    const auto buildingsBefore = floatsOf(tree.buildings->uniforms[0]);
    flightAt(5000.0);
    // Draws used only by the normal presentation keep the values of the frame that switched
    // presentations.
    EXPECT_EQ(frozen(), before);
    // The draws shared with the blurred presentation still follow the camera.
    EXPECT_NE(floatsOf(tree.buildings->uniforms[0]), buildingsBefore);
}

TEST_F(VeltoraFrame, ClockSettingChangesNothing) {
    VeltoraScene other;
    other.updateViewportSize(1920, 1080);
    other.settings()->clock = true;
    // Both scenes see the same frame times, so any difference comes from the clock setting.
    for (double t : {1000.0, 2000.0, 9000.0}) {
        frame(t);
        other.updateTimers(t);
    }
    SceneTree o(other);
    EXPECT_EQ(floatsOf(o.buildings->uniforms[0]), floatsOf(tree.buildings->uniforms[0]));
    EXPECT_EQ(o.vignette->enabled, tree.vignette->enabled);
    EXPECT_EQ(o.groupMain->enabled, tree.groupMain->enabled);
    EXPECT_EQ(o.planes[2]->transform->translation, tree.planes[2]->transform->translation);
}

TEST_F(VeltoraFrame, SameCameraPeriodChangesNothing) {
    warmUp();
    flightAt(14500.0);
    scene.settings()->cameraPeriod = 1.0f;
    // A second frame at the same time adds no progress; the unchanged period 1.0 must not restart,
    // so the timer stays 14500 / 29000 = 0.5.
    flightAt(14500.0);
    EXPECT_EQ(timer(), 0.5f);
}

TEST_F(VeltoraFrame, NewCameraPeriodRestartsThePairWithLongerFlights) {
    warmUp();
    flightAt(14500.0);
    scene.settings()->cameraPeriod = 2.0f;
    // The new period takes effect on this frame: the pair restarts at its start pose with timer 0.
    frame(20000.0);
    EXPECT_EQ(scene.cameraAnimator()->minDurationCoefficient(), 2.0f);
    EXPECT_EQ(timer(), 0.0f);
    EXPECT_EQ(camera().cameraPosition(), pair(0).start.position);
    EXPECT_TRUE(onPair(0));
    frame(21000.0);  // the restarted flight records its first time
    frame(21000.0 + 29000.0);
    // At 29000 ms after the recorded first time, a 58 s flight is half done.
    EXPECT_FLOAT_EQ(timer(), 0.5f);  // a flight now lasts 58 s
}

// A period that is not a finite number above 0 would restart the flight on every frame (NaN) or
// make it end at once (0 and below) or never (infinity): it is not applied.
TEST_F(VeltoraFrame, UnusableCameraPeriodKeepsTheFlightGoing) {
    // Includes -0.0, which compares equal to 0.
    const float values[]{0.0f, -0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    for (float period : values) {
        SCOPED_TRACE(period);
        VeltoraScene s;
        s.updateViewportSize(1920, 1080);
        s.updateTimers(1000.0);
        s.updateTimers(2000.0);
        s.updateTimers(2000.0 + 14500.0);
        s.settings()->cameraPeriod = period;
        const auto& animator = *s.cameraAnimator();
        for (int i = 1; i <= 5; ++i) {
            // Frames fall at 17500 to 21500 ms, so the timer keeps rising linearly: (14500 + 1000
            // i) / 29000.
            s.updateTimers(16500.0 + 1000.0 * i);
            EXPECT_EQ(animator.minDurationCoefficient(), 1.0f);
            EXPECT_FLOAT_EQ(animator.timer(), static_cast<float>((14500.0 + 1000.0 * i) / 29000.0));
        }
        // A usable period is applied again as usual.
        s.settings()->cameraPeriod = 1.5f;
        // The restart shows as timer 0 on the same frame.
        s.updateTimers(30000.0);
        EXPECT_EQ(animator.minDurationCoefficient(), 1.5f);
        EXPECT_EQ(animator.timer(), 0.0f);
    }
}

TEST_F(VeltoraFrame, CutsToARandomPairNearTheEndOfAFlight) {
    struct Case {
        const char* what;
        double dt;
        std::vector<float> draws;  // cut?, reverse?, which pair
        bool autoSwitch;
        std::size_t pair;
        bool atEnd;  // the new flight starts from the pair's end
        std::size_t drawsUsed;
    };
    // A first draw below 0.5 cuts (0.3 and 0.49 do, 0.5 does not). 0.2 reverses, while 0.7 and 0.9
    // do not. The third draw picks the pair: 0.0 gives 1, 0.5 gives 2, 0.99 gives 3. 28710 / 29000
    // is 0.99 as a float and is checked; 28000 / 29000 = 0.966 draws nothing.
    const std::vector<Case> cases{
        {"cut to pair 1", 28855.0, {0.3f, 0.7f, 0.0f}, true, 1, false, 3},
        {"cut to pair 1 reversed", 28855.0, {0.3f, 0.2f, 0.0f}, true, 1, true, 3},
        {"cut to pair 3", 28855.0, {0.49f, 0.9f, 0.99f}, true, 3, false, 3},
        {"even chance not taken", 28855.0, {0.5f}, true, 0, false, 1},
        {"timer at the float 0.99", 28710.0, {0.3f, 0.7f, 0.5f}, true, 2, false, 3},
        {"timer below 0.99", 28000.0, {0.3f}, true, 0, false, 0},
        {"automatic switch off", 28855.0, {0.3f}, false, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VeltoraScene s;
        s.updateViewportSize(1920, 1080);
        s.settings()->autoSwitchCameras = c.autoSwitch;
        s.updateTimers(1000.0);
        s.updateTimers(2000.0);
        // Installed after the two warm-up frames, so only draws of the checked frame are counted.
        ScriptedRandom draws(c.draws);
        s.updateTimers(2000.0 + c.dt);
        EXPECT_EQ(draws.used(), c.drawsUsed);
        const auto& animator = *s.cameraAnimator();
        EXPECT_EQ(animator.currentCameraPair(), Cameras::get().CAMERAS[c.pair]);
        // Without a cut the flight simply goes on.
        if (c.pair == 0) {
            EXPECT_FLOAT_EQ(animator.timer(), static_cast<float>(c.dt / 29000.0));
            continue;
        }
        const auto& cam = *animator.positionInterpolator();
        const auto& pose = c.atEnd ? pair(c.pair).end : pair(c.pair).start;
        EXPECT_EQ(animator.timer(), 0.0f);
        EXPECT_EQ(cam.reverse, c.atEnd);
        EXPECT_EQ(cam.cameraPosition(), pose.position);
        EXPECT_EQ(cam.cameraRotation(), pose.rotation);
        // The cut shows in the same frame.
        const auto e = transformPoint(s.matView, pose.position);
        EXPECT_NEAR(e[0], 0.0f, 1e-2f);
        // The view puts the new eye at the origin already in this frame.
        EXPECT_NEAR(e[2], 0.0f, 1e-2f);
        SceneTree t(s);
        EXPECT_EQ(floatsOf(t.buildings->uniforms[4])[0], pose.position.x());
    }
}

TEST_F(VeltoraFrame, NoCutWhenTheFlightEndsExactly) {
    warmUp();
    ScriptedRandom draws({0.0f});
    // The timer reaches exactly 1, so the flight turns round before any cut is considered and no
    // draw is taken.
    flightAt(29000.0);  // the animator has already turned round: timer 0, flying back
    EXPECT_EQ(draws.used(), 0u);
    EXPECT_TRUE(onPair(0));
    EXPECT_EQ(timer(), 0.0f);
    EXPECT_TRUE(camera().reverse);
    EXPECT_EQ(camera().cameraPosition(), pair(0).end.position);
}

TEST_F(VeltoraFrame, WithoutAutomaticSwitchTheCameraFliesPairZeroBackAndForth) {
    scene.settings()->autoSwitchCameras = false;
    ScriptedRandom draws({}, 0.0f);  // every draw would cut
    const Vec3 start = pair(0).start.position;
    const Vec3 end = pair(0).end.position;
    bool lastReverse = false;
    int turns = 0;
    // The flight starts at the 1250 ms frame, which gives 128.75 s of 29 s flights up to 130000,
    // or four turns.
    for (double t = 1000.0; t <= 130000.0; t += 250.0) {
        frame(t);
        EXPECT_TRUE(onPair(0));
        if (camera().reverse != lastReverse) ++turns;
        lastReverse = camera().reverse;
        // Always on the segment between the pair's two eyes.
        const Vec3& eye = camera().cameraPosition();
        // The fraction along x, which needs the pair's two eyes to differ in x.
        const float f = (eye.x() - start.x()) / (end.x() - start.x());
        ASSERT_GE(f, -1e-5f);
        ASSERT_LE(f, 1.0f + 1e-5f);
        expectNear(eye, lerp(start, end, f), 1e-2f, "eye at " + std::to_string(t));
    }
    EXPECT_EQ(draws.used(), 0u);
    EXPECT_EQ(turns, 4);
}

TEST_F(VeltoraFrame, RandomCameraDoesNothingWhileTransitioning) {
    warmUp();
    // nextCamera starts a transition to pair 1, and randomCamera is ignored while it lasts.
    scene.nextCamera();
    ASSERT_EQ(scene.cameraAnimator()->state(), CameraState::TRANSITIONING);
    const bool reverse = camera().reverse;
    ScriptedRandom draws({0.0f, 0.0f});
    scene.randomCamera();
    EXPECT_EQ(draws.used(), 0u);
    EXPECT_TRUE(onPair(1));
    EXPECT_EQ(camera().reverse, reverse);
    EXPECT_EQ(scene.cameraAnimator()->state(), CameraState::TRANSITIONING);
    // The transition lasts at least 2.6 s, then the flight goes on from the middle of pair 1.
    flightAt(1000.0);
    // From 3000 ms to 5700 ms is 2.7 s, past the 2.6 s transition.
    flightAt(3700.0);
    EXPECT_EQ(scene.cameraAnimator()->state(), CameraState::ANIMATING);
    EXPECT_EQ(timer(), 0.5f);
}

TEST_F(VeltoraFrame, ChangeSpeedTurnsTheFlightWithoutMovingTheCamera) {
    warmUp();
    flightAt(8700.0);  // timer 0.3
    const Vec3 eye = camera().cameraPosition();
    // Reversal maps timer 0.3 to 1 - 0.3 = 0.7, the same point seen from the other end, so the eye
    // stays put.
    scene.changeSpeed(1.0f);
    EXPECT_TRUE(camera().reverse);
    EXPECT_FLOAT_EQ(timer(), 0.7f);
    expectNear(camera().cameraPosition(), eye, 1e-2f, "eye");
}

TEST_F(VeltoraFrame, SteadyFramesAllocateNothing) {
    warmUp();
    for (int i = 1; i <= 30; ++i) flightAt(33.0 * i);
    // Created before the counting scope, so its own allocation is not counted. 0.25 is below the
    // 0.5 cut threshold, so flights cut near their end.
    ScriptedRandom draws({}, 0.25f);  // cuts, in random directions, whenever a flight nears its end
    // Halving the period shortens the flights, so the 48 s counted below, 3000 frames of 16 ms,
    // hold several cuts.
    scene.settings()->cameraPeriod = 0.5f;
    alloc_counter::Scope scope;
    double t = 3000.0;
    for (int i = 0; i < 3000; ++i) {
        // A settings change halfway must not allocate either.
        if (i == 1500) scene.settings()->lights = 0.5f;
        flightAt(t += 16.0);
    }
    EXPECT_EQ(scope.allocations(), 0u);
    // Proves that cuts happened inside the counted frames.
    EXPECT_GT(draws.used(), 0u);
}

}  // namespace
}  // namespace veltora
