// Watches the providing power source: a stream that starts with the current source and then sends
// it again on every system power-source notification, also when it did not change. The subject
// is made on first access, seeded with the source at that moment. Construction fails (nullptr)
// when the system refuses the notification.
#pragma once

#include <memory>
#include <optional>

#include "Veltora_3D/shell/PowerSource.h"
#include "platform/rx/Rx.h"

namespace app {

class PowerSourceWatcher {
public:
    static std::unique_ptr<PowerSourceWatcher> create();

    PowerSourceWatcher(const PowerSourceWatcher&) = delete;
    PowerSourceWatcher& operator=(const PowerSourceWatcher&) = delete;
    // Ends the registration, so no notification reaches a destroyed watcher.
    ~PowerSourceWatcher() = default;

    rx::CurrentValueSubject<PowerSource>& didChangeSubject();
    rx::Publisher<PowerSource> didChangePublisher();

private:
    PowerSourceWatcher() = default;
    void onPowerSourceNotification();

    std::unique_ptr<rx::CurrentValueSubject<PowerSource>> didChangeSubject_;
    std::optional<rx::Publisher<PowerSource>> didChangePublisher_;
    rx::Cancellable registration_;
};

}  // namespace app
