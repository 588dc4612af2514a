// The clock overlay: the style manager's fields and operations, the clock band drawn from them,
// the once-a-second refresh on the virtual clock, the clock's date patterns and the hosting view.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "MetalViewFixtures.h"
#include "Veltora_3D/shell/ClockStyleManager.h"
#include "Veltora_3D/shell/ContentView.h"

namespace {

using app::ClockFont;

TEST(ClockStyleManagerTest, StartsWithTheSystemFontAndSizeAndFontChangesKeepTheOtherPart) {
    app::ClockStyleManager m;
    EXPECT_EQ(m.selectedFont.get(), ClockFont::systemFont(220, 700));
    EXPECT_EQ(m.timeFormat.get(), "hh:mm");
    EXPECT_TRUE(m.enabled.get());
    EXPECT_EQ(m.opacity.get(), 0.7);
    EXPECT_EQ(m.size.get(), 220.0f);
    EXPECT_EQ(m.fontName.get(), "");

    int announcements = 0;
    auto sub = m.objectWillChange.publisher().sink([&](const rx::Void&) { ++announcements; });
    m.setSize(96);
    EXPECT_EQ(m.selectedFont.get(), ClockFont::custom("", 96));
    m.setFontName("Oswald");
    EXPECT_EQ(m.selectedFont.get(), ClockFont::custom("Oswald", 96));  // the size is kept
    m.setSize(300);
    EXPECT_EQ(m.selectedFont.get(), ClockFont::custom("Oswald", 300));  // the family is kept
    EXPECT_EQ(m.fontName.get(), "Oswald");
    EXPECT_EQ(announcements, 6);  // two stores per operation
}

TEST(ClockFontFileTest, EveryNameOfTheFontPickerHasAStandInAndOthersHaveNone) {
    for (const char* name : {"Abril Fatface", "Baloo", "Black Ops One", "CarbonType", "Limelight", "Major Snafu",
                             "Nyamomobile", "Oswald", "Virgo 01", "Yukarimobile"}) {
        const std::optional<std::string> file = app::clockFontFile(name);
        ASSERT_TRUE(file) << name;
        EXPECT_EQ(file->rfind("fonts/", 0), 0u) << *file;
    }
    EXPECT_FALSE(app::clockFontFile("Carbon"));  // the picker's label, not its stored name
    EXPECT_FALSE(app::clockFontFile(""));
}

TEST(ClockDateFormatterTest, PatternsAsTheClockReadsThem) {
    struct Case {
        const char* pattern;
        int hour, minute, second;
        const char* expected;
    };
    const Case cases[] = {
        {"h:mm", 9, 5, 0, "9:05"},          {"h:mm", 0, 5, 0, "12:05"},     {"h:mm", 21, 27, 0, "9:27"},
        {"hh:mm", 9, 5, 0, "09:05"},        {"hh:mm", 12, 0, 0, "12:00"},   {"H:mm", 6, 27, 0, "6:27"},
        {"HH:mm", 6, 27, 0, "06:27"},       {"HH:mm", 0, 0, 0, "00:00"},    {"HH:mm:ss", 21, 27, 3, "21:27:03"},
        {"h:mm a", 21, 27, 0, "9:27 PM"},   {"h:mm a", 0, 1, 0, "12:01 AM"}, {"k:mm", 0, 1, 0, "24:01"},
        {"K:mm", 12, 1, 0, "0:01"},         {"'at' HH", 21, 0, 0, "at 21"}, {"HH''mm", 7, 8, 0, "07'08"},
        {"'it''s' H", 7, 0, 0, "it's 7"},   {"H 'open", 7, 0, 0, "7 open"}, {"", 7, 0, 0, ""},
        {"EEE d MMM yyyy", 9, 0, 0, "Wed 16 Dec 2026"}, {"EEEE, MMMM dd yy", 9, 0, 0, "Wednesday, December 16 26"},
        {"HH.mm q", 9, 5, 0, "09.05 "},
    };
    for (const Case& c : cases) {
        sys::LocalTime t;
        t.year = 2026;
        t.month = 12;
        t.day = 16;
        t.weekday = 4;
        t.hour = c.hour;
        t.minute = c.minute;
        t.second = c.second;
        app::ClockDateFormatter f{c.pattern};
        EXPECT_EQ(f.string(t), c.expected) << c.pattern;
    }
}

class ContentViewTest : public viewtest::ViewEnvironment {
protected:
    ContentViewTest() {
        app::setMTKViewFactory([this] { return hosted; });
        system.localClock().set(2026, 12, 16, 9, 5, 30);
    }
    app::ContentView makeContent() {
        return app::ContentView(manager, app::MetalView<app::VeltoraRenderer>(scene, "scene"));
    }
    // What AppState does with the keys at their defaults, with the clock switched on.
    void applyDefaultsWithClockOn() {
        manager->enabled = true;
        manager->setFontName("Baloo");
        manager->timeFormat = "h:mm";
        manager->opacity = 0.7;
        manager->setSize(220);
    }
    std::shared_ptr<viewtest::RecordingHostedView> hosted = std::make_shared<viewtest::RecordingHostedView>();
    std::shared_ptr<app::ClockStyleManager> manager = std::make_shared<app::ClockStyleManager>();
};

TEST_F(ContentViewTest, TheDefaultClockIsGrayBalooCentredInTheTopFifth) {
    bundle.write("fonts/Comfortaa-Bold.ttf", {0});
    app::ContentView content = makeContent();
    applyDefaultsWithClockOn();
    const std::optional<mtk::TextOverlay> clock = content.clock();
    ASSERT_TRUE(clock);
    EXPECT_EQ(clock->text, "");
    EXPECT_FALSE(clock->systemFont);
    EXPECT_EQ(clock->fontFamily, "Baloo");
    EXPECT_EQ(clock->fontFile, (bundle.root() / "fonts/Comfortaa-Bold.ttf").string());
    EXPECT_EQ(clock->pointSize, 220.0);
    EXPECT_EQ(clock->color, (mtk::OverlayColor{142.0 / 255, 142.0 / 255, 147.0 / 255, 1.0}));
    EXPECT_EQ(clock->opacity, 0.7);
    EXPECT_EQ(clock->shadowColor, (mtk::OverlayColor{0, 0, 0, 1}));
    EXPECT_EQ(clock->shadowRadius, 10.0);
    EXPECT_EQ(clock->shadowOffsetX, 0.0);
    EXPECT_EQ(clock->shadowOffsetY, 0.0);
    EXPECT_EQ(clock->band(1920, 1080), (mtk::OverlayRect{0, 0, 1920, 216}));
    EXPECT_EQ(clock->band(800, 600), (mtk::OverlayRect{0, 0, 800, 120}));

    // A family without a shipped face is asked for by name; the toolkit substitutes.
    manager->setFontName("Nonesuch Sans");
    EXPECT_EQ(content.clock()->fontFile, "");
    EXPECT_EQ(content.clock()->fontFamily, "Nonesuch Sans");
    // Before AppState first applies the keys the clock is the bold system font.
    auto freshContent = app::ContentView(std::make_shared<app::ClockStyleManager>(),
                                         app::MetalView<app::VeltoraRenderer>(scene, "scene"));
    EXPECT_TRUE(freshContent.clock()->systemFont);
    EXPECT_EQ(freshContent.clock()->weight, 700);
}

// The band is shorter than a large clock's text (350 points on a 1080-line screen): centred in
// the top fifth where it fits, else as near to that as the window lets it be, never above its top.
TEST_F(ContentViewTest, TheClockIsCentredInTheTopFifthWhereItFitsAndNeverLeavesTheWindow) {
    app::ContentView content = makeContent();
    applyDefaultsWithClockOn();
    const std::optional<mtk::TextOverlay> clock = content.clock();
    ASSERT_TRUE(clock);
    const struct {
        double textHeight, viewHeight, top;
    } cases[] = {
        {100, 1080, 58},   // fits the 216-high band: centred in it
        {216, 1080, 0},    // exactly the band
        {245, 1080, 0},    // the default size's box: would start 14.5 above the window
        {390, 1080, 0},    // size 350
        {1200, 1080, 0},   // taller than the window: from its top
        {60, 100, 0},      // a small window: the band is 20 high
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.textHeight) + " in " + std::to_string(c.viewHeight));
        EXPECT_DOUBLE_EQ(clock->textTop(c.textHeight, 1920, c.viewHeight), c.top);
    }
    // A band lower down: a text that would leave the window at the bottom stops at its edge.
    mtk::TextOverlay low = *clock;
    low.bandTop = 900;
    EXPECT_DOUBLE_EQ(low.textTop(200, 1920, 1080), 880);
    EXPECT_DOUBLE_EQ(low.textTop(300, 1920, 1080), 780);
    EXPECT_DOUBLE_EQ(low.textTop(40, 1920, 1080), 988);
}

