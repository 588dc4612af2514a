// AppState and the application entry on the headless platform: the start-up transcript, the
// frame-rate and battery rules, the menu per state, the enabled state, window placement on
// scripted screens, the status item's 5-second timeline and the muteAudio re-hosting.
#include <gtest/gtest.h>

#include <thread>

#include "Veltora_3D/shell/AppMain.h"
#include "Veltora_3D/shell/AppState.h"
#include "Veltora_3D/shell/SettingsKeys.h"
#include "Veltora_3D/shell/StatusMenuActions.h"
#include "platform/appkit/Application.h"
#include "platform/appkit/HeadlessBackend.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/system/headless/HeadlessSystem.h"
#include "veltora/VeltoraScene.h"

namespace {

using appkit::Rect;
using appkit::ScreenDescription;
using app::AppState;
namespace Keys = app::SettingsKeys;
using app::SettingsStore::writeValue;
using Lines = std::vector<std::string>;

// The last byte is the screen number, so each scripted screen has its own id and uuidOf(n)
// rebuilds it, as for screen 9, which is plugged in only later.
appkit::Uuid uuidOf(std::uint32_t number) {
    appkit::Uuid u;
    u.bytes[0] = 0xA5;
    u.bytes[15] = static_cast<std::uint8_t>(number);
    return u;
}

// Fields follow the description's declared order: number, "Display N" as its name, frame, visible
// frame, an empty optional, then the id.
ScreenDescription screen(std::uint32_t number, Rect frame, Rect visible) {
    return {number, "Display " + std::to_string(number), frame, visible, std::nullopt, uuidOf(number)};
}

const ScreenDescription BUILT_IN = screen(1, Rect::make(0, 0, 1512, 982), Rect::make(0, 0, 1512, 949));
// The external screen starts at x = 1512, the built-in screen's width, so it sits to the right of
// it.
const ScreenDescription EXTERNAL = screen(2, Rect::make(1512, 0, 1920, 1080), Rect::make(1512, 0, 1920, 1055));

// Lines that recur: 30 fps with neither the battery cap nor Low Power Mode applied, and the line
// for a full charge.
const std::string FPS30 = "updateFps 30 false false";
const std::string FULL = "Battery Level: 100.0% true";

// A scripted power state, applied by setPower before the state is made.
struct Power {
    std::string type = sys::AC_POWER;
    bool refused = false;
    bool lowPowerMode = false;
    std::int64_t charge = -1;  // of a 100-unit battery; -1: no battery at all
};

class AppStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        defaults::UserDefaults::setStandard(defaults::UserDefaults::inMemory());
        // A backend with the built-in screen alone; tests that want more screens replace or add
        // them.
        backend = appkit::HeadlessBackend::install();
        backend->setScreens({BUILT_IN});
        system.bundle().setInfoValue(sys::BUNDLE_NAME_KEY, "Veltora");
        // The identifier is what the About action's yieldActivation line carries.
        system.bundle().setBundleIdentifier("org.veltora.wallpaper");
    }
    void TearDown() override {
        state.reset();
        // The shared state is released before the queue is drained, so leftover queued blocks run
        // while the backend is still installed.
        AppState::releaseShared();
        system.drain();
        appkit::installBackend(nullptr);
    }

    void setPower(const Power& power) {
        auto& sources = system.powerSources();
        sources.setProvidingType(power.type);
        sources.setRefusesNotification(power.refused);
        // A negative charge adds no battery source, so whatever list was set earlier stays in
        // place.
        if (power.charge >= 0) {
            sources.setSources(sys::PowerSourceList{sys::HeadlessPowerSources::battery(power.charge, 100)});
        }
        // Only switches Low Power Mode on; the per-case loops turn it off again by hand.
        if (power.lowPowerMode) system.processInfo().setLowPowerModeEnabled(true);
    }

    // Constructs the state and runs its queued set-up; returns the lines printed by the set-up.
    Lines start(const Power& power = {}) {
        setPower(power);
        state = AppState::create();
        // Output is cleared between construction and draining, so only the queued set-up's lines
        // are returned.
        system.standardOutput().clear();
        system.drain();
        return output();
    }
    Lines output() { return system.standardOutput().lines(); }
    // An empty string when nothing was printed, so a comparison fails instead of reading past the
    // end.
    std::string lastLine() {
        Lines lines = output();
        return lines.empty() ? "" : lines.back();
    }
    Lines menuTitles() {
        // The menu is opened so its items are built; separators are written as "---", and the menu
        // is closed again before returning.
        state->menu->open();
        Lines out;
        for (const auto& item : state->menu->items()) out.push_back(item->isSeparatorItem() ? "---" : item->title());
        state->menu->close();
        return out;
    }
    mtk::MTKView& view() { return *state->contentView.metalView.metalView; }
    veltora::VeltoraSettings& sceneSettings() {
        return *std::dynamic_pointer_cast<veltora::VeltoraScene>(state->contentView.metalView.scene)->settings();
    }

    sys::HeadlessSystem system;
    // Declared after the system it installs, so it is destroyed first.
    sys::ScopedSystem scope{system};
    std::shared_ptr<appkit::HeadlessBackend> backend;
    std::shared_ptr<AppState> state;
};

