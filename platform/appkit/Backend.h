// The seam between the portable objects and a window system. One backend is installed per
// process (tests install a HeadlessBackend, the application a live one); without one, a headless
// backend with no screens is made on first use.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/Screen.h"
#include "platform/appkit/StatusItem.h"
#include "platform/appkit/Window.h"

namespace appkit {

class Backend {
public:
    virtual ~Backend() = default;

    virtual std::vector<std::shared_ptr<const Screen>> screens() = 0;
    virtual std::shared_ptr<const Screen> mainScreen() = 0;
    virtual bool screensHaveSeparateSpaces() = 0;

    virtual std::unique_ptr<WindowPeer> makeWindowPeer(Window& window) = 0;
    virtual std::unique_ptr<StatusItemPeer> makeStatusItemPeer(StatusItem& item) = 0;
    // False: status items of this backend have no button.
    virtual bool statusItemsHaveButtons() { return true; }
    // False: the desktop has no status bar (no system tray), so no status item can be seen.
    virtual bool statusBarIsAvailable() { return true; }

    virtual void yieldActivation(const std::string& bundleIdentifier) = 0;
    virtual void activate() = 0;
    virtual void terminate() = 0;
};

void installBackend(std::shared_ptr<Backend> backend);
Backend& backend();

// Posts the screen-parameters notification (sys::notifications::
// APPLICATION_DID_CHANGE_SCREEN_PARAMETERS) on the default centre; backends call it once per change.
void postScreenParametersDidChange();

}  // namespace appkit
