// The one application-state object: it owns the status menu, the power-source watcher, the status
// item, the desktop content and the desktop window, subscribes once at start-up to every settings
// key and system event, and turns each into an effect on the scene's settings, the view's frame
// rate, the desktop window or the status item.
// Decisions: it is held by a shared_ptr and every deferred block (the queued set-up, the 5-second
// delay, the battery timer, main-queue hops) reaches it through a weak reference, so a test may
// destroy an instance while blocks are still queued. All its work runs on the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Veltora_3D/shell/ContentView.h"
#include "Veltora_3D/shell/DesktopWindow.h"
#include "Veltora_3D/shell/Display.h"
#include "Veltora_3D/shell/PowerSourceWatcher.h"
#include "Veltora_3D/shell/QKMenu.h"
#include "platform/appkit/StatusItem.h"
#include "platform/rx/Rx.h"
#include "platform/system/MainQueue.h"

namespace app {

class AppState : public rx::ObservableObject, public std::enable_shared_from_this<AppState> {
    struct Token {};

public:
    // The process's one instance, made on first use and never destroyed.
    static AppState& shared();
    // The shared instance when it exists (reading never makes it).
    static std::shared_ptr<AppState> sharedIfMade();
    // Lets the shared instance go, for tests that set up a fresh platform for each case.
    static void releaseShared();

    // A fresh instance that has queued its set-up on the main queue (tests make their own).
    static std::shared_ptr<AppState> create();

    explicit AppState(Token);
    ~AppState() override;

    void finishSetup();
    void setupObservers();

    void updateFps(std::int64_t fps, bool useDefault);
    void updateBatteryLevel(double level);
    void applySceneSettings();
    void applyClockSettings();
    void applyEnabledState();
    void onMetalViewAppear();
    void showStatusItemTemporarily();
    void restoreStatusItemVisibility();
    void toggleManuallyDisabled();
    void showAbout();
    void updateMenu();

    void onPowerSourceChange();
    void onPowerStateChange();
    void onDeviceDidWake();
    void onScreenLockChange(bool locked);
    void onFpsChange(std::int64_t fps);
    void onDisplayChange(const std::optional<Display>& display);
    void onDeactivateOnBatteryChange();
    void onShowOnAllSpacesChange(bool value);
    void onBringBrowsingModeToFrontChange();
    void onMuteAudioChange();

    // Created on first access.
    appkit::StatusItem& statusItem();
    appkit::StatusBarButton* statusItemButton();
    DesktopWindow& desktopWindow();

    rx::CancellableSet cancellables;
    std::shared_ptr<QKMenu> menu;
    std::unique_ptr<PowerSourceWatcher> powerSourceWatcher;
    ContentView contentView;
    bool isEnabled = true;
    bool isScreenLocked = false;
    bool isManuallyDisabled = false;

    // With everyDisplay on, each further display (every connected one but the main window's) has
    // its own desktop window and view, drawn by the main view's renderer; none otherwise.
    struct DisplayView {
        Display display;
        std::shared_ptr<mtk::MTKView> view;
        std::shared_ptr<DesktopWindow> window;
    };
    const std::vector<DisplayView>& displayViews() const { return displayViews_; }
    void updateDisplayViews();

    // The 120-second battery timer once set up.
    const std::shared_ptr<sys::Timer>& batteryTimer() const { return batteryTimer_; }

private:
    std::shared_ptr<appkit::StatusItem> statusItem_;
    bool statusItemButtonObtained_ = false;
    appkit::StatusBarButton* statusItemButton_ = nullptr;
    std::shared_ptr<DesktopWindow> desktopWindow_;
    std::shared_ptr<sys::Timer> batteryTimer_;
    // After contentView: the further views go before the main one, whose context they draw on.
    std::vector<DisplayView> displayViews_;
    std::optional<std::size_t> displaysSaid_;
};

}  // namespace app
