// The desktop window on scripted headless screens: its construction, the frame it takes for each
// screen layout (menu bar, hidden menu bar, camera housing, secondary screens, chosen display,
// extendBrellBelowMenuBar), re-placement on screen changes, wake and key changes, and the
// desktop placement that isInteractive re-applies.
#include <gtest/gtest.h>

#include "Veltora_3D/shell/DesktopWindow.h"
#include "Veltora_3D/shell/ScreenGeometry.h"
#include "Veltora_3D/shell/SettingsKeys.h"
#include "platform/appkit/HeadlessBackend.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/system/headless/HeadlessSystem.h"

namespace {

using appkit::Rect;
using appkit::ScreenDescription;

// Gives each display number its own UUID by putting the number in the last byte; only the low
// eight bits are kept, so numbers 256 apart would share a UUID.
appkit::Uuid uuidOf(std::uint32_t number) {
    appkit::Uuid u;
    u.bytes[0] = 0xD1;
    u.bytes[15] = static_cast<std::uint8_t>(number);
    return u;
}

// The UUID comes from uuidOf, so a test can build the Display for screen n with uuidOf(n) and have
// it match; aux is the optional auxiliary area that the camera-housing cases pass.
ScreenDescription screen(std::uint32_t number, Rect frame, Rect visible, std::optional<Rect> aux = std::nullopt) {
    return {number, "Display " + std::to_string(number), frame, visible, aux, uuidOf(number)};
}

// The first screen of the examples: 1512 x 982 with a 33-point menu bar.
const ScreenDescription BUILT_IN = screen(1, Rect::make(0, 0, 1512, 982), Rect::make(0, 0, 1512, 949));
// Lies to the right of BUILT_IN from x 1512 and has a top inset of 25 (1080 minus 1055), which the
// cases below treat as a visible menu bar.
const ScreenDescription EXTERNAL = screen(2, Rect::make(1512, 0, 1920, 1080), Rect::make(1512, 0, 1920, 1055));

class DesktopWindowTest : public ::testing::Test {
protected:
    // Each test starts with empty in-memory defaults, so settings such as extendBrellBelowMenuBar
    // hold their defaults, and with a fresh headless backend that records every window call.
    void SetUp() override {
        defaults::UserDefaults::setStandard(defaults::UserDefaults::inMemory());
        backend = appkit::HeadlessBackend::install();
    }
    void TearDown() override { appkit::installBackend(nullptr); }

    // Keeps only the recorded calls that begin with setFrame (rfind from position 0 is a prefix
    // test), so a test counts placements apart from the other configuration calls.
    std::vector<std::string> frameCalls(const appkit::Window& w) {
        std::vector<std::string> out;
        for (auto& c : backend->callsOf(w)) {
            if (c.rfind("setFrame", 0) == 0) out.push_back(c);
        }
        return out;
    }

