// VertexFormat: the component format of a vertex attribute. The renderer maps every entry by its
// name text to the GPU format of the same meaning, so the spellings and the order (per kind: 1 to
// 4 components, then the normalized forms of the 8- and 16-bit integer kinds) are fixed.
#pragma once

#include "engine/common/Enum.h"

namespace engine {

ENGINE_ENUM(VertexFormat,
            UBYTE, UBYTE2, UBYTE3, UBYTE4, BYTE, BYTE2, BYTE3, BYTE4,
            UBYTE_NORMALIZED, UBYTE2_NORMALIZED, UBYTE3_NORMALIZED, UBYTE4_NORMALIZED,
            BYTE_NORMALIZED, BYTE2_NORMALIZED, BYTE3_NORMALIZED, BYTE4_NORMALIZED,
            USHORT, USHORT2, USHORT3, USHORT4, SHORT, SHORT2, SHORT3, SHORT4,
            USHORT_NORMALIZED, USHORT2_NORMALIZED, USHORT3_NORMALIZED, USHORT4_NORMALIZED,
            SHORT_NORMALIZED, SHORT2_NORMALIZED, SHORT3_NORMALIZED, SHORT4_NORMALIZED,
            HALF, HALF2, HALF3, HALF4, FLOAT, FLOAT2, FLOAT3, FLOAT4,
            UINT, UINT2, UINT3, UINT4, INT, INT2, INT3, INT4,
            INT_1010102_NORMALIZED, UINT_1010102_NORMALIZED)

}  // namespace engine
