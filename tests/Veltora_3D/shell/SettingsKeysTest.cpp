// Settings keys: every key's name, type, default and stored form; reads with fallback, writes,
// removal, change streams, and the view-side property and toggle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "Veltora_3D/shell/SettingsKeys.h"
#include "platform/defaults/headless/MemoryDomain.h"

namespace {

using app::Display;
using app::SettingsChange;
using app::SettingsKey;
using app::SettingsProperty;
using app::SettingsToggle;
using app::SettingsStore::changes;
using app::SettingsStore::readValue;
using app::SettingsStore::writeValue;
namespace keys = app::SettingsKeys;
using defaults::Value;
using ::testing::HasSubstr;

// UUID_A is written in upper case, which is the form the display key stores (checked after a
// lower-case write below). UUID_B is only the upper-case reading of a lower-case stored text.
const char* UUID_A = "6F1A2B3C-4D5E-6F70-8192-A3B4C5D6E7F8";
const char* UUID_B = "00000000-0000-0000-0000-0000000000B2";

// The optional from Uuid::fromString is dereferenced without a check, so displayOf is only given
// well-formed UUID texts.
Display displayOf(const char* text) { return Display{*appkit::Uuid::fromString(text)}; }

class SettingsKeysTest : public ::testing::Test {
protected:
    // Each test starts from an empty memory domain installed as the standard store, so no key has
    // a stored entry of its own.
    void SetUp() override { install(std::make_shared<defaults::MemoryDomain>()); }
    // A fresh in-memory standard store replaces the fixture's store, so nothing reaches this
    // fixture's domain or its error callback after the test.
    void TearDown() override { defaults::UserDefaults::setStandard(defaults::UserDefaults::inMemory()); }

    // Replaces the standard store with one over the given domain. Its error callback appends every
    // report to `errors`. Calling it again mid-test stands for a restart over new stored contents.
    void install(std::shared_ptr<defaults::MemoryDomain> d) {
        domain = std::move(d);
        defaults::UserDefaults::setStandard(
            std::make_shared<defaults::UserDefaults>(domain, [this](const std::string& e) { errors.push_back(e); }));
    }
    defaults::UserDefaults& store() { return defaults::UserDefaults::standard(); }

    // A key of the table: its default reads back and is registered in its stored form (nothing
    // of its own), and `sample` is stored as `sampleStored` and reads back.
    template <class T>
    void checkKey(const SettingsKey<T>& key, const char* name, const T& expectedDefault,
                  const std::optional<Value>& defaultStored, const T& sample, const Value& sampleStored) {
        // checkKey runs once per key, so the trace names the key in any failure.
        SCOPED_TRACE(name);
        EXPECT_EQ(key.name(), name);
        EXPECT_EQ(key.defaultValue(), expectedDefault);
        EXPECT_EQ(readValue(key), expectedDefault);
        // object() also sees registered defaults, so the default must already appear in its stored
        // form. For display, which registers nothing, that form is std::nullopt. persistentObject
        // sees only written entries.
        EXPECT_EQ(store().object(name), defaultStored);
        EXPECT_FALSE(store().persistentObject(name));
        writeValue(key, sample);
        // After the write the value shows both as a persistent entry and in the domain's saved
        // map, e.g. fps 60 as the integer Value 60.
        EXPECT_EQ(store().persistentObject(name), sampleStored);
        EXPECT_EQ(domain->saved().at(name), sampleStored);
        // Reading back must give the sample, so the stored form converts back to the key's type.
        EXPECT_EQ(readValue(key), sample);
    }

