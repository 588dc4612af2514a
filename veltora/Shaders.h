// The shown scene's shaders, made once per process at first use, in the renderer's load order
// (a shader's position in `shaders` is its id). The name selects the GPU functions and the
// uniform layout; "PointSpritesColored" (red lights) and "PointSpriteColored" (planes) are two.
#pragma once

#include <memory>
#include <vector>

#include "engine/Shader.h"

namespace veltora {

class Shaders {
public:
    static const Shaders& get();

    const std::shared_ptr<engine::Shader> shaderDiffuse;
    const std::shared_ptr<engine::Shader> shaderSkyDither;
    const std::shared_ptr<engine::Shader> shaderColor;
    const std::shared_ptr<engine::Shader> shaderBuilding;
    const std::shared_ptr<engine::Shader> shaderDiffuseFog;
    const std::shared_ptr<engine::Shader> shaderColorFog;
    const std::shared_ptr<engine::Shader> shaderPointSpritesColored;
    const std::shared_ptr<engine::Shader> shaderPointSpriteColored;

    const std::vector<std::shared_ptr<engine::Shader>> shaders;

private:
    Shaders();
};

}  // namespace veltora
