// DrawStaticMeshCommand: a transformed draw with a fixed placement. Its model matrix is computed
// once, from `transform` as it is at construction; later changes of the transform do not reach it.
#pragma once

#include <array>

#include "engine/commands/DrawTransformedMeshCommand.h"

namespace engine {

class DrawStaticMeshCommand : public DrawTransformedMeshCommand {
public:
    // The constructors of DrawTransformedMeshCommand; the member initializer below then fixes the matrix.
    using DrawTransformedMeshCommand::DrawTransformedMeshCommand;

    const std::array<float, 16>& modelMatrix() const { return modelMatrix_; }

private:
    static std::array<float, 16> modelMatrixOf(const AffineTranformation* transform);

    std::array<float, 16> modelMatrix_ = modelMatrixOf(transform.get());
};

}  // namespace engine
