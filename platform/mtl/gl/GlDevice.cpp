// The gl backend: a Device on OpenGL 4.5 core (libepoxy, direct state access) that replays
// committed command buffers. Metal's behaviour on GL, decided once here:
// - glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE): clip depth 0..1 and clip y = +1 at row 0 of the
//   target; uploads and read-back also take row 0 as the top, so texture coordinate v = 0 is the
//   top row as in Metal. Only on-screen presentation (presentTexture) flips.
// - Winding: Metal's front faces are judged in the same clip-space orientation as GL's, so
//   counter-clockwise maps to GL_CCW. A fresh encoder starts with Metal's defaults: no culling,
//   clockwise front faces, depth "always" without writes.
// - The depth test stays enabled; "always, write" is GL_ALWAYS with the depth mask on (disabling
//   the test would also disable writes). A pass without depth attachment simply has no depth.
// - Load and store actions: a clear forces the write masks on (scissor is never enabled) and uses
//   glClearNamedFramebuffer*; the viewport is the attachment size for each pass; multisample
//   resolve is a glBlitNamedFramebuffer(GL_NEAREST) at the end of the pass; don't-care contents
//   are invalidated. Memoryless textures are renderbuffers: never loaded, stored or sampled.
// - BGRA8Unorm is stored as GL_RGBA8, uploaded from and read back as GL_BGRA.
// - Inline bytes go into one persistently mapped uniform-buffer ring, each block at the uniform
//   offset alignment and padded with zeros to 16 bytes, bound with glBindBufferRange: vertex index
//   i at binding i, fragment index i at binding 8 + i. 16-bit floats and integers travel as they
//   are and are unpacked in GLSL (ShaderPrelude.glsl has the whole GLSL-side convention). A fence
//   after a command buffer's draws guards its ring range; the ring is reused only past that fence.
// - Texture units: fragment slot i is unit i with the encoder's fragment sampler i, or the fixed
//   sampler for a cube map or a slot without a sampler; vertex slot i is unit 8 + i and fragment
//   slot i is also unit 16 + i, both with the layer's fixed sampler, so a unit never samples with
//   whatever sampler a previous draw left there. Seamless cube maps are on; point size comes from
//   the vertex program; primitive restart uses the fixed index as in Metal.
// - Vertex and index buffers stay bound across pipeline changes, as in Metal: one vertex array
//   object takes each pipeline's attribute formats and the encoder's buffers with its strides.
// - ASTC is uploaded compressed with GL_KHR_texture_compression_astc_ldr; without it (or with
//   VELTORA_MTL_NO_ASTC=1) it is decoded on the CPU to RGBA8, with one warning line per device.
// - A linear texture over a buffer copies the buffer's texels when it is made.
// - A colour resolve into a drawable (presented by the command buffer or before, or render-only)
//   is held until its texels are wanted; presenting it goes straight from the multisample source
//   to the screen, so a drawable that is only shown never gets storage.
// - A texture composited over the screen (compositeTexture) is drawn by GlCompositor through the
//   same state shadow, so nothing outside the backend touches GL on the device's context.
// - Programs live as long as the device. With a first-draw budget, the draws of programs never
//   drawn before are skipped once the budget of a replay is spent (Device::setFirstDrawBudget):
//   llvmpipe compiles a program's code at its first draw, and a first frame costs seconds.
// Every GL call of the replay goes through the state shadow (GlCore::update), which counts issued
// and skipped calls; clears, blits and uploads change only what the shadow already accounts for.
// Nothing else draws on a device's context, so the shadow holds from one command buffer to the
// next; it starts afresh at adoption and whenever another surface has been made current.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/mtl/gl/GlBackend.h"
#include "platform/mtl/gl/GlCompositor.h"
#include "platform/system/process/UserLine.h"

namespace mtl::gl {
namespace {

std::size_t roundUp(std::size_t value, std::size_t multiple) { return (value + multiple - 1) / multiple * multiple; }

// Whether the command buffer presents a drawable of that texture once its passes are done.
bool presents(const CommandBuffer& commandBuffer, const Texture& texture) {
    for (const auto& drawable : commandBuffer.presentedDrawables()) {
        if (drawable->texture().get() == &texture) return true;
    }
    return false;
}

class GlDevice final : public Device {
public:
    explicit GlDevice(std::shared_ptr<GlContext> context, bool adopted)
        : core_(std::make_shared<GlCore>(std::move(context))), adopted_(adopted) {
        core_->makeCurrent();
        core_->followDebugMessages();
        core_->resetState();
        core_->followSurface();
    }
    ~GlDevice() override {
        // Without its context, what it made is left to the context's end.
        if (!core_->makeCurrent()) return;
        for (const auto* pool : {&passQueries_, &drawQueries_}) {
            for (const QueryPair& q : *pool) {
                glDeleteQueries(1, &q.invocations);
                glDeleteQueries(1, &q.samples);
            }
        }
        if (parkingFramebuffer_ != 0) glDeleteFramebuffers(1, &parkingFramebuffer_);
        if (parkingStorage_ != 0) glDeleteRenderbuffers(1, &parkingStorage_);
    }

