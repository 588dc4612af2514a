/*
 * Builds the scene's ten shader descriptions once, each named after the program it loads, and
 * lists them in `shaders`. That list puts shaderDiffuse before shaderPalette, unlike the member
 * order. `shaders` is declared after every pointer, so members, which are set in declaration
 * order, already hold their shaders when the vector copies them; moving it higher in the header
 * would copy empty pointers.
 */
#include "arctic/Shaders.h"

namespace arctic {

// A function-local static is built on the first call, and the language makes that start-up
// thread-safe. Every later call returns the same object, so callers compare shaders by pointer
// identity.
const Shaders& Shaders::instance() {
    static const Shaders tables;
    return tables;
}

Shaders::Shaders()
    : shaderPalette(std::make_shared<engine::Shader>("Palette")),
      shaderDiffuse(std::make_shared<engine::Shader>("Diffuse")),
      shaderDiffuseZFog(std::make_shared<engine::Shader>("DiffuseZFog")),
      shaderCausticsWater(std::make_shared<engine::Shader>("CausticsWater")),
      shaderSkyDither(std::make_shared<engine::Shader>("SkyDither")),
      shaderColor(std::make_shared<engine::Shader>("Color")),
      shaderColorAnimatedTextureChunked(std::make_shared<engine::Shader>("ColorAnimatedTextureChunked")),
      shaderCloud(std::make_shared<engine::Shader>("Cloud")),
      shaderAnimated(std::make_shared<engine::Shader>("ColorAnimatedTextureChunked")),
      shaderAnimatedTextured(std::make_shared<engine::Shader>("DiffuseAnimatedTextureChunked")),
      shaders{shaderDiffuse,   shaderPalette, shaderDiffuseZFog, shaderCausticsWater, shaderSkyDither,
              shaderColor,     shaderColorAnimatedTextureChunked, shaderCloud, shaderAnimated,
              shaderAnimatedTextured} {}

}  // namespace arctic
