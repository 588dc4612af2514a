/*
 * Renders a scene into a main view and any number of extra views, which share one device, one
 * queue and one set of loaded resources. loadAll loads shaders, meshes, textures and the vignette,
 * gives each resource an id equal to its position in the renderer's vectors, and then initialises
 * the scene. Each frame walks the command list: main passes draw into the drawable, blurred passes
 * draw into cached blur targets, and draws bind cached pipelines, uniforms and textures. An extra
 * view swaps in its own targets for its frame, and all views drawn in one round see the same time.
 */
#include "Veltora_3D/SceneRenderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <new>

#include "Veltora_3D/SceneUtils.h"
#include "Veltora_3D/Utilities.h"
#include "Veltora_3D/renderer/AstcTexture.h"
#include "Veltora_3D/renderer/BundleLoaders.h"
#include "Veltora_3D/renderer/Half.h"
#include "Veltora_3D/renderer/VignetteUtils.h"
#include "engine/commands/ClearColorCommand.h"
#include "engine/commands/ClearCommand.h"
#include "engine/commands/GroupCommand.h"

namespace app {

namespace {

// Ids are positions in the renderer's vectors, stored as int32, so a count that reaches the int32
// maximum stops before the cast.
std::int32_t nextId(std::size_t count) {
    if (count >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        fatalStop("More resources than a 32-bit id can hold");
    return static_cast<std::int32_t>(count);
}

// The monotonic media clock, in seconds.
double mediaTime() {
    using namespace std::chrono;
    // steady_clock never goes backwards, so the scene's timers never see time decrease.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Both comparisons are false for NaN. The bounds are the int32 range, so the cast that follows is
// defined.
bool fitsInt32(double v) { return v >= -2147483648.0 && v <= 2147483647.0; }  // false for NaN

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and loading

SceneRenderer::SceneRenderer(Key, mtk::MTKView& view, std::shared_ptr<engine::Scene> theScene, std::string root)
    : scene(std::move(theScene)), view_(&view) {
    if (!scene) fatalStop("Scene renderer without a scene");
    // Before the scene computes any projection.
    scene->backendMode = engine::BackendMode::METAL;
    resourcesRoot = std::move(root);
    // Without a device there is no queue to ask for, so either failure ends in the same stop.
    device = mtl::createSystemDefaultDevice();
    if (device) commandQueue = device->newCommandQueue();
    if (!device || !commandQueue) fatalStop("GPU not available");
    view.setDevice(device);
    view.setFramebufferOnly(false);
    // The view keeps a plain pointer to this renderer, and the destructor takes it back.
    view.setDelegate(this);
}

// Delegate of one extra view. It forwards draws to the renderer together with its own ViewTargets,
// which hold that view's multisample texture and blur passes between frames.
class SceneRenderer::ExtraView final : public mtk::MTKViewDelegate {
public:
    ExtraView(SceneRenderer& renderer, mtk::MTKView& view) : renderer_(renderer), view_(view) {}
    // Another delegate may have been set since, so only its own registration is cleared.
    ~ExtraView() override {
        if (view_.delegate() == this) view_.setDelegate(nullptr);
    }
    // Passing targets makes drawFrame take the swapping path of renderFrameIn.
    void drawInMTKView(mtk::MTKView& view) override { renderer_.drawFrame(view, &targets_); }
    void drawableSizeWillChange(mtk::MTKView&, mtk::DrawableSize) override {}
    mtk::MTKView& view() const { return view_; }

private:
    SceneRenderer& renderer_;
    mtk::MTKView& view_;
    ViewTargets targets_;
};

// Extra views are destroyed first, each detaching from its view, before the main view is detached.
SceneRenderer::~SceneRenderer() {
    extraViews_.clear();
    if (view_->delegate() == this) view_->setDelegate(nullptr);
}

void SceneRenderer::addView(mtk::MTKView& view) {
    // The main view and views already added are ignored, so a view never gets two delegates from
    // this renderer.
    if (&view == view_) return;
    for (const auto& extra : extraViews_) {
        if (&extra->view() == &view) return;
    }
    view.setDevice(device);
    view.setFramebufferOnly(false);
    // The pipeline's samples, as the main view was given them (a new renderer may change them).
    view.setSampleCount(view_->sampleCount());
    extraViews_.push_back(std::make_unique<ExtraView>(*this, view));
    view.setDelegate(extraViews_.back().get());
    // Room for every extra view plus the main one, which is the most a round can hold.
    drawnThisRound_.reserve(extraViews_.size() + 1);
}

void SceneRenderer::removeView(mtk::MTKView& view) {
    std::erase_if(extraViews_, [&view](const std::unique_ptr<ExtraView>& extra) { return &extra->view() == &view; });
    // Dropping the view from the current round keeps a pointer to a removed view out of
    // roundTime's search.
    std::erase(drawnThisRound_, &view);
}

void SceneRenderer::choosePipeline(QualityChoice choice) {
    // Pipelines built earlier keep the sample count of the quality that was current then. That
    // covers the vignette pipeline from loadVignette and the mesh pipelines cached in drawMesh, so
    // calling this after loadAll leaves them on the old count.
    quality = resolveQuality(choice, *device);
    // With one sample the main pass draws straight into the drawable, over the view's own depth.
    if (quality == RenderQuality::light) view_->setSampleCount(1);
}

void SceneRenderer::loadAll() {
    // Shader, mesh and texture ids must all be set before the scene initialises and before any
    // draw uses them as indices.
    loadShaders();
    loadMeshes();
    loadTextures();
    loadVignette();
    try {
        scene->initialize();
    } catch (const std::exception& e) {
        fatalStop(std::string("Scene initialisation failed: ") + e.what());
    }
    scene->loaded = true;
}

const ShadersUniformsTable& SceneRenderer::shadersUniformsTable() const { fatalStop("Not implemented"); }

void SceneRenderer::loadShaders() {
    shadersUniforms = shadersUniformsTable();
    // A null shader entry is skipped and gets no id, so positions count only non-null shaders.
    for (const auto& shader : scene->shaders) {
        if (!shader) continue;
        // The id is the slot this shader is about to take in shaders.
        shader->id = nextId(shaders.size());
        try {
            shaders.emplace_back(ShaderFunctions(shader->name, *device));
        } catch (const RuntimeError&) {
            // Its draws are skipped; every later shader keeps its position.
            shaders.emplace_back(std::nullopt);
        }
    }
}

void SceneRenderer::loadMeshes() {
    // Buffers are reset before the vector is cleared. Each mesh then gets its position in models
    // as its id.
    for (auto& model : models) {
        model.vertexBuffer.reset();
        model.indexBuffer.reset();
    }
    models.clear();
    for (const auto& mesh : scene->meshes) {
        if (!mesh) continue;
        mesh->id = nextId(models.size());
        FullModel model(mesh->fileName, resourcesRoot);
        // load stops on any failure, so every model pushed here has an index buffer.
        model.load(*device);
        models.push_back(std::move(model));
    }
}

void SceneRenderer::loadTextures() {
    textures.clear();
    samplers.clear();
    const std::string folder = resourcesRoot + "/textures";
    // textures and samplers are parallel vectors indexed by the same id. A texture of any other
    // type gets no id and no slot.
    for (const auto& texture : scene->textures) {
        if (!texture) continue;
        const std::string_view type = engine::name(texture->type);
        if (type != "TEX_2D" && type != "CUBEMAP") continue;  // not loaded, no id
        texture->id = nextId(textures.size());
        std::shared_ptr<mtl::Texture> loaded;
        try {
            if (type == "CUBEMAP") {
                loaded = AstcTexture::loadCubemap(texture->fileName, folder, *device);
            } else {
                const std::string_view format = engine::name(texture->format);
                // RGBA8 and RGB8 both load from a .webp file. RGBA16F reads raw data using the
                // scene's width and height. ASTC uses the mipmapped loader only when mipmaps is
                // non-zero.
                if (format == "RGBA8" || format == "RGB8")
                    loaded = loadTextureFromBundle(texture->fileName + ".webp", folder, *device);
                else if (format == "RGBA16F")
                    loaded = loadRawTextureFromBundle(texture->fileName, folder, *device, texture->width,
                                                      texture->height);
                else if (format == "ASTC" && texture->mipmaps != 0)
                    loaded = AstcTexture::loadMipmapped(texture->fileName, folder, texture->mipmaps, *device);
                else if (format == "ASTC")
                    loaded = AstcTexture::load2D(texture->fileName, folder, *device);
                else
                    // Appending a sampler without a texture would shift every later id.
                    throw InvalidResourceError{{"the format " + std::string(format) + " is not supported"}};
            }
        } catch (const RuntimeError& e) {
            fatalStop("Cannot load texture " + texture->fileName + " (" + e.description + ")");
        } catch (const std::bad_alloc&) {
            fatalStop("Cannot load texture " + texture->fileName + " (" + OUT_OF_MEMORY + ")");
        }
        // A null result is fatal too, so each id assigned here has both a texture and a sampler at
        // the same position.
        if (!loaded) fatalStop("Cannot load texture " + texture->fileName);
        textures.push_back(std::move(loaded));
        samplers.push_back(createSamplerState(*texture, *device));
    }
}

void SceneRenderer::loadVignette() {
    // The model comes from a fixed bundle path with an empty resources root.
    fmVignette.emplace("models/vignette-round-vntao", "");
    fmVignette->load(*device);
    // The vertex count is the buffer length divided by the vignette stride. With a stride of 20, a
    // 200-byte buffer holds 10 vertices, so indices 0 to 9 pass and a maxIndex of 10 stops. An
    // absent vertex buffer counts as 0 vertices, which every maxIndex fails.
    const std::size_t stride = static_cast<std::size_t>(VignetteUtils::VIGNETTE_ATTRIBS().stride());
    const std::size_t vertices = fmVignette->vertexBuffer ? fmVignette->vertexBuffer->length() / stride : 0;
    if (fmVignette->maxIndex >= vertices)
        fatalStop("Cannot create model buffers: " + fmVignette->filename + " (index " +
                  std::to_string(fmVignette->maxIndex) + " is past its " + std::to_string(vertices) + " vertices)");
    // When the shader is missing, vignettePipelineStateWithDepth stays empty and drawVignette
    // skips every vignette.
    std::optional<ShaderFunctions> functions;
    try {
        functions.emplace("Vignette", *device);
    } catch (const RuntimeError&) {
        return;  // no vignette pipeline, no message
    }
    // The sample count follows the quality, so the pipeline matches the main pass it draws into.
    vignettePipelineStateWithDepth =
        makeVignettePipeline(functions->vertexFunction, functions->fragmentFunction, *device, sampleCount(quality));
}

// Blending computes source × 0 + destination × source colour, so the vignette multiplies what is
// already drawn by its colour. The shared VIGNETTE objects are changed in place, so each call
// leaves them configured this way.
RenderPipelineStateWithDepth makeVignettePipeline(const std::shared_ptr<mtl::Function>& vertexFunction,
                                                  const std::shared_ptr<mtl::Function>& fragmentFunction,
                                                  mtl::Device& device, std::size_t sampleCount) {
    VignetteUtils::VIGNETTE_SHADER()->name = "Vignette";
    auto& blending = *VignetteUtils::VIGNETTE_BLENDING();
    blending.enabled = true;
    blending.isSeparateAlpha = false;
    blending.equationColor = engine::BlendingEquation::ADD;
    blending.sourceFactorColor = engine::BlendingFactor::ZERO;
    blending.destinationFactorColor = engine::BlendingFactor::SRC_COLOR;
    engine::DrawMeshState state(VignetteUtils::VIGNETTE_SHADER(), VignetteUtils::VIGNETTE_BLENDING(),
                                VignetteUtils::VIGNETTE_DEPTH(), engine::CullFace::DISABLED,
                                VignetteUtils::VIGNETTE_ATTRIBS());
    RenderPipelineStateWithDepth p;
    p.depthState = createDepthStencilState(*VignetteUtils::VIGNETTE_DEPTH(), device);
    p.renderPipelineState =
        createRenderPipelineState(state, vertexFunction, fragmentFunction, device, std::nullopt, sampleCount);
    p.cullMode = cullModeNamed("DISABLED");
    return p;
}

// ---------------------------------------------------------------------------------------------
// Frames

void SceneRenderer::drawInMTKView(mtk::MTKView& view) { drawFrame(view, nullptr); }

// targets is non-null only for extra views, which swap their own targets in. The main view renders
// with the renderer's own targets.
void SceneRenderer::drawFrame(mtk::MTKView& view, ViewTargets* targets) {
    try {
        if (targets) {
            renderFrameIn(view, *targets);
        } else {
            renderFrame(view);
        }
    } catch (const std::exception& e) {
        // An engine error escaping the scene is a programming error of the scene.
        fatalStop(std::string("Uncaught error during a frame: ") + e.what());
    }
}

void SceneRenderer::drawableSizeWillChange(mtk::MTKView&, mtk::DrawableSize) {}

// With only the main view, every frame takes a fresh time. With extra views, a round ends when a
// view draws for the second time. Views A and B drawing in the order A, B, A get t1, t1, and then
// a new t2 when A returns and clears the list.
double SceneRenderer::roundTime(const mtk::MTKView& view) {
    if (extraViews_.empty()) return mediaTime() * 1000.0;
    if (drawnThisRound_.empty() || std::find(drawnThisRound_.begin(), drawnThisRound_.end(), &view) != drawnThisRound_.end()) {
        drawnThisRound_.clear();
        roundTime_ = mediaTime() * 1000.0;
    }
    drawnThisRound_.push_back(&view);
    return roundTime_;
}

void SceneRenderer::renderFrameIn(mtk::MTKView& view, ViewTargets& targets) {
    // The targets are sized to this view: its own for the frame, the main view's back after it.
    std::swap(textureMsaa, targets.textureMsaa);
    // The blur cache is swapped as a whole, so blur passes created during this frame stay with
    // this view.
    blurredPassesCache.swap(targets.blurredPasses);
    // Restore swaps the targets back and drops activeBlurredPass, which points into this view's
    // cache, even when renderFrame throws.
    struct Restore {
        SceneRenderer& r;
        ViewTargets& t;
        ~Restore() {
            std::swap(r.textureMsaa, t.textureMsaa);
            r.blurredPassesCache.swap(t.blurredPasses);
            r.activeBlurredPass.reset();
        }
    } restore{*this, targets};
    renderFrame(view);
}

void SceneRenderer::renderFrame(mtk::MTKView& view) {
    const mtk::DrawableSize size = view.drawableSize();
    // A size beyond the int32 range, or NaN, skips the viewport update, but the frame is still
    // drawn.
    if (fitsInt32(size.width) && fitsInt32(size.height)) {
        const auto w = static_cast<std::int32_t>(size.width);
        const auto h = static_cast<std::int32_t>(size.height);
        // A view without area (a minimised or collapsed window) shows nothing, and a width of 0
        // would make the scene's projection fail: the frame is skipped, the scene left alone.
        if (w < 1 || h < 1) return;
        if (w != scene->viewportWidth || h != scene->viewportHeight) scene->updateViewportSize(w, h);
    }
    // Later views of a round see the same time: the scene recomputes its matrices for their
    // viewport without moving on.
    scene->updateTimers(roundTime(view));
    // The command buffer is committed even when no pass encoded anything.
    auto commandBuffer = commandQueue->commandBuffer();
    if (!commandBuffer) fatalStop("Cannot create a command buffer");
    processCommands(scene->commands, view, *commandBuffer);
    commandBuffer->commit();
}

void SceneRenderer::processCommands(const engine::CommandList& commands, mtk::MTKView& view,
                                    mtl::CommandBuffer& commandBuffer) {
    for (const auto& command : commands) {
        // Only passes and groups are handled at this level. Draws outside a pass have no encoder
        // and are passed over.
        if (!command || !command->enabled) continue;
        // Each top-level command starts without a known pipeline state, so its first draw binds
        // one.
        activeState.reset();
        // The pass tests come first: passes are groups too.
        if (auto* main = dynamic_cast<const engine::MainPassCommand*>(command.get()))
            renderMainPass(*main, view, commandBuffer);
        else if (auto* blurred = dynamic_cast<const engine::BlurredPassCommand*>(command.get()))
            renderBlurredPass(*blurred, commandBuffer);
        else if (auto* group = dynamic_cast<const engine::GroupCommand*>(command.get()))
            processCommands(group->commands, view, commandBuffer);
    }
}

void SceneRenderer::renderMainPass(const engine::MainPassCommand& pass, mtk::MTKView& view,
                                   mtl::CommandBuffer& commandBuffer) {
    auto drawable = view.currentDrawable();
    // Without a drawable or a descriptor, this pass encodes nothing for the frame.
    if (!drawable) return;
    auto descriptor = view.currentRenderPassDescriptor();
    if (!descriptor) return;  // nothing can be drawn into this drawable
    auto& colour = descriptor->colorAttachments[0];
    // A view configured with one sample renders straight into the drawable; resolve into it then.
    if (!colour.resolveTexture) colour.resolveTexture = drawable->texture();
    const auto& resolve = colour.resolveTexture;
    if (!resolve) return;
    // The light pipeline uses the resolve texture as the colour target, while the full pipeline
    // renders into textureMsaa and resolves into the drawable. Clear commands run after the target
    // is chosen, and the store action is set after them; applyClearCommands only changes clear
    // colours and load actions.
    if (quality == RenderQuality::light) {
        // One sample: drawn straight into the drawable, with nothing to resolve.
        colour.texture = resolve;
        colour.resolveTexture = nullptr;
        applyClearCommands(pass.commands, *descriptor);
        colour.storeAction = mtl::StoreAction::Store;
    } else {
        prepareMultisampleTarget(colour);
        colour.texture = textureMsaa;
        applyClearCommands(pass.commands, *descriptor);
        colour.storeAction = mtl::StoreAction::MultisampleResolve;
    }
    auto encoder = commandBuffer.renderCommandEncoder(*descriptor);
    if (!encoder) return;  // the layer has reported why; this frame shows nothing new
    // A new encoder starts with nothing bound, so the caches left by the previous encoder are
    // cleared before draws compare against them.
    activeDepthStencilState.reset();
    resetBindingCaches();
    encoder->setFrontFacingWinding(mtl::Winding::CounterClockwise);
    encoder->setLabel("Main Render Encoder");
    encodeDrawCommands(pass.commands, *encoder);
    encoder->endEncoding();
    // The drawable is presented only when the encoder was made.
    commandBuffer.presentDrawable(drawable);
}

void SceneRenderer::prepareMultisampleTarget(mtl::RenderPassColorAttachmentDescriptor& colour) {
    const auto& resolve = colour.resolveTexture;
    // The target is rebuilt when it is missing or its size differs from the resolve texture, for
    // example after the drawable is resized.
    if (!textureMsaa || textureMsaa->width() != resolve->width() || textureMsaa->height() != resolve->height()) {
        // The view's own colour texture, when it is neither this target nor the resolve texture,
        // is marked volatile so that its memory may be reclaimed.
        if (colour.texture && colour.texture != textureMsaa && colour.texture != resolve)
            colour.texture->setPurgeableState(mtl::PurgeableState::Volatile);
        mtl::TextureDescriptor d;
        d.textureType = mtl::TextureType::Type2DMultisample;
        d.pixelFormat = mtl::PixelFormat::BGRA8Unorm;
        d.width = resolve->width();
        d.height = resolve->height();
        d.mipmapLevelCount = 1;
        // The sample count is fixed at 4, the count of the full pipeline.
        d.sampleCount = 4;
        d.usage = mtl::TextureUsageRenderTarget;
        d.storageMode = mtl::StorageMode::Memoryless;
        std::string error;
        textureMsaa = device->newTexture(d, &error);
        if (!textureMsaa)
            fatalStop("Cannot create MSAA texture: Cannot create texture with pixelFormat " +
                      mtl::name(d.pixelFormat) + " of size " + std::to_string(d.width) + "x" +
                      std::to_string(d.height));
        textureMsaa->setLabel("Main pass RTT");
    }
}

namespace {

// The enum's name decides the kernel; any other size stops.
std::int32_t kernelFor(engine::BlurSize size) {
    const std::string_view n = engine::name(size);
    if (n == "KERNEL_5") return 5;
    if (n == "KERNEL_4") return 4;
    if (n == "KERNEL_3") return 3;
    if (n == "KERNEL_2") return 2;
    fatalStop("Incompatible blur size");
}

}  // namespace

void SceneRenderer::renderBlurredPass(const engine::BlurredPassCommand& pass, mtl::CommandBuffer& commandBuffer) {
    // Passes are cached by id and sized when created, so a later viewport change does not resize a
    // cached pass. For example, full quality, minSize 512 and a 1920 × 1080 viewport give aspect
    // 1.7777778 and a 910 × 512 target.
    auto it = blurredPassesCache.find(pass.id);
    if (it == blurredPassesCache.end()) {
        const float aspect = static_cast<float>(scene->viewportWidth) / static_cast<float>(scene->viewportHeight);
        // A zero height gives an infinite or NaN aspect and a zero width gives 0; in both cases
        // creation waits.
        if (!std::isfinite(aspect) || aspect <= 0.0f) {
            // No size can be derived yet (an empty viewport); the targets are made once it has one.
            activeBlurredPass.reset();
            return;
        }
        auto blur = std::make_shared<GaussianBlurRenderPass>(pass.minSize, device, pass.name, aspect, quality);
        blur->createTextures();
        it = blurredPassesCache.emplace(pass.id, std::move(blur)).first;
    }
    // activeBlurredPass stays set after the pass, so DrawBlurred commands in later passes sample
    // this image until another blurred pass replaces it.
    activeBlurredPass = it->second;
    GaussianBlurRenderPass& blur = *it->second;
    const std::int32_t kernel = kernelFor(pass.blurSize);
    // additionalBlur adds a kernel-2 blur, so it needs that pipeline too. When anything is
    // missing, activeBlurredPass is dropped and later DrawBlurred commands draw nothing.
    if (!blur.canBlur(kernel) || (pass.additionalBlur && !blur.canBlur(2))) {
        // Without its blur shader the pass has no image to show: nothing draws it.
        activeBlurredPass.reset();
        return;
    }
    // Clear commands must be applied before the encoder is made from the descriptor. Their changes
    // stay in the cached descriptor for later frames.
    applyClearCommands(pass.commands, *blur.renderPassDescriptorRTT);
    blur.beginRenderToTexture(commandBuffer);
    activeDepthStencilState.reset();
    resetBindingCaches();
    encodeDrawCommands(pass.commands, *blur.renderEncoder);
    blur.renderEncoder->endEncoding();
    blur.blur(commandBuffer, kernel, pass.brightness);
    // The extra blur runs on the already blurred tex1, with brightness 1.
    if (pass.additionalBlur) blur.blur(commandBuffer, 2, 1.0f);
}

// Recurses into groups. A ClearColorCommand sets both the clearColor member and the descriptor's
// clear colour, so the last one met wins. A ClearCommand only ever switches load actions to Clear.
void SceneRenderer::applyClearCommands(const engine::CommandList& commands, mtl::RenderPassDescriptor& descriptor) {
    for (const auto& command : commands) {
        if (!command || !command->enabled) continue;
        if (auto* group = dynamic_cast<const engine::GroupCommand*>(command.get())) {
            applyClearCommands(group->commands, descriptor);
        } else if (auto* cc = dynamic_cast<const engine::ClearColorCommand*>(command.get())) {
            clearColor = {static_cast<double>(cc->color.r()), static_cast<double>(cc->color.g()),
                          static_cast<double>(cc->color.b()), static_cast<double>(cc->color.a())};
            descriptor.colorAttachments[0].clearColor = clearColor;
        } else if (auto* clear = dynamic_cast<const engine::ClearCommand*>(command.get())) {
            using T = engine::ClearCommandClearType;
            if (clear->clearType == T::COLOR || clear->clearType == T::COLOR_AND_DEPTH)
                descriptor.colorAttachments[0].loadAction = mtl::LoadAction::Clear;
            if (clear->clearType == T::DEPTH || clear->clearType == T::COLOR_AND_DEPTH)
                descriptor.depthAttachment.loadAction = mtl::LoadAction::Clear;
        }
    }
}

void SceneRenderer::encodeDrawCommands(const engine::CommandList& commands, mtl::RenderCommandEncoder& encoder) {
    for (const auto& command : commands) {
        if (!command || !command->enabled) continue;
        // A pass nested inside a pass is drawn as a plain group into the enclosing pass.
        if (auto* group = dynamic_cast<const engine::GroupCommand*>(command.get()))
            encodeDrawCommands(group->commands, encoder);
        else if (auto* vignette = dynamic_cast<const engine::VignetteCommand*>(command.get()))
            drawVignette(*vignette, encoder);
        else if (auto* draw = dynamic_cast<const engine::DrawMeshCommand*>(command.get()))
            drawMesh(*draw, encoder);
        else if (auto* blurred = dynamic_cast<const engine::DrawBlurredCommand*>(command.get()))
            drawBlurred(*blurred, command, encoder);
    }
}

// Each cache records what is bound per slot so that setUniforms can skip repeated binds. It must
// be cleared whenever a new encoder starts or another draw binds outside it; otherwise a needed
// bind would be skipped.
void SceneRenderer::resetBindingCaches() {
    activeFragmentSamplers.fill(nullptr);
    activeFragmentTextures.fill(nullptr);
    activeVertexTextures.fill(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Draws

void SceneRenderer::drawMesh(const engine::DrawMeshCommand& command, mtl::RenderCommandEncoder& encoder) {
    const auto& state = command.state;
    if (!state || !state->shader) fatalStop("Draw without a state or shader");
    const std::int32_t shaderId = state->shader->id;
    if (shaderId < 0 || static_cast<std::size_t>(shaderId) >= shaders.size())
        fatalStop("Shader id " + std::to_string(shaderId) + " is out of range for shader " + state->shader->name);
    const auto& functions = shaders[static_cast<std::size_t>(shaderId)];
    // A shader whose functions failed to load keeps an empty slot, and its draws are dropped
    // silently.
    if (!functions) return;  // its functions are missing: the draw is skipped
    // Pipelines are cached by the state's pointer, so two equal states held in different objects
    // build two pipelines. The sample count is the one current when the state is first drawn.
    auto it = pipelinesCache.find(state);
    if (it == pipelinesCache.end()) {
        RenderPipelineStateWithDepth entry;
        if (!state->depthMode) fatalStop("Draw state without a depth mode");
        entry.depthState = createDepthStencilState(*state->depthMode, *device);
        entry.renderPipelineState =
            createRenderPipelineState(*state, functions->vertexFunction, functions->fragmentFunction, *device,
                                      std::nullopt, sampleCount(quality));
        entry.cullMode = cullModeNamed(engine::name(state->culling));
        it = pipelinesCache.emplace(state, std::move(entry)).first;
    }
    const RenderPipelineStateWithDepth& pipeline = it->second;
    // Rebinding is skipped when the previous draw used the same state. The depth state is compared
    // on its own, so the same depth state object is not set twice in a row.
    if (activeState != state) {
        encoder.setFrontFacingWinding(mtl::Winding::CounterClockwise);
        encoder.setRenderPipelineState(pipeline.renderPipelineState);
        if (pipeline.depthState != activeDepthStencilState) {
            encoder.setDepthStencilState(pipeline.depthState);
            activeDepthStencilState = pipeline.depthState;
        }
        encoder.setCullMode(pipeline.cullMode);
        activeState = state;
    }
    const mtl::PrimitiveType primitive = primitiveTypeAt(engine::ordinal(command.primitiveType));
    if (command.mesh) {
        const std::int32_t meshId = command.mesh->id;
        if (meshId < 0 || static_cast<std::size_t>(meshId) >= models.size())
            fatalStop("Mesh id " + std::to_string(meshId) + " is out of range for mesh " + command.mesh->name);
        const FullModel& model = models[static_cast<std::size_t>(meshId)];
        // An index past the vertex file would make the GPU read beyond the buffer.
        const std::int32_t stride = state->vertexAttributes ? state->vertexAttributes->stride() : 0;
        if (stride > 0) {
            const std::size_t vertices = model.vertexBuffer ? model.vertexBuffer->length() / static_cast<std::size_t>(stride) : 0;
            if (model.maxIndex >= vertices)
                fatalStop("Invalid resource " + model.filename + "-indices.bin: index " + std::to_string(model.maxIndex) +
                          " is past the " + std::to_string(vertices) + " vertices of stride " + std::to_string(stride) +
                          " in " + model.filename + "-strides.bin");
        }
        if (model.vertexBuffer) encoder.setVertexBuffer(model.vertexBuffer, 0, 0);
        setUniforms(command, encoder);
        // The index count is the index buffer's length divided by 2, one per 16-bit index.
        encoder.drawIndexedPrimitives(primitive, model.indexBuffer->length() / 2, mtl::IndexType::UInt16,
                                      model.indexBuffer, 0);
    } else {
        setUniforms(command, encoder);
        // A count below 1 draws nothing rather than a huge unsigned count.
        if (command.primitiveCount > 0)
            encoder.drawPrimitives(primitive, 0, static_cast<std::size_t>(command.primitiveCount));
    }
}

void SceneRenderer::setUniforms(const engine::DrawMeshCommand& command, mtl::RenderCommandEncoder& encoder) {
    const auto& shaderName = command.state->shader->name;
    auto layoutIt = shadersUniforms.find(shaderName);
    // The lookup comes before the empty check, so a shader without a layout stops even when it has
    // no uniform values.
    if (layoutIt == shadersUniforms.end()) fatalStop("No uniform layout for shader " + shaderName);
    const UniformLayout& layout = layoutIt->second;
    const auto& values = command.uniforms;
    if (values.empty()) return;
    if (values.size() > layout.size())
        fatalStop("More uniform values than layout entries for shader " + shaderName);
    // Values match layout entries by position. Each entry gives the stage, the slot index and the
    // data type.
    for (std::size_t k = 0; k < values.size(); ++k) {
        const Uniform& entry = layout[k];
        const engine::UniformValue* value = values[k].get();
        const bool vertex = entry.type == UniformType::VERTEX;
        const auto index = static_cast<std::size_t>(entry.index);
        auto setBytes = [&](const void* bytes, std::size_t length) {
            if (vertex)
                encoder.setVertexBytes(bytes, length, index);
            else
                encoder.setFragmentBytes(bytes, length, index);
        };
        if (auto* f = dynamic_cast<const engine::UniformFloatValue*>(value)) {
            if (!f->value) fatalStop("Float uniform without an array for shader " + shaderName);
            const std::vector<float>& a = *f->value;
            const std::size_t n = a.size();
            // The scratch arrays bound the component count, and larger arrays stop.
            if (n > valueFp32.size()) fatalStop("More than 128 uniform components for shader " + shaderName);
            if (n == 0) continue;
            if (entry.dataType == UniformDataType::FP32) {
                for (std::size_t i = 0; i < n; ++i) valueFp32[i] = a[i];
                // Three components are sent as 16 bytes (8 for halves), the size of a
                // three-component vector in Metal's layout. Any other count sends exactly 4 bytes
                // (or 2 for halves) per component.
                setBytes(valueFp32.data(), n == 3 ? 16 : 4 * n);
            } else {
                for (std::size_t i = 0; i < n; ++i) valueFp16[i] = floatToHalf(a[i]);
                setBytes(valueFp16.data(), n == 3 ? 8 : 2 * n);
            }
        } else if (auto* iv = dynamic_cast<const engine::UniformIntValue*>(value)) {
            if (!iv->value) fatalStop("Int uniform without an array for shader " + shaderName);
            const std::vector<std::int32_t>& a = *iv->value;
            const std::size_t n = a.size();
            if (n > valueInt32.size()) fatalStop("More than 128 uniform components for shader " + shaderName);
            if (n == 0) continue;
            if (entry.dataType == UniformDataType::INT32) {
                for (std::size_t i = 0; i < n; ++i) valueInt32[i] = a[i];
                setBytes(valueInt32.data(), 4 * n);
            } else {
                for (std::size_t i = 0; i < n; ++i) {
                    // Values outside the int16 range stop instead of wrapping: 40000 fails and
                    // -32768 passes.
                    if (a[i] < -32768 || a[i] > 32767)
                        fatalStop("Uniform value " + std::to_string(a[i]) + " does not fit 16 bits for shader " +
                                  shaderName);
                    valueInt16[i] = static_cast<std::int16_t>(a[i]);
                }
                setBytes(valueInt16.data(), 2 * n);
            }
        } else if (auto* t = dynamic_cast<const engine::UniformTextureValue*>(value)) {
            if (!t->value) fatalStop("Texture uniform without a texture for shader " + shaderName);
            const std::int32_t id = t->value->id;
            if (id < 0 || static_cast<std::size_t>(id) >= textures.size())
                fatalStop("Texture id " + std::to_string(id) + " is out of range for " + t->value->fileName);
            // The slot is checked before it indexes the per-slot binding caches.
            if (entry.index < 0 || entry.index > 7)
                fatalStop("Texture slot " + std::to_string(entry.index) + " is out of range for shader " + shaderName);
            const auto& texture = textures[static_cast<std::size_t>(id)];
            if (vertex) {
                if (activeVertexTextures[index] != texture) {
                    encoder.setVertexTexture(texture, index);
                    activeVertexTextures[index] = texture;
                }
            } else {
                // Cubemaps get no sampler from this code at the fragment stage. Other fragment
                // textures bind the sampler created with them at the same id, and vertex textures
                // bind no sampler at all.
                if (engine::name(t->value->type) != "CUBEMAP") {
                    const auto& sampler = samplers[static_cast<std::size_t>(id)];
                    if (activeFragmentSamplers[index] != sampler) {
                        encoder.setFragmentSamplerState(sampler, index);
                        activeFragmentSamplers[index] = sampler;
                    }
                }
                if (activeFragmentTextures[index] != texture) {
                    encoder.setFragmentTexture(texture, index);
                    activeFragmentTextures[index] = texture;
                }
            }
        }
    }
}

void SceneRenderer::drawVignette(const engine::VignetteCommand& command, mtl::RenderCommandEncoder& encoder) {
    // Without its pipeline or model the vignette is left out; the encoder's state stays as it was.
    if (!vignettePipelineStateWithDepth || !fmVignette || !fmVignette->vertexBuffer || !fmVignette->indexBuffer) return;
    const auto& c0 = command.color0;
    const auto& c1 = command.color1;
    // Each colour becomes four halves, 8 bytes, bound at vertex slots 1 and 2.
    colorVignette0_fp16 = {floatToHalf(c0.r()), floatToHalf(c0.g()), floatToHalf(c0.b()), floatToHalf(c0.a())};
    colorVignette1_fp16 = {floatToHalf(c1.r()), floatToHalf(c1.g()), floatToHalf(c1.b()), floatToHalf(c1.a())};
    encoder.setRenderPipelineState(vignettePipelineStateWithDepth->renderPipelineState);
    encoder.setDepthStencilState(vignettePipelineStateWithDepth->depthState);
    // Binding the vignette pipeline invalidates every cache, so the next mesh draw rebinds its
    // state, depth and textures.
    activeState.reset();
    activeDepthStencilState.reset();
    resetBindingCaches();
    encoder.setVertexBuffer(fmVignette->vertexBuffer, 0, 0);
    encoder.setVertexBytes(colorVignette0_fp16.data(), 8, 1);
    encoder.setVertexBytes(colorVignette1_fp16.data(), 8, 2);
    // The vignette is drawn as triangles, with length / 2 entries counted as 16-bit indices.
    encoder.drawIndexedPrimitives(mtl::PrimitiveType::Triangle, fmVignette->indexBuffer->length() / 2,
                                  mtl::IndexType::UInt16, fmVignette->indexBuffer, 0);
}

void SceneRenderer::drawBlurred(const engine::DrawBlurredCommand& command, const std::shared_ptr<engine::Command>& owner,
                                mtl::RenderCommandEncoder& encoder) {
    // Only draws after a blurred pass that succeeded have an image to show.
    if (!activeBlurredPass) return;
    // Quads are cached by command id and blending, so one command drawn with different blending
    // gets separate quads.
    auto key = std::make_pair(command.id, command.blending);
    auto it = fullscreenQuadsCache.find(key);
    if (it == fullscreenQuadsCache.end()) {
        FullscreenQuad quad(std::static_pointer_cast<engine::DrawBlurredCommand>(owner), device);
        std::string error;
        quad.vertexBuffer = device->newBuffer(quad.vertices.data(), sizeof(float) * quad.vertices.size(),
                                              mtl::ResourceOptionsDefault, &error);
        if (!quad.vertexBuffer) fatalStop("Cannot create the fullscreen quad buffer: " + error);
        // A failed pipeline is cached as empty and never retried, so that quad draws nothing for
        // the renderer's lifetime.
        try {
            quad.pipelineStateWithDepth = quad.createPipeline(sampleCount(quality));
        } catch (const RuntimeError&) {
            // Kept without a pipeline: it draws nothing.
        }
        it = fullscreenQuadsCache.emplace(std::move(key), std::move(quad)).first;
    }
    FullscreenQuad& quad = it->second;
    if (!quad.pipelineStateWithDepth) return;
    // tex1 holds the final blurred image after both blur passes.
    quad.draw(activeBlurredPass->textureOffscreenBlurPass1, encoder);
    // The quad binds its own pipeline and textures, so every cache is cleared afterwards.
    activeState.reset();
    activeDepthStencilState.reset();
    resetBindingCaches();
}

}  // namespace app
