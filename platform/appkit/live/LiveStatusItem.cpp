#include "platform/appkit/live/LiveStatusItem.h"

#include <QAction>
#include <QCursor>
#include <QIcon>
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
#include "platform/system/process/UserLine.h"

namespace appkit::live {

namespace {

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

class LiveStatusItemPeer final : public StatusItemPeer, public X11EventListener {
public:
    LiveStatusItemPeer(StatusItem& item, std::shared_ptr<RootWatcher> watcher)
        : item_(item), menu_(new QMenu), watcher_(std::move(watcher)) {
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
        if (available || qtXcbConnection() != nullptr) {
            tray_ = new QSystemTrayIcon;
            tray_->setContextMenu(menu_);
            // A left click opens the same menu, as the status bar does.
            QObject::connect(tray_, &QSystemTrayIcon::activated, menu_, [this](QSystemTrayIcon::ActivationReason r) {
                if (r == QSystemTrayIcon::Trigger) menu_->popup(QCursor::pos());
            });
        }
        static bool told = false;
        if (!available && !told) {
            told = true;
            sys::sayLine(tray_ ? "no system tray is available; the status item is shown once one appears"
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