TEST_F(ContentViewTest, ClockOffDrawsNothingOverTheScene) {
    app::ContentView content = makeContent();
    manager->enabled = false;
    content.onAppear();
    EXPECT_FALSE(content.clock());
    EXPECT_FALSE(hosted->textOverlay());
    EXPECT_FALSE(content.isClockTimerRunning());
    system.advance(5);
    EXPECT_EQ(content.currentTime(), "");
}

TEST_F(ContentViewTest, TheTextIsEmptyForOneSecondThenFollowsTheFormatAtEachTick) {
    app::ContentView content = makeContent();
    applyDefaultsWithClockOn();
    content.onAppear();
    ASSERT_NE(content.metalView.currentRenderer(), nullptr);
    ASSERT_TRUE(hosted->textOverlay());
    EXPECT_EQ(hosted->textOverlay()->text, "");

    system.advance(0.999);
    EXPECT_EQ(content.currentTime(), "");
    system.advance(0.001);
    EXPECT_EQ(content.currentTime(), "9:05");
    EXPECT_EQ(hosted->textOverlay()->text, "9:05");

    // A new format shows at the next tick, not before.
    manager->timeFormat = "HH:mm:ss";
    system.drain();
    EXPECT_EQ(hosted->textOverlay()->text, "9:05");
    system.advance(1.0);
    EXPECT_EQ(content.currentTime(), "09:05:32");
    EXPECT_EQ(hosted->textOverlay()->text, "09:05:32");
}

