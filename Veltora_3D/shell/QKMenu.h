// The status menu and its items: a menu that rebuilds itself through `onUpdate` each time it is
// about to open, and items that run a stored closure. There are no archive constructors, so the
// fatal "Not yet implemented." paths of the original cannot be reached and do not exist here.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/appkit/Menu.h"

namespace app {

class QKMenu : public appkit::Menu {
public:
    explicit QKMenu(std::string title = "");

    std::function<void()> onUpdate;
    bool isOpen = false;

protected:
    void menuWillOpen() override { isOpen = true; }
    void menuDidClose() override { isOpen = false; }
    void menuNeedsUpdate() override {
        if (onUpdate) onUpdate();
    }
};

class CallbackMenuItem : public appkit::MenuItem {
public:
    using Callback = std::function<void(CallbackMenuItem&)>;

    // The only way to make one: an item without a callback cannot be made.
    CallbackMenuItem(std::string title, std::string keyEquivalent, Callback callback);

    bool validateMenuItem() override { return true; }
    void performAction() override;

    Callback callback;
};

}  // namespace app
