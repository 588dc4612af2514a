// Process-wide event streams of the machine's state. Each stream is made once and kept; it finds
// the installed system's notification centre when it is subscribed, so a test that installs its
// own headless system gets that system's events. None of the streams fails or ends.
#pragma once

#include <string>

#include "platform/rx/Rx.h"

namespace app::QKEvents {

extern const std::string screenIsLocked;
extern const std::string screenIsUnlocked;

// The default centre's notifications of `name`, each as an event without value.
rx::Publisher<rx::Void> notificationPublisher(const std::string& name);

// The workspace centre's wake notification.
const rx::Publisher<rx::Void>& deviceDidWake();
// The default centre's screen-parameters notification.
const rx::Publisher<rx::Void>& screensDidChange();
// The distributed centre: locked gives true, unlocked false, in the order posted.
const rx::Publisher<bool>& screenLocked();
// The default centre's Low Power Mode notification, delivered on the posting thread.
const rx::Publisher<rx::Void>& powerStateDidChange();

}  // namespace app::QKEvents
