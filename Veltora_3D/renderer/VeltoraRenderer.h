// The renderer of the shown scene: the scene renderer with the Veltora uniform layouts.
#pragma once

#include "Veltora_3D/SceneRenderer.h"

namespace app {

class VeltoraRenderer : public SceneRenderer {
public:
    using SceneRenderer::SceneRenderer;

    const ShadersUniformsTable& shadersUniformsTable() const override { return veltoraShadersUniforms(); }
};

}  // namespace app
