// Display identity on scripted screens: lookups by UUID, the main display, the observable that
// re-announces screen changes and wakes, and the round trip through the settings store.
#include <gtest/gtest.h>

#include <unordered_set>

#include "Veltora_3D/shell/Display.h"
#include "Veltora_3D/shell/ObservableValue.h"
#include "Veltora_3D/shell/SettingsKeys.h"
#include "platform/appkit/HeadlessBackend.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/system/headless/HeadlessSystem.h"

namespace {

using app::Display;

// Unwraps the parse result, so every text passed here has to be one that fromString accepts.
appkit::Uuid uuid(const char* text) { return *appkit::Uuid::fromString(text); }

const char* UUID_A = "11111111-2222-3333-4444-555555555555";
const char* UUID_B = "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE";

// Every screen gets the same frame and a 25-point top inset; only number, name and UUID tell them
// apart.
appkit::ScreenDescription screen(std::uint32_t number, const char* name, std::optional<appkit::Uuid> id) {
    appkit::ScreenDescription d;
    d.displayNumber = number;
    d.localizedName = name;
    d.frame = {0, 0, 1920, 1080};
    d.visibleFrame = {0, 0, 1920, 1055};
    d.uuid = id;
    return d;
}

class DisplayTest : public ::testing::Test {
protected:
    // Screen order fixes the indices setMainScreen takes: 0 is display 7 (UUID_A), 1 is display 3
    // (UUID_B), 2 is display 9 with no UUID. resetForTesting drops the main display Display
    // caches.
    void SetUp() override {
        backend = appkit::HeadlessBackend::install();
        backend->setScreens({screen(7, "Built-in", uuid(UUID_A)), screen(3, "External", uuid(UUID_B)), screen(9, "Projector", std::nullopt)});
        defaults::UserDefaults::setStandard(defaults::UserDefaults::inMemory());
        Display::resetForTesting();
    }
    void TearDown() override { Display::resetForTesting(); }

    // Returns null when no current screen has the number; callers dereference the result.
    std::shared_ptr<const appkit::Screen> screenNumbered(std::uint32_t number) {
        for (const auto& s : appkit::Screen::screens()) {
            if (s->displayNumber() == number) return s;
        }
        return nullptr;
    }

    sys::HeadlessSystem system;
    sys::ScopedSystem scope{system};
    std::shared_ptr<appkit::HeadlessBackend> backend;
};

// The remaining displays keep the screens' order, 7 before 3.
TEST_F(DisplayTest, AllListsScreensWithAUuidInScreenOrder) {
    EXPECT_EQ(Display::all(), (std::vector<Display>{Display{uuid(UUID_A)}, Display{uuid(UUID_B)}}));
    EXPECT_EQ(Display::fromDisplayNumber(3), Display{uuid(UUID_B)});
    EXPECT_EQ(Display::fromDisplayNumber(9), std::nullopt);   // no UUID: no Display
    EXPECT_EQ(Display::fromDisplayNumber(42), std::nullopt);  // no such display
}

// Matching goes by UUID alone, while screenId gives the display number.
TEST_F(DisplayTest, AStoredDisplayMatchesOnlyTheScreenWithItsUuid) {
    Display b{uuid(UUID_B)};
    EXPECT_FALSE(app::matchesDisplay(*screenNumbered(7), b));
    EXPECT_TRUE(app::matchesDisplay(*screenNumbered(3), b));
    EXPECT_FALSE(app::matchesDisplay(*screenNumbered(9), b));
    EXPECT_FALSE(app::matchesDisplay(*screenNumbered(9), Display{}));  // a screen without UUID never matches
    EXPECT_EQ(app::screenId(*screenNumbered(3)), 3u);
}

// UUID_A is parsed twice from separate text, so equality and hashing go by value; the set of three
// keeps two.
TEST_F(DisplayTest, EqualIdsAreEqualAndHashAlike) {
    Display a1{uuid(UUID_A)}, a2{uuid("11111111-2222-3333-4444-555555555555")}, b{uuid(UUID_B)};
    EXPECT_EQ(a1, a2);
    EXPECT_NE(a1, b);
    EXPECT_EQ(std::hash<Display>{}(a1), std::hash<Display>{}(a2));
    std::unordered_set<Display> set{a1, a2, b};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(Display::Bridge::deserialize(Display::Bridge::serialize(a1)), a1);
    EXPECT_EQ(Display::Bridge::serialize(std::nullopt), std::nullopt);
    EXPECT_EQ(Display::Bridge::deserialize(std::nullopt), std::nullopt);
}

// Index 1 is display 3, so main() is UUID_B and stays so after the main screen moves until
// resetForTesting; index 2, display 9, gives no Display.
TEST_F(DisplayTest, MainIsTheMainScreensDisplayComputedOnce) {
    backend->setMainScreen(1);
    EXPECT_EQ(Display::main(), Display{uuid(UUID_B)});
    backend->setMainScreen(0);
    EXPECT_EQ(Display::main(), Display{uuid(UUID_B)});  // once per process
    Display::resetForTesting();
    EXPECT_EQ(Display::main(), Display{uuid(UUID_A)});
    Display::resetForTesting();
    backend->setMainScreen(2);
    EXPECT_EQ(Display::main(), std::nullopt);  // the main display has no UUID
}

// The held screen object outlives its removal, yet isConnected turns false because it looks for
// its number among the current screens.
TEST_F(DisplayTest, ConnectedMeansTheCurrentScreensHoldItsNumber) {
    auto external = screenNumbered(3);
    EXPECT_TRUE(app::isConnected(*external));
    backend->removeScreen(3);
    EXPECT_FALSE(app::isConnected(*external));
}

// A screen change and a wake each announce once; locking the screen does not.
TEST_F(DisplayTest, ObservableAnnouncesScreenChangesAndWakesOnly) {
    auto observable = Display::observable();
    EXPECT_EQ(observable, Display::observable());  // one per process
    int announcements = 0;
    rx::Cancellable c = observable->objectWillChange.sink([&] { ++announcements; });
    backend->removeScreen(3);
    EXPECT_EQ(announcements, 1);
    system.wake();
    EXPECT_EQ(announcements, 2);
    system.lockScreen();
    EXPECT_EQ(announcements, 2);
    // The picker's list after the change.
    EXPECT_EQ(Display::all(), std::vector<Display>{Display{uuid(UUID_A)}});
}

// The store keeps the UUID as text under the key display and reads it back while display 3 is
// unplugged; the remaining first screen, display 7, does not match it.
TEST_F(DisplayTest, RoundTripThroughTheStoreEvenWhenUnplugged) {
    using app::SettingsKeys::display;
    app::SettingsStore::writeValue(display, std::optional<Display>(Display{uuid(UUID_B)}));
    EXPECT_EQ(defaults::UserDefaults::standard().persistentObject("display"), defaults::Value(std::string(UUID_B)));
    backend->removeScreen(3);
    EXPECT_EQ(app::SettingsStore::readValue(display), Display{uuid(UUID_B)});
    EXPECT_FALSE(app::matchesDisplay(*appkit::Screen::screens()[0], *app::SettingsStore::readValue(display)));
}

}  // namespace
