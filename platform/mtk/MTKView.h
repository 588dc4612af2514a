#pragma once
// The view that hosts drawing: pixel formats, sample count, frame pacing, a delegate that draws each
// frame, and per frame a drawable plus a render pass descriptor aimed at it.
//
// Decisions: the base class keeps every property and builds the attachments and the descriptor;
// a subclass supplies only drawables and drives frames (HeadlessMTKView here; a window-backed view
// is another subclass presenting through mtl::Device::presentTexture). The drawable and the
// descriptor are fetched lazily once per frame and let go when draw() returns; the descriptor
// object and the view's own attachment textures are reused, so a steady frame allocates nothing.
// Bad settings are refused with a message (lastError) and leave the previous value.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/mtl/Descriptors.h"
#include "platform/mtl/Device.h"
#include "platform/mtl/Resources.h"
#include "platform/mtl/Types.h"

namespace mtk {

class MTKView;

// The drawable size in pixels, as doubles (a caller decides what to make of a NaN or a huge size).
struct DrawableSize {
    double width = 0.0;
    double height = 0.0;
    bool operator==(const DrawableSize&) const = default;
};

// Not owned by the view: a delegate that goes away before the view must unset itself first.
class MTKViewDelegate {
public:
    virtual ~MTKViewDelegate() = default;
    // One frame: called by draw().
    virtual void drawInMTKView(MTKView& view) = 0;
    // Called when the drawable size changes, with the new size, before the next frame.
    virtual void drawableSizeWillChange(MTKView& view, DrawableSize size) = 0;
};

class MTKView {
public:
    virtual ~MTKView() = default;
    MTKView(const MTKView&) = delete;
    MTKView& operator=(const MTKView&) = delete;

    const std::shared_ptr<mtl::Device>& device() const { return device_; }
    void setDevice(std::shared_ptr<mtl::Device> device);

    // BGRA8Unorm by default; any colour-renderable format.
    mtl::PixelFormat colorPixelFormat() const { return colorPixelFormat_; }
    void setColorPixelFormat(mtl::PixelFormat format);
    // Invalid (no depth attachment) by default, or Depth32Float.
    mtl::PixelFormat depthStencilPixelFormat() const { return depthStencilPixelFormat_; }
    void setDepthStencilPixelFormat(mtl::PixelFormat format);
    // Private by default; Memoryless makes a depth target that is only cleared, never stored.
    mtl::StorageMode depthStencilStorageMode() const { return depthStencilStorageMode_; }
    void setDepthStencilStorageMode(mtl::StorageMode mode);
    // 1 by default; above 1 the view renders into its own multisample texture resolving into the
    // drawable. The device decides at the next frame whether it supports the count.
    std::size_t sampleCount() const { return sampleCount_; }
    void setSampleCount(std::size_t count);
    mtl::ClearColor clearColor() const { return clearColor_; }
    void setClearColor(mtl::ClearColor color) { clearColor_ = color; }
    double clearDepth() const { return clearDepth_; }
    void setClearDepth(double depth) { clearDepth_ = depth; }

    // 60 by default; 0 or a negative rate sets the default.
    int preferredFramesPerSecond() const { return preferredFramesPerSecond_; }
    void setPreferredFramesPerSecond(int framesPerSecond);
    // The rate the view runs at: the preferred one, at most the display's refresh rate (60 where
    // that cannot be read).
    int framesPerSecond() const;
    static constexpr int DEFAULT_FRAMES_PER_SECOND = 60;
    // A paused view's frame timer does not fire; draw() still draws on request.
    bool isPaused() const { return paused_; }
    void setPaused(bool paused);
    // True by default: the drawable is only rendered to; false also lets shaders read it.
    bool framebufferOnly() const { return framebufferOnly_; }
    void setFramebufferOnly(bool framebufferOnly) { framebufferOnly_ = framebufferOnly; }

    MTKViewDelegate* delegate() const { return delegate_; }
    void setDelegate(MTKViewDelegate* delegate) { delegate_ = delegate; }

    DrawableSize drawableSize() const { return drawableSize_; }
    // Tells the delegate when the size differs from the current one.
    void setDrawableSize(DrawableSize size);

