/*
 * Turns engine render state into GPU descriptors, then asks the device for the matching objects.
 * Each create function builds its descriptor with the device-free helper above it and hands it to
 * the device; a null result ends in fatalStop. Enum values travel as names: engine::name gives a
 * string, and the *Named lookups map that string to the GPU enum. The two pipeline creators differ
 * only in the withDepth flag.
 */
#include "Veltora_3D/SceneUtils.h"

#include "Veltora_3D/Utilities.h"
#include "platform/mtl/Device.h"

namespace app {

// Min and mag filters come straight from the texture. mipFilter is set only when mipmaps > 0 and
// the name is one of the four mipmap names; otherwise the descriptor keeps its default.
mtl::SamplerDescriptor samplerDescriptorFor(const engine::Texture& texture) {
    mtl::SamplerDescriptor d;
    d.minFilter = samplerFilterNamed(engine::name(texture.minFilter));
    d.magFilter = samplerFilterNamed(engine::name(texture.magFilter));
    if (texture.mipmaps > 0) {
        // The mipmap part is read from the magnification filter's name.
        std::string_view mag = engine::name(texture.magFilter);
        if (mag == "NEAREST_MIPMAP_NEAREST" || mag == "LINEAR_MIPMAP_NEAREST")
            d.mipFilter = mtl::SamplerMipFilter::Nearest;
        else if (mag == "NEAREST_MIPMAP_LINEAR" || mag == "LINEAR_MIPMAP_LINEAR")
            d.mipFilter = mtl::SamplerMipFilter::Linear;
    }
    // Only values above 1 are copied, so an anisotropy of 0 or 1 keeps the descriptor's default.
    if (texture.anisotropy > 1) d.maxAnisotropy = static_cast<std::size_t>(texture.anisotropy);
    // One wrapping mode serves both s and t; the r axis is not set here.
    mtl::SamplerAddressMode wrap = addressModeNamed(engine::name(texture.wrapping));
    d.sAddressMode = wrap;
    d.tAddressMode = wrap;
    return d;
}

mtl::VertexDescriptor createVertexDescriptor(const engine::VertexAttributesDescriptor& descriptor) {
    mtl::VertexDescriptor d;
    const auto& attributes = descriptor.attributes();
    // Stops before writing past the descriptor's fixed number of attribute slots.
    if (attributes.size() > d.attributes.size()) fatalStop("Too many vertex attributes");
    // The position in the list, not the attribute's own index, is the attribute number.
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        d.attributes[i].format = vertexFormatNamed(engine::name(attributes[i].format()));
        // Every attribute reads buffer 0, so vertices are interleaved in one buffer. For example,
        // stride 32 with offsets 0, 12 and 24 packs three attributes per vertex.
        d.attributes[i].bufferIndex = 0;
        d.attributes[i].offset = static_cast<std::size_t>(attributes[i].offset());
    }
    d.layouts[0].stride = static_cast<std::size_t>(descriptor.stride());
    d.layouts[0].stepFunction = mtl::VertexStepFunction::PerVertex;
    d.layouts[0].stepRate = 1;
    return d;
}

mtl::DepthStencilDescriptor depthStencilDescriptorFor(const engine::DepthMode& depthMode) {
    mtl::DepthStencilDescriptor d;
    // With depthTest off the compare is Always, so every fragment passes. depthWrite is separate,
    // so a state can write depth without testing it.
    d.depthCompareFunction = depthMode.depthTest ? mtl::CompareFunction::Less : mtl::CompareFunction::Always;
    d.depthWriteEnabled = depthMode.depthWrite;
    return d;
}

void applyBlending(mtl::RenderPipelineColorAttachmentDescriptor& a, const engine::Blending& b) {
    a.blendingEnabled = b.enabled;
    a.rgbBlendOperation = blendOperationNamed(engine::name(b.equationColor));
    // Without isSeparateAlpha, the alpha channel reuses the colour equation and factors, so one
    // set of settings drives both channels.
    a.alphaBlendOperation = blendOperationNamed(engine::name(b.isSeparateAlpha ? b.equationAlpha : b.equationColor));
    a.sourceRGBBlendFactor = blendFactorNamed(engine::name(b.sourceFactorColor));
    a.destinationRGBBlendFactor = blendFactorNamed(engine::name(b.destinationFactorColor));
    a.sourceAlphaBlendFactor =
        blendFactorNamed(engine::name(b.isSeparateAlpha ? b.sourceFactorAlpha : b.sourceFactorColor));
    a.destinationAlphaBlendFactor =
        blendFactorNamed(engine::name(b.isSeparateAlpha ? b.destinationFactorAlpha : b.destinationFactorColor));
}

