#pragma once
// The GPU layer's objects: buffers, textures, states, shader functions and libraries, drawables.
// Each is made by a Device, held by std::shared_ptr and compared by identity. The base classes keep
// the properties and check every call; a backend subclass only moves bytes. Calls that would be
// misuse (an upload outside the texture, reading back a memoryless or multisample texture) do
// nothing and return false with an error text, never crash.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mtl/Descriptors.h"
#include "platform/mtl/Types.h"

namespace mtl {

class Device;

// What every object has: a label and the device that made it (objects of two devices never mix).
class Resource : public std::enable_shared_from_this<Resource> {
public:
    virtual ~Resource() = default;
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    const std::string& label() const { return label_; }
    void setLabel(std::string_view label) { label_.assign(label); }
    std::uint64_t deviceId() const { return deviceId_; }

protected:
    explicit Resource(std::uint64_t deviceId) : deviceId_(deviceId) {}

private:
    std::string label_;
    std::uint64_t deviceId_;
};

class Buffer : public Resource {
public:
    std::size_t length() const { return length_; }
    StorageMode storageMode() const { return storageMode_; }
    // CPU-visible bytes for shared buffers (every buffer of this layer); writes are seen by
    // commands committed afterwards. Null for a zero-length buffer.
    void* contents() { return contents_; }
    const void* contents() const { return contents_; }

    // A linear texture over this buffer's bytes from offset, rows bytesPerRow apart. The texture
    // holds the buffer; on the gl backend its texels are copied at creation.
    std::shared_ptr<Texture> newTexture(const TextureDescriptor& descriptor, std::size_t offset,
                                        std::size_t bytesPerRow, std::string* error = nullptr);

protected:
    Buffer(std::uint64_t deviceId, std::size_t length, StorageMode mode)
        : Resource(deviceId), length_(length), storageMode_(mode) {}
    void setContents(void* contents) { contents_ = contents; }
    // self is this buffer.
    virtual std::shared_ptr<Texture> makeTexture(std::shared_ptr<Buffer> self, const TextureDescriptor& descriptor,
                                                 std::size_t offset, std::size_t bytesPerRow, std::string* error) = 0;

private:
    std::size_t length_;
    StorageMode storageMode_;
    void* contents_ = nullptr;
};

class Texture : public Resource {
public:
    TextureType textureType() const { return descriptor_.textureType; }
    PixelFormat pixelFormat() const { return descriptor_.pixelFormat; }
    std::size_t width() const { return descriptor_.width; }
    std::size_t height() const { return descriptor_.height; }
    std::size_t depth() const { return descriptor_.depth; }
    std::size_t mipmapLevelCount() const { return descriptor_.mipmapLevelCount; }
    std::size_t sampleCount() const { return descriptor_.sampleCount; }
    std::size_t arrayLength() const { return descriptor_.arrayLength; }
    std::uint32_t usage() const { return descriptor_.usage; }
    StorageMode storageMode() const { return descriptor_.storageMode; }
    // Slices: 6 for a cube, 1 otherwise.
    std::size_t sliceCount() const;
    const TextureDescriptor& descriptor() const { return descriptor_; }

    // The buffer a linear texture was made over, with its offset and row pitch.
    const std::shared_ptr<Buffer>& buffer() const { return buffer_; }
    std::size_t bufferOffset() const { return bufferOffset_; }
    std::size_t bufferBytesPerRow() const { return bufferBytesPerRow_; }

    // Sets the state and returns the previous one; KeepCurrent only asks.
    PurgeableState setPurgeableState(PurgeableState state);

    // Uploads a region of one mip level (of slice 0). Rows of the source run from the top and are
    // bytesPerRow apart; for compressed formats a row is a row of blocks.
    bool replaceRegion(const Region& region, std::size_t mipmapLevel, const void* bytes,
                       std::size_t bytesPerRow, std::string* error = nullptr);
    // Uploads a region of one slice (a cube face: 0 +X, 1 -X, 2 +Y, 3 -Y, 4 +Z, 5 -Z).
    bool replaceRegion(const Region& region, std::size_t mipmapLevel, std::size_t slice, const void* bytes,
                       std::size_t bytesPerRow, std::size_t bytesPerImage, std::string* error = nullptr);
    // Reads a region back, top row first, in the texture's own format (BGRA8 as B, G, R, A).
    // Compressed textures read back what was uploaded on the null device; the gl device reads
    // back only uncompressed formats.
    bool getBytes(void* bytes, std::size_t bytesPerRow, const Region& region, std::size_t mipmapLevel,
                  std::string* error = nullptr) const;
    bool getBytes(void* bytes, std::size_t bytesPerRow, std::size_t bytesPerImage, const Region& region,
                  std::size_t mipmapLevel, std::size_t slice, std::string* error = nullptr) const;