TEST_F(AppStateTest, ConstructionQueuesTheSetUp) {
    state = AppState::create();
    // The status item is made by the queued set-up, not by the constructor.
    EXPECT_TRUE(backend->statusItems().empty()) << "the status item waits for the queued block";
    EXPECT_TRUE(output().empty());
    EXPECT_TRUE(state->isEnabled);
    EXPECT_FALSE(state->isScreenLocked);
    EXPECT_FALSE(state->isManuallyDisabled);
    ASSERT_NE(std::dynamic_pointer_cast<veltora::VeltoraScene>(state->contentView.metalView.scene), nullptr);
    EXPECT_EQ(state->contentView.metalView.resourcesRoot, "veltora");
    // Draining runs the queued set-up, which makes the status item and shows the window.
    system.drain();
    ASSERT_EQ(backend->statusItems().size(), 1u);
    EXPECT_TRUE(state->statusItem().isVisible());
    EXPECT_TRUE(state->desktopWindow().isVisible());
}

TEST_F(AppStateTest, StartUpTranscript) {
    struct Case {
        const char* name;
        Power power;
        std::int64_t fps;
        Lines expected;
    };
    const std::string battery60 = "updateFps 30 true false";
    // The 58-unit charge prints as 57.99999999999999% because 0.58 times 100 is not exactly 58 in
    // double arithmetic.
    const Case cases[] = {
        {"AC power with a watcher", {}, 30,
         {"powerSourceDidChange", FPS30, FULL, FPS30, FPS30, FULL, FPS30, FPS30}},
        {"refused watcher: no power-source line, never the battery cap", {sys::BATTERY_POWER, true, false, 58}, 60,
         {"Battery Level: 57.99999999999999% true", "updateFps 60 false false", "updateFps 60 false false",
          "Battery Level: 57.99999999999999% true", "updateFps 60 false false", "updateFps 60 false false"}},
        {"internal battery at half charge, fps 60", {sys::BATTERY_POWER, false, false, 50}, 60,
         {"powerSourceDidChange", battery60, "Battery Level: 50.0% true", battery60, battery60,
          "Battery Level: 50.0% true", battery60, battery60}},
        {"Low Power Mode", {sys::AC_POWER, false, true}, 60,
         {"powerSourceDidChange", "updateFps 20 false true", FULL, "updateFps 20 false true", "updateFps 20 false true",
          FULL, "updateFps 20 false true", "updateFps 20 false true"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp and TearDown are called by hand because the fixture runs them only once around the
        // whole test.
        SetUp();
        writeValue(Keys::fps, c.fps);
        EXPECT_EQ(start(c.power), c.expected);
        TearDown();
        state.reset();
        // TearDown keeps the system object, so Low Power Mode and the battery list are reset here
        // or they would leak into the next case.
        system.processInfo().setLowPowerModeEnabled(false);
        system.powerSources().setSources(sys::PowerSourceList{});
    }
}

TEST_F(AppStateTest, StartUpAppliesEverySettingAndShowsTheWindow) {
    writeValue(Keys::sceneSpeed, 1.0f);
    writeValue(Keys::sceneVignette, false);
    writeValue(Keys::clockEnabled, true);
    writeValue(Keys::clockFont, std::string("Oswald"));
    writeValue(Keys::clockSize, 300.0f);
    writeValue(Keys::showOnAllSpaces, true);
    start();
    // Expects 2.5 for speed 1.0; with 2.0 for the default 1.5 and 0.0 for 3.5 elsewhere, all three
    // agree with period = 3.5 − speed.
    EXPECT_EQ(sceneSettings().cameraPeriod, 2.5f);
    EXPECT_FALSE(sceneSettings().vignette);
    const app::ClockStyleManager& clock = *state->contentView.clockStyleManager;
    EXPECT_TRUE(clock.enabled.get());
    // Format and opacity are not written here, so these are the clock's default values.
    EXPECT_EQ(clock.timeFormat.get(), "h:mm");
    EXPECT_EQ(clock.opacity.get(), 0.7);
    EXPECT_EQ(clock.fontName.get(), "Oswald");
    // The selected font joins the stored font name with the stored clock size.
    EXPECT_EQ(clock.selectedFont.get(), app::ClockFont::custom("Oswald", 300));
    EXPECT_EQ(view().preferredFramesPerSecond(), 30);
    EXPECT_FALSE(view().isPaused());
    app::DesktopWindow& window = state->desktopWindow();
    EXPECT_TRUE(window.isVisible());
    ASSERT_NE(window.contentView(), nullptr);
    EXPECT_FALSE(window.contentView()->isHidden());
    // The stored showOnAllSpaces adds the all-Spaces flag to the window's usual behaviour.
    EXPECT_EQ(window.collectionBehavior(), 592u | appkit::CollectionBehavior::canJoinAllSpaces);
    EXPECT_EQ(window.frame(), Rect::make(0, 0, 1512, 951));
    appkit::StatusItem& item = state->statusItem();
    EXPECT_EQ(item.length(), appkit::NSSquareStatusItemLength);
    EXPECT_EQ(item.behavior(), 6u);
    EXPECT_EQ(item.menu(), state->menu);
    ASSERT_NE(item.button(), nullptr);
    EXPECT_EQ(item.button()->image().name, "MenuBarIcon");
    EXPECT_EQ(item.button()->accessibilityTitle(), "Veltora");
    EXPECT_FALSE(item.button()->appearsDisabled());
}

TEST_F(AppStateTest, FrameRateRule) {
    struct Case {
        std::int64_t fps;
        std::string source;
        bool batteryMode;
        bool lowPowerModeOn;
        bool lowPowerMode;
        int rate;
        std::string line;
    };
    // Pattern: batteryMode on battery caps the rate at 30, or keeps a lower stored rate such as
    // 20; UPS power does not count as battery; Low Power Mode gives 20 only when the lowPowerMode
    // key is on, and then wins over the battery cap. The last two printed fields say whether the
    // cap and Low Power Mode were applied.
    const Case cases[] = {
        {60, sys::BATTERY_POWER, true, false, true, 30, "updateFps 30 true false"},
        {20, sys::BATTERY_POWER, true, false, true, 20, "updateFps 20 true false"},
        {60, sys::BATTERY_POWER, false, false, true, 60, "updateFps 60 false false"},
        {60, sys::UPS_POWER, true, false, true, 60, "updateFps 60 false false"},
        {60, sys::AC_POWER, true, true, true, 20, "updateFps 20 false true"},
        {30, sys::AC_POWER, true, true, false, 30, "updateFps 30 false false"},
        {60, sys::AC_POWER, true, false, true, 60, "updateFps 60 false false"},
        {60, sys::BATTERY_POWER, true, true, true, 20, "updateFps 20 true true"},
        {60, sys::BATTERY_POWER, true, true, false, 30, "updateFps 30 true false"},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line + " from fps " + std::to_string(c.fps) + " on " + c.source);
        system.powerSources().setProvidingType(c.source);
        writeValue(Keys::batteryMode, c.batteryMode);
        writeValue(Keys::lowPowerMode, c.lowPowerMode);
        system.processInfo().setLowPowerModeEnabled(c.lowPowerModeOn);
        // Draining first lets the queued power notifications settle, so the fps write below is the
        // last thing to print.
        system.drain();
        writeValue(Keys::fps, c.fps);  // the fps key's handler passes the new value
        EXPECT_EQ(lastLine(), c.line);
        EXPECT_EQ(view().preferredFramesPerSecond(), c.rate);
        // The rate reaches both the MTKView and the content model's stored value.
        EXPECT_EQ(state->contentView.metalView.preferredFramesPerSecond, c.rate);
    }
}

// The printed line is the rule's rate; the view runs at what it can show.
TEST_F(AppStateTest, StoredRatesTheViewCannotRunAreBoundedButPrintedAsTheRuleComputes) {
    struct Case {
        std::int64_t fps;
        std::string source;
        std::string line;
        int runs;
    };
    // On AC every rate the view cannot run, including very large, zero and negative ones, runs at
    // 60; on battery the cap gives 30.
    const Case cases[] = {
        {1000, sys::AC_POWER, "updateFps 1000 false false", 60},
        {1000000000, sys::AC_POWER, "updateFps 1000000000 false false", 60},
        {std::int64_t{1} << 40, sys::AC_POWER, "updateFps 1099511627776 false false", 60},
        {1000, sys::BATTERY_POWER, "updateFps 30 true false", 30},
        {0, sys::AC_POWER, "updateFps 0 false false", 60},
        {-5, sys::AC_POWER, "updateFps -5 false false", 60},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        system.powerSources().setProvidingType(c.source);
        system.drain();
        // A different value is written first, so each case's write is a change away from 20 and
        // prints its own line.
        writeValue(Keys::fps, std::int64_t{20});
        writeValue(Keys::fps, c.fps);
        EXPECT_EQ(lastLine(), c.line);
        // framesPerSecond is what the view actually runs, as opposed to the preferred rate that is
        // printed.
        EXPECT_EQ(view().framesPerSecond(), c.runs);
    }
}

TEST_F(AppStateTest, WithoutWatcherTheBatteryFieldIsAlwaysFalse) {
    writeValue(Keys::fps, std::int64_t{60});
    // A refused watcher on battery power: no watcher is kept.
    start({sys::BATTERY_POWER, true});
    EXPECT_EQ(state->powerSourceWatcher, nullptr);
    state->updateFps(0, true);
    // With no watcher, the line shows the stored 60 and false in the battery field, even though
    // updateFps was called with true.
    EXPECT_EQ(lastLine(), "updateFps 60 false false");
}

TEST_F(AppStateTest, PowerSourceAndLowPowerModeChangesRecomputeTheRate) {
    writeValue(Keys::fps, std::int64_t{60});
    start();
    system.standardOutput().clear();
    system.powerSources().switchTo(sys::BATTERY_POWER);
    // A switch to battery prints the change and then the recomputed, capped rate.
    EXPECT_EQ(output(), (Lines{"powerSourceDidChange", "updateFps 30 true false"}));
    system.standardOutput().clear();
    system.powerSources().postChange();  // no real change: the same source again
    EXPECT_EQ(output(), (Lines{"powerSourceDidChange", "updateFps 30 true false"}));

    system.standardOutput().clear();
    // Low Power Mode is changed from another thread, so its notification has to wait for the main
    // queue.
    std::thread other([&] { system.processInfo().setLowPowerModeEnabled(true); });
    other.join();
    EXPECT_TRUE(output().empty()) << "the other thread's notification waits for the main thread";
    system.drain();
    EXPECT_EQ(output(), (Lines{"powerStateDidChange", "updateFps 20 true true"}));
    system.standardOutput().clear();
    system.processInfo().setLowPowerModeEnabled(false);  // on the main thread: at once
    EXPECT_EQ(output(), (Lines{"powerStateDidChange", "updateFps 30 true false"}));
}

TEST_F(AppStateTest, BatteryLevelLineAndLights) {
    struct Case {
        double level;
        bool follow;
        std::string line;
        float lights;
    };
    // When the key is off the line still prints the level, but with false, and the lights stay at
    // 1.0.
    const Case cases[] = {
        {1.0, true, "Battery Level: 100.0% true", 1.0f},
        {0.5, false, "Battery Level: 50.0% false", 1.0f},
        {0.5, true, "Battery Level: 50.0% true", 0.5f},
        {0.58, true, "Battery Level: 57.99999999999999% true", 0.58f},
        {0.0, true, "Battery Level: 0.0% true", 0.0f},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        writeValue(Keys::sceneBatteryLevel, c.follow);
        state->updateBatteryLevel(c.level);
        EXPECT_EQ(lastLine(), c.line);
        EXPECT_EQ(sceneSettings().lights, c.lights);
    }
}

TEST_F(AppStateTest, BatteryTimerPushesTheChargeEvery120Seconds) {
    // Starts on battery at 90 of 100 units.
    start({sys::BATTERY_POWER, false, false, 90});
    system.standardOutput().clear();
    // 45 of 90 units is 50%, which the next push should print.
    system.powerSources().setSources(sys::PowerSourceList{sys::HeadlessPowerSources::battery(45, 90)});
    // Nothing is printed at 119.9 s; the push comes exactly at 120 s.
    system.advance(119.9);
    EXPECT_TRUE(output().empty());
    system.advance(0.1);
    EXPECT_EQ(output(), (Lines{"Battery Level: 50.0% true"}));
    EXPECT_EQ(sceneSettings().lights, 0.5f);
    system.advance(120);
    // Another 120 s adds a second battery line.
    EXPECT_EQ(output().size(), 2u);
    // A change of the key pushes the charge at once.
    writeValue(Keys::sceneBatteryLevel, false);
    EXPECT_EQ(lastLine(), "Battery Level: 50.0% false");
    EXPECT_EQ(sceneSettings().lights, 1.0f);
}

TEST_F(AppStateTest, SceneSpeedGivesTheCameraPeriod) {
    start();
    EXPECT_EQ(sceneSettings().cameraPeriod, 2.0f) << "the default speed 1.5";
    writeValue(Keys::sceneSpeed, 3.5f);
    EXPECT_EQ(sceneSettings().cameraPeriod, 0.0f);
    writeValue(Keys::sceneVignette, false);
    EXPECT_FALSE(sceneSettings().vignette);
}

TEST_F(AppStateTest, MenuContentsPerState) {
    // "Settings…" uses U+2026, the ellipsis character, not three dots.
    const Lines running = {"Disable", "---", "Settings\u2026", "About", "Quit"};
    const Lines switchedOff = {"Enable", "---", "Settings\u2026", "About", "Quit"};
    const Lines withoutToggle = {"---", "Settings\u2026", "About", "Quit"};
    struct Case {
        const char* name;
        Power power;
        bool deactivateOnBattery;
        bool switchOff;
        bool lock;
        Lines expected;
    };
    // Rule: when only the lock stops the scene, the toggle stays only on AC with a watcher and
    // deactivateOnBattery off; otherwise it is left out. A manual switch-off always shows
    // "Enable".
    const Case cases[] = {
        {"running", {}, false, false, false, running},
        {"running on battery with deactivateOnBattery", {sys::BATTERY_POWER}, true, false, false, running},
        {"switched off", {}, false, true, false, switchedOff},
        {"switched off and locked on battery", {sys::BATTERY_POWER}, true, true, true, switchedOff},
        {"locked only, AC, watcher, key off", {}, false, false, true, running},
        {"locked only with deactivateOnBattery", {}, true, false, true, withoutToggle},
        {"locked only on the internal battery", {sys::BATTERY_POWER}, false, false, true, withoutToggle},
        {"locked only without a watcher", {sys::AC_POWER, true}, false, false, true, withoutToggle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Called by hand for each case, as in StartUpTranscript.
        SetUp();
        writeValue(Keys::deactivateOnBattery, c.deactivateOnBattery);
        start(c.power);
        if (c.switchOff) state->toggleManuallyDisabled();
        if (c.lock) system.lockScreen();
        EXPECT_EQ(menuTitles(), c.expected);
        EXPECT_EQ(menuTitles(), c.expected) << "a second opening builds the menu afresh";
        TearDown();
    }
}

TEST_F(AppStateTest, MenuItemsAreLocalisedAndAct) {
    // Only Disable and About are localised; the other titles fall back to their English text.
    system.bundle().setLocalizedString("Disable", "Deaktivieren");
    system.bundle().setLocalizedString("About", "Über");
    start();
    EXPECT_EQ(menuTitles(), (Lines{"Deaktivieren", "---", "Settings\u2026", "Über", "Quit"}));
    state->menu->open();
    auto items = state->menu->items();
    // Neither the toggle nor About has a key equivalent.
    EXPECT_EQ(items[0]->keyEquivalent(), "");
    EXPECT_EQ(items[3]->keyEquivalent(), "");
    // Item 0 is the toggle; acting on it switches the scene off manually.
    state->menu->performActionForItemAtIndex(0);
    state->menu->close();
    EXPECT_TRUE(state->isManuallyDisabled);
    EXPECT_EQ(menuTitles()[0], "Enable");

    // About: yields activation, activates, and raises the About window when there is one.
    appkit::Window about(Rect::make(0, 0, 340, 200), appkit::StyleMask::titled, appkit::BackingStore::buffered, false);
    about.setIdentifier("about");
    state->menu->open();
    state->menu->performActionForItemAtIndex(3);
    // The bundle identifier set in SetUp goes with the yieldActivation call, which comes before
    // activate.
    EXPECT_EQ(backend->applicationCalls(), (Lines{"yieldActivation org.veltora.wallpaper", "activate"}));
    EXPECT_TRUE(about.isVisible());
    state->menu->close();
}

TEST_F(AppStateTest, AboutWithoutWindowOnlyActivates) {
    start();
    state->showAbout();
    EXPECT_EQ(backend->applicationCalls(), (Lines{"yieldActivation org.veltora.wallpaper", "activate"}));
}

TEST_F(AppStateTest, EnabledStateTransitions) {
    struct Step {
        const char* event;
        bool enabled;
    };
    const Step steps[] = {
        // switched off, then locked: it stays stopped after the unlock until "Enable"
        {"disable", false}, {"lock", false}, {"unlock", false}, {"enable", true},
        // "Enable" while locked: stopped until the unlock
        {"disable", false}, {"lock", false}, {"enable", false}, {"unlock", true},
        // two locks in a row
        {"lock", false}, {"lock", false}, {"unlock", true},
    };
    start();
    app::DesktopWindow& window = state->desktopWindow();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.event);
        const std::string e = s.event;
        if (e == "lock") system.lockScreen();
        if (e == "unlock") system.unlockScreen();
        if (e == "disable" || e == "enable") {
            state->toggleManuallyDisabled();
            EXPECT_EQ(state->isManuallyDisabled, e == "disable");
        }
        EXPECT_EQ(state->isEnabled, s.enabled);
        // The invariant that holds after every step: enabled means neither manually disabled nor
        // locked.
        EXPECT_EQ(state->isEnabled, !state->isManuallyDisabled && !state->isScreenLocked);
        EXPECT_EQ(view().isPaused(), !s.enabled);
        EXPECT_EQ(window.isVisible(), s.enabled);
        // The status item's button looks disabled whenever the scene is stopped.
        EXPECT_EQ(state->statusItem().button()->appearsDisabled(), !s.enabled);
    }
}

