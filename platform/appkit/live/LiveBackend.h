// The Qt 6 backend: QScreen for screens (primary first, the origin at the first screen's
// bottom-left corner, changes coalesced into one notification), top-level QWidgets for windows,
// the desktop level's X11 rules in X11DesktopWindow.h, the status item in LiveStatusItem.h.
// Needs a QApplication; no Qt type appears in this header.
#pragma once

#include <memory>

#include "platform/appkit/Backend.h"

namespace appkit::live {

class LiveBackend final : public Backend, public std::enable_shared_from_this<LiveBackend> {
public:
    // Makes the backend and installs it; a QApplication must exist.
    static std::shared_ptr<LiveBackend> install();
    ~LiveBackend() override;

    std::vector<std::shared_ptr<const Screen>> screens() override;
    std::shared_ptr<const Screen> mainScreen() override;
    bool screensHaveSeparateSpaces() override { return true; }
    std::unique_ptr<WindowPeer> makeWindowPeer(Window& window) override;
    std::unique_ptr<StatusItemPeer> makeStatusItemPeer(StatusItem& item) override;
    bool statusBarIsAvailable() override;
    void yieldActivation(const std::string& bundleIdentifier) override;
    void activate() override;
    void terminate() override;

    // The native objects behind a window (QWidget*) and a status item's menu (QMenu*), for tests
    // and for hosting; opaque here so the header stays free of Qt.
    static void* nativeWidget(const Window& window);
    static void* nativeMenu(const StatusItem& item);

    struct Impl;

private:
    LiveBackend();
    std::unique_ptr<Impl> impl_;
};

}  // namespace appkit::live