    std::string name() const override {
        return core_->context->renderer() + ", OpenGL " + core_->context->version();
    }
    bool isNull() const override { return false; }
    bool isSoftwareRenderer() const override {
        const std::string& r = core_->context->renderer();
        for (const char* name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
            if (r.find(name) != std::string::npos) return true;
        }
        return false;
    }
    bool supportsCompressedAstc() const override { return core_->context->hasAstc(); }
    std::size_t maxTargetSide() const override { return core_->context->maxTargetSide(); }
    DeviceCounters counters() const override { return core_->counters; }

    bool presentTexture(const Texture& texture, std::size_t framebufferWidth, std::size_t framebufferHeight,
                        std::string* error) override;
    bool compositeTexture(const Texture& texture, std::size_t x, std::size_t y, std::size_t framebufferWidth,
                          std::size_t framebufferHeight, std::string* error) override;
    void execute(const CommandBuffer& commandBuffer) override;
    bool setGpuStatistics(GpuStatistics level, std::string* error) override;
    bool readGpuStatistics(std::vector<PassStatistics>& passes, std::string* error) override;
    void waitUntilIdle() override {
        core_->makeCurrent();
        glFinish();
    }
    void setFirstDrawBudget(double seconds) override { firstDrawBudget_ = seconds; }
    void releaseMemorylessStorage() override {
        if (core_->makeCurrent()) core_->followSurface();
        // A resolve held from one of them is done as it goes (quirk: retained storage); a target
        // given storage only for it lets that go again, as what it would hold is never read (a
        // view that lets its transient targets go draws anew before it shows again).
        GlTexture* heldTarget = nullptr;
        for (GlTexture* texture : core_->memoryless) {
            if (GlTexture* target = core_->held.targetHeldFrom(texture->serial()); target && target->name() == 0)
                heldTarget = target;
        }
        bool released = false;
        for (GlTexture* texture : core_->memoryless) released = texture->releaseStorage() || released;
        if (heldTarget) heldTarget->releaseStorage();
        if (!released) return;
        parkFramebuffer();
        // Quirk: software storage (GlQuirks.h).
#if defined(__GLIBC__)
        if (isSoftwareRenderer()) malloc_trim(0);
#endif
    }

protected:
    std::shared_ptr<Buffer> makeBuffer(const void* bytes, std::size_t length, StorageMode mode,
                                       std::string* error) override {
        bool ok = false;
        auto buffer = std::make_shared<GlBuffer>(core_, id(), bytes, length, mode, ok);
        if (!ok) {
            setError(error, "Cannot create buffer of " + std::to_string(length) + " bytes: the GL buffer could not be made");
            return nullptr;
        }
        return buffer;
    }
    std::shared_ptr<Texture> makeTexture(const TextureDescriptor& d, std::string* error) override {
        auto texture = std::make_shared<GlTexture>(core_, id(), d);
        if (!texture->create(error)) return nullptr;
        if (pixelFormatInfo(d.pixelFormat).compressed && !core_->context->hasAstc() && !warnedAstc_) {
            warnedAstc_ = true;
            sys::sayLine("this OpenGL context has no ASTC support; ASTC textures are decoded on the CPU");
        }
        return texture;
    }
    std::shared_ptr<SamplerState> makeSamplerState(const SamplerDescriptor& d, std::string*) override {
        return std::make_shared<GlSamplerState>(core_, id(), d);
    }
    std::shared_ptr<DepthStencilState> makeDepthStencilState(const DepthStencilDescriptor& d, std::string*) override {
        return std::make_shared<GlDepthStencilState>(id(), d);
    }
    std::shared_ptr<RenderPipelineState> makeRenderPipelineState(const RenderPipelineDescriptor& d,
                                                                 std::string*) override {
        auto pipeline = std::make_shared<GlRenderPipelineState>(core_, id(), d);
        pipeline->build();
        return pipeline;
    }

private:
    // What the open encoder has set, during replay.
    struct EncoderState {
        Winding winding = Winding::Clockwise;
        CullMode cull = CullMode::None;
        const GlRenderPipelineState* pipeline = nullptr;
        const DepthStencilState* depth = nullptr;  // none: always, without writes
        struct VertexBuffer {
            const GlBuffer* buffer = nullptr;
            std::size_t offset = 0;
        };
        std::array<VertexBuffer, MAX_SLOTS> vertexBuffers{};
        struct Bytes {
            std::size_t offset = 0, size = 0;
            bool set = false;
        };
        std::array<Bytes, MAX_SLOTS> vertexBytes{}, fragmentBytes{};
        std::array<const GlTexture*, MAX_SLOTS> fragmentTextures{}, vertexTextures{};
        std::array<const GlSamplerState*, MAX_SLOTS> fragmentSamplers{};
    };

