// The status menu's fixed items ("Settings…", "Quit") and the application-level actions behind
// them: opening Settings through the application menu, activating the application, quitting,
// finding and showing the About window.
#pragma once

#include <memory>
#include <string>

#include "Veltora_3D/shell/QKMenu.h"
#include "platform/appkit/Window.h"

namespace app {

// Append the localised "Settings…" (key ",") and "Quit" (key "q") items; each returns its item.
std::shared_ptr<CallbackMenuItem> addSettingsItem(appkit::Menu& menu);
std::shared_ptr<CallbackMenuItem> addQuitItem(appkit::Menu& menu);

// Queues performSettingsMenuItem on the main queue.
void openSettings();
// Activates when accessory, then performs the application menu's third item, when there is one.
void performSettingsMenuItem();
// With the accessory activation policy: yield activation to our own bundle, then activate.
void activateIfAccessory();
void terminateApp();
// Yields activation to our own bundle, activates, and orders the About window front when there is one.
void showAboutWindow();
// The first window of the application whose identifier is "about", or nullptr.
appkit::Window* findAboutWindow();
// The main bundle's identifier, read once per process; empty when the bundle has none.
const std::string& appBundleIdentifier();

}  // namespace app
