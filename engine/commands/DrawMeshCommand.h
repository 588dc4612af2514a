// DrawMeshCommand: draws a mesh (its whole index list) or, without one, primitiveCount vertices
// from vertex 0. It keeps the mesh, state and uniform holders it is given by shared reference.
// `hints` is itself a shared list, so a scene can hand one list to many draws and change its
// elements for all of them; each draw starts with a new empty list of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/DrawMeshState.h"
#include "engine/Mesh.h"
#include "engine/UniformValue.h"
#include "engine/commands/Command.h"
#include "engine/commands/Hint.h"
#include "engine/common/Enum.h"

namespace engine {

// The renderer maps the entries by position: triangle list, triangle strip, points.
ENGINE_ENUM(PrimitiveType, TRIANGLES, TRIANGLE_STRIP, POINTS)

using UniformList = std::vector<std::shared_ptr<UniformValue>>;

class DrawMeshCommand : public Command {
public:
    DrawMeshCommand(std::shared_ptr<Mesh> mesh, UniformList uniforms, std::shared_ptr<DrawMeshState> state,
                    PrimitiveType primitiveType, std::int32_t primitiveCount)
        : mesh(std::move(mesh)),
          uniforms(std::move(uniforms)),
          state(std::move(state)),
          primitiveType(primitiveType),
          primitiveCount(primitiveCount) {}
    DrawMeshCommand(std::shared_ptr<Mesh> mesh, UniformList uniforms, std::shared_ptr<DrawMeshState> state)
        : DrawMeshCommand(std::move(mesh), std::move(uniforms), std::move(state), PrimitiveType::TRIANGLES, -1) {}

    CommandType type() const override { return CommandType::DRAW_MESH; }

    // None: no mesh buffer is bound and primitiveCount vertices are drawn.
    std::shared_ptr<Mesh> mesh;
    UniformList uniforms;
    std::shared_ptr<DrawMeshState> state;
    PrimitiveType primitiveType;
    // -1 for a draw that has a mesh.
    std::int32_t primitiveCount;
    std::shared_ptr<HintList> hints = std::make_shared<HintList>();
};

}  // namespace engine
