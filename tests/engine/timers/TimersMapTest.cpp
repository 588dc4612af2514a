/*
 * Checks TimersMap, which keeps a phase per key. Each iterate advances every phase by the time
 * since its previous call divided by that key's period. Rotating keys wrap with fmod, while
 * one-shot keys (third argument false) stop at 1. addKey restarts a key, set overwrites its phase,
 * get reads it, and a key never added raises "Timer not found". Keys are enumerators made with
 * ENGINE_ENUM, and two enumerations can share one map.
 */
#include "engine/timers/TimersMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/common/Errors.h"

namespace engine {
namespace {

ENGINE_ENUM(Timers, Planes1, Planes2, Clouds)
ENGINE_ENUM(OtherTimers, Camera, Water)

std::string errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const EngineError& e) {
        return e.what();
    }
    return "<nothing raised>";
}

// Period 1000 ms: 250 ms gives 0.25; another 1000 ms gives 1.25, wrapped to 0.25; a further 7500
// ms gives 7.75, wrapped to 0.75.
TEST(TimersMap, RotatingTimerWraps) {
    TimersMap timers;
    timers.addKey(Timers::Planes1, 1000.0f);
    EXPECT_EQ(timers.get(Timers::Planes1), 0.0f);
    timers.iterate(250.0);
    EXPECT_EQ(timers.get(Timers::Planes1), 0.25f);
    timers.iterate(1250.0);
    EXPECT_EQ(timers.get(Timers::Planes1), 0.25f);
    timers.iterate(1250.0);  // same time: delta 0
    EXPECT_EQ(timers.get(Timers::Planes1), 0.25f);
    // A long gap jumps to the phase it would have reached.
    timers.iterate(1250.0 + 7.5 * 1000.0);
    EXPECT_EQ(timers.get(Timers::Planes1), 0.75f);
}

// One-shot: 250 ms gives 0.25, and more time holds at 1. After set to 0, 500 ms gives 0.5; going
// back 3000 ms gives 0.5 - 3 = -2.5.
TEST(TimersMap, OneShotTimerSaturatesUntilSet) {
    TimersMap timers;
    timers.addKey(Timers::Planes2, 1000.0f, false);
    timers.iterate(250.0);
    EXPECT_EQ(timers.get(Timers::Planes2), 0.25f);
    timers.iterate(1500.0);
    EXPECT_EQ(timers.get(Timers::Planes2), 1.0f);
    timers.iterate(99999.0);
    EXPECT_EQ(timers.get(Timers::Planes2), 1.0f);
    timers.set(Timers::Planes2, 0.0f);
    timers.iterate(100499.0);
    EXPECT_EQ(timers.get(Timers::Planes2), 0.5f);
    // No lower bound when time runs backwards.
    timers.iterate(97499.0);
    EXPECT_EQ(timers.get(Timers::Planes2), -2.5f);
}

// 0.25 followed by -500 ms gives -0.25: fmod keeps the sign rather than wrapping to 0.75.
TEST(TimersMap, BackwardsTimeGivesNegativeRotatingTimer) {
    TimersMap timers;
    timers.addKey(Timers::Planes1, 1000.0f);
    timers.iterate(250.0);
    timers.iterate(-250.0);
    EXPECT_EQ(timers.get(Timers::Planes1), -0.25f);
}

// The stored last time starts at 0, so the first iterate counts the whole clock value: the
// rotating key gets its fractional phase, and the 500 ms one-shot key is already saturated at 1.
TEST(TimersMap, FirstIterateAdvancesFromTimeZero) {
    TimersMap timers;
    timers.addKey(Timers::Planes1, 80000.0f);
    timers.addKey(Timers::Clouds, 500.0f, false);
    const double clock = 123456789.0;
    timers.iterate(clock);
    EXPECT_EQ(timers.get(Timers::Planes1), std::fmod(static_cast<float>(clock / 80000.0), 1.0f));
    EXPECT_EQ(timers.get(Timers::Clouds), 1.0f);
}

// Re-adding a key resets it to 0 with the new period but keeps the map's last time of 400, so
// iterate(900) advances 500 ms: 500/2000 = 0.25.
TEST(TimersMap, AddKeyRestartsAndSetKeepsPeriod) {
    TimersMap timers;
    timers.addKey(Timers::Planes1, 1000.0f);
    timers.iterate(400.0);
    timers.addKey(Timers::Planes1, 2000.0f);
    EXPECT_EQ(timers.get(Timers::Planes1), 0.0f);
    timers.iterate(900.0);
    EXPECT_EQ(timers.get(Timers::Planes1), 0.25f);  // 500 ms of the new 2000 ms period

    // set keeps the 2000 ms period: 0.5 plus 1000/2000 reaches 1.0, which wraps to 0.
    timers.set(Timers::Planes1, 0.5f);
    timers.iterate(1900.0);
    EXPECT_EQ(timers.get(Timers::Planes1), 0.0f);  // 0.5 + 0.5 wraps
}

// iterate never creates keys, and a key is matched by enumeration type and ordinal together.
TEST(TimersMap, MissingKeyRaisesTimerNotFound) {
    TimersMap timers;
    timers.addKey(Timers::Planes1, 1000.0f);
    EXPECT_EQ(errorOf([&] { timers.get(Timers::Planes2); }), "Timer not found");
    EXPECT_EQ(errorOf([&] { timers.set(Timers::Clouds, 0.5f); }), "Timer not found");
    // The same ordinal of another enumeration is another key.
    EXPECT_EQ(errorOf([&] { timers.get(OtherTimers::Camera); }), "Timer not found");
    timers.iterate(100.0);
    EXPECT_EQ(errorOf([&] { timers.get(Timers::Clouds); }), "Timer not found");
    EXPECT_EQ(timers.get(Timers::Planes1), 0.1f);
}

TEST(TimersMap, KeysOfSeveralEnumerationsLiveTogether) {
    TimersMap timers;
    timers.addKey(Timers::Planes1, 1000.0f);
    timers.addKey(OtherTimers::Camera, 4000.0f);
    timers.iterate(500.0);
    EXPECT_EQ(timers.get(Timers::Planes1), 0.5f);
    EXPECT_EQ(timers.get(OtherTimers::Camera), 0.125f);
}

// Zero periods divide by zero without an error: iterate(0) gives 0/0 = NaN for both kinds, and NaN
// stays NaN afterwards.
TEST(TimersMap, ZeroPeriodGivesNaNWithoutError) {
    TimersMap timers;
    timers.addKey(Timers::Planes1, 0.0f);
    timers.addKey(Timers::Planes2, 0.0f, false);
    timers.iterate(0.0);  // 0 / 0
    EXPECT_TRUE(std::isnan(timers.get(Timers::Planes1)));
    EXPECT_TRUE(std::isnan(timers.get(Timers::Planes2)));
    timers.iterate(10.0);
    EXPECT_TRUE(std::isnan(timers.get(Timers::Planes1)));

    // A fresh map jumping 10 ms gives 10/0 = infinity: fmod turns it into NaN for the rotating
    // key, while the one-shot key is capped at 1.
    TimersMap infinite;
    infinite.addKey(Timers::Planes1, 0.0f);
    infinite.addKey(Timers::Planes2, 0.0f, false);
    infinite.iterate(10.0);
    EXPECT_TRUE(std::isnan(infinite.get(Timers::Planes1)));  // fmod(inf, 1)
    EXPECT_EQ(infinite.get(Timers::Planes2), 1.0f);
}

}  // namespace
}  // namespace engine
