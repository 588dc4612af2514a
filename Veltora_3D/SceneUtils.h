// Builders that translate engine render state into GPU layer objects: samplers, vertex descriptors,
// depth-stencil states, blending and render pipelines. The name tables they read are in
// renderer/NameTables, the uniform layouts in renderer/ShaderUniforms. The descriptor half of each
// builder is separate from the device call, so the translation can be checked without a device.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Veltora_3D/renderer/NameTables.h"
#include "Veltora_3D/renderer/ShaderUniforms.h"
#include "engine/Blending.h"
#include "engine/DepthMode.h"
#include "engine/DrawMeshState.h"
#include "engine/Texture.h"
#include "engine/VertexAttributesDescriptor.h"
#include "platform/mtl/Descriptors.h"
#include "platform/mtl/Resources.h"

namespace mtl {
class Device;
}

namespace app {

mtl::SamplerDescriptor samplerDescriptorFor(const engine::Texture& texture);
mtl::VertexDescriptor createVertexDescriptor(const engine::VertexAttributesDescriptor& descriptor);
mtl::DepthStencilDescriptor depthStencilDescriptorFor(const engine::DepthMode& depthMode);
void applyBlending(mtl::RenderPipelineColorAttachmentDescriptor& attachment, const engine::Blending& blending);
// For the scene passes' targets (4 samples in the full pipeline, 1 in the light one) with depth
// when `withDepth`.
mtl::RenderPipelineDescriptor renderPipelineDescriptorFor(const engine::DrawMeshState& state,
                                                          const std::shared_ptr<mtl::Function>& vertexFunction,
                                                          const std::shared_ptr<mtl::Function>& fragmentFunction,
                                                          const std::optional<std::string>& label,
                                                          std::size_t sampleCount, bool withDepth);

// The device half; every failure stops the process.
std::shared_ptr<mtl::SamplerState> createSamplerState(const engine::Texture& texture, mtl::Device& device);
std::shared_ptr<mtl::DepthStencilState> createDepthStencilState(const engine::DepthMode& depthMode,
                                                                mtl::Device& device);
std::shared_ptr<mtl::RenderPipelineState> createRenderPipelineState(
    const engine::DrawMeshState& state, const std::shared_ptr<mtl::Function>& vertexFunction,
    const std::shared_ptr<mtl::Function>& fragmentFunction, mtl::Device& device,
    const std::optional<std::string>& label = std::nullopt, std::size_t sampleCount = 4);
std::shared_ptr<mtl::RenderPipelineState> createRenderPipelineStateNoDepth(
    const engine::DrawMeshState& state, const std::shared_ptr<mtl::Function>& vertexFunction,
    const std::shared_ptr<mtl::Function>& fragmentFunction, mtl::Device& device,
    const std::optional<std::string>& label, std::size_t sampleCount);

}  // namespace app
