#pragma once
// The GPU device: makes buffers, textures, states, libraries and command queues, and replays
// committed command buffers. Two backends: `gl` (OpenGL 4.5 core, on the current context or on its
// own headless EGL context) and `null` (CPU memory only; commit discards). Creation failures come
// back as a null object plus an error text (in *error when given, else on stderr); the base class
// checks every descriptor, so a backend sees only valid ones.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/mtl/CommandBuffer.h"
#include "platform/mtl/Descriptors.h"
#include "platform/mtl/Resources.h"
#include "platform/mtl/Types.h"

namespace mtl {

// What a device has done, for tests and benchmarks.
struct DeviceCounters {
    std::uint64_t commits = 0;      // command buffers replayed
    std::uint64_t passes = 0;       // render passes replayed
    std::uint64_t draws = 0;        // draw calls replayed
    std::uint64_t apiCalls = 0;     // backend API calls issued by replay (gl: GL calls)
    std::uint64_t skippedCalls = 0; // state changes the backend's state shadow found redundant
    std::uint64_t textureBytes = 0; // texture storage the backend holds now (gl: made on first use)
    std::uint64_t programs = 0;     // GPU programs built (gl: one per distinct shader pair)
    std::uint64_t heldBackDraws = 0; // draws skipped by setFirstDrawBudget
};

// What the GPU did for one draw or one render pass, counted with queries.
struct DrawStatistics {
    std::uint64_t fragmentShaderInvocations = 0;
    std::uint64_t samplesPassed = 0;  // samples that passed the depth test (every sample written without depth)
};
struct PassStatistics : DrawStatistics {
    std::string label;  // the encoder's
    std::size_t width = 0, height = 0, sampleCount = 0;  // colour attachment 0 (else depth)
    bool resolves = false;  // colour ends with a multisample resolve
    std::uint64_t draws = 0;
    std::vector<DrawStatistics> perDraw;  // in draw order, with GpuStatistics::Draws only
};
// Queries cost GPU time and make the reader wait, so they are off unless asked for.
enum class GpuStatistics { Off, Passes, Draws };

class Device : public std::enable_shared_from_this<Device> {
public:
    virtual ~Device() = default;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // "Null device", or the GL renderer and version text.
    virtual std::string name() const = 0;
    // True for the null backend.
    virtual bool isNull() const = 0;
    // True when the renderer draws on the CPU (Mesa's llvmpipe, softpipe, swrast): every pixel
    // then costs CPU time.
    virtual bool isSoftwareRenderer() const { return false; }
    // The largest side of a render target it makes (gl: the least of GL_MAX_TEXTURE_SIZE,
    // GL_MAX_RENDERBUFFER_SIZE and the framebuffer limits).
    virtual std::size_t maxTargetSide() const { return 16384; }
    // Distinguishes the objects of this device from another's.
    std::uint64_t id() const { return id_; }

    std::shared_ptr<CommandQueue> newCommandQueue();

    // A buffer of length zeroed bytes, or a copy of length bytes. Every buffer is CPU-visible.
    std::shared_ptr<Buffer> newBuffer(std::size_t length, std::uint32_t options = ResourceOptionsDefault,
                                      std::string* error = nullptr);
    std::shared_ptr<Buffer> newBuffer(const void* bytes, std::size_t length,
                                      std::uint32_t options = ResourceOptionsDefault, std::string* error = nullptr);

    // Types 2D, 2D multisample and cube; sample counts 1 and 4.
    std::shared_ptr<Texture> newTexture(const TextureDescriptor& descriptor, std::string* error = nullptr);
    // Row pitch alignment of linear textures over buffers (256 on both backends).
    std::size_t minimumLinearTextureAlignmentForPixelFormat(PixelFormat format) const;
    bool supportsTextureSampleCount(std::size_t sampleCount) const;

    std::shared_ptr<SamplerState> newSamplerState(const SamplerDescriptor& descriptor, std::string* error = nullptr);
    std::shared_ptr<DepthStencilState> newDepthStencilState(const DepthStencilDescriptor& descriptor,
                                                            std::string* error = nullptr);
    // The error text is the reason alone, as callers put it after their own "Cannot create render
    // pipeline state: ". Compiles and links on gl: GLSL that does not compile or link has no
    // counterpart in a precompiled library, so it still gives a pipeline, whose draws are skipped,
    // and the compiler's log is said once per shader on standard error.
    std::shared_ptr<RenderPipelineState> newRenderPipelineState(const RenderPipelineDescriptor& descriptor,
                                                                std::string* error = nullptr);

    // The application's shader library: the folder given to setDefaultLibraryDirectory, else the
    // environment variable VELTORA_SHADER_DIR, else resources/shaders of the source tree. A new
    // object on every call; null when the folder does not exist.
    std::shared_ptr<Library> newDefaultLibrary(std::string* error = nullptr);
    std::shared_ptr<Library> newLibraryWithDirectory(const std::string& directory, std::string* error = nullptr);
    // A library from one GLSL text holding any number of functions.
    std::shared_ptr<Library> newLibraryWithSource(const std::string& source, std::string* error = nullptr);

