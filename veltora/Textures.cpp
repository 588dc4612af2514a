/*
 * Describes the scene's ten ASTC textures and gathers them in `textures` in load order. Each is
 * built by one helper that fills the same fields, so only the type, filtering, wrapping and mip
 * count differ between them.
 */
#include "veltora/Textures.h"

#include <string>

namespace veltora {

using engine::Texture;
using engine::TextureFiltering;
using engine::TextureFormat;
using engine::TextureType;
using engine::TextureWrapping;

namespace {

// The name and the file name are both taken from fileName, and the min and mag filters always
// match. Any field not set here keeps Texture's own default.
std::shared_ptr<Texture> astc(const std::string& fileName, TextureType type, TextureFiltering filter,
                              TextureWrapping wrapping, std::int32_t mipmaps) {
    auto texture = std::make_shared<Texture>();
    texture->type = type;
    texture->name = fileName;
    texture->fileName = fileName;
    texture->minFilter = filter;
    texture->magFilter = filter;
    texture->wrapping = wrapping;
    texture->mipmaps = mipmaps;
    texture->format = TextureFormat::ASTC;
    return texture;
}

// Short aliases that keep each line of the table below short.
constexpr auto TEX_2D = TextureType::TEX_2D;
constexpr auto LINEAR = TextureFiltering::LINEAR;
constexpr auto NEAREST = TextureFiltering::NEAREST;
constexpr auto MIPMAPPED = TextureFiltering::LINEAR_MIPMAP_LINEAR;
constexpr auto REPEAT = TextureWrapping::REPEAT;

}  // namespace

// The mip count goes with the filter: every MIPMAPPED texture is given a count (11, 8, 9, 3 or 5),
// and every LINEAR or NEAREST one is given 0. Only the sky clamps at its edges; the noise and dust
// textures sample NEAREST.
Textures::Textures()
    : texSky(astc("sky-night", TEX_2D, LINEAR, TextureWrapping::CLAMP_TO_EDGE, 0)),
      texNoise(astc("blue-noise-16", TEX_2D, NEAREST, REPEAT, 0)),
      texBuildingsDiffuse(astc("diffuse2", TEX_2D, MIPMAPPED, REPEAT, 11)),
      texBuildingsEmission(astc("emission2", TEX_2D, MIPMAPPED, REPEAT, 11)),
      texBuildingsCubemap(astc("cubemaps/1/sky", TextureType::CUBEMAP, LINEAR, REPEAT, 0)),
      texBuildingsDistant(astc("distant", TEX_2D, MIPMAPPED, REPEAT, 8)),
      texNeon(astc("neon", TEX_2D, MIPMAPPED, REPEAT, 9)),
      texFlare(astc("flare", TEX_2D, MIPMAPPED, REPEAT, 3)),
      texDust(astc("dust", TEX_2D, NEAREST, REPEAT, 0)),
      texNeon2(astc("neon2", TEX_2D, MIPMAPPED, REPEAT, 5)),
      textures({
          texSky, texNoise, texBuildingsDiffuse, texBuildingsEmission, texBuildingsCubemap, texBuildingsDistant,
          texNeon, texFlare, texDust, texNeon2}) {}

// Built on the first call and shared by every caller.
const Textures& Textures::get() {
    static const Textures instance;
    return instance;
}

}  // namespace veltora
