#pragma once
// A view without a window: its drawable is an offscreen texture of the drawable size, frames run
// when the caller asks, and what was presented can be read back. One drawable is reused from frame
// to frame (remade when the size, colour format, framebuffer-only setting or device changes).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/mtk/MTKView.h"

namespace mtk {

class HeadlessMTKView final : public MTKView {
public:
    explicit HeadlessMTKView(DrawableSize size = {});

    // One tick of the frame timer: draws a frame unless the view is paused; true when it drew.
    bool step();

    // While false the view has no drawable to give, as a window that is not on screen.
    bool drawableAvailable() const { return drawableAvailable_; }
    void setDrawableAvailable(bool available) { drawableAvailable_ = available; }

    // Frames whose drawable a committed command buffer presented, and the texture last presented.
    std::uint64_t presentedCount() const;
    std::shared_ptr<mtl::Texture> presentedTexture() const;
    // The last presented image, tightly packed rows from the top in its own format (B, G, R, A for
    // BGRA8Unorm); false with a reason when nothing was presented or it cannot be read.
    bool readPresentedPixels(std::vector<std::uint8_t>& pixels, std::string* error = nullptr) const;

    struct PresentLog;

protected:
    std::shared_ptr<mtl::Drawable> nextDrawable() override;

private:
    bool drawableAvailable_ = true;
    std::shared_ptr<PresentLog> presentLog_;
    std::shared_ptr<mtl::Drawable> drawable_;
    std::shared_ptr<mtl::Texture> drawableTexture_;
};

}  // namespace mtk
