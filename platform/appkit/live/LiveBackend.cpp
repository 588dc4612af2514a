#include "platform/appkit/live/LiveBackend.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <QCursor>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <xcb/xcb.h>

#include "platform/appkit/Application.h"
#include "platform/appkit/live/BackgroundSurface.h"
#include "platform/appkit/live/DesktopStacking.h"
#include "platform/appkit/live/LiveScreens.h"
#include "platform/appkit/live/LiveStatusItem.h"
#include "platform/appkit/live/X11DesktopWindow.h"

namespace appkit::live {

struct LiveBackend::Impl {
    QObject context;
    std::shared_ptr<RootWatcher> watcher;
    std::map<QString, std::uint32_t> numbers;
    std::vector<std::shared_ptr<const Screen>> screens;
    bool screensValid = false;
    bool changePending = false;

    void rebuild() {
        screens.clear();
        for (auto& d : describeScreens(QGuiApplication::primaryScreen(), QGuiApplication::screens(), numbers)) {
            screens.push_back(std::make_shared<const Screen>(std::move(d)));
        }
        screensValid = true;
    }

    // Several Qt signals arrive for one reconfiguration: announce it once, after they settle.
    void screensChanged() {
        screensValid = false;
        if (changePending) return;
        changePending = true;
        QTimer::singleShot(0, &context, [this] {
            changePending = false;
            screensValid = false;
            postScreenParametersDidChange();
        });
    }

    void watch(QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, &context, [this] { screensChanged(); });
        QObject::connect(screen, &QScreen::availableGeometryChanged, &context, [this] { screensChanged(); });
    }
};

namespace {

// The first screen is the primary one, as describeScreens orders them.
FlippedCoordinates coordinates() {
    QScreen* first = QGuiApplication::primaryScreen();
    return FlippedCoordinates(first ? first->geometry() : QRect());
}

constexpr int QT_XCB_WM_WINDOW_TYPE_DESKTOP = 0x2;

// Whether another of the program's shown windows is kept above ordinary ones (Settings is).
bool anotherWindowKeptAbove(const QWidget* window) {
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = other->windowType();
        if (other != window && other->isVisible() && (type == Qt::Window || type == Qt::Dialog) &&
            (other->windowFlags() & Qt::WindowStaysOnTopHint)) {
            return true;
        }
    }
    return false;
}


