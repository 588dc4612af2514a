// The offscreen target of a blurred pass and its separable Gaussian blur. Children render into a
// 4-sample memoryless target that resolves into tex1; the blur runs horizontally into tex2, then
// vertically back into tex1, which holds the final image. The target's shorter side is minSize.
// In the light pipeline the children render with one sample straight into tex1 (no multisample
// target, no resolve) and the target's shorter side is minSize / 2.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Veltora_3D/renderer/RenderQuality.h"
#include "Veltora_3D/renderer/ShaderFunctions.h"
#include "engine/DepthMode.h"
#include "engine/Shader.h"
#include "engine/VertexAttributesDescriptor.h"
#include "platform/mtl/CommandBuffer.h"
#include "platform/mtl/Descriptors.h"
#include "platform/mtl/Resources.h"

namespace app {

class GaussianBlurRenderPass {
public:
    // An aspect ratio that is not finite or not positive counts as 1, so no size comes from it.
    GaussianBlurRenderPass(std::int32_t minSize, std::shared_ptr<mtl::Device> device, std::string name, float aspect,
                           RenderQuality quality = RenderQuality::full);

    // Targets, descriptors, the quad buffer and the four blur pipelines (kernels 5, 4, 3, 2). A
    // missing blur shader stops the building of the pipelines there, without a message.
    void createTextures();
    // Throws RuntimeError when the "GaussianBlur" + suffix functions are missing.
    RenderPipelineStateWithDepth createBlurPipeline(const std::string& suffix);
    // Whether the pipeline a kernel needs was built.
    bool canBlur(std::int32_t kernel) const;

    void beginRenderToTexture(mtl::CommandBuffer& commandBuffer);
    void blur(mtl::CommandBuffer& commandBuffer, std::int32_t kernel, float brightness);

    const RenderQuality quality;
    const std::int32_t width;
    const std::int32_t height;
    const std::string name;
    const std::shared_ptr<mtl::Device> metalDevice;
    std::shared_ptr<mtl::Texture> textureOffscreen;  // none in the light pipeline
    std::shared_ptr<mtl::Texture> textureDepth;
    std::shared_ptr<mtl::Texture> textureOffscreenBlurPass1;
    std::shared_ptr<mtl::Texture> textureOffscreenBlurPass2;
    std::optional<mtl::RenderPassDescriptor> renderPassDescriptorRTT;
    std::optional<mtl::RenderPassDescriptor> renderPassDescriptorBlur1;
    std::optional<mtl::RenderPassDescriptor> renderPassDescriptorBlur2;
    std::shared_ptr<mtl::RenderCommandEncoder> renderEncoder;
    const std::string renderEncoderLabelRTT;
    const std::string renderEncoderLabelBlur1;
    const std::string renderEncoderLabelBlur2;
    const std::array<float, 16> vertices;
    std::shared_ptr<mtl::Buffer> vertexBufferQuad;
    const std::shared_ptr<engine::Shader> BLUR_SHADER = std::make_shared<engine::Shader>("");
    const std::shared_ptr<engine::DepthMode> BLUR_DEPTH = std::make_shared<engine::DepthMode>(false, false);
    const engine::VertexAttributesDescriptor BLUR_ATTRIBS;
    std::array<float, 2> bufferDirection{0.0f, 0.0f};
    std::array<float, 1> bufferBrightness{0.0f};
    std::optional<RenderPipelineStateWithDepth> pipelineStateWithDepthBlur5;
    std::optional<RenderPipelineStateWithDepth> pipelineStateWithDepthBlur4;
    std::optional<RenderPipelineStateWithDepth> pipelineStateWithDepthBlur3;
    std::optional<RenderPipelineStateWithDepth> pipelineStateWithDepthBlur2;

private:
    const std::optional<RenderPipelineStateWithDepth>& pipelineFor(std::int32_t kernel) const;
    void blurPass(mtl::CommandBuffer& commandBuffer, const mtl::RenderPassDescriptor& descriptor,
                  const std::string& label, const RenderPipelineStateWithDepth& pipeline,
                  const std::shared_ptr<mtl::Texture>& source);
};

// Offscreen size for a minimum size and an aspect ratio (32-bit float arithmetic, halves away
// from zero); the shorter side is minSize.
struct BlurTargetSize {
    std::int32_t width;
    std::int32_t height;
};
BlurTargetSize blurTargetSize(std::int32_t minSize, float aspect);

}  // namespace app