TEST_F(AppStateTest, DeactivateOnBatteryReRunsTheRuleWithoutTakingPart) {
    start();
    app::DesktopWindow& window = state->desktopWindow();
    backend->clearWindowCalls();
    system.standardOutput().clear();
    // A value no rule would produce, so the scene settings can be seen being applied again.
    sceneSettings().cameraPeriod = 9.0f;
    writeValue(Keys::deactivateOnBattery, true);
    EXPECT_TRUE(state->isEnabled);
    // On AC the key does not stop anything: the content view is unhidden and the window brought to
    // the front.
    EXPECT_EQ(backend->callsOf(window), (Lines{"contentView.setHidden NO", "makeKeyAndOrderFront"}));
    // The rule runs again and prints one line, unchanged at 30 because the power is AC.
    EXPECT_EQ(output(), (Lines{FPS30}));
    EXPECT_EQ(sceneSettings().cameraPeriod, 2.0f) << "scene settings applied again";
}

TEST_F(AppStateTest, WindowFollowsDisplayAndKeys) {
    backend->setScreens({BUILT_IN, EXTERNAL});
    start();
    app::DesktopWindow& window = state->desktopWindow();
    EXPECT_EQ(window.frame(), Rect::make(0, 0, 1512, 951));
    // Choosing the external display moves the window there.
    writeValue(Keys::display, std::optional<app::Display>(app::Display{uuidOf(2)}));
    EXPECT_EQ(window.targetDisplay, std::optional<app::Display>(app::Display{uuidOf(2)}));
    // Separate Spaces: a secondary screen loses its menu bar too.
    EXPECT_EQ(window.frame(), Rect::make(1512, 0, 1920, 1057));
    // uuidOf(9) matches no connected screen, so the window falls back to the main screen.
    writeValue(Keys::display, std::optional<app::Display>(app::Display{uuidOf(9)}));
    EXPECT_EQ(window.frame(), Rect::make(0, 0, 1512, 951)) << "an unconnected display: the main screen";
    // Screen 9 has a visible frame equal to its frame, so the window covers the whole screen.
    backend->addScreen(screen(9, Rect::make(-1920, 0, 1920, 1200), Rect::make(-1920, 0, 1920, 1200)));
    EXPECT_EQ(window.frame(), Rect::make(-1920, 0, 1920, 1200)) << "it comes back: the window covers it";
    // An empty optional means no chosen display, which is the main screen.
    writeValue(Keys::display, std::optional<app::Display>());
    EXPECT_EQ(window.frame(), Rect::make(0, 0, 1512, 951));

    writeValue(Keys::showOnAllSpaces, false);
    // Turning the key off leaves the base behaviour; turning it on adds the all-Spaces flag again.
    EXPECT_EQ(window.collectionBehavior(), 592u);
    writeValue(Keys::showOnAllSpaces, true);
    EXPECT_EQ(window.collectionBehavior(), 593u);

    backend->clearWindowCalls();
    writeValue(Keys::bringBrowsingModeToFront, true);
    // The three calls must come in this order: the desktop level, then orderBack, then ignoring
    // mouse events.
    EXPECT_EQ(backend->callsOf(window), (Lines{"setLevel " + std::to_string(app::DesktopWindow::desktopLevel()),
                                               "orderBack", "setIgnoresMouseEvents YES"}));
    EXPECT_FALSE(window.isInteractive());
}

