// The GPU executor of one engine Scene. Construction takes the system default device, loads every
// resource the scene names (shaders, meshes, textures with samplers, the vignette model), writes the
// ids back and initialises the scene; each frame then tells the scene the viewport size and the time,
// walks its command tree and encodes it into one command buffer that is committed without waiting.
//
// Decisions: a renderer is made only through make<R>(), since loading calls the subclass's
// shadersUniformsTable(), which a C++ constructor cannot reach. Every uniform is copied into the
// encoder as inline bytes, so nothing written by the CPU during a frame is in use by the GPU; the
// caches (pipelines by state object, blur targets by id, quads by id and blending) make a steady
// frame allocate nothing. The pipeline (full or light, RenderQuality.h) is fixed when the renderer
// is made: it sets the samples of every target and pipeline, so it cannot change under the caches.
// Further views (one per extra display) draw the same scene with their own size-bound targets (the
// multisample texture, the blur passes), swapped in for their frame; the scene's time moves on once
// per round of views (a view drawing again starts the next round), and each view's frame applies
// its own viewport, so every view has its own aspect. With the one view nothing of this runs.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Veltora_3D/FullModel.h"
#include "Veltora_3D/GaussianBlurRenderPass.h"
#include "Veltora_3D/renderer/FullscreenQuad.h"
#include "Veltora_3D/renderer/RenderQuality.h"
#include "Veltora_3D/renderer/ShaderFunctions.h"
#include "Veltora_3D/renderer/ShaderUniforms.h"
#include "engine/Blending.h"
#include "engine/DrawMeshState.h"
#include "engine/Scene.h"
#include "engine/commands/BlurredPassCommand.h"
#include "engine/commands/DrawBlurredCommand.h"
#include "engine/commands/DrawMeshCommand.h"
#include "engine/commands/MainPassCommand.h"
#include "engine/commands/VignetteCommand.h"
#include "platform/mtk/MTKView.h"
#include "platform/mtl/Mtl.h"

