/*
 * Builds the status menu with automatic enabling turned off, and callback items that start
 * enabled, unchecked and visible.
 */
#include "Veltora_3D/shell/QKMenu.h"

namespace app {

QKMenu::QKMenu(std::string title) : appkit::Menu(std::move(title)) { setAutoenablesItems(false); }

CallbackMenuItem::CallbackMenuItem(std::string title, std::string keyEquivalent, Callback cb)
    : appkit::MenuItem(std::move(title), Action(), std::move(keyEquivalent)), callback(std::move(cb)) {
    setEnabled(true);
    setState(0);
    setHidden(false);
}

void CallbackMenuItem::performAction() {
    // When the callback is empty, the action does nothing.
    if (callback) callback(*this);
}

}  // namespace app
