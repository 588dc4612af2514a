/*
 * Checks DynamicTimeOfDay, which maps the local hour to Night, Dawn, Day or Dusk unless a fixed
 * period is set. Its clock is a scripted LocalTimeSource, installed through setLocalTimeSource in
 * SetUp and removed in TearDown. Each test loads readings, calls updateTimeOfDay or setTimeOfDay,
 * then reads dynamicTimeOfDay and counts how often the clock was read. A second fixture drives the
 * system source, switching zones through the TZ variable. Name parsing is checked on its own.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "engine/utils/LocalTime.h"
#include "engine/utils/TimeOfDay.h"

namespace engine {
namespace {

// Hands out the queued readings in order; the last one repeats.
class ScriptedLocalTime final : public LocalTimeSource {
public:
    // Mutable because now() is const; a single queued reading is returned on every call, so
    // setLocal fixes the clock until it is changed.
    mutable std::deque<LocalTime> readings;
    mutable int calls = 0;
    // Each call consumes one reading, so an hour and a minute read separately can come from two
    // different readings.
    LocalTime now() const override {
        ++calls;
        LocalTime t = readings.front();
        if (readings.size() > 1) readings.pop_front();
        return t;
    }
};

class TimeOfDayTest : public ::testing::Test {
protected:
    void SetUp() override { setLocalTimeSource(clock_); }
    void TearDown() override { setLocalTimeSource(nullptr); }
    // Replaces the whole queue, dropping any readings left from earlier in the test.
    void setLocal(std::int32_t hour, std::int32_t minute) { clock_->readings = {LocalTime{hour, minute}}; }

    std::shared_ptr<ScriptedLocalTime> clock_ = std::make_shared<ScriptedLocalTime>();
};

// Periods by start time: Night to 5:59, Dawn 6:00 to 8:59, Day 9:00 to 16:59, Dusk 17:00 to 18:59,
// Night again from 19:00. A fresh object holds no period, so its first update reports a change.
TEST_F(TimeOfDayTest, AutomaticPeriodAtTheBoundariesOfTheDay) {
    struct Case {
        std::int32_t hour, minute;
        TimeOfDay period;
    } cases[] = {
        {0, 0, TimeOfDay::Night},   {5, 59, TimeOfDay::Night}, {6, 0, TimeOfDay::Dawn},
        {8, 59, TimeOfDay::Dawn},   {9, 0, TimeOfDay::Day},    {16, 59, TimeOfDay::Day},
        {17, 0, TimeOfDay::Dusk},   {18, 59, TimeOfDay::Dusk}, {19, 0, TimeOfDay::Night},
        {23, 59, TimeOfDay::Night},
    };
    for (const auto& c : cases) {
        setLocal(c.hour, c.minute);
        DynamicTimeOfDay time;
        EXPECT_FALSE(time.dynamicTimeOfDay().has_value());
        EXPECT_TRUE(time.updateTimeOfDay()) << c.hour << ":" << c.minute;
        EXPECT_EQ(time.dynamicTimeOfDay(), c.period) << c.hour << ":" << c.minute;
    }
}

// updateTimeOfDay returns true only when the period differs from the stored one: 10:00 and 16:59
// are both Day, while 17:00 moves to Dusk.
TEST_F(TimeOfDayTest, UpdateReportsOnlyChangesOfTheAutomaticChoice) {
    DynamicTimeOfDay time;
    setLocal(10, 0);
    EXPECT_TRUE(time.updateTimeOfDay());
    setLocal(16, 59);
    EXPECT_FALSE(time.updateTimeOfDay());
    setLocal(17, 0);
    EXPECT_TRUE(time.updateTimeOfDay());
    EXPECT_EQ(time.dynamicTimeOfDay(), TimeOfDay::Dusk);
}

// A fixed period is returned at 20:00 as well, and update reports no change.
TEST_F(TimeOfDayTest, FixedSettingHoldsAtAnyHourAndAutoFollowsTheClockAgain) {
    DynamicTimeOfDay time;
    setLocal(20, 0);
    time.setTimeOfDay(TimeOfDay::Day);
    EXPECT_EQ(time.dynamicTimeOfDay(), TimeOfDay::Day);
    EXPECT_FALSE(time.updateTimeOfDay());
    EXPECT_EQ(time.dynamicTimeOfDay(), TimeOfDay::Day);
    EXPECT_EQ(clock_->calls, 0);  // a fixed setting never reads the clock

    // Going back to Auto reads the clock at once: 20:00 gives Night.
    time.setTimeOfDay(TimeOfDay::Auto);
    EXPECT_EQ(time.dynamicTimeOfDay(), TimeOfDay::Night);
    // setTimeOfDay's own update already stored Night, so nothing changes now.
    EXPECT_FALSE(time.updateTimeOfDay());
}

// The hour is read first, then the minute, each through its own now() call, so two readings are
// consumed.
TEST_F(TimeOfDayTest, HourAndMinuteAreSeparateReadingsHourFirst) {
    // Across the change of hour the hour of 16:59 meets the minute of 17:00: 16:00 is Day.
    clock_->readings = {LocalTime{16, 59}, LocalTime{17, 0}};
    DynamicTimeOfDay time;
    time.updateTimeOfDay();
    EXPECT_EQ(clock_->calls, 2);
    EXPECT_EQ(time.dynamicTimeOfDay(), TimeOfDay::Day);
}

// Only the exact lowercase names parse; every other text, including empty, trailing space and
// other case, maps to Auto.
TEST(TimeOfDayNames, FromStringMatchesExactLowerCaseNamesOnly) {
    struct Case {
        const char* text;
        TimeOfDay expected;
    } cases[] = {
        {"auto", TimeOfDay::Auto}, {"night", TimeOfDay::Night}, {"dawn", TimeOfDay::Dawn},
        {"day", TimeOfDay::Day},   {"dusk", TimeOfDay::Dusk},   {"Day", TimeOfDay::Auto},
        {"", TimeOfDay::Auto},     {"day ", TimeOfDay::Auto},   {"NIGHT", TimeOfDay::Auto},
    };
    for (const auto& c : cases) EXPECT_EQ(timeOfDayFromString(c.text), c.expected) << '"' << c.text << '"';
    // name gives the capitalised enumerator and ordinal its position, Night coming second after
    // Auto.
    EXPECT_EQ(name(TimeOfDay::Dusk), "Dusk");
    EXPECT_EQ(ordinal(TimeOfDay::Night), 1);
}

// The system source against the real clock, with the zone switched through TZ between readings.
class SystemLocalTimeTest : public ::testing::Test {
protected:
    // A null source selects the system clock; the original TZ, if set, is kept for TearDown.
    void SetUp() override {
        setLocalTimeSource(nullptr);
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
    }
    void TearDown() override {
        // Restores or removes TZ, then calls tzset so later tests see the original zone.
        if (saved_) setenv("TZ", saved_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    // Minutes since midnight in zone `tz` from getCurrentHour and getCurrentMinute, read twice
    // around one UTC reading so that a minute rolling over between them is retried.
    static int minutesOfDayIn(const char* tz, int& utcMinutes) {
        // Overwrites TZ; the getters are expected to pick up the new zone at each reading.
        setenv("TZ", tz, 1);
        int local = -1;
        for (int attempt = 0; attempt < 5; ++attempt) {
            const int before = getCurrentHour() * 60 + getCurrentMinute();
            const std::time_t instant = std::time(nullptr);
            struct tm utc {};
            gmtime_r(&instant, &utc);
            local = getCurrentHour() * 60 + getCurrentMinute();
            utcMinutes = utc.tm_hour * 60 + utc.tm_min;
            // Equal readings before and after the UTC sample mean no minute boundary fell between
            // them; otherwise it retries, up to five tries.
            if (before == local) break;
        }
        return local;
    }

    std::optional<std::string> saved_;
};

TEST_F(SystemLocalTimeTest, EachReadingFollowsTheCurrentTimeZone) {
    struct Case {
        const char* tz;
        int offsetMinutes;
    } cases[] = {{"UTC0", 0}, {"<+0530>-5:30", 330}, {"<-03>3", -180}, {"<+1345>-13:45", 825}, {"UTC0", 0}};
    for (const auto& c : cases) {
        int utc = 0;
        const int local = minutesOfDayIn(c.tz, utc);
        // Wraps into 0..1439 even for negative sums: UTC 01:00 with -180 gives -120, then 1320,
        // that is 22:00.
        const int expected = ((utc + c.offsetMinutes) % 1440 + 1440) % 1440;
        // The UTC reading may fall one minute after the first local ones.
        EXPECT_TRUE(local == expected || (local + 1) % 1440 == expected)
            << c.tz << ": local " << local << ", expected " << expected;
    }
}

}  // namespace
}  // namespace engine
