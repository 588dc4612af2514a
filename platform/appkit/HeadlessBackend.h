// The in-memory backend tests script and inspect: screens are set by the test (each change posts
// one screen-parameters notification), windows and the application write an ordered call log,
// status items are plain state.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/Backend.h"

namespace appkit {

struct WindowCall {
    const Window* window;  // may dangle once the window is gone; windowNumber stays unique
    std::int64_t windowNumber;
    std::string call;  // e.g. "setFrame (0, 0, 1512, 951) display", "orderBack"
};

class HeadlessBackend final : public Backend, public std::enable_shared_from_this<HeadlessBackend> {
public:
    // Installs a fresh headless backend and returns it.
    static std::shared_ptr<HeadlessBackend> install();

    // Scripted screens; each call is one change and posts one notification. mainIndex -1: none.
    void setScreens(std::vector<ScreenDescription> screens, int mainIndex = 0);
    void addScreen(ScreenDescription screen);
    void removeScreen(std::uint32_t displayNumber);
    void setMainScreen(int index);
    void setScreensHaveSeparateSpaces(bool separate);

    // Calls of every window, in order; callsOf keeps one window's.
    const std::vector<WindowCall>& windowCalls() const { return windowCalls_; }
    std::vector<std::string> callsOf(const Window& window) const;
    void clearWindowCalls() { windowCalls_.clear(); }

    // "yieldActivation <id>", "activate", "terminate", in order.
    const std::vector<std::string>& applicationCalls() const { return applicationCalls_; }
    bool terminated() const { return terminated_; }
    // Status items the backend has peered, in creation order.
    std::vector<StatusItem*> statusItems() const { return statusItems_; }
    void setStatusItemsHaveButtons(bool value) { statusItemsHaveButtons_ = value; }
    void setStatusBarAvailable(bool value) { statusBarAvailable_ = value; }

    std::vector<std::shared_ptr<const Screen>> screens() override { return screens_; }
    std::shared_ptr<const Screen> mainScreen() override;
    bool screensHaveSeparateSpaces() override { return separateSpaces_; }
    std::unique_ptr<WindowPeer> makeWindowPeer(Window& window) override;
    std::unique_ptr<StatusItemPeer> makeStatusItemPeer(StatusItem& item) override;
    bool statusItemsHaveButtons() override { return statusItemsHaveButtons_; }
    bool statusBarIsAvailable() override { return statusBarAvailable_; }
    void yieldActivation(const std::string& bundleIdentifier) override;
    void activate() override;
    void terminate() override;

private:
    friend class HeadlessWindowPeer;
    friend class HeadlessStatusItemPeer;

    std::vector<std::shared_ptr<const Screen>> screens_;
    int mainIndex_ = -1;
    bool separateSpaces_ = true;
    std::vector<WindowCall> windowCalls_;
    std::vector<std::string> applicationCalls_;
    std::vector<StatusItem*> statusItems_;
    bool terminated_ = false;
    bool statusItemsHaveButtons_ = true;
    bool statusBarAvailable_ = true;
};

}  // namespace appkit
