/*
 * Keeps at most one Settings window and one About window. Each is created on demand and deleted on
 * close through WA_DeleteOnClose; the QPointers then read null, so the next show makes a fresh
 * window. The bundle and login item are held by reference and must outlive this object.
 */
#include "Veltora_3D/settings/live/SettingsWindows.h"

#include <QPointer>

#include "Veltora_3D/settings/live/SettingsWidgets.h"

namespace app {

struct SettingsWindows::Impl {
    const sys::BundleInfo& bundle;
    sys::LoginItem& loginItem;
    QPointer<SettingsWidget> settings;
    QPointer<AboutWidget> about;
};

namespace {
void bringToFront(QWidget* window) {
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    window->raise();
    window->activateWindow();
}
}  // namespace

SettingsWindows::SettingsWindows(const sys::BundleInfo& bundle, sys::LoginItem& loginItem)
    : impl_(std::make_unique<Impl>(Impl{bundle, loginItem, {}, {}})) {}

// Deletes whichever windows are still alive. A cleared QPointer yields null, and deleting null
// does nothing.
SettingsWindows::~SettingsWindows() {
    delete impl_->settings.data();
    delete impl_->about.data();
}

void SettingsWindows::showSettings() {
    if (!impl_->settings) impl_->settings = new SettingsWidget(impl_->bundle, impl_->loginItem);
    bringToFront(impl_->settings);
}

void SettingsWindows::showAbout() {
    if (!impl_->about) impl_->about = new AboutWidget(impl_->bundle);
    bringToFront(impl_->about);
}

void SettingsWindows::closeAbout() {
    if (impl_->about) impl_->about->close();
}

bool SettingsWindows::isSettingsOpen() const { return impl_->settings && impl_->settings->isVisible(); }
bool SettingsWindows::isAboutOpen() const { return impl_->about && impl_->about->isVisible(); }

}  // namespace app