    // Declared before scope because members are built in declaration order and scope is given
    // system; system.wake() in the tests drives the window's wake subscription.
    sys::HeadlessSystem system;
    sys::ScopedSystem scope{system};
    std::shared_ptr<appkit::HeadlessBackend> backend;
};

// With a 33-point menu bar the visible frame is 949 tall and the window reaches 2 points above it,
// giving height 951.
TEST_F(DesktopWindowTest, ConstructionConfiguresThenPlacesTwice) {
    backend->setScreens({BUILT_IN});
    auto window = app::DesktopWindow::create(std::nullopt);
    EXPECT_EQ(backend->callsOf(*window),
              (std::vector<std::string>{
                  "setOpaque YES", "setBackgroundColor (0, 0, 0, 0)",
                  "setLevel " + std::to_string(app::DesktopWindow::desktopLevel()), "setRestorable NO",
                  "setCanHide NO", "setDisplaysWhenScreenProfileChanges YES", "setCollectionBehavior 592",
                  "disableSnapshotRestoration",
                  // once by construction, once by the key's current value
                  "setFrame (0, 0, 1512, 951) display", "setFrame (0, 0, 1512, 951) display"}));
    EXPECT_EQ(app::DesktopWindow::desktopLevel(), appkit::windowLevelForKey(appkit::WindowLevelKey::desktop));
    EXPECT_EQ(window->styleMask(), appkit::StyleMask::borderless);
    EXPECT_EQ(window->backingType(), appkit::BackingStore::buffered);
    EXPECT_FALSE(window->isVisible()) << "not put on screen";
    EXPECT_FALSE(window->targetDisplay.has_value());
    EXPECT_FALSE(window->canBecomeKeyWindow());
    EXPECT_FALSE(window->canBecomeMainWindow());
    EXPECT_FALSE(window->acceptsFirstResponder());
}

TEST_F(DesktopWindowTest, FrameOnScriptedScreens) {
    struct Case {
        const char* name;
        std::vector<ScreenDescription> screens;
        // Index of the main screen within screens; -1 sets no main screen.
        int mainIndex;
        // With shared Spaces the chosen secondary screen takes its whole frame; with separate
        // Spaces it keeps below its own 25-point inset (1055 + 2 = 1057).
        bool separateSpaces;
        std::optional<std::uint32_t> target;  // display number whose UUID is chosen
        bool extendBelowMenuBar;
        std::optional<Rect> expected;  // none: the frame is never set
    };
    // Spans x 900 to 1512 along the top 33 points, narrower than the 1512-wide screen; the case
    // whose area is the screen's full width gets the 951 of an ordinary menu bar.
    const Rect camera = Rect::make(900, 949, 612, 33);  // the area beside a camera housing
    // The top inset is the frame's top minus the visible frame's top: 25 or more is a menu bar and
    // the window ends 2 points above the visible top (957 + 2 = 959), 24 or less is hidden and the
    // window takes the whole frame; a narrower auxiliary area makes 33 count as hidden, so only 34
    // gives 948 + 2 = 950.
    const Case cases[] = {
        {"main screen, 33-point menu bar", {BUILT_IN}, 0, true, std::nullopt, false, Rect::make(0, 0, 1512, 951)},
        {"extendBrellBelowMenuBar: the exact frame", {BUILT_IN}, 0, true, std::nullopt, true, Rect::make(0, 0, 1512, 982)},
        {"top inset 25 is a visible menu bar", {screen(1, Rect::make(0, 0, 1512, 982), Rect::make(0, 0, 1512, 957))},
         0, true, std::nullopt, false, Rect::make(0, 0, 1512, 959)},
        {"top inset 24 counts as hidden", {screen(1, Rect::make(0, 0, 1512, 982), Rect::make(0, 0, 1512, 958))}, 0,
         true, std::nullopt, false, Rect::make(0, 0, 1512, 982)},
        {"camera housing: top inset 33 counts as hidden",
         {screen(1, Rect::make(0, 0, 1512, 982), Rect::make(0, 0, 1512, 949), camera)}, 0, true, std::nullopt, false,
         Rect::make(0, 0, 1512, 982)},
        {"camera housing: top inset 34 is visible",
         {screen(1, Rect::make(0, 0, 1512, 982), Rect::make(0, 0, 1512, 948), camera)}, 0, true, std::nullopt, false,
         Rect::make(0, 0, 1512, 950)},
        {"auxiliary area as wide as the screen does not count",
         {screen(1, Rect::make(0, 0, 1512, 982), Rect::make(0, 0, 1512, 949), Rect::make(0, 949, 1512, 33))}, 0, true,
         std::nullopt, false, Rect::make(0, 0, 1512, 951)},
        {"dock at the bottom leaves the top inset",
         {screen(1, Rect::make(0, 0, 1512, 982), Rect::make(0, 70, 1512, 879))}, 0, true, std::nullopt, false,
         Rect::make(0, 0, 1512, 951)},
        {"chosen secondary screen, shared Spaces", {BUILT_IN, EXTERNAL}, 0, false, 2u, false,
         Rect::make(1512, 0, 1920, 1080)},
        {"chosen secondary screen, separate Spaces", {BUILT_IN, EXTERNAL}, 0, true, 2u, false,
         Rect::make(1512, 0, 1920, 1057)},
        {"chosen secondary screen, menu bar hidden",
         {screen(1, Rect::make(0, 0, 1512, 982), Rect::make(0, 0, 1512, 982)), EXTERNAL}, 0, true, 2u, false,
         Rect::make(1512, 0, 1920, 1080)},
        {"chosen display not connected: the main screen", {BUILT_IN, EXTERNAL}, 1, false, 9u, false,
         Rect::make(1512, 0, 1920, 1080)},
        {"chosen display found without a main screen", {BUILT_IN, EXTERNAL}, -1, true, 1u, false,
         Rect::make(0, 0, 1512, 951)},
        {"nothing matches and no main screen", {BUILT_IN}, -1, true, 9u, false, std::nullopt},
        {"no screens at all", {}, -1, true, std::nullopt, false, std::nullopt},
    };
    // Each case resets the defaults store, the screens and the Spaces mode before creating its
    // window, so nothing carries over from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defaults::UserDefaults::setStandard(defaults::UserDefaults::inMemory());
        app::SettingsStore::writeValue(app::SettingsKeys::extendBrellBelowMenuBar, c.extendBelowMenuBar);
        backend->setScreens(c.screens, c.mainIndex);
        backend->setScreensHaveSeparateSpaces(c.separateSpaces);
        std::optional<app::Display> target;
        // The UUID of the screen with that number; 9 matches no screen, which sends the window to
        // the main screen or, with no main screen either, leaves it unplaced.
        if (c.target) target = app::Display{uuidOf(*c.target)};
        auto window = app::DesktopWindow::create(target);
        if (c.expected) {
            EXPECT_EQ(window->frame(), *c.expected) << window->frame().toString();
        } else {
            EXPECT_TRUE(frameCalls(*window).empty());
        }
    }
}

