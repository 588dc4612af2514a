// The model files: the renderer's vignette and the shown scene's nine meshes, each in the vertex
// layout its draw state reads. Positions are written in mesh units (world / 100) except the stars,
// whose draw scales by 0.055.
#pragma once

#include <filesystem>

#include "tools/bundlegen/City.h"

namespace bundlegen {

// <root>/models/vignette-round-vntao-*.bin
void writeVignetteModel(const std::filesystem::path& root);
// <sceneRoot>/models/<mesh>-*.bin
void writeSceneMeshes(const std::filesystem::path& sceneRoot, const City& city);

}  // namespace bundlegen