TEST_F(AppStateTest, EveryDisplayGivesEachFurtherScreenItsWindowAndViewAndFollowsScreensAndLock) {
    backend->setScreens({BUILT_IN, EXTERNAL});
    writeValue(Keys::display, std::optional<app::Display>(app::Display{uuidOf(2)}));
    start();
    EXPECT_TRUE(state->displayViews().empty()) << "off: one window, on the chosen display";
    EXPECT_EQ(state->desktopWindow().frame(), Rect::make(1512, 0, 1920, 1057));

    writeValue(Keys::everyDisplay, true);
    // With every display on, the main window moves to the main screen and each other screen gets a
    // view of its own.
    EXPECT_EQ(state->desktopWindow().frame(), Rect::make(0, 0, 1512, 951)) << "the main window, with the clock, on the main screen";
    ASSERT_EQ(state->displayViews().size(), 1u);
    const app::AppState::DisplayView& external = state->displayViews()[0];
    EXPECT_EQ(external.display, app::Display{uuidOf(2)});
    EXPECT_EQ(external.window->frame(), Rect::make(1512, 0, 1920, 1057));
    EXPECT_TRUE(external.window->isVisible());
    // The extra screen has its own MTKView, not the main one.
    EXPECT_NE(external.view, state->contentView.metalView.metalView);
    EXPECT_FALSE(external.view->isPaused());

    const ScreenDescription third = screen(3, Rect::make(-1280, 0, 1280, 1024), Rect::make(-1280, 0, 1280, 1024));
    backend->addScreen(third);
    ASSERT_EQ(state->displayViews().size(), 2u) << "plugged in: a window for it";
    EXPECT_EQ(state->displayViews()[1].window->frame(), Rect::make(-1280, 0, 1280, 1024));

    // Locking pauses every extra view and hides its window; unlocking restores both.
    system.lockScreen();
    for (const auto& d : state->displayViews()) {
        EXPECT_TRUE(d.view->isPaused());
        EXPECT_FALSE(d.window->isVisible());
    }
    system.unlockScreen();
    for (const auto& d : state->displayViews()) {
        EXPECT_FALSE(d.view->isPaused());
        EXPECT_TRUE(d.window->isVisible());
    }

    // One stored rate is applied to every extra view.
    writeValue(Keys::fps, std::int64_t{15});
    for (const auto& d : state->displayViews()) EXPECT_EQ(d.view->preferredFramesPerSecond(), 15) << "one rate for all";

    // Unplugging screen 2 removes its entry, leaving only screen 3.
    backend->removeScreen(2);
    ASSERT_EQ(state->displayViews().size(), 1u) << "unplugged: its window goes";
    EXPECT_EQ(state->displayViews()[0].display, app::Display{uuidOf(3)});

    // Turning the key off removes every extra view; a screen plugged in afterwards gets none.
    writeValue(Keys::everyDisplay, false);
    EXPECT_TRUE(state->displayViews().empty());
    backend->addScreen(EXTERNAL);
    EXPECT_EQ(state->desktopWindow().frame(), Rect::make(1512, 0, 1920, 1057)) << "off: back on the chosen display";
    EXPECT_TRUE(state->displayViews().empty());
}