// Screens without a menu bar (visible frame = frame, as on most X11 desktops): the window covers
// the chosen screen exactly, whichever screen lies above, beside or below it, and wherever the
// first screen's corner is.
TEST_F(DesktopWindowTest, WindowCoversExactlyItsScreenInEveryLayout) {
    // A screen whose visible frame equals its frame has a top inset of 0, which counts as hidden,
    // so the expected frame is the target's own frame.
    auto bare = [](std::uint32_t number, Rect frame) { return screen(number, frame, frame); };
    struct Layout {
        const char* name;
        std::vector<ScreenDescription> screens;
    };
    const Layout layouts[] = {
        {"one screen", {bare(1, Rect::make(0, 0, 1920, 1080))}},
        {"second screen below the first",
         {bare(1, Rect::make(0, 0, 1920, 1080)), bare(2, Rect::make(0, -1080, 1920, 1080))}},
        {"second screen above the first",
         {bare(1, Rect::make(0, 0, 1920, 1080)), bare(2, Rect::make(0, 1080, 1920, 1080))}},
        {"side by side, different heights, bottoms aligned",
         {bare(1, Rect::make(0, 0, 1920, 1080)), bare(2, Rect::make(1920, 0, 2560, 1440))}},
        {"side by side, tops aligned",
         {bare(1, Rect::make(0, 0, 1920, 1080)), bare(2, Rect::make(-2560, -360, 2560, 1440))}},
        {"offset: the second screen's corner is nowhere near the first's",
         {bare(1, Rect::make(0, 0, 1280, 1024)), bare(2, Rect::make(1280, -137, 1920, 1080)),
          bare(3, Rect::make(-800, 1024, 800, 600))}},
    };
    // Every layout is tried with both Spaces modes and with each of its screens as the target,
    // showing that negative and offset origins do not shift the window.
    for (const Layout& layout : layouts) {
        for (bool separateSpaces : {true, false}) {
            for (const ScreenDescription& target : layout.screens) {
                SCOPED_TRACE(std::string(layout.name) + ", display " + std::to_string(target.displayNumber) +
                             (separateSpaces ? ", separate Spaces" : ", shared Spaces"));
                backend->setScreens(layout.screens);
                backend->setScreensHaveSeparateSpaces(separateSpaces);
                auto window = app::DesktopWindow::create(app::Display{*target.uuid});
                EXPECT_EQ(window->frame(), target.frame);
            }
        }
    }
}

// A panel across the top of the first screen counts as its menu bar: the window keeps below it
// and still stays on its screen.
TEST_F(DesktopWindowTest, TopPanelOnStackedScreens) {
    // Top inset 32 (1080 minus 1048) counts as a menu bar, so the upper window is 1048 + 2 = 1050
    // tall; the lower screen, with no inset, is covered exactly.
    const ScreenDescription upper = screen(1, Rect::make(0, 0, 1920, 1080), Rect::make(0, 0, 1920, 1048));
    const ScreenDescription lower = screen(2, Rect::make(0, -1080, 1920, 1080), Rect::make(0, -1080, 1920, 1080));
    backend->setScreens({upper, lower});
    EXPECT_EQ(app::DesktopWindow::create(app::Display{*upper.uuid})->frame(), Rect::make(0, 0, 1920, 1050));
    EXPECT_EQ(app::DesktopWindow::create(app::Display{*lower.uuid})->frame(), lower.frame);
}

// With no screens the queries fall back to a 24-point menu bar, not hidden, and no bottom inset; a
// screen whose visible frame starts at y 40 gives a bottom inset of 40.
TEST_F(DesktopWindowTest, MenuBarQueriesWithoutScreens) {
    EXPECT_EQ(app::menuBarHeight(), 24);
    EXPECT_FALSE(app::isMenuBarHidden());
    EXPECT_FALSE(app::bottomInset().has_value());
    backend->setScreens({screen(1, Rect::make(0, 0, 800, 600), Rect::make(0, 40, 800, 536))});
    EXPECT_EQ(app::bottomInset(), 40);
}

