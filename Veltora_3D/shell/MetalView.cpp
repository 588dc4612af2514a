#include "Veltora_3D/shell/MetalView.h"

#include <mutex>

#include "platform/mtk/HeadlessMTKView.h"

namespace app {
namespace {

std::mutex factoryMutex;
MTKViewFactory& factorySlot() {
    static MTKViewFactory factory;
    return factory;
}

}  // namespace

void setMTKViewFactory(MTKViewFactory factory) {
    std::lock_guard lock(factoryMutex);
    factorySlot() = std::move(factory);
}

std::shared_ptr<mtk::MTKView> makeMTKView() {
    MTKViewFactory factory;
    {
        std::lock_guard lock(factoryMutex);
        factory = factorySlot();
    }
    if (factory) {
        if (std::shared_ptr<mtk::MTKView> view = factory()) return view;
    }
    return std::make_shared<mtk::HeadlessMTKView>();
}

int framesPerSecondForView(std::int64_t fps) {
    if (fps > INT_MAX) return INT_MAX;
    if (fps < INT_MIN) return INT_MIN;
    return static_cast<int>(fps);
}

}  // namespace app