    // Copies the buffer's inline bytes into the ring; returns the ring range they took.
    std::pair<std::size_t, std::size_t> stageBytes(const CommandBuffer& commandBuffer);
    void executePass(const CommandBuffer& commandBuffer, const RecordedPass& pass);
    void applyDrawState(const EncoderState& s);
    void forceWriteMasks();
    void parkFramebuffer();
    void makeParking();

    // Statistics queries, reused from buffer to buffer; counted_ describes the latest counted buffer.
    struct QueryPair {
        GLuint invocations = 0, samples = 0;
    };
    struct CountedPass {
        PassStatistics pass;  // label, size and draws; the results are read from the queries
        bool perDraw = false;
        std::size_t passQuery = 0, firstDrawQuery = 0, drawQueries = 0;
    };
    const QueryPair& query(std::vector<QueryPair>& pool, std::size_t index);
    static void beginQueries(const QueryPair& q) {
        glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, q.invocations);
        glBeginQuery(GL_SAMPLES_PASSED, q.samples);
    }
    static void endQueries() {
        glEndQuery(GL_SAMPLES_PASSED);
        glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
    }
    static DrawStatistics results(const QueryPair& q);

    std::shared_ptr<GlCore> core_;
    bool adopted_;
    // setFirstDrawBudget's, and the replay's start and new programs drawn in it.
    double firstDrawBudget_ = -1.0;
    std::chrono::steady_clock::time_point replayStart_;
    std::size_t newPrograms_ = 0;
    bool holdsBack(const GlRenderPipelineState& pipeline);
    // Made at the first composite; declared after the core, so it goes first.
    std::unique_ptr<GlCompositor> compositor_;
    bool warnedAstc_ = false;
    std::vector<std::size_t> ringOffsets_;  // per call of the buffer being replayed
    std::vector<QueryPair> passQueries_, drawQueries_;
    std::vector<CountedPass> counted_;
    std::size_t countedCount_ = 0, drawQueriesUsed_ = 0;
    bool countedValid_ = false;
    // A 1x1 target cleared once storage is let go (parkFramebuffer).
    GLuint parkingFramebuffer_ = 0, parkingStorage_ = 0;
};

bool GlDevice::setGpuStatistics(GpuStatistics level, std::string* error) {
    if (level != GpuStatistics::Off && !core_->context->hasPipelineStatistics()) {
        setError(error, "this OpenGL context has no GL_ARB_pipeline_statistics_query: GPU work cannot be counted");
        return false;
    }
    gpuStatistics_ = level;
    return true;
}

const GlDevice::QueryPair& GlDevice::query(std::vector<QueryPair>& pool, std::size_t index) {
    while (pool.size() <= index) {
        QueryPair q;
        // Generated, not created (quirk: statistics queries, GlQuirks.h).
        glGenQueries(1, &q.invocations);
        glGenQueries(1, &q.samples);
        pool.push_back(q);
    }
    return pool[index];
}

DrawStatistics GlDevice::results(const QueryPair& q) {
    DrawStatistics r;
    GLuint64 value = 0;
    glGetQueryObjectui64v(q.invocations, GL_QUERY_RESULT, &value);
    r.fragmentShaderInvocations = value;
    glGetQueryObjectui64v(q.samples, GL_QUERY_RESULT, &value);
    r.samplesPassed = value;
    return r;
}

bool GlDevice::readGpuStatistics(std::vector<PassStatistics>& passes, std::string* error) {
    if (!countedValid_) {
        setError(error, "no command buffer was committed while GPU work was counted");
        return false;
    }
    core_->makeCurrent();
    passes.resize(countedCount_);
    for (std::size_t i = 0; i < countedCount_; ++i) {
        const CountedPass& counted = counted_[i];
        PassStatistics& out = passes[i];
        out.label = counted.pass.label;
        out.width = counted.pass.width;
        out.height = counted.pass.height;
        out.sampleCount = counted.pass.sampleCount;
        out.resolves = counted.pass.resolves;
        out.draws = counted.pass.draws;
        out.perDraw.resize(counted.perDraw ? counted.drawQueries : 0);
        if (!counted.perDraw) {
            static_cast<DrawStatistics&>(out) = results(passQueries_[counted.passQuery]);
            continue;
        }
        out.fragmentShaderInvocations = out.samplesPassed = 0;
        for (std::size_t k = 0; k < counted.drawQueries; ++k) {
            out.perDraw[k] = results(drawQueries_[counted.firstDrawQuery + k]);
            out.fragmentShaderInvocations += out.perDraw[k].fragmentShaderInvocations;
            out.samplesPassed += out.perDraw[k].samplesPassed;
        }
    }
    return true;
}

std::pair<std::size_t, std::size_t> GlDevice::stageBytes(const CommandBuffer& commandBuffer) {
    const auto calls = commandBuffer.calls();
    ringOffsets_.resize(calls.size());
    const std::size_t alignment = core_->context->uniformAlignment();
    std::size_t total = 0;
    for (const RecordedCall& c : calls) {
        if (c.kind == CallKind::SetVertexBytes || c.kind == CallKind::SetFragmentBytes) {
            total += roundUp(roundUp(c.bytesLength, 16), alignment);
        }
    }
    if (total == 0) return {0, 0};
    const std::size_t base = core_->reserveBytes(total);
    std::size_t at = base;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const RecordedCall& c = calls[i];
        if (c.kind != CallKind::SetVertexBytes && c.kind != CallKind::SetFragmentBytes) continue;
        const std::size_t padded = roundUp(c.bytesLength, 16);
        std::memcpy(core_->ringMemory + at, commandBuffer.bytes(c).data(), c.bytesLength);
        std::memset(core_->ringMemory + at + c.bytesLength, 0, padded - c.bytesLength);
        ringOffsets_[i] = at;
        at += roundUp(padded, alignment);
    }
    return {base, base + total};
}

