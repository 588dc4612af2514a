/*
 * Builds and places the borderless window that sits at the desktop level behind every other
 * window. create() constructs it, places it once with updateFrame, then subscribes updateFrame to
 * screen changes, wakes and the menu-bar setting. Those subscriptions hold the window weakly and
 * live in its cancellables, so they end with it. updateFrame asks screen() for the chosen
 * display's screen, falling back to the main one, and sizes the window to the full screen or to
 * the area below the menu bar.
 */
#include "Veltora_3D/shell/DesktopWindow.h"

#include <algorithm>

#include "Veltora_3D/shell/QKEvents.h"
#include "Veltora_3D/shell/ScreenGeometry.h"
#include "Veltora_3D/shell/SettingsKeys.h"

namespace app {

namespace {
// Bit flags OR-ed together: the window stays put when spaces change, is skipped by window cycling
// and takes no full-screen role.
constexpr std::uint64_t DESKTOP_COLLECTION_BEHAVIOR = appkit::CollectionBehavior::stationary |
                                                      appkit::CollectionBehavior::ignoresCycle |
                                                      appkit::CollectionBehavior::fullScreenNone;
}  // namespace

int DesktopWindow::desktopLevel() {
    // A function-local static is initialised once, even when several threads make the first call
    // together.
    static const int level = appkit::windowLevelForKey(appkit::WindowLevelKey::desktop);
    return level;
}

DesktopWindow::DesktopWindow(Key, std::optional<Display> display)
    : appkit::Window(appkit::Rect{}, appkit::StyleMask::borderless, appkit::BackingStore::buffered, false),
      targetDisplay(std::move(display)) {
    // The window is opaque even though its background colour is clear, since the scene view paints
    // every pixel.
    setOpaque(true);
    setBackgroundColor(appkit::Color::clearColor());
    setLevel(desktopLevel());
    setRestorable(false);
    setCanHide(false);
    setDisplaysWhenScreenProfileChanges(true);
    setCollectionBehavior(DESKTOP_COLLECTION_BEHAVIOR);
    disableSnapshotRestoration();
}

std::shared_ptr<DesktopWindow> DesktopWindow::create(std::optional<Display> display) {
    auto window = std::make_shared<DesktopWindow>(Key{}, std::move(display));
    // The window is placed before the subscriptions exist, so it already has a frame when create
    // returns.
    window->updateFrame();
    std::weak_ptr<DesktopWindow> weak = window;
    // sinkWeak reaches the window without owning it, and storing the cancellable ties each
    // subscription's life to the window.
    rx::merge<rx::Void>({QKEvents::screensDidChange(), QKEvents::deviceDidWake()})
        .sinkWeak(weak, [](DesktopWindow& w) { w.updateFrame(); })
        .store(window->cancellables);
    // The choice between full screen and below the menu bar depends on this setting, so the window
    // is placed again whenever it changes.
    SettingsStore::changes(SettingsKeys::extendBrellBelowMenuBar, true)
        .sinkWeak(weak, [](DesktopWindow& w) { w.updateFrame(); })
        .store(window->cancellables);
    return window;
}

void DesktopWindow::setIsInteractive(bool interactive) {
    isInteractive_ = interactive;
    setLevel(desktopLevel());
    // Ordering back also puts a window on screen: a stopped wallpaper must stay off screen.
    if (isVisible()) orderBack();
    setIgnoresMouseEvents(true);
}

std::shared_ptr<const appkit::Screen> DesktopWindow::screen() const {
    // The chosen display is found by UUID among the screens connected now; if it is absent or no
    // display was chosen, the main screen is used.
    if (targetDisplay) {
        for (const auto& candidate : appkit::Screen::screens()) {
            if (matchesDisplay(*candidate, *targetDisplay)) return candidate;
        }
    }
    return appkit::Screen::mainScreen();
}

void DesktopWindow::updateFrame() {
    const std::shared_ptr<const appkit::Screen> screen = this->screen();
    // With no screen available the window keeps its current frame.
    if (!screen) return;

    appkit::Rect frame;
    if (SettingsStore::readValue(SettingsKeys::extendBrellBelowMenuBar)) {
        frame = screen->frame();
    } else {
        frame = frameBelowMenuBar(*screen);
        // The extra point tucks the top edge under the menu bar; it never reaches past the
        // screen, where it would paint a row of the screen above (a hidden menu bar, or none).
        frame.size.height = std::min(frame.height() + 1, screen->frame().maxY() - frame.minY());
    }
    setFrame(frame, true);
}

}  // namespace app
