// The shown scene's meshes and the vertex layouts they declare, made once per process at first
// use. The list order is the order the renderer loads them in, so a mesh's position is its id.
// A mesh's layout is descriptive only: each draw's state carries the layout the GPU reads.
#pragma once

#include <memory>
#include <vector>

#include "engine/Mesh.h"
#include "engine/MeshAttributes.h"

namespace veltora {

class Meshes {
public:
    static const Meshes& get();

    const engine::MeshAttributes attribsSky;
    const engine::MeshAttributes attribsColorFp16;
    const engine::MeshAttributes attribsColorFp32;
    const engine::MeshAttributes attribsBuilding;
    const engine::MeshAttributes attribsDiffuseFp16;
    const engine::MeshAttributes attribsSprites;

    const std::shared_ptr<engine::Mesh> meshSky;
    const std::shared_ptr<engine::Mesh> meshStars;
    const std::shared_ptr<engine::Mesh> meshBuilding;
    const std::shared_ptr<engine::Mesh> meshBuildingsDistant;
    const std::shared_ptr<engine::Mesh> meshRed;
    const std::shared_ptr<engine::Mesh> meshIslands1;
    const std::shared_ptr<engine::Mesh> meshWater;
    const std::shared_ptr<engine::Mesh> meshNeon;
    const std::shared_ptr<engine::Mesh> meshRedSprites;

    // The nine meshes above, in that order; every scene holds these very objects.
    const std::vector<std::shared_ptr<engine::Mesh>> meshes;

private:
    Meshes();
};

}  // namespace veltora
