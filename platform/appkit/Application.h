// The shared application: its windows (every live Window, in creation order), activation,
// termination and the main menu.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/Menu.h"

namespace appkit {

class Window;

enum class ActivationPolicy { regular = 0, accessory = 1, prohibited = 2 };

class Application {
public:
    static Application& shared();

    std::vector<Window*> windows() const { return windows_; }
    ActivationPolicy activationPolicy() const { return policy_; }
    void setActivationPolicy(ActivationPolicy policy) { policy_ = policy; }
    const std::shared_ptr<Menu>& mainMenu() const { return mainMenu_; }
    void setMainMenu(std::shared_ptr<Menu> menu) { mainMenu_ = std::move(menu); }

    void yieldActivationToApplicationWithBundleIdentifier(const std::string& bundleIdentifier);
    void activate();
    // Ends the application (headless: records it; live: leaves the event loop).
    void terminate();

private:
    friend class Window;
    void addWindow(Window* window);
    void removeWindow(Window* window);

    std::vector<Window*> windows_;
    ActivationPolicy policy_ = ActivationPolicy::accessory;
    std::shared_ptr<Menu> mainMenu_;
};

}  // namespace appkit
