/*
 * Runs frames of a view with no window. step draws unless the view is paused, nextDrawable hands
 * out one offscreen texture wrapped in a drawable, and presenting that drawable writes it to a log
 * shared by the view and each of its drawables. Because of that sharing, a present from a command
 * buffer that finishes after its drawable was replaced still counts. Reading back copies the bytes
 * of the last texture presented.
 */
#include "platform/mtk/HeadlessMTKView.h"

#include <utility>

namespace mtk {

// Shared by the view and its drawables: a command buffer may present a drawable after the view
// has replaced it.
struct HeadlessMTKView::PresentLog {
    // Counts every present since the view was made; it is never reset.
    std::uint64_t count = 0;
    std::shared_ptr<mtl::Texture> texture;
};

namespace {

class HeadlessDrawable final : public mtl::Drawable {
public:
    HeadlessDrawable(std::shared_ptr<mtl::Texture> texture, std::shared_ptr<HeadlessMTKView::PresentLog> log)
        : texture_(std::move(texture)), log_(std::move(log)) {}
    std::shared_ptr<mtl::Texture> texture() const override { return texture_; }
    void present() override {
        ++log_->count;
        log_->texture = texture_;
    }

private:
    std::shared_ptr<mtl::Texture> texture_;
    std::shared_ptr<HeadlessMTKView::PresentLog> log_;
};

}  // namespace

HeadlessMTKView::HeadlessMTKView(DrawableSize size) : presentLog_(std::make_shared<PresentLog>()) {
    setDrawableSize(size);
}

bool HeadlessMTKView::step() {
    if (isPaused()) return false;
    draw();
    return true;
}

std::shared_ptr<mtl::Drawable> HeadlessMTKView::nextDrawable() {
    // No drawable, as for a window off screen, while it is unavailable or while the size gives no
    // pixels.
    if (!drawableAvailable_) return nullptr;
    std::size_t width = 0, height = 0;
    if (!drawablePixelSize(width, height)) return nullptr;
    mtl::TextureDescriptor d = mtl::TextureDescriptor::texture2DDescriptor(colorPixelFormat(), width, height, false);
    d.storageMode = mtl::StorageMode::Private;
    d.usage = mtl::TextureUsageRenderTarget | (framebufferOnly() ? 0u : mtl::TextureUsageShaderRead);
    const bool reusable = drawableTexture_ && drawableTexture_->deviceId() == device()->id() &&
                          drawableTexture_->width() == width && drawableTexture_->height() == height &&
                          drawableTexture_->pixelFormat() == d.pixelFormat && drawableTexture_->usage() == d.usage;
    if (!reusable) {
        // Dropped first, so that if making the texture fails the call returns null and the next
        // call tries again.
        drawable_.reset();
        drawableTexture_ = makeTexture(d, "drawable texture");
        if (!drawableTexture_) return nullptr;
        drawableTexture_->setLabel("Drawable");
        drawable_ = std::make_shared<HeadlessDrawable>(drawableTexture_, presentLog_);
    }
    return drawable_;
}

std::uint64_t HeadlessMTKView::presentedCount() const { return presentLog_->count; }

std::shared_ptr<mtl::Texture> HeadlessMTKView::presentedTexture() const { return presentLog_->texture; }

bool HeadlessMTKView::readPresentedPixels(std::vector<std::uint8_t>& pixels, std::string* error) const {
    const std::shared_ptr<mtl::Texture>& texture = presentLog_->texture;
    if (!texture) {
        if (error) *error = "no drawable has been presented";
        return false;
    }
    const std::size_t bytesPerRow = texture->tightBytesPerRow(0);
    // Rows are tightly packed: a 4-byte format 100 wide and 50 high needs 400 bytes per row, 20000
    // in all.
    pixels.resize(bytesPerRow * texture->height());
    std::string problem;
    if (!texture->getBytes(pixels.data(), bytesPerRow, mtl::Region::make2D(0, 0, texture->width(), texture->height()),
                           0, &problem)) {
        // Cleared so that a failed read never leaves part of an image behind.
        pixels.clear();
        if (error) *error = "cannot read the presented drawable: " + problem;
        return false;
    }
    return true;
}

}  // namespace mtk
