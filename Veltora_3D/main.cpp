// The wallpaper application: the shell on the live platform layers (Qt 6 event loop and widgets,
// D-Bus services, X11 desktop window, JSON settings file), then the event loop.
// Decisions:
// - The About scene is an appkit window with the identifier "about" whose content is the About
//   widget, so the status menu and the delegate find it as they find any window.
// - A second launch while one runs does not start a second wallpaper: it asks the running one to
//   show its status item (the reopen event) over a local socket and exits.
// - The platform layers are installed through one object that undoes them in the reverse order.
// - Every way out of the process (Quit, a signal, the display's loss) leaves the statics alone, so
//   their order never matters; an end that cannot be orderly is ProcessEnd's one abrupt end.
#include <QApplication>
#include <QIcon>
#include <QLocalSocket>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>


#include "Veltora_3D/renderer/BundleResources.h"
#include "Veltora_3D/settings/live/SettingsWidgets.h"
#include "Veltora_3D/settings/live/SettingsWindows.h"
#include "Veltora_3D/shell/AppMain.h"
#include "Veltora_3D/shell/AppState.h"
#include "Veltora_3D/shell/CommandLine.h"
#include "Veltora_3D/shell/MetalView.h"
#include "platform/appkit/Screen.h"
#include "platform/appkit/live/BackgroundSurface.h"
#include "platform/appkit/live/DisplayLoss.h"
#include "platform/appkit/live/IconFile.h"
#include "platform/appkit/live/LiveBackend.h"
#include "platform/appkit/live/QtPlatformChoice.h"
#include "platform/defaults/live/JsonFileDomain.h"
#include "platform/mtk/live/CompositorLoss.h"
#include "platform/mtk/live/LiveMTKView.h"
#include "platform/mtk/live/WaylandBackground.h"
#include "platform/mtl/Device.h"
#include "platform/system/process/ProcessEnd.h"
#include "platform/system/process/SingleInstance.h"
#include "platform/system/process/UserLine.h"
#include "platform/system/System.h"
#include "platform/system/live/LiveSystem.h"

namespace {

const char* const APPLICATION_ID = "veltora";
const char* const APPLICATION_NAME = "Veltora";
const char* const BUNDLE_IDENTIFIER = "org.veltora.wallpaper";

// One line on standard error, after the program's name (sys::sayLine, with a format).
[[gnu::format(printf, 1, 2)]] void say(const char* format, ...) {
    std::va_list arguments, measuring;
    va_start(arguments, format);
    va_copy(measuring, arguments);
    const int size = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    std::string text(static_cast<std::size_t>(std::max(size, 0)) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    va_end(arguments);
    text.pop_back();
    sys::sayLine(text);
}

// A window's content made of a widget, created when the window first asks for it.
class WidgetView final : public appkit::View {
public:
    explicit WidgetView(std::function<QWidget*()> make) : make_(std::move(make)) {}
    ~WidgetView() override {
        // A widget the window adopted is the window's to delete.
        if (widget_ && widget_->parentWidget() == nullptr) delete widget_.data();
    }
    void* nativeWidget() override {
        if (!widget_) widget_ = make_();
        return widget_.data();
    }

private:
    std::function<QWidget*()> make_;
    QPointer<QWidget> widget_;
};

// The About scene's window: titled and closable, sized to the About content, centred on the main
// screen (the delegate takes the resizable and miniaturizable flags off at launch).
std::shared_ptr<appkit::Window> makeAboutWindow(const sys::BundleInfo& bundle) {
    auto widget = std::make_shared<QPointer<QWidget>>();
    auto content = std::make_shared<WidgetView>([&bundle, widget] {
        auto* about = new app::AboutWidget(bundle);
        *widget = about;
        return about;
    });
    QSize size(340, 300);
    if (QWidget* made = static_cast<QWidget*>(content->nativeWidget())) size = made->sizeHint();
    appkit::Rect frame = appkit::Rect::make(0, 0, size.width(), size.height());
    if (std::shared_ptr<const appkit::Screen> screen = appkit::Screen::mainScreen()) {
        appkit::Rect s = screen->frame();
        frame.origin = {s.minX() + (s.width() - size.width()) / 2, s.minY() + (s.height() - size.height()) / 2};
    }
    using namespace appkit::StyleMask;
    auto window = std::make_shared<appkit::Window>(frame, titled | closable | miniaturizable | resizable,
                                                   appkit::BackingStore::buffered, false);
    window->setContentView(content);
    return window;
}

// The application icon of its icon theme, at every size it has.
QIcon applicationIcon(const std::filesystem::path& iconTheme) {
    QIcon icon;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(iconTheme, error)) {
        const std::filesystem::path file = entry.path() / "apps" / (std::string(APPLICATION_ID) + ".png");
        if (!std::filesystem::exists(file, error)) continue;
        if (const QPixmap pixmap = appkit::live::pixmapFromFile(file.string()); !pixmap.isNull()) icon.addPixmap(pixmap);
    }
    return icon;
}

// SIGTERM, SIGINT and SIGHUP end the event loop like "Quit" (ProcessEnd.h catches them from main's
// first act, and ends the process itself when the main thread does not end it in time).
void quitOnSignals(QObject* owner) {
    if (!sys::quitSignalsCaught()) return;
    auto* notifier = new QSocketNotifier(sys::quitSignalDescriptor(), QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        sys::takeQuitRequest();
        // exit, as "Quit" does: quit() would close the windows first, taking the view's context.
        QCoreApplication::exit(0);
    });
}

