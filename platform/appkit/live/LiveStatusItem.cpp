#include "platform/appkit/live/LiveStatusItem.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cstdio>

#include "platform/appkit/Menu.h"
#include "platform/appkit/live/DesktopStacking.h"
#include "platform/appkit/live/IconFile.h"
#include "platform/system/process/UserLine.h"

namespace appkit::live {

namespace {

QIcon iconFor(const StatusBarButton& button) {
    QIcon icon;
    const Image& image = button.image();
    if (button.appearsDisabled() && !image.disabledPath.empty()) {
        icon = iconFromFile(image.disabledPath);
        if (!icon.isNull()) return icon;
    }
    if (!image.path.empty()) icon = iconFromFile(image.path);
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

// The shortcut shown for a key equivalent: the command modifier is Ctrl here.
QKeySequence shortcutFor(const std::string& keyEquivalent) {
    return QKeySequence(QStringLiteral("Ctrl+") + QString::fromStdString(keyEquivalent).toUpper());
}

// The key equivalent a press stands for, written as menu items write theirs ("q", ","): one key
// with Ctrl alone; empty for any other press.
std::string keyEquivalentOf(const QKeyEvent& press) {
    if (press.isAutoRepeat() || (press.modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier) return {};
    const int key = press.key();
    if (key <= 0 || key >= Qt::Key_Escape) return {};  // from Escape on, keys print nothing
    return QKeySequence(key).toString(QKeySequence::PortableText).toLower().toStdString();
}

// What a click on the item does.
void perform(MenuItem& item) {
    if (Menu* owner = item.menu()) owner->performActionForItemAtIndex(owner->indexOfItem(item));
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
            action->setShortcut(shortcutFor(item->keyEquivalent()));
            action->setShortcutVisibleInContextMenu(true);
        }
        action->setEnabled(item->isEnabled());
        action->setCheckable(item->state() != 0);
        action->setChecked(item->state() != 0);
        std::weak_ptr<MenuItem> weak = item;
        QObject::connect(action, &QAction::triggered, action, [weak] {
            if (auto strong = weak.lock()) perform(*strong);
        });
    }
}

// Qt runs a context menu's shortcuts nowhere, not even while it is open. So every key press that
// reaches one of the program's windows (the open menu's among them) is offered to the menu
// first, as a menu bar's key equivalents are: a shortcut the menu shows works wherever the user
// is in the program, and runs the item a click would.
class KeyEquivalents final : public QObject {
public:
    KeyEquivalents(StatusItem& item, QMenu* native) : QObject(native), item_(item), native_(native) {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A press reaches its window before the widget inside: looked at there, it is looked at once.
        if (event->type() != QEvent::KeyPress || !watched->isWindowType()) return false;
        const std::string key = keyEquivalentOf(*static_cast<QKeyEvent*>(event));
        std::shared_ptr<Menu> menu = item_.menu();
        std::shared_ptr<MenuItem> chosen = menu && !key.empty() ? menu->itemWithKeyEquivalent(key) : nullptr;
        if (!chosen) return false;
        // As after a click: the menu closes, then the item runs.
        if (native_->isVisible()) native_->hide();
        perform(*chosen);
        return true;
    }

private:
    StatusItem& item_;
    QMenu* native_;
};

class LiveStatusItemPeer final : public StatusItemPeer, public X11EventListener {
public:
    LiveStatusItemPeer(StatusItem& item, std::shared_ptr<RootWatcher> watcher)
        : item_(item), menu_(new QMenu), watcher_(std::move(watcher)) {
        new KeyEquivalents(item_, menu_);
        QObject::connect(menu_, &QMenu::aboutToShow, menu_, [this] {
            if (auto m = item_.menu()) {
                m->open();
                fillMenu(menu_, *m);
            }
        });
        QObject::connect(menu_, &QMenu::aboutToHide, menu_, [this] {
            if (auto m = item_.menu()) m->close();
        });
        const bool available = QSystemTrayIcon::isSystemTrayAvailable();
        // On X11 a tray can come later; elsewhere Qt has no way to follow one.
        if (available || x11::qtXcbConnection() != nullptr) {
            tray_ = new QSystemTrayIcon;
            tray_->setContextMenu(menu_);
            // A left click opens the same menu, as the status bar does.
            QObject::connect(tray_, &QSystemTrayIcon::activated, menu_, [this](QSystemTrayIcon::ActivationReason r) {
                if (r == QSystemTrayIcon::Trigger) menu_->popup(QCursor::pos());
            });
        }
        if (!available) {
            sys::sayOnce("no tray", tray_ ? "no system tray is available; the status item is shown once one appears"
                               : "no system tray is available; the status item is not shown");
        }
        if (watcher_) {
            watcher_->add(this);
            watcher_->start();
        }
    }
    ~LiveStatusItemPeer() override {
        if (watcher_) watcher_->remove(this);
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

    // Qt embeds the icon in the tray it finds when the icon is shown: shown again, it goes into the
    // new one.
    void trayAppeared() override {
        if (!tray_ || !tray_->isVisible()) return;
        tray_->hide();
        tray_->show();
    }

    QMenu* menu() const { return menu_; }

private:
    StatusItem& item_;
    QPointer<QMenu> menu_;
    QPointer<QSystemTrayIcon> tray_;
    std::shared_ptr<RootWatcher> watcher_;
};

}  // namespace

std::unique_ptr<StatusItemPeer> makeLiveStatusItemPeer(StatusItem& item, std::shared_ptr<RootWatcher> watcher) {
    return std::make_unique<LiveStatusItemPeer>(item, std::move(watcher));
}

QMenu* liveStatusItemMenu(StatusItemPeer& peer) {
    auto* live = dynamic_cast<LiveStatusItemPeer*>(&peer);
    return live ? live->menu() : nullptr;
}

}  // namespace appkit::live