TEST_F(ContentViewTest, StyleChangesRedrawOnceOnTheNextTurnWithTheNewValues) {
    app::ContentView content = makeContent();
    applyDefaultsWithClockOn();
    content.onAppear();
    system.drain();
    const std::size_t before = hosted->overlays.size();

    manager->setSize(150);
    manager->opacity = 0.4;
    EXPECT_EQ(hosted->overlays.size(), before);  // the announcements come before the stores
    system.drain();
    ASSERT_EQ(hosted->overlays.size(), before + 1);
    EXPECT_EQ(hosted->textOverlay()->pointSize, 150.0);
    EXPECT_EQ(hosted->textOverlay()->opacity, 0.4);
    EXPECT_EQ(hosted->textOverlay()->fontFamily, "Baloo");
}

TEST_F(ContentViewTest, SwitchingTheClockOffAndOnKeepsOneTimerAndTheLastText) {
    app::ContentView content = makeContent();
    applyDefaultsWithClockOn();
    content.onAppear();
    system.drain();
    system.advance(1.0);
    ASSERT_EQ(content.currentTime(), "9:05");
    const std::size_t pendingWithClock = system.mainQueue().pending();

    for (int i = 0; i < 3; ++i) {
        manager->enabled = false;
        system.drain();
        EXPECT_FALSE(hosted->textOverlay());
        EXPECT_FALSE(content.isClockTimerRunning());
        manager->enabled = true;
        system.drain();
        EXPECT_TRUE(content.isClockTimerRunning());
    }
    EXPECT_EQ(system.mainQueue().pending(), pendingWithClock);
    // Shown again: the previous text until the new timer's first tick a second later.
    EXPECT_EQ(hosted->textOverlay()->text, "9:05");
    system.localClock().set(2026, 12, 16, 9, 6, 0);
    system.advance(0.5);
    EXPECT_EQ(content.currentTime(), "9:05");
    system.advance(0.5);
    EXPECT_EQ(content.currentTime(), "9:06");

    content.onDisappear();
    EXPECT_FALSE(content.isClockTimerRunning());
}

TEST_F(ContentViewTest, AHostingViewEmbedsTheSharedViewAndAppearsThroughIt) {
    app::ContentView content = makeContent();
    int appearances = 0;
    content.metalView.onAppearCallback = [&] { ++appearances; };

    auto first = app::ContentViewHost::make(content);
    EXPECT_EQ(first->nativeWidget(), static_cast<void*>(hosted.get()));
    ASSERT_TRUE(hosted->appearHandler);
    hosted->appearHandler();
    EXPECT_EQ(appearances, 1);
    EXPECT_NE(first->rootView().metalView.currentRenderer(), nullptr);

    // A replacing host takes the view's appearance over; the released one is never reached.
    auto second = app::ContentViewHost::make(content);
    first.reset();
    hosted->appearHandler();
    EXPECT_EQ(appearances, 2);
    EXPECT_EQ(scene->initializeCalls, 2);
    second.reset();
    hosted->appearHandler();
    EXPECT_EQ(appearances, 2);
}

}  // namespace
