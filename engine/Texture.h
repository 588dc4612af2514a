// Texture: the description of an image file and its sampling settings, which the renderer loads.
// Compares by identity (held as std::shared_ptr); the renderer writes `id` at load and picks the
// loader and sampler by the entry names of the enumerations below.
#pragma once

#include <cstdint>
#include <string>

#include "engine/common/Enum.h"

namespace engine {

ENGINE_ENUM(TextureType, TEX_1D, TEX_2D, TEX_3D, CUBEMAP)
ENGINE_ENUM(TextureFormat, RGBA8, RGB8, RGB16F, RGB32F, RGBA16F, RGBA32F, ASTC)
ENGINE_ENUM(TextureFiltering, NEAREST, LINEAR, NEAREST_MIPMAP_NEAREST, LINEAR_MIPMAP_NEAREST, NEAREST_MIPMAP_LINEAR,
            LINEAR_MIPMAP_LINEAR)
ENGINE_ENUM(TextureWrapping, CLAMP_TO_EDGE, MIRRORED_REPEAT, REPEAT)

class Texture {
public:
    Texture() = default;

    TextureType type = TextureType::TEX_2D;
    std::string name;
    std::string fileName;
    std::int32_t id = 0;
    bool loaded = false;
    std::int32_t width = 0;
    std::int32_t height = 0;
    TextureFiltering minFilter = TextureFiltering::LINEAR;
    TextureFiltering magFilter = TextureFiltering::LINEAR;
    TextureWrapping wrapping = TextureWrapping::REPEAT;
    std::int32_t mipmaps = 0;
    TextureFormat format = TextureFormat::RGBA8;
    std::int32_t anisotropy = 0;
};

}  // namespace engine
