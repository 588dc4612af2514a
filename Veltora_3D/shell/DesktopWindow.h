// The borderless window the wallpaper is drawn into: at the desktop level, behind the other
// windows, never key or main, covering the chosen display (or the main screen) below the menu
// bar and never reaching past that screen. It re-places itself on screen changes, on wake and
// when extendBrellBelowMenuBar changes; those subscriptions reach it weakly, so it is made
// through create() as a shared object.
#pragma once

#include <memory>
#include <optional>

#include "Veltora_3D/shell/Display.h"
#include "platform/appkit/Window.h"
#include "platform/rx/Rx.h"

namespace app {

class DesktopWindow : public appkit::Window, public std::enable_shared_from_this<DesktopWindow> {
    struct Key {};

public:
    // init(display:): built and placed, not yet on screen.
    static std::shared_ptr<DesktopWindow> create(std::optional<Display> display);
    DesktopWindow(Key, std::optional<Display> display);

    // CoreGraphics' desktop window level, read once per process.
    static int desktopLevel();

    bool canBecomeMainWindow() const override { return isInteractive_; }
    bool canBecomeKeyWindow() const override { return isInteractive_; }
    bool acceptsFirstResponder() const override { return isInteractive_; }

    bool isInteractive() const { return isInteractive_; }
    // Any assignment re-applies the desktop placement.
    void setIsInteractive(bool interactive);

    // Places the window on its display (or the main screen); without a main screen nothing moves.
    void updateFrame();
    // The screen it is placed on now: its display's while connected, else the main one.
    std::shared_ptr<const appkit::Screen> screen() const;

    rx::CancellableSet cancellables;
    std::optional<Display> targetDisplay;

private:
    bool isInteractive_ = false;
};

}  // namespace app
