#pragma once
// Internal classes of the gl backend: the core shared by the device and its objects (context,
// state shadow, framebuffer cache, inline-bytes ring), and the GL objects. Not a public header.

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/mtl/Device.h"
#include "platform/mtl/gl/GlContext.h"
#include "platform/mtl/gl/GlFormats.h"
#include "platform/mtl/gl/GlHeldResolve.h"

namespace mtl::gl {

// Texture units: 0-7 fragment textures (their slot's sampler), 8-15 vertex textures and 16-23
// fragment textures read with the fixed sampler; 31 is kept free for uploads.
inline constexpr GLuint VERTEX_TEXTURE_UNIT_BASE = 8;
inline constexpr GLuint FIXED_FRAGMENT_TEXTURE_UNIT_BASE = 16;
inline constexpr GLuint TEXTURE_UNIT_COUNT = 24;
// Uniform block bindings: 0-7 vertex bytes, 8-15 fragment bytes.
inline constexpr GLuint FRAGMENT_BYTES_BINDING_BASE = 8;
inline constexpr GLuint BYTES_BINDING_COUNT = 16;

// The GL state the backend has set, so that redundant calls are skipped. An empty optional is
// "unknown": the next update always issues the call.
struct GlStateShadow {
    std::optional<GLuint> program, drawFramebuffer;
    std::optional<std::array<GLint, 4>> viewport;
    std::optional<bool> blend;
    std::optional<std::array<GLenum, 4>> blendFunc;  // src rgb, dst rgb, src a, dst a
    std::optional<std::array<GLenum, 2>> blendEquation;
    std::optional<std::uint32_t> colorMask;
    std::optional<bool> depthMask, cull;
    std::optional<GLenum> depthFunc, cullFace, frontFace, elementBuffer;
    std::array<std::optional<GLuint>, TEXTURE_UNIT_COUNT> textures{};
    std::array<std::optional<GLuint>, TEXTURE_UNIT_COUNT> samplers{};
    struct Range {
        GLuint buffer;
        GLintptr offset;
        GLsizeiptr size;
        bool operator==(const Range&) const = default;
    };
    std::array<std::optional<Range>, BYTES_BINDING_COUNT> uniformBuffers{};
    struct Attribute {
        bool enabled;
        VertexFormat format;
        GLuint offset;
        GLuint binding;
        bool operator==(const Attribute&) const = default;
    };
    std::array<std::optional<Attribute>, MAX_VERTEX_ATTRIBUTES> attributes{};
    struct VertexBinding {
        GLuint buffer;
        GLintptr offset;
        GLsizei stride;
        bool operator==(const VertexBinding&) const = default;
    };
    std::array<std::optional<VertexBinding>, MAX_SLOTS> vertexBuffers{};
};

class GlCore {
public:
    explicit GlCore(std::shared_ptr<GlContext> context) : context(std::move(context)) {}
    ~GlCore();
    GlCore(const GlCore&) = delete;
    GlCore& operator=(const GlCore&) = delete;

    // True when the device's context is current (see GlContext::makeCurrent).
    bool makeCurrent() { return context->makeCurrent(); }
    // Sets what never changes (clip control, seamless cubes, ...) and forgets the shadow.
    void resetState();
    // The shadow holds across command buffers while nothing else draws on the context; another
    // surface made current (a window's, an offscreen one, a background's) starts it afresh.
    void followSurface() {
        const std::uintptr_t now = context->currentSurface();
        if (now == surface_) return;
        surface_ = now;
        resetState();
    }
    // Debug builds: GL's own messages about misuse (KHR_debug) on standard error.
    void followDebugMessages();

    // Issues apply() when wanted differs from current.
    template <class T, class U, class F>
    void update(std::optional<T>& current, const U& wanted, F apply) {
        if (current && *current == wanted) {
            ++counters.skippedCalls;
            return;
        }
        current = wanted;
        apply();
        ++counters.apiCalls;
    }

    // A framebuffer for the attachments (texture serials; 0 for none), made on first use.
    GLuint framebuffer(const class GlTexture* colour, std::size_t colourLevel, std::size_t colourSlice,
                       const class GlTexture* depth, std::size_t depthLevel, std::size_t depthSlice, std::string& problem);
    // Drops the framebuffers that use a texture that is going away.
    void forgetTexture(std::uint64_t serial);

    // The colour resolve kept back until its target's texels are wanted (GlHeldResolve.h).
    HeldResolve held{*this};

    // Reserves contiguous bytes of the inline-bytes ring, waiting for the GPU where it must.
    std::size_t reserveBytes(std::size_t length);
    void fenceBytes(std::size_t begin, std::size_t end);

