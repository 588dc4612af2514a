// Built without libwayland: there is never a compositor to put a background on.
#include "platform/mtk/live/WaylandBackground.h"

namespace mtk::live {

// Holds nothing: no member in this build keeps any state.
struct WaylandBackground::Impl {};

// Answers unknown: no connection is tried, so whether a compositor runs is never found out.
WaylandBackgroundSupport probeWaylandBackground() { return WaylandBackgroundSupport::unknown; }

WaylandBackground::WaylandBackground() = default;
WaylandBackground::~WaylandBackground() = default;

// Always fails with the reason in `error`, and share always gives null. The members below answer
// as a background that is neither placed nor mapped: no surface to make current or swap, size
// zero, scale 1, no output, no frames committed, and every handler dropped.
std::unique_ptr<WaylandBackground> WaylandBackground::connect(WaylandLayer, std::string* error) {
    if (error) *error = "built without Wayland support";
    return nullptr;
}

std::unique_ptr<WaylandBackground> WaylandBackground::share(WaylandBackground&) { return nullptr; }

bool WaylandBackground::makeCurrent() { return false; }
bool WaylandBackground::swapBuffers() { return false; }
bool WaylandBackground::awaitingFrameCallback() const { return false; }
bool WaylandBackground::covered() const { return false; }
void WaylandBackground::setCoveredHandler(std::function<void()>) {}
void WaylandBackground::place(const std::string&, int, int) {}
void WaylandBackground::remove() {}
bool WaylandBackground::isMapped() const { return false; }
bool WaylandBackground::isPlaced() const { return false; }
int WaylandBackground::pixelWidth() const { return 0; }
int WaylandBackground::pixelHeight() const { return 0; }
int WaylandBackground::scale() const { return 1; }
std::string WaylandBackground::outputName() const { return {}; }
std::vector<WaylandOutputInfo> WaylandBackground::outputs() const { return {}; }
std::uint64_t WaylandBackground::framesCommitted() const { return 0; }
void WaylandBackground::setChangeHandler(std::function<void()>) {}
void WaylandBackground::setFrameCallbackHandler(std::function<void()>) {}
void WaylandBackground::setFaultsForTesting(const WaylandBackgroundFaults&) {}

}  // namespace mtk::live
