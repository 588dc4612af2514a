// The text overlay over a live view's frames, on the view's GPU device: rasterised once per change
// of the overlay or of the view's size (OverlayImage.h), uploaded as a texture (the CPU image then
// goes), and composited over each presented frame (Device::compositeTexture), its box only.
#pragma once

#include <QPoint>
#include <QSize>

#include <memory>
#include <optional>
#include <string>

#include "platform/mtk/live/HostedView.h"
#include "platform/mtk/live/OverlayImage.h"
#include "platform/mtl/Device.h"

namespace mtk::live {

class OverlayLayer {
public:
    // Over the frame on the device's current default framebuffer of `pixels`, at `ratio` device
    // pixels per point. A failure is said once on standard error, and the frame goes without it.
    void composite(mtl::Device& device, const TextOverlay& overlay, QSize pixels, double ratio);
    // The overlay as a CPU image, for a presentation that the X server composites; rasterised once
    // per change, kept meanwhile.
    const OverlayImage& image(const TextOverlay& overlay, QSize pixels, double ratio);
    // Lets the texture and the image go, the texture while the device's context is current.
    void release();

private:
    void make(mtl::Device& device, const TextOverlay& overlay, QSize pixels, double ratio);

    OverlayRasteriser rasteriser_;
    std::shared_ptr<mtl::Texture> texture_;
    QPoint at_;
    std::optional<TextOverlay> madeFor_;
    QSize madeAt_;
    OverlayImage image_;
    std::optional<TextOverlay> imageFor_;
    QSize imageAt_;
};

}  // namespace mtk::live
