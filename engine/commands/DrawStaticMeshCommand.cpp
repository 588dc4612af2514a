/*
 * Computes a static draw's fixed model matrix from its transform's translation, rotation and
 * scale, and raises NullReferenceError when the command has no transform.
 */
#include "engine/commands/DrawStaticMeshCommand.h"

#include "engine/ModelMatrix.h"
#include "engine/common/Errors.h"

namespace engine {

std::array<float, 16> DrawStaticMeshCommand::modelMatrixOf(const AffineTranformation* t) {
    if (!t) throw NullReferenceError("transform is null");
    std::array<float, 16> m{};
    composeModelMatrix(m, t->translation._x, t->translation._y, t->translation._z, t->rotation._x, t->rotation._y,
                       t->rotation._z, t->scale._x, t->scale._y, t->scale._z);
    return m;
}

}  // namespace engine