    std::shared_ptr<defaults::MemoryDomain> domain;
    std::vector<std::string> errors;
};

TEST_F(SettingsKeysTest, EveryKeyHasItsNameTypeDefaultAndStoredForm) {
    // These pin each non-obvious key's value type at compile time, so a type change breaks the
    // build here and not only a comparison at run time.
    static_assert(std::is_same_v<decltype(keys::fps)::Value, std::int64_t>);
    static_assert(std::is_same_v<decltype(keys::sceneSpeed)::Value, float>);
    static_assert(std::is_same_v<decltype(keys::clockSize)::Value, float>);
    static_assert(std::is_same_v<decltype(keys::clockOpacity)::Value, double>);
    static_assert(std::is_same_v<decltype(keys::display)::Value, std::optional<Display>>);

    checkKey(keys::hideMenuBarIcon, "hideMenuBarIcon", false, Value(false), true, Value(true));
    checkKey(keys::display, "display", std::optional<Display>(), std::nullopt, std::optional<Display>(displayOf(UUID_A)),
             Value(std::string(UUID_A)));
    checkKey(keys::deactivateOnBattery, "deactivateOnBattery", false, Value(false), true, Value(true));
    checkKey(keys::showOnAllSpaces, "showOnAllSpaces", true, Value(true), false, Value(false));
    checkKey(keys::bringBrowsingModeToFront, "bringBrowsingModeToFront", false, Value(false), true, Value(true));
    checkKey(keys::muteAudio, "muteAudio", true, Value(true), false, Value(false));
    checkKey(keys::extendBrellBelowMenuBar, "extendBrellBelowMenuBar", false, Value(false), true, Value(true));
    checkKey(keys::fps, "fps", std::int64_t{30}, Value(std::int64_t{30}), std::int64_t{60}, Value(std::int64_t{60}));
    checkKey(keys::lowPowerMode, "lowPowerMode", true, Value(true), false, Value(false));
    checkKey(keys::batteryMode, "batteryMode", true, Value(true), false, Value(false));
    checkKey(keys::sceneVignette, "sceneVignette", true, Value(true), false, Value(false));
    // sceneSpeed is a float stored as a double. 1.5f and 2.75f are exact in float, so they equal
    // Value(1.5) and Value(2.75).
    checkKey(keys::sceneSpeed, "sceneSpeed", 1.5f, Value(1.5), 2.75f, Value(2.75));
    checkKey(keys::sceneBatteryLevel, "sceneBatteryLevel", true, Value(true), false, Value(false));
    checkKey(keys::clockFont, "clockFont", std::string("Baloo"), Value(std::string("Baloo")), std::string("CarbonType"),
             Value(std::string("CarbonType")));
    checkKey(keys::clockFormat, "clockFormat", std::string("h:mm"), Value(std::string("h:mm")), std::string("HH:mm"),
             Value(std::string("HH:mm")));
    checkKey(keys::clockEnabled, "clockEnabled", false, Value(false), true, Value(true));
    checkKey(keys::clockOpacity, "clockOpacity", 0.7, Value(0.7), 0.15, Value(0.15));
    // 151.3f is not exact in binary, so the stored double is the float widened, which differs from
    // the double 151.3. The store keeps the float's own value.
    checkKey(keys::clockSize, "clockSize", 220.0f, Value(220.0), 151.3f, Value(static_cast<double>(151.3f)));
    // No default registration or write across the whole table may report an error.
    EXPECT_TRUE(errors.empty());
}

TEST_F(SettingsKeysTest, AFreshStoreIsRegisteredAgainAndHasNoEntriesOfItsOwn) {
    // This 20 goes only into the domain that the next install discards.
    writeValue(keys::fps, std::int64_t{20});
    // A new empty domain stands for a fresh store. The default 30 must be registered again, and
    // the earlier 20 is gone.
    install(std::make_shared<defaults::MemoryDomain>());
    EXPECT_EQ(readValue(keys::fps), 30);
    EXPECT_EQ(store().object("fps"), Value(std::int64_t{30}));
    // Registered defaults are not persistent entries, so a fresh store has none.
    EXPECT_TRUE(store().persistentEntries().empty());
    // display registers no default, so object() finds nothing.
    EXPECT_FALSE(store().object("display"));
}

TEST_F(SettingsKeysTest, UnusableStoredValuesReadAsTheDefaultAreReportedAndStayStored) {
    // Each case stores one unusable value under one key and gives a phrase the single error
    // message must contain.
    struct Case {
        const char* name;
        Value stored;
        const char* problem;
    };
    // The cases cover wrong types, a non-whole double for an integer key, a double beyond float
    // range, malformed UUID text, and texts over each key's length limit.
    const Case cases[] = {
        {"fps", std::string("60"), "a text, \"60\", not an integer"},
        {"fps", 29.5, "a number, 29.5, not an integer"},
        {"batteryMode", std::int64_t{1}, "an integer, 1, not a Boolean"},
        {"clockSize", 1e300, "beyond the range of a 32-bit float"},
        {"clockFont", false, "a Boolean, false, not a text"},
        {"display", std::string("not-a-uuid"), "\"not-a-uuid\", is not a display UUID"},
        {"display", std::int64_t{3}, "an integer, 3, not a text"},
        // Texts far longer than any real value: refused by length, and the message does not quote them.
        {"clockFont", std::string(100000, 'B'), "is a text of 100000 bytes, longer than any font name (256 at most)"},
        {"clockFormat", std::string(257, 'h'), "is a text of 257 bytes, longer than any time format (256 at most)"},
        {"display", std::string(5000, 'A'), "is a text of 5000 bytes, longer than any value of this setting (1024 at most)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The errors are cleared after the install, so only reports from the reads below are
        // counted.
        install(std::make_shared<defaults::MemoryDomain>(defaults::Entries{{c.name, c.stored}}));
        errors.clear();
        // All six keys are read though only one is bad. Exactly one error then shows that good
        // values report nothing and that the bad key falls back to its default.
        EXPECT_EQ(readValue(keys::fps), 30);
        EXPECT_EQ(readValue(keys::batteryMode), true);
        EXPECT_EQ(readValue(keys::clockSize), 220.0f);
        EXPECT_EQ(readValue(keys::clockFont), "Baloo");
        EXPECT_EQ(readValue(keys::clockFormat), "h:mm");
        EXPECT_EQ(readValue(keys::display), std::nullopt);
        // For example, fps stored as the text "60" reads as 30 and gives one message naming "fps".
        ASSERT_EQ(errors.size(), 1u);
        // The message stays short even for a 100000-byte text, because overlong texts are
        // described by size, not quoted.
        EXPECT_LT(errors[0].size(), 300u);
        EXPECT_THAT(errors[0], HasSubstr(std::string("\"") + c.name + "\""));
        EXPECT_THAT(errors[0], HasSubstr(c.problem));
        // The unusable value is left stored as it was, not overwritten by the default.
        EXPECT_EQ(store().persistentObject(c.name), c.stored);
    }
}

TEST_F(SettingsKeysTest, DisplayIsStoredAsUpperCaseTextAndNoneRemovesTheEntry) {
    // A lower-case UUID is written as upper-case text equal to UUID_A.
    writeValue(keys::display, std::optional<Display>(displayOf("6f1a2b3c-4d5e-6f70-8192-a3b4c5d6e7f8")));
    EXPECT_EQ(store().persistentObject("display"), Value(std::string(UUID_A)));

    std::vector<SettingsChange<std::optional<Display>>> seen;
    // With false, nothing is delivered at subscription, only later changes.
    rx::Cancellable c = changes(keys::display, false).sink([&](const SettingsChange<std::optional<Display>>& ch) { seen.push_back(ch); });
    // Writing an empty optional removes the entry instead of storing a value.
    writeValue(keys::display, std::optional<Display>());
    EXPECT_FALSE(store().persistentObject("display"));
    EXPECT_EQ(readValue(keys::display), std::nullopt);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].newValue, std::nullopt);
    // The removal's change carries the previous display as oldValue.
    EXPECT_EQ(seen[0].oldValue, displayOf(UUID_A));

