/*
 * Drives the appkit types against the headless backend, which records each call as a string
 * instead of drawing anything, and checks the order and content of those records. Each fixture
 * test installs a fresh HeadlessBackend in SetUp and hands installBackend a null backend in
 * TearDown. Screens are scripted through the backend and read back through Screen. Windows, the
 * shared Application and status items log their calls into the backend, which tests then query per
 * window or as a whole. UUID text parsing and Image lookup run without the fixture.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/appkit/Application.h"
#include "platform/appkit/HeadlessBackend.h"
#include "platform/appkit/Menu.h"
#include "platform/appkit/Screen.h"
#include "platform/appkit/StatusItem.h"
#include "platform/appkit/Window.h"
#include "platform/system/System.h"
#include "platform/system/headless/HeadlessSystem.h"

using namespace appkit;

namespace {

// Name and UUID both come from the number: screen 7 is named "Screen 7", and its UUID has 7 in its
// first byte with the remaining bytes zero-initialised by aggregate initialisation.
ScreenDescription screen(std::uint32_t number, Rect frame, Rect visible) {
    return {number, "Screen " + std::to_string(number), frame, visible, std::nullopt, Uuid{{static_cast<std::uint8_t>(number)}}};
}

class HeadlessAppKit : public ::testing::Test {
protected:
    // The backend is replaced per test, and TearDown passes nullptr so that no later test sees
    // this one.
    void SetUp() override { backend = HeadlessBackend::install(); }
    void TearDown() override { installBackend(nullptr); }
    std::shared_ptr<HeadlessBackend> backend;
};

}  // namespace

TEST(Uuid, TextRoundTripAndRejects) {
    Uuid u;
    // i * 17 gives 0x00, 0x11, ... 0xFF, so every byte prints as a doubled hex digit and the
    // expected text can be checked by eye.
    for (std::size_t i = 0; i < 16; ++i) u.bytes[i] = static_cast<std::uint8_t>(i * 17);
    EXPECT_EQ(u.toString(), "00112233-4455-6677-8899-AABBCCDDEEFF");
    // Parsing accepts lower-case hex even though toString writes upper case, and it yields the
    // same bytes.
    EXPECT_EQ(Uuid::fromString("00112233-4455-6677-8899-aabbccddeeff"), u);
    // The rejected inputs are, in order: empty, one digit short, a non-hex final character, a
    // hyphen in the wrong place, and one digit too many.
    for (const char* bad : {"", "00112233-4455-6677-8899-AABBCCDDEEF", "00112233-4455-6677-8899-AABBCCDDEEFG",
                            "0011223344-55-6677-8899-AABBCCDDEEFF", "00112233-4455-6677-8899-AABBCCDDEEFF0"}) {
        EXPECT_FALSE(Uuid::fromString(bad).has_value()) << bad;
    }
}

TEST_F(HeadlessAppKit, ScreensKeepOrderMainAndIdentityUntilChanged) {
    EXPECT_TRUE(Screen::screens().empty());
    EXPECT_EQ(Screen::mainScreen(), nullptr);
    EXPECT_EQ(mainDisplayID(), 0u);

    // The trailing 1 makes index 1 main. Screen 9, not the first one listed, is therefore main,
    // and mainDisplayID reports 9.
    backend->setScreens({screen(7, Rect::make(0, 0, 1512, 982), Rect::make(0, 0, 1512, 949)),
                         screen(9, Rect::make(1512, 0, 1920, 1080), Rect::make(1512, 0, 1920, 1080))},
                        1);
    auto first = Screen::screens();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0]->displayNumber(), 7u);
    EXPECT_EQ(first[0], Screen::screens()[0]) << "the same object until the screens change";
    EXPECT_EQ(Screen::mainScreen(), first[1]);
    EXPECT_EQ(mainDisplayID(), 9u);
    // displayUUID looks a display up by its number. 8 was never scripted, so it has no UUID.
    EXPECT_EQ(displayUUID(7), Uuid{{7}});
    EXPECT_FALSE(displayUUID(8).has_value());

    // Removing screen 7 moves screen 9 to index 0, yet it stays main, so main is tied to the
    // object rather than to an index.
    backend->removeScreen(7);
    EXPECT_EQ(Screen::mainScreen()->displayNumber(), 9u) << "the main screen follows its object";
    backend->removeScreen(9);
    EXPECT_EQ(Screen::mainScreen(), nullptr);
    backend->addScreen(screen(3, Rect::make(0, 0, 800, 600), Rect::make(0, 0, 800, 576)));
    EXPECT_EQ(Screen::mainScreen()->displayNumber(), 3u) << "a first screen added becomes main";
}

// ScopedSystem routes sys::defaultCenter to the headless system for this test. The observer handle
// is held in a local so that counting lasts to the end.
TEST_F(HeadlessAppKit, EachScriptedScreenChangePostsOneNotification) {
    sys::HeadlessSystem system;
    sys::ScopedSystem scope(system);
    int posted = 0;
    auto observer = sys::defaultCenter().addObserver(sys::notifications::APPLICATION_DID_CHANGE_SCREEN_PARAMETERS,
                                                     [&] { ++posted; });
    auto a = screen(1, Rect::make(0, 0, 800, 600), Rect::make(0, 0, 800, 576));
    auto b = screen(2, Rect::make(800, 0, 800, 600), Rect::make(800, 0, 800, 600));
    // setMainScreen(-1) clears the main screen, which is why mainScreen is null at the end even
    // though screen 2 remains. addScreen(a) adds a number that is already present, and it still
    // counts as one change.
    const std::function<void()> steps[] = {
        [&] { backend->setScreens({a, b}); },       [&] { backend->addScreen(a); },
        [&] { backend->removeScreen(1); },          [&] { backend->setMainScreen(-1); },
        [&] { backend->setScreensHaveSeparateSpaces(false); },
    };
    // The count is checked after each step, so a step that posts none or posts twice fails at that
    // step.
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        steps[i]();
        EXPECT_EQ(posted, static_cast<int>(i) + 1) << "step " << i;
    }
    EXPECT_FALSE(Screen::screensHaveSeparateSpaces());
    EXPECT_EQ(Screen::mainScreen(), nullptr);
}

// Both windows log into one backend list, and callsOf picks out one window's entries in call
// order.
TEST_F(HeadlessAppKit, WindowCallLogIsOrderedPerWindow) {
    Window a(Rect::make(0, 0, 10, 10), StyleMask::borderless, BackingStore::buffered, false);
    Window b(Rect::make(0, 0, 10, 10), StyleMask::titled, BackingStore::buffered, false);
    a.setLevel(windowLevelForKey(WindowLevelKey::desktop));
    b.setIdentifier("about");
    a.setFrame(Rect::make(0, 0, 1512, 951), true);
    a.orderBack();
    a.setIgnoresMouseEvents(true);
    b.makeKeyAndOrderFront();
    a.orderOut();

    // setFrame's second argument, true, appears in the log as "display".
    EXPECT_EQ(backend->callsOf(a),
              (std::vector<std::string>{"setLevel -2147483627", "setFrame (0, 0, 1512, 951) display", "orderBack",
                                        "setIgnoresMouseEvents YES", "orderOut"}));
    EXPECT_EQ(backend->callsOf(b), (std::vector<std::string>{"setIdentifier about", "makeKeyAndOrderFront"}));
    // The calls interleave as a, b, a, a, a, b, a, so index 5 is b's makeKeyAndOrderFront.
    ASSERT_EQ(backend->windowCalls().size(), 7u);
    EXPECT_EQ(backend->windowCalls()[5].window, &b);
    EXPECT_FALSE(a.isVisible());
    EXPECT_TRUE(b.isVisible());
    EXPECT_TRUE(b.isKeyWindow());
}

TEST_F(HeadlessAppKit, ApplicationListsLiveWindowsAndRecordsActivation) {
    // The count is taken relative to the start, so the test does not depend on whether other
    // windows exist.
    auto before = Application::shared().windows().size();
    {
        Window w(Rect{}, 0, BackingStore::buffered, false);
        auto windows = Application::shared().windows();
        ASSERT_EQ(windows.size(), before + 1);
        EXPECT_EQ(windows.back(), &w);
    }
    // Leaving the scope destroys w, and the shared list must drop it.
    EXPECT_EQ(Application::shared().windows().size(), before) << "a destroyed window leaves the list";

    // The bundle identifier reaches the log verbatim, and terminate both logs and sets the
    // backend's terminated flag.
    Application::shared().yieldActivationToApplicationWithBundleIdentifier("org.example.app");
    Application::shared().activate();
    EXPECT_FALSE(backend->terminated());
    Application::shared().terminate();
    EXPECT_TRUE(backend->terminated());
    EXPECT_EQ(backend->applicationCalls(),
              (std::vector<std::string>{"yieldActivation org.example.app", "activate", "terminate"}));
}

TEST_F(HeadlessAppKit, ContentViewLearnsItsWindow) {
    struct Probe : View {
        std::vector<Window*> seen;
        // The probe records window() each time it is told of a move, so the sequence of windows it
        // joined and left can be compared.
        void viewDidMoveToWindow() override { seen.push_back(window()); }
    };
    auto first = std::make_shared<Probe>();
    auto second = std::make_shared<Probe>();
    Window w(Rect{}, 0, BackingStore::buffered, false);
    w.setContentView(first);
    // Replacing the content view detaches the first view, which then sees nullptr. The second view
    // sees only w.
    w.setContentView(second);
    EXPECT_EQ(first->seen, (std::vector<Window*>{&w, nullptr}));
    EXPECT_EQ(second->seen, (std::vector<Window*>{&w}));
    // Hiding a view that sits in a window is logged against the window as "contentView.setHidden".
    second->setHidden(true);
    EXPECT_EQ(backend->callsOf(w).back(), "contentView.setHidden YES");
}

TEST_F(HeadlessAppKit, MenuOpensWithHooksInOrderAndRunsEnabledActions) {
    struct Recording : Menu {
        Recording() : Menu("") {}
        std::vector<std::string> hooks;
        void menuNeedsUpdate() override { hooks.push_back("needsUpdate"); }
        void menuWillOpen() override { hooks.push_back("willOpen"); }
        void menuDidClose() override { hooks.push_back("didClose"); }
    } menu;
    int runs = 0;
    auto item = std::make_shared<MenuItem>("Go", [&](MenuItem&) { ++runs; }, "g");
    menu.addItem(item);
    menu.addItem(MenuItem::separatorItem());
    // open runs menuNeedsUpdate before menuWillOpen, and close runs menuDidClose.
    menu.open();
    menu.close();
    EXPECT_EQ(menu.hooks, (std::vector<std::string>{"needsUpdate", "willOpen", "didClose"}));

    EXPECT_EQ(menu.indexOfItem(*item), 0);
    // Of these five calls only the first runs the action. The separator has no action, 5 and -1
    // are out of range, and the last call hits an item disabled just before it.
    menu.performActionForItemAtIndex(0);
    menu.performActionForItemAtIndex(1);  // the separator has no action
    menu.performActionForItemAtIndex(5);  // out of range: nothing
    menu.performActionForItemAtIndex(-1);
    item->setEnabled(false);
    menu.performActionForItemAtIndex(0);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(item->menu(), &menu);
    // removeAllItems clears each item's back-pointer, so item->menu() turns null and indexOfItem
    // reports -1.
    menu.removeAllItems();
    EXPECT_EQ(item->menu(), nullptr);
    EXPECT_EQ(menu.indexOfItem(*item), -1);
    EXPECT_EQ(menu.itemAtIndex(0), nullptr);
}

TEST_F(HeadlessAppKit, KeyEquivalentChoosesAShownEnabledItemOfTheUpdatedMenu) {
    // Filled only when brought up to date, as the status menu is: a key works before it ever opened.
    struct Filling : Menu {
        Filling() : Menu("") {}
        int updates = 0;
        std::shared_ptr<Menu> sub = std::make_shared<Menu>("");
        // Every update rebuilds the whole menu, so items exist only after itemWithKeyEquivalent
        // has brought the menu up to date.
        void menuNeedsUpdate() override {
            ++updates;
            removeAllItems();
            auto disabled = std::make_shared<MenuItem>("Off", MenuItem::Action(), "d");
            disabled->setEnabled(false);
            auto hidden = std::make_shared<MenuItem>("Hidden", MenuItem::Action(), "h");
            hidden->setHidden(true);
            auto nested = std::make_shared<MenuItem>("More", MenuItem::Action(), "");
            // The submenu is emptied before it is refilled, so "Inner" never repeats across
            // updates.
            sub->removeAllItems();
            sub->addItem(std::make_shared<MenuItem>("Inner", MenuItem::Action(), "i"));
            nested->setSubmenu(sub);
            for (auto item : {std::make_shared<MenuItem>("Settings", MenuItem::Action(), ","), disabled, hidden, nested,
                              std::make_shared<MenuItem>("Quit", MenuItem::Action(), "q"),
                              std::make_shared<MenuItem>("Quit again", MenuItem::Action(), "q")}) {
                addItem(item);
            }
        }
    } menu;
    struct Case {
        const char* key;
        const char* title;  // null: no item takes the key
    };
    // "q" is taken by two items, and the first added, "Quit", wins. "i" is found in the submenu.
    // Disabled "d" and hidden "h" are passed over. Upper-case "Q" does not match "q". The empty
    // key matches nothing.
    const Case cases[] = {{",", "Settings"}, {"q", "Quit"}, {"i", "Inner"}, {"d", nullptr},
                          {"h", nullptr},    {"Q", nullptr},  {"x", nullptr},  {"", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const int before = menu.updates;
        std::shared_ptr<MenuItem> item = menu.itemWithKeyEquivalent(c.key);
        EXPECT_EQ(item ? item->title() : "none", c.title ? c.title : "none");
        // The update count is checked only for a non-empty key, so an empty key may skip the
        // update.
        if (*c.key) {
            EXPECT_EQ(menu.updates, before + 1) << "brought up to date first";
        }
        if (item) {
            // The returned item must belong to the freshly built menu, since that menu is what
            // performs it.
            EXPECT_NE(item->menu(), nullptr) << "an item of the updated menu, which performs it";
        }
    }
}

TEST_F(HeadlessAppKit, ActionThatRebuildsItsMenuIsSafe) {
    Menu menu("");
    // The action empties its own menu while running, and it must still be able to read its own
    // item afterwards.
    menu.addItem(std::make_shared<MenuItem>("Rebuild", [&](MenuItem& self) {
        menu.removeAllItems();
        EXPECT_EQ(self.title(), "Rebuild");
    }, ""));
    menu.performActionForItemAtIndex(0);
    EXPECT_EQ(menu.numberOfItems(), 0);
}

TEST(Image, NamedFindsTheFileAndItsDisabledForm) {
    namespace fs = std::filesystem;
    // The process id in the folder name keeps concurrent test runs from sharing the folder.
    const fs::path folder = fs::temp_directory_path() / ("appkit-image-" + std::to_string(::getpid()));
    struct Case {
        std::vector<const char*> files;
        const char* path;
        const char* disabledPath;
    };
    // The PNG form is chosen over SVG when both exist. A disabled form counts only next to a main
    // form. A directory named like the file is ignored.
    const Case cases[] = {
        {{}, "", ""},
        {{"Icon.png"}, "Icon.png", ""},
        {{"Icon.svg"}, "Icon.svg", ""},
        {{"Icon.png", "Icon.svg"}, "Icon.png", ""},  // the raster form first
        {{"Icon.png", "Icon-disabled.png"}, "Icon.png", "Icon-disabled.png"},
        {{"Icon.png", "Icon-disabled.svg"}, "Icon.png", "Icon-disabled.svg"},
        {{"Icon-disabled.png"}, "", ""},  // a disabled form alone is no image
        {{"Icon.png/"}, "", ""},          // a folder of that name is not a file
    };
    for (const Case& c : cases) {
        // The folder is wiped before every case, so files from an earlier case cannot be found.
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::string names;
        for (const char* f : c.files) {
            names += std::string(f) + " ";
            const std::string file = f;
            // A trailing slash in a case's name means a directory is created instead of a file.
            if (file.back() == '/') {
                fs::create_directories(folder / file);
            } else {
                std::ofstream(folder / file) << "image";
            }
        }
        SCOPED_TRACE(names);
        const Image image = Image::named("Icon", folder.string());
        EXPECT_EQ(image.name, "Icon");
        // An empty expected name means no file was found, and the image then holds an empty path.
        EXPECT_EQ(image.path, *c.path ? (folder / c.path).string() : "");
        EXPECT_EQ(image.disabledPath, *c.disabledPath ? (folder / c.disabledPath).string() : "");
    }
    fs::remove_all(folder);
}

TEST_F(HeadlessAppKit, StatusItemStateAndUserRemoval) {
    struct Case {
        std::uint64_t behavior;
        bool removed;
        bool terminates;
    } cases[] = {
        {StatusItemBehavior::removalAllowed | StatusItemBehavior::terminationOnRemoval, true, true},
        {StatusItemBehavior::removalAllowed, true, false},
        {0, false, false},
    };
    for (const Case& c : cases) {
        // Installing a backend per case keeps statusItems holding only this case's item.
        backend = HeadlessBackend::install();
        auto item = StatusBar::systemStatusBar().statusItemWithLength(NSSquareStatusItemLength);
        EXPECT_EQ(backend->statusItems(), std::vector<StatusItem*>{item.get()});
        EXPECT_TRUE(item->isVisible());
        item->setBehavior(c.behavior);
        ASSERT_NE(item->button(), nullptr);
        item->button()->setAppearsDisabled(true);
        EXPECT_TRUE(item->button()->appearsDisabled());
        item->removedByUser();
        EXPECT_EQ(item->isRemoved(), c.removed) << c.behavior;
        EXPECT_EQ(item->isVisible(), !c.removed) << c.behavior;
        EXPECT_EQ(backend->terminated(), c.terminates) << c.behavior;
    }
    // After buttons are switched off, a newly made status item has no button.
    backend->setStatusItemsHaveButtons(false);
    EXPECT_EQ(StatusBar::systemStatusBar().statusItemWithLength(NSSquareStatusItemLength)->button(), nullptr);
}
