#include "Veltora_3D/renderer/ArcticRenderer.h"

#include <utility>

#include "Veltora_3D/Utilities.h"
#include "arctic/ArcticScene.h"

namespace app {

namespace {

std::shared_ptr<engine::Scene> requireArcticScene(std::shared_ptr<engine::Scene> scene) {
    if (!std::dynamic_pointer_cast<arctic::ArcticScene>(scene)) fatalStop("ArcticRenderer needs an ArcticScene");
    return scene;
}

}  // namespace

ArcticRenderer::ArcticRenderer(Key key, mtk::MTKView& view, std::shared_ptr<engine::Scene> theScene,
                               std::string root)
    : SceneRenderer(key, view, requireArcticScene(std::move(theScene)), std::move(root)) {
    // make() loads the resources and initialises the scene after this body; neither reads the
    // settings, so the scene shows sunrise from its first frame as if it were set last.
    static_cast<arctic::ArcticScene&>(*scene).settings->timeOfDay = arctic::TimeOfDay::Sunrise;
}

}  // namespace app
