/*
 * Builds and draws a textured quad of four vertices. quadAttributes gives the vertex layout, and
 * createPipeline builds a pipeline from the "FullscreenQuad" shader functions with the command's
 * blending, FS_DEPTH and no culling. draw binds that pipeline, vertexBuffer and one texture, then
 * issues a single triangle strip. The caller must store createPipeline's result in
 * pipelineStateWithDepth and fill vertexBuffer before the first draw.
 */
#include "Veltora_3D/renderer/FullscreenQuad.h"

#include "Veltora_3D/SceneUtils.h"
#include "engine/DrawMeshState.h"
#include "platform/mtl/Device.h"

namespace app {

const engine::VertexAttributesDescriptor& quadAttributes() {
    using engine::AttributeType;
    using engine::VertexFormat;
    // Built once on first call. Offsets 0 and 8 inside the 16-byte stride match the x, y, u, v
    // order of each kQuadVertices row.
    static const engine::VertexAttributesDescriptor attribs(
        {engine::VertexAttribute(AttributeType::VERTEX, 0, VertexFormat::FLOAT2, 0),
         engine::VertexAttribute(AttributeType::UV0, 1, VertexFormat::FLOAT2, 8)},
        16);
    return attribs;
}

FullscreenQuad::FullscreenQuad(std::shared_ptr<engine::DrawBlurredCommand> cmd, std::shared_ptr<mtl::Device> device)
    : metalDevice(std::move(device)), command(std::move(cmd)) {}

RenderPipelineStateWithDepth FullscreenQuad::createPipeline(std::size_t sampleCount) {
    ShaderFunctions functions("FullscreenQuad", *metalDevice);
    FS_SHADER->name = "FullscreenQuad";
    engine::DrawMeshState state(FS_SHADER, command->blending, FS_DEPTH, engine::CullFace::DISABLED, FS_ATTRIBS);
    RenderPipelineStateWithDepth p;
    p.depthState = createDepthStencilState(*FS_DEPTH, *metalDevice);
    p.renderPipelineState =
        createRenderPipelineState(state, functions.vertexFunction, functions.fragmentFunction, *metalDevice, std::nullopt,
                                  sampleCount);
    p.cullMode = cullModeNamed("DISABLED");
    return p;
}

void FullscreenQuad::draw(const std::shared_ptr<mtl::Texture>& texture, mtl::RenderCommandEncoder& encoder) {
    // pipelineStateWithDepth is dereferenced without a check, so a pipeline must have been stored
    // first.
    encoder.setRenderPipelineState(pipelineStateWithDepth->renderPipelineState);
    encoder.setDepthStencilState(pipelineStateWithDepth->depthState);
    encoder.setVertexBuffer(vertexBuffer, 0, 0);
    encoder.setFragmentTexture(texture, 0);
    // Four strip vertices make two triangles that cover the quad.
    encoder.drawPrimitives(mtl::PrimitiveType::TriangleStrip, 0, 4);
}

}  // namespace app
