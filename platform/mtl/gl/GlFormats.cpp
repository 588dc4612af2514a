// The long tables of the gl backend.
#include "platform/mtl/gl/GlFormats.h"

namespace mtl::gl {

// Maps a layer pixel format to the GL storage format, the format and type used for uploads and
// read-back, and whether it is block-compressed. GlPixelFormat's members default to zero, so an
// unlisted format comes back with internalFormat 0, which a caller can test.
GlPixelFormat glPixelFormat(PixelFormat format) {
    switch (format) {
        case PixelFormat::RGBA8Unorm: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false};
        // Storage is plain GL_RGBA8 and only the client-side format is GL_BGRA, so GL swaps red
        // and blue during each upload and read-back; the texture itself keeps RGBA order.
        case PixelFormat::BGRA8Unorm: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false};
        // Texels travel as GL_HALF_FLOAT, 16 bits a channel, so uploaded data must already be in
        // half precision; no conversion from 32-bit floats is asked for.
        case PixelFormat::RGBA16Float: return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, false};
        // In transfers each depth texel is one 32-bit float.
        case PixelFormat::Depth32Float: return {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, false};
        // Compressed entries leave format and type at 0 because whole blocks go through GL's
        // compressed-image calls, which take no client format or type. The footprint is fixed by
        // the enum and every ASTC block is 128 bits, so 4x4 costs 8 bits a texel and 12x12 under
        // one.
        case PixelFormat::ASTC_4x4_LDR: return {GL_COMPRESSED_RGBA_ASTC_4x4_KHR, 0, 0, true};
        case PixelFormat::ASTC_5x4_LDR: return {GL_COMPRESSED_RGBA_ASTC_5x4_KHR, 0, 0, true};
        case PixelFormat::ASTC_5x5_LDR: return {GL_COMPRESSED_RGBA_ASTC_5x5_KHR, 0, 0, true};
        case PixelFormat::ASTC_6x5_LDR: return {GL_COMPRESSED_RGBA_ASTC_6x5_KHR, 0, 0, true};
        case PixelFormat::ASTC_6x6_LDR: return {GL_COMPRESSED_RGBA_ASTC_6x6_KHR, 0, 0, true};
        case PixelFormat::ASTC_8x5_LDR: return {GL_COMPRESSED_RGBA_ASTC_8x5_KHR, 0, 0, true};
        case PixelFormat::ASTC_8x6_LDR: return {GL_COMPRESSED_RGBA_ASTC_8x6_KHR, 0, 0, true};
        case PixelFormat::ASTC_8x8_LDR: return {GL_COMPRESSED_RGBA_ASTC_8x8_KHR, 0, 0, true};
        case PixelFormat::ASTC_10x5_LDR: return {GL_COMPRESSED_RGBA_ASTC_10x5_KHR, 0, 0, true};
        case PixelFormat::ASTC_10x6_LDR: return {GL_COMPRESSED_RGBA_ASTC_10x6_KHR, 0, 0, true};
        case PixelFormat::ASTC_10x8_LDR: return {GL_COMPRESSED_RGBA_ASTC_10x8_KHR, 0, 0, true};
        case PixelFormat::ASTC_10x10_LDR: return {GL_COMPRESSED_RGBA_ASTC_10x10_KHR, 0, 0, true};
        case PixelFormat::ASTC_12x10_LDR: return {GL_COMPRESSED_RGBA_ASTC_12x10_KHR, 0, 0, true};
        case PixelFormat::ASTC_12x12_LDR: return {GL_COMPRESSED_RGBA_ASTC_12x12_KHR, 0, 0, true};
        // Any other format yields all-zero fields with compressed false.
        default: return {};
    }
}

