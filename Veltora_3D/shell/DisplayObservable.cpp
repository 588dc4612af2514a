// Display.observable: the one announcer of screen-configuration changes and wakes for the
// display picker. Made on first use, so it listens to the system installed at that moment.
#include <mutex>

#include "Veltora_3D/shell/Display.h"
#include "Veltora_3D/shell/ObservableValue.h"
#include "Veltora_3D/shell/QKEvents.h"

namespace app {

namespace {
std::mutex g_observableMutex;
std::shared_ptr<ObservableValue<rx::Void>> g_observable;
}  // namespace

std::shared_ptr<ObservableValue<rx::Void>> Display::observable() {
    std::lock_guard<std::mutex> lock(g_observableMutex);
    if (!g_observable) {
        g_observable = ObservableValue<rx::Void>::make(rx::Void{}, rx::merge(QKEvents::screensDidChange(), QKEvents::deviceDidWake()));
    }
    return g_observable;
}

void resetObservableForTesting() {
    std::lock_guard<std::mutex> lock(g_observableMutex);
    g_observable.reset();
}

}  // namespace app