void GlDevice::execute(const CommandBuffer& commandBuffer) {
    core_->makeCurrent();
    core_->followSurface();
    ++core_->counters.commits;
    replayStart_ = std::chrono::steady_clock::now();
    newPrograms_ = 0;
    const auto [begin, end] = stageBytes(commandBuffer);
    if (gpuStatistics_ != GpuStatistics::Off) {
        countedCount_ = drawQueriesUsed_ = 0;
        countedValid_ = true;
    }
    for (const RecordedPass& pass : commandBuffer.passes()) executePass(commandBuffer, pass);
    // The fence follows the draws that read the bytes: the range is free once they are done.
    core_->fenceBytes(begin, end);
}

bool GlDevice::holdsBack(const GlRenderPipelineState& pipeline) {
    GlProgram& program = pipeline.programObject();
    if (program.drawn) return false;
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - replayStart_;
    if (firstDrawBudget_ >= 0.0 && newPrograms_ > 0 && spent.count() >= firstDrawBudget_) {
        ++core_->counters.heldBackDraws;
        return true;
    }
    program.drawn = true;
    ++newPrograms_;
    return false;
}

void GlDevice::forceWriteMasks() {
    GlCore& c = *core_;
    c.update(c.state.colorMask, std::uint32_t{ColorWriteMaskAll}, [] { glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); });
    c.update(c.state.depthMask, true, [] { glDepthMask(GL_TRUE); });
}

// Quirk: retained storage (GlQuirks.h).
void GlDevice::makeParking() {
    if (parkingFramebuffer_ != 0) return;
    glCreateRenderbuffers(1, &parkingStorage_);
    glNamedRenderbufferStorage(parkingStorage_, GL_R8, 1, 1);
    glCreateFramebuffers(1, &parkingFramebuffer_);
    glNamedFramebufferRenderbuffer(parkingFramebuffer_, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, parkingStorage_);
}

void GlDevice::parkFramebuffer() {
    GlCore& c = *core_;
    makeParking();
    c.update(c.state.drawFramebuffer, parkingFramebuffer_,
             [&] { glBindFramebuffer(GL_DRAW_FRAMEBUFFER, parkingFramebuffer_); });
    forceWriteMasks();
    const GLfloat zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        glClearNamedFramebufferfv(parkingFramebuffer_, GL_COLOR, 0, zero);
        glFinish();
    }
}

void GlDevice::executePass(const CommandBuffer& commandBuffer, const RecordedPass& pass) {
    GlCore& c = *core_;
    const RenderPassDescriptor& d = pass.descriptor;
    const auto& ca = d.colorAttachments[0];
    const auto& da = d.depthAttachment;
    const auto* colour = static_cast<const GlTexture*>(ca.texture.get());
    const auto* depth = static_cast<const GlTexture*>(da.texture.get());
    std::string problem;
    const GLuint fbo = c.framebuffer(colour, ca.level, ca.slice, depth, da.level, da.slice, problem);
    if (fbo == 0) {
        reportMisuse("pass \"" + pass.label + "\" skipped: " + problem);
        return;
    }
    ++c.counters.passes;
#ifndef NDEBUG
    // The pass's label around its GL calls, for a GL debugger's captures.
    glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, static_cast<GLsizei>(pass.label.size()), pass.label.data());
    struct PopGroup {
        ~PopGroup() { glPopDebugGroup(); }
    } popGroup;