TEST_F(DesktopWindowTest, ScreenChangeWakeAndKeyEachPlaceOnce) {
    backend->setScreens({BUILT_IN});
    auto window = app::DesktopWindow::create(std::nullopt);
    // Drops construction's two setFrame calls so the counts below start at zero.
    backend->clearWindowCalls();

    // One placement for the screen change (1055 + 2 = 1057), one for the wake, one for the key
    // write, which with extendBrellBelowMenuBar now true takes the whole 1080-point frame.
    backend->setScreens({screen(1, Rect::make(0, 0, 1920, 1080), Rect::make(0, 0, 1920, 1055))});
    EXPECT_EQ(frameCalls(*window), std::vector<std::string>{"setFrame (0, 0, 1920, 1057) display"});
    system.wake();
    EXPECT_EQ(frameCalls(*window).size(), 2u);
    app::SettingsStore::writeValue(app::SettingsKeys::extendBrellBelowMenuBar, true);
    EXPECT_EQ(frameCalls(*window).back(), "setFrame (0, 0, 1920, 1080) display");
    EXPECT_EQ(frameCalls(*window).size(), 3u);
}

TEST_F(DesktopWindowTest, ChosenDisplayComesBackAfterDisconnection) {
    backend->setScreens({BUILT_IN, EXTERNAL});
    auto window = app::DesktopWindow::create(app::Display{uuidOf(2)});
    EXPECT_EQ(window->frame().minX(), 1512);
    // With the chosen display gone the window falls back to the main screen, BUILT_IN, at 949 + 2
    // = 951, and returns to EXTERNAL when addScreen brings its UUID back.
    backend->removeScreen(2);
    EXPECT_EQ(window->frame(), Rect::make(0, 0, 1512, 951)) << "the main screen while it is gone";
    backend->addScreen(EXTERNAL);
    EXPECT_EQ(window->frame().minX(), 1512) << "back on the chosen display";

    // The cleared target is applied by the explicit updateFrame call; the window then follows the
    // main screen, at x 0.
    window->targetDisplay = std::nullopt;
    window->updateFrame();
    EXPECT_EQ(window->frame().minX(), 0);
}

TEST_F(DesktopWindowTest, SubscriptionsDoNotKeepTheWindowAlive) {
    backend->setScreens({BUILT_IN});
    // The shared_ptr from create is a temporary destroyed at the end of this statement; the
    // weak_ptr expiring shows the screen, wake and settings subscriptions hold no strong
    // reference.
    std::weak_ptr<app::DesktopWindow> weak = app::DesktopWindow::create(std::nullopt);
    EXPECT_TRUE(weak.expired());
    system.wake();  // must not reach a destroyed window
    // The screen change and key write below also fire with the window already destroyed.
    backend->setScreens({EXTERNAL});
    app::SettingsStore::writeValue(app::SettingsKeys::extendBrellBelowMenuBar, true);
}

TEST_F(DesktopWindowTest, IsInteractiveReappliesThePlacementWithoutShowingAStoppedWindow) {
    backend->setScreens({BUILT_IN});
    auto window = app::DesktopWindow::create(std::nullopt);
    const std::string level = "setLevel " + std::to_string(app::DesktopWindow::desktopLevel());
    struct Case {
        bool visible;
        bool value;
        std::vector<std::string> calls;
    } cases[] = {
        {true, false, {level, "orderBack", "setIgnoresMouseEvents YES"}},
        {false, false, {level, "setIgnoresMouseEvents YES"}},
        {true, true, {level, "orderBack", "setIgnoresMouseEvents YES"}},
    };
    // The recorded calls are the same for true and false; orderBack appears only when the window
    // is visible, so a stopped, hidden window stays hidden, while key and first-responder ability
    // follow the value.
    for (const Case& c : cases) {
        if (c.visible) {
            window->makeKeyAndOrderFront();
        } else {
            window->orderOut();
        }
        // Clears the calls of makeKeyAndOrderFront or orderOut so only those of setIsInteractive
        // are compared.
        backend->clearWindowCalls();
        window->setIsInteractive(c.value);
        EXPECT_EQ(backend->callsOf(*window), c.calls);
        EXPECT_EQ(window->isVisible(), c.visible);
        EXPECT_EQ(window->canBecomeKeyWindow(), c.value);
        EXPECT_EQ(window->acceptsFirstResponder(), c.value);
    }
    window->setIsInteractive(false);
    window->makeKeyAndOrderFront();
    EXPECT_FALSE(window->isKeyWindow()) << "ordered front within its level, never key";
}

}  // namespace
