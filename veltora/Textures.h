// The shown scene's textures, made once per process at first use, in the renderer's load order
// (a texture's position in `textures` is its id). All are ASTC files; the renderer reads their
// size from the file header, so width and height stay 0.
#pragma once

#include <memory>
#include <vector>

#include "engine/Texture.h"

namespace veltora {

class Textures {
public:
    static const Textures& get();

    const std::shared_ptr<engine::Texture> texSky;
    const std::shared_ptr<engine::Texture> texNoise;
    const std::shared_ptr<engine::Texture> texBuildingsDiffuse;
    const std::shared_ptr<engine::Texture> texBuildingsEmission;
    // The file name has a directory part; the renderer appends the face suffixes.
    const std::shared_ptr<engine::Texture> texBuildingsCubemap;
    const std::shared_ptr<engine::Texture> texBuildingsDistant;
    const std::shared_ptr<engine::Texture> texNeon;
    const std::shared_ptr<engine::Texture> texFlare;
    const std::shared_ptr<engine::Texture> texDust;
    const std::shared_ptr<engine::Texture> texNeon2;

    const std::vector<std::shared_ptr<engine::Texture>> textures;

private:
    Textures();
};

}  // namespace veltora