#endif
    c.update(c.state.drawFramebuffer, fbo, [&] { glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo); });
    const Texture& sized = colour ? static_cast<const Texture&>(*colour) : *depth;
    const std::size_t level = colour ? ca.level : da.level;
    const auto w = static_cast<GLint>(sized.levelWidth(level)), h = static_cast<GLint>(sized.levelHeight(level));
    c.update(c.state.viewport, std::array<GLint, 4>{0, 0, w, h}, [&] { glViewport(0, 0, w, h); });

    c.held.beforePass(commandBuffer, pass);

    // Load actions.
    if (colour && ca.loadAction == LoadAction::Clear) {
        forceWriteMasks();
        const GLfloat rgba[4] = {static_cast<GLfloat>(ca.clearColor.red), static_cast<GLfloat>(ca.clearColor.green),
                                 static_cast<GLfloat>(ca.clearColor.blue), static_cast<GLfloat>(ca.clearColor.alpha)};
        glClearNamedFramebufferfv(fbo, GL_COLOR, 0, rgba);
        ++c.counters.apiCalls;
    }
    if (depth && da.loadAction == LoadAction::Clear) {
        forceWriteMasks();
        const GLfloat value = static_cast<GLfloat>(da.clearDepth);
        glClearNamedFramebufferfv(fbo, GL_DEPTH, 0, &value);
        ++c.counters.apiCalls;
    }

    // Counting covers the draws: clears and resolves are not the shaders' work.
    CountedPass* counted = nullptr;
    if (gpuStatistics_ != GpuStatistics::Off) {
        if (counted_.size() <= countedCount_) counted_.resize(countedCount_ + 1);
        counted = &counted_[countedCount_];
        counted->pass.label = pass.label;
        counted->pass.width = static_cast<std::size_t>(w);
        counted->pass.height = static_cast<std::size_t>(h);
        counted->pass.sampleCount = sized.sampleCount();
        counted->pass.resolves = colour && (ca.storeAction == StoreAction::MultisampleResolve ||
                                            ca.storeAction == StoreAction::StoreAndMultisampleResolve);
        counted->pass.draws = 0;
        counted->perDraw = gpuStatistics_ == GpuStatistics::Draws;
        counted->passQuery = countedCount_;
        counted->firstDrawQuery = drawQueriesUsed_;
        counted->drawQueries = 0;
        ++countedCount_;
        if (!counted->perDraw) beginQueries(query(passQueries_, counted->passQuery));
    }
    // Around one draw call when counting per draw.
    auto drawQuery = [&](auto&& draw) {
        if (counted) ++counted->pass.draws;
        if (!counted || !counted->perDraw) {
            draw();
            return;
        }
        beginQueries(query(drawQueries_, drawQueriesUsed_++));
        ++counted->drawQueries;
        draw();
        endQueries();
    };

    EncoderState s;
    const auto calls = commandBuffer.calls(pass);
    for (std::size_t k = 0; k < calls.size(); ++k) {
        const RecordedCall& call = calls[k];
        switch (call.kind) {
            case CallKind::SetFrontFacingWinding: s.winding = call.winding; break;
            case CallKind::SetCullMode: s.cull = call.cullMode; break;
            case CallKind::SetRenderPipelineState:
                s.pipeline = static_cast<const GlRenderPipelineState*>(call.pipelineState.get());
                break;
            case CallKind::SetDepthStencilState: s.depth = call.depthStencilState.get(); break;
            case CallKind::SetVertexBuffer:
                s.vertexBuffers[call.index] = {static_cast<const GlBuffer*>(call.buffer.get()), call.offset};
                break;
            case CallKind::SetVertexBytes:
            case CallKind::SetFragmentBytes: {
                auto& slots = call.kind == CallKind::SetVertexBytes ? s.vertexBytes : s.fragmentBytes;
                slots[call.index] = {ringOffsets_[pass.firstCall + k], roundUp(call.bytesLength, 16), true};
                break;
            }
            case CallKind::SetVertexTexture:
                s.vertexTextures[call.index] = static_cast<const GlTexture*>(call.texture.get());
                break;
            case CallKind::SetFragmentTexture:
                s.fragmentTextures[call.index] = static_cast<const GlTexture*>(call.texture.get());
                break;
            case CallKind::SetFragmentSamplerState:
                s.fragmentSamplers[call.index] = static_cast<const GlSamplerState*>(call.samplerState.get());
                break;
            case CallKind::DrawPrimitives:
                ++c.counters.draws;
                if (call.vertexCount == 0 || s.pipeline->drawsNothing() || holdsBack(*s.pipeline)) break;
                applyDrawState(s);
                drawQuery([&] {
                    glDrawArrays(glPrimitive(call.primitiveType), static_cast<GLint>(call.vertexStart),
                                 static_cast<GLsizei>(call.vertexCount));
                });
                ++c.counters.apiCalls;
                break;
            case CallKind::DrawIndexedPrimitives: {
                ++c.counters.draws;
                if (call.indexCount == 0 || s.pipeline->drawsNothing() || holdsBack(*s.pipeline)) break;
                applyDrawState(s);
                const GLuint indices = static_cast<const GlBuffer*>(call.buffer.get())->name();
                c.update(c.state.elementBuffer, indices, [&] { glVertexArrayElementBuffer(c.vertexArray, indices); });
                drawQuery([&] {
                    glDrawElements(glPrimitive(call.primitiveType), static_cast<GLsizei>(call.indexCount),
                                   call.indexType == IndexType::UInt16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                                   reinterpret_cast<const void*>(call.offset));
                });
                ++c.counters.apiCalls;
                break;
            }
        }
    }

    if (counted && !counted->perDraw) endQueries();

    // Store actions.
    auto finish = [&](const RenderPassAttachmentDescriptor& a, const GlTexture* t, GLenum point, GLbitfield bit) {
        if (!t) return;
        const bool resolve = a.storeAction == StoreAction::MultisampleResolve ||
                             a.storeAction == StoreAction::StoreAndMultisampleResolve;
        bool held = false;
        if (resolve) {
            const auto* target = static_cast<const GlTexture*>(a.resolveTexture.get());
            const bool isDepth = bit == GL_DEPTH_BUFFER_BIT;
            // A drawable (a texture this command buffer presents or that was presented before, or a
            // render-only one) is mostly read by the next presentation alone: its resolve waits for
            // its first reader.
            held = !isDepth && target->textureType() == TextureType::Type2D && a.resolveLevel == 0 &&
                   pixelFormatInfo(target->pixelFormat()).colorRenderable &&
                   target->width() == static_cast<std::size_t>(w) && target->height() == static_cast<std::size_t>(h) &&
                   (c.held.presentedLast(target->serial()) || (target->usage() & TextureUsageShaderRead) == 0 ||
                    presents(commandBuffer, *target));
            std::string why;
            const GLuint to = held ? 0
                                   : c.framebuffer(isDepth ? nullptr : target, a.resolveLevel, a.resolveSlice,
                                                   isDepth ? target : nullptr, a.resolveLevel, a.resolveSlice, why);
            if (held) {
                c.held.hold(fbo, *t, *target, w, h, a.storeAction == StoreAction::MultisampleResolve);
            } else if (to == 0) {
                reportMisuse("resolve of pass \"" + pass.label + "\" skipped: " + why);
            } else {
                glBlitNamedFramebuffer(fbo, to, 0, 0, w, h, 0, 0, w, h, bit, GL_NEAREST);
                ++c.counters.apiCalls;
            }
        }
        if (!held && (a.storeAction == StoreAction::DontCare || a.storeAction == StoreAction::MultisampleResolve)) {
            glInvalidateNamedFramebufferData(fbo, 1, &point);
            ++c.counters.apiCalls;
        }
    };
    finish(ca, colour, GL_COLOR_ATTACHMENT0, GL_COLOR_BUFFER_BIT);
    finish(da, depth, GL_DEPTH_ATTACHMENT, GL_DEPTH_BUFFER_BIT);
}

