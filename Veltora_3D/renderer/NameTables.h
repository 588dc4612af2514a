// Engine-to-Metal name tables: each engine enumeration that crosses into the GPU layer is looked up
// by its entry's name text, so the engine's declaration order does not matter here. Primitive types
// are the one exception, looked up by position. A name without an entry is a programming error
// (the engine and the tables disagree) and stops the process, except where a fallback is named.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/mtl/Types.h"

namespace app {

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

template <typename V>
using NameTable = std::unordered_map<std::string, V, NameHash, std::equal_to<>>;

const NameTable<mtl::BlendFactor>& blendFactors();
const NameTable<mtl::BlendOperation>& blendOperations();
const NameTable<mtl::CullMode>& cullModes();
const NameTable<mtl::SamplerMinMagFilter>& samplerFilters();
const NameTable<mtl::VertexFormat>& vertexFormats();
const NameTable<mtl::SamplerAddressMode>& samplerAddressModes();
const std::unordered_map<std::int32_t, mtl::PrimitiveType>& primitiveTypes();

// Lookups that stop the process when the name has no entry.
mtl::BlendFactor blendFactorNamed(std::string_view name);
mtl::BlendOperation blendOperationNamed(std::string_view name);
mtl::CullMode cullModeNamed(std::string_view name);
mtl::SamplerMinMagFilter samplerFilterNamed(std::string_view name);
mtl::VertexFormat vertexFormatNamed(std::string_view name);
// Falls back to clamp to edge.
mtl::SamplerAddressMode addressModeNamed(std::string_view name);
// Falls back to triangles.
mtl::PrimitiveType primitiveTypeAt(std::int32_t ordinal);

}  // namespace app
