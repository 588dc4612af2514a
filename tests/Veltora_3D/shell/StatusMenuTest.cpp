// The status menu classes and their fixed items on the headless platform: rebuilding on every
// opening, the items' titles, keys and actions, Settings through the application menu, Quit,
// finding the About window and activation by policy.
#include <gtest/gtest.h>

#include "Veltora_3D/shell/QKMenu.h"
#include "Veltora_3D/shell/StatusMenuActions.h"
#include "platform/appkit/Application.h"
#include "platform/appkit/HeadlessBackend.h"
#include "platform/system/headless/HeadlessSystem.h"

namespace {

using appkit::Application;

class StatusMenuTest : public ::testing::Test {
protected:
    // The bundle identifier is set before the backend is installed. Accessory policy and no main
    // menu give each test the same starting point.
    void SetUp() override {
        system.bundle().setBundleIdentifier("org.veltora.app");
        backend = appkit::HeadlessBackend::install();
        Application::shared().setActivationPolicy(appkit::ActivationPolicy::accessory);
        Application::shared().setMainMenu(nullptr);
    }
    // Application is shared, so the main menu and backend are cleared to keep them from reaching
    // the next test.
    void TearDown() override {
        Application::shared().setMainMenu(nullptr);
        appkit::installBackend(nullptr);
    }
    // Separators render as "---", so a menu's whole layout compares as one vector.
    std::vector<std::string> titles(const appkit::Menu& menu) {
        std::vector<std::string> out;
        for (const auto& item : menu.items()) out.push_back(item->isSeparatorItem() ? "---" : item->title());
        return out;
    }

    // system is declared before scope, so ScopedSystem is built over a constructed HeadlessSystem
    // and is destroyed before it.
    sys::HeadlessSystem system;
    sys::ScopedSystem scope{system};
    std::shared_ptr<appkit::HeadlessBackend> backend;
};

TEST_F(StatusMenuTest, MenuRebuildsThroughOnUpdateEachOpeningAndTracksOpenState) {
    app::QKMenu menu;
    EXPECT_FALSE(menu.autoenablesItems());
    EXPECT_FALSE(menu.isOpen);
    // open() sets isOpen even though there is nothing to rebuild.
    menu.open();  // no onUpdate yet: nothing happens
    EXPECT_TRUE(menu.isOpen);
    menu.close();

    int builds = 0;
    // onUpdate removes all items before adding, so each opening rebuilds the same four items.
    menu.onUpdate = [&] {
        ++builds;
        menu.removeAllItems();
        menu.addItem(std::make_shared<app::CallbackMenuItem>("Disable", "", [](app::CallbackMenuItem&) {}));
        menu.addItem(appkit::MenuItem::separatorItem());
        app::addSettingsItem(menu);
        app::addQuitItem(menu);
    };
    for (int opening = 1; opening <= 2; ++opening) {
        menu.open();
        EXPECT_TRUE(menu.isOpen);
        EXPECT_EQ(builds, opening);
        // Openings 1 and 2 give builds of 1 and 2, with four items each time.
        EXPECT_EQ(titles(menu), (std::vector<std::string>{"Disable", "---", "Settings\u2026", "Quit"}))
            << "items never accumulate";
        menu.close();
        EXPECT_FALSE(menu.isOpen);
    }
}

TEST_F(StatusMenuTest, CallbackItemRunsWithItselfAndIsAlwaysEnabled) {
    app::CallbackMenuItem* seen = nullptr;
    auto item = std::make_shared<app::CallbackMenuItem>("About", "", [&](app::CallbackMenuItem& i) { seen = &i; });
    EXPECT_TRUE(item->isEnabled());
    EXPECT_FALSE(item->isHidden());
    EXPECT_EQ(item->state(), 0);
    EXPECT_TRUE(item->validateMenuItem());
    app::QKMenu menu;
    menu.addItem(item);
    // Performing the item passes the item itself to its callback, so seen equals item.get().
    menu.performActionForItemAtIndex(0);
    EXPECT_EQ(seen, item.get());
}

TEST_F(StatusMenuTest, FixedItemsHaveLocalisedTitlesAndKeys) {
    // Only Quit has a translation, so Settings keeps its English title.
    system.bundle().setLocalizedString("Quit", "Beenden");
    app::QKMenu menu;
    auto settings = app::addSettingsItem(menu);
    auto quit = app::addQuitItem(menu);
    EXPECT_EQ(settings->title(), "Settings\u2026");
    EXPECT_EQ(settings->keyEquivalent(), ",");
    EXPECT_EQ(quit->title(), "Beenden") << "a translation replaces the English text";
    EXPECT_EQ(quit->keyEquivalent(), "q");
    // Settings was added first, at index 0, so Quit is at index 1.
    EXPECT_EQ(menu.indexOfItem(*quit), 1);

    EXPECT_FALSE(backend->terminated());
    // Quit terminates through the installed backend.
    menu.performActionForItemAtIndex(1);
    EXPECT_TRUE(backend->terminated());
}

TEST_F(StatusMenuTest, SettingsIsQueuedAndPerformsTheApplicationMenusThirdItem) {
    int opened = 0;
    // The application menu holds About, a separator and Settings, so Settings is its third item,
    // index 2.
    auto appMenu = std::make_shared<appkit::Menu>("App");
    appMenu->addItem(std::make_shared<appkit::MenuItem>("About", appkit::MenuItem::Action(), ""));
    appMenu->addItem(appkit::MenuItem::separatorItem());
    appMenu->addItem(std::make_shared<appkit::MenuItem>("Settings\u2026", [&](appkit::MenuItem&) { ++opened; }, ","));
    auto mainMenu = std::make_shared<appkit::Menu>("");
    auto top = std::make_shared<appkit::MenuItem>("App", appkit::MenuItem::Action(), "");
    top->setSubmenu(appMenu);
    mainMenu->addItem(top);
    // The application menu hangs as the submenu of the main menu's first item.
    Application::shared().setMainMenu(mainMenu);

    app::QKMenu menu;
    app::addSettingsItem(menu);
    menu.performActionForItemAtIndex(0);
    // The action is queued on the main queue and runs only when the queue is drained.
    EXPECT_EQ(opened, 0) << "queued on the main queue, not run at once";
    system.drain();
    EXPECT_EQ(opened, 1);
    // The backend records a yield of activation to the app's bundle identifier, followed by
    // activate.
    EXPECT_EQ(backend->applicationCalls(),
              (std::vector<std::string>{"yieldActivation " + app::appBundleIdentifier(), "activate"}));
}

TEST_F(StatusMenuTest, SettingsDoesNothingWithoutAUsableApplicationMenu) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<appkit::Menu>()> make;
    };
    // Builds a main menu whose application menu holds `count` items. Each item FAILs if run, so
    // with two there is no third item to perform.
    auto withAppMenuItems = [](int count) {
        auto appMenu = std::make_shared<appkit::Menu>("App");
        for (int i = 0; i < count; ++i) {
            appMenu->addItem(std::make_shared<appkit::MenuItem>("x", [](appkit::MenuItem&) { FAIL(); }, ""));
        }
        auto main = std::make_shared<appkit::Menu>("");
        auto top = std::make_shared<appkit::MenuItem>("App", appkit::MenuItem::Action(), "");
        top->setSubmenu(appMenu);
        main->addItem(top);
        return main;
    };
    const Case cases[] = {
        {"no main menu", [] { return std::shared_ptr<appkit::Menu>(); }},
        {"empty main menu", [] { return std::make_shared<appkit::Menu>(""); }},
        {"first item without submenu",
         [] {
             auto main = std::make_shared<appkit::Menu>("");
             main->addItem(std::make_shared<appkit::MenuItem>("App", appkit::MenuItem::Action(), ""));
             return main;
         }},
        {"two items in the application menu", [&] { return withAppMenuItems(2); }},
    };
    for (const Case& c : cases) {
        Application::shared().setMainMenu(c.make());
        // In each case no application-menu item may run.
        app::performSettingsMenuItem();
        SCOPED_TRACE(c.name);
    }
    // Activation is still recorded in every case, two calls each, so 8 for the four cases.
    EXPECT_EQ(backend->applicationCalls().size(), 2 * std::size(cases)) << "still activates each time";
}