void GlDevice::applyDrawState(const EncoderState& s) {
    GlCore& c = *core_;
    const GlRenderPipelineState& p = *s.pipeline;
    const RenderPipelineDescriptor& pd = p.descriptor();
    const GLuint program = p.program();
    c.update(c.state.program, program, [&] { glUseProgram(program); });

    // Blending of colour attachment 0.
    const auto& b = pd.colorAttachments[0];
    c.update(c.state.blend, b.blendingEnabled, [&] {
        if (b.blendingEnabled) {
            glEnablei(GL_BLEND, 0);
        } else {
            glDisablei(GL_BLEND, 0);
        }
    });
    if (b.blendingEnabled) {
        const std::array<GLenum, 4> funcs{glBlendFactor(b.sourceRGBBlendFactor), glBlendFactor(b.destinationRGBBlendFactor),
                                          glBlendFactor(b.sourceAlphaBlendFactor),
                                          glBlendFactor(b.destinationAlphaBlendFactor)};
        c.update(c.state.blendFunc, funcs, [&] { glBlendFuncSeparatei(0, funcs[0], funcs[1], funcs[2], funcs[3]); });
        const std::array<GLenum, 2> equations{glBlendOperation(b.rgbBlendOperation), glBlendOperation(b.alphaBlendOperation)};
        c.update(c.state.blendEquation, equations, [&] { glBlendEquationSeparatei(0, equations[0], equations[1]); });
    }
    const std::uint32_t mask = b.writeMask & ColorWriteMaskAll;
    c.update(c.state.colorMask, mask, [&] {
        glColorMaski(0, (mask & ColorWriteMaskRed) != 0, (mask & ColorWriteMaskGreen) != 0,
                     (mask & ColorWriteMaskBlue) != 0, (mask & ColorWriteMaskAlpha) != 0);
    });

    // Depth, culling, winding.
    const CompareFunction compare = s.depth ? s.depth->descriptor().depthCompareFunction : CompareFunction::Always;
    const bool write = s.depth && s.depth->descriptor().depthWriteEnabled;
    const GLenum func = glCompareFunction(compare);
    c.update(c.state.depthFunc, func, [&] { glDepthFunc(func); });
    c.update(c.state.depthMask, write, [&] { glDepthMask(write ? GL_TRUE : GL_FALSE); });
    const bool cull = s.cull != CullMode::None;
    c.update(c.state.cull, cull, [&] {
        if (cull) {
            glEnable(GL_CULL_FACE);
        } else {
            glDisable(GL_CULL_FACE);
        }
    });
    if (cull) {
        const GLenum face = s.cull == CullMode::Front ? GL_FRONT : GL_BACK;
        c.update(c.state.cullFace, face, [&] { glCullFace(face); });
    }
    const GLenum front = s.winding == Winding::CounterClockwise ? GL_CCW : GL_CW;
    c.update(c.state.frontFace, front, [&] { glFrontFace(front); });

    // Vertex input: the pipeline's formats, the encoder's buffers with the pipeline's strides.
    std::array<bool, MAX_SLOTS> slotUsed{};
    for (std::size_t i = 0; i < MAX_VERTEX_ATTRIBUTES; ++i) {
        GlStateShadow::Attribute wanted{false, VertexFormat::Invalid, 0, 0};
        if (pd.vertexDescriptor && pd.vertexDescriptor->attributes[i].format != VertexFormat::Invalid) {
            const auto& a = pd.vertexDescriptor->attributes[i];
            wanted = {true, a.format, static_cast<GLuint>(a.offset), static_cast<GLuint>(a.bufferIndex)};
            slotUsed[a.bufferIndex] = true;
        }
        const auto index = static_cast<GLuint>(i);
        c.update(c.state.attributes[i], wanted, [&] {
            if (!wanted.enabled) {
                glDisableVertexArrayAttrib(c.vertexArray, index);
                return;
            }
            const GlVertexFormat f = glVertexFormat(wanted.format);
            if (f.integer) {
                glVertexArrayAttribIFormat(c.vertexArray, index, f.size, f.type, wanted.offset);
            } else {
                glVertexArrayAttribFormat(c.vertexArray, index, f.size, f.type, f.normalized ? GL_TRUE : GL_FALSE,
                                          wanted.offset);
            }
            glVertexArrayAttribBinding(c.vertexArray, index, wanted.binding);
            glEnableVertexArrayAttrib(c.vertexArray, index);
        });
    }
    for (std::size_t slot = 0; slot < MAX_SLOTS; ++slot) {
        if (!slotUsed[slot]) continue;
        const auto& vb = s.vertexBuffers[slot];
        const GlStateShadow::VertexBinding wanted{vb.buffer ? vb.buffer->name() : 0, static_cast<GLintptr>(vb.offset),
                                                  static_cast<GLsizei>(pd.vertexDescriptor->layouts[slot].stride)};
        c.update(c.state.vertexBuffers[slot], wanted, [&] {
            glVertexArrayVertexBuffer(c.vertexArray, static_cast<GLuint>(slot), wanted.buffer, wanted.offset,
                                      wanted.stride);
        });
    }

    // Inline bytes.
    for (std::size_t i = 0; i < MAX_SLOTS; ++i) {
        for (int stage = 0; stage < 2; ++stage) {
            const auto& bytes = stage == 0 ? s.vertexBytes[i] : s.fragmentBytes[i];
            if (!bytes.set) continue;
            const GLuint binding = static_cast<GLuint>(i) + (stage == 0 ? 0 : FRAGMENT_BYTES_BINDING_BASE);
            const GlStateShadow::Range wanted{c.ring, static_cast<GLintptr>(bytes.offset),
                                              static_cast<GLsizeiptr>(bytes.size)};
            c.update(c.state.uniformBuffers[binding], wanted,
                     [&] { glBindBufferRange(GL_UNIFORM_BUFFER, binding, wanted.buffer, wanted.offset, wanted.size); });
        }
    }

    // Textures and samplers.
    auto bindTexture = [&](GLuint unit, const GlTexture* t) {
        const GLuint name = t && t->ensureStorage() ? t->name() : 0;
        if (t) t->applyDebugLabel();
        c.update(c.state.textures[unit], name, [&] { glBindTextureUnit(unit, name); });
    };
    for (std::size_t i = 0; i < MAX_SLOTS; ++i) {
        const auto unit = static_cast<GLuint>(i);
        const GlTexture* t = s.fragmentTextures[i];
        bindTexture(unit, t);
        const GlSamplerState* sampler = s.fragmentSamplers[i];
        const bool fixed = sampler == nullptr || (t && t->textureType() == TextureType::TypeCube);
        const GLuint samplerName = fixed ? c.fixedSampler : sampler->name();
        c.update(c.state.samplers[unit], samplerName, [&] { glBindSampler(unit, samplerName); });
        if (p.fixedSamplerSlots()[i]) bindTexture(FIXED_FRAGMENT_TEXTURE_UNIT_BASE + unit, t);
        if (s.vertexTextures[i] || c.state.textures[VERTEX_TEXTURE_UNIT_BASE + unit] != 0u) {
            bindTexture(VERTEX_TEXTURE_UNIT_BASE + unit, s.vertexTextures[i]);
        }
    }
}

