// DrawMeshState: the pipeline state of a draw. Identity is the point: the renderer caches one
// pipeline per state object, so scenes share one state among all draws of the same pipeline.
#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "engine/Blending.h"
#include "engine/CullFace.h"
#include "engine/DepthMode.h"
#include "engine/Shader.h"
#include "engine/VertexAttributesDescriptor.h"

namespace engine {

class DrawMeshState {
public:
    DrawMeshState(std::shared_ptr<Shader> shader, std::shared_ptr<Blending> blending,
                  std::shared_ptr<DepthMode> depthMode, CullFace culling,
                  std::optional<VertexAttributesDescriptor> vertexAttributes)
        : shader(std::move(shader)),
          blending(std::move(blending)),
          depthMode(std::move(depthMode)),
          culling(culling),
          vertexAttributes(std::move(vertexAttributes)) {}

    std::shared_ptr<Shader> shader;
    std::shared_ptr<Blending> blending;
    std::shared_ptr<DepthMode> depthMode;
    CullFace culling;
    // None for a draw that reads no vertex buffer.
    std::optional<VertexAttributesDescriptor> vertexAttributes;
};

}  // namespace engine
