/*
 * Holds the view's settings and runs the frame path any subclass shares. Setters refuse a bad
 * value through reportError and keep the old one. In a frame, currentDrawable asks the subclass
 * once for a drawable, currentRenderPassDescriptor makes or reuses the attachments through
 * prepareAttachments and fills the reused descriptor, and draw runs the delegate and then endFrame
 * to clear the frame state. Changing the device or the drawable size clears that state too.
 */
#include "platform/mtk/MTKView.h"

#include "platform/system/process/UserLine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace mtk {
namespace {

// An attachment is reused only if it exists, came from this device and equals the wanted
// descriptor in every compared field; a new format, sample count or drawable size makes the caller
// create another.
bool matches(const std::shared_ptr<mtl::Texture>& texture, const mtl::TextureDescriptor& d, std::uint64_t deviceId) {
    if (!texture || texture->deviceId() != deviceId) return false;
    const mtl::TextureDescriptor& t = texture->descriptor();
    return t.textureType == d.textureType && t.pixelFormat == d.pixelFormat && t.width == d.width &&
           t.height == d.height && t.sampleCount == d.sampleCount && t.storageMode == d.storageMode &&
           t.usage == d.usage && t.mipmapLevelCount == d.mipmapLevelCount;
}

// NaN sides compare equal to NaN, so that setting the same odd size twice is no change.
bool sameSide(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

void MTKView::setDevice(std::shared_ptr<mtl::Device> device) {
    if (device == device_) return;
    device_ = std::move(device);
    // Objects of two devices never mix: the frame and the attachments are remade on the new one.
    drawable_.reset();
    drawableFetched_ = false;
    descriptorBuilt_ = false;
    // matches() would refuse these by device id anyway; resetting drops the view's hold on the old
    // device's textures now.
    multisampleColorTexture_.reset();
    depthStencilTexture_.reset();
}

void MTKView::setColorPixelFormat(mtl::PixelFormat format) {
    if (!mtl::pixelFormatInfo(format).colorRenderable) {
        reportError("colorPixelFormat " + mtl::name(format) + " is not a colour-renderable format; kept " +
                    mtl::name(colorPixelFormat_));
        return;
    }
    // No frame state is reset: at the next build matches() sees the format differ and the
    // multisample texture is remade.
    colorPixelFormat_ = format;
}

void MTKView::setDepthStencilPixelFormat(mtl::PixelFormat format) {
    if (format != mtl::PixelFormat::Invalid && !mtl::pixelFormatInfo(format).depth) {
        reportError("depthStencilPixelFormat " + mtl::name(format) + " is not a depth format; kept " +
                    mtl::name(depthStencilPixelFormat_));
        return;
    }
    depthStencilPixelFormat_ = format;
}

void MTKView::setDepthStencilStorageMode(mtl::StorageMode mode) {
    if (mode != mtl::StorageMode::Private && mode != mtl::StorageMode::Memoryless &&
        mode != mtl::StorageMode::Shared) {
        reportError("depthStencilStorageMode " + std::to_string(static_cast<unsigned>(mode)) +
                    " is not shared, private or memoryless");
        return;
    }
    depthStencilStorageMode_ = mode;
}

void MTKView::setSampleCount(std::size_t count) {
    // Only zero is refused; whether the device supports a larger count shows when
    // prepareAttachments makes the textures, and a failure is reported there.
    if (count == 0) {
        reportError("sampleCount 0 is invalid; kept " + std::to_string(sampleCount_));
        return;
    }
    sampleCount_ = count;
}

void MTKView::setPreferredFramesPerSecond(int framesPerSecond) {
    if (framesPerSecond <= 0) framesPerSecond = DEFAULT_FRAMES_PER_SECOND;
    if (framesPerSecond == preferredFramesPerSecond_) return;
    preferredFramesPerSecond_ = framesPerSecond;
    framePacingChanged();
}

int MTKView::framesPerSecond() const {
    const int refresh = displayRefreshRate();
    // Preferred 120 on a 60 Hz display gives 60, as does 120 with the refresh rate unknown (0);
    // preferred 30 on a 144 Hz display gives 30.
    return std::min(preferredFramesPerSecond_, refresh > 0 ? refresh : DEFAULT_FRAMES_PER_SECOND);
}

void MTKView::setPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    if (paused_) releaseTransientTargets();
    framePacingChanged();
}

// Without a device, or when its context cannot be made current, nothing is released and nothing is
// reported.
void MTKView::releaseTransientTargets() {
    // What a frame draws into and lets go (the transient multisample targets) waits for no frame.
    // On whatever context is current instead of the device's, it would be kept.
    if (device_ && makeDeviceCurrent()) device_->releaseMemorylessStorage();
}

void MTKView::setDrawableSize(DrawableSize size) {
    if (sameSide(size.width, drawableSize_.width) && sameSide(size.height, drawableSize_.height)) return;
    drawableSize_ = size;
    // A drawable already handed out keeps its old size; the next fetch gets the new one.
    drawable_.reset();
    drawableFetched_ = false;
    descriptorBuilt_ = false;
    // Told after the frame state is cleared, so a currentDrawable call from inside the delegate
    // fetches anew instead of reusing the old drawable.
    if (delegate_) delegate_->drawableSizeWillChange(*this, size);
}

bool MTKView::drawablePixelSize(std::size_t& width, std::size_t& height) const {
    // Checked, then truncated: 800.7 gives 800, 0.5 fails, NaN and infinity fail, 16384 passes and
    // 16385 fails; on false the outputs are not written.
    const auto usable = [](double side) { return std::isfinite(side) && side >= 1.0 && side <= MAX_DRAWABLE_SIDE; };
    if (!usable(drawableSize_.width) || !usable(drawableSize_.height)) return false;
    width = static_cast<std::size_t>(drawableSize_.width);
    height = static_cast<std::size_t>(drawableSize_.height);
    return true;
}

DrawableSize MTKView::drawableSizeFitting(DrawableSize pixels) const {
    // Written negated so that NaN sides, for which every comparison is false, also come back
    // unchanged.
    if (!device_ || !(pixels.width >= 1.0 && pixels.height >= 1.0)) return pixels;
    const double side = static_cast<double>(device_->maxTargetSide());
    double scale = std::min({1.0, side / pixels.width, side / pixels.height});
    if (device_->isSoftwareRenderer()) {
        // 4 bytes a pixel for the drawable, and 4 a sample for the colour and for the depth target.
        const double samples = static_cast<double>(sampleCount_);
        // With 1 sample and no depth this is 4 bytes, so 16384x8192 fills the 512 MiB budget
        // exactly and keeps its size if the device limit allows; a depth format makes it 8 bytes,
        // the scale about 0.707 and the size 11585x5792.
        const double bytesPerPixel = 4.0 + (samples > 1.0 ? 4.0 * samples : 0.0) +
                                     (depthStencilPixelFormat_ != mtl::PixelFormat::Invalid ? 4.0 * samples : 0.0);
        scale = std::min(scale, std::sqrt(SOFTWARE_TARGETS_BUDGET / (bytesPerPixel * pixels.width * pixels.height)));
    }
    if (scale >= 1.0) return pixels;
    return {std::max(1.0, std::floor(pixels.width * scale)), std::max(1.0, std::floor(pixels.height * scale))};
}

std::shared_ptr<mtl::Drawable> MTKView::currentDrawable() {
    if (!drawableFetched_) {
        // Set before the attempt, so a frame with no usable size or no drawable returns null on
        // later calls without asking the subclass again.
        drawableFetched_ = true;
        std::size_t width = 0, height = 0;
        if (device_ && drawablePixelSize(width, height)) drawable_ = nextDrawable();
    }
    return drawable_;
}

std::shared_ptr<mtl::RenderPassDescriptor> MTKView::currentRenderPassDescriptor() {
    const std::shared_ptr<mtl::Drawable> drawable = currentDrawable();
    if (!drawable) return nullptr;
    // Within a frame the built descriptor is returned as is; a failed build leaves the flag false,
    // so the next call in the same frame tries again.
    if (descriptorBuilt_) return descriptor_;
    const std::shared_ptr<mtl::Texture> target = drawable->texture();
    // Attachments take the drawable texture's size, not drawableSize_, so they match the texture
    // they resolve into or share a pass with.
    if (!target || !prepareAttachments(*target)) return nullptr;
    if (!descriptor_) descriptor_ = std::make_shared<mtl::RenderPassDescriptor>();

    mtl::RenderPassColorAttachmentDescriptor& color = descriptor_->colorAttachments[0];
    // Reset on each build so that a resolve texture and resolve store action from an earlier
    // multisample frame do not linger after sampleCount drops to 1; the depth attachment below is
    // reset likewise.
    color = mtl::RenderPassColorAttachmentDescriptor{};
    color.loadAction = mtl::LoadAction::Clear;
    color.clearColor = clearColor_;
    if (multisampleColorTexture_) {
        color.texture = multisampleColorTexture_;
        color.resolveTexture = target;
        color.storeAction = mtl::StoreAction::MultisampleResolve;
    } else {
        color.texture = target;
        color.storeAction = mtl::StoreAction::Store;
    }

    mtl::RenderPassDepthAttachmentDescriptor& depth = descriptor_->depthAttachment;
    depth = mtl::RenderPassDepthAttachmentDescriptor{};
    if (depthStencilTexture_) {
        depth.texture = depthStencilTexture_;
        depth.loadAction = mtl::LoadAction::Clear;
        depth.storeAction = mtl::StoreAction::DontCare;
        depth.clearDepth = clearDepth_;
    }
    descriptorBuilt_ = true;
    return descriptor_;
}

bool MTKView::prepareAttachments(const mtl::Texture& target) {
    const auto attachment = [&](mtl::PixelFormat format, mtl::StorageMode storage) {
        mtl::TextureDescriptor d =
            mtl::TextureDescriptor::texture2DDescriptor(format, target.width(), target.height(), false);
        if (sampleCount_ > 1) d.textureType = mtl::TextureType::Type2DMultisample;
        d.sampleCount = sampleCount_;
        d.storageMode = storage;
        d.usage = mtl::TextureUsageRenderTarget;
        return d;
    };
    const auto ensure = [&](std::shared_ptr<mtl::Texture>& texture, const mtl::TextureDescriptor& d,
                            const char* what) {
        // A mismatch overwrites the old texture with makeTexture's result, so on failure the
        // attachment is null and prepareAttachments returns false.
        if (!matches(texture, d, device_->id())) texture = makeTexture(d, what);
        return texture != nullptr;
    };
    if (sampleCount_ == 1) {
        multisampleColorTexture_.reset();
    } else if (!ensure(multisampleColorTexture_, attachment(colorPixelFormat_, mtl::StorageMode::Private),
                       "multisample colour texture")) {
        return false;
    }
    if (depthStencilPixelFormat_ == mtl::PixelFormat::Invalid) {
        depthStencilTexture_.reset();
    } else if (!ensure(depthStencilTexture_, attachment(depthStencilPixelFormat_, depthStencilStorageMode_),
                       "depth texture")) {
        return false;
    }
    return true;
}

std::shared_ptr<mtl::Texture> MTKView::makeTexture(const mtl::TextureDescriptor& descriptor, const char* what) {
    std::string error;
    std::shared_ptr<mtl::Texture> texture = device_->newTexture(descriptor, &error);
    if (!texture) reportError(std::string("Cannot create the view's ") + what + ": " + error);
    return texture;
}

void MTKView::draw() {
    if (delegate_) delegate_->drawInMTKView(*this);
    endFrame();
}

void MTKView::endFrame() {
    // Only the drawable and the flags go; the descriptor object and the attachment textures stay
    // for the next frame to reuse.
    drawable_.reset();
    drawableFetched_ = false;
    descriptorBuilt_ = false;
}

// Only the latest message is compared, so two failures that alternate are each printed every time.
void MTKView::reportError(std::string message) {
    // A failure that repeats every frame is printed once.
    if (message == lastError_) return;
    sys::sayLine(message);
    lastError_ = std::move(message);
}

}  // namespace mtk
