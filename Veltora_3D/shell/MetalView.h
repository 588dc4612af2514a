// The view that hosts a scene: one MTKView for the value and all its copies, configured and given a
// new renderer of class R each time it comes on screen, then the owner's callback.
// Decisions: copies share the MTKView and the renderer slot, so an appearance of any copy releases
// the renderer of the previous one. The MTKView comes from a process-wide factory: headless by
// default (tests), the live window-backed view once the application installs its factory.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Veltora_3D/SceneRenderer.h"
#include "Veltora_3D/shell/SettingsKeys.h"
#include "engine/Scene.h"
#include "platform/mtk/MTKView.h"

namespace app {

using MTKViewFactory = std::function<std::shared_ptr<mtk::MTKView>()>;
// An empty factory restores the headless default.
void setMTKViewFactory(MTKViewFactory factory);
std::shared_ptr<mtk::MTKView> makeMTKView();
// Views for further displays, drawn by the renderer of `first` on its device (headless by default);
// none when the installed factory cannot make one.
using SharingMTKViewFactory = std::function<std::shared_ptr<mtk::MTKView>(const std::shared_ptr<mtk::MTKView>& first)>;
void setSharingMTKViewFactory(SharingMTKViewFactory factory);
std::shared_ptr<mtk::MTKView> makeMTKViewSharing(const std::shared_ptr<mtk::MTKView>& first);

// The targets and pacing a scene's view is given each time it comes on screen.
void configureSceneView(mtk::MTKView& view, std::int64_t preferredFramesPerSecond);

// The pipeline asked for on the command line, ahead of the `quality` setting; none: the setting
// decides (automatic when it is unset or unusable).
void setRenderQualityOverride(std::optional<RenderQuality> quality);
QualityChoice renderQualityChoice();

// The view's frame-rate field as the MTKView takes it: values past the int range saturate.
int framesPerSecondForView(std::int64_t fps);

// Embeds the existing MTKView: the same object every time it is asked.
struct MetalViewRepresentable {
    std::shared_ptr<mtk::MTKView> metalView;
    mtk::MTKView& makeNSView() const { return *metalView; }
    void updateNSView(mtk::MTKView&) const {}
};

template <class R>
class MetalView {
public:
    MetalView(std::shared_ptr<engine::Scene> scene, std::string resourcesRoot)
        : metalView(makeMTKView()),
          renderer(std::make_shared<std::unique_ptr<R>>()),
          scene(std::move(scene)),
          resourcesRoot(std::move(resourcesRoot)),
          preferredFramesPerSecond(SettingsStore::readValue(SettingsKeys::fps)) {}

    // The body: one representable bound to the MTKView, whose appear action is onAppear.
    MetalViewRepresentable body() const { return MetalViewRepresentable{metalView}; }

    // Each time the view comes on screen.
    void onAppear() {
        mtk::MTKView& view = *metalView;
        configureSceneView(view, preferredFramesPerSecond);
        *renderer = SceneRenderer::make<R>(view, scene, resourcesRoot, renderQualityChoice());
        if (onAppearCallback) onAppearCallback();
    }

    R* currentRenderer() const { return renderer->get(); }

    std::shared_ptr<mtk::MTKView> metalView;
    // View state: the current renderer, shared by the copies.
    std::shared_ptr<std::unique_ptr<R>> renderer;
    std::shared_ptr<engine::Scene> scene;
    std::string resourcesRoot;
    std::int64_t preferredFramesPerSecond;
    std::function<void()> onAppearCallback;
};

}  // namespace app
