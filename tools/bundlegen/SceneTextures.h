// The shown scene's ten textures, painted procedurally and written as ASTC: single images, mip
// chains whose level 0 size reaches 1x1 after exactly the scene's mip count, and the six faces of
// the environment cube map.
#pragma once

#include <filesystem>

#include "tools/bundlegen/Images.h"

namespace bundlegen {

// <sceneRoot>/textures/...
void writeSceneTextures(const std::filesystem::path& sceneRoot, unsigned threads);

// World direction (z up) of a cube-map direction, as the building shader maps it back.
std::array<float, 3> cubeToWorld(const std::array<float, 3>& cube);

}  // namespace bundlegen
