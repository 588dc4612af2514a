// The Settings and About windows as Qt Widgets over the toolkit-free rows and texts. Each control
// writes its key the moment it changes and follows the key when it changes elsewhere; updates
// from the key are made with the control's signals blocked, so they never write back.
#pragma once

#include <memory>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "Veltora_3D/settings/SettingRows.h"
#include "Veltora_3D/shell/ObservableValue.h"
#include "platform/rx/Cancellable.h"

class QComboBox;
class QMessageBox;
class QTabWidget;

namespace app {

class SettingsWidget : public QWidget {
public:
    SettingsWidget(const sys::BundleInfo& bundle, sys::LoginItem& loginItem, QWidget* parent = nullptr);
    ~SettingsWidget() override;

    QTabWidget* tabs() const { return tabs_; }
    // The menu-bar-icon warning while it is shown, else nullptr.
    QMessageBox* hideMenuBarIconAlert() const;

private:
    QWidget* makeControl(const RowSpec& row);
    QWidget* makeToggle(const RowSpec& row);
    QWidget* makePicker(const RowSpec& row);
    QWidget* makeSlider(const RowSpec& row);
    QWidget* makeLoginItemToggle();
    QWidget* makeDisplayPicker();
    void refreshDisplays();
    void updateAlert();
    void fitToContent();

    const sys::BundleInfo& bundle_;
    LoginItemToggle loginItem_;
    HideMenuBarIconAlert alertState_;
    QTabWidget* tabs_ = nullptr;
    QComboBox* displays_ = nullptr;
    std::vector<DisplayEntry> displayEntries_;
    std::shared_ptr<ObservableValue<rx::Void>> displayObservable_;
    QPointer<QMessageBox> alert_;
    // Declared last: cancelled before the controls they reach are destroyed.
    std::vector<rx::Cancellable> subscriptions_;
};

class AboutWidget : public QWidget {
public:
    explicit AboutWidget(const sys::BundleInfo& bundle, QWidget* parent = nullptr);
};

}  // namespace app
