// The application entry: the delegate and the application type. AppMain stands in for the
// declarative framework's application: it registers the one extra user default, builds the two
// window scenes (the About window, opened by itself at launch, and the settings scene, reached
// through the application menu's third item), creates AppState.shared on its first read and runs
// the delegate's launch callbacks. The windows themselves come from the caller (live widgets in
// the executable, plain windows in tests), so this layer knows no toolkit.
#pragma once

#include <functional>
#include <memory>

#include "Veltora_3D/shell/AppState.h"
#include "platform/appkit/Menu.h"
#include "platform/appkit/Window.h"

namespace app {

class AppDelegate {
public:
    // Closing the Settings or About window never ends the application.
    bool applicationShouldTerminateAfterLastWindowClosed() const { return false; }
    void applicationWillFinishLaunching() {}
    // Closes the About window that opened at launch and takes the resizable, then the
    // miniaturizable flag off every window.
    void applicationDidFinishLaunching();
    // Launched again while running: shows the status item for 5 seconds; on a desktop without a
    // status bar, where the item cannot be seen, opens the Settings window instead.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
};

// What the framework builds for the two window scenes.
struct WindowScenes {
    // The About window's content for the given state; the entry gives it its identifier.
    std::function<std::shared_ptr<appkit::Window>(AppState&)> makeAboutWindow;
    // Opens or raises the Settings window.
    std::function<void(AppState&)> openSettingsWindow;
};

class AppMain {
public:
    // Registers "NSApplicationCrashOnExceptions" = true in the standard defaults.
    explicit AppMain(WindowScenes scenes);
    AppMain(const AppMain&) = delete;
    AppMain& operator=(const AppMain&) = delete;
    ~AppMain();

    // The delegate adaptor's delegate.
    AppDelegate appDelegate;
    // AppState.shared, made on the first read.
    AppState& appState();

    // What the application main routine does before its event loop: builds the scenes (the first
    // read of the state), opens the About window, installs the application menu and tells the
    // delegate that launching will finish and has finished. AppState's queued set-up runs when
    // the main queue next runs.
    void launch();

    // The About window the scene made, once launched.
    const std::shared_ptr<appkit::Window>& aboutWindow() const { return aboutWindow_; }

private:
    WindowScenes scenes_;
    std::shared_ptr<appkit::Window> aboutWindow_;
    std::shared_ptr<appkit::Menu> mainMenu_;
};

inline const std::string CRASH_ON_EXCEPTIONS_KEY = "NSApplicationCrashOnExceptions";

}  // namespace app