class LiveWindowPeer final : public WindowPeer {
public:
    explicit LiveWindowPeer(std::shared_ptr<RootWatcher> watcher)
        : widget_(new QWidget), desktop_(widget_, std::move(watcher), [this] { replaceDesktop(); }) {
        widget_->setAttribute(Qt::WA_DeleteOnClose, false);
        widget_->setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(widget_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    ~LiveWindowPeer() override {
        leaveBackground();
        // The hosted widget belongs to its view, which may outlive this window.
        if (content_) content_->setParent(nullptr);
        delete widget_.data();
    }

    QWidget* widget() const { return widget_; }

    void apply(const Window& w, WindowChange change) override {
        if (!widget_) return;
        owner_ = &w;
        switch (change) {
            case WindowChange::frame: applyFrame(w); break;
            case WindowChange::styleMask:
                applySizeLimits(w, widget_->size());
                applyFlags(w);
                break;
            case WindowChange::level:
            case WindowChange::ignoresMouseEvents: applyFlags(w); break;
            case WindowChange::collectionBehavior: applyWorkspaces(w); break;
            case WindowChange::opaque:
            case WindowChange::backgroundColor: applyBackground(w); break;
            case WindowChange::identifier: widget_->setObjectName(QString::fromStdString(w.identifier())); break;
            case WindowChange::title: widget_->setWindowTitle(QString::fromStdString(w.title())); break;
            case WindowChange::contentView: applyContent(w); break;
            case WindowChange::contentHidden:
                if (content_) content_->setVisible(!(w.contentView() && w.contentView()->isHidden()));
                break;
            case WindowChange::makeKeyAndOrderFront:
                if (!isDesktop(w)) {
                    orderFrontLater(true);
                    break;
                }
                // Never raised: a desktop window raised would ask a manager to stack it over the
                // focused window (mutter then asks for attention), and an unmanaged one goes on top.
                showDesktopLater(false);
                break;
            case WindowChange::orderBack:
                if (!isDesktop(w)) {
                    orderFrontLater(false);
                    break;
                }
                showDesktopLater(true);
                break;
            case WindowChange::orderOut:
            case WindowChange::close:
                leaveBackground();
                desktop_.unmapped();
                widget_->hide();
                break;
            case WindowChange::restorable:
            case WindowChange::canHide:
            case WindowChange::displaysWhenScreenProfileChanges:
            case WindowChange::snapshotRestoration: break;  // no counterpart on X11
        }
    }

private:
    static bool isDesktop(const Window& w) { return w.level() == windowLevelForKey(WindowLevelKey::desktop); }
    static bool joinsAllSpaces(const Window& w) {
        return (w.collectionBehavior() & CollectionBehavior::canJoinAllSpaces) != 0;
    }

    void applyFrame(const Window& w) {
        QRect r = coordinates().toQt(w.frame());
        applySizeLimits(w, r.size());
        // A desktop window on screen is put in place in device pixels by its rules, not by the
        // toolkit's logical geometry.
        if (!isDesktop(w) || !desktop_.holdsFrame()) widget_->setGeometry(r);
        if (background_) enterBackground(w);
        applyWorkspaces(w);
    }

    // The new manager wants the other kind of desktop window.
    void replaceDesktop() {
        if (!owner_ || !widget_) return;
        desktop_.unmapped();
        widget_->hide();
        applyFlags(*owner_);
        map(*owner_);
    }

    // A desktop window the background host takes is never a toolkit window on screen.
    void enterBackground(const Window& w) {
        background_ = backgroundSurfaceHost();
        if (background_) background_->show(content_.data(), backgroundPlacementFor(w.frame()));
    }

    void leaveBackground() {
        if (auto host = std::exchange(background_, nullptr)) host->hide(content_.data());
    }

    // A titled window without the resizable flag keeps its size.
    void applySizeLimits(const Window& w, QSize size) {
        if ((w.styleMask() & StyleMask::titled) != 0 && (w.styleMask() & StyleMask::resizable) == 0) {
            widget_->setFixedSize(size);
        } else {
            widget_->setMinimumSize(0, 0);
            widget_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
    }

    void applyFlags(const Window& w) {
        Qt::WindowFlags flags = Qt::Window;
        if (isDesktop(w)) {
            flags |= Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnBottomHint;
            if (!desktop_.forwardsPointer()) flags |= Qt::WindowTransparentForInput;
            if (desktop_.placement() == DesktopPlacement::unmanaged) flags |= Qt::X11BypassWindowManagerHint;
        } else {
            if (w.styleMask() == StyleMask::borderless) {
                flags |= Qt::FramelessWindowHint;
            } else {
                flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
                if (w.styleMask() & StyleMask::closable) flags |= Qt::WindowCloseButtonHint;
                if (w.styleMask() & StyleMask::miniaturizable) flags |= Qt::WindowMinimizeButtonHint;
                if (w.styleMask() & StyleMask::resizable) flags |= Qt::WindowMaximizeButtonHint;
            }
            if (w.level() > NSNormalWindowLevel || keptAboveForOthers_) flags |= Qt::WindowStaysOnTopHint;
            if (w.ignoresMouseEvents()) flags |= Qt::WindowTransparentForInput;
        }
        widget_->setAttribute(Qt::WA_X11NetWmWindowTypeDesktop, isDesktop(w));
        widget_->setAttribute(Qt::WA_ShowWithoutActivating, isDesktop(w));
        if (QWindow* handle = widget_->windowHandle()) {
            handle->setProperty("_q_xcb_wm_window_type", isDesktop(w) ? QT_XCB_WM_WINDOW_TYPE_DESKTOP : 0);
        }
        if (flags == widget_->windowFlags()) return;
        bool visible = widget_->isVisible();
        if (visible && (flags ^ widget_->windowFlags()) == Qt::WindowStaysOnTopHint) {
            // Only the keep-above hint changes: the shown window is told, and stays where it is.
            widget_->overrideWindowFlags(flags);
            widget_->windowHandle()->setFlags(flags);
            return;
        }
        widget_->setWindowFlags(flags);  // hides the widget
        if (visible) map(w);
    }

    void applyBackground(const Window& w) {
        Color c = w.backgroundColor();
        QPalette palette = widget_->palette();
        // An opaque window shows black where its clear background would let the desktop through.
        QColor colour = QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green),
                                         static_cast<float>(c.blue), w.isOpaque() ? 1.0f : static_cast<float>(c.alpha));
        palette.setColor(QPalette::Window, colour);
        widget_->setPalette(palette);
        widget_->setAttribute(Qt::WA_TranslucentBackground, !w.isOpaque() && c.alpha < 1);
    }

    void applyContent(const Window& w) {
        if (content_ && content_->parentWidget() == widget_) {
            widget_->layout()->removeWidget(content_);
            content_->setParent(nullptr);
        }
        content_ = nullptr;
        if (w.contentView()) {
            if (auto* native = static_cast<QWidget*>(w.contentView()->nativeWidget())) {
                content_ = native;
                widget_->layout()->addWidget(native);
                native->setVisible(!w.contentView()->isHidden());
            }
        }
    }

    void show(const Window& w) {
        if (isDesktop(w) && backgroundSurfaceHost()) {
            enterBackground(w);
            return;
        }
        if (!widget_->windowHandle() || !widget_->testAttribute(Qt::WA_WState_Created)) {
            if (isDesktop(w)) desktop_.readPlacement(false);
            applyFlags(w);
            widget_->winId();  // the native window, so its properties can be set before it is mapped
            applyFlags(w);
        }
        if (!widget_->isVisible()) map(w);
    }

    // An ordinary window ordered front is mapped when the event loop next runs: one closed again
    // before that (the About window the launch opens and closes) never reaches the screen, where
    // a manager that sees its map and unmap at once sometimes keeps it on screen (xfwm4).
    void orderFrontLater(bool front) {
        frontRequested_ = front;
        if (frontPending_) return;
        frontPending_ = true;
        QTimer::singleShot(0, widget_, [this] {
            frontPending_ = false;
            if (owner_ == nullptr || !owner_->isVisible() || isDesktop(*owner_)) return;
            if (frontRequested_) {
                // A window the user just opened is never under another of the program's: over one
                // kept above ordinary windows it is kept above too, where being raised puts it on top.
                keptAboveForOthers_ = anotherWindowKeptAbove(widget_);
                applyFlags(*owner_);
            }
            show(*owner_);
            if (!frontRequested_) {
                widget_->lower();
                return;
            }
            widget_->raise();
            if (owner_->canBecomeKeyWindow() && !(widget_->windowFlags() & Qt::WindowDoesNotAcceptFocus)) {
                widget_->activateWindow();
            }
        });
    }

    // A desktop window is mapped when the event loop next runs, with what its owner set up in
    // the same turn (the workspaces it joins): a manager reads the first map's states once.
    void showDesktopLater(bool lower) {
        desktopLowered_ = lower;
        if (desktopPending_) return;
        desktopPending_ = true;
        QTimer::singleShot(0, widget_, [this] {
            desktopPending_ = false;
            if (owner_ == nullptr || !owner_->isVisible() || !isDesktop(*owner_)) return;
            show(*owner_);
            if (desktopLowered_) widget_->lower();
        });
    }

    void map(const Window& w) {
        if (!isDesktop(w)) {
            widget_->show();
            return;
        }
        // What is written for this map must come after the manager is done with the last unmap.
        const auto later = [this] {
            if (owner_ != nullptr && owner_->isVisible() && isDesktop(*owner_) && !widget_->isVisible() && !background_) {
                mapDesktop(*owner_);
            }
        };
        if (desktop_.readyToMap(later)) mapDesktop(w);
    }

    void mapDesktop(const Window& w) {
        // The manager may have changed while the window was off screen.
        if (desktop_.readPlacement(false)) applyFlags(w);
        desktop_.want(coordinates().toQt(w.frame()), joinsAllSpaces(w));
        desktop_.beforeMap();
        widget_->show();
        desktop_.mapped();
    }

    void applyWorkspaces(const Window& w) {
        if (!isDesktop(w)) return;
        desktop_.want(coordinates().toQt(w.frame()), joinsAllSpaces(w));
        if (widget_->isVisible() && !background_) desktop_.changed();
    }

    QPointer<QWidget> widget_;
    QPointer<QWidget> content_;
    const Window* owner_ = nullptr;  // the window this peer mirrors, which owns it
    bool frontPending_ = false;
    bool frontRequested_ = false;  // the pending order: to the front (key), or to the back
    bool desktopPending_ = false;
    bool desktopLowered_ = false;  // the pending desktop map: ordered back
    bool keptAboveForOthers_ = false;  // ordered front over a window of the program kept above
    std::shared_ptr<BackgroundSurfaceHost> background_;
    X11DesktopWindow desktop_;
};

}  // namespace

