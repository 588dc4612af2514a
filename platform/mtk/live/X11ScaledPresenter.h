// Frames drawn smaller than their X11 window, shown on it scaled by the X server, for windows
// beyond what the renderer draws into (a 16384x16384 screen on a software rasteriser).
// - Presenting through GL would bind the window and make the driver keep a back buffer of the
//   window's size in the process (1 GiB at 16384x16384 on llvmpipe); here the window is never a GL
//   surface: the frame is read back in strips into a small reused buffer and put into a pixmap of
//   the frame's size on the server, which RENDER composites onto the window through a scaling
//   transform (bilinear, edges padded). The overlay goes over it 1:1 from a 32-bit pixmap: its
//   box is made off the window (the frame under it, then the overlay) and put on it in one
//   request, so the window never shows the box without the overlay.
// - No frame is drawn before the server has finished the previous one (the answer to a request
//   sent after it), so frames never queue up behind a slow server, and nothing waits for it.
// - Only where the server can take the frame's bytes as they are: RENDER, a TrueColor window
//   with 8-bit red, green and blue in a 32-bit little-endian pixel; elsewhere none is made.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/mtk/live/OverlayImage.h"
#include "platform/mtl/Resources.h"

namespace mtk::live {

class X11ScaledPresenter {
public:
    // For the window of the Qt application's X11 connection whose id is `window`; null with the
    // reason where the application is not on X11 or the server cannot show the frames.
    static std::unique_ptr<X11ScaledPresenter> create(std::uintptr_t window, std::string* why);
    ~X11ScaledPresenter();
    X11ScaledPresenter(const X11ScaledPresenter&) = delete;
    X11ScaledPresenter& operator=(const X11ScaledPresenter&) = delete;

    // Whether the server has shown the previous frame, without waiting for it.
    bool caughtUp();
    // The frame (BGRA8, 2D, single-sample; black over the window when null) over the whole window
    // of `width` x `height` pixels, then `overlay` over it; false with the reason.
    bool present(const mtl::Texture* frame, int width, int height, const OverlayImage& overlay, std::string& problem);

private:
    struct State;
    explicit X11ScaledPresenter(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace mtk::live