    std::shared_ptr<GlContext> context;
    GlStateShadow state;
    DeviceCounters counters;
    GLuint vertexArray = 0;
    GLuint fixedSampler = 0;
    GLuint ring = 0;
    std::byte* ringMemory = nullptr;
    std::size_t ringCapacity = 0;
    std::size_t ringHead = 0;
    std::uint64_t nextSerial = 1;
    // The shaders whose build failure was already said (their function names).
    std::set<std::string> reportedShaders;
    // The live memoryless textures, whose storage a pause lets go.
    std::vector<class GlTexture*> memoryless;
    // One program per distinct shader pair, by the GLSL its stages compile, kept for the device's
    // life: a renderer made again (each appearance of a view makes one) compiles nothing.
    std::map<std::string, std::shared_ptr<struct GlProgram>> programs;

private:
    std::uintptr_t surface_ = 0;
    struct FramebufferEntry {
        std::uint64_t colour, depth;
        std::size_t colourLevel, colourSlice, depthLevel, depthSlice;
        GLuint name;
    };
    std::vector<FramebufferEntry> framebuffers_;
    struct Fence {
        GLsync sync;
        std::size_t begin, end;
    };
    std::array<Fence, 64> fences_{};
    std::size_t fenceCount_ = 0;
    void waitForRange(std::size_t begin, std::size_t end);
    void growRing(std::size_t atLeast);
};

class GlBuffer final : public Buffer {
public:
    GlBuffer(std::shared_ptr<GlCore> core, std::uint64_t deviceId, const void* bytes, std::size_t length,
             StorageMode mode, bool& ok);
    ~GlBuffer() override;
    GLuint name() const { return name_; }

protected:
    std::shared_ptr<Texture> makeTexture(std::shared_ptr<Buffer> self, const TextureDescriptor& d, std::size_t offset,
                                         std::size_t bytesPerRow, std::string* error) override;

private:
    std::shared_ptr<GlCore> core_;
    GLuint name_ = 0;
};

class GlTexture final : public Texture {
public:
    GlTexture(std::shared_ptr<GlCore> core, std::uint64_t deviceId, const TextureDescriptor& d);
    ~GlTexture() override;
    bool create(std::string* error);
    // For linear textures: takes the buffer's texels now.
    bool adoptBuffer(std::shared_ptr<Buffer> buffer, std::size_t offset, std::size_t bytesPerRow, std::string* error);

    // The GL name, 0 until the storage is made (ensureStorage).
    GLuint name() const { return name_; }
    bool isRenderbuffer() const { return renderbuffer_; }
    std::uint64_t serial() const { return serial_; }
    // Makes the storage when there is none yet; false with the GL error.
    bool ensureStorage(std::string* error = nullptr) const;
    // Lets the storage go (a memoryless texture's contents never outlive a pass; another's are
    // then lost); true when it had any. The next use makes it again.
    bool releaseStorage();
    // Debug builds: names the GL object after the texture's label, for a GL debugger's captures.
    void applyDebugLabel() const;

protected:
    bool uploadRegion(const Region& region, std::size_t level, std::size_t slice, const void* bytes,
                      std::size_t bytesPerRow, std::string* error) override;
    bool readRegion(void* bytes, std::size_t bytesPerRow, const Region& region, std::size_t level, std::size_t slice,
                    std::string* error) const override;

private:
    std::size_t storageBytes() const;
    void deleteStorage() const;

    std::shared_ptr<GlCore> core_;
    mutable GLuint name_ = 0;  // made on first use
    mutable std::string debugLabel_;  // the label the GL object carries (debug builds)
    bool renderbuffer_ = false;
    bool decodeAstc_ = false;  // ASTC without the extension: stored as RGBA8, decoded at upload
    std::uint64_t serial_;
};

class GlSamplerState final : public SamplerState {
public:
    GlSamplerState(std::shared_ptr<GlCore> core, std::uint64_t deviceId, const SamplerDescriptor& d);
    ~GlSamplerState() override;
    GLuint name() const { return name_; }

private:
    std::shared_ptr<GlCore> core_;
    GLuint name_ = 0;
};

class GlDepthStencilState final : public DepthStencilState {
public:
    GlDepthStencilState(std::uint64_t deviceId, const DepthStencilDescriptor& d) : DepthStencilState(deviceId, d) {}
};

// A linked program, shared by every pipeline state of the same shader pair (pipelines differ in
// blending and formats, which GL keeps outside the program). The core owns it.
struct GlProgram {
    explicit GlProgram(GlCore& core) : core(core) {}
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    GlCore& core;
    GLuint name = 0;
    bool drawsNothing = false;
    bool drawn = false;  // by a replayed draw
    std::array<bool, MAX_SLOTS> fixedSamplerSlots{};
};

class GlRenderPipelineState final : public RenderPipelineState {
public:
    GlRenderPipelineState(std::shared_ptr<GlCore> core, std::uint64_t deviceId, const RenderPipelineDescriptor& d)
        : RenderPipelineState(deviceId, d), core_(std::move(core)) {}
    void build();

    GLuint program() const { return program_->name; }
    GlProgram& programObject() const { return *program_; }
    // Its GLSL did not compile or link: the pipeline exists, as a precompiled one would, and its
    // draws are skipped.
    bool drawsNothing() const { return program_->drawsNothing; }
    // Fragment slots the program reads through the fixed-sampler units.
    const std::array<bool, MAX_SLOTS>& fixedSamplerSlots() const { return program_->fixedSamplerSlots; }

private:
    std::shared_ptr<GlCore> core_;
    std::shared_ptr<GlProgram> program_;
};

// The GLSL prelude of ShaderPrelude.glsl.
extern const char* const SHADER_PRELUDE;

}  // namespace mtl::gl
