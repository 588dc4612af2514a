// The device's checks of every descriptor before a backend sees it, and the device factories.
#include "platform/mtl/Device.h"

#include "platform/system/process/UserLine.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#ifndef VELTORA_DEFAULT_SHADER_DIR
// Builds can define this macro to change the last-resort shader folder that
// defaultLibraryDirectory returns.
#define VELTORA_DEFAULT_SHADER_DIR "resources/shaders"
#endif

namespace mtl {

// Exactly one thing happens with the message: it is either handed back through error or printed.
// So a caller that passes error takes over reporting it, and nothing reaches standard error.
void setError(std::string* error, const std::string& message) {
    if (error != nullptr) {
        *error = message;
    } else {
        sys::sayLine(message);
    }
}

namespace {

// Each constructed Device takes the current value and advances it atomically, so ids stay distinct
// across threads. Since fetch_add returns the old value and the count starts at 1, the first
// device gets 1 and none gets 0.
std::atomic<std::uint64_t> nextDeviceId{1};

// minimumLinearTextureAlignmentForPixelFormat returns this single value for every pixel format.
constexpr std::size_t LINEAR_TEXTURE_ALIGNMENT = 256;

// These helpers cast the enumerator to uint32 and compare it with a fixed upper bound. Any value
// above the bound is refused, including one made by casting an arbitrary integer into the enum.
// Values at or below the bound pass.
bool validBlendFactor(BlendFactor f) { return static_cast<std::uint32_t>(f) <= 14; }
bool validBlendOperation(BlendOperation o) { return static_cast<std::uint32_t>(o) <= 4; }
bool validAddressMode(SamplerAddressMode m) { return static_cast<std::uint32_t>(m) <= 4; }
bool validMinMag(SamplerMinMagFilter f) { return static_cast<std::uint32_t>(f) <= 1; }

// Formats a size for messages, for example 640 and 480 as "640x480".
std::string sizeText(std::size_t w, std::size_t h) { return std::to_string(w) + "x" + std::to_string(h); }

// Returns an empty string for an acceptable descriptor, otherwise the reason for the first check
// that fails. The order of the checks decides which reason a descriptor with several faults
// reports.
std::string textureProblem(const TextureDescriptor& d, const Device& device) {
    const PixelFormatInfo info = pixelFormatInfo(d.pixelFormat);
    // pixelFormatInfo gives zero bytesPerBlock for a format it has no size data for. This test
    // comes first because later checks rely on the other info fields.
    if (info.bytesPerBlock == 0) return "pixel format " + name(d.pixelFormat) + " is not supported";
    if (d.textureType != TextureType::Type2D && d.textureType != TextureType::Type2DMultisample &&
        d.textureType != TextureType::TypeCube) {
        return "texture type " + std::to_string(static_cast<std::uint32_t>(d.textureType)) + " is not supported";
    }
    // Zero and over-limit sides are refused here, before fullMipChainLength is consulted, so the
    // mip check below always sees a real size.
    if (d.width == 0 || d.height == 0 || d.width > MAX_TEXTURE_SIZE || d.height > MAX_TEXTURE_SIZE) {
        return "size " + sizeText(d.width, d.height) + " is outside 1 to " + std::to_string(MAX_TEXTURE_SIZE);
    }
    // Only single-layer textures are accepted. A cube's six faces come from its type through
    // sliceCount, not from arrayLength.
    if (d.depth != 1 || d.arrayLength != 1) return "depth and array length must be 1";
    // For example, a 256x64 texture allows 1 to 9 levels, because fullMipChainLength halves the
    // larger side 256 down to 1 in 8 steps.
    if (d.mipmapLevelCount == 0 || d.mipmapLevelCount > fullMipChainLength(d.width, d.height)) {
        return std::to_string(d.mipmapLevelCount) + " mipmap levels for size " + sizeText(d.width, d.height);
    }
    if (d.textureType == TextureType::Type2DMultisample) {
        // supportsTextureSampleCount accepts only 1 and 4, and the first test here excludes 1. So
        // a multisample texture passes this check only with exactly 4 samples.
        if (d.sampleCount < 2 || !device.supportsTextureSampleCount(d.sampleCount)) {
            return "sample count " + std::to_string(d.sampleCount) + " is not supported for a multisample texture";
        }
        if (d.mipmapLevelCount != 1) return "a multisample texture has one mipmap level";
        if (info.compressed) return "a compressed format cannot be multisampled";
    } else if (d.sampleCount != 1) {
        // Every type other than 2D multisample must have exactly one sample.
        return "sample count " + std::to_string(d.sampleCount) + " needs texture type 2D multisample";
    }
    if (d.textureType == TextureType::TypeCube && d.width != d.height) {
        return "cube faces must be square, not " + sizeText(d.width, d.height);
    }
    // The render-target usage bit needs a format that is either colour-renderable or a depth
    // format. Other usage bits place no demand on the format here.
    if ((d.usage & TextureUsageRenderTarget) != 0 && !info.colorRenderable && !info.depth) {
        return "pixel format " + name(d.pixelFormat) + " cannot be a render target";
    }
    if (static_cast<std::uint32_t>(d.storageMode) > 3) return "unknown storage mode";
    // With memoryless storage, usage must equal the render-target bit exactly. For example, render
    // target plus shader read fails this test.
    if (d.storageMode == StorageMode::Memoryless && d.usage != TextureUsageRenderTarget) {
        return "a memoryless texture must have render target usage only";
    }
    return {};
}

// Follows the same contract as textureProblem: an empty result means the descriptor is valid. The
// vertex function is required and is tested first, since the following checks dereference it. The
// fragment function is optional.
std::string pipelineProblem(const RenderPipelineDescriptor& d, const Device& device) {
    if (!d.vertexFunction) return "no vertex function";
    if (d.vertexFunction->functionType() != FunctionType::Vertex) {
        return "function " + d.vertexFunction->name() + " is not a vertex function";
    }
    if (d.fragmentFunction && d.fragmentFunction->functionType() != FunctionType::Fragment) {
        return "function " + d.fragmentFunction->name() + " is not a fragment function";
    }
    // Each function records the id of the device whose library made it. A pipeline that mixes in a
    // function from another device is refused.
    if (d.vertexFunction->deviceId() != device.id() ||
        (d.fragmentFunction && d.fragmentFunction->deviceId() != device.id())) {
        return "a function belongs to another device";
    }
    // There is only colour attachment 0. A format of Invalid means no colour target, and then the
    // renderable test is skipped.
    const auto& c = d.colorAttachments[0];
    if (c.pixelFormat != PixelFormat::Invalid && !pixelFormatInfo(c.pixelFormat).colorRenderable) {
        return "colour attachment pixel format " + name(c.pixelFormat) + " cannot be rendered to";
    }
    if (d.depthAttachmentPixelFormat != PixelFormat::Invalid && !pixelFormatInfo(d.depthAttachmentPixelFormat).depth) {
        return "depth attachment pixel format " + name(d.depthAttachmentPixelFormat) + " is not a depth format";
    }
    if (!validBlendFactor(c.sourceRGBBlendFactor) || !validBlendFactor(c.destinationRGBBlendFactor) ||
        !validBlendFactor(c.sourceAlphaBlendFactor) || !validBlendFactor(c.destinationAlphaBlendFactor) ||
        !validBlendOperation(c.rgbBlendOperation) || !validBlendOperation(c.alphaBlendOperation)) {
        return "unknown blend factor or operation";
    }
    // This uses the same rule as textures, so the raster sample count must be 1 or 4.
    if (!device.supportsTextureSampleCount(d.rasterSampleCount)) {
        return "raster sample count " + std::to_string(d.rasterSampleCount) + " is not supported";
    }
    // Without a vertex descriptor, the vertex input is not checked at all.
    if (d.vertexDescriptor) {
        const VertexDescriptor& v = *d.vertexDescriptor;
        for (std::size_t i = 0; i < v.attributes.size(); ++i) {
            const auto& a = v.attributes[i];
            // An attribute marked Invalid is unused, so the attribute array may contain gaps.
            if (a.format == VertexFormat::Invalid) continue;
            const std::string which = "vertex attribute " + std::to_string(i);
            // A byteSize of zero marks a format that cannot be sized, so its fit in the stride
            // could not be checked.
            if (byteSize(a.format) == 0) {
                return which + " has unknown format " + std::to_string(static_cast<std::uint32_t>(a.format));
            }
            // The slot is tested before layouts is indexed, so the array is never read past its
            // end.
            if (a.bufferIndex >= MAX_SLOTS) return which + " reads buffer " + std::to_string(a.bufferIndex);
            const auto& layout = v.layouts[a.bufferIndex];
            // Only layouts that some attribute reads are checked. For example, a stride of 12
            // passes, while 14 (not a multiple of 4) and 0 fail.
            if (layout.stride == 0 || layout.stride % 4 != 0 || layout.stride > MAX_VERTEX_STRIDE) {
                return which + ": layout " + std::to_string(a.bufferIndex) + " stride " +
                       std::to_string(layout.stride) + " is not a positive multiple of 4 up to " +
                       std::to_string(MAX_VERTEX_STRIDE);
            }
            // For example, an 8-byte format at offset 8 needs a stride of at least 16. With a
            // stride of 12 it would read past the vertex.
            if (a.offset + byteSize(a.format) > layout.stride) {
                return which + " at offset " + std::to_string(a.offset) + " (" + name(a.format) +
                       ") does not fit the stride " + std::to_string(layout.stride);
            }
            if (layout.stepFunction != VertexStepFunction::PerVertex || layout.stepRate != 1) {
                return which + ": only per-vertex layouts with step rate 1 are supported";
            }
        }
    }
    return {};
}

// These function-local statics are built on first use, and that construction is thread-safe. A
// single mutex guards both the factory and the directory override.
std::mutex& factoryMutex() {
    static std::mutex m;
    return m;
}
std::function<std::shared_ptr<Device>()>& systemDefaultFactory() {
    static std::function<std::shared_ptr<Device>()> f;
    return f;
}
std::string& defaultDirectory() {
    static std::string d;
    return d;
}

}  // namespace

// The id is fixed at construction, which is why id() needs no locking.
Device::Device() : id_(nextDeviceId.fetch_add(1)) {}

// Every call raises the count, but only the first 20 messages are printed. The 21st call prints
// one notice instead, and later calls print nothing.
void Device::reportMisuse(const std::string& message) {
    constexpr std::uint64_t LIMIT = 20;
    ++misuseReports_;
    if (misuseReports_ <= LIMIT) {
        sys::sayLine(message);
    } else if (misuseReports_ == LIMIT + 1) {
        sys::sayLine("further misuse messages of this device are not printed");
    }
}

// The base class can only switch counting off; any other level fails with a reason. Backends that
// can count override this method.
bool Device::setGpuStatistics(GpuStatistics level, std::string* error) {
    if (level == GpuStatistics::Off) {
        gpuStatistics_ = level;
        return true;
    }
    setError(error, "this device cannot count GPU work");
    return false;
}

// The base class never counts anything, so reading statistics always fails and leaves the vector
// untouched.
bool Device::readGpuStatistics(std::vector<PassStatistics>&, std::string* error) {
    setError(error, "no GPU work was counted");
    return false;
}

// shared_from_this requires that the device is already owned by a shared_ptr; the queue is given
// that owning pointer.
std::shared_ptr<CommandQueue> Device::newCommandQueue() { return std::make_shared<CommandQueue>(shared_from_this()); }

std::shared_ptr<Buffer> Device::newBuffer(std::size_t length, std::uint32_t options, std::string* error) {
    // Delegates with null bytes, relying on makeBuffer to treat null as a request for zeroed
    // storage.
    return newBuffer(nullptr, length, options, error);
}

std::shared_ptr<Buffer> Device::newBuffer(const void* bytes, std::size_t length, std::uint32_t options,
                                          std::string* error) {
    // The storage mode is read from bits 4 and 5 of options. For example, options 0x10 gives mode
    // value 1 and 0x30 gives 3, and the other bits are ignored here.
    const auto mode = static_cast<StorageMode>((options >> 4) & 0x3);
    // The length is tested before the mode, so a zero-length memoryless request reports the length
    // fault.
    if (length == 0 || length > MAX_BUFFER_LENGTH) {
        setError(error, "Cannot create buffer of " + std::to_string(length) + " bytes: 1 to " +
                            std::to_string(MAX_BUFFER_LENGTH) + " bytes are allowed");
        return nullptr;
    }
    if (mode == StorageMode::Memoryless) {
        setError(error, "Cannot create buffer: buffers cannot be memoryless");
        return nullptr;
    }
    return makeBuffer(bytes, length, mode, error);
}

std::shared_ptr<Texture> Device::newTexture(const TextureDescriptor& descriptor, std::string* error) {
    // textureProblem runs before makeTexture, so backends never see a descriptor it rejects.
    const std::string problem = textureProblem(descriptor, *this);
    if (!problem.empty()) {
        setError(error, "Cannot create texture: " + problem);
        return nullptr;
    }
    return makeTexture(descriptor, error);
}

// The pixel format is ignored; every format gets the same alignment.
std::size_t Device::minimumLinearTextureAlignmentForPixelFormat(PixelFormat) const { return LINEAR_TEXTURE_ALIGNMENT; }

bool Device::supportsTextureSampleCount(std::size_t sampleCount) const { return sampleCount == 1 || sampleCount == 4; }

// The else-if chain stops at the first fault, so a call reports only one problem.
std::shared_ptr<SamplerState> Device::newSamplerState(const SamplerDescriptor& d, std::string* error) {
    std::string problem;
    if (!validMinMag(d.minFilter) || !validMinMag(d.magFilter) || static_cast<std::uint32_t>(d.mipFilter) > 2) {
        problem = "unknown filter";
    } else if (!validAddressMode(d.sAddressMode) || !validAddressMode(d.tAddressMode) ||
               !validAddressMode(d.rAddressMode)) {
        problem = "unknown address mode";
    } else if (d.maxAnisotropy < 1 || d.maxAnisotropy > 16) {
        problem = "max anisotropy " + std::to_string(d.maxAnisotropy) + " is outside 1 to 16";
    } else if (!(d.lodMinClamp <= d.lodMaxClamp) || d.lodMinClamp < 0.0f) {
        // The negated comparison also rejects a NaN in either clamp, because every comparison with
        // NaN is false. The default maximum clamp of the largest float passes.
        problem = "the level-of-detail clamps are out of order";
    } else if (!d.normalizedCoordinates) {
        problem = "only normalised coordinates are supported";
    }
    if (!problem.empty()) {
        setError(error, "Cannot create sampler state: " + problem);
        return nullptr;
    }
    return makeSamplerState(d, error);
}

std::shared_ptr<DepthStencilState> Device::newDepthStencilState(const DepthStencilDescriptor& d, std::string* error) {
    // Compare function values above 7 are refused, in the same way as the other enum bounds.
    if (static_cast<std::uint32_t>(d.depthCompareFunction) > 7) {
        setError(error, "Cannot create depth-stencil state: unknown compare function");
        return nullptr;
    }
    return makeDepthStencilState(d, error);
}

std::shared_ptr<RenderPipelineState> Device::newRenderPipelineState(const RenderPipelineDescriptor& d,
                                                                    std::string* error) {
    const std::string problem = pipelineProblem(d, *this);
    if (!problem.empty()) {
        // The caller's message leads with its own "Cannot create render pipeline state: ".
        setError(error, error ? problem : "Cannot create render pipeline state: " + problem);
        return nullptr;
    }
    return makeRenderPipelineState(d, error);
}

std::shared_ptr<Library> Device::newDefaultLibrary(std::string* error) {
    // The directory is resolved again on every call, so a later setDefaultLibraryDirectory or a
    // change in the environment applies to the next library made.
    return newLibraryWithDirectory(defaultLibraryDirectory(), error);
}

std::shared_ptr<Library> Device::newLibraryWithDirectory(const std::string& directory, std::string* error) {
    std::error_code ec;
    // An empty path is refused before any filesystem call. The error_code overload makes a
    // filesystem failure return false instead of throwing.
    if (directory.empty() || !std::filesystem::is_directory(directory, ec)) {
        setError(error, "Cannot open shader library: no folder " + directory);
        return nullptr;
    }
    // The source text is left empty. Library treats an empty directory as the sign of a source
    // library, so exactly one of the two is set.
    return std::make_shared<Library>(id(), directory, std::string());
}

std::shared_ptr<Library> Device::newLibraryWithSource(const std::string& source, std::string*) {
    // Any text is accepted here and the error pointer is not used. A function the text lacks is
    // reported later, by newFunctionWithName.
    return std::make_shared<Library>(id(), std::string(), source);
}

// The factory is copied under the lock and called after the lock is released. That way a factory
// that itself calls setSystemDefaultDeviceFactory or setDefaultLibraryDirectory does not block on
// the non-recursive mutex.
std::shared_ptr<Device> createSystemDefaultDevice() {
    std::function<std::shared_ptr<Device>()> factory;
    {
        std::lock_guard lock(factoryMutex());
        factory = systemDefaultFactory();
    }
    if (factory) return factory();
    // The error from the current-context attempt is discarded; only the headless attempt's error
    // is printed.
    std::string ignored;
    if (auto device = createDeviceOnCurrentContext(&ignored)) return device;
    std::string error;
    auto device = createHeadlessDevice(&error);
    if (!device) sys::sayLine("no OpenGL 4.5 device: " + error);
    return device;
}

void setSystemDefaultDeviceFactory(std::function<std::shared_ptr<Device>()> factory) {
    std::lock_guard lock(factoryMutex());
    // An empty function stored here makes the if (factory) test in createSystemDefaultDevice fail,
    // which restores the built-in order.
    systemDefaultFactory() = std::move(factory);
}

void setDefaultLibraryDirectory(std::string directory) {
    std::lock_guard lock(factoryMutex());
    defaultDirectory() = std::move(directory);
}

// Tries the folder set by setDefaultLibraryDirectory first, then the environment variable, then
// the build-time default. The stored folder is copied out while the lock is held.
std::string defaultLibraryDirectory() {
    {
        std::lock_guard lock(factoryMutex());
        if (!defaultDirectory().empty()) return defaultDirectory();
    }
    // An environment variable that is set but empty counts as unset.
    if (const char* env = std::getenv("VELTORA_SHADER_DIR"); env != nullptr && *env != '\0') return env;
    return VELTORA_DEFAULT_SHADER_DIR;
}

}  // namespace mtl
