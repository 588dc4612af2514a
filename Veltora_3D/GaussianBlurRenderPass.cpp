/*
 * Builds the offscreen targets, pass descriptors, quad buffer and blur pipelines of one blurred
 * pass, and encodes that pass each frame. createTextures must run first, because
 * beginRenderToTexture and blur dereference the descriptors it sets. For a frame, the caller opens
 * the render-to-texture encoder, encodes its draws and ends that encoder. blur then encodes two
 * fullscreen passes that ping-pong between the two single-sample textures: tex1 into tex2 with
 * direction (1, 0), then tex2 back into tex1 with direction (0, 1).
 */
#include "Veltora_3D/GaussianBlurRenderPass.h"

#include <cmath>

#include "Veltora_3D/SceneUtils.h"
#include "Veltora_3D/Utilities.h"
#include "Veltora_3D/renderer/FullscreenQuad.h"
#include "engine/DrawMeshState.h"
#include "engine/common/Arithmetic.h"
#include "platform/mtl/Device.h"

namespace app {

// The shorter side is minSize and the longer side is scaled by the aspect. For example, minSize
// 256 with aspect 1.5 gives round(384) × 256 = 384 × 256, and with aspect 0.5 gives 256 ×
// round(512) = 256 × 512.
BlurTargetSize blurTargetSize(std::int32_t minSize, float aspect) {
    // Replacing a bad aspect with 1 gives a square minSize × minSize target.
    if (!std::isfinite(aspect) || aspect <= 0.0f) aspect = 1.0f;
    const float m = static_cast<float>(minSize);
    if (aspect > 1.0f) return {engine::toInt(std::round(m * aspect)), minSize};
    return {minSize, engine::toInt(std::round(m / aspect))};
}

namespace {

std::shared_ptr<mtl::Texture> makeTarget(mtl::Device& device, mtl::TextureType type, mtl::PixelFormat format,
                                         std::int32_t width, std::int32_t height, std::size_t samples,
                                         std::uint32_t usage, mtl::StorageMode storage) {
    mtl::TextureDescriptor d;
    d.textureType = type;
    d.pixelFormat = format;
    // Negative sizes are clamped to 0 before the unsigned conversion. The stop message still shows
    // the signed size that was requested.
    d.width = static_cast<std::size_t>(width > 0 ? width : 0);
    d.height = static_cast<std::size_t>(height > 0 ? height : 0);
    d.mipmapLevelCount = 1;
    d.sampleCount = samples;
    d.usage = usage;
    d.storageMode = storage;
    std::string error;
    auto texture = device.newTexture(d, &error);
    if (!texture)
        fatalStop("Cannot create textures: Cannot create texture with pixelFormat " + mtl::name(format) + " of size " +
                  std::to_string(width) + "x" + std::to_string(height));
    return texture;
}

// Each blur target is cleared to transparent black when its pass starts and stored at the end, so
// the following pass can sample it.
mtl::RenderPassDescriptor colourPass(const std::shared_ptr<mtl::Texture>& target) {
    mtl::RenderPassDescriptor d;
    auto& c = d.colorAttachments[0];
    c.texture = target;
    c.loadAction = mtl::LoadAction::Clear;
    c.clearColor = {0.0, 0.0, 0.0, 0.0};
    c.storeAction = mtl::StoreAction::Store;
    return d;
}

}  // namespace

// Members are initialised in declaration order, and quality is declared before width and height,
// so blurSizeDivisor reads quality after it is set. minSize is divided as an integer before
// sizing, and the same call runs once for width and once for height with identical arguments.
GaussianBlurRenderPass::GaussianBlurRenderPass(std::int32_t minSize, std::shared_ptr<mtl::Device> device,
                                               std::string passName, float aspect, RenderQuality renderQuality)
    : quality(renderQuality),
      width(blurTargetSize(minSize / blurSizeDivisor(quality), aspect).width),
      height(blurTargetSize(minSize / blurSizeDivisor(quality), aspect).height),
      name(std::move(passName)),
      metalDevice(std::move(device)),
      renderEncoderLabelRTT("Blur pass " + name + " RTT"),
      renderEncoderLabelBlur1("Blur pass " + name + " blur 1"),
      renderEncoderLabelBlur2("Blur pass " + name + " blur 2"),
      vertices(kQuadVertices),
      BLUR_ATTRIBS(quadAttributes()) {}

void GaussianBlurRenderPass::createTextures() {
    mtl::Device& device = *metalDevice;
    using mtl::PixelFormat;
    using mtl::TextureType;
    const std::size_t samples = sampleCount(quality);
    const TextureType targetType = samples > 1 ? TextureType::Type2DMultisample : TextureType::Type2D;
    // Only a multisampled pipeline needs this separate target. It can be memoryless because its
    // samples are resolved into tex1 at the end of the pass and never read afterwards.
    if (samples > 1)
        textureOffscreen = makeTarget(device, TextureType::Type2DMultisample, PixelFormat::BGRA8Unorm, width, height,
                                      samples, mtl::TextureUsageRenderTarget, mtl::StorageMode::Memoryless);
    // Each blur texture is sampled by one blur pass and rendered into by the other, so both need
    // both usages.
    const std::uint32_t readAndRender = mtl::TextureUsageShaderRead | mtl::TextureUsageRenderTarget;
    textureOffscreenBlurPass1 = makeTarget(device, TextureType::Type2D, PixelFormat::BGRA8Unorm, width, height, 1,
                                           readAndRender, mtl::StorageMode::Private);
    textureOffscreenBlurPass2 = makeTarget(device, TextureType::Type2D, PixelFormat::BGRA8Unorm, width, height, 1,
                                           readAndRender, mtl::StorageMode::Private);
    if (textureOffscreen) textureOffscreen->setLabel("Blur pass " + name + " RTT");
    textureOffscreenBlurPass1->setLabel("Blur pass " + name + " tex1");
    textureOffscreenBlurPass2->setLabel("Blur pass " + name + " tex2");
    // Depth has to match the colour target's type and sample count. It is memoryless, with a
    // DontCare store action, because nothing reads depth after the render-to-texture pass.
    textureDepth = makeTarget(device, targetType, PixelFormat::Depth32Float, width, height, samples,
                              mtl::TextureUsageRenderTarget, mtl::StorageMode::Memoryless);
    textureDepth->setLabel("Blur pass " + name + " depth");

    mtl::RenderPassDescriptor rtt;
    auto& c = rtt.colorAttachments[0];
    c.loadAction = mtl::LoadAction::Clear;
    c.clearColor = {0.0, 0.0, 0.0, 0.0};
    // With a multisample target the pass resolves into tex1; without one it draws into tex1
    // directly. Either way, tex1 holds the children's image when the blur starts.
    if (textureOffscreen) {
        c.storeAction = mtl::StoreAction::MultisampleResolve;
        c.texture = textureOffscreen;
        c.resolveTexture = textureOffscreenBlurPass1;
    } else {
        c.storeAction = mtl::StoreAction::Store;
        c.texture = textureOffscreenBlurPass1;
    }
    rtt.depthAttachment.storeAction = mtl::StoreAction::DontCare;
    rtt.depthAttachment.loadAction = mtl::LoadAction::Clear;
    rtt.depthAttachment.texture = textureDepth;
    renderPassDescriptorRTT = rtt;
    // Blur 1 writes tex2 while reading tex1, and blur 2 writes tex1 while reading tex2.
    renderPassDescriptorBlur1 = colourPass(textureOffscreenBlurPass2);
    renderPassDescriptorBlur2 = colourPass(textureOffscreenBlurPass1);

    std::string error;
    // The quad's 16 floats back the buffer bound at vertex slot 0 in every blur pass.
    vertexBufferQuad = device.newBuffer(vertices.data(), sizeof(float) * vertices.size(), mtl::ResourceOptionsDefault,
                                        &error);
    if (!vertexBufferQuad) fatalStop("Cannot create the blur quad buffer: " + error);

    try {
        // The empty suffix is the kernel-5 shader. Pipelines are built from 5 down to 2, so a
        // missing "GaussianBlur3" leaves kernels 5 and 4 usable and 3 and 2 unbuilt, which canBlur
        // then reports.
        pipelineStateWithDepthBlur5 = createBlurPipeline("");
        pipelineStateWithDepthBlur4 = createBlurPipeline("4");
        pipelineStateWithDepthBlur3 = createBlurPipeline("3");
        pipelineStateWithDepthBlur2 = createBlurPipeline("2");
    } catch (const RuntimeError&) {
        // A missing blur shader: the remaining pipelines stay unbuilt.
    }
}

// Blending is off, so the blur result replaces the target. BLUR_SHADER is one shared object whose
// name every call overwrites, so it keeps the last suffix built. The pipeline has no depth and one
// sample, matching the single-sample blur textures.
RenderPipelineStateWithDepth GaussianBlurRenderPass::createBlurPipeline(const std::string& suffix) {
    auto blending = std::make_shared<engine::Blending>();
    blending->enabled = false;
    ShaderFunctions functions("GaussianBlur" + suffix, *metalDevice);
    BLUR_SHADER->name = "GaussianBlur" + suffix;
    engine::DrawMeshState state(BLUR_SHADER, blending, BLUR_DEPTH, engine::CullFace::DISABLED, BLUR_ATTRIBS);
    RenderPipelineStateWithDepth p;
    p.depthState = createDepthStencilState(*BLUR_DEPTH, *metalDevice);
    p.renderPipelineState = createRenderPipelineStateNoDepth(state, functions.vertexFunction, functions.fragmentFunction,
                                                             *metalDevice, "Blur Pass " + name + " PipelineState", 1);
    p.cullMode = cullModeNamed("DISABLED");
    return p;
}

// Kernels other than 2, 3 and 4 use the kernel-5 pipeline. The returned reference points at the
// member optional, which may be empty.
const std::optional<RenderPipelineStateWithDepth>& GaussianBlurRenderPass::pipelineFor(std::int32_t kernel) const {
    switch (kernel) {
        case 2: return pipelineStateWithDepthBlur2;
        case 3: return pipelineStateWithDepthBlur3;
        case 4: return pipelineStateWithDepthBlur4;
        default: return pipelineStateWithDepthBlur5;
    }
}

bool GaussianBlurRenderPass::canBlur(std::int32_t kernel) const { return pipelineFor(kernel).has_value(); }

// The encoder is left open: the caller encodes the children's draws and ends it before blur opens
// new encoders on the same command buffer.
void GaussianBlurRenderPass::beginRenderToTexture(mtl::CommandBuffer& commandBuffer) {
    renderEncoder = commandBuffer.renderCommandEncoder(*renderPassDescriptorRTT);
    if (!renderEncoder) fatalStop("Cannot create the render encoder of blur pass " + name);
    renderEncoder->setLabel(renderEncoderLabelRTT);
}

// Bindings are: vertex buffer 0 is the quad, fragment bytes 1 the direction, fragment bytes 2 the
// brightness, and fragment texture 0 the source. A 4-vertex triangle strip covers the target.
// Unlike beginRenderToTexture, this method ends its own encoding.
void GaussianBlurRenderPass::blurPass(mtl::CommandBuffer& commandBuffer, const mtl::RenderPassDescriptor& descriptor,
                                      const std::string& label, const RenderPipelineStateWithDepth& pipeline,
                                      const std::shared_ptr<mtl::Texture>& source) {
    renderEncoder = commandBuffer.renderCommandEncoder(descriptor);
    if (!renderEncoder) fatalStop("Cannot create the render encoder of blur pass " + name);
    auto& e = *renderEncoder;
    e.setLabel(label);
    e.setRenderPipelineState(pipeline.renderPipelineState);
    e.setDepthStencilState(pipeline.depthState);
    e.setVertexBuffer(vertexBufferQuad, 0, 0);
    e.setFragmentBytes(bufferDirection.data(), sizeof(bufferDirection), 1);
    e.setFragmentBytes(bufferBrightness.data(), sizeof(bufferBrightness), 2);
    e.setFragmentTexture(source, 0);
    e.drawPrimitives(mtl::PrimitiveType::TriangleStrip, 0, 4);
    e.endEncoding();
}

// The same brightness goes to both passes. bufferDirection is overwritten between the two, so each
// pass is encoded with its own direction.
void GaussianBlurRenderPass::blur(mtl::CommandBuffer& commandBuffer, std::int32_t kernel, float brightness) {
    bufferBrightness = {brightness};
    bufferDirection = {1.0f, 0.0f};
    const auto& pipeline = pipelineFor(kernel);
    // A kernel without a pipeline is fatal here. SceneRenderer checks canBlur beforehand and skips
    // the pass instead.
    if (!pipeline) fatalStop("Blur pass " + name + " has no pipeline for kernel " + std::to_string(kernel));
    blurPass(commandBuffer, *renderPassDescriptorBlur1, renderEncoderLabelBlur1, *pipeline, textureOffscreenBlurPass1);
    bufferDirection = {0.0f, 1.0f};
    blurPass(commandBuffer, *renderPassDescriptorBlur2, renderEncoderLabelBlur2, *pipeline, textureOffscreenBlurPass2);
}

}  // namespace app
