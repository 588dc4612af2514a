/*
 * Checks CameraPathAnimator, which flies a position interpolator along a list of camera pairs. It
 * plays each pass back and forth, makes timed transitions to the middle of the next pair, and cuts
 * to pairs chosen by random draws. The fixture's script helper replaces the random generator with
 * a fixed list and fails the test on any extra draw, so each case also proves how many draws a
 * call takes. flyUntil supplies the two time-recording frames a fresh pass needs before the timer
 * moves. The error case shows that the camera list must be set before the animator is asked for
 * pairs or poses.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/camera/CameraPathAnimator.h"
#include "engine/common/Errors.h"
#include "engine/common/Random.h"
#include "tests/engine/camera/CameraTestSupport.h"

namespace engine {
namespace {

using namespace camera_test;

// The first two frames of a fresh pass only record the time (animator, then interpolator); the
// third, at `time`, advances it by time - 2000 ms.
void flyUntil(CameraPathAnimator& animator, double time) {
    // The animator records the first time and the interpolator the second, so only the third call
    // moves the timer.
    animator.animate(1000.0);
    animator.animate(2000.0);
    animator.animate(time);
}

class CameraPathAnimatorTest : public ::testing::Test {
protected:
    void TearDown() override { scriptRandom(nullptr); }

    // The generator hands out `values` in order; a draw beyond them fails the test.
    void script(std::vector<float> values) {
        // Resetting the counter lets each script check draws made only after it was set.
        draws_ = 0;
        // The lambda keeps its own copy of values and reads draws_ through this, so both outlive
        // the call to script.
        scriptRandom([this, values] {
            if (draws_ >= values.size()) {
                ADD_FAILURE() << "unexpected random draw";
                return 0.0f;
            }
            return values[draws_++];
        });
    }

    CameraPositionInterpolator& interpolator() { return *animator_.positionInterpolator(); }
    const Vec3& eye() { return interpolator().cameraPosition(); }
    const Vec3& target() { return interpolator().cameraRotation(); }

    // Brings a fresh pass of PASS_MS to timer 0.3 and leaves the clock at 2900.
    void flyToTimer03() {
        flyUntil(animator_, 2900.0);
        ASSERT_EQ(animator_.timer(), 0.3f);
    }

    std::size_t draws_ = 0;
    // The fixture animator has no camera pairs until a test calls setCameras.
    CameraPathAnimator animator_{FAST, PASS_MS, TRANSITION_MS, false};
};

TEST_F(CameraPathAnimatorTest, ConstructionHandsSpeedAndMinimumToTheInterpolator) {
    CameraPathAnimator animator(0.5f, 3000.0f, 2600.0f, true);
    EXPECT_TRUE(animator.positionInterpolator()->isSmooth);
    EXPECT_EQ(animator.positionInterpolator()->speed, 0.5f);
    EXPECT_EQ(animator.state(), CameraState::ANIMATING);
    EXPECT_TRUE(animator.enabled);
    // The coefficient starts at 1, so the pass length depends only on distance, speed and the
    // minimum.
    EXPECT_EQ(animator.minDurationCoefficient(), 1.0f);
    // Distance 3000 at 0.5 units/ms: a pass lasts 6000 ms.
    animator.setCameras({makePair({}, {0, 0, 3000})}, false);
    animator.animate(1.0);
    animator.animate(2.0);
    animator.animate(1502.0);
    EXPECT_EQ(animator.timer(), 0.25f);
}

// Reaching timer 1 reverses the pass at once and reports 0, so 1 is never observed. The next frame
// rests at that end. A very long gap finishes only the current pass and does not carry over into
// the next.
TEST_F(CameraPathAnimatorTest, PingPongTimelineRestsOneFrameAtEachEnd) {
    animator_.setCameras(makePairs(2), false);
    struct Step {
        double time;
        float timer;
        bool reverse;
        float eyeZ;
    } steps[] = {
        {1000.0, 0.0f, false, 0.0f},   // the animator only records the time
        {2000.0, 0.0f, false, 0.0f},   // the interpolator only records it
        {3500.0, 0.5f, false, 15.0f},
        {5000.0, 0.0f, true, 30.0f},   // timer 1: reversed at once, never seen as 1
        {6000.0, 0.0f, true, 30.0f},   // rests at the end
        {6750.0, 0.25f, true, 22.5f},
        {9000.0, 0.0f, false, 0.0f},   // back at the start
        {9100.0, 0.0f, false, 0.0f},
        {90000.0, 0.0f, true, 30.0f},  // a long gap ends the pass, no further
    };
    for (const auto& s : steps) {
        animator_.animate(s.time);
        EXPECT_EQ(animator_.timer(), s.timer) << "at " << s.time;
        EXPECT_EQ(interpolator().reverse, s.reverse) << "at " << s.time;
        EXPECT_EQ(eye(), Vec3(0, 0, s.eyeZ)) << "at " << s.time;
        EXPECT_EQ(animator_.state(), CameraState::ANIMATING);
    }
}

// With the speed made negligible, the pass lasts minDuration × coefficient. For example, 29000 × 2
// = 58000 ms, so a quarter of that gives timer 0.25. Setting the coefficient puts the pair back at
// its start and needs a new recording frame.
TEST_F(CameraPathAnimatorTest, CoefficientScalesThePassAndRestartsThePair) {
    struct Case {
        float minDuration, coefficient;
        double passMs;
    } cases[] = {{3000.0f, 1.0f, 3000.0}, {3000.0f, 2.0f, 6000.0}, {3000.0f, 0.5f, 1500.0}, {29000.0f, 2.0f, 58000.0}};
    for (const auto& c : cases) {
        CameraPathAnimator animator(FAST, 3000.0f, TRANSITION_MS, false);
        animator.setCameras(makePairs(2), false);
        flyUntil(animator, 3500.0);
        ASSERT_EQ(animator.timer(), 0.5f);
        // Neither reaches the interpolator before the restart; the speed never does.
        animator.minDuration = c.minDuration;
        animator.speed = 1.0e-6f;
        animator.setMinDurationCoefficient(c.coefficient);
        EXPECT_EQ(animator.timer(), 0.0f);
        EXPECT_EQ(animator.positionInterpolator()->cameraPosition(), Vec3(0, 0, 0));
        animator.animate(4000.0);  // restarted: the interpolator only records the time
        EXPECT_EQ(animator.timer(), 0.0f);
        animator.animate(4000.0 + c.passMs / 4);
        EXPECT_EQ(animator.timer(), 0.25f) << c.minDuration << " x " << c.coefficient;
    }
}

// Pairs are visited in order with wrap-around (2 goes to 0). A transition runs forward from the
// current pose to the next pair's middle, at z 15, and then resumes the earlier direction: forward
// gives z 22.5 at 0.75 and reverse gives 7.5.
TEST_F(CameraPathAnimatorTest, TransitionFliesToTheMiddleOfTheNextPairAndContinuesThere) {
    struct Case {
        int from;
        bool reverse;
        int to;
        float eyeZAt075;
    } cases[] = {{0, false, 1, 22.5f}, {1, true, 2, 7.5f}, {2, true, 0, 7.5f}, {2, false, 0, 22.5f}};
    for (const auto& c : cases) {
        CameraPathAnimator animator(FAST, PASS_MS, TRANSITION_MS, false);
        CameraPositionInterpolator& interp = *animator.positionInterpolator();
        const Vec3* eyeObject = &interp.cameraPosition();
        const auto pairs = makePairs(3);
        animator.setCameras(pairs, false);
        script(std::vector<float>(static_cast<std::size_t>(c.from), 0.0f));  // with 3 pairs each cut goes +1
        for (int i = 0; i < c.from; ++i) animator.randomCamera();
        interp.reverse = c.reverse;
        flyUntil(animator, 2900.0);
        const Vec3 startEye = interp.cameraPosition();
        const Vec3 startTarget = interp.cameraRotation();

        animator.nextCamera();
        EXPECT_EQ(animator.state(), CameraState::TRANSITIONING);
        EXPECT_EQ(animator.currentCameraPair(), pairs[static_cast<std::size_t>(c.to)]);
        EXPECT_EQ(animator.timer(), 0.0f);
        EXPECT_FALSE(interp.reverse);
        EXPECT_EQ(interp.cameraPosition(), startEye) << "the transition starts where the camera is";
        EXPECT_EQ(interp.cameraRotation(), startTarget);

        const float x = 100.0f * static_cast<float>(c.to);
        const float y = 10.0f * static_cast<float>(c.to);
        animator.animate(3000.0);  // only records
        animator.animate(4000.0);  // half of TRANSITION_MS
        EXPECT_EQ(animator.timer(), 0.5f);
        // Half of the transition time puts the camera halfway between the start pose and the
        // target middle.
        EXPECT_EQ(interp.cameraPosition(), Vec3((startEye._x + x) / 2, 0.0f, (startEye._z + 15.0f) / 2));

        animator.animate(5000.0);  // the transition ends
        EXPECT_EQ(animator.state(), CameraState::ANIMATING);
        EXPECT_EQ(animator.timer(), 0.5f);
        EXPECT_EQ(interp.reverse, c.reverse) << "the direction from before the transition";
        EXPECT_EQ(interp.cameraPosition(), Vec3(x, 0.0f, 15.0f));
        EXPECT_EQ(interp.cameraRotation(), Vec3(0.0f, y, 3.0f));

        animator.animate(5500.0);  // the restarted pair first records the time
        animator.animate(6250.0);
        EXPECT_EQ(animator.timer(), 0.75f);
        EXPECT_EQ(interp.cameraPosition(), Vec3(x, 0.0f, c.eyeZAt075));
        EXPECT_EQ(&interp.cameraPosition(), eyeObject) << "the pose stays the same object";
    }
}

// The transition lasts distance / speed but never less than its minimum. 40 / 0.01 gives 4000 ms,
// while 40 / 1 = 40 is raised to 2000.
TEST_F(CameraPathAnimatorTest, TransitionLastsDistanceOverSpeedAtLeastItsMinimum) {
    struct Case {
        float speed;
        double transitionMs;
    } cases[] = {{0.01f, 4000.0}, {1.0f, 2000.0}};
    for (const auto& c : cases) {
        CameraPathAnimator animator(c.speed, PASS_MS, TRANSITION_MS, false);
        // From the start of pair 0 at (0, 0, 0) to the middle of pair 1 at (0, 40, 0): distance 40.
        animator.setCameras({makePair({}, {0, 0, 30}), makePair({0, 40, -30}, {0, 40, 30})}, false);
        animator.nextCamera();
        animator.animate(1.0);
        animator.animate(2.0);
        animator.animate(2.0 + c.transitionMs / 4);
        EXPECT_EQ(animator.timer(), 0.25f) << "speed " << c.speed;
        EXPECT_EQ(animator.state(), CameraState::TRANSITIONING);
    }
}

// During a transition, nextCamera, a repeated request for the transitioning state and
// changeDirection change nothing. A random cut and an explicit request for the animating state
// still act.
TEST_F(CameraPathAnimatorTest, RequestsDuringATransitionAreIgnoredExceptACutOrAnArrival) {
    const auto pairs = makePairs(4);
    animator_.setCameras(pairs, false);
    flyToTimer03();
    animator_.nextCamera();
    animator_.animate(3000.0);
    animator_.animate(3500.0);
    ASSERT_EQ(animator_.timer(), 0.25f);

    animator_.nextCamera();
    animator_.setCameraState(CameraState::TRANSITIONING);
    animator_.changeDirection(1.0f);
    EXPECT_EQ(animator_.currentCameraPair(), pairs[1]);
    EXPECT_EQ(animator_.timer(), 0.25f);
    EXPECT_FALSE(interpolator().reverse);

    // A cut puts the interpolator on another pair while the state stays TRANSITIONING ...
    script({0.5f});
    animator_.randomCamera();
    EXPECT_EQ(animator_.state(), CameraState::TRANSITIONING);
    EXPECT_EQ(animator_.currentCameraPair(), pairs[3]);
    // From pair 1 of 4, a draw of 0.5 moves two pairs on to pair 3, which starts at x 300.
    EXPECT_EQ(eye(), Vec3(300, 0, 0));
    // ... and the end of that pass, a whole PASS_MS, lands in the middle of the same pair.
    animator_.animate(4000.0);
    animator_.animate(4000.0 + PASS_MS);
    EXPECT_EQ(animator_.state(), CameraState::ANIMATING);
    EXPECT_EQ(animator_.timer(), 0.5f);
    EXPECT_EQ(eye(), Vec3(300, 0, 15));

    // Asking for the arrival directly ends a transition at once.
    animator_.nextCamera();
    animator_.setCameraState(CameraState::ANIMATING);
    EXPECT_EQ(animator_.currentCameraPair(), pairs[0]);
    EXPECT_EQ(animator_.timer(), 0.5f);
    EXPECT_EQ(eye(), Vec3(0, 0, 15));
}

// While disabled, the animator still advances and takes random cuts, but nextCamera starts no
// transition until enable is called.
TEST_F(CameraPathAnimatorTest, DisabledAnimatorStillFliesAndCutsButTakesNoNextCamera) {
    const auto pairs = makePairs(2);
    animator_.setCameras(pairs, false);
    animator_.disable();
    EXPECT_FALSE(animator_.enabled);
    flyToTimer03();
    animator_.nextCamera();
    EXPECT_EQ(animator_.state(), CameraState::ANIMATING);
    EXPECT_EQ(animator_.currentCameraPair(), pairs[0]);
    animator_.animate(3200.0);
    EXPECT_EQ(animator_.timer(), 0.4f);
    script({0.9f});
    animator_.randomCamera();
    EXPECT_EQ(animator_.currentCameraPair(), pairs[1]);
    animator_.enable();
    animator_.nextCamera();
    EXPECT_EQ(animator_.state(), CameraState::TRANSITIONING);
    EXPECT_EQ(animator_.currentCameraPair(), pairs[0]);
}

// The expected pairs fit an offset of int(draw × (count − 2)) + 1 from the current pair, with
// wrap-around. For example, 4 pairs from pair 2 with a draw of 0.75 gives int(1.5) + 1 = 2, which
// is pair 0. With one or two pairs the offset is always 1. A reversed pass lands on the new pair's
// end pose.
TEST_F(CameraPathAnimatorTest, RandomCutsFollowTheScriptedDraw) {
    struct Case {
        int count, from;
        float draw;
        bool reverse;
        int to;
    } cases[] = {
        {4, 0, 0.0f, false, 1},  {4, 0, 0.49f, false, 1}, {4, 0, 0.5f, true, 2}, {4, 0, 0.999f, false, 2},
        {4, 2, 0.0f, false, 3},  {4, 2, 0.75f, true, 0},  {3, 2, 0.9f, false, 0}, {2, 0, 0.3f, true, 1},
        {2, 1, 0.99f, false, 0}, {1, 0, 0.7f, false, 0},  {1, 0, 0.2f, true, 0},
    };
    for (const auto& c : cases) {
        CameraPathAnimator animator(FAST, PASS_MS, TRANSITION_MS, false);
        CameraPositionInterpolator& interp = *animator.positionInterpolator();
        const auto pairs = makePairs(c.count);
        animator.setCameras(pairs, false);
        // Reach `from` with draws of 0 (each goes +1), then fly to timer 0.5.
        script(std::vector<float>(static_cast<std::size_t>(c.from), 0.0f));
        for (int i = 0; i < c.from; ++i) animator.randomCamera();
        ASSERT_EQ(animator.currentCameraPair(), pairs[static_cast<std::size_t>(c.from)]);
        flyUntil(animator, 3500.0);

        script({c.draw});
        interp.reverse = c.reverse;
        animator.randomCamera();
        EXPECT_EQ(draws_, 1u);
        EXPECT_EQ(animator.currentCameraPair(), pairs[static_cast<std::size_t>(c.to)])
            << c.count << " pairs, from " << c.from << ", draw " << c.draw;
        EXPECT_EQ(animator.state(), CameraState::ANIMATING);
        EXPECT_EQ(animator.timer(), 0.0f);
        const auto& pair = *pairs[static_cast<std::size_t>(c.to)];
        EXPECT_EQ(interp.cameraPosition(), c.reverse ? pair.end.position : pair.start.position);
        animator.animate(3600.0);  // the new pass first records the time
        EXPECT_EQ(animator.timer(), 0.0f);
    }
}

TEST_F(CameraPathAnimatorTest, SetCamerasCanStartOnARandomPair) {
    const auto pairs = makePairs(4);
    script({0.5f});
    animator_.setCameras(pairs, true);
    // Starting on a random pair takes exactly one draw. The empty script that follows proves the
    // non-random start takes none.
    EXPECT_EQ(draws_, 1u);
    EXPECT_EQ(animator_.currentCameraPair(), pairs[2]);
    EXPECT_EQ(eye(), Vec3(200, 0, 0));

    script({});
    animator_.setCameras(pairs, false);
    EXPECT_EQ(animator_.currentCameraPair(), pairs[0]);
}

// The expected directions fit the rule that a negative impulse runs forward and anything else runs
// in reverse, including 0, −0 and NaN. When the direction flips, the timer mirrors to 1 − t, so
// the camera stays where it is.
TEST_F(CameraPathAnimatorTest, ChangeDirectionMirrorsTheTimerAndKeepsTheCameraInPlace) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        bool reverse;
        float impulse;
        bool reverseAfter;
    } cases[] = {
        {false, -1.0f, false}, {false, 1.0f, true},  {false, 0.0f, true}, {false, -0.0f, true},
        {false, nan, true},    {true, 1.0f, true},   {true, 0.0f, true},  {true, -0.5f, false},
    };
    for (bool smooth : {false, true}) {
        for (const auto& c : cases) {
            CameraPathAnimator animator(FAST, PASS_MS, TRANSITION_MS, smooth);
            CameraPositionInterpolator& interp = *animator.positionInterpolator();
            animator.setCameras(makePairs(1), false);
            interp.reverse = c.reverse;
            flyUntil(animator, 2900.0);
            const Vec3 before = interp.cameraPosition();

            animator.changeDirection(c.impulse);
            const bool changed = c.reverse != c.reverseAfter;
            const float expectedTimer = changed ? 1.0f - 0.3f : 0.3f;
            EXPECT_EQ(interp.reverse, c.reverseAfter) << smooth << " " << c.reverse << " " << c.impulse;
            EXPECT_EQ(animator.timer(), expectedTimer) << smooth << " " << c.reverse << " " << c.impulse;
            EXPECT_NEAR(interp.cameraPosition()._z, before._z, 1e-5f) << "the camera does not jump";

            // No rest frame: the next step advances at once, and in the new direction.
            animator.animate(3200.0);
            // 300 ms is 0.1 of the pass. The expected value is summed in double precision and then
            // rounded to float.
            EXPECT_EQ(animator.timer(), static_cast<float>(static_cast<double>(expectedTimer) + 0.1));
            if (c.reverseAfter) EXPECT_LT(interp.cameraPosition()._z, before._z);
            else EXPECT_GT(interp.cameraPosition()._z, before._z);
        }
    }
}

// Without pairs, each call raises the engine error that the test names. A failed state change
// leaves the state as it was, and randomCamera draws before it fails. An empty list passed to
// setCameras raises an out-of-range error with the given message.
TEST_F(CameraPathAnimatorTest, EmptyOrMissingCameraListsRaiseTheEngineErrors) {
    EXPECT_THROW(animator_.currentCameraPair(), IndexOutOfRangeError);
    EXPECT_THROW(animator_.setCameraState(CameraState::TRANSITIONING), ArithmeticError);
    EXPECT_EQ(animator_.state(), CameraState::ANIMATING);
    EXPECT_THROW(animator_.nextCamera(), ArithmeticError);
    script({0.5f});
    EXPECT_THROW(animator_.randomCamera(), ArithmeticError);
    EXPECT_EQ(draws_, 1u) << "the draw comes before the error";
    try {
        animator_.setCameras({}, false);
        ADD_FAILURE() << "setCameras of an empty list raised nothing";
    } catch (const IndexOutOfRangeError& e) {
        EXPECT_STREQ(e.what(), "Index 0 out of bounds for length 0");
    }

    // Without any pair the second frame reaches the interpolator, which has no pose to build.
    CameraPathAnimator fresh(FAST, PASS_MS, TRANSITION_MS, true);
    fresh.animate(1.0);
    try {
        fresh.animate(2.0);
        ADD_FAILURE() << "animate without a pair raised nothing";
    } catch (const EngineError& e) {
        EXPECT_STREQ(e.what(), "position is not set");
    }
}

}  // namespace
}  // namespace engine