    // Bytes of one row of the given level (of blocks for compressed formats), tightly packed.
    std::size_t tightBytesPerRow(std::size_t mipmapLevel) const;
    std::size_t levelWidth(std::size_t mipmapLevel) const;
    std::size_t levelHeight(std::size_t mipmapLevel) const;

protected:
    Texture(std::uint64_t deviceId, const TextureDescriptor& descriptor) : Resource(deviceId), descriptor_(descriptor) {}
    void setBacking(std::shared_ptr<Buffer> buffer, std::size_t offset, std::size_t bytesPerRow);

    // Called with checked arguments only.
    virtual bool uploadRegion(const Region& region, std::size_t mipmapLevel, std::size_t slice, const void* bytes,
                              std::size_t bytesPerRow, std::string* error) = 0;
    virtual bool readRegion(void* bytes, std::size_t bytesPerRow, const Region& region, std::size_t mipmapLevel,
                            std::size_t slice, std::string* error) const = 0;

private:
    bool checkRegion(const Region& region, std::size_t mipmapLevel, std::size_t slice, const void* bytes,
                     std::size_t bytesPerRow, std::string* error) const;

    TextureDescriptor descriptor_;
    PurgeableState purgeableState_ = PurgeableState::NonVolatile;
    std::shared_ptr<Buffer> buffer_;
    std::size_t bufferOffset_ = 0;
    std::size_t bufferBytesPerRow_ = 0;
};

class SamplerState : public Resource {
public:
    const SamplerDescriptor& descriptor() const { return descriptor_; }

protected:
    SamplerState(std::uint64_t deviceId, const SamplerDescriptor& d) : Resource(deviceId), descriptor_(d) {
        setLabel(d.label);
    }

private:
    SamplerDescriptor descriptor_;
};

class DepthStencilState : public Resource {
public:
    const DepthStencilDescriptor& descriptor() const { return descriptor_; }

protected:
    DepthStencilState(std::uint64_t deviceId, const DepthStencilDescriptor& d) : Resource(deviceId), descriptor_(d) {
        setLabel(d.label);
    }

private:
    DepthStencilDescriptor descriptor_;
};

class RenderPipelineState : public Resource {
public:
    // The descriptor the state was made from (its functions included).
    const RenderPipelineDescriptor& descriptor() const { return descriptor_; }

protected:
    RenderPipelineState(std::uint64_t deviceId, const RenderPipelineDescriptor& d) : Resource(deviceId), descriptor_(d) {
        setLabel(d.label);
    }

private:
    RenderPipelineDescriptor descriptor_;
};

// One shader entry point of a library: "vertexShader" + name or "fragmentShader" + name.
class Function : public Resource {
public:
    Function(std::uint64_t deviceId, std::string name, FunctionType type, std::string source,
             std::vector<std::string> sourceFiles = {})
        : Resource(deviceId),
          name_(std::move(name)),
          type_(type),
          source_(std::move(source)),
          sourceFiles_(std::move(sourceFiles)) {}
    const std::string& name() const { return name_; }
    FunctionType functionType() const { return type_; }
    // The GLSL text the function was found in (without the layer's prelude).
    const std::string& source() const { return source_; }
    // The files the text came from, by the source-string number its #line directives give them
    // (the function's own file first); empty for a text library.
    const std::vector<std::string>& sourceFiles() const { return sourceFiles_; }

private:
    std::string name_;
    FunctionType type_;
    std::string source_;
    std::vector<std::string> sourceFiles_;
};

// A shader library: GLSL sources from a folder (one file <Name>.glsl per shader name defining
// vertexShader<Name> and/or fragmentShader<Name>) or from one source text.
class Library : public Resource {
public:
    // The function of that name, or null when the library has none (a failed lookup), with why in
    // *error: the shader's file cannot be read (naming it and the reason) or does not define it.
    std::shared_ptr<Function> newFunctionWithName(std::string_view name, std::string* error = nullptr) const;
    // Every function the library defines, sorted.
    std::vector<std::string> functionNames() const;

    // Folder-backed and text-backed libraries; made through Device.
    Library(std::uint64_t deviceId, std::string directory, std::string source);

private:
    std::string directory_;  // empty for a text library
    std::string source_;
};

// Something a command buffer can present at commit: a view's drawable.
class Drawable {
public:
    virtual ~Drawable() = default;
    virtual std::shared_ptr<Texture> texture() const = 0;
    // Called once by the command buffer at commit, after its passes have executed.
    virtual void present() = 0;
};

}  // namespace mtl