namespace app {

class SceneRenderer : public mtk::MTKViewDelegate {
protected:
    // Only make() can construct a renderer, so none exists without its resources.
    class Key {
        Key() = default;
        friend class SceneRenderer;
    };

public:
    SceneRenderer(Key, mtk::MTKView& view, std::shared_ptr<engine::Scene> scene, std::string resourcesRoot);
    ~SceneRenderer() override;
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Constructs R (view, scene, resourcesRoot), chooses the pipeline (a light one sets the view to
    // one sample), then loads: shaders, meshes, textures, the vignette; calls the scene's
    // initialize and sets loaded.
    template <typename R>
    static std::unique_ptr<R> make(mtk::MTKView& view, std::shared_ptr<engine::Scene> scene,
                                   std::string resourcesRoot, QualityChoice quality = RenderQuality::full) {
        auto renderer = std::make_unique<R>(Key{}, view, std::move(scene), std::move(resourcesRoot));
        renderer->choosePipeline(quality);
        renderer->loadAll();
        return renderer;
    }

    void drawInMTKView(mtk::MTKView& view) override;
    void drawableSizeWillChange(mtk::MTKView& view, mtk::DrawableSize size) override;

    // The layout table of the scene's shaders; the base has none and stops with "Not implemented".
    virtual const ShadersUniformsTable& shadersUniformsTable() const;

    // One frame; a drawable size without area (a side below 1) skips it.
    void renderFrame(mtk::MTKView& view);

    // Draws into `view` too, on this renderer's device, until removeView or the renderer's end.
    void addView(mtk::MTKView& view);
    void removeView(mtk::MTKView& view);
    std::size_t extraViewCount() const { return extraViews_.size(); }

    std::shared_ptr<mtl::Device> device;
    std::shared_ptr<mtl::CommandQueue> commandQueue;
    const std::shared_ptr<engine::Scene> scene;
    std::string resourcesRoot;
    mtl::ClearColor clearColor{1.0, 0.0, 0.0, 1.0};
    std::array<std::uint16_t, 4> colorVignette0_fp16{};
    std::array<std::uint16_t, 4> colorVignette1_fp16{};
    std::vector<FullModel> models;
    std::vector<std::shared_ptr<mtl::Texture>> textures;
    std::vector<std::shared_ptr<mtl::SamplerState>> samplers;
    std::vector<std::optional<ShaderFunctions>> shaders;
    ShadersUniformsTable shadersUniforms;
    std::optional<FullModel> fmVignette;
    std::optional<RenderPipelineStateWithDepth> vignettePipelineStateWithDepth;
    std::array<float, 128> valueFp32{};
    std::array<std::uint16_t, 128> valueFp16{};
    std::array<std::int32_t, 128> valueInt32{};
    std::array<std::int16_t, 128> valueInt16{};
    std::unordered_map<std::shared_ptr<engine::DrawMeshState>, RenderPipelineStateWithDepth> pipelinesCache;
    // Keyed by blurred-draw id and blending object, so draws sharing an id keep their own blending.
    std::map<std::pair<std::int32_t, std::shared_ptr<engine::Blending>>, FullscreenQuad> fullscreenQuadsCache;
    std::unordered_map<std::int32_t, std::shared_ptr<GaussianBlurRenderPass>> blurredPassesCache;
    std::shared_ptr<GaussianBlurRenderPass> activeBlurredPass;
    std::shared_ptr<engine::DrawMeshState> activeState;
    std::shared_ptr<mtl::DepthStencilState> activeDepthStencilState;
    std::array<std::shared_ptr<mtl::Texture>, 8> activeFragmentTextures{};
    std::array<std::shared_ptr<mtl::SamplerState>, 8> activeFragmentSamplers{};
    std::array<std::shared_ptr<mtl::Texture>, 8> activeVertexTextures{};
    std::shared_ptr<mtl::Texture> textureMsaa;
    // The pipeline this renderer draws with.
    RenderQuality quality = RenderQuality::full;

protected:
    virtual void loadVignette();
    virtual void loadMeshes();
    virtual void loadTextures();
    virtual void loadShaders();

    void processCommands(const engine::CommandList& commands, mtk::MTKView& view, mtl::CommandBuffer& commandBuffer);
    void renderMainPass(const engine::MainPassCommand& pass, mtk::MTKView& view, mtl::CommandBuffer& commandBuffer);
    void renderBlurredPass(const engine::BlurredPassCommand& pass, mtl::CommandBuffer& commandBuffer);
    // Remakes textureMsaa for the attachment's resolve texture when its size changed.
    void prepareMultisampleTarget(mtl::RenderPassColorAttachmentDescriptor& colour);
    void applyClearCommands(const engine::CommandList& commands, mtl::RenderPassDescriptor& descriptor);
    void encodeDrawCommands(const engine::CommandList& commands, mtl::RenderCommandEncoder& encoder);
    void resetBindingCaches();

    void drawMesh(const engine::DrawMeshCommand& command, mtl::RenderCommandEncoder& encoder);
    void setUniforms(const engine::DrawMeshCommand& command, mtl::RenderCommandEncoder& encoder);
    void drawVignette(const engine::VignetteCommand& command, mtl::RenderCommandEncoder& encoder);
    void drawBlurred(const engine::DrawBlurredCommand& command, const std::shared_ptr<engine::Command>& owner,
                     mtl::RenderCommandEncoder& encoder);

private:
    // What a further view keeps of its own between its frames.
    struct ViewTargets {
        std::shared_ptr<mtl::Texture> textureMsaa;
        std::unordered_map<std::int32_t, std::shared_ptr<GaussianBlurRenderPass>> blurredPasses;
    };
    class ExtraView;
    void choosePipeline(QualityChoice choice);
    void loadAll();
    // A frame of the main view (no targets) or of a further one; an error escaping it ends the program.
    void drawFrame(mtk::MTKView& view, ViewTargets* targets);
    void renderFrameIn(mtk::MTKView& view, ViewTargets& targets);
    // The time this view's frame shows: a new one when the view already drew in this round.
    double roundTime(const mtk::MTKView& view);
    mtk::MTKView* view_;
    std::vector<std::unique_ptr<ExtraView>> extraViews_;
    std::vector<const mtk::MTKView*> drawnThisRound_;
    double roundTime_ = 0.0;
};

RenderPipelineStateWithDepth makeVignettePipeline(const std::shared_ptr<mtl::Function>& vertexFunction,
                                                  const std::shared_ptr<mtl::Function>& fragmentFunction,
                                                  mtl::Device& device, std::size_t sampleCount = 4);

}  // namespace app
