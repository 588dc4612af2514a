// A textured quad over the whole target, drawn inside the main pass with the blending of the
// blurred-draw command it was made for; it shows a blur pass's final image.
#pragma once

#include <array>
#include <memory>
#include <optional>

#include "Veltora_3D/renderer/ShaderFunctions.h"
#include "engine/DepthMode.h"
#include "engine/Shader.h"
#include "engine/VertexAttributesDescriptor.h"
#include "engine/commands/DrawBlurredCommand.h"
#include "platform/mtl/CommandBuffer.h"
#include "platform/mtl/Resources.h"

namespace app {

// Four vertices of (x, y, u, v) drawn as a triangle strip; v runs downwards.
inline constexpr std::array<float, 16> kQuadVertices = {-1, -1, 0, 1, 1, -1, 1, 1, -1, 1, 0, 0, 1, 1, 1, 0};

// Position and texture coordinate as two float pairs, stride 16.
const engine::VertexAttributesDescriptor& quadAttributes();

class FullscreenQuad {
public:
    FullscreenQuad(std::shared_ptr<engine::DrawBlurredCommand> command, std::shared_ptr<mtl::Device> device);

    // Throws RuntimeError when the "FullscreenQuad" functions are missing. For the main pass's
    // sample count.
    RenderPipelineStateWithDepth createPipeline(std::size_t sampleCount = 4);
    void draw(const std::shared_ptr<mtl::Texture>& texture, mtl::RenderCommandEncoder& encoder);

    const std::array<float, 16> vertices = kQuadVertices;
    const std::shared_ptr<mtl::Device> metalDevice;
    const std::shared_ptr<engine::DrawBlurredCommand> command;
    std::shared_ptr<mtl::Buffer> vertexBuffer;
    std::optional<RenderPipelineStateWithDepth> pipelineStateWithDepth;
    const std::shared_ptr<engine::Shader> FS_SHADER = std::make_shared<engine::Shader>("");
    const std::shared_ptr<engine::DepthMode> FS_DEPTH = std::make_shared<engine::DepthMode>(false, false);
    const engine::VertexAttributesDescriptor FS_ATTRIBS = quadAttributes();
};

}  // namespace app
