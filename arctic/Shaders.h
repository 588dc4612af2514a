// The arctic scene's shader descriptions. Two distinct objects carry the name
// "ColorAnimatedTextureChunked"; each gets its own id.
#pragma once

#include <memory>
#include <vector>

#include "engine/Shader.h"

namespace arctic {

class Shaders {
public:
    static const Shaders& instance();

    const std::shared_ptr<engine::Shader> shaderPalette;
    const std::shared_ptr<engine::Shader> shaderDiffuse;
    const std::shared_ptr<engine::Shader> shaderDiffuseZFog;
    const std::shared_ptr<engine::Shader> shaderCausticsWater;
    const std::shared_ptr<engine::Shader> shaderSkyDither;
    const std::shared_ptr<engine::Shader> shaderColor;
    const std::shared_ptr<engine::Shader> shaderColorAnimatedTextureChunked;  // used by no draw
    const std::shared_ptr<engine::Shader> shaderCloud;
    const std::shared_ptr<engine::Shader> shaderAnimated;
    const std::shared_ptr<engine::Shader> shaderAnimatedTextured;

    const std::vector<std::shared_ptr<engine::Shader>> shaders;

private:
    Shaders();
};

}  // namespace arctic