bool GlDevice::presentTexture(const Texture& texture, std::size_t framebufferWidth, std::size_t framebufferHeight,
                              std::string* error) {
    if (texture.deviceId() != id() || texture.textureType() != TextureType::Type2D ||
        texture.storageMode() == StorageMode::Memoryless || framebufferWidth == 0 || framebufferHeight == 0) {
        setError(error, "presentTexture needs a single-sample 2D texture of this device and a framebuffer size");
        return false;
    }
    core_->makeCurrent();
    core_->followSurface();
    // The own context is surfaceless, without a default framebuffer: the blit would only raise a
    // GL error. (A window's context is trusted to have one.)
    if (!adopted_) {
        setError(error, "presentTexture: a headless device has no default framebuffer to present to");
        return false;
    }
    const auto w = static_cast<GLint>(texture.width()), h = static_cast<GLint>(texture.height());
    const auto fw = static_cast<GLint>(framebufferWidth), fh = static_cast<GLint>(framebufferHeight);
    const auto serial = static_cast<const GlTexture&>(texture).serial();
    if (const GLuint held = core_->held.presenting(serial); held != 0 && w == fw && h == fh) {
        // Straight from the multisample source, flipped; the texture still reads as resolved.
        glBlitNamedFramebuffer(held, 0, 0, 0, w, h, 0, fh, fw, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        ++core_->counters.apiCalls;
        return true;
    }
    std::string problem;
    const GLuint from = core_->framebuffer(static_cast<const GlTexture*>(&texture), 0, 0, nullptr, 0, 0, problem);
    if (from == 0) {
        setError(error, "presentTexture: " + problem);
        return false;
    }
    core_->held.settle(serial);
    glBlitNamedFramebuffer(from, 0, 0, 0, w, h, 0, fh, fw, 0, GL_COLOR_BUFFER_BIT,
                           (w == fw && h == fh) ? GL_NEAREST : GL_LINEAR);
    ++core_->counters.apiCalls;
    return true;
}

bool GlDevice::compositeTexture(const Texture& texture, std::size_t x, std::size_t y, std::size_t framebufferWidth,
                                std::size_t framebufferHeight, std::string* error) {
    const auto* t = texture.deviceId() == id() ? static_cast<const GlTexture*>(&texture) : nullptr;
    if (t == nullptr || t->textureType() != TextureType::Type2D || t->isRenderbuffer() || framebufferWidth == 0 ||
        framebufferHeight == 0 || x >= framebufferWidth || y >= framebufferHeight) {
        setError(error, "compositeTexture needs a single-sample 2D texture of this device inside the framebuffer");
        return false;
    }
    if (!adopted_) {
        setError(error, "compositeTexture: a headless device has no default framebuffer to composite onto");
        return false;
    }
    core_->makeCurrent();
    core_->followSurface();
    if (!compositor_) compositor_ = std::make_unique<GlCompositor>(*core_);
    std::string problem;
    if (!compositor_->composite(*t, static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLint>(framebufferHeight),
                                problem)) {
        setError(error, "compositeTexture: " + problem);
        return false;
    }
    return true;
}

}  // namespace

extern const char* const SHADER_PRELUDE;

}  // namespace mtl::gl

namespace mtl {

std::shared_ptr<Device> createHeadlessDevice(std::string* error) {
    auto context = gl::GlContext::createHeadless(error);
    if (!context) return nullptr;
    return std::make_shared<gl::GlDevice>(std::move(context), false);
}

std::shared_ptr<Device> createDeviceOnCurrentContext(std::string* error) {
    auto context = gl::GlContext::adoptCurrent(error);
    if (!context) return nullptr;
    return std::make_shared<gl::GlDevice>(std::move(context), true);
}

}  // namespace mtl
