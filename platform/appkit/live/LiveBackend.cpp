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

namespace appkit::live {

struct DesktopRegistry;

struct LiveBackend::Impl {
    QObject context;
    std::shared_ptr<DesktopRegistry> desktops;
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

void sendToRoot(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type, std::array<std::uint32_t, 5> data) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    for (std::size_t i = 0; i < 5; ++i) event.data.data32[i] = data[i];
    xcb_send_event(c, 0, firstRoot(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

// The workspace the user is on, when a window manager says.
std::optional<std::uint32_t> currentDesktop(xcb_connection_t* c) {
    return valueOf(c, firstRoot(c), internAtom(c, "_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL);
}

constexpr int QT_XCB_WM_WINDOW_TYPE_DESKTOP = 0x2;
constexpr std::uint32_t ALL_DESKTOPS = 0xFFFFFFFF;
// More restacks than this in a second: another program keeps its own window at the bottom.
constexpr int MOST_RESTACKS_PER_SECOND = 20;

DesktopPlacement currentPlacement() {
    xcb_connection_t* c = qtXcbConnection();
    return c ? desktopPlacementFor(readWindowManager(c)) : DesktopPlacement::desktopType;
}

// Runs a callback at a window's next exposure after it was armed.
class ExposeWatcher final : public QObject {
public:
    explicit ExposeWatcher(std::function<void()> onExpose) : onExpose_(std::move(onExpose)) {}
    bool armed = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (armed && event->type() == QEvent::Expose) {
            armed = false;
            onExpose_();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onExpose_;
};

class LiveWindowPeer;

}  // namespace

// The windows the root watcher speaks to; each peer is in it for its life.
struct DesktopRegistry {
    std::vector<LiveWindowPeer*> peers;
    std::unique_ptr<RootWatcher> watcher;
};

namespace {

class LiveWindowPeer final : public WindowPeer {
public:
    explicit LiveWindowPeer(std::shared_ptr<DesktopRegistry> desktops)
        : widget_(new QWidget), desktops_(std::move(desktops)) {
        if (desktops_) desktops_->peers.push_back(this);
        widget_->setAttribute(Qt::WA_DeleteOnClose, false);
        widget_->setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(widget_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    ~LiveWindowPeer() override {
        if (desktops_) std::erase(desktops_->peers, this);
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
                show(w);
                if (w.canBecomeKeyWindow() && !(widget_->windowFlags() & Qt::WindowDoesNotAcceptFocus)) widget_->activateWindow();
                break;
            case WindowChange::orderBack:
                if (!isDesktop(w)) {
                    orderFrontLater(false);
                    break;
                }
                show(w);
                widget_->lower();
                break;
            case WindowChange::orderOut:
            case WindowChange::close:
                leaveBackground();
                widget_->hide();
                break;
            case WindowChange::restorable:
            case WindowChange::canHide:
            case WindowChange::displaysWhenScreenProfileChanges:
            case WindowChange::snapshotRestoration: break;  // no counterpart on X11
        }
    }

    // mutter asks for attention for a desktop window it maps without focus, at any time after the
    // map: it is taken off whenever it appears.
    void stateChanged() {
        if (!owner_ || !widget_ || !widget_->isVisible() || !isDesktop(*owner_) || background_ ||
            placement_ != DesktopPlacement::desktopType) {
            return;
        }
        xcb_connection_t* c = qtXcbConnection();
        if (c == nullptr) return;
        const auto window = static_cast<xcb_window_t>(widget_->winId());
        const xcb_atom_t state = internAtom(c, "_NET_WM_STATE"), attention = internAtom(c, "_NET_WM_STATE_DEMANDS_ATTENTION");
        const std::vector<xcb_atom_t> states = atomsOf(c, window, state);
        if (std::find(states.begin(), states.end(), attention) == states.end()) return;
        sendToRoot(c, window, state, {0, attention, 0, 1, 0});
        xcb_flush(c);
    }

    // A new manager took the screen: it may want the other placement, and it knows none of the
    // states the last one was asked for.
    void managerChanged() {
        if (!owner_ || !widget_ || !widget_->isVisible() || !isDesktop(*owner_) || background_) return;
        xcb_connection_t* c = qtXcbConnection();
        if (c == nullptr) return;
        // A manager that holds the selection but has not yet named itself and what it supports
        // is still starting (jwm restarts so when the monitors change): its placement is decided
        // once it has.
        const WindowManagerInfo manager = readWindowManager(c);
        const bool known = !manager.running || (!manager.name.empty() && !manager.supported.empty());
        const DesktopPlacement now = known ? desktopPlacementFor(manager) : placement_;
        if (now != placement_) {
            widget_->hide();
            placement_ = now;
            applyFlags(*owner_);
            map(*owner_);
        } else if (placement_ == DesktopPlacement::desktopType) {
            // A restarting manager places the windows it takes on by its own rules (jwm restarts
            // when the monitors change, after the window was given its new frame).
            askWindowManager(*owner_, true);
            askForFrame(*owner_);
        }
    }

    void restack() {
        if (!owner_ || !widget_ || !widget_->isVisible() || !isDesktop(*owner_)) return;
        if (placement_ != DesktopPlacement::unmanaged) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - restackSecond_ > std::chrono::seconds(1)) {
            restackSecond_ = now;
            restacks_ = 0;
        }
        if (restacks_ > MOST_RESTACKS_PER_SECOND) return;
        if (keepAtBottom(qtXcbConnection(), static_cast<xcb_window_t>(widget_->winId())) &&
            ++restacks_ > MOST_RESTACKS_PER_SECOND) {
            std::fputs("appkit: another window keeps going below the wallpaper; it is left there for a second\n", stderr);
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
        widget_->setGeometry(r);
        if (background_) enterBackground(w);
        // Some managers put their defaults over a desktop window they move (jwm makes it sticky
        // when the screens change): every placement asks for the states again.
        applyWorkspaces(w);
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
            flags |= Qt::FramelessWindowHint | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus |
                     Qt::WindowStaysOnBottomHint;
            if (placement_ == DesktopPlacement::unmanaged) flags |= Qt::X11BypassWindowManagerHint;
        } else {
            if (w.styleMask() == StyleMask::borderless) {
                flags |= Qt::FramelessWindowHint;
            } else {
                flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
                if (w.styleMask() & StyleMask::closable) flags |= Qt::WindowCloseButtonHint;
                if (w.styleMask() & StyleMask::miniaturizable) flags |= Qt::WindowMinimizeButtonHint;
                if (w.styleMask() & StyleMask::resizable) flags |= Qt::WindowMaximizeButtonHint;
            }
            if (w.level() > NSNormalWindowLevel) flags |= Qt::WindowStaysOnTopHint;
            if (w.ignoresMouseEvents()) flags |= Qt::WindowTransparentForInput;
        }
        widget_->setAttribute(Qt::WA_X11NetWmWindowTypeDesktop, isDesktop(w));
        widget_->setAttribute(Qt::WA_ShowWithoutActivating, isDesktop(w));
        if (QWindow* handle = widget_->windowHandle()) {
            handle->setProperty("_q_xcb_wm_window_type", isDesktop(w) ? QT_XCB_WM_WINDOW_TYPE_DESKTOP : 0);
        }
        if (flags != widget_->windowFlags()) {
            bool visible = widget_->isVisible();
            widget_->setWindowFlags(flags);  // hides the widget
            if (visible) map(w);
        }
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
            if (isDesktop(w)) placement_ = currentPlacement();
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

    // Every map of a desktop-level window carries its whole state: a window manager drops the
    // state of a withdrawn window, and Qt only brings back the states it knows of.
    void map(const Window& w) {
        if (isDesktop(w)) {
            // The manager may have changed while the window was off screen.
            if (const DesktopPlacement now = currentPlacement(); now != placement_) {
                placement_ = now;
                applyFlags(w);
            }
            if (desktops_ && desktops_->watcher) desktops_->watcher->start();
            writeStateBeforeMap(w);
        }
        const bool unmanaged = isDesktop(w) && placement_ == DesktopPlacement::unmanaged;
        if (unmanaged) keepAtBottom(qtXcbConnection(), static_cast<xcb_window_t>(widget_->winId()));
        widget_->show();
        if (unmanaged) keepAtBottom(qtXcbConnection(), static_cast<xcb_window_t>(widget_->winId()));
        if (!isDesktop(w) || unmanaged) return;
        // A manager that handled the last unmap after the write above has erased it again, and
        // some put their own defaults over it: ask now, and again once the window is on screen,
        // when the manager has certainly taken it on.
        askWindowManager(w);
        if (QWindow* handle = widget_->windowHandle()) {
            if (!exposeWatcher_) {
                exposeWatcher_ = std::make_unique<ExposeWatcher>([this] {
                    if (!owner_ || !widget_ || !widget_->isVisible() || !isDesktop(*owner_)) return;
                    askWindowManager(*owner_);
                    askForFrame(*owner_);
                });
                handle->installEventFilter(exposeWatcher_.get());
            }
            exposeWatcher_->armed = true;
        }
    }

    void applyWorkspaces(const Window& w) {
        if (isDesktop(w) && widget_->isVisible() && placement_ == DesktopPlacement::desktopType) askWindowManager(w);
    }

    // Some managers keep a new window out of their panels' room (icewm stops it at its taskbar)
    // but let it be moved there once it is on screen.
    void askForFrame(const Window& w) {
        xcb_connection_t* c = qtXcbConnection();
        if (c == nullptr) return;
        const QRect r = coordinates().toQt(w.frame());
        const std::uint32_t values[] = {static_cast<std::uint32_t>(r.x()), static_cast<std::uint32_t>(r.y()),
                                        static_cast<std::uint32_t>(r.width()), static_cast<std::uint32_t>(r.height())};
        xcb_configure_window(c, static_cast<xcb_window_t>(widget_->winId()),
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                             values);
        xcb_flush(c);
    }

    // The whole list, DEMANDS_ATTENTION off: mutter sets it on a window it maps without focus
    // over the focused one, which every desktop window is.
    static constexpr std::size_t STATE_COUNT = 5;
    struct States {
        xcb_atom_t atoms[STATE_COUNT];
        bool on[STATE_COUNT];
        xcb_atom_t state, wmDesktop;
        std::optional<std::uint32_t> desktop;  // none: leave the choice to the manager
    };

    // `sameWorkspace`: the one the window was put on when mapped, not the one the user is on now.
    States statesOf(xcb_connection_t* c, const Window& w, bool sameWorkspace = false) {
        const bool sticky = joinsAllSpaces(w);
        States s{{internAtom(c, "_NET_WM_STATE_BELOW"), internAtom(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                  internAtom(c, "_NET_WM_STATE_SKIP_PAGER"), internAtom(c, "_NET_WM_STATE_STICKY"),
                  internAtom(c, "_NET_WM_STATE_DEMANDS_ATTENTION")},
                 {true, true, true, sticky, false}, internAtom(c, "_NET_WM_STATE"), internAtom(c, "_NET_WM_DESKTOP"), std::nullopt};
        s.desktop = sticky ? std::optional<std::uint32_t>(ALL_DESKTOPS)
                           : (sameWorkspace && workspace_ ? workspace_ : currentDesktop(c));
        return s;
    }

    void writeStateBeforeMap(const Window& w) {
        xcb_connection_t* c = qtXcbConnection();
        if (c == nullptr || !widget_->testAttribute(Qt::WA_WState_Created)) return;
        auto window = static_cast<xcb_window_t>(widget_->winId());
        const States s = statesOf(c, w);
        workspace_ = s.desktop;
        // Before mapping the property is ours; Qt merges its own states into it on show.
        std::vector<xcb_atom_t> atoms;
        for (std::size_t i = 0; i < STATE_COUNT; ++i) {
            if (s.on[i]) atoms.push_back(s.atoms[i]);
        }
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, s.state, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(atoms.size()), atoms.data());
        // Qt reads its window-type property when the native window is made, which for a widget is
        // before we can reach its QWindow: write the type it would have written.
        xcb_atom_t type = internAtom(c, "_NET_WM_WINDOW_TYPE_DESKTOP");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, internAtom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                            &type);
        if (s.desktop) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, s.wmDesktop, XCB_ATOM_CARDINAL, 32, 1, &*s.desktop);
        } else {
            xcb_delete_property(c, window, s.wmDesktop);
        }
        xcb_flush(c);
    }

    // A mapped window's state belongs to the window manager: ask it by client message.
    void askWindowManager(const Window& w, bool sameWorkspace = false) {
        xcb_connection_t* c = qtXcbConnection();
        if (c == nullptr || !widget_->testAttribute(Qt::WA_WState_Created)) return;
        auto window = static_cast<xcb_window_t>(widget_->winId());
        const States s = statesOf(c, w, sameWorkspace);
        if (s.desktop) sendToRoot(c, window, s.wmDesktop, {*s.desktop, 1, 0, 0, 0});
        for (std::size_t i = 0; i < STATE_COUNT; ++i) sendToRoot(c, window, s.state, {s.on[i] ? 1u : 0u, s.atoms[i], 0, 1, 0});
        xcb_flush(c);
    }

    QPointer<QWidget> widget_;
    QPointer<QWidget> content_;
    const Window* owner_ = nullptr;  // the window this peer mirrors, which owns it
    bool frontPending_ = false;
    bool frontRequested_ = false;  // the pending order: to the front (key), or to the back
    std::unique_ptr<ExposeWatcher> exposeWatcher_;
    std::shared_ptr<BackgroundSurfaceHost> background_;
    std::shared_ptr<DesktopRegistry> desktops_;
    DesktopPlacement placement_ = DesktopPlacement::desktopType;
    std::optional<std::uint32_t> workspace_;  // asked for at the last map
    std::chrono::steady_clock::time_point restackSecond_;
    int restacks_ = 0;
};

QIcon iconFor(const StatusBarButton& button) {
    QIcon icon;
    const Image& image = button.image();
    if (button.appearsDisabled() && !image.disabledPath.empty()) {
        icon = QIcon(QString::fromStdString(image.disabledPath));
        if (!icon.isNull()) return icon;
    }
    if (!image.path.empty()) icon = QIcon(QString::fromStdString(image.path));
    if (icon.isNull()) {
        // No image file: a plain round mark, so the item can still be found and clicked.
        QPixmap pixmap(22, 22);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(230, 230, 230));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(3, 3, 16, 16);
        painter.end();
        icon = QIcon(pixmap);
    }
    if (button.appearsDisabled()) icon = QIcon(icon.pixmap(QSize(22, 22), QIcon::Disabled));
    return icon;
}

void fillMenu(QMenu* native, Menu& menu) {
    native->clear();
    for (const auto& item : menu.items()) {
        if (item->isHidden()) continue;
        if (item->isSeparatorItem()) {
            native->addSeparator();
            continue;
        }
        if (item->submenu()) {
            fillMenu(native->addMenu(QString::fromStdString(item->title())), *item->submenu());
            continue;
        }
        QAction* action = native->addAction(QString::fromStdString(item->title()));
        if (!item->keyEquivalent().empty()) {
            action->setShortcut(QKeySequence(QStringLiteral("Ctrl+") + QString::fromStdString(item->keyEquivalent()).toUpper()));
            action->setShortcutVisibleInContextMenu(true);
        }
        action->setEnabled(item->isEnabled());
        action->setCheckable(item->state() != 0);
        action->setChecked(item->state() != 0);
        std::weak_ptr<MenuItem> weak = item;
        QObject::connect(action, &QAction::triggered, action, [weak] {
            auto strong = weak.lock();
            if (!strong || strong->menu() == nullptr) return;
            Menu* owner = strong->menu();
            owner->performActionForItemAtIndex(owner->indexOfItem(*strong));
        });
    }
}

class LiveStatusItemPeer final : public StatusItemPeer {
public:
    explicit LiveStatusItemPeer(StatusItem& item) : item_(item), menu_(new QMenu) {
        QObject::connect(menu_, &QMenu::aboutToShow, menu_, [this] {
            if (auto m = item_.menu()) {
                m->open();
                fillMenu(menu_, *m);
            }
        });
        QObject::connect(menu_, &QMenu::aboutToHide, menu_, [this] {
            if (auto m = item_.menu()) m->close();
        });
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            tray_ = new QSystemTrayIcon;
            tray_->setContextMenu(menu_);
            // A left click opens the same menu, as the status bar does.
            QObject::connect(tray_, &QSystemTrayIcon::activated, menu_, [this](QSystemTrayIcon::ActivationReason r) {
                if (r == QSystemTrayIcon::Trigger) menu_->popup(QCursor::pos());
            });
        } else {
            static bool told = false;
            if (!told) {
                told = true;
                std::fputs("appkit: no system tray is available; the status item is not shown\n", stderr);
            }
        }
    }
    ~LiveStatusItemPeer() override {
        delete tray_.data();
        delete menu_.data();
    }

    void update(const StatusItem& item) override {
        if (!tray_) return;
        if (const StatusBarButton* button = item.button()) {
            tray_->setIcon(iconFor(*button));
            tray_->setToolTip(QString::fromStdString(button->accessibilityTitle()));
        }
        tray_->setVisible(item.isVisible() && !item.isRemoved());
    }

    QMenu* menu() const { return menu_; }

private:
    StatusItem& item_;
    QPointer<QMenu> menu_;
    QPointer<QSystemTrayIcon> tray_;
};

}  // namespace

LiveBackend::LiveBackend() : impl_(std::make_unique<Impl>()) {}

LiveBackend::~LiveBackend() = default;

std::shared_ptr<LiveBackend> LiveBackend::install() {
    std::shared_ptr<LiveBackend> backend(new LiveBackend);
    Impl* impl = backend->impl_.get();
    impl->desktops = std::make_shared<DesktopRegistry>();
    const auto each = [weak = std::weak_ptr<DesktopRegistry>(impl->desktops)](void (LiveWindowPeer::*call)()) {
        if (auto desktops = weak.lock()) {
            for (LiveWindowPeer* peer : std::vector<LiveWindowPeer*>(desktops->peers)) (peer->*call)();
        }
    };
    impl->desktops->watcher = std::make_unique<RootWatcher>([each] { each(&LiveWindowPeer::managerChanged); },
                                                            [each] { each(&LiveWindowPeer::restack); },
                                                            [each] { each(&LiveWindowPeer::stateChanged); });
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
    auto peer = std::make_unique<LiveWindowPeer>(impl_->desktops);
    // The style and the place the window was made with: a titled window is first put where its
    // maker said, not where the manager would choose.
    peer->apply(window, WindowChange::styleMask);
    peer->apply(window, WindowChange::frame);
    return peer;
}

std::unique_ptr<StatusItemPeer> LiveBackend::makeStatusItemPeer(StatusItem& item) {
    return std::make_unique<LiveStatusItemPeer>(item);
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
    auto* peer = dynamic_cast<LiveStatusItemPeer*>(&item.peer());
    return peer ? peer->menu() : nullptr;
}

}  // namespace appkit::live
