// DrawTransformedMeshCommand: a mesh draw placed by `transform`, which the matrix walk reads anew
// every frame. Each index names the uniform that receives the MVP, model, view or projection
// matrix; -1 means none.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "engine/commands/AffineTranformation.h"
#include "engine/commands/DrawMeshCommand.h"

namespace engine {

class DrawTransformedMeshCommand : public DrawMeshCommand {
public:
    DrawTransformedMeshCommand(std::shared_ptr<Mesh> mesh, UniformList uniforms, std::shared_ptr<DrawMeshState> state,
                               std::shared_ptr<AffineTranformation> transform, std::int32_t indexUniformMvp,
                               std::int32_t indexUniformModel, std::int32_t indexUniformView,
                               std::int32_t indexUniformProjection, PrimitiveType primitiveType)
        : DrawMeshCommand(std::move(mesh), std::move(uniforms), std::move(state), primitiveType, -1),
          transform(std::move(transform)),
          indexUniformMvp(indexUniformMvp),
          indexUniformModel(indexUniformModel),
          indexUniformView(indexUniformView),
          indexUniformProjection(indexUniformProjection) {}
    DrawTransformedMeshCommand(std::shared_ptr<Mesh> mesh, UniformList uniforms, std::shared_ptr<DrawMeshState> state,
                               std::shared_ptr<AffineTranformation> transform)
        : DrawTransformedMeshCommand(std::move(mesh), std::move(uniforms), std::move(state), std::move(transform), 0,
                                     -1, -1, -1, PrimitiveType::TRIANGLES) {}

    std::shared_ptr<AffineTranformation> transform;
    std::int32_t indexUniformMvp;
    std::int32_t indexUniformModel;
    std::int32_t indexUniformView;
    std::int32_t indexUniformProjection;
};

}  // namespace engine
