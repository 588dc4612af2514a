// The wallpaper as a surface on a Wayland compositor's background layer (the wlr layer-shell
// protocol), with an EGL context to draw on it. Qt-free header; needs a QCoreApplication.
//
// Decisions:
// - The surface has a wl_display connection of its own, whatever Qt's platform is (xcb under
//   XWayland or Wayland), dispatched from the Qt event loop through a socket notifier and before
//   the loop blocks.
// - The EGL context lives as long as the connection, so the GPU device and the scene's objects on
//   it survive the surface: leaving the screen destroys the surface (nothing stays mapped), a new
//   output re-creates it.
// - A configure is only recorded where it arrives (inside libwayland's dispatch); it is acked and
//   the EGL window surface made on the next turn of the loop, and a surface the driver failed to
//   make is tried again every half second, so one failure does not leave the wallpaper unmapped.
// - An output is found by its name (wl_output version 4, else xdg-output's), else by the logical
//   rectangle holding the wanted point, else the first one.
// - Buffers swap without blocking on the compositor's frame callbacks, so a covered surface never
//   blocks the event loop; each swap asks for one, and the view draws no new frame while it is
//   outstanding, so a compositor that stops calling back a hidden surface stops the drawing.
// - Covered is known where the compositor tells it: sway's tree (its visible windows filling the
//   output), else the wlr foreign-toplevel list (a maximised or fullscreen window on the output).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mtk::live {

// unknown: built without Wayland, so whether a compositor answers cannot be told; silent: one took
// the connection and did not answer within WAYLAND_ANSWER_SECONDS.
enum class WaylandBackgroundSupport { noCompositor, noLayerShell, available, unknown, silent };

// How long a compositor may take to answer a round trip: long enough for one busy starting a
// session, short enough that a silent one leaves time for the rest of the start.
inline constexpr double WAYLAND_ANSWER_SECONDS = 8;

// The layer-shell layer the surface goes on: background, or bottom (above other background
// programs, below every window).
enum class WaylandLayer { background, bottom };

// Asks the compositor that WAYLAND_DISPLAY names, on a short connection of its own.
WaylandBackgroundSupport probeWaylandBackground();

// Faults a test asks for, in what connections do from then on.
struct WaylandBackgroundFaults {
    int failingSurfaces = 0;        // EGL window surfaces that fail to be made, as short of memory
    bool withoutXdgOutput = false;  // the compositor's xdg-output left unbound
};

struct WaylandOutputInfo {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;  // logical, top-left origin
    int scale = 1;
};

class WaylandBackground {
public:
    // Null with the reason when there is no compositor, no layer shell or no OpenGL 4.5 on EGL.
    static std::unique_ptr<WaylandBackground> connect(WaylandLayer layer, std::string* error = nullptr);
    // A further surface on `first`'s connection, layer and EGL context (another output's), placed
    // on its own; it must go before `first`.
    static std::unique_ptr<WaylandBackground> share(WaylandBackground& first);
    ~WaylandBackground();
    WaylandBackground(const WaylandBackground&) = delete;
    WaylandBackground& operator=(const WaylandBackground&) = delete;

    // The context current on the surface while it is mapped, surfaceless otherwise.
    bool makeCurrent();
    // Shows the frame drawn since the last swap; false when nothing is mapped.
    bool swapBuffers();
    // The compositor has not yet called back the last frame swapped on the surface.
    bool awaitingFrameCallback() const;

    // Puts the surface on the output named `outputName`, else on the one whose logical rectangle
    // holds (x, y), else on the first; a surface on another output is re-created.
    void place(const std::string& outputName, int x, int y);
    // Destroys the surface; the context stays.
    void remove();

    // Configured by the compositor with a size, so frames can be drawn.
    bool isMapped() const;
    bool isPlaced() const;
    int pixelWidth() const;
    int pixelHeight() const;
    int scale() const;
    // Other windows hide the whole surface; see setCoveredHandler.
    bool covered() const;
    // The output the surface is on; empty when none.
    std::string outputName() const;
    std::vector<WaylandOutputInfo> outputs() const;
    // How many buffers were committed to the surface since the connection was made.
    std::uint64_t framesCommitted() const;

    // Called on the GUI thread when the surface was mapped, resized, re-created or closed.
    void setChangeHandler(std::function<void()> handler);
    // Called on the GUI thread, inside the connection's dispatch, when the compositor calls back a
    // frame: draw nothing there.
    void setFrameCallbackHandler(std::function<void()> handler);

    // Called on the GUI thread when covered() changed.
    void setCoveredHandler(std::function<void()> handler);

    static void setFaultsForTesting(const WaylandBackgroundFaults& faults);

    struct Impl;

private:
    WaylandBackground();
    std::unique_ptr<Impl> impl_;
};

}  // namespace mtk::live
