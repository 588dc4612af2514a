// What the live view tests share: a bounded wait on the Qt event loop and a scene of one clear.
#pragma once

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "platform/mtk/MTKView.h"
#include "platform/mtl/Mtl.h"
#include "tests/support/Wait.h"

namespace {

// The tests' one wait, with its bound in seconds.
inline bool waitFor(const std::function<bool()>& done, double seconds) {
    return testwait::waitFor(done, std::chrono::milliseconds(std::llround(seconds * 1000)));
}

// A scene of one clear: the main pass the way the renderer sets it up (4 samples resolving into
// the drawable, memoryless depth), cleared to a colour.
class ClearScene final : public mtk::MTKViewDelegate {
public:
    explicit ClearScene(mtl::ClearColor colour) : colour_(colour) {}
    void drawInMTKView(mtk::MTKView& view) override {
        ++frames;
        if (!presents) return;
        if (!queue_) queue_ = view.device()->newCommandQueue();
        std::shared_ptr<mtl::CommandBuffer> buffer = queue_->commandBuffer();
        std::shared_ptr<mtl::Drawable> drawable = view.currentDrawable();
        std::shared_ptr<mtl::RenderPassDescriptor> pass = view.currentRenderPassDescriptor();
        if (drawable && pass) {
            pass->colorAttachments[0].clearColor = colour_;
            buffer->renderCommandEncoder(*pass)->endEncoding();
            buffer->presentDrawable(drawable);
        }
        buffer->commit();
    }
    void drawableSizeWillChange(mtk::MTKView&, mtk::DrawableSize size) override { sizes.push_back(size); }
    int frames = 0;
    // False: the frames draw and present nothing, as a scene still loading.
    bool presents = true;
    std::vector<mtk::DrawableSize> sizes;

private:
    mtl::ClearColor colour_;
    std::shared_ptr<mtl::CommandQueue> queue_;
};

}  // namespace
