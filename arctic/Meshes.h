// The arctic scene's vertex layouts and mesh descriptions. `meshes` is in the renderer's load
// order, which fixes each mesh's id.
#pragma once

#include <memory>
#include <vector>

#include "engine/Mesh.h"
#include "engine/MeshAttributes.h"

namespace arctic {

class Meshes {
public:
    static const Meshes& instance();

    const engine::MeshAttributes attribsPaletteFp16;
    const engine::MeshAttributes attribsDiffuseFp16;
    const engine::MeshAttributes attribsWaterFp16;
    const engine::MeshAttributes attribsVertexOnlyFp16;  // used by no mesh
    const engine::MeshAttributes attribsVertexOnlyFp32;
    const engine::MeshAttributes attribsClouds;
    const engine::MeshAttributes attribsAnimatedTextured;

    const std::shared_ptr<engine::Mesh> meshMountains1;
    const std::shared_ptr<engine::Mesh> meshMountainsDistant;
    const std::shared_ptr<engine::Mesh> meshSun;
    const std::shared_ptr<engine::Mesh> meshSunLow;
    const std::shared_ptr<engine::Mesh> meshWater;
    const std::shared_ptr<engine::Mesh> meshSky;
    const std::shared_ptr<engine::Mesh> meshStars;
    const std::shared_ptr<engine::Mesh> meshClouds;
    const std::shared_ptr<engine::Mesh> meshBird;  // no layout: its vertices come from the animation texture
    const std::shared_ptr<engine::Mesh> meshShip;
    const std::shared_ptr<engine::Mesh> meshPenguinIdle;
    const std::shared_ptr<engine::Mesh> meshPenguinIdle2;
    const std::shared_ptr<engine::Mesh> meshSeal;
    const std::shared_ptr<engine::Mesh> meshAnimalsSleeping;

    const std::vector<std::shared_ptr<engine::Mesh>> meshes;

private:
    Meshes();
};

}  // namespace arctic