// True when the running instance took the reopen request; this one then ends.
bool handedToRunningInstance(const QString& name) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(500)) return false;
    socket.write(sys::REOPEN_REQUEST);
    socket.waitForBytesWritten(500);
    socket.disconnectFromServer();
    return true;
}

// Of simultaneous starts the lock's holder runs; the others hand over to it once it listens, or
// become the instance when it ended first. Empty when this start is the instance.
std::optional<int> handOverUnlessInstance(sys::InstanceClaim& claim) {
    if (claim.state() == sys::InstanceClaim::State::unavailable) {
        say("no folder can hold the lock that keeps one wallpaper per display: %s", claim.error().c_str());
        return 1;
    }
    const QString name = QString::fromStdString(claim.socketPath());
    for (int attempt = 0; attempt < 300 && claim.state() == sys::InstanceClaim::State::heldElsewhere; ++attempt) {
        if (handedToRunningInstance(name)) {
            say("%s is already running: %s", APPLICATION_NAME,
                         QSystemTrayIcon::isSystemTrayAvailable() ? "its status item is shown for 5 seconds"
                                                                  : "its Settings window opens (there is no system tray)");
            return 0;
        }
        if (sys::quitWasRequested()) return 0;
        if (!claim.retry()) QThread::msleep(50);
    }
    if (claim.state() == sys::InstanceClaim::State::owner) return std::nullopt;
    say("another start holds %s.lock but does not answer", claim.socketPath().c_str());
    return 1;
}

// A desktop window's place on a Wayland background layer is its scene's view's own surface (one
// view for each display with every display chosen).
class ViewBackgroundHost final : public appkit::live::BackgroundSurfaceHost {
public:
    explicit ViewBackgroundHost(std::weak_ptr<mtk::live::LiveMTKView> view) { views_.push_back(std::move(view)); }
    void add(std::weak_ptr<mtk::live::LiveMTKView> view) {
        std::erase_if(views_, [](const auto& v) { return v.expired(); });
        views_.push_back(std::move(view));
    }
    void show(void* content, const appkit::live::BackgroundPlacement& placement) override {
        if (auto view = hosting(content)) view->placeOnBackground(placement.outputName, placement.x, placement.y);
    }
    void hide(void* content) override {
        if (auto view = hosting(content)) view->removeFromBackground();
    }

private:
    std::shared_ptr<mtk::live::LiveMTKView> hosting(void* content) const {
        for (const auto& weak : views_) {
            auto view = weak.lock();
            if (view && content == view->nativeWidget()) return view;
        }
        return nullptr;
    }
    std::vector<std::weak_ptr<mtk::live::LiveMTKView>> views_;
};

