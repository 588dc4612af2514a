// The arctic scene's texture descriptions, in the renderer's load order, and the per-time-of-day
// palettes and skies indexed by the arctic::TimeOfDay ordinal.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "engine/Texture.h"

namespace arctic {

class Textures {
public:
    static const Textures& instance();

    const std::shared_ptr<engine::Texture> texPaletteDay;
    const std::shared_ptr<engine::Texture> texPaletteNight;
    const std::shared_ptr<engine::Texture> texPaletteSunrise;
    const std::shared_ptr<engine::Texture> texPaletteSunset;
    const std::shared_ptr<engine::Texture> texSkyDay;
    const std::shared_ptr<engine::Texture> texSkyNight;
    const std::shared_ptr<engine::Texture> texSkySunrise;
    const std::shared_ptr<engine::Texture> texSkySunset;
    const std::shared_ptr<engine::Texture> texNoise;
    const std::shared_ptr<engine::Texture> texWater;
    const std::shared_ptr<engine::Texture> texBird;
    const std::shared_ptr<engine::Texture> texPenguinIdle;
    const std::shared_ptr<engine::Texture> texPenguinIdle2;  // same name as texPenguinIdle, other file
    const std::shared_ptr<engine::Texture> texSealIdle;
    const std::shared_ptr<engine::Texture> texSealWalk;

    const std::vector<std::shared_ptr<engine::Texture>> textures;
    const std::array<std::shared_ptr<engine::Texture>, 4> palettes;
    const std::array<std::shared_ptr<engine::Texture>, 4> skies;

private:
    Textures();
};

}  // namespace arctic
