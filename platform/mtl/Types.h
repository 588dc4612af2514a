#pragma once
// The GPU layer's enumerations and small value types. Every enumeration keeps Metal's numeric
// values, so that tables written against Metal (pixel formats, vertex formats, blend factors, ...)
// carry over unchanged; only the entries this system uses are declared.

#include <cstddef>
#include <cstdint>
#include <string>

namespace mtl {

// The largest texture side a device accepts (what every OpenGL 4.5 context offers at least).
inline constexpr std::size_t MAX_TEXTURE_SIZE = 16384;
// The longest buffer a device makes.
inline constexpr std::size_t MAX_BUFFER_LENGTH = std::size_t{1} << 30;
// The vertex stride every OpenGL 4.5 implementation takes (GL_MAX_VERTEX_ATTRIB_STRIDE at least).
inline constexpr std::size_t MAX_VERTEX_STRIDE = 2048;

enum class PixelFormat : std::uint32_t {
    Invalid = 0,
    RGBA8Unorm = 70,
    BGRA8Unorm = 80,
    RGBA16Float = 115,
    Depth32Float = 252,
    ASTC_4x4_LDR = 204,
    ASTC_5x4_LDR = 205,
    ASTC_5x5_LDR = 206,
    ASTC_6x5_LDR = 207,
    ASTC_6x6_LDR = 208,
    ASTC_8x5_LDR = 210,
    ASTC_8x6_LDR = 211,
    ASTC_8x8_LDR = 212,
    ASTC_10x5_LDR = 213,
    ASTC_10x6_LDR = 214,
    ASTC_10x8_LDR = 215,
    ASTC_10x10_LDR = 216,
    ASTC_12x10_LDR = 217,
    ASTC_12x12_LDR = 218,
};

// All 50 vertex formats; the names follow the component type, count and normalisation.
enum class VertexFormat : std::uint32_t {
    Invalid = 0,
    UChar2 = 1, UChar3 = 2, UChar4 = 3,
    Char2 = 4, Char3 = 5, Char4 = 6,
    UChar2Normalized = 7, UChar3Normalized = 8, UChar4Normalized = 9,
    Char2Normalized = 10, Char3Normalized = 11, Char4Normalized = 12,
    UShort2 = 13, UShort3 = 14, UShort4 = 15,
    Short2 = 16, Short3 = 17, Short4 = 18,
    UShort2Normalized = 19, UShort3Normalized = 20, UShort4Normalized = 21,
    Short2Normalized = 22, Short3Normalized = 23, Short4Normalized = 24,
    Half2 = 25, Half3 = 26, Half4 = 27,
    Float = 28, Float2 = 29, Float3 = 30, Float4 = 31,
    Int = 32, Int2 = 33, Int3 = 34, Int4 = 35,
    UInt = 36, UInt2 = 37, UInt3 = 38, UInt4 = 39,
    Int1010102Normalized = 40, UInt1010102Normalized = 41,
    UChar = 45, Char = 46, UCharNormalized = 47, CharNormalized = 48,
    UShort = 49, Short = 50, UShortNormalized = 51, ShortNormalized = 52,
    Half = 53,
};

enum class VertexStepFunction : std::uint32_t { Constant = 0, PerVertex = 1, PerInstance = 2 };

enum class BlendFactor : std::uint32_t {
    Zero = 0,
    One = 1,
    SourceColor = 2,
    OneMinusSourceColor = 3,
    SourceAlpha = 4,
    OneMinusSourceAlpha = 5,
    DestinationColor = 6,
    OneMinusDestinationColor = 7,
    DestinationAlpha = 8,
    OneMinusDestinationAlpha = 9,
    SourceAlphaSaturated = 10,
    BlendColor = 11,
    OneMinusBlendColor = 12,
    BlendAlpha = 13,
    OneMinusBlendAlpha = 14,
};

enum class BlendOperation : std::uint32_t { Add = 0, Subtract = 1, ReverseSubtract = 2, Min = 3, Max = 4 };

// Bit mask of the colour channels a pipeline writes.
enum ColorWriteMask : std::uint32_t {
    ColorWriteMaskNone = 0,
    ColorWriteMaskAlpha = 0x1,
    ColorWriteMaskBlue = 0x2,
    ColorWriteMaskGreen = 0x4,
    ColorWriteMaskRed = 0x8,
    ColorWriteMaskAll = 0xF,
};

enum class CullMode : std::uint32_t { None = 0, Front = 1, Back = 2 };
enum class Winding : std::uint32_t { Clockwise = 0, CounterClockwise = 1 };
enum class PrimitiveType : std::uint32_t { Point = 0, Line = 1, LineStrip = 2, Triangle = 3, TriangleStrip = 4 };
enum class IndexType : std::uint32_t { UInt16 = 0, UInt32 = 1 };

enum class CompareFunction : std::uint32_t {
    Never = 0, Less = 1, Equal = 2, LessEqual = 3, Greater = 4, NotEqual = 5, GreaterEqual = 6, Always = 7,
};

enum class LoadAction : std::uint32_t { DontCare = 0, Load = 1, Clear = 2 };
enum class StoreAction : std::uint32_t {
    DontCare = 0, Store = 1, MultisampleResolve = 2, StoreAndMultisampleResolve = 3,
};

enum class StorageMode : std::uint32_t { Shared = 0, Managed = 1, Private = 2, Memoryless = 3 };

// Resource options of buffers: the storage mode sits in bits 4 and 5.
enum ResourceOptions : std::uint32_t {
    ResourceOptionsDefault = 0,
    ResourceStorageModeShared = 0u << 4,
    ResourceStorageModeManaged = 1u << 4,
    ResourceStorageModePrivate = 2u << 4,
    ResourceStorageModeMemoryless = 3u << 4,
};

enum class TextureType : std::uint32_t {
    Type1D = 0, Type1DArray = 1, Type2D = 2, Type2DArray = 3, Type2DMultisample = 4, TypeCube = 5,
    TypeCubeArray = 6, Type3D = 7,
};

// Bit mask of how a texture is used.
enum TextureUsage : std::uint32_t {
    TextureUsageUnknown = 0,
    TextureUsageShaderRead = 0x1,
    TextureUsageShaderWrite = 0x2,
    TextureUsageRenderTarget = 0x4,
};

enum class PurgeableState : std::uint32_t { KeepCurrent = 1, NonVolatile = 2, Volatile = 3, Empty = 4 };

enum class SamplerMinMagFilter : std::uint32_t { Nearest = 0, Linear = 1 };
enum class SamplerMipFilter : std::uint32_t { NotMipmapped = 0, Nearest = 1, Linear = 2 };
enum class SamplerAddressMode : std::uint32_t {
    ClampToEdge = 0, MirrorClampToEdge = 1, Repeat = 2, MirrorRepeat = 3, ClampToZero = 4,
};

enum class FunctionType : std::uint32_t { Vertex = 1, Fragment = 2 };

enum class CommandBufferStatus : std::uint32_t {
    NotEnqueued = 0, Enqueued = 1, Committed = 2, Scheduled = 3, Completed = 4, Error = 5,
};

// Four doubles, as the clear colour of a colour attachment.
struct ClearColor {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 1.0;
    bool operator==(const ClearColor&) const = default;
};

struct Origin {
    std::size_t x = 0, y = 0, z = 0;
};
struct Size {
    std::size_t width = 0, height = 0, depth = 1;
};
// A box of texels; row 0 is the top row of the image.
struct Region {
    Origin origin;
    Size size;
    static Region make2D(std::size_t x, std::size_t y, std::size_t width, std::size_t height) {
        return Region{{x, y, 0}, {width, height, 1}};
    }
};

// Bindable slots per stage for buffers, bytes, textures and samplers: 0 to MAX_SLOTS - 1.
inline constexpr std::size_t MAX_SLOTS = 8;
// The largest inline byte block (setVertexBytes / setFragmentBytes).
inline constexpr std::size_t MAX_INLINE_BYTES = 4096;
inline constexpr std::size_t MAX_VERTEX_ATTRIBUTES = 16;

// Facts about a pixel format; an unknown format reports bytesPerBlock 0.
struct PixelFormatInfo {
    std::size_t bytesPerBlock = 0;  // per texel for uncompressed formats
    std::size_t blockWidth = 1;
    std::size_t blockHeight = 1;
    bool compressed = false;
    bool depth = false;
    bool colorRenderable = false;
};
PixelFormatInfo pixelFormatInfo(PixelFormat format);
// The format's name without prefix ("BGRA8Unorm", "ASTC_8x8_LDR"), or its number for others.
std::string name(PixelFormat format);
// The format's name ("Half2", "UCharNormalized"); "Invalid" for 0 and unknown values.
std::string name(VertexFormat format);
// Component count of a vertex format (1 to 4; 0 for Invalid); bytes it occupies in a vertex.
std::size_t componentCount(VertexFormat format);
std::size_t byteSize(VertexFormat format);
// The ASTC LDR format of a block footprint, or Invalid when the footprint has none.
PixelFormat astcPixelFormat(std::size_t blockWidth, std::size_t blockHeight);

}  // namespace mtl