// The platform layers the shell runs on, each installed with what undoes it; undone in the reverse
// order (at uninstall(), or when main leaves early), while what each reaches still exists. An undo
// owns what its layer needs, so that it lives until the layer is gone.
class PlatformInstalls {
public:
    PlatformInstalls() = default;
    PlatformInstalls(const PlatformInstalls&) = delete;
    PlatformInstalls& operator=(const PlatformInstalls&) = delete;
    ~PlatformInstalls() { uninstall(); }
    void add(std::function<void()> undo) { undos_.push_back(std::move(undo)); }
    void uninstall() {
        while (!undos_.empty()) {
            std::function<void()> undo = std::move(undos_.back());
            undos_.pop_back();
            undo();
        }
    }

private:
    std::vector<std::function<void()>> undos_;
};

// What the compositor at WAYLAND_DISPLAY offers the wallpaper, as the view's layer finds out.
appkit::live::WaylandAnswer probeWayland() {
    using appkit::live::WaylandDesktop;
    switch (mtk::live::probeWaylandBackground()) {
        case mtk::live::WaylandBackgroundSupport::noCompositor: return {false, WaylandDesktop::none};
        case mtk::live::WaylandBackgroundSupport::unknown: return {true, WaylandDesktop::none};
        case mtk::live::WaylandBackgroundSupport::noLayerShell: return {true, WaylandDesktop::withoutLayerShell};
        case mtk::live::WaylandBackgroundSupport::available: return {true, WaylandDesktop::withLayerShell};
        case mtk::live::WaylandBackgroundSupport::silent:
            return {false, WaylandDesktop::none, mtk::live::WAYLAND_ANSWER_SECONDS};
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    sys::catchQuitSignals();
    const app::CommandLine commandLine = app::parseCommandLine(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    switch (commandLine.action) {
        case app::CommandLine::Action::help: std::fputs(app::usageText().c_str(), stdout); return 0;
        case app::CommandLine::Action::error: {
            say("%s", commandLine.error.c_str());
            // The usage's first line; the rest is what --help shows.
            const std::string usage = app::usageText();
            say("%s (--help says more)", usage.substr(0, usage.find('\n')).c_str());
            return 2;
        }
        case app::CommandLine::Action::version:
        case app::CommandLine::Action::run: break;
    }
#ifdef VELTORA_BUNDLE_DIR
    const std::filesystem::path buildTreeBundle = VELTORA_BUNDLE_DIR;
#else
    const std::filesystem::path buildTreeBundle = app::BundleResources::root();
#endif
    const std::filesystem::path bundleRoot =
        app::locateBundle(commandLine.bundle, app::runningExecutable(argv[0]), APPLICATION_ID, buildTreeBundle);
    if (!app::isBundle(bundleRoot)) {
        say("no bundle in %s (build the 'bundle' target or pass --bundle DIR)", bundleRoot.c_str());
        return 1;
    }
    std::map<std::string, std::string> bundleValues;
    try {
        bundleValues = app::readBundleInfo(bundleRoot);
    } catch (const std::exception& error) {
        // The values then fall back as the About window says; the wallpaper still runs.
        say("%s", error.what());
    }
    auto bundleValue = [&bundleValues](const std::string& key, const char* fallback) {
        auto it = bundleValues.find(key);
        return it == bundleValues.end() ? std::string(fallback) : it->second;
    };
    if (commandLine.action == app::CommandLine::Action::version) {
        std::printf("%s %s (%s)\n", bundleValue(sys::BUNDLE_NAME_KEY, APPLICATION_NAME).c_str(),
                    bundleValue(sys::BUNDLE_SHORT_VERSION_KEY, "Unknown").c_str(),
                    bundleValue(sys::BUNDLE_VERSION_KEY, "Unknown").c_str());
        return 0;
    }
    if (!app::displayIsConfigured()) {
        say("no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)");
        return 1;
    }

    // Qt aborts when it finds no display: say which one is missing instead.
    const appkit::live::QtPlatformChoice platform = appkit::live::chooseQtPlatform(probeWayland);
    if (platform.unreachable) {
        say("%s", platform.unreachable->c_str());
        return 1;
    }
    if (platform.note) say("%s", platform.note->c_str());
    const appkit::live::WaylandDesktop desktop = platform.desktop;
    appkit::live::endOnDisplayLoss(sys::programName());
    // Qt's own lines after the program's name too.
    qSetMessagePattern(QString::fromUtf8(sys::programName()) + ": %{if-category}%{category}: %{endif}%{message}");
    mtk::live::setCompositorLossHandler([] {
        const char* display = std::getenv("WAYLAND_DISPLAY");
        appkit::live::displayWentAway(display && *display ? display : "wayland-0");
    });
    std::optional<appkit::live::ApplicationStart> starting(std::in_place);
    QApplication application(argc, argv);
    starting.reset();
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(APPLICATION_NAME);
    QGuiApplication::setDesktopFileName(APPLICATION_ID);  // the launcher and icon share the id
    quitOnSignals(&application);

    // One wallpaper per user and display: another X session, or a test on a private server, runs its own.
    sys::InstanceClaim instance = sys::InstanceClaim::claim(
        APPLICATION_ID, sys::instanceKeyFromEnvironment(QGuiApplication::platformName().startsWith("wayland")),
        sys::privatePlacesFromEnvironment());
    if (std::optional<int> status = handOverUnlessInstance(instance)) return *status;
    // Listening at once: a start from now on hands over, and its request waits for the event loop.
    sys::InstanceServer reopenServer;
    sys::removeAtAbruptEnd(instance.socketPath(), [&] {
        if (std::string error; !reopenServer.listen(instance.socketPath(), error)) {
            say("a second launch cannot reach this one: %s", error.c_str());
        }
    });

    app::BundleResources::setRoot(bundleRoot);
    QApplication::setWindowIcon(applicationIcon(app::iconThemeFolder(bundleRoot)));
    mtl::setDefaultLibraryDirectory((bundleRoot / "shaders").string());

    sys::live::LiveOptions options;
    options.applicationId = APPLICATION_ID;
    options.applicationName = APPLICATION_NAME;
    options.iconName = APPLICATION_ID;
    options.comment = VELTORA_APPLICATION_COMMENT;
    PlatformInstalls installs;
    std::shared_ptr<sys::System> system = sys::live::createSystem(options);
    sys::install(system.get());
    installs.add([system] { sys::install(nullptr); });
    sys::BundleInfo& bundle = sys::mainBundle();
    bundle.setInfoValue(sys::BUNDLE_NAME_KEY, bundleValue(sys::BUNDLE_NAME_KEY, APPLICATION_NAME));
    for (const std::string& key : {sys::BUNDLE_SHORT_VERSION_KEY, sys::BUNDLE_VERSION_KEY}) {
        if (auto it = bundleValues.find(key); it != bundleValues.end()) bundle.setInfoValue(key, it->second);
    }
    bundle.setBundleIdentifier(bundleValue("CFBundleIdentifier", BUNDLE_IDENTIFIER));

    try {
        defaults::installStandardJsonFileStore(APPLICATION_ID);
    } catch (const std::exception& error) {
        // Settings then live for this run only; say so rather than lose the wallpaper.
        say("settings are not kept: %s", error.what());
    }

    installs.add([backend = appkit::live::LiveBackend::install()] { appkit::installBackend(nullptr); });
    app::setRenderQualityOverride(commandLine.quality);
    // The scene's view is a window-backed view; without OpenGL 4.5 there is nothing to draw on.
    const mtk::live::WaylandLayer layer = commandLine.layer == app::CommandLine::Layer::bottom
                                              ? mtk::live::WaylandLayer::bottom
                                              : mtk::live::WaylandLayer::background;
    auto backgroundHost = std::make_shared<std::shared_ptr<ViewBackgroundHost>>();
    app::setMTKViewFactory([desktop, layer, backgroundHost]() -> std::shared_ptr<mtk::MTKView> {
        std::string error;
        std::shared_ptr<mtk::live::LiveMTKView> view;
        if (desktop == appkit::live::WaylandDesktop::withLayerShell) {
            view = mtk::live::LiveMTKView::createOnWaylandBackground(&error, layer);
            if (view) {
                *backgroundHost = std::make_shared<ViewBackgroundHost>(view);
                appkit::live::setBackgroundSurfaceHost(*backgroundHost);
            } else {
                say("%s: the wallpaper is an ordinary window", error.c_str());
            }
        }
        if (!view) view = mtk::live::LiveMTKView::create(&error);
        if (!view) {
            say("GPU not available: %s", error.c_str());
            sys::endAbruptly(EXIT_FAILURE);
        }
        if (view->device()) {
            const bool light = app::resolveQuality(app::renderQualityChoice(), *view->device()) == app::RenderQuality::light;
            if (view->device()->isSoftwareRenderer()) {
                sys::sayOnce("renderer", "the OpenGL renderer is a software rasteriser (" + view->device()->name() +
                                             "): the wallpaper is drawn on the CPU, " +
                                             (light ? "with the light pipeline (one sample; --quality full for four)"
                                                    : "with the full pipeline as asked, and costs much CPU time"));
            } else if (light) {
                sys::sayOnce("renderer", "drawn with the light pipeline (one sample), as asked");
            }
        }
        return view;
    });
    // A further display's view shares the first's context and device.
    app::setSharingMTKViewFactory([backgroundHost](const std::shared_ptr<mtk::MTKView>& first) -> std::shared_ptr<mtk::MTKView> {
        std::string error;
        auto view = mtk::live::LiveMTKView::createSharing(std::dynamic_pointer_cast<mtk::live::LiveMTKView>(first), &error);
        if (!view) sys::sayOnce("further display", "a further display cannot be drawn: " + error);
        if (view && view->isOnWaylandBackground() && *backgroundHost) (*backgroundHost)->add(view);
        return view;
    });
    installs.add([] {
        appkit::live::setBackgroundSurfaceHost(nullptr);
        app::setSharingMTKViewFactory({});
        app::setMTKViewFactory({});
    });

    app::SettingsWindows settingsWindows(bundle, sys::loginItem());
    app::AppMain appMain({[&bundle](app::AppState&) { return makeAboutWindow(bundle); },
                          [&settingsWindows](app::AppState&) { settingsWindows.showSettings(); }});

    std::optional<QSocketNotifier> reopenRequests;
    if (reopenServer.descriptor() >= 0) {
        reopenRequests.emplace(reopenServer.descriptor(), QSocketNotifier::Read);
        QObject::connect(&*reopenRequests, &QSocketNotifier::activated, [&] {
            if (reopenServer.serve() > 0) appMain.appDelegate.applicationShouldHandleReopen(false);
        });
    }

    // The renderer goes first, while the view's window and context still exist.
    const auto releaseRenderer = [] {
        std::shared_ptr<app::AppState> state = app::AppState::sharedIfMade();
        if (!state) return;
        app::MetalView<app::VeltoraRenderer>& metalView = state->contentView.metalView;
        if (auto* live = dynamic_cast<mtk::live::LiveMTKView*>(metalView.metalView.get())) live->makeCurrent();
        metalView.metalView->setDelegate(nullptr);
        metalView.renderer->reset();
    };
    QObject::connect(&application, &QCoreApplication::aboutToQuit, releaseRenderer);

    appMain.launch();
    // The state lives until the process ends; let it go while the layers it uses still exist.
    installs.add([] { app::AppState::releaseShared(); });
    installs.add(releaseRenderer);
    const int status = QApplication::exec();
    sys::teardown(status);  // bounded: a teardown that hangs still ends
    installs.uninstall();
    reopenRequests.reset();
    sys::removeAtAbruptEnd({}, [&] { reopenServer.close(); });
    return status;
}
