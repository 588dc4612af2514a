/*
 * Creates the scene's eight shaders once, by name, and lists them in `shaders` in member order, so
 * each shader's index there is fixed by this initializer.
 */
#include "veltora/Shaders.h"

namespace veltora {

using engine::Shader;

Shaders::Shaders()
    : shaderDiffuse(std::make_shared<Shader>("Diffuse")),
      shaderSkyDither(std::make_shared<Shader>("SkyDither")),
      shaderColor(std::make_shared<Shader>("Color")),
      shaderBuilding(std::make_shared<Shader>("Building")),
      shaderDiffuseFog(std::make_shared<Shader>("DiffuseFog")),
      shaderColorFog(std::make_shared<Shader>("ColorFog")),
      shaderPointSpritesColored(std::make_shared<Shader>("PointSpritesColored")),
      shaderPointSpriteColored(std::make_shared<Shader>("PointSpriteColored")),
      shaders({
          shaderDiffuse, shaderSkyDither, shaderColor, shaderBuilding, shaderDiffuseFog, shaderColorFog,
          shaderPointSpritesColored, shaderPointSpriteColored}) {}

// Built on the first call and shared for the process's lifetime.
const Shaders& Shaders::get() {
    static const Shaders instance;
    return instance;
}

}  // namespace veltora
