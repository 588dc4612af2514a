/*
 * Implements the status menu's Settings and Quit items and the actions behind them. The Settings
 * item's callback goes through openSettings, which queues performSettingsMenuItem on the main
 * queue. That function activates an accessory application and performs the third item of the main
 * menu's first submenu. The About path activates in the same way and brings forward the window
 * whose identifier is "about".
 */
#include "Veltora_3D/shell/StatusMenuActions.h"

#include "platform/appkit/Application.h"
#include "platform/system/System.h"

namespace app {

std::shared_ptr<CallbackMenuItem> addSettingsItem(appkit::Menu& menu) {
    // The title is looked up in the main bundle's localised strings. The closure ignores the item
    // it receives.
    auto item = std::make_shared<CallbackMenuItem>(sys::mainBundle().localizedString("Settings\u2026"), ",",
                                                   [](CallbackMenuItem&) { openSettings(); });
    menu.addItem(item);
    return item;
}

std::shared_ptr<CallbackMenuItem> addQuitItem(appkit::Menu& menu) {
    auto item = std::make_shared<CallbackMenuItem>(sys::mainBundle().localizedString("Quit"), "q",
                                                   [](CallbackMenuItem&) { terminateApp(); });
    menu.addItem(item);
    return item;
}

// The function is queued rather than called, so it runs later on the main queue, not within the
// caller's stack.
void openSettings() { sys::mainQueue().async(performSettingsMenuItem); }

void performSettingsMenuItem() {
    activateIfAccessory();
    std::shared_ptr<appkit::Menu> mainMenu = appkit::Application::shared().mainMenu();
    if (!mainMenu || mainMenu->numberOfItems() == 0) return;
    std::shared_ptr<appkit::Menu> appMenu = mainMenu->itemAtIndex(0)->submenu();
    if (!appMenu) return;
    // Index 2 is taken as the Settings entry. If that index holds nothing, or the item belongs to
    // no menu, the action ends silently.
    appkit::MenuItem* settings = appMenu->itemAtIndex(2);
    if (settings == nullptr || settings->menu() == nullptr) return;
    appkit::Menu* owner = settings->menu();
    // The item is performed through its owning menu and its index there, as the menu does when the
    // item is chosen.
    owner->performActionForItemAtIndex(owner->indexOfItem(*settings));
}

void activateIfAccessory() {
    auto& application = appkit::Application::shared();
    // Applications with any other activation policy are left unchanged.
    if (application.activationPolicy() != appkit::ActivationPolicy::accessory) return;
    // Without an identifier there is nobody to yield to; activating alone still raises us.
    if (!appBundleIdentifier().empty()) application.yieldActivationToApplicationWithBundleIdentifier(appBundleIdentifier());
    application.activate();
}

void terminateApp() { appkit::Application::shared().terminate(); }

void showAboutWindow() {
    appkit::Application& application = appkit::Application::shared();
    // Without an identifier there is nobody to yield to; activating alone still raises us.
    if (!appBundleIdentifier().empty()) application.yieldActivationToApplicationWithBundleIdentifier(appBundleIdentifier());
    application.activate();
    appkit::Window* about = findAboutWindow();
    if (about == nullptr) return;
    about->makeKeyAndOrderFront();
}

appkit::Window* findAboutWindow() {
    for (appkit::Window* window : appkit::Application::shared().windows()) {
        // Windows are scanned in the order windows() returns them, and the first match wins.
        if (window->identifier() == "about") return window;
    }
    return nullptr;
}

const std::string& appBundleIdentifier() {
    // A bundle without an identifier yields the empty text, which the callers test before yielding
    // activation.
    static const std::string identifier = sys::mainBundle().bundleIdentifier().value_or("");
    return identifier;
}

}  // namespace app