LiveBackend::LiveBackend() : impl_(std::make_unique<Impl>()) {}

LiveBackend::~LiveBackend() = default;

std::shared_ptr<LiveBackend> LiveBackend::install() {
    std::shared_ptr<LiveBackend> backend(new LiveBackend);
    Impl* impl = backend->impl_.get();
    impl->watcher = std::make_shared<RootWatcher>();
    auto* app = qGuiApp;
    QObject::connect(app, &QGuiApplication::screenAdded, &impl->context, [impl](QScreen* s) {
        impl->watch(s);
        impl->screensChanged();
    });
    QObject::connect(app, &QGuiApplication::screenRemoved, &impl->context, [impl] { impl->screensChanged(); });
    QObject::connect(app, &QGuiApplication::primaryScreenChanged, &impl->context, [impl] { impl->screensChanged(); });
    for (QScreen* s : QGuiApplication::screens()) impl->watch(s);
    installBackend(backend);
    return backend;
}

std::vector<std::shared_ptr<const Screen>> LiveBackend::screens() {
    if (!impl_->screensValid) impl_->rebuild();
    return impl_->screens;
}

std::shared_ptr<const Screen> LiveBackend::mainScreen() {
    auto all = screens();
    return all.empty() ? nullptr : all.front();
}

std::unique_ptr<WindowPeer> LiveBackend::makeWindowPeer(Window& window) {
    auto peer = std::make_unique<LiveWindowPeer>(impl_->watcher);
    // The style and the place the window was made with: a titled window is first put where its
    // maker said, not where the manager would choose.
    peer->apply(window, WindowChange::styleMask);
    peer->apply(window, WindowChange::frame);
    return peer;
}

std::unique_ptr<StatusItemPeer> LiveBackend::makeStatusItemPeer(StatusItem& item) {
    return makeLiveStatusItemPeer(item, impl_->watcher);
}

bool LiveBackend::statusBarIsAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void LiveBackend::yieldActivation(const std::string&) {
    // X11 has no activation hand-over between applications; activating is enough.
}

void LiveBackend::activate() {
    for (Window* w : Application::shared().windows()) {
        auto* widget = static_cast<QWidget*>(nativeWidget(*w));
        if (widget && widget->isVisible() && w->canBecomeKeyWindow()) {
            widget->activateWindow();
            return;
        }
    }
}

void LiveBackend::terminate() { QCoreApplication::exit(0); }

void* LiveBackend::nativeWidget(const Window& window) {
    auto* peer = dynamic_cast<LiveWindowPeer*>(&window.peer());
    return peer ? peer->widget() : nullptr;
}

void* LiveBackend::nativeMenu(const StatusItem& item) {
    return liveStatusItemMenu(item.peer());
}

}  // namespace appkit::live
