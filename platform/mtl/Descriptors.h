#pragma once
// Descriptors: plain value structs filled in by the caller and copied by the device or command
// buffer that consumes them, so changing one afterwards never changes an object made from it.
// Defaults are Metal's.

#include <array>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "platform/mtl/Types.h"

namespace mtl {

class Texture;
class Function;

struct TextureDescriptor {
    TextureType textureType = TextureType::Type2D;
    PixelFormat pixelFormat = PixelFormat::RGBA8Unorm;
    std::size_t width = 1;
    std::size_t height = 1;
    std::size_t depth = 1;
    std::size_t mipmapLevelCount = 1;
    std::size_t sampleCount = 1;
    std::size_t arrayLength = 1;
    StorageMode storageMode = StorageMode::Shared;
    std::uint32_t usage = TextureUsageShaderRead;

    // A 2D texture; mipmapped gives the full chain down to 1x1.
    static TextureDescriptor texture2DDescriptor(PixelFormat format, std::size_t width, std::size_t height,
                                                 bool mipmapped);
    // A cube texture of six square faces.
    static TextureDescriptor textureCubeDescriptor(PixelFormat format, std::size_t size, bool mipmapped);
};

// The number of levels of a full mip chain for the given size (1 for 1x1).
std::size_t fullMipChainLength(std::size_t width, std::size_t height);

struct SamplerDescriptor {
    SamplerMinMagFilter minFilter = SamplerMinMagFilter::Nearest;
    SamplerMinMagFilter magFilter = SamplerMinMagFilter::Nearest;
    SamplerMipFilter mipFilter = SamplerMipFilter::NotMipmapped;
    std::size_t maxAnisotropy = 1;
    SamplerAddressMode sAddressMode = SamplerAddressMode::ClampToEdge;
    SamplerAddressMode tAddressMode = SamplerAddressMode::ClampToEdge;
    SamplerAddressMode rAddressMode = SamplerAddressMode::ClampToEdge;
    bool normalizedCoordinates = true;
    float lodMinClamp = 0.0f;
    float lodMaxClamp = std::numeric_limits<float>::max();
    std::string label;
};

struct DepthStencilDescriptor {
    CompareFunction depthCompareFunction = CompareFunction::Always;
    bool depthWriteEnabled = false;
    std::string label;
};

struct VertexAttributeDescriptor {
    VertexFormat format = VertexFormat::Invalid;  // Invalid: the attribute is unused
    std::size_t offset = 0;
    std::size_t bufferIndex = 0;
};

struct VertexBufferLayoutDescriptor {
    std::size_t stride = 0;
    VertexStepFunction stepFunction = VertexStepFunction::PerVertex;
    std::size_t stepRate = 1;
};

// Attribute i feeds the vertex program's input i; layouts are indexed by vertex buffer slot.
struct VertexDescriptor {
    std::array<VertexAttributeDescriptor, MAX_VERTEX_ATTRIBUTES> attributes{};
    std::array<VertexBufferLayoutDescriptor, MAX_SLOTS> layouts{};
};

struct RenderPipelineColorAttachmentDescriptor {
    PixelFormat pixelFormat = PixelFormat::Invalid;
    bool blendingEnabled = false;
    BlendOperation rgbBlendOperation = BlendOperation::Add;
    BlendOperation alphaBlendOperation = BlendOperation::Add;
    BlendFactor sourceRGBBlendFactor = BlendFactor::One;
    BlendFactor destinationRGBBlendFactor = BlendFactor::Zero;
    BlendFactor sourceAlphaBlendFactor = BlendFactor::One;
    BlendFactor destinationAlphaBlendFactor = BlendFactor::Zero;
    std::uint32_t writeMask = ColorWriteMaskAll;
};

struct RenderPipelineDescriptor {
    std::string label;
    std::shared_ptr<Function> vertexFunction;
    std::shared_ptr<Function> fragmentFunction;
    std::optional<VertexDescriptor> vertexDescriptor;  // none: the vertex program makes its vertices
    std::array<RenderPipelineColorAttachmentDescriptor, 1> colorAttachments{};
    std::size_t rasterSampleCount = 1;
    PixelFormat depthAttachmentPixelFormat = PixelFormat::Invalid;
};

struct RenderPassAttachmentDescriptor {
    std::shared_ptr<Texture> texture;
    std::size_t level = 0;
    std::size_t slice = 0;
    std::shared_ptr<Texture> resolveTexture;
    std::size_t resolveLevel = 0;
    std::size_t resolveSlice = 0;
    LoadAction loadAction = LoadAction::DontCare;
    StoreAction storeAction = StoreAction::DontCare;
};

struct RenderPassColorAttachmentDescriptor : RenderPassAttachmentDescriptor {
    ClearColor clearColor{0.0, 0.0, 0.0, 1.0};
    RenderPassColorAttachmentDescriptor() { storeAction = StoreAction::Store; }
};

struct RenderPassDepthAttachmentDescriptor : RenderPassAttachmentDescriptor {
    double clearDepth = 1.0;
};

// Held by std::shared_ptr where it is shared (a view hands out its current one); an encoder
// takes a copy when it is opened.
struct RenderPassDescriptor {
    std::array<RenderPassColorAttachmentDescriptor, 1> colorAttachments{};
    RenderPassDepthAttachmentDescriptor depthAttachment{};
};

}  // namespace mtl
