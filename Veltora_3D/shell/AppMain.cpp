/*
 * Runs the application's launch sequence and its delegate callbacks. launch() opens the About
 * window from the caller's scene factory when there is one. It then installs a main menu whose
 * single top item holds the About, Settings and Quit commands. Finally it calls the delegate's
 * will-finish and did-finish callbacks in that order, so the did-finish step can close the About
 * window just opened.
 */
#include "Veltora_3D/shell/AppMain.h"

#include <chrono>

#include "Veltora_3D/shell/Delay.h"
#include "Veltora_3D/shell/StatusMenuActions.h"
#include "platform/appkit/Application.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/system/System.h"

namespace app {

// Strips the resizable and then the miniaturizable style bits from the windows the application
// holds at this moment, keeping all other bits. Windows made afterwards keep theirs.
void AppDelegate::applicationDidFinishLaunching() {
    if (appkit::Window* about = findAboutWindow()) about->close();
    for (appkit::Window* window : appkit::Application::shared().windows()) {
        window->setStyleMask(window->styleMask() & ~appkit::StyleMask::resizable);
    }
    for (appkit::Window* window : appkit::Application::shared().windows()) {
        window->setStyleMask(window->styleMask() & ~appkit::StyleMask::miniaturizable);
    }
}

// Both paths return false. With a status bar, the item is shown, and after a 5-second delay
// restoreStatusItemVisibility hides it again only while hideMenuBarIcon is set. The weak pointer
// skips that step if the state was released in the meantime.
bool AppDelegate::applicationShouldHandleReopen(bool) {
    if (!appkit::StatusBar::systemStatusBar().isAvailable()) {
        openSettings();
        return false;
    }
    AppState& state = AppState::shared();
    state.statusItem().setVisible(true);
    std::weak_ptr<AppState> weak = state.weak_from_this();
    delay(std::chrono::seconds(5), [weak] {
        if (auto self = weak.lock()) self->restoreStatusItemVisibility();
    });
    return false;
}

AppMain::AppMain(WindowScenes scenes) : scenes_(std::move(scenes)) {
    defaults::UserDefaults::standard().registerDefaults({{CRASH_ON_EXCEPTIONS_KEY, defaults::Value(true)}});
}

// Removes the main menu before the members go, since its Settings item holds a pointer into
// scenes_.
AppMain::~AppMain() { appkit::Application::shared().setMainMenu(nullptr); }

AppState& AppMain::appState() { return AppState::shared(); }

void AppMain::launch() {
    AppState& state = appState();
    // Both an empty factory and a factory returning null leave aboutWindow_ empty and open
    // nothing.
    if (scenes_.makeAboutWindow) {
        aboutWindow_ = scenes_.makeAboutWindow(state);
        if (aboutWindow_) {
            aboutWindow_->setIdentifier("about");
            aboutWindow_->setTitle(sys::mainBundle().localizedString("About"));
            aboutWindow_->makeKeyAndOrderFront();
        }
    }
    // The application menu as the framework lays it out: the settings command is its third item.
    auto appMenu = std::make_shared<appkit::Menu>(sys::mainBundle().infoValue(sys::BUNDLE_NAME_KEY).value_or(""));
    appMenu->addItem(std::make_shared<appkit::MenuItem>(sys::mainBundle().localizedString("About"),
                                                        [](appkit::MenuItem&) { AppState::shared().showAbout(); }, ""));
    appMenu->addItem(appkit::MenuItem::separatorItem());
    // The item keeps a pointer, not a copy, so it calls whatever openSettingsWindow holds when
    // chosen. AppMain cannot be copied, so the pointer stays tied to this object.
    WindowScenes* scenes = &scenes_;
    appMenu->addItem(std::make_shared<appkit::MenuItem>(
        sys::mainBundle().localizedString("Settings\u2026"),
        [scenes](appkit::MenuItem&) {
            if (scenes->openSettingsWindow) scenes->openSettingsWindow(AppState::shared());
        },
        ","));
    appMenu->addItem(appkit::MenuItem::separatorItem());
    appMenu->addItem(std::make_shared<appkit::MenuItem>(sys::mainBundle().localizedString("Quit"),
                                                        [](appkit::MenuItem&) { terminateApp(); }, "q"));
    auto root = std::make_shared<appkit::Menu>("");
    auto appItem = std::make_shared<appkit::MenuItem>(appMenu->title(), appkit::MenuItem::Action{}, "");
    appItem->setSubmenu(appMenu);
    root->addItem(appItem);
    // mainMenu_ keeps the root alive alongside the application's reference.
    mainMenu_ = root;
    appkit::Application::shared().setMainMenu(root);

    appDelegate.applicationWillFinishLaunching();
    appDelegate.applicationDidFinishLaunching();
}

}  // namespace app