    // Written by another program in lower case, and for a monitor that is not connected.
    install(std::make_shared<defaults::MemoryDomain>(defaults::Entries{{"display", std::string("00000000-0000-0000-0000-0000000000b2")}}));
    // Lower-case stored text reads as the same display. It is not checked against connected
    // monitors, so no error is reported.
    EXPECT_EQ(readValue(keys::display), displayOf(UUID_B));
    EXPECT_TRUE(errors.empty());
}

TEST_F(SettingsKeysTest, ChangesCarryNewAndOldValuesOfTheKeyType) {
    std::vector<std::pair<std::int64_t, std::int64_t>> seen;
    // Each change is recorded as a (new, old) pair.
    rx::Cancellable c = changes(keys::fps, false).sink([&](const SettingsChange<std::int64_t>& ch) { seen.emplace_back(ch.newValue, ch.oldValue); });
    EXPECT_TRUE(seen.empty());
    writeValue(keys::fps, std::int64_t{60});
    writeValue(keys::fps, std::int64_t{20});
    store().remove("fps");
    store().set("fps", std::string("bad"));  // another program's unusable value reads as the default
    // The pairs trace as follows: 60 over the default 30, then 20 over 60, then removal back to 30
    // over 20. The unusable text reads as 30, so {30, 30} is delivered even though the read value
    // did not change.
    EXPECT_EQ(seen, (std::vector<std::pair<std::int64_t, std::int64_t>>{{60, 30}, {20, 60}, {30, 20}, {30, 30}}));
    // After cancel, the write below reaches no one.
    c.cancel();
    writeValue(keys::fps, std::int64_t{60});
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(SettingsKeysTest, StartWithCurrentDeliversTheValueOnceDuringTheSubscription) {
    std::vector<std::pair<float, float>> seen;
    // With true, the current value is delivered during sink itself, before any write.
    rx::Cancellable c = changes(keys::sceneSpeed, true).sink([&](const SettingsChange<float>& ch) { seen.emplace_back(ch.newValue, ch.oldValue); });
    ASSERT_EQ(seen.size(), 1u);  // never written: the default, at once
    // The first delivery has the same value as both new and old.
    EXPECT_EQ(seen[0], std::make_pair(1.5f, 1.5f));
    writeValue(keys::sceneSpeed, 2.0f);
    // Later writes deliver (new, old), here 2.0 over 1.5.
    EXPECT_EQ(seen.back(), std::make_pair(2.0f, 1.5f));

    std::vector<float> second;
    // A second subscriber with true gets the current 2.0 once, at subscription.
    rx::Cancellable d = changes(keys::sceneSpeed, true).sink([&](const SettingsChange<float>& ch) { second.push_back(ch.newValue); });
    EXPECT_EQ(second, std::vector<float>{2.0f});
}

TEST_F(SettingsKeysTest, ChangeIsDeliveredOnTheWritingThread) {
    std::thread::id seenOn;
    // The sink lambda takes no argument and ignores the change value.
    rx::Cancellable c = changes(keys::clockEnabled, false).sink([&] { seenOn = std::this_thread::get_id(); });
    std::thread writer([] { writeValue(keys::clockEnabled, true); });
    // The ID is taken before join, because std::thread::get_id() returns an empty ID after join.
    std::thread::id writerId = writer.get_id();
    writer.join();
    // Delivery is synchronous on the writing thread, not posted to another queue.
    EXPECT_EQ(seenOn, writerId);
}

TEST_F(SettingsKeysTest, PropertyReadsWritesBindsAndAnnouncesEveryChange) {
    SettingsProperty<double> opacity(keys::clockOpacity);
    int announcements = 0;
    // Counts announcements from every source of change, including writes made elsewhere.
    rx::Cancellable c = opacity.objectWillChange.sink([&] { ++announcements; });
    EXPECT_EQ(opacity.get(), 0.7);
    // The binding reads and writes through the property's key.
    rx::Binding<double> binding = opacity.binding();
    binding.set(0.25);
    EXPECT_EQ(store().persistentObject("clockOpacity"), Value(0.25));
    EXPECT_EQ(opacity.get(), 0.25);
    writeValue(keys::clockOpacity, 0.5);  // from elsewhere
    EXPECT_EQ(binding.get(), 0.5);
    opacity.set(1.0);
    // There are three announcements: the binding set, the outside write and the direct set.
    EXPECT_EQ(announcements, 3);

    // A slider's integer steps over the property, as a toolkit control would attach.
    rx::Binding<int> percent = binding.transformed<int>([](double v) { return static_cast<int>(v * 100 + 0.5); },
                                                         [](int p) { return p / 100.0; });
    EXPECT_EQ(percent.get(), 100);
    percent.set(40);
    // 40 / 100.0 is written through both bindings and reads back as 0.4.
    EXPECT_EQ(readValue(keys::clockOpacity), 0.4);
}

TEST_F(SettingsKeysTest, ToggleWritesOnlyItsKeyAndRunsItsActionWhileShown) {
    std::vector<bool> actions;
    // The battery toggle's action receives the new state. lowPower has no action.
    SettingsToggle battery("Limit FPS on battery", keys::batteryMode, [&](bool on) { actions.push_back(on); });
    SettingsToggle lowPower("Minimal FPS in Low Power mode", keys::lowPowerMode);
    EXPECT_EQ(battery.label(), "Limit FPS on battery");
    // Both keys default to on.
    EXPECT_TRUE(battery.isOn());
    EXPECT_TRUE(lowPower.isOn());

    int redraws = 0;
    rx::Cancellable c = battery.objectWillChange.sink([&] { ++redraws; });
    battery.setOn(false);
    EXPECT_FALSE(readValue(keys::batteryMode));
    EXPECT_TRUE(readValue(keys::lowPowerMode));
    // lowPowerMode keeps only its registered default, with no written entry.
    EXPECT_FALSE(store().persistentObject("lowPowerMode"));
    EXPECT_EQ(actions, std::vector<bool>{false});

    // This outside write is the second redraw and the second action run.
    writeValue(keys::batteryMode, true);  // a change from elsewhere redraws and runs the action
    EXPECT_TRUE(battery.isOn());
    EXPECT_EQ(actions, (std::vector<bool>{false, true}));

    // While hidden only the action is skipped. The binding write still announces, bringing redraws
    // to 3: setOn, the outside write, and this one.
    battery.setShown(false);
    battery.binding().set(false);
    EXPECT_EQ(actions.size(), 2u);
    EXPECT_EQ(redraws, 3);
    // Writing lowPower's key does not announce on the battery toggle.
    lowPower.binding().set(false);
    EXPECT_EQ(redraws, 3);
}

}  // namespace
