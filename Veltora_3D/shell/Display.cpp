// Display identity: see Display.h.
#include "Veltora_3D/shell/Display.h"

#include <mutex>

namespace app {

// In DisplayObservable.cpp, with the event streams it needs.
void resetObservableForTesting();

namespace {
std::mutex g_mainMutex;
// The outer optional empty means not computed yet. An inner empty value means the main display had
// no UUID, and that result is cached too, so it is not asked for again.
std::optional<std::optional<Display>> g_main;
}  // namespace

std::optional<Display> Display::main() {
    std::lock_guard<std::mutex> lock(g_mainMutex);
    // The lookup runs while the lock is held, so threads making the first call together compute it
    // only once.
    if (!g_main) g_main = fromDisplayNumber(appkit::mainDisplayID());
    return *g_main;
}

void Display::resetForTesting() {
    {
        // Only the main-display cache is cleared under this lock. The observable is reset
        // afterwards under its own mutex, so the two locks are never held at the same time.
        std::lock_guard<std::mutex> lock(g_mainMutex);
        g_main.reset();
    }
    resetObservableForTesting();
}

std::vector<Display> Display::all() {
    std::vector<Display> displays;
    for (const auto& screen : appkit::Screen::screens()) {
        // A screen whose display has no UUID is skipped rather than stopping the list.
        if (std::optional<Display> display = fromDisplayNumber(screenId(*screen))) displays.push_back(*display);
    }
    return displays;
}

std::uint32_t screenId(const appkit::Screen& screen) { return screen.displayNumber(); }

bool isConnected(const appkit::Screen& screen) {
    for (const auto& other : appkit::Screen::screens()) {
        // The comparison is by display number, not UUID, against the screens present now.
        if (screenId(*other) == screenId(screen)) return true;
    }
    return false;
}

bool matchesDisplay(const appkit::Screen& screen, const Display& display) {
    std::optional<appkit::Uuid> uuid = appkit::displayUUID(screenId(screen));
    // A screen without a UUID never matches, even when compared with a Display.
    return uuid && *uuid == display.id;
}

std::optional<Display> Display::fromDisplayNumber(std::uint32_t displayNumber) {
    std::optional<appkit::Uuid> uuid = appkit::displayUUID(displayNumber);
    if (!uuid) return std::nullopt;
    return Display{*uuid};
}

std::optional<appkit::Uuid> Display::Bridge::serialize(const std::optional<Display>& display) {
    if (!display) return std::nullopt;
    return display->id;
}

std::optional<Display> Display::Bridge::deserialize(const std::optional<appkit::Uuid>& uuid) {
    if (!uuid) return std::nullopt;
    return Display{*uuid};
}

}  // namespace app

std::size_t std::hash<app::Display>::operator()(const app::Display& display) const noexcept {
    // FNV-1a over the sixteen bytes: equal ids hash alike, and nothing else matters.
    std::size_t h = 14695981039346656037ull;
    // Every byte of the UUID is mixed in, one at a time and in order.
    for (std::uint8_t b : display.id.bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}