// Gives component count, GL component type, whether to normalize, and whether the attribute is
// read as integers. The integer flag is true only for unnormalized integer types, so those reach
// the shader as ivec/uvec instead of being converted to float.
GlVertexFormat glVertexFormat(VertexFormat format) {
    using F = VertexFormat;
    switch (format) {
        // Unnormalized integer formats, e.g. UChar3: three unsigned bytes, each read as a whole
        // number from 0 to 255.
        case F::UChar: return {1, GL_UNSIGNED_BYTE, false, true};
        case F::UChar2: return {2, GL_UNSIGNED_BYTE, false, true};
        case F::UChar3: return {3, GL_UNSIGNED_BYTE, false, true};
        case F::UChar4: return {4, GL_UNSIGNED_BYTE, false, true};
        case F::Char: return {1, GL_BYTE, false, true};
        case F::Char2: return {2, GL_BYTE, false, true};
        case F::Char3: return {3, GL_BYTE, false, true};
        case F::Char4: return {4, GL_BYTE, false, true};
        // Normalized byte and short formats become floats: unsigned ones map 0..max onto 0.0..1.0
        // (UChar 255 gives 1.0), signed ones onto -1.0..1.0. Integer stays false so the float
        // attribute path is used.
        case F::UCharNormalized: return {1, GL_UNSIGNED_BYTE, true, false};
        case F::UChar2Normalized: return {2, GL_UNSIGNED_BYTE, true, false};
        case F::UChar3Normalized: return {3, GL_UNSIGNED_BYTE, true, false};
        case F::UChar4Normalized: return {4, GL_UNSIGNED_BYTE, true, false};
        case F::CharNormalized: return {1, GL_BYTE, true, false};
        case F::Char2Normalized: return {2, GL_BYTE, true, false};
        case F::Char3Normalized: return {3, GL_BYTE, true, false};
        case F::Char4Normalized: return {4, GL_BYTE, true, false};
        case F::UShort: return {1, GL_UNSIGNED_SHORT, false, true};
        case F::UShort2: return {2, GL_UNSIGNED_SHORT, false, true};
        case F::UShort3: return {3, GL_UNSIGNED_SHORT, false, true};
        case F::UShort4: return {4, GL_UNSIGNED_SHORT, false, true};
        case F::Short: return {1, GL_SHORT, false, true};
        case F::Short2: return {2, GL_SHORT, false, true};
        case F::Short3: return {3, GL_SHORT, false, true};
        case F::Short4: return {4, GL_SHORT, false, true};
        case F::UShortNormalized: return {1, GL_UNSIGNED_SHORT, true, false};
        case F::UShort2Normalized: return {2, GL_UNSIGNED_SHORT, true, false};
        case F::UShort3Normalized: return {3, GL_UNSIGNED_SHORT, true, false};
        case F::UShort4Normalized: return {4, GL_UNSIGNED_SHORT, true, false};
        case F::ShortNormalized: return {1, GL_SHORT, true, false};
        case F::Short2Normalized: return {2, GL_SHORT, true, false};
        case F::Short3Normalized: return {3, GL_SHORT, true, false};
        case F::Short4Normalized: return {4, GL_SHORT, true, false};
        // Half and float components are neither normalized nor integer and pass through as floats.
        case F::Half: return {1, GL_HALF_FLOAT, false, false};
        case F::Half2: return {2, GL_HALF_FLOAT, false, false};
        case F::Half3: return {3, GL_HALF_FLOAT, false, false};
        case F::Half4: return {4, GL_HALF_FLOAT, false, false};
        case F::Float: return {1, GL_FLOAT, false, false};
        case F::Float2: return {2, GL_FLOAT, false, false};
        case F::Float3: return {3, GL_FLOAT, false, false};
        case F::Float4: return {4, GL_FLOAT, false, false};
        case F::Int: return {1, GL_INT, false, true};
        case F::Int2: return {2, GL_INT, false, true};
        case F::Int3: return {3, GL_INT, false, true};
        case F::Int4: return {4, GL_INT, false, true};
        case F::UInt: return {1, GL_UNSIGNED_INT, false, true};
        case F::UInt2: return {2, GL_UNSIGNED_INT, false, true};
        case F::UInt3: return {3, GL_UNSIGNED_INT, false, true};
        case F::UInt4: return {4, GL_UNSIGNED_INT, false, true};
        // Both packed formats hold four components in one 32-bit word, which is why size is 4, the
        // count GL requires for these packed types. Each 10-bit field and the 2-bit field
        // normalize separately, so in the unsigned form a 2-bit value of 3 reads as 1.0.
        case F::Int1010102Normalized: return {4, GL_INT_2_10_10_10_REV, true, false};
        case F::UInt1010102Normalized: return {4, GL_UNSIGNED_INT_2_10_10_10_REV, true, false};
        default: return {};
    }
}