TEST_F(StatusMenuTest, ActivationOnlyUnderTheAccessoryPolicy) {
    Application::shared().setActivationPolicy(appkit::ActivationPolicy::regular);
    // Under the regular policy nothing is asked of the backend.
    app::activateIfAccessory();
    EXPECT_TRUE(backend->applicationCalls().empty());
    Application::shared().setActivationPolicy(appkit::ActivationPolicy::accessory);
    app::activateIfAccessory();
    EXPECT_EQ(backend->applicationCalls().back(), "activate");
}

TEST_F(StatusMenuTest, FindAboutWindowTakesTheFirstWindowNamedAbout) {
    EXPECT_EQ(app::findAboutWindow(), nullptr);
    appkit::Window settings(appkit::Rect{}, appkit::StyleMask::titled, appkit::BackingStore::buffered, false);
    settings.setIdentifier("settings");
    EXPECT_EQ(app::findAboutWindow(), nullptr);
    appkit::Window about(appkit::Rect{}, appkit::StyleMask::titled, appkit::BackingStore::buffered, false);
    about.setIdentifier("about");
    appkit::Window second(appkit::Rect{}, appkit::StyleMask::titled, appkit::BackingStore::buffered, false);
    second.setIdentifier("about");
    // Windows are found without being shown. Of the two named "about", the first one created is
    // returned.
    EXPECT_EQ(app::findAboutWindow(), &about);
}

TEST_F(StatusMenuTest, RemovingTheStatusItemEndsTheApplication) {
    auto item = appkit::StatusBar::systemStatusBar().statusItemWithLength(appkit::NSSquareStatusItemLength);
    // Both behaviours are combined, so removal by the user ends the application.
    item->setBehavior(appkit::StatusItemBehavior::removalAllowed | appkit::StatusItemBehavior::terminationOnRemoval);
    item->removedByUser();
    EXPECT_TRUE(backend->terminated());
}

}  // namespace
