// DrawStaticMeshCommand: a transformed draw with a fixed placement. Its model matrix is computed
// once, from `transform` as it is at construction; later changes of the transform do not reach it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "engine/commands/DrawTransformedMeshCommand.h"

namespace engine {

class DrawStaticMeshCommand : public DrawTransformedMeshCommand {
public:
    DrawStaticMeshCommand(std::shared_ptr<Mesh> mesh, UniformList uniforms, std::shared_ptr<DrawMeshState> state,
                          std::shared_ptr<AffineTranformation> transform, std::int32_t indexUniformMvp,
                          std::int32_t indexUniformModel, std::int32_t indexUniformView,
                          std::int32_t indexUniformProjection, PrimitiveType primitiveType);
    DrawStaticMeshCommand(std::shared_ptr<Mesh> mesh, UniformList uniforms, std::shared_ptr<DrawMeshState> state,
                          std::shared_ptr<AffineTranformation> transform);

    const std::array<float, 16>& modelMatrix() const { return modelMatrix_; }

private:
    std::array<float, 16> modelMatrix_{};
};

}  // namespace engine