// The switch names each factor without a default, so the return after it runs only for a value
// outside the listed cases.
GLenum glBlendFactor(BlendFactor factor) {
    switch (factor) {
        case BlendFactor::Zero: return GL_ZERO;
        case BlendFactor::One: return GL_ONE;
        case BlendFactor::SourceColor: return GL_SRC_COLOR;
        case BlendFactor::OneMinusSourceColor: return GL_ONE_MINUS_SRC_COLOR;
        case BlendFactor::SourceAlpha: return GL_SRC_ALPHA;
        case BlendFactor::OneMinusSourceAlpha: return GL_ONE_MINUS_SRC_ALPHA;
        case BlendFactor::DestinationColor: return GL_DST_COLOR;
        case BlendFactor::OneMinusDestinationColor: return GL_ONE_MINUS_DST_COLOR;
        case BlendFactor::DestinationAlpha: return GL_DST_ALPHA;
        case BlendFactor::OneMinusDestinationAlpha: return GL_ONE_MINUS_DST_ALPHA;
        case BlendFactor::SourceAlphaSaturated: return GL_SRC_ALPHA_SATURATE;
        // These four refer to GL's single constant blend colour, which this mapping does not
        // carry.
        case BlendFactor::BlendColor: return GL_CONSTANT_COLOR;
        case BlendFactor::OneMinusBlendColor: return GL_ONE_MINUS_CONSTANT_COLOR;
        case BlendFactor::BlendAlpha: return GL_CONSTANT_ALPHA;
        case BlendFactor::OneMinusBlendAlpha: return GL_ONE_MINUS_CONSTANT_ALPHA;
    }
    // A value outside the listed cases becomes GL_ONE.
    return GL_ONE;
}

GLenum glBlendOperation(BlendOperation operation) {
    switch (operation) {
        case BlendOperation::Add: return GL_FUNC_ADD;
        case BlendOperation::Subtract: return GL_FUNC_SUBTRACT;
        case BlendOperation::ReverseSubtract: return GL_FUNC_REVERSE_SUBTRACT;
        // With GL_MIN and GL_MAX, GL ignores the blend factors and compares the two colours
        // directly.
        case BlendOperation::Min: return GL_MIN;
        case BlendOperation::Max: return GL_MAX;
    }
    return GL_FUNC_ADD;
}

GLenum glCompareFunction(CompareFunction function) {
    switch (function) {
        case CompareFunction::Never: return GL_NEVER;
        case CompareFunction::Less: return GL_LESS;
        case CompareFunction::Equal: return GL_EQUAL;
        case CompareFunction::LessEqual: return GL_LEQUAL;
        case CompareFunction::Greater: return GL_GREATER;
        case CompareFunction::NotEqual: return GL_NOTEQUAL;
        case CompareFunction::GreaterEqual: return GL_GEQUAL;
        case CompareFunction::Always: return GL_ALWAYS;
    }
    // A value outside the listed cases becomes GL_ALWAYS, so the test always passes.
    return GL_ALWAYS;
}

GLenum glAddressMode(SamplerAddressMode mode) {
    switch (mode) {
        case SamplerAddressMode::ClampToEdge: return GL_CLAMP_TO_EDGE;
        case SamplerAddressMode::MirrorClampToEdge: return GL_MIRROR_CLAMP_TO_EDGE;
        case SamplerAddressMode::Repeat: return GL_REPEAT;
        case SamplerAddressMode::MirrorRepeat: return GL_MIRRORED_REPEAT;
        // GL_CLAMP_TO_BORDER gives zero outside the texture only while the sampler's border colour
        // stays at GL's default of (0,0,0,0).
        case SamplerAddressMode::ClampToZero: return GL_CLAMP_TO_BORDER;
    }
    return GL_CLAMP_TO_EDGE;
}

// GL folds the mip mode into the minification filter, so both inputs make one enum: the first word
// is the texel filter and the second the mip filter. For example, Linear with mip Nearest gives
// GL_LINEAR_MIPMAP_NEAREST. Any filter other than Linear counts as nearest.
GLenum glMinFilter(SamplerMinMagFilter filter, SamplerMipFilter mip) {
    const bool linear = filter == SamplerMinMagFilter::Linear;
    switch (mip) {
        // The plain filters sample only the base level, whatever other levels exist.
        case SamplerMipFilter::NotMipmapped: return linear ? GL_LINEAR : GL_NEAREST;
        case SamplerMipFilter::Nearest: return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        case SamplerMipFilter::Linear: return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    }
    // A mip value outside the listed cases gives GL_NEAREST whatever the filter.
    return GL_NEAREST;
}

GLenum glPrimitive(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::Point: return GL_POINTS;
        case PrimitiveType::Line: return GL_LINES;
        case PrimitiveType::LineStrip: return GL_LINE_STRIP;
        case PrimitiveType::Triangle: return GL_TRIANGLES;
        case PrimitiveType::TriangleStrip: return GL_TRIANGLE_STRIP;
    }
    // A value outside the listed cases draws triangles.
    return GL_TRIANGLES;
}

}  // namespace mtl::gl