    // The frame's drawable, the same one until the frame ends; null when none can be had (no
    // device, an empty or unusable size, or the subclass has none to give).
    std::shared_ptr<mtl::Drawable> currentDrawable();
    // The frame's descriptor, the same object until the frame ends; null without a drawable or
    // when the view's own attachments cannot be made (lastError says why). Colour attachment 0
    // clears to clearColor and is, with sampleCount 1, the drawable's texture (stored), else the
    // view's multisample texture resolving into it; the depth attachment, when there is a depth
    // format, clears to clearDepth and is not stored.
    std::shared_ptr<mtl::RenderPassDescriptor> currentRenderPassDescriptor();
    // The view's own attachments as made for the latest descriptor (null before, or when unused).
    const std::shared_ptr<mtl::Texture>& multisampleColorTexture() const { return multisampleColorTexture_; }
    const std::shared_ptr<mtl::Texture>& depthStencilTexture() const { return depthStencilTexture_; }

    // Runs one frame: the delegate's drawInMTKView, then the frame's drawable is let go.
    void draw();
    // Lets the device's transient targets go, on the device's context (a pause does; a view out
    // of sight for a while may); the next frame makes them again.
    void releaseTransientTargets();

    // The latest refused setting or failed creation; empty when there was none.
    const std::string& lastError() const { return lastError_; }

    // The largest drawable side a view makes.
    static constexpr double MAX_DRAWABLE_SIDE = 16384.0;
    // What a software rasteriser's targets for one drawable (the drawable, the multisample colour
    // and the depth target) may take of the process's memory.
    static constexpr double SOFTWARE_TARGETS_BUDGET = 512.0 * 1024 * 1024;
    // The drawable size to draw a window of `pixels` with, scaled onto it when smaller: the same
    // aspect, each side within the device's limit and, on a software rasteriser, the targets
    // within SOFTWARE_TARGETS_BUDGET. `pixels` itself without a device or where it fits.
    DrawableSize drawableSizeFitting(DrawableSize pixels) const;

protected:
    MTKView() = default;

    // A drawable of the current size and colour format, or null. Called at most once per frame.
    virtual std::shared_ptr<mtl::Drawable> nextDrawable() = 0;
    // The frame rate or pause state changed: a timer-driven subclass retimes.
    virtual void framePacingChanged() {}
    // The refresh rate of the display the view is on, in whole frames per second; 0 when it is
    // not known (a view without a display).
    virtual int displayRefreshRate() const { return 0; }
    // Makes the device's context current for GL work outside a frame (the pause letting the
    // transient targets go); false when it cannot be had. A view whose device is on a context it
    // does not own (a window's) makes that one current; a headless device does it itself.
    virtual bool makeDeviceCurrent() { return true; }
    // The drawable size as whole pixels: false when a side is not finite, below 1 or too large.
    bool drawablePixelSize(std::size_t& width, std::size_t& height) const;
    void reportError(std::string message);
    // Makes a texture for the view's own use; records the device's error text on failure.
    std::shared_ptr<mtl::Texture> makeTexture(const mtl::TextureDescriptor& descriptor, const char* what);

private:
    bool prepareAttachments(const mtl::Texture& target);
    void endFrame();

    std::shared_ptr<mtl::Device> device_;
    mtl::PixelFormat colorPixelFormat_ = mtl::PixelFormat::BGRA8Unorm;
    mtl::PixelFormat depthStencilPixelFormat_ = mtl::PixelFormat::Invalid;
    mtl::StorageMode depthStencilStorageMode_ = mtl::StorageMode::Private;
    std::size_t sampleCount_ = 1;
    mtl::ClearColor clearColor_{0.0, 0.0, 0.0, 1.0};
    double clearDepth_ = 1.0;
    int preferredFramesPerSecond_ = DEFAULT_FRAMES_PER_SECOND;
    bool paused_ = false;
    bool framebufferOnly_ = true;
    MTKViewDelegate* delegate_ = nullptr;
    DrawableSize drawableSize_;

    // The frame in progress.
    std::shared_ptr<mtl::Drawable> drawable_;
    bool drawableFetched_ = false;
    bool descriptorBuilt_ = false;
    std::shared_ptr<mtl::RenderPassDescriptor> descriptor_;

    std::shared_ptr<mtl::Texture> multisampleColorTexture_;
    std::shared_ptr<mtl::Texture> depthStencilTexture_;
    std::string lastError_;
};

}  // namespace mtk