TEST_F(AppStateTest, EveryDisplayStoredAtStartAndOneScreenCostNothing) {
    writeValue(Keys::everyDisplay, true);
    start();
    // With a single screen there is nothing to add; a second screen plugged in later gets its own
    // window.
    EXPECT_TRUE(state->displayViews().empty()) << "one screen: the main window alone";
    EXPECT_TRUE(state->desktopWindow().isVisible());
    backend->addScreen(EXTERNAL);
    ASSERT_EQ(state->displayViews().size(), 1u);
    EXPECT_EQ(state->displayViews()[0].window->frame(), Rect::make(1512, 0, 1920, 1057));
}

TEST_F(AppStateTest, EveryDisplayWithoutFurtherViewsLeavesTheOtherScreensBare) {
    // As on a Wayland background layer, where a further view cannot be made (and says why).
    struct Restore {
        // Resets the factory when the test ends, even if an ASSERT has already returned from the
        // test body.
        ~Restore() { app::setSharingMTKViewFactory({}); }
    } restore;
    // A factory that returns no view stands for a platform where further views cannot be made.
    app::setSharingMTKViewFactory([](const std::shared_ptr<mtk::MTKView>&) { return std::shared_ptr<mtk::MTKView>(); });
    backend->setScreens({BUILT_IN, EXTERNAL});
    writeValue(Keys::everyDisplay, true);
    start();
    EXPECT_TRUE(state->displayViews().empty());
    EXPECT_EQ(state->desktopWindow().frame(), Rect::make(0, 0, 1512, 951));
}

