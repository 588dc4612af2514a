#include "engine/commands/DrawStaticMeshCommand.h"

#include <utility>

#include "engine/ModelMatrix.h"
#include "engine/common/Errors.h"

namespace engine {

DrawStaticMeshCommand::DrawStaticMeshCommand(std::shared_ptr<Mesh> mesh, UniformList uniforms,
                                             std::shared_ptr<DrawMeshState> state,
                                             std::shared_ptr<AffineTranformation> transform,
                                             std::int32_t indexUniformMvp, std::int32_t indexUniformModel,
                                             std::int32_t indexUniformView, std::int32_t indexUniformProjection,
                                             PrimitiveType primitiveType)
    : DrawTransformedMeshCommand(std::move(mesh), std::move(uniforms), std::move(state), std::move(transform),
                                 indexUniformMvp, indexUniformModel, indexUniformView, indexUniformProjection,
                                 primitiveType) {
    const AffineTranformation* t = this->transform.get();
    if (!t) throw NullReferenceError("transform is null");
    composeModelMatrix(modelMatrix_, t->translation._x, t->translation._y, t->translation._z, t->rotation._x,
                       t->rotation._y, t->rotation._z, t->scale._x, t->scale._y, t->scale._z);
}

DrawStaticMeshCommand::DrawStaticMeshCommand(std::shared_ptr<Mesh> mesh, UniformList uniforms,
                                             std::shared_ptr<DrawMeshState> state,
                                             std::shared_ptr<AffineTranformation> transform)
    : DrawStaticMeshCommand(std::move(mesh), std::move(uniforms), std::move(state), std::move(transform), 0, -1, -1,
                            -1, PrimitiveType::TRIANGLES) {}

}  // namespace engine
