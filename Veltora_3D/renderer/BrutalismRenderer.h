// The renderer of the brutalist rooms: the scene renderer with their uniform layouts, which hold
// no "Color" entry since every draw of the rooms is "Diffuse".
#pragma once

#include "Veltora_3D/SceneRenderer.h"
#include "Veltora_3D/renderer/FurtherShadersUniforms.h"

namespace app {

class BrutalismRenderer : public SceneRenderer {
public:
    using SceneRenderer::SceneRenderer;

    const ShadersUniformsTable& shadersUniformsTable() const override { return brutalismShadersUniforms(); }
};

}  // namespace app