TEST_F(AppStateTest, WakePrintsAndReplacesTheWindow) {
    start();
    backend->clearWindowCalls();
    system.standardOutput().clear();
    system.wake();
    EXPECT_EQ(output(), (Lines{"deviceDidWake"}));
    // A wake prints one line and sets the window's frame once, with display.
    EXPECT_EQ(backend->callsOf(state->desktopWindow()), (Lines{"setFrame (0, 0, 1512, 951) display"}));
}

TEST_F(AppStateTest, StatusItemTimeline) {
    struct Step {
        double at;  // seconds after start-up
        const char* action;
        bool visible;
    };
    struct Case {
        const char* name;
        bool hideAtStart;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"hidden icon: shown 5 s after start-up, then hidden", true,
         {{4.999, "", true}, {5.0, "", false}, {100, "", false}}},
        {"shown icon stays", false, {{5.0, "", true}, {60, "", true}}},
        {"turning the key off shows it for good", true, {{6, "off", true}, {20, "", true}}},
        {"on and off again within 5 s leaves it visible", false,
         {{1, "on", true}, {2, "off", true}, {5.9, "", true}, {6.0, "", true}, {30, "", true}}},
        {"turned on later: hidden 5 s after the change", false, {{10, "on", true}, {14.9, "", true}, {15, "", false}}},
        {"relaunch shows it for another 5 s", true,
         {{6, "", false}, {10, "reopen", true}, {14.99, "", true}, {15, "", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        writeValue(Keys::hideMenuBarIcon, c.hideAtStart);
        // Launching AppMain makes the shared state, which the test then fetches.
        app::AppMain main({});
        main.launch();
        state = AppState::sharedIfMade();
        ASSERT_NE(state, nullptr);
        system.drain();
        double now = 0;
        for (const Step& s : c.steps) {
            // Steps hold absolute times, so the clock is advanced by the gap since the previous
            // step.
            system.advance(s.at - now);
            now = s.at;
            const std::string a = s.action;
            if (a == "on") writeValue(Keys::hideMenuBarIcon, true);
            if (a == "off") writeValue(Keys::hideMenuBarIcon, false);
            if (a == "reopen") {
                // Reopening returns false, and the item is shown for another 5 s.
                EXPECT_FALSE(main.appDelegate.applicationShouldHandleReopen(false));
            }
            EXPECT_EQ(state->statusItem().isVisible(), s.visible) << "at " << s.at;
        }
        TearDown();
    }
}

TEST_F(AppStateTest, MuteAudioPutsANewHostingViewThroughTheMainQueue) {
    start();
    app::DesktopWindow& window = state->desktopWindow();
    std::shared_ptr<appkit::View> first = window.contentView();
    ASSERT_NE(first, nullptr);
    // 60 differs from the 30 the view would otherwise run, so the copy's starting rate can be
    // checked.
    writeValue(Keys::fps, std::int64_t{60});
    writeValue(Keys::muteAudio, false);
    EXPECT_EQ(window.contentView(), first) << "delivered through the main queue, not at once";
    system.drain();
    std::shared_ptr<appkit::View> second = window.contentView();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_FALSE(second->isHidden());
    auto host = std::dynamic_pointer_cast<app::ContentViewHost>(second);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->rootView().metalView.preferredFramesPerSecond, 60) << "the copy starts with the current rate";
    // The new host shares the MTKView and the clock manager with the state; only the hosting view
    // is new.
    EXPECT_EQ(host->rootView().metalView.metalView, state->contentView.metalView.metalView) << "the same MTKView";
    EXPECT_EQ(host->rootView().clockStyleManager, state->contentView.clockStyleManager);
    writeValue(Keys::muteAudio, false);  // the same value again is still a change
    system.drain();
    EXPECT_NE(window.contentView(), second);
}

TEST_F(AppStateTest, MetalViewAppearAppliesRateSceneAndClockAgain) {
    writeValue(Keys::fps, std::int64_t{60});
    start();
    system.standardOutput().clear();
    // Values no stored setting produces, so the reapplication is visible: the period returns to
    // 2.0 and the clock to its stored off state.
    sceneSettings().cameraPeriod = 7.0f;
    state->contentView.clockStyleManager->enabled = true;
    state->onMetalViewAppear();
    EXPECT_EQ(output(), (Lines{"updateFps 60 false false"}));
    EXPECT_EQ(sceneSettings().cameraPeriod, 2.0f);
    EXPECT_FALSE(state->contentView.clockStyleManager->enabled.get());
}

TEST_F(AppStateTest, DestroyedStateIgnoresQueuedWork) {
    state = AppState::create();
    state.reset();
    // The set-up queued by the constructor runs with the state gone and makes no status item.
    system.drain();  // the queued set-up finds no object
    EXPECT_TRUE(backend->statusItems().empty());
}

// The same fixture, under a separate name for the tests that launch AppMain.
class AppMainTest : public AppStateTest {};

TEST_F(AppMainTest, LaunchClosesAboutAndFixesWindowFlags) {
    // A window with extra style flags, which launch strips down to titled.
    appkit::Window other(Rect::make(0, 0, 100, 100),
                         appkit::StyleMask::titled | appkit::StyleMask::resizable | appkit::StyleMask::miniaturizable,
                         appkit::BackingStore::buffered, false);
    bool settingsOpened = false;
    // The first callback supplies the window that launch treats as the About window, with flags
    // that launch reduces to titled and closable; the second records that Settings was opened.
    app::AppMain main({[](AppState&) {
                           return std::make_shared<appkit::Window>(
                               Rect::make(0, 0, 340, 300),
                               appkit::StyleMask::titled | appkit::StyleMask::closable | appkit::StyleMask::resizable |
                                   appkit::StyleMask::miniaturizable,
                               appkit::BackingStore::buffered, false);
                       },
                       [&](AppState&) { settingsOpened = true; }});
    // The crash key is registered as a default, not written to the persistent store.
    EXPECT_EQ(defaults::UserDefaults::standard().object(app::CRASH_ON_EXCEPTIONS_KEY), defaults::Value(true));
    EXPECT_FALSE(defaults::UserDefaults::standard().persistentObject(app::CRASH_ON_EXCEPTIONS_KEY).has_value());
    // The application keeps running after its last window closes.
    EXPECT_FALSE(main.appDelegate.applicationShouldTerminateAfterLastWindowClosed());
    main.launch();
    ASSERT_NE(main.aboutWindow(), nullptr);
    EXPECT_EQ(main.aboutWindow()->identifier(), "about");
    EXPECT_EQ(main.aboutWindow()->title(), "About") << "the scene's title, on the window the manager shows";
    EXPECT_FALSE(main.aboutWindow()->isVisible()) << "the About window that opened at launch is closed again";
    EXPECT_EQ(main.aboutWindow()->styleMask(), appkit::StyleMask::titled | appkit::StyleMask::closable);
    EXPECT_EQ(other.styleMask(), appkit::StyleMask::titled);
    EXPECT_EQ(app::findAboutWindow(), main.aboutWindow().get());

    system.drain();  // the shared state's queued set-up
    EXPECT_TRUE(main.appState().desktopWindow().isVisible());
    app::performSettingsMenuItem();
    EXPECT_TRUE(settingsOpened) << "Settings… reaches the settings scene through the application menu";
}

TEST_F(AppMainTest, ReopenWithoutAStatusBarOpensSettingsAndLeavesTheItemAlone) {
    struct Case {
        bool statusBar;
        bool hideIcon;
        bool settingsOpened;
        bool visibleAtOnce, visibleAfter5s;
    };
    const Case cases[] = {
        {true, true, false, true, false},    // with a tray exactly as before: shown for 5 s
        {true, false, false, true, true},
        {false, true, true, false, false},   // no tray: the Settings window instead
        {false, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "status bar " << c.statusBar << ", hidden icon " << c.hideIcon);
        SetUp();
        backend->setStatusBarAvailable(c.statusBar);
        writeValue(Keys::hideMenuBarIcon, c.hideIcon);
        int settingsOpened = 0;
        // Only the Settings callback is given here; the About callback is left empty.
        app::AppMain main({{}, [&](AppState&) { ++settingsOpened; }});
        main.launch();
        state = AppState::sharedIfMade();
        system.drain();
        system.advance(10);  // past the start-up's own 5 s
        ASSERT_EQ(state->statusItem().isVisible(), !c.hideIcon);
        EXPECT_FALSE(main.appDelegate.applicationShouldHandleReopen(false));
        // Opening Settings goes through the main queue, so the queue is drained before counting.
        system.drain();
        EXPECT_EQ(settingsOpened, c.settingsOpened ? 1 : 0);
        EXPECT_EQ(state->statusItem().isVisible(), c.visibleAtOnce);
        system.advance(5);
        EXPECT_EQ(state->statusItem().isVisible(), c.visibleAfter5s);
        TearDown();
    }
}

}  // namespace
