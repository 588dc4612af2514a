/*
 * Checks the camera pose value type, the camera enums, and the interpolator that moves a camera
 * between the two poses of a pair. Each interpolator test builds a pair with makePair and passes
 * it to setPosition. It then drives the timer through iterate, with absolute times in
 * milliseconds, or directly through setTimer, and reads back the pose and the view matrix. The
 * first iterate after construction or reset only records the time, so timed cases call it once
 * before measuring.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/camera/CameraMode.h"
#include "engine/camera/CameraPosition.h"
#include "engine/camera/CameraPositionInterpolator.h"
#include "engine/camera/CameraState.h"
#include "engine/common/Errors.h"
#include "engine/math/Matrix.h"
#include "tests/engine/camera/CameraTestSupport.h"

namespace engine {
namespace {

using camera_test::makePair;

TEST(CameraPosition, EqualityHashAndTextAreThoseOfAValueRecord) {
    const CameraPosition a({1.0f, 2.0f, 3.0f}, {0.0f, -0.5f, 4.0f});
    EXPECT_EQ(a.toString(),
              "CameraPosition(position=Vec3(_x=1.0, _y=2.0, _z=3.0), rotation=Vec3(_x=0.0, _y=-0.5, _z=4.0))");
    // The hash is 31 * position hash + rotation hash in unsigned 32-bit arithmetic, so any
    // overflow wraps before the cast back to a signed value.
    EXPECT_EQ(a.hashCode(), static_cast<std::int32_t>(31u * static_cast<std::uint32_t>(a.position.hashCode()) +
                                                      static_cast<std::uint32_t>(a.rotation.hashCode())));
    const CameraPosition same = a.copy({1.0f, 2.0f, 3.0f}, {0.0f, -0.5f, 4.0f});
    EXPECT_TRUE(same == a);
    EXPECT_EQ(same.hashCode(), a.hashCode());
    // Equality compares float bit patterns: -0.0 differs from 0.0 and changes the hash, while a
    // NaN component still equals itself.
    const CameraPosition negativeZero({1.0f, 2.0f, 3.0f}, {-0.0f, -0.5f, 4.0f});
    EXPECT_FALSE(negativeZero == a);
    EXPECT_NE(negativeZero.hashCode(), a.hashCode());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(CameraPosition({nan, 0, 0}, {}) == CameraPosition({nan, 0, 0}, {}));
}

// Each enum value is its declaration position counted from 0, and name gives the constant's
// spelling.
TEST(CameraEnums, ValuesAreTheirPositions) {
    EXPECT_EQ(value(CameraState::ANIMATING), 0);
    EXPECT_EQ(value(CameraState::TRANSITIONING), 1);
    EXPECT_EQ(name(CameraState::TRANSITIONING), "TRANSITIONING");
    EXPECT_EQ(value(CameraMode::ROTATING), 0);
    EXPECT_EQ(value(CameraMode::RANDOM_POSITIONS), 1);
    EXPECT_EQ(value(CameraMode::FIXED), 2);
    EXPECT_EQ(name(CameraMode::RANDOM_POSITIONS), "RANDOM_POSITIONS");
}

// The expected duration is max(eye distance / speed, minimum) ms. For example, 5000 / 0.5 = 10000
// ms in the 3-4-5 case, while speed 2 gives 1500 ms and loses to the 3000 ms minimum.
TEST(CameraPositionInterpolator, PassDurationIsDistanceOverSpeedAtLeastTheMinimum) {
    struct Case {
        const char* what;
        float speed, minDuration;
        Vec3 end, endAt;
        float speedMultiplier;
        double duration;
    } cases[] = {
        {"speed 1", 1.0f, 3000.0f, {0, 0, 3000}, {}, 1.0f, 3000.0},
        {"speed 2: the minimum wins", 2.0f, 3000.0f, {0, 0, 3000}, {}, 1.0f, 3000.0},
        {"speed 0.5", 0.5f, 3000.0f, {0, 0, 3000}, {}, 1.0f, 6000.0},
        {"the multiplier is not read", 0.5f, 3000.0f, {0, 0, 3000}, {}, 4.0f, 6000.0},
        {"rotations do not count", 1.0f, 1000.0f, {0, 0, 0}, {0, 9000, 0}, 1.0f, 1000.0},
        {"3-4-5 distance", 0.5f, 0.0f, {3000, 4000, 0}, {}, 1.0f, 10000.0},
    };
    for (const auto& c : cases) {
        CameraPositionInterpolator interpolator(false);
        interpolator.speed = c.speed;
        interpolator.setMinDuration(c.minDuration);
        interpolator.setPosition(makePair({}, c.end, {}, c.endAt, c.speedMultiplier));
        // This first step only stores 1000 as the start time; each later step adds elapsed ms /
        // duration to the timer.
        interpolator.iterate(1000.0);
        EXPECT_EQ(interpolator.timer(), 0.0f) << c.what;
        interpolator.iterate(1000.0 + c.duration / 4);
        EXPECT_EQ(interpolator.timer(), 0.25f) << c.what;
        interpolator.iterate(1000.0 + c.duration);
        EXPECT_EQ(interpolator.timer(), 1.0f) << c.what;
        interpolator.iterate(1000.0 + 3 * c.duration);
        EXPECT_EQ(interpolator.timer(), 1.0f) << c.what << ": the timer stops at 1";
    }
}

// At speed 1e6 the 10-unit pass takes far less than any minimum, so the minimum alone fixes the
// duration.
TEST(CameraPositionInterpolator, MinDurationTakesEffectAtTheNextSetPosition) {
    CameraPositionInterpolator interpolator(false);
    interpolator.speed = 1.0e6f;
    const auto pair = makePair({}, {0, 0, 10});
    interpolator.setPosition(pair);  // 3000 ms, the default minimum
    interpolator.setMinDuration(1000.0f);
    interpolator.iterate(1.0);
    interpolator.iterate(751.0);
    EXPECT_EQ(interpolator.timer(), 0.25f);
    interpolator.setPosition(pair);  // the timer is not touched, the duration is now 1000 ms
    EXPECT_EQ(interpolator.timer(), 0.25f);
    // The 250 ms since the step at 751 now count against 1000 ms, adding 0.25 to the kept 0.25.
    interpolator.iterate(1001.0);
    EXPECT_EQ(interpolator.timer(), 0.5f);
}

// Speed keeps its default here, and the 99999 ms step must add nothing, so the camera stays on the
// start eye.
TEST(CameraPositionInterpolator, ZeroSpeedStandsStillOrGivesNaN) {
    CameraPositionInterpolator interpolator(false);
    interpolator.setPosition(makePair({}, {0, 0, 10}));  // infinite duration
    interpolator.iterate(1.0);
    interpolator.iterate(100000.0);
    EXPECT_EQ(interpolator.timer(), 0.0f);
    EXPECT_EQ(interpolator.cameraPosition(), Vec3(0, 0, 0));

    CameraPositionInterpolator still(false);
    still.setPosition(makePair({5, 5, 5}, {5, 5, 5}));  // 0 / 0: the minimum does not rescue NaN
    still.iterate(1.0);
    still.iterate(2.0);
    EXPECT_TRUE(std::isnan(still.timer()));
}

// Linear mode uses start + t * (end - start) for any t, so 2.0 gives z 2000 and -0.5 gives -500.
// Smooth mode clamps t to [0, 1] and shapes it as 3t^2 - 2t^3, so 0.25 becomes 0.15625, giving z
// 156.25. Reverse takes the value at 1 - t (750 or 843.75), and the rotation follows the same
// factor.
TEST(CameraPositionInterpolator, TimerPlacesTheCameraWithOrWithoutSmoothing) {
    struct Case {
        bool isSmooth, reverse;
        double timer;
        float z, atZ;
    } cases[] = {
        {false, false, 0.25, 250.0f, 25.0f},   {true, false, 0.25, 156.25f, 15.625f},
        {false, false, 2.0, 2000.0f, 200.0f},  {true, false, 2.0, 1000.0f, 100.0f},
        {false, false, -0.5, -500.0f, -50.0f}, {true, false, -0.5, 0.0f, 0.0f},
        {false, true, 0.25, 750.0f, 75.0f},    {true, true, 0.25, 843.75f, 84.375f},
        {true, false, 0.5, 500.0f, 50.0f},
    };
    for (const auto& c : cases) {
        CameraPositionInterpolator interpolator(c.isSmooth);
        interpolator.setPosition(makePair({7, 0, 0}, {7, 0, 1000}, {0, 1, 0}, {0, 1, 100}));
        interpolator.reverse = c.reverse;
        interpolator.setTimer(c.timer);
        // setTimer stores the value unclamped, even outside [0, 1].
        EXPECT_EQ(interpolator.timer(), static_cast<float>(c.timer));
        EXPECT_EQ(interpolator.cameraPosition(), Vec3(7, 0, c.z)) << c.isSmooth << " " << c.reverse << " " << c.timer;
        EXPECT_EQ(interpolator.cameraRotation(), Vec3(0, 1, c.atZ)) << c.isSmooth << " " << c.reverse << " " << c.timer;
    }
}

TEST(CameraPositionInterpolator, SetTimerKeepsTheTimeOfTheLastStep) {
    CameraPositionInterpolator interpolator(false);
    interpolator.speed = 1.0e6f;
    interpolator.setPosition(makePair({}, {0, 0, 1}));
    interpolator.iterate(100.0);
    interpolator.setTimer(0.5);
    interpolator.iterate(850.0);  // 750 ms of 3000 since the step at 100
    EXPECT_EQ(interpolator.timer(), 0.75f);
    // reset puts the timer back to 0 as well as clearing the stored step time.
    interpolator.reset();
    interpolator.iterate(5000.0);  // after reset the first step only records the time
    EXPECT_EQ(interpolator.timer(), 0.0f);
}

// Rotation components are radians turned into degrees with 57.2958. With x equal to the quarter
// turn, z = 0.5 ends up as a pure turn about y, followed by a translation by minus the eye.
TEST(CameraPositionInterpolator, MatrixReadsTheRotationAsAnglesAfterTheQuarterTurn) {
    CameraPositionInterpolator interpolator(false);
    // x = pi/2 in single precision cancels the quarter turn about x exactly.
    interpolator.setPosition(makePair({1, 2, 3}, {1, 2, 3}, {1.5707964f, 0.0f, 0.5f}, {1.5707964f, 0.0f, 0.5f}));
    interpolator.setTimer(0.0);

    std::vector<float> expected(16);
    Matrix::setRotateM(expected, 0, 0.5f * 57.2958f, 0.0f, 1.0f, 0.0f);
    Matrix::translateM(expected, 0, -1.0f, -2.0f, -3.0f);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(interpolator.matrix()[i], expected[i]) << "element " << i;

    // Looking along +y with no rotation: world z becomes the camera's y.
    interpolator.setPosition(makePair({}, {}, {0, 0, 0}, {0, 0, 0}));
    interpolator.setTimer(0.0);
    // These are column-major values: world y goes to camera -z, and world z goes to camera +y.
    const float rx[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(interpolator.matrix()[i], rx[i], 1e-6f) << "element " << i;
}

// The accessors return references to members that each update overwrites, so a held reference, and
// the matrix's 16-float buffer, stay valid and current.
TEST(CameraPositionInterpolator, PoseAndMatrixAreTheSameObjectsOverwrittenInPlace) {
    CameraPositionInterpolator interpolator(true);
    const Vec3& position = interpolator.cameraPosition();
    const Vec3& rotation = interpolator.cameraRotation();
    const std::vector<float>& matrix = interpolator.matrix();
    const float* matrixData = matrix.data();
    EXPECT_EQ(matrix.size(), 16u);

    interpolator.setPosition(makePair({0, 0, 0}, {0, 0, 10}, {1, 1, 1}, {3, 3, 3}));
    interpolator.setTimer(1.0);
    EXPECT_EQ(&interpolator.cameraPosition(), &position);
    EXPECT_EQ(&interpolator.cameraRotation(), &rotation);
    EXPECT_EQ(&interpolator.matrix(), &matrix);
    EXPECT_EQ(interpolator.matrix().data(), matrixData);
    EXPECT_EQ(position, Vec3(0, 0, 10));
    EXPECT_EQ(rotation, Vec3(3, 3, 3));
    // The translation column is the rotation applied to minus the eye, so with eye (0, 0, 10)
    // element 14 equals element 10 times -10.
    EXPECT_EQ(matrix[14], -10.0f * matrix[10]);
}

// Each pose update (iterate, reset, setTimer) throws EngineError "position is not set" while no
// pair is held.
TEST(CameraPositionInterpolator, WithoutAPairEveryPoseUpdateRaisesPositionIsNotSet) {
    CameraPositionInterpolator interpolator(false);
    auto expectNotSet = [](auto&& call, const char* what) {
        try {
            call();
            ADD_FAILURE() << what << " raised nothing";
        } catch (const EngineError& e) {
            EXPECT_STREQ(e.what(), "position is not set") << what;
        }
    };
    expectNotSet([&] { interpolator.iterate(1.0); }, "iterate");
    expectNotSet([&] { interpolator.reset(); }, "reset");
    expectNotSet([&] { interpolator.setTimer(0.5); }, "setTimer");
    interpolator.setPosition(makePair({}, {0, 0, 1}));
    interpolator.setTimer(0.5);
    // setPosition(nullptr) drops the pair before throwing, which is why the next setTimer fails
    // too.
    expectNotSet([&] { interpolator.setPosition(nullptr); }, "setPosition(nullptr)");
    expectNotSet([&] { interpolator.setTimer(0.5); }, "setTimer after the pair was dropped");
}

}  // namespace
}  // namespace engine