mtl::RenderPipelineDescriptor renderPipelineDescriptorFor(const engine::DrawMeshState& state,
                                                          const std::shared_ptr<mtl::Function>& vertexFunction,
                                                          const std::shared_ptr<mtl::Function>& fragmentFunction,
                                                          const std::optional<std::string>& label,
                                                          std::size_t sampleCount, bool withDepth) {
    mtl::RenderPipelineDescriptor d;
    d.vertexFunction = vertexFunction;
    d.fragmentFunction = fragmentFunction;
    // A state without vertex attributes leaves vertexDescriptor unset.
    if (state.vertexAttributes) d.vertexDescriptor = createVertexDescriptor(*state.vertexAttributes);
    // The colour target is always BGRA8Unorm, so these pipelines fit only targets of that format.
    d.colorAttachments[0].pixelFormat = mtl::PixelFormat::BGRA8Unorm;
    // Blending is required: a state without it stops the process rather than building a pipeline
    // with unset blend fields.
    if (!state.blending) fatalStop("Draw state without blending");
    applyBlending(d.colorAttachments[0], *state.blending);
    // The sample count must equal that of the pass's targets (4 in the full pipeline, 1 in the
    // light one), or the pipeline cannot draw into them.
    d.rasterSampleCount = sampleCount;
    // Invalid means no depth attachment; the NoDepth creator uses it for passes drawn without a
    // depth texture.
    d.depthAttachmentPixelFormat = withDepth ? mtl::PixelFormat::Depth32Float : mtl::PixelFormat::Invalid;
    if (label) d.label = *label;
    return d;
}

}  // namespace app

namespace app {

std::shared_ptr<mtl::SamplerState> createSamplerState(const engine::Texture& texture, mtl::Device& device) {
    std::string error;
    auto sampler = device.newSamplerState(samplerDescriptorFor(texture), &error);
    if (!sampler) fatalStop("Cannot create sampler state.");
    return sampler;
}

std::shared_ptr<mtl::DepthStencilState> createDepthStencilState(const engine::DepthMode& depthMode,
                                                                mtl::Device& device) {
    std::string error;
    auto state = device.newDepthStencilState(depthStencilDescriptorFor(depthMode), &error);
    if (!state) fatalStop("Cannot create depth stencil state: " + error);
    return state;
}

namespace {

// Shared by both pipeline creators, so the depth and no-depth paths fail the same way and with the
// device's error text.
std::shared_ptr<mtl::RenderPipelineState> makePipeline(const mtl::RenderPipelineDescriptor& descriptor,
                                                       mtl::Device& device) {
    std::string error;
    auto state = device.newRenderPipelineState(descriptor, &error);
    if (!state) fatalStop("Cannot create render pipeline state: " + error);
    return state;
}

}  // namespace

std::shared_ptr<mtl::RenderPipelineState> createRenderPipelineState(
    const engine::DrawMeshState& state, const std::shared_ptr<mtl::Function>& vertexFunction,
    const std::shared_ptr<mtl::Function>& fragmentFunction, mtl::Device& device, const std::optional<std::string>& label,
    std::size_t sampleCount) {
    return makePipeline(renderPipelineDescriptorFor(state, vertexFunction, fragmentFunction, label, sampleCount, true),
                        device);
}

std::shared_ptr<mtl::RenderPipelineState> createRenderPipelineStateNoDepth(
    const engine::DrawMeshState& state, const std::shared_ptr<mtl::Function>& vertexFunction,
    const std::shared_ptr<mtl::Function>& fragmentFunction, mtl::Device& device, const std::optional<std::string>& label,
    std::size_t sampleCount) {
    return makePipeline(
        renderPipelineDescriptorFor(state, vertexFunction, fragmentFunction, label, sampleCount, false), device);
}

}  // namespace app
