/*
 * Owns the process-wide application state: the status item and its menu, the desktop window and
 * its content, extra windows for further displays, and the reactions to settings keys and system
 * events. shared() makes the instance on first read, and create() queues finishSetup on the main
 * queue. finishSetup obtains the status button, creates the desktop window and then subscribes to
 * everything. Handlers reach the instance through weak pointers, so work queued after
 * releaseShared does nothing. The enabled state, derived from manual disabling and screen lock, is
 * pushed by applyEnabledState to the button, frame rate, scene and every window.
 */
#include "Veltora_3D/shell/AppState.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <type_traits>

#include "Veltora_3D/renderer/BundleResources.h"
#include "Veltora_3D/shell/Delay.h"
#include "Veltora_3D/shell/PowerSource.h"
#include "Veltora_3D/shell/QKEvents.h"
#include "Veltora_3D/shell/SettingsKeys.h"
#include "Veltora_3D/shell/StatusMenuActions.h"
#include "engine/common/Values.h"
#include "platform/appkit/Application.h"
#include "platform/system/System.h"
#include "platform/system/process/NeverDestroyed.h"
#include "platform/system/process/UserLine.h"
#include "veltora/VeltoraScene.h"

namespace app {

namespace {

namespace Keys = SettingsKeys;
using SettingsStore::changes;
using SettingsStore::readValue;

const char* text(bool value) { return value ? "true" : "false"; }

// The application's name for the status item, read once per process.
const std::string& appName() {
    // A missing name entry gives an empty accessibility title.
    static const std::string name = sys::mainBundle().infoValue(sys::BUNDLE_NAME_KEY).value_or("");
    return name;
}

// Never destroyed: an exit() from a library must not take the state down after the layers it uses
// (or GL objects without their context); main lets it go in order.
std::shared_ptr<AppState>& sharedSlot() {
    static sys::NeverDestroyed<std::shared_ptr<AppState>> instance;
    return *instance;
}

// Runs `handler` on the live instance on the main thread: at once when already there, else queued.
template <class F>
void onMain(const std::weak_ptr<AppState>& weak, F handler) {
    if (sys::mainQueue().isMainThread()) {
        if (auto self = weak.lock()) handler(*self);
        return;
    }
    // The weak pointer is locked only when the queued block runs, so an instance released in
    // between is skipped.
    sys::mainQueue().async([weak, handler]() mutable {
        if (auto self = weak.lock()) handler(*self);
    });
}

// A further display's content: the view alone, without the clock, which shows on the main display.
class SceneViewHost final : public appkit::View {
public:
    explicit SceneViewHost(std::shared_ptr<mtk::MTKView> view) : view_(std::move(view)) {}
    // Returns null when the view is not a hosted one, leaving the further window without a native
    // widget.
    void* nativeWidget() override {
        auto* hosted = dynamic_cast<mtk::HostedView*>(view_.get());
        return hosted ? hosted->nativeWidget() : nullptr;
    }

private:
    std::shared_ptr<mtk::MTKView> view_;
};

// Returns null when the content's scene is not a Veltora scene; every caller then skips its work.
veltora::VeltoraScene* veltoraScene(const ContentView& content) {
    return dynamic_cast<veltora::VeltoraScene*>(content.metalView.scene.get());
}

}  // namespace

// Later calls return the same object until releaseShared empties the slot; the next call after
// that makes a fresh one.
AppState& AppState::shared() {
    std::shared_ptr<AppState>& slot = sharedSlot();
    if (!slot) slot = create();
    return *slot;
}

// Never creates anything: returns null before the first shared() and after releaseShared.
std::shared_ptr<AppState> AppState::sharedIfMade() { return sharedSlot(); }

void AppState::releaseShared() { sharedSlot().reset(); }

std::shared_ptr<AppState> AppState::create() {
    auto state = std::make_shared<AppState>(Token{});
    std::weak_ptr<AppState> weak = state;
    // The callback holds the object strongly, as the content's copies all share it.
    state->contentView.metalView.onAppearCallback = [raw = state.get()] { raw->onMetalViewAppear(); };
    // finishSetup is queued rather than called, so it runs after shared() has stored the instance
    // in the slot. If the state is released before the queue runs, the weak lock fails and no
    // setup happens.
    sys::mainQueue().async([weak] {
        if (auto self = weak.lock()) self->finishSetup();
    });
    return state;
}

AppState::AppState(Token)
    : menu(std::make_shared<QKMenu>()),
      powerSourceWatcher(PowerSourceWatcher::create()),
      contentView(std::make_shared<ClockStyleManager>(),
                  MetalView<VeltoraRenderer>(std::make_shared<veltora::VeltoraScene>(), "veltora")) {}

// Stops the repeating battery timer and cancels every subscription, so no timer tick or key change
// reaches a destroyed state.
AppState::~AppState() {
    if (batteryTimer_) batteryTimer_->invalidate();
    cancellables.cancelAll();
}

appkit::StatusItem& AppState::statusItem() {
    // Made on the first call only. It is square and visible, the user may remove it (and removing
    // it ends the application), and it carries the menu and the bundle's menu bar icon.
    if (!statusItem_) {
        statusItem_ = appkit::StatusBar::systemStatusBar().statusItemWithLength(appkit::NSSquareStatusItemLength);
        statusItem_->setVisible(true);
        statusItem_->setBehavior(appkit::StatusItemBehavior::removalAllowed | appkit::StatusItemBehavior::terminationOnRemoval);
        statusItem_->setMenu(menu);
        if (appkit::StatusBarButton* button = statusItem_->button()) {
            button->setImage(appkit::Image::named("MenuBarIcon", BundleResources::root().string()));
            button->setAccessibilityTitle(appName());
        }
    }
    return *statusItem_;
}

appkit::StatusBarButton* AppState::statusItemButton() {
    // The flag also caches a null button, so button() is asked only once. The first call also
    // creates the status item.
    if (!statusItemButtonObtained_) {
        statusItemButton_ = statusItem().button();
        statusItemButtonObtained_ = true;
    }
    return statusItemButton_;
}

DesktopWindow& AppState::desktopWindow() {
    // Created on first use for the stored display. Its content stays hidden until
    // applyEnabledState shows it.
    if (!desktopWindow_) {
        desktopWindow_ = DesktopWindow::create(readValue(Keys::display));
        desktopWindow_->setContentView(ContentViewHost::make(contentView));
        desktopWindow_->contentView()->setHidden(true);
    }
    return *desktopWindow_;
}

void AppState::finishSetup() {
    // The order matters: the status button and the desktop window must exist before
    // setupObservers, whose handlers and initial calls use both.
    statusItemButton();
    desktopWindow();
    setupObservers();
}

void AppState::setupObservers() {
    std::weak_ptr<AppState> weak = weak_from_this();
    // A receiver that reaches this object weakly; the handler takes the value or only the object.
    auto on = [weak](auto handler) {
        // if constexpr chooses at compile time: a handler taking (AppState&, value) receives the
        // value, while one taking only AppState& ignores it.
        return [weak, handler](const auto& value) -> void {
            auto self = weak.lock();
            if (!self) return;
            if constexpr (std::is_invocable_v<decltype(handler)&, AppState&, decltype(value)>) {
                handler(*self, value);
            } else {
                handler(*self);
            }
        };
    };

    menu->onUpdate = [weak] {
        if (auto self = weak.lock()) self->updateMenu();
    };
    if (powerSourceWatcher) {
        cancellables.insert(powerSourceWatcher->didChangePublisher().sink(on([](AppState& s) { s.onPowerSourceChange(); })));
    }
    // Applies the current level once now, then the repeating timer re-reads it every 120 seconds.
    updateBatteryLevel(getBatteryLevel());
    batteryTimer_ = sys::mainQueue().scheduledTimer(120.0, true, [weak](sys::Timer&) {
        if (auto self = weak.lock()) self->updateBatteryLevel(getBatteryLevel());
    });
    // The Low Power Mode notification may come on any thread; its work is done on the main one.
    cancellables.insert(QKEvents::powerStateDidChange().sink([weak] {
        onMain(weak, [](AppState& s) { s.onPowerStateChange(); });
    }));
    // Battery mode and low power mode changes recompute the rate from the stored fps key rather
    // than from a passed value.
    auto fpsAgain = on([](AppState& s) { s.updateFps(0, true); });
    cancellables.insert(changes(Keys::batteryMode, true).sink(fpsAgain));
    cancellables.insert(changes(Keys::lowPowerMode, true).sink(fpsAgain));
    auto sceneAgain = on([](AppState& s) { s.applySceneSettings(); });
    cancellables.insert(changes(Keys::sceneVignette, true).sink(sceneAgain));
    cancellables.insert(changes(Keys::sceneSpeed, true).sink(sceneAgain));
    cancellables.insert(changes(Keys::sceneBatteryLevel, true).sink(on([](AppState& s) { s.updateBatteryLevel(getBatteryLevel()); })));
    // The clock takes all five keys at each change: applied once now, not once per key (a long
    // font name would be copied through the clock's properties five times over).
    auto clockAgain = on([](AppState& s) { s.applyClockSettings(); });
    cancellables.insert(changes(Keys::clockFont, false).sink(clockAgain));
    cancellables.insert(changes(Keys::clockFormat, false).sink(clockAgain));
    cancellables.insert(changes(Keys::clockEnabled, false).sink(clockAgain));
    cancellables.insert(changes(Keys::clockOpacity, false).sink(clockAgain));
    cancellables.insert(changes(Keys::clockSize, false).sink(clockAgain));
    applyClockSettings();
    cancellables.insert(QKEvents::deviceDidWake().sink(on([](AppState& s) { s.onDeviceDidWake(); })));
    cancellables.insert(QKEvents::screenLocked().sink(on([](AppState& s, bool locked) { s.onScreenLockChange(locked); })));
    cancellables.insert(changes(Keys::hideMenuBarIcon, true).sink(on([](AppState& s) { s.showStatusItemTemporarily(); })));
    // A new fps value is passed through directly; updateFps then uses it instead of the key.
    cancellables.insert(changes(Keys::fps, true).sink(on([](AppState& s, const SettingsChange<std::int64_t>& c) { s.onFpsChange(c.newValue); })));
    cancellables.insert(changes(Keys::display, false).sink(on([](AppState& s, const SettingsChange<std::optional<Display>>& c) { s.onDisplayChange(c.newValue); })));
    // Off at start: nothing is done, so the start is what it was before the choice existed.
    cancellables.insert(changes(Keys::everyDisplay, false).sink(on([](AppState& s) { s.onDisplayChange(readValue(Keys::display)); })));
    // With the every-display choice already on at start, the layout is applied once here.
    if (readValue(Keys::everyDisplay)) onDisplayChange(readValue(Keys::display));
    // Plugging in or removing a screen rebuilds the set of further windows.
    cancellables.insert(QKEvents::screensDidChange().sink(on([](AppState& s) { s.updateDisplayViews(); })));
    cancellables.insert(changes(Keys::deactivateOnBattery, true).sink(on([](AppState& s) { s.onDeactivateOnBatteryChange(); })));
    cancellables.insert(changes(Keys::showOnAllSpaces, true).sink(on([](AppState& s, const SettingsChange<bool>& c) { s.onShowOnAllSpacesChange(c.newValue); })));
    cancellables.insert(changes(Keys::bringBrowsingModeToFront, false).sink(on([](AppState& s) { s.onBringBrowsingModeToFrontChange(); })));
    cancellables.insert(changes(Keys::muteAudio, false).receiveOnMain().sink(on([](AppState& s) { s.onMuteAudioChange(); })));
    // A new hosting view makes a new renderer, which chooses its pipeline anew.
    cancellables.insert(changes(Keys::quality, false).receiveOnMain().sink(on([](AppState& s) { s.onMuteAudioChange(); })));
}

// The rate is the stored key, or the passed fps when useDefault is false. On internal battery with
// batteryMode set, anything above 30 is capped to 30, so 60 becomes 30 but 24 stays 24. If low
// power mode is on and the lowPowerMode key is set, the rate is 20 whatever came before.
void AppState::updateFps(std::int64_t fps, bool useDefault) {
    const std::int64_t stored = readValue(Keys::fps);
    bool battery = false;
    if (powerSourceWatcher && currentPowerSource() == PowerSource::internalBattery) battery = readValue(Keys::batteryMode);
    const bool lowPowerModeOn = sys::processInfo().isLowPowerModeEnabled();
    std::int64_t rate = useDefault ? stored : fps;
    if (rate > 30 && battery) rate = 30;
    bool lowPower = false;
    if (lowPowerModeOn) {
        lowPower = readValue(Keys::lowPowerMode);
        if (lowPower) rate = 20;
    }
    sys::printLine("updateFps " + std::to_string(rate) + " " + text(battery) + " " + text(lowPower));
    // The line says the rule's rate; the view runs at what its display can show (its default
    // for 0 or below).
    contentView.metalView.preferredFramesPerSecond = rate;
    contentView.metalView.metalView->setPreferredFramesPerSecond(framesPerSecondForView(rate));
    // Further displays run at the same rate as the main view.
    for (const DisplayView& d : displayViews_) d.view->setPreferredFramesPerSecond(framesPerSecondForView(rate));
}

// A level of 0.42 logs 42% and sets lights to 0.42 when sceneBatteryLevel is set; otherwise lights
// stay at 1.0.
void AppState::updateBatteryLevel(double level) {
    veltora::VeltoraScene* scene = veltoraScene(contentView);
    if (scene == nullptr) return;
    const bool follow = readValue(Keys::sceneBatteryLevel);
    sys::printLine("Battery Level: " + engine::formatDouble(level * 100.0) + "% " + text(follow));
    scene->settings()->lights = follow ? static_cast<float>(level) : 1.0f;
}

void AppState::applySceneSettings() {
    veltora::VeltoraScene* scene = veltoraScene(contentView);
    if (scene == nullptr) return;
    scene->settings()->vignette = readValue(Keys::sceneVignette);
    // The camera period falls as speed rises; for example, a sceneSpeed of 1.0 gives a period of
    // 2.5.
    scene->settings()->cameraPeriod = 3.5f - readValue(Keys::sceneSpeed);
}

// All five clock keys are read on each call, whichever one changed.
void AppState::applyClockSettings() {
    ClockStyleManager& clock = *contentView.clockStyleManager;
    clock.enabled = readValue(Keys::clockEnabled);
    clock.setFontName(readValue(Keys::clockFont));
    clock.timeFormat = readValue(Keys::clockFormat);
    clock.opacity = readValue(Keys::clockOpacity);
    clock.setSize(readValue(Keys::clockSize));
}

void AppState::onScreenLockChange(bool locked) {
    isScreenLocked = locked;
    // The state is enabled only when the screen is unlocked and the user has not disabled it.
    // Unlocking while manually disabled therefore keeps it off.
    isEnabled = !(locked || isManuallyDisabled);
    applyEnabledState();
}

void AppState::toggleManuallyDisabled() {
    isManuallyDisabled = !isManuallyDisabled;
    isEnabled = !isManuallyDisabled && !isScreenLocked;
    applyEnabledState();
}

// Recomputes the same combined state, so a change to this key re-applies the button, rate, scene
// and windows.
void AppState::onDeactivateOnBatteryChange() {
    isEnabled = !isManuallyDisabled && !isScreenLocked;
    applyEnabledState();
}

// The button look, frame rate and scene are applied before the windows are shown or hidden.
void AppState::applyEnabledState() {
    if (appkit::StatusBarButton* button = statusItemButton()) button->setAppearsDisabled(!isEnabled);
    updateFps(0, true);
    applySceneSettings();
    mtk::MTKView& view = *contentView.metalView.metalView;
    DesktopWindow& window = desktopWindow();
    if (isEnabled) {
        view.setPaused(false);
        if (window.contentView()) window.contentView()->setHidden(false);
        window.makeKeyAndOrderFront();
    } else {
        view.setPaused(true);
        // Disabling pauses drawing and hides the window without closing it, so enabling again
        // reuses the same window.
        window.orderOut();
    }
    for (const DisplayView& d : displayViews_) {
        d.view->setPaused(!isEnabled);
        if (!isEnabled) {
            d.window->orderOut();
            continue;
        }
        if (d.window->contentView()) d.window->contentView()->setHidden(false);
        d.window->makeKeyAndOrderFront();
    }
}

// A new renderer starts out knowing only the main view. The further views are handed to it, and
// the rate, scene and clock settings are applied again.
void AppState::onMetalViewAppear() {
    // A new renderer: the further views are drawn by it from now on.
    if (VeltoraRenderer* renderer = contentView.metalView.currentRenderer()) {
        for (const DisplayView& d : displayViews_) renderer->addView(*d.view);
    }
    updateFps(0, true);
    applySceneSettings();
    applyClockSettings();
}

// Shows the item for 5 seconds, then hides it again only if hideMenuBarIcon is still on. The weak
// pointer skips the hide if the state is gone.
void AppState::showStatusItemTemporarily() {
    statusItem().setVisible(true);
    std::weak_ptr<AppState> weak = weak_from_this();
    delay(std::chrono::seconds(5), [weak] {
        if (auto self = weak.lock()) self->restoreStatusItemVisibility();
    });
}

void AppState::restoreStatusItemVisibility() {
    if (readValue(Keys::hideMenuBarIcon)) statusItem().setVisible(false);
}

void AppState::showAbout() { showAboutWindow(); }

// The Enable/Disable item is always present while enabled or manually disabled. When disabled by
// screen lock alone, it appears only if deactivateOnBattery is off, a power watcher exists and the
// machine is not on internal battery.
void AppState::updateMenu() {
    menu->removeAllItems();
    bool present = true;
    if (!isEnabled && !isManuallyDisabled) {
        present = !(readValue(Keys::deactivateOnBattery) || !powerSourceWatcher ||
                    currentPowerSource() == PowerSource::internalBattery);
    }
    std::weak_ptr<AppState> weak = weak_from_this();
    if (present) {
        const std::string title = sys::mainBundle().localizedString(isManuallyDisabled ? "Enable" : "Disable");
        menu->addItem(std::make_shared<CallbackMenuItem>(title, "", [weak](CallbackMenuItem&) {
            if (auto self = weak.lock()) self->toggleManuallyDisabled();
        }));
    }
    menu->addItem(appkit::MenuItem::separatorItem());
    addSettingsItem(*menu);
    menu->addItem(std::make_shared<CallbackMenuItem>(sys::mainBundle().localizedString("About"), "", [weak](CallbackMenuItem&) {
        if (auto self = weak.lock()) self->showAbout();
    }));
    addQuitItem(*menu);
}

void AppState::onPowerSourceChange() {
    sys::printLine("powerSourceDidChange");
    updateFps(0, true);
}

void AppState::onPowerStateChange() {
    sys::printLine("powerStateDidChange");
    updateFps(0, true);
}

void AppState::onDeviceDidWake() { sys::printLine("deviceDidWake"); }

void AppState::onFpsChange(std::int64_t fps) { updateFps(fps, false); }

// Setting targetDisplay to nullopt under every-display leaves the main window to its default
// screen.
void AppState::onDisplayChange(const std::optional<Display>& display) {
    DesktopWindow& window = desktopWindow();
    // On every display the main window, with the clock, is on the main screen.
    window.targetDisplay = readValue(Keys::everyDisplay) ? std::nullopt : display;
    window.updateFrame();
    updateDisplayViews();
}

// The wanted displays are every screen except the one holding the desktop window, each mapped to a
// Display by its number; screens without one are skipped. With every-display off, the list is
// empty and all further windows go.
void AppState::updateDisplayViews() {
    std::vector<Display> wanted;
    if (readValue(Keys::everyDisplay)) {
        const std::shared_ptr<const appkit::Screen> mainScreen = desktopWindow().screen();
        for (const auto& screen : appkit::Screen::screens()) {
            if (mainScreen && screenId(*screen) == screenId(*mainScreen)) continue;
            if (std::optional<Display> display = Display::fromDisplayNumber(screenId(*screen))) wanted.push_back(*display);
        }
    }
    VeltoraRenderer* renderer = contentView.metalView.currentRenderer();
    // Views no longer wanted are detached from the renderer, paused and hidden before being
    // erased.
    std::erase_if(displayViews_, [&](const DisplayView& d) {
        if (std::find(wanted.begin(), wanted.end(), d.display) != wanted.end()) return false;
        if (renderer) renderer->removeView(*d.view);
        d.view->setPaused(true);
        d.window->orderOut();
        return true;
    });
    // Only displays without a view yet get one. A view that cannot share the main view's resources
    // leaves that display without a window.
    for (const Display& display : wanted) {
        const bool present = std::any_of(displayViews_.begin(), displayViews_.end(),
                                         [&](const DisplayView& d) { return d.display == display; });
        if (present) continue;
        std::shared_ptr<mtk::MTKView> view = makeMTKViewSharing(contentView.metalView.metalView);
        if (!view) continue;
        DisplayView d{display, std::move(view), DesktopWindow::create(display)};
        configureSceneView(*d.view, contentView.metalView.preferredFramesPerSecond);
        d.view->setPaused(!isEnabled);
        if (renderer) renderer->addView(*d.view);
        // A new window copies the main window's collection behaviour, so it joins all spaces when
        // the main one does.
        d.window->setCollectionBehavior(desktopWindow().collectionBehavior());
        d.window->setContentView(std::make_shared<SceneViewHost>(d.view));
        d.window->contentView()->setHidden(!isEnabled);
        if (isEnabled) d.window->makeKeyAndOrderFront();
        displayViews_.push_back(std::move(d));
    }
    // Each display's pixels cost their drawing: the count is said whenever it changes.
    const std::size_t drawn = displayViews_.size() + 1;
    if (readValue(Keys::everyDisplay) || displaysSaid_) {
        if (displaysSaid_ != drawn) {
            sys::sayLine("every display: the wallpaper is drawn on " + std::to_string(drawn) +
                         (drawn == 1 ? " display" : " displays"));
        }
        displaysSaid_ = drawn;
    }
}

void AppState::onShowOnAllSpacesChange(bool value) {
    DesktopWindow& window = desktopWindow();
    // Only the canJoinAllSpaces bit is cleared and then set again; every other behaviour bit is
    // kept.
    std::uint64_t behavior = window.collectionBehavior() & ~appkit::CollectionBehavior::canJoinAllSpaces;
    if (value) behavior |= appkit::CollectionBehavior::canJoinAllSpaces;
    window.setCollectionBehavior(behavior);
    for (const DisplayView& d : displayViews_) d.window->setCollectionBehavior(behavior);
}

void AppState::onBringBrowsingModeToFrontChange() {
    DesktopWindow& window = desktopWindow();
    // Re-applies the window's own interactive flag rather than reading the changed key.
    window.setIsInteractive(window.isInteractive());
}

// Builds a new content host from the same content and installs it in the desktop window.
void AppState::onMuteAudioChange() { desktopWindow().setContentView(ContentViewHost::make(contentView)); }

}  // namespace app
