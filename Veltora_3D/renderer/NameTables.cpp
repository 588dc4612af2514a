/*
 * Holds the maps from engine names to Metal values, each a function-local static built on first
 * call, and the lookups over them. The strict lookups all go through lookup. NameHash's
 * is_transparent and std::equal_to<> let find take the string_view directly, so no std::string is
 * built for a hit. A miss passes a message naming the table and the name to fatalStop.
 * addressModeNamed and primitiveTypeAt do not stop; they return a default value on a miss.
 */
#include "Veltora_3D/renderer/NameTables.h"

#include "Veltora_3D/Utilities.h"

namespace app {

namespace {

// The message reads, for example, "Cull mode has no entry: FRONT_AND_BACK".
template <typename V>
V lookup(const NameTable<V>& table, std::string_view name, std::string_view what) {
    // This heterogeneous find works because the table's hash and its equality both accept a
    // string_view.
    auto it = table.find(name);
    if (it == table.end()) fatalStop(std::string(what) + " has no entry: " + std::string(name));
    return it->second;
}

}  // namespace

const NameTable<mtl::BlendFactor>& blendFactors() {
    using F = mtl::BlendFactor;
    // Keys follow the engine's names, and the CONSTANT_* entries map onto Metal's blend-colour
    // factors.
    static const NameTable<F> table = {
        {"ZERO", F::Zero},
        {"ONE", F::One},
        {"SRC_COLOR", F::SourceColor},
        {"ONE_MINUS_SRC_COLOR", F::OneMinusSourceColor},
        {"DST_COLOR", F::DestinationColor},
        {"ONE_MINUS_DST_COLOR", F::OneMinusDestinationColor},
        {"SRC_ALPHA", F::SourceAlpha},
        {"ONE_MINUS_SRC_ALPHA", F::OneMinusSourceAlpha},
        {"DST_ALPHA", F::DestinationAlpha},
        {"ONE_MINUS_DST_ALPHA", F::OneMinusDestinationAlpha},
        {"CONSTANT_COLOR", F::BlendColor},
        {"ONE_MINUS_CONSTANT_COLOR", F::OneMinusBlendColor},
        {"CONSTANT_ALPHA", F::BlendAlpha},
        {"ONE_MINUS_CONSTANT_ALPHA", F::OneMinusBlendAlpha},
        {"SRC_ALPHA_SATURATE", F::SourceAlphaSaturated},
    };
    return table;
}

const NameTable<mtl::BlendOperation>& blendOperations() {
    using O = mtl::BlendOperation;
    static const NameTable<O> table = {{"ADD", O::Add}, {"SUBTRACT", O::Subtract}, {"REVERSE_SUBTRACT", O::ReverseSubtract}};
    return table;
}

const NameTable<mtl::CullMode>& cullModes() {
    using C = mtl::CullMode;
    // FRONT_AND_BACK has no counterpart: a state with it cannot be drawn.
    static const NameTable<C> table = {{"DISABLED", C::None}, {"BACK", C::Back}, {"FRONT", C::Front}};
    return table;
}

const NameTable<mtl::SamplerMinMagFilter>& samplerFilters() {
    using S = mtl::SamplerMinMagFilter;
    // The first word decides; the mipmap part is read from the magnification filter elsewhere.
    static const NameTable<S> table = {
        {"NEAREST", S::Nearest},
        {"LINEAR", S::Linear},
        {"NEAREST_MIPMAP_NEAREST", S::Nearest},
        {"LINEAR_MIPMAP_NEAREST", S::Linear},
        {"NEAREST_MIPMAP_LINEAR", S::Nearest},
        {"LINEAR_MIPMAP_LINEAR", S::Linear},
    };
    return table;
}

const NameTable<mtl::SamplerAddressMode>& samplerAddressModes() {
    using A = mtl::SamplerAddressMode;
    static const NameTable<A> table = {
        {"REPEAT", A::Repeat}, {"CLAMP_TO_EDGE", A::ClampToEdge}, {"MIRRORED_REPEAT", A::MirrorRepeat}};
    return table;
}

const std::unordered_map<std::int32_t, mtl::PrimitiveType>& primitiveTypes() {
    using P = mtl::PrimitiveType;
    // Keyed by the engine enumeration's position, not its name: 0 triangles, 1 strip, 2 points.
    // Reordering the engine enumeration changes what each number draws as.
    static const std::unordered_map<std::int32_t, P> table = {{0, P::Triangle}, {1, P::TriangleStrip}, {2, P::Point}};
    return table;
}

const NameTable<mtl::VertexFormat>& vertexFormats() {
    using V = mtl::VertexFormat;
    // The engine says BYTE and UBYTE where Metal says Char and UChar. Each entry keeps the
    // component count and the normalized flag.
    static const NameTable<V> table = {
        {"UBYTE", V::UChar},
        {"UBYTE2", V::UChar2},
        {"UBYTE3", V::UChar3},
        {"UBYTE4", V::UChar4},
        {"BYTE", V::Char},
        {"BYTE2", V::Char2},
        {"BYTE3", V::Char3},
        {"BYTE4", V::Char4},
        {"UBYTE_NORMALIZED", V::UCharNormalized},
        {"UBYTE2_NORMALIZED", V::UChar2Normalized},
        {"UBYTE3_NORMALIZED", V::UChar3Normalized},
        {"UBYTE4_NORMALIZED", V::UChar4Normalized},
        {"BYTE_NORMALIZED", V::CharNormalized},
        {"BYTE2_NORMALIZED", V::Char2Normalized},
        {"BYTE3_NORMALIZED", V::Char3Normalized},
        {"BYTE4_NORMALIZED", V::Char4Normalized},
        {"USHORT", V::UShort},
        {"USHORT2", V::UShort2},
        {"USHORT3", V::UShort3},
        {"USHORT4", V::UShort4},
        {"SHORT", V::Short},
        {"SHORT2", V::Short2},
        {"SHORT3", V::Short3},
        {"SHORT4", V::Short4},
        {"USHORT_NORMALIZED", V::UShortNormalized},
        {"USHORT2_NORMALIZED", V::UShort2Normalized},
        {"USHORT3_NORMALIZED", V::UShort3Normalized},
        {"USHORT4_NORMALIZED", V::UShort4Normalized},
        {"SHORT_NORMALIZED", V::ShortNormalized},
        {"SHORT2_NORMALIZED", V::Short2Normalized},
        {"SHORT3_NORMALIZED", V::Short3Normalized},
        {"SHORT4_NORMALIZED", V::Short4Normalized},
        {"HALF", V::Half},
        {"HALF2", V::Half2},
        {"HALF3", V::Half3},
        {"HALF4", V::Half4},
        {"FLOAT", V::Float},
        {"FLOAT2", V::Float2},
        {"FLOAT3", V::Float3},
        {"FLOAT4", V::Float4},
        {"INT", V::Int},
        {"INT2", V::Int2},
        {"INT3", V::Int3},
        {"INT4", V::Int4},
        {"UINT", V::UInt},
        {"UINT2", V::UInt2},
        {"UINT3", V::UInt3},
        {"UINT4", V::UInt4},
        {"INT_1010102_NORMALIZED", V::Int1010102Normalized},
        {"UINT_1010102_NORMALIZED", V::UInt1010102Normalized},
    };
    return table;
}

// Each strict lookup passes its own label, so a failure says which table missed.
mtl::BlendFactor blendFactorNamed(std::string_view name) { return lookup(blendFactors(), name, "Blend factor"); }
mtl::BlendOperation blendOperationNamed(std::string_view name) {
    return lookup(blendOperations(), name, "Blend operation");
}
mtl::CullMode cullModeNamed(std::string_view name) { return lookup(cullModes(), name, "Cull mode"); }
mtl::SamplerMinMagFilter samplerFilterNamed(std::string_view name) {
    return lookup(samplerFilters(), name, "Sampler filter");
}
mtl::VertexFormat vertexFormatNamed(std::string_view name) { return lookup(vertexFormats(), name, "Vertex format"); }

// Unknown or empty names give ClampToEdge instead of stopping the process. For example,
// "CLAMP_TO_BORDER" has no entry and becomes ClampToEdge.
mtl::SamplerAddressMode addressModeNamed(std::string_view name) {
    auto it = samplerAddressModes().find(name);
    return it == samplerAddressModes().end() ? mtl::SamplerAddressMode::ClampToEdge : it->second;
}

mtl::PrimitiveType primitiveTypeAt(std::int32_t ordinal) {
    auto it = primitiveTypes().find(ordinal);
    // Any ordinal outside 0..2, such as -1 or 3, draws as triangles.
    return it == primitiveTypes().end() ? mtl::PrimitiveType::Triangle : it->second;
}

}  // namespace app
