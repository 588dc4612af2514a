/*
 * Publishes the current power source and sends it again after each system power-source
 * notification. create registers a callback that calls onPowerSourceNotification, which sends
 * currentPowerSource() through the subject. The subject is made on first use, and the publisher is
 * taken from that subject once and then cached.
 */
#include "Veltora_3D/shell/PowerSourceWatcher.h"

#include "platform/system/System.h"

namespace app {

std::unique_ptr<PowerSourceWatcher> PowerSourceWatcher::create() {
    std::unique_ptr<PowerSourceWatcher> watcher(new PowerSourceWatcher());
    PowerSourceWatcher* context = watcher.get();
    // The closure keeps a raw pointer to the watcher. It relies on registration_, which the
    // watcher owns, ending the notification when the watcher goes away.
    std::optional<rx::Cancellable> registration =
        sys::powerSources().createLimitedPowerNotification([context] { context->onPowerSourceNotification(); });
    // An empty optional means the system refused the notification, and the half-made watcher is
    // discarded.
    if (!registration) return nullptr;
    watcher->registration_ = std::move(*registration);
    return watcher;
}

rx::CurrentValueSubject<PowerSource>& PowerSourceWatcher::didChangeSubject() {
    if (!didChangeSubject_) didChangeSubject_ = std::make_unique<rx::CurrentValueSubject<PowerSource>>(currentPowerSource());
    return *didChangeSubject_;
}

rx::Publisher<PowerSource> PowerSourceWatcher::didChangePublisher() {
    if (!didChangePublisher_) didChangePublisher_ = didChangeSubject().publisher();
    return *didChangePublisher_;
}

void PowerSourceWatcher::onPowerSourceNotification() {
    rx::CurrentValueSubject<PowerSource>& subject = didChangeSubject();
    subject.send(currentPowerSource());
}

}  // namespace app
