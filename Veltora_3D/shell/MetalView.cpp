/*
 * Builds the MTKViews for scenes through factories that can be replaced, and reads the scene
 * settings each view gets when it appears. One mutex guards both factory slots. Each make call
 * copies its slot under the lock and calls the copy after releasing it. The unshared maker falls
 * back to a headless view. The sharing maker falls back only when no factory is installed. Render
 * quality comes first from the command-line override and otherwise from the stored setting. A
 * stored value that cannot be parsed is reported and treated as automatic.
 */
#include "Veltora_3D/shell/MetalView.h"

#include <mutex>

#include "platform/mtk/HeadlessMTKView.h"

namespace app {
namespace {

// This one mutex guards both factory slots below.
std::mutex factoryMutex;
// The slot is a function-local static, built on first use.
MTKViewFactory& factorySlot() {
    static MTKViewFactory factory;
    return factory;
}

SharingMTKViewFactory& sharingFactorySlot() {
    static SharingMTKViewFactory factory;
    return factory;
}

std::optional<RenderQuality> qualityOverride;

}  // namespace

void setMTKViewFactory(MTKViewFactory factory) {
    std::lock_guard lock(factoryMutex);
    factorySlot() = std::move(factory);
}

std::shared_ptr<mtk::MTKView> makeMTKView() {
    MTKViewFactory factory;
    {
        std::lock_guard lock(factoryMutex);
        // The factory is called only after the lock is released, so a factory may itself call
        // setMTKViewFactory without deadlocking.
        factory = factorySlot();
    }
    if (factory) {
        // A factory that returns null falls back to the headless view, just as having no factory
        // does.
        if (std::shared_ptr<mtk::MTKView> view = factory()) return view;
    }
    return std::make_shared<mtk::HeadlessMTKView>();
}

void setSharingMTKViewFactory(SharingMTKViewFactory factory) {
    std::lock_guard lock(factoryMutex);
    sharingFactorySlot() = std::move(factory);
}

std::shared_ptr<mtk::MTKView> makeMTKViewSharing(const std::shared_ptr<mtk::MTKView>& first) {
    SharingMTKViewFactory factory;
    {
        std::lock_guard lock(factoryMutex);
        factory = sharingFactorySlot();
    }
    // An installed factory that cannot make one has said why: no stand-in then.
    if (factory) return factory(first);
    return std::make_shared<mtk::HeadlessMTKView>();
}

void configureSceneView(mtk::MTKView& view, std::int64_t preferredFramesPerSecond) {
    // The depth target is Depth32Float and memoryless, and the view uses four samples per pixel.
    // It is unpaused so it draws continuously at the clamped frame rate.
    view.setDepthStencilPixelFormat(mtl::PixelFormat::Depth32Float);
    view.setDepthStencilStorageMode(mtl::StorageMode::Memoryless);
    view.setPreferredFramesPerSecond(framesPerSecondForView(preferredFramesPerSecond));
    view.setSampleCount(4);
    view.setPaused(false);
}

void setRenderQualityOverride(std::optional<RenderQuality> quality) { qualityOverride = quality; }

QualityChoice renderQualityChoice() {
    if (qualityOverride) return *qualityOverride;
    const SettingsKey<std::string>& key = SettingsKeys::quality;
    const std::string text = SettingsStore::readValue(key);
    // If parsing fails, the key's name and the raw text are reported to the store, and the
    // function returns nullopt, which means automatic.
    if (QualityChoice choice; parseQualityChoice(text, choice)) return choice;
    key.store().reportUnreadable(key.name(), "the value stored under \"" + key.name() + "\", \"" + text +
                                                 "\", is not automatic, full or light");
    return std::nullopt;
}

int framesPerSecondForView(std::int64_t fps) {
    // The value saturates instead of wrapping. For example, 2^40 gives INT_MAX and -2^40 gives
    // INT_MIN.
    if (fps > INT_MAX) return INT_MAX;
    if (fps < INT_MIN) return INT_MIN;
    return static_cast<int>(fps);
}

}  // namespace app
