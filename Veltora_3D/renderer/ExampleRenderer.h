// The renderer of the engine's test landscape: the scene renderer with its uniform layouts. The
// scene's tree holds no render pass, so frames under this renderer encode nothing.
#pragma once

#include "Veltora_3D/SceneRenderer.h"
#include "Veltora_3D/renderer/FurtherShadersUniforms.h"

namespace app {

class ExampleRenderer : public SceneRenderer {
public:
    using SceneRenderer::SceneRenderer;

    const ShadersUniformsTable& shadersUniformsTable() const override { return exampleShadersUniforms(); }
};

}  // namespace app
