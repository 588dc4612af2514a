/*
 * Tests for the settings rows, the display picker and the settings screen layout. Each RowSpec
 * gives a control kind, label, help text and optional stored key. A KeyBinding ties one row to the
 * standard UserDefaults store: it reads the registered default while nothing is stored, writes
 * only its own key and reports changes through onChange. The fixture installs a fresh in-memory
 * store before and after each test so no test sees values stored by another. Further tests cover
 * slider stop arithmetic, picker tags, the hide-icon alert, the login item toggle and the tab and
 * section layout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Veltora_3D/settings/SettingRows.h"
#include "Veltora_3D/settings/SettingsScreen.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/system/headless/HeadlessSystem.h"

namespace app {
namespace {

using defaults::Value;

class SettingsRowsTest : public ::testing::Test {
protected:
    // Installing a new in-memory store again in TearDown keeps written values from reaching later
    // tests, including those that do not use this fixture.
    void SetUp() override { defaults::UserDefaults::setStandard(defaults::UserDefaults::inMemory()); }
    void TearDown() override { defaults::UserDefaults::setStandard(defaults::UserDefaults::inMemory()); }
    defaults::UserDefaults& store() { return defaults::UserDefaults::standard(); }
};

struct RowCase {
    RowId id;
    ControlKind kind;
    const char* label;
    const char* key;
    const char* help;
    Value defaultValue;
};

// One entry per row; an empty key means the row has no stored value, and its default column is
// then never checked.
const RowCase ROWS[] = {
    {RowId::launchAtLogin, ControlKind::loginItem, "Launch at login", "", "", Value(false)},
    {RowId::fps, ControlKind::picker, "Frames per second", "fps", "", Value(std::int64_t{30})},
    {RowId::quality, ControlKind::picker, "Drawing", "quality", "", Value(std::string("automatic"))},
    {RowId::batteryMode, ControlKind::toggle, "Limit FPS on battery", "batteryMode", "", Value(true)},
    {RowId::lowPowerMode, ControlKind::toggle, "Minimal FPS in Low Power mode", "lowPowerMode", "", Value(true)},
    {RowId::display, ControlKind::display, "Show on", "", "", Value(false)},
    {RowId::showOnAllSpaces, ControlKind::toggle, "Show on all spaces", "showOnAllSpaces", "", Value(true)},
    {RowId::hideMenuBarIcon, ControlKind::toggle, "Hide menu bar icon", "hideMenuBarIcon", "", Value(false)},
    {RowId::sceneVignette, ControlKind::toggle, "Vignette", "sceneVignette",
     "Photographic vignette in the corners of scene", Value(true)},
    {RowId::sceneBatteryLevel, ControlKind::toggle, "Battery Level Indication", "sceneBatteryLevel",
     "Amount of lights is based on battery level", Value(true)},
    {RowId::sceneSpeed, ControlKind::slider, "Movement Speed", "sceneSpeed", "Camera movement speed", Value(1.5)},
    {RowId::clockEnabled, ControlKind::toggle, "Enable clock", "clockEnabled", "", Value(false)},
    {RowId::clockFont, ControlKind::picker, "Font", "clockFont", "", Value(std::string("Baloo"))},
    {RowId::clockFormat, ControlKind::picker, "Time format", "clockFormat", "", Value(std::string("h:mm"))},
    {RowId::clockOpacity, ControlKind::slider, "Opacity", "clockOpacity", "", Value(0.7)},
    {RowId::clockSize, ControlKind::slider, "Size", "clockSize", "", Value(220.0)},
};

TEST_F(SettingsRowsTest, EveryRowHasItsLabelKeyHelpAndReadsItsDefault) {
    ASSERT_EQ(allRows().size(), std::size(ROWS));
    for (const RowCase& c : ROWS) {
        SCOPED_TRACE(c.label);
        const RowSpec& row = rowSpec(c.id);
        EXPECT_EQ(row.kind, c.kind);
        EXPECT_EQ(row.label, c.label);
        EXPECT_EQ(row.help, c.help);
        EXPECT_EQ(keyName(row), c.key);
        // Keyless rows are skipped because a KeyBinding cannot be built for them, as the
        // wrong-type test shows for launchAtLogin.
        if (keyName(row).empty()) continue;
        KeyBinding binding(row);
        EXPECT_EQ(binding.get(), c.defaultValue);
        EXPECT_EQ(binding.defaultValue(), c.defaultValue);
    }
    // Reading values and defaults must not store anything: persistentEntries holds only explicit
    // writes.
    EXPECT_TRUE(store().persistentEntries().empty()) << "reading wrote something";
}

TEST_F(SettingsRowsTest, EachControlWritesOnlyItsOwnKeyAtOnce) {
    for (const RowSpec& row : allRows()) {
        if (keyName(row).empty()) continue;
        SCOPED_TRACE(row.label);
        // A fresh store for each row, so the single-entry check below sees only this row's write.
        defaults::UserDefaults::setStandard(defaults::UserDefaults::inMemory());
        KeyBinding binding(row);
        std::vector<Value> seen;
        rx::Cancellable watch = binding.onChange([&](const Value& v) { seen.push_back(v); });
        Value written;
        switch (row.kind) {
            case ControlKind::toggle:
                written = Value(!binding.getBool());
                binding.set(written);
                break;
            case ControlKind::picker:
                // Chooses the last entry; its tag is what must be stored.
                binding.choose(static_cast<int>(row.choices.size()) - 1);
                written = row.choices.back().tag;
                break;
            case ControlKind::slider:
                // Stop 1 differs from each slider's default (0.75 against 1.5, 0.101 against 0.7,
                // 150.1 against 220), so a real write happens; the stored value is read back as
                // the expected one.
                binding.setSliderPosition(1);
                written = binding.get();
                break;
            default:
                FAIL();
        }
        // Exactly one change notification and one persistent entry, stored under this row's key
        // with the written value.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0], written);
        defaults::Entries entries = store().persistentEntries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries.begin()->first, keyName(row));
        EXPECT_EQ(entries.begin()->second, written);
    }
}

TEST_F(SettingsRowsTest, SpeedSliderStopsAtElevenQuarterSteps) {
    const RowSpec& row = rowSpec(RowId::sceneSpeed);
    // Ten positions give eleven stops, numbered 0 through 10.
    ASSERT_EQ(row.slider.positions, 10);
    KeyBinding binding(row);
    // Stop n holds 0.5 + 0.25 × n, so the default 1.5 is stop (1.5 − 0.5) / 0.25 = 4.
    EXPECT_EQ(binding.sliderPosition(), 4) << "the default 1.5 is the fifth stop";
    for (int position = 0; position <= 10; ++position) {
        binding.setSliderPosition(position);
        // For example stop 10 writes 0.5 + 0.25 × 10 = 3.0, the top of the range.
        EXPECT_EQ(SettingsStore::readValue(SettingsKeys::sceneSpeed), 0.5f + 0.25f * static_cast<float>(position));
        EXPECT_EQ(binding.sliderPosition(), position);
    }
    // Outside the control's range: shown clamped, the position keeps within the stops.
    SettingsStore::writeValue(SettingsKeys::sceneSpeed, 9.0f);
    EXPECT_EQ(binding.sliderPosition(), 10);
    binding.setSliderPosition(-3);
    EXPECT_EQ(SettingsStore::readValue(SettingsKeys::sceneSpeed), 0.5f);
}

TEST_F(SettingsRowsTest, ContinuousSlidersStoreFractionalValuesAcrossTheirRange) {
    struct Case {
        RowId id;
        double minimum, maximum;
        int position;
        double expected;
    };
    // The top stops are 2000 and 900, so one step is (350 − 150) / 2000 = 0.1 for size and (1.0 −
    // 0.1) / 900 = 0.001 for opacity; stop 701 gives 150 + 70.1 = 220.1 and stop 455 gives 0.1 +
    // 0.455 = 0.555.
    const Case cases[] = {
        {RowId::clockSize, 150, 350, 0, 150},
        {RowId::clockSize, 150, 350, 2000, 350},
        {RowId::clockSize, 150, 350, 1, static_cast<float>(150.1)},
        {RowId::clockSize, 150, 350, 701, static_cast<float>(220.1)},
        {RowId::clockOpacity, 0.1, 1.0, 0, 0.1},
        {RowId::clockOpacity, 0.1, 1.0, 900, 1.0},
        {RowId::clockOpacity, 0.1, 1.0, 455, 0.555},
    };
    for (const Case& c : cases) {
        const RowSpec& row = rowSpec(c.id);
        SCOPED_TRACE(row.label + " @" + std::to_string(c.position));
        EXPECT_TRUE(row.slider.continuous);
        EXPECT_EQ(row.slider.minimum, c.minimum);
        EXPECT_EQ(row.slider.maximum, c.maximum);
        KeyBinding binding(row);
        binding.setSliderPosition(c.position);
        // The size cases compare against float-rounded numbers within 1e-9, so the stored value
        // carries float precision.
        EXPECT_NEAR(std::get<double>(binding.get()), c.expected, 1e-9);
        EXPECT_EQ(binding.sliderPosition(), c.position);
    }
    SettingsStore::writeValue(SettingsKeys::clockSize, 220.0f);
    // 220 lies at stop (220 − 150) / 0.1 = 700.
    EXPECT_EQ(KeyBinding(rowSpec(RowId::clockSize)).sliderPosition(), 700) << "the default sits at 220";
    // A NaN value maps to stop 0.
    EXPECT_EQ(sliderPosition(rowSpec(RowId::clockOpacity).slider, std::nan("")), 0);
}

TEST_F(SettingsRowsTest, PickersStoreTheirTagsAndShowStoredValues) {
    struct Case {
        RowId id;
        const char* entry;
        Value stored;
    };
    // A picker's label can differ from its stored tag, as with "Carbon" storing "CarbonType" and
    // "Virgo" storing "Virgo 01".
    const Case cases[] = {
        {RowId::fps, "20", Value(std::int64_t{20})},
        {RowId::fps, "30", Value(std::int64_t{30})},
        {RowId::fps, "60", Value(std::int64_t{60})},
        {RowId::clockFormat, "12 hours short (9:27)", Value(std::string("h:mm"))},
        {RowId::clockFormat, "12 hours long (09:27)", Value(std::string("hh:mm"))},
        {RowId::clockFormat, "24 hours short (6:27)", Value(std::string("H:mm"))},
        {RowId::clockFormat, "24 hours long (21:27)", Value(std::string("HH:mm"))},
        {RowId::clockFont, "Abril Fatface", Value(std::string("Abril Fatface"))},
        {RowId::clockFont, "Baloo", Value(std::string("Baloo"))},
        {RowId::clockFont, "Black Ops One", Value(std::string("Black Ops One"))},
        {RowId::clockFont, "Carbon", Value(std::string("CarbonType"))},
        {RowId::clockFont, "Limelight", Value(std::string("Limelight"))},
        {RowId::clockFont, "Major Snafu", Value(std::string("Major Snafu"))},
        {RowId::clockFont, "Nyamomobile", Value(std::string("Nyamomobile"))},
        {RowId::clockFont, "Oswald", Value(std::string("Oswald"))},
        {RowId::clockFont, "Virgo", Value(std::string("Virgo 01"))},
        {RowId::clockFont, "Yukarimobile", Value(std::string("Yukarimobile"))},
    };
    EXPECT_EQ(rowSpec(RowId::fps).choices.size(), 3u);
    EXPECT_EQ(rowSpec(RowId::clockFormat).choices.size(), 4u);
    EXPECT_EQ(rowSpec(RowId::clockFont).choices.size(), 10u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const RowSpec& row = rowSpec(c.id);
        KeyBinding binding(row);
        int index = -1;
        for (std::size_t i = 0; i < row.choices.size(); ++i) {
            if (row.choices[i].label == c.entry) index = static_cast<int>(i);
        }
        ASSERT_GE(index, 0);
        binding.choose(index);
        // choose(index) stores the tag of that entry under the row's key.
        EXPECT_EQ(store().persistentObject(keyName(row)), c.stored);
        // Removing the key and setting it again from outside the binding checks that choice() maps
        // the stored tag back to the same index.
        store().remove(keyName(row));
        store().set(keyName(row), c.stored);
        EXPECT_EQ(binding.choice(), index);
    }
    // A value no entry has: nothing is selected and the value stays stored.
    store().set("clockFont", Value(std::string("Comic Relief")));
    KeyBinding font(rowSpec(RowId::clockFont));
    EXPECT_EQ(font.choice(), std::nullopt);
    EXPECT_EQ(store().persistentObject("clockFont"), Value(std::string("Comic Relief")));
    // Index 10 is one past the ten fonts: choose throws out_of_range and stores nothing.
    EXPECT_THROW(font.choose(10), std::out_of_range);
    EXPECT_EQ(store().persistentObject("clockFont"), Value(std::string("Comic Relief")));
}

TEST_F(SettingsRowsTest, ChangesFromElsewhereReachTheControlAndRemovalShowsTheDefault) {
    KeyBinding battery(rowSpec(RowId::batteryMode));
    KeyBinding lowPower(rowSpec(RowId::lowPowerMode));
    std::vector<Value> seen;
    rx::Cancellable watch = battery.onChange([&](const Value& v) { seen.push_back(v); });
    // A write made directly to the store reaches the binding and its observer, while the other
    // toggle keeps reading its own key.
    store().set("batteryMode", Value(false));
    EXPECT_FALSE(battery.getBool());
    EXPECT_TRUE(lowPower.getBool()) << "each toggle shows its own key";
    // Removing the key makes the binding read its default true again, and that reaches the
    // observer as a second change.
    store().remove("batteryMode");
    EXPECT_TRUE(battery.getBool());
    EXPECT_EQ(seen, (std::vector<Value>{Value(false), Value(true)}));
    // After cancel, later writes no longer reach the callback.
    watch.cancel();
    store().set("batteryMode", Value(false));
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(SettingsRowsTest, WrongTypedValuesReadAsTheDefaultAndWrongTypedWritesAreRefused) {
    // A string stored under the integer key fps reads as the default 30, which is entry index 1 of
    // the picker.
    store().set("fps", Value(std::string("sixty")));
    KeyBinding fps(rowSpec(RowId::fps));
    EXPECT_EQ(fps.get(), Value(std::int64_t{30}));
    EXPECT_EQ(fps.choice(), 1);
    // Writing a value of the wrong type throws and leaves the stored string as it was.
    EXPECT_THROW(fps.set(Value(std::string("60"))), std::invalid_argument);
    EXPECT_EQ(store().persistentObject("fps"), Value(std::string("sixty"))) << "the bad value stays stored";
    // launchAtLogin has no key, so constructing a binding for it throws.
    EXPECT_THROW(KeyBinding{rowSpec(RowId::launchAtLogin)}, std::invalid_argument);
}

TEST(HideMenuBarIconAlertTest, ShowsWhileTheKeyTurnsOnAndClearsOnDismissOrOff) {
    EXPECT_EQ(HIDE_MENU_BAR_ICON_ALERT,
              "If you need to access the app menu, launch the app again to reveal the menu bar icon for 5 seconds.");
    EXPECT_TRUE(rowSpec(RowId::hideMenuBarIcon).alertWhenOn);
    HideMenuBarIconAlert alert;
    EXPECT_FALSE(alert.isShowing());
    // The alert shows when the key turns on, and hides on dismiss or when the key turns off again.
    alert.keyChanged(true);
    EXPECT_TRUE(alert.isShowing());
    alert.dismiss();
    EXPECT_FALSE(alert.isShowing());
    alert.keyChanged(true);
    alert.keyChanged(false);
    EXPECT_FALSE(alert.isShowing());
}

TEST(LoginItemToggleTest, ShowsTheRealStateAlsoAfterAFailedChange) {
    // The headless login item records each call and can make the next call fail with a given
    // message.
    sys::HeadlessLoginItem item;
    std::vector<std::string> log;
    LoginItemToggle toggle(item, [&](const std::string& line) { log.push_back(line); });
    EXPECT_FALSE(toggle.isOn());
    EXPECT_TRUE(toggle.setOn(true));
    EXPECT_TRUE(toggle.isOn());

    item.failNext("not allowed");
    // setOn returns the real state afterwards: the failed unregister leaves it on and logs one
    // line naming the action and the error.
    EXPECT_TRUE(toggle.setOn(false)) << "a failed unregister leaves it registered";
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("unregister"), std::string::npos);
    EXPECT_NE(log[0].find("not allowed"), std::string::npos);

    // Already off, setOn(false) still reaches the item, as the recorded calls below show.
    EXPECT_FALSE(toggle.setOn(false));
    item.failNext("no autostart folder");
    // A failed register keeps the toggle off and adds the second log line.
    EXPECT_FALSE(toggle.setOn(true));
    EXPECT_EQ(log.size(), 2u);
    item.setStatus(sys::LoginItemStatus::requiresApproval);
    // A status that requires approval does not count as on.
    EXPECT_FALSE(toggle.isOn());
    EXPECT_EQ(item.calls(), (std::vector<std::string>{"register", "unregister", "unregister", "register"}));
}

// Builds a Uuid whose last byte is the given number, so the test displays differ in that byte.
appkit::Uuid uuid(std::uint8_t last) {
    appkit::Uuid u;
    u.bytes[15] = last;
    return u;
}

TEST_F(SettingsRowsTest, DisplayPickerListsScreensWithUuidsAndKeepsASensibleSelection) {
    const std::vector<DisplayScreen> screens = {
        {uuid(1), "Built-in Display"}, {std::nullopt, "Projector"}, {uuid(2), "External"}};
    // Each display gets the name of the screen with the same UUID; a screen without a UUID, like
    // the projector, never matches.
    std::vector<DisplayEntry> entries = displayEntries({Display{uuid(1)}, Display{uuid(2)}}, screens);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].display, Display{uuid(1)});
    EXPECT_EQ(entries[0].name, "Built-in Display");
    EXPECT_EQ(entries[1].display, Display{uuid(2)});
    EXPECT_EQ(entries[1].name, "External");
    // A display whose screen is gone by the time its text is built.
    std::vector<DisplayEntry> stale = displayEntries({Display{uuid(9)}}, screens);
    ASSERT_EQ(stale.size(), 1u);
    // A display with no matching screen is still listed, under a placeholder name.
    EXPECT_EQ(stale[0].name, "<Unknown name>");

    const std::optional<Display> main = Display{uuid(1)};
    struct Case {
        const char* what;
        std::optional<Display> stored;
        std::optional<Display> mainDisplay;
        std::optional<Display> selected;
    };
    // A stored display that is still connected stays selected; an unplugged one falls back to the
    // main display, or to no selection when there is no main display.
    const Case cases[] = {
        {"nothing stored", std::nullopt, main, std::nullopt},
        {"stored and connected", Display{uuid(2)}, main, Display{uuid(2)}},
        {"stored but unplugged", Display{uuid(7)}, main, main},
        {"unplugged, main without uuid", Display{uuid(7)}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(displaySelection(c.stored, screens, c.mainDisplay), c.selected);
    }
}

TEST_F(SettingsRowsTest, DefaultDisplayIsFilledInOnlyWhenNothingIsStored) {
    int changes = 0;
    // Counts notifications on the display key, so only real writes are counted.
    rx::Cancellable watch = store().observe("display").sink([&](const defaults::Change&) { ++changes; });
    // Without a main display, nothing is written and false is returned.
    EXPECT_FALSE(storeMainDisplayIfUnset(std::nullopt)) << "no main display: the key stays unset";
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(storeMainDisplayIfUnset(Display{uuid(1)}));
    EXPECT_EQ(SettingsStore::readValue(SettingsKeys::display), Display{uuid(1)});
    SettingsStore::writeValue(SettingsKeys::display, std::optional<Display>(Display{uuid(7)}));
    EXPECT_FALSE(storeMainDisplayIfUnset(Display{uuid(1)}));
    EXPECT_EQ(SettingsStore::readValue(SettingsKeys::display), Display{uuid(7)}) << "an unplugged choice stays";
    // One change from the first fill-in and one from the explicit write; the refused fill-in adds
    // none.
    EXPECT_EQ(changes, 2);
}

TEST_F(SettingsRowsTest, EveryDisplayIsTheLastEntryAndItsOwnKey) {
    const std::vector<DisplayEntry> entries = {{Display{uuid(1)}, "Built-in Display"}, {Display{uuid(2)}, "External"}};
    // "Every display" is always the last title, even when there are no displays.
    EXPECT_EQ(displayPickerTitles(entries), (std::vector<std::string>{"Built-in Display", "External", "Every display"}));
    EXPECT_EQ(displayPickerTitles({}), std::vector<std::string>{"Every display"});

    struct Case {
        const char* what;
        std::optional<Display> selected;
        bool everyDisplay;
        std::optional<std::size_t> index;
    };
    // When everyDisplay is set, its entry (index 2, after the two displays) wins; otherwise the
    // selected display's index is used, or none when nothing matches.
    const Case cases[] = {
        {"a display", Display{uuid(2)}, false, 1},
        {"every display wins over the stored one", Display{uuid(2)}, true, 2},
        {"nothing stored", std::nullopt, false, std::nullopt},
        {"every display, nothing stored", std::nullopt, true, 2},
        {"a display not listed", Display{uuid(9)}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(displayPickerIndex(entries, c.selected, c.everyDisplay), c.index);
    }

    // everyDisplay has no registered default, so an absent value reads as false.
    EXPECT_FALSE(store().object("everyDisplay")) << "not registered: absent means off";
    EXPECT_FALSE(SettingsStore::readValue(SettingsKeys::everyDisplay));
    SettingsStore::writeValue(SettingsKeys::display, std::optional<Display>(Display{uuid(1)}));
    // Index 2 is the "Every display" entry: it stores everyDisplay as true but leaves the display
    // key alone.
    chooseDisplayPickerEntry(entries, 2);
    EXPECT_EQ(store().persistentObject("everyDisplay"), Value(true));
    EXPECT_EQ(SettingsStore::readValue(SettingsKeys::display), Display{uuid(1)}) << "the chosen display stays stored";

    int displayChanges = 0;
    rx::Cancellable watch = store().observe("display").sink([&](const defaults::Change&) { ++displayChanges; });
    // Choosing a display writes it and removes everyDisplay rather than storing false, with
    // exactly one display change.
    chooseDisplayPickerEntry(entries, 1);
    EXPECT_EQ(SettingsStore::readValue(SettingsKeys::display), Display{uuid(2)});
    EXPECT_FALSE(store().persistentObject("everyDisplay")) << "choosing a display turns it off by removing it";
    EXPECT_EQ(displayChanges, 1);

    chooseDisplayPickerEntry(entries, 7);  // past the entries: nothing changes
    EXPECT_EQ(SettingsStore::readValue(SettingsKeys::display), Display{uuid(2)});
    EXPECT_FALSE(store().object("everyDisplay"));
}

TEST(SettingsScreenTest, TabsSectionsWidthAndLevel) {
    const auto& tabs = settingsTabs();
    ASSERT_EQ(tabs.size(), 3u);
    EXPECT_EQ(tabs[0].title, "General");
    EXPECT_EQ(tabs[0].symbol, "gearshape");
    EXPECT_EQ(tabs[1].title, "Scene");
    EXPECT_EQ(tabs[1].symbol, "gearshape.2");
    EXPECT_EQ(tabs[2].title, "Clock");
    EXPECT_EQ(tabs[2].symbol, "clock");
    using S = std::vector<std::vector<RowId>>;
    EXPECT_EQ(tabs[0].sections, (S{{RowId::launchAtLogin},
                                   {RowId::fps, RowId::quality, RowId::batteryMode, RowId::lowPowerMode},
                                   {RowId::display, RowId::showOnAllSpaces},
                                   {RowId::hideMenuBarIcon}}));
    EXPECT_EQ(tabs[1].sections, (S{{RowId::sceneVignette, RowId::sceneBatteryLevel, RowId::sceneSpeed}}));
    EXPECT_EQ(tabs[2].sections, (S{{RowId::clockEnabled, RowId::clockFont, RowId::clockFormat, RowId::clockOpacity,
                                    RowId::clockSize}}));
    EXPECT_EQ(SETTINGS_CONTENT_WIDTH, 480);
    EXPECT_EQ(settingsWindowLevel(), 4);
}

TEST(SettingsTextTest, TextsAreLookedUpWithEnglishFallback) {
    sys::BundleInfo bundle;
    // Without a translation, the English text itself is returned.
    EXPECT_EQ(localized(bundle, "General"), "General");
    bundle.setLocalizedString("General", "Allgemein");
    EXPECT_EQ(localized(bundle, "General"), "Allgemein");
    EXPECT_EQ(localized(bundle, "Scene"), "Scene");
}

}  // namespace
}  // namespace app
