/*
 * Builds the notification streams declared in QKEvents.h. observe wraps a centre accessor and a
 * name in a publisher that looks up the centre and subscribes only when a receiver attaches.
 * events maps each notification to a valueless event. The centres are passed as function pointers
 * so each lookup happens at subscription time, not when a static stream is built.
 */
#include "Veltora_3D/shell/QKEvents.h"

#include "platform/system/System.h"

namespace app::QKEvents {

const std::string screenIsLocked = sys::notifications::SCREEN_IS_LOCKED;
const std::string screenIsUnlocked = sys::notifications::SCREEN_IS_UNLOCKED;

namespace {

using CenterOf = sys::NotificationCenter& (*)();

// The centre is looked up per subscription, not when the stream is made.
rx::Publisher<sys::Notification> observe(CenterOf center, std::string name) {
    // Each sink asks center() afresh. The handle returned by that centre's own subscription
    // becomes the handle of this subscription.
    return rx::Publisher<sys::Notification>([center, name](std::function<void(const sys::Notification&)> receiver) {
        return center().publisher(name).sink(std::move(receiver));
    });
}

rx::Publisher<rx::Void> events(CenterOf center, std::string name) {
    return observe(center, std::move(name)).map([](const sys::Notification&) { return rx::Void{}; });
}

sys::NotificationCenter& defaultCenter() { return sys::defaultCenter(); }
sys::NotificationCenter& workspaceCenter() { return sys::workspaceCenter(); }
sys::NotificationCenter& distributedCenter() { return sys::distributedCenter(); }

}  // namespace

rx::Publisher<rx::Void> notificationPublisher(const std::string& name) { return events(&defaultCenter, name); }

const rx::Publisher<rx::Void>& deviceDidWake() {
    // This is a function-local static, so it is built on the first call and the same stream object
    // is returned after that.
    static const rx::Publisher<rx::Void> stream = events(&workspaceCenter, sys::notifications::WORKSPACE_DID_WAKE);
    return stream;
}

const rx::Publisher<rx::Void>& screensDidChange() {
    static const rx::Publisher<rx::Void> stream =
        notificationPublisher(sys::notifications::APPLICATION_DID_CHANGE_SCREEN_PARAMETERS);
    return stream;
}

const rx::Publisher<bool>& screenLocked() {
    static const rx::Publisher<bool> stream =
        rx::merge(observe(&distributedCenter, screenIsLocked).map([](const sys::Notification&) { return true; }),
                  observe(&distributedCenter, screenIsUnlocked).map([](const sys::Notification&) { return false; }));
    return stream;
}

const rx::Publisher<rx::Void>& powerStateDidChange() {
    static const rx::Publisher<rx::Void> stream =
        notificationPublisher(sys::notifications::PROCESS_INFO_POWER_STATE_DID_CHANGE);
    return stream;
}

}  // namespace app::QKEvents