    // Draws the texture (2D, single-sample) over the current context's default framebuffer of the
    // given size, row 0 at the top of the screen: the on-screen presentation of a live view.
    // The null device does nothing; a headless gl device has no screen and refuses.
    virtual bool presentTexture(const Texture& texture, std::size_t framebufferWidth, std::size_t framebufferHeight,
                                std::string* error = nullptr) = 0;

    // Blends the texture (2D, single-sample, premultiplied alpha) texel for texel over the current
    // context's default framebuffer of the given size, after presentTexture: its top-left texel at
    // pixel (x, y) from the framebuffer's top-left; only the texture's box is touched. A live view's
    // overlay. The null device does nothing; a headless gl device has no screen and refuses.
    virtual bool compositeTexture(const Texture& texture, std::size_t x, std::size_t y, std::size_t framebufferWidth,
                                  std::size_t framebufferHeight, std::string* error = nullptr) = 0;

    // True when ASTC textures are kept compressed (gl with the LDR extension, and null).
    virtual bool supportsCompressedAstc() const = 0;

    virtual DeviceCounters counters() const = 0;

    // Counts fragment-shader invocations and samples passed per pass (and per draw) of the command
    // buffers committed from now on. False with the reason where the backend cannot count (the null
    // device; gl without GL_ARB_pipeline_statistics_query); Off always succeeds.
    virtual bool setGpuStatistics(GpuStatistics level, std::string* error = nullptr);
    GpuStatistics gpuStatistics() const { return gpuStatistics_; }
    // The statistics of the latest command buffer committed while counting, one entry per pass that
    // ran, waiting for the GPU to finish it; false when nothing was counted. Reuses the entries.
    virtual bool readGpuStatistics(std::vector<PassStatistics>& passes, std::string* error = nullptr);
    // Returns once the GPU has finished every committed command buffer.
    virtual void waitUntilIdle() {}
    // Memoryless textures hold nothing between passes; a backend that keeps storage for them (gl:
    // renderbuffers) lets it go here, and the next pass that uses one makes it again.
    virtual void releaseMemorylessStorage() {}
    // Spreads the compiling a frame's new programs cost over several command buffers: once
    // `seconds` have passed in replaying one, the draws of programs never drawn before are skipped
    // (counted in heldBackDraws), the first of them in each command buffer always drawn. A software
    // rasteriser compiles a program's code at its first draws (a second or two for the shown
    // scene's first frame with a cold shader cache); a caller whose loop must stay responsive
    // draws such a frame again, a turn later, until nothing is held back. Negative (the default):
    // nothing is.
    virtual void setFirstDrawBudget(double seconds) { (void)seconds; }

    // For CommandBuffer: replays a committed buffer.
    virtual void execute(const CommandBuffer& commandBuffer) = 0;
    // Writes a misuse message to stderr (the first 20 per device, then a count).
    void reportMisuse(const std::string& message);

protected:
    Device();
    virtual std::shared_ptr<Buffer> makeBuffer(const void* bytes, std::size_t length, StorageMode mode,
                                               std::string* error) = 0;
    virtual std::shared_ptr<Texture> makeTexture(const TextureDescriptor& descriptor, std::string* error) = 0;
    virtual std::shared_ptr<SamplerState> makeSamplerState(const SamplerDescriptor& descriptor, std::string* error) = 0;
    virtual std::shared_ptr<DepthStencilState> makeDepthStencilState(const DepthStencilDescriptor& descriptor,
                                                                     std::string* error) = 0;
    virtual std::shared_ptr<RenderPipelineState> makeRenderPipelineState(const RenderPipelineDescriptor& descriptor,
                                                                         std::string* error) = 0;

    GpuStatistics gpuStatistics_ = GpuStatistics::Off;

private:
    std::uint64_t id_;
    std::uint64_t misuseReports_ = 0;
};

// Stores message in *error when given, else says it on standard error (sys::sayLine).
void setError(std::string* error, const std::string& message);

// The null device: CPU memory, commit records and discards.
std::shared_ptr<Device> createNullDevice();
// A gl device on its own EGL surfaceless context (made current on this thread); null with an
// error text when EGL gives no OpenGL 4.5 core context.
std::shared_ptr<Device> createHeadlessDevice(std::string* error = nullptr);
// A gl device on the OpenGL context current on this thread (a window's); null with an error text
// when none is current or it is below 4.5 core.
std::shared_ptr<Device> createDeviceOnCurrentContext(std::string* error = nullptr);

// The system default device: the factory set by setSystemDefaultDeviceFactory when there is one;
// otherwise a gl device on the current context, else a headless one; null when no OpenGL 4.5
// context can be had.
std::shared_ptr<Device> createSystemDefaultDevice();
// Replaces how createSystemDefaultDevice makes its device (tests inject a null device or none);
// an empty function restores the default.
void setSystemDefaultDeviceFactory(std::function<std::shared_ptr<Device>()> factory);

void setDefaultLibraryDirectory(std::string directory);
std::string defaultLibraryDirectory();

}  // namespace mtl
