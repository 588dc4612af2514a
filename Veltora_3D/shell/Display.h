// A monitor, identified by its display's UUID rather than its display number, so that the chosen
// display survives restarts and the reordering of screens. The settings store keeps it as the
// UUID's text (see SettingsKeys.h). A display whose UUID the system does not give has no Display:
// it is missing from all() and matches no Display.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/Screen.h"
#include "platform/rx/Publisher.h"

namespace app {

template <class T>
class ObservableValue;

struct Display {
    appkit::Uuid id;

    bool operator==(const Display&) const = default;

    // The display of a display number; none when the system gives it no UUID.
    static std::optional<Display> fromDisplayNumber(std::uint32_t displayNumber);

    // The main display's Display, computed once per process on first use (none without a UUID).
    static std::optional<Display> main();
    // The Display of every current screen, in screen order, screens without a UUID left out.
    static std::vector<Display> all();
    // Announces a change (objectWillChange) on every screen-configuration change and every wake;
    // made once per process on first use. It holds nothing of interest: observers ask all() again.
    static std::shared_ptr<ObservableValue<rx::Void>> observable();

    // Forgets what main() and observable() made, for tests that install other screens or another
    // system between them.
    static void resetForTesting();

    // Converts an optional Display to and from its UUID for the settings store.
    struct Bridge {
        static std::optional<appkit::Uuid> serialize(const std::optional<Display>& display);
        static std::optional<Display> deserialize(const std::optional<appkit::Uuid>& uuid);
    };
};

// The screen's display number ("NSScreenNumber").
std::uint32_t screenId(const appkit::Screen& screen);
// Whether the current screens hold one with the same display number.
bool isConnected(const appkit::Screen& screen);
// The UUID of the screen's display equals the display's id; false when the screen has none.
bool matchesDisplay(const appkit::Screen& screen, const Display& display);

}  // namespace app

template <>
struct std::hash<app::Display> {
    std::size_t operator()(const app::Display& display) const noexcept;
};
