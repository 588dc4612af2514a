// The renderer of the arctic bay: the scene renderer with the arctic uniform layouts, which also
// starts the scene at sunrise. It draws only an arctic::ArcticScene; any other scene is a
// programming error that stops the process before anything is loaded.
#pragma once

#include <memory>
#include <string>

#include "Veltora_3D/SceneRenderer.h"
#include "Veltora_3D/renderer/FurtherShadersUniforms.h"

namespace app {

class ArcticRenderer : public SceneRenderer {
public:
    ArcticRenderer(Key key, mtk::MTKView& view, std::shared_ptr<engine::Scene> scene, std::string resourcesRoot);

    const ShadersUniformsTable& shadersUniformsTable() const override { return arcticShadersUniforms(); }
};

}  // namespace app
