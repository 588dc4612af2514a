/*
 * Keeps two caches of the rendered overlay, each keyed by the overlay and the view's pixel size
 * and remade only when either changes. composite uses a GPU texture uploaded from the rasterised
 * image, with its top-left in at_. image uses the CPU image itself. release empties both and
 * resets the overlay keys, so the next call of either remakes it.
 */
#include "platform/mtk/live/OverlayLayer.h"

#include "platform/system/process/UserLine.h"

#include <cstdio>

namespace mtk::live {

void OverlayLayer::composite(mtl::Device& device, const TextOverlay& overlay, QSize pixels, double ratio) {
    // madeFor_ starts empty and is emptied by release; an empty optional never equals an overlay,
    // so the first call after either always makes the texture.
    if (madeFor_ != overlay || madeAt_ != pixels) make(device, overlay, pixels, ratio);
    // No texture means the overlay shows nothing or the upload failed. The keys still match then,
    // so a failed upload is not tried again until the overlay or the size changes.
    if (!texture_) return;
    std::string problem;
    // The texture goes at at_ over a frame of the view's full pixel size.
    if (!device.compositeTexture(*texture_, static_cast<std::size_t>(at_.x()), static_cast<std::size_t>(at_.y()),
                                 static_cast<std::size_t>(pixels.width()), static_cast<std::size_t>(pixels.height()),
                                 &problem)) {
        sys::sayOnce("overlay composite", "the overlay cannot be composited: " + problem);
    }
}

const OverlayImage& OverlayLayer::image(const TextOverlay& overlay, QSize pixels, double ratio) {
    if (imageFor_ != overlay || imageAt_ != pixels) {
        image_ = rasteriser_.rasterise(overlay, pixels, ratio);
        imageFor_ = overlay;
        imageAt_ = pixels;
    }
    return image_;
}

void OverlayLayer::release() {
    texture_.reset();
    madeFor_.reset();
    image_ = OverlayImage{};
    imageFor_.reset();
}

void OverlayLayer::make(mtl::Device& device, const TextOverlay& overlay, QSize pixels, double ratio) {
    madeFor_ = overlay;
    madeAt_ = pixels;
    // The old texture goes before the new one is rasterised, so a null image leaves texture_ empty
    // rather than showing a stale overlay.
    texture_.reset();
    const OverlayImage made = rasteriser_.rasterise(overlay, pixels, ratio);
    if (made.image.isNull()) return;
    mtl::TextureDescriptor d = mtl::TextureDescriptor::texture2DDescriptor(
        mtl::PixelFormat::BGRA8Unorm, static_cast<std::size_t>(made.image.width()),
        static_cast<std::size_t>(made.image.height()), false);
    d.usage = mtl::TextureUsageShaderRead;
    // Private storage, filled once from the image's rows with the image's own stride
    // (bytesPerLine), since a row may hold padding.
    d.storageMode = mtl::StorageMode::Private;
    std::string problem;
    texture_ = device.newTexture(d, &problem);
    if (texture_) {
        texture_->setLabel("Overlay");
        const mtl::Region all = mtl::Region::make2D(0, 0, d.width, d.height);
        if (!texture_->replaceRegion(all, 0, made.image.constBits(), static_cast<std::size_t>(made.image.bytesPerLine()),
                                     &problem)) {
            texture_.reset();
        }
    }
    if (!texture_) sys::sayOnce("overlay upload", "the overlay cannot be uploaded: " + problem);
    at_ = made.at;
}

}  // namespace mtk::live
