// Tables of pixel and vertex formats.
#include "platform/mtl/Types.h"

#include <array>

namespace mtl {
namespace {

// One row per vertex format: its printed name, its component count and the bytes it takes in a
// vertex; the packed 1010102 formats carry 4 components in 4 bytes.
struct VertexFormatEntry {
    VertexFormat format;
    const char* name;
    std::size_t components;
    std::size_t bytes;
};

// The rows follow the enum's numbering, but every lookup scans the whole table and compares
// formats, so the order only matters for readability. Numbers 42 to 44 have no row. Bytes are
// components times component size, e.g. Short3 is 3 × 2 = 6.
constexpr std::array<VertexFormatEntry, 50> VERTEX_FORMATS{{
    {VertexFormat::UChar2, "UChar2", 2, 2},
    {VertexFormat::UChar3, "UChar3", 3, 3},
    {VertexFormat::UChar4, "UChar4", 4, 4},
    {VertexFormat::Char2, "Char2", 2, 2},
    {VertexFormat::Char3, "Char3", 3, 3},
    {VertexFormat::Char4, "Char4", 4, 4},
    {VertexFormat::UChar2Normalized, "UChar2Normalized", 2, 2},
    {VertexFormat::UChar3Normalized, "UChar3Normalized", 3, 3},
    {VertexFormat::UChar4Normalized, "UChar4Normalized", 4, 4},
    {VertexFormat::Char2Normalized, "Char2Normalized", 2, 2},
    {VertexFormat::Char3Normalized, "Char3Normalized", 3, 3},
    {VertexFormat::Char4Normalized, "Char4Normalized", 4, 4},
    {VertexFormat::UShort2, "UShort2", 2, 4},
    {VertexFormat::UShort3, "UShort3", 3, 6},
    {VertexFormat::UShort4, "UShort4", 4, 8},
    {VertexFormat::Short2, "Short2", 2, 4},
    {VertexFormat::Short3, "Short3", 3, 6},
    {VertexFormat::Short4, "Short4", 4, 8},
    {VertexFormat::UShort2Normalized, "UShort2Normalized", 2, 4},
    {VertexFormat::UShort3Normalized, "UShort3Normalized", 3, 6},
    {VertexFormat::UShort4Normalized, "UShort4Normalized", 4, 8},
    {VertexFormat::Short2Normalized, "Short2Normalized", 2, 4},
    {VertexFormat::Short3Normalized, "Short3Normalized", 3, 6},
    {VertexFormat::Short4Normalized, "Short4Normalized", 4, 8},
    {VertexFormat::Half2, "Half2", 2, 4},
    {VertexFormat::Half3, "Half3", 3, 6},
    {VertexFormat::Half4, "Half4", 4, 8},
    {VertexFormat::Float, "Float", 1, 4},
    {VertexFormat::Float2, "Float2", 2, 8},
    {VertexFormat::Float3, "Float3", 3, 12},
    {VertexFormat::Float4, "Float4", 4, 16},
    {VertexFormat::Int, "Int", 1, 4},
    {VertexFormat::Int2, "Int2", 2, 8},
    {VertexFormat::Int3, "Int3", 3, 12},
    {VertexFormat::Int4, "Int4", 4, 16},
    {VertexFormat::UInt, "UInt", 1, 4},
    {VertexFormat::UInt2, "UInt2", 2, 8},
    {VertexFormat::UInt3, "UInt3", 3, 12},
    {VertexFormat::UInt4, "UInt4", 4, 16},
    {VertexFormat::Int1010102Normalized, "Int1010102Normalized", 4, 4},
    {VertexFormat::UInt1010102Normalized, "UInt1010102Normalized", 4, 4},
    {VertexFormat::UChar, "UChar", 1, 1},
    {VertexFormat::Char, "Char", 1, 1},
    {VertexFormat::UCharNormalized, "UCharNormalized", 1, 1},
    {VertexFormat::CharNormalized, "CharNormalized", 1, 1},
    {VertexFormat::UShort, "UShort", 1, 2},
    {VertexFormat::Short, "Short", 1, 2},
    {VertexFormat::UShortNormalized, "UShortNormalized", 1, 2},
    {VertexFormat::ShortNormalized, "ShortNormalized", 1, 2},
    {VertexFormat::Half, "Half", 1, 2},
}};

// Linear search over the 50 rows. It returns nullptr for VertexFormat::Invalid, which has no row,
// and for any number outside the table such as 42; the three public lookups turn that into
// "Invalid" or 0.
const VertexFormatEntry* findVertexFormat(VertexFormat format) {
    for (const auto& e : VERTEX_FORMATS) {
        if (e.format == format) return &e;
    }
    return nullptr;
}

// Links each ASTC pixel format to its block footprint, so pixelFormatInfo, name and
// astcPixelFormat read the same facts.
struct AstcEntry {
    PixelFormat format;
    std::size_t blockWidth, blockHeight;
};
// The 14 two-dimensional LDR footprints; the enum numbers skip 209, which is why lookups go by
// value and never by position.
constexpr std::array<AstcEntry, 14> ASTC_FORMATS{{
    {PixelFormat::ASTC_4x4_LDR, 4, 4},    {PixelFormat::ASTC_5x4_LDR, 5, 4},
    {PixelFormat::ASTC_5x5_LDR, 5, 5},    {PixelFormat::ASTC_6x5_LDR, 6, 5},
    {PixelFormat::ASTC_6x6_LDR, 6, 6},    {PixelFormat::ASTC_8x5_LDR, 8, 5},
    {PixelFormat::ASTC_8x6_LDR, 8, 6},    {PixelFormat::ASTC_8x8_LDR, 8, 8},
    {PixelFormat::ASTC_10x5_LDR, 10, 5},  {PixelFormat::ASTC_10x6_LDR, 10, 6},
    {PixelFormat::ASTC_10x8_LDR, 10, 8},  {PixelFormat::ASTC_10x10_LDR, 10, 10},
    {PixelFormat::ASTC_12x10_LDR, 12, 10}, {PixelFormat::ASTC_12x12_LDR, 12, 12},
}};

}  // namespace

// Fields are, in order, bytesPerBlock, blockWidth, blockHeight, compressed, depth and
// colorRenderable. An uncompressed format is a 1x1 block, so bytesPerBlock is bytes per texel:
// RGBA16Float is 4 × 2 = 8.
PixelFormatInfo pixelFormatInfo(PixelFormat format) {
    switch (format) {
        case PixelFormat::RGBA8Unorm:
        case PixelFormat::BGRA8Unorm: return {4, 1, 1, false, false, true};
        case PixelFormat::RGBA16Float: return {8, 1, 1, false, false, true};
        case PixelFormat::Depth32Float: return {4, 1, 1, false, true, false};
        default: break;
    }
    // Reached only when the switch fell through. Every ASTC block is 16 bytes whatever its
    // footprint, so ASTC_8x8_LDR gives 16 bytes for 64 texels.
    for (const auto& e : ASTC_FORMATS) {
        if (e.format == format) return {16, e.blockWidth, e.blockHeight, true, false, false};
    }
    // Invalid and unknown formats get the default info, whose bytesPerBlock of 0 marks them.
    return {};
}

std::string name(PixelFormat format) {
    switch (format) {
        case PixelFormat::Invalid: return "Invalid";
        case PixelFormat::RGBA8Unorm: return "RGBA8Unorm";
        case PixelFormat::BGRA8Unorm: return "BGRA8Unorm";
        case PixelFormat::RGBA16Float: return "RGBA16Float";
        case PixelFormat::Depth32Float: return "Depth32Float";
        default: break;
    }
    // ASTC names are built from the footprint and spell the enum name, e.g. 10 and 6 give
    // "ASTC_10x6_LDR".
    for (const auto& e : ASTC_FORMATS) {
        if (e.format == format) {
            return "ASTC_" + std::to_string(e.blockWidth) + "x" + std::to_string(e.blockHeight) + "_LDR";
        }
    }
    // Any other value prints as its decimal number, e.g. 209 gives "209".
    return std::to_string(static_cast<std::uint32_t>(format));
}

std::string name(VertexFormat format) {
    const VertexFormatEntry* e = findVertexFormat(format);
    return e ? e->name : "Invalid";
}

// Float3 gives 3 here and 12 from byteSize; 0 from either marks an unknown format.
std::size_t componentCount(VertexFormat format) {
    const VertexFormatEntry* e = findVertexFormat(format);
    return e ? e->components : 0;
}

std::size_t byteSize(VertexFormat format) {
    const VertexFormatEntry* e = findVertexFormat(format);
    return e ? e->bytes : 0;
}

// Reverses ASTC_FORMATS. Width and height are compared in that order, so (6, 5) gives ASTC_6x5_LDR
// while (5, 6) gives Invalid.
PixelFormat astcPixelFormat(std::size_t blockWidth, std::size_t blockHeight) {
    for (const auto& e : ASTC_FORMATS) {
        if (e.blockWidth == blockWidth && e.blockHeight == blockHeight) return e.format;
    }
    return PixelFormat::Invalid;
}

}  // namespace mtl
