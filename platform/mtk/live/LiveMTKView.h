// The window-backed view: a Qt OpenGL window whose context carries the GPU device, a frame timer
// at preferredFramesPerSecond, and a text overlay over each frame. Qt-free header; needs a
// QGuiApplication (a QApplication for nativeWidget()).
// - The drawable is an offscreen texture of the window's pixel size; a frame's presented texture
//   goes onto the window (Device::presentTexture), the overlay is composited over it by the same
//   device (OverlayLayer.h), then the buffers swap: the view itself makes no GL call. An X11 window
//   beyond the renderer's limits is never bound as a GL surface, which would keep a back buffer of
//   its size in the process: the smaller frame goes to the X server, which scales it onto the
//   window (X11ScaledPresenter.h).
// - The device lives on the window's context, kept current on the GUI thread; while the view lives
//   it is also the system default device, so the renderer that becomes its delegate loads onto it.
//   GL work outside a frame (a pause letting the transient targets go) makes it current first,
//   on the window or, once that is gone, on an offscreen surface: another view's context, or none,
//   may be current then.
// - Ticks keep to the period's grid (FrameTimer.h) and stop while paused, while the window is not
//   exposed, and while nobody can see it: on X11 while it is fully covered (X11Visibility.h), on a
//   Wayland background while the compositor has not called back the last frame (the skipped frame
//   and the ticks follow the callback). Shown again, it draws on the next turn of the event loop,
//   through the timer: never a frame inside the handling of an event.
// - Nothing is shown on a background before the delegate's first presented frame.
// - A frame whose programs are new to the device is compiled over several turns of the event loop
//   (Device::setFirstDrawBudget): while the device holds draws back it is drawn again 50 ms
//   later, what the event loop has to do done in between, and the window keeps what it shows
//   (nothing of the view's before the first whole frame); so a first frame with a cold shader
//   cache never holds the GUI thread for seconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/mtk/MTKView.h"
#include "platform/mtk/live/HostedView.h"
#include "platform/mtk/live/WaylandBackground.h"

namespace mtk::live {

namespace detail {
struct LiveViewImpl;
// A base before MTKView, so the window's context outlives the textures MTKView holds.
struct LiveViewImplOwner {
    LiveViewImplOwner();
    ~LiveViewImplOwner();
    std::unique_ptr<LiveViewImpl> impl_;
};
}  // namespace detail

// Objects made on its device must go before the view: they need its context.
class LiveMTKView final : private detail::LiveViewImplOwner, public MTKView, public HostedView {
    struct Token {};

public:
    // Null with the reason when no OpenGL 4.5 core context can be made on a window.
    static std::shared_ptr<LiveMTKView> create(std::string* error = nullptr);
    // A view drawn on a Wayland compositor's background or bottom layer (see WaylandBackground.h)
    // instead of a window; null with the reason when the compositor offers none. Before the
    // delegate's first presented frame it puts nothing on the surface.
    static std::shared_ptr<LiveMTKView> createOnWaylandBackground(std::string* error = nullptr,
                                                                 WaylandLayer layer = WaylandLayer::background);
    // A further view drawn on `first`'s context and device (one context, one device for every
    // display): a window, or a further surface on `first`'s Wayland background. It keeps `first`
    // alive, whose context its objects need.
    static std::shared_ptr<LiveMTKView> createSharing(const std::shared_ptr<LiveMTKView>& first,
                                                      std::string* error = nullptr);
    LiveMTKView(Token);
    ~LiveMTKView() override;

    void setTextOverlay(std::optional<TextOverlay> overlay) override;
    const std::optional<TextOverlay>& textOverlay() const override;
    void setAppearHandler(std::function<void()> handler) override;
    // A QWidget container around the window (needs a QApplication).
    void* nativeWidget() override;

    // The QWindow itself.
    void* nativeWindow() const;
    // Puts the window on screen by itself, `width` x `height` points.
    void showStandalone(int width, int height);
    bool makeCurrent();

    bool isOnWaylandBackground() const;
    // A background view goes on the output named `outputName`, else the one holding the logical
    // point (x, y), and follows there when called again; removed, it is off screen and stops.
    void placeOnBackground(const std::string& outputName, int x, int y);
    void removeFromBackground();
    // The output the background is on; empty when none.
    std::string backgroundOutput() const;

    // What the frame timer does on a tick: a frame when the window is exposed; false otherwise.
    bool renderNow();
    // One frame, then the window's pixels as the X server shows them: RGBA rows from the top. A
    // background layer cannot be read back.
    bool renderAndRead(std::vector<std::uint8_t>& rgba, std::size_t& width, std::size_t& height,
                       std::string* error = nullptr);

    bool frameTimerActive() const;
    // Seconds between ticks: 1 / framesPerSecond.
    double frameInterval() const;
    std::uint64_t framesShown() const;

protected:
    std::shared_ptr<mtl::Drawable> nextDrawable() override;
    void framePacingChanged() override;
    int displayRefreshRate() const override;
    bool makeDeviceCurrent() override;

private:
    // The GPU device on the current context becomes the view's and the system default.
    bool adoptDevice(std::string* error);
};

}  // namespace mtk::live
