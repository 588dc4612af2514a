// The GPU layer's GLSL binding convention. The layer puts this text after "#version 450 core" and
// "#define VERTEX_SHADER 1" (or FRAGMENT_SHADER) in front of every shader of the library, so a
// shader file uses these macros without including anything.
//
// A shader file <Name>.glsl defines `void vertexShader<Name>()` inside #ifdef VERTEX_SHADER and
// `void fragmentShader<Name>()` inside #ifdef FRAGMENT_SHADER; the layer adds main(), which calls
// it. `#include "file.glsl"` takes a file of the same folder.
//
//   encoder call                         GLSL declaration
//   vertex attribute i (buffer 0)        layout(location = i) in ...        ATTRIBUTE(i)
//   setVertexBytes(..., index i)         uniform block, binding i           VERTEX_BYTES(i)
//   setFragmentBytes(..., index i)       uniform block, binding 8 + i       FRAGMENT_BYTES(i)
//   setFragmentTexture(t, i)             sampler, unit i                    FRAGMENT_TEXTURE(i)
//     sampled with the fragment sampler set at slot i; a cube map, or a slot without a sampler,
//     with the layer's fixed sampler (linear, mipmap linear, clamp to edge)
//   setFragmentTexture(t, i), read with  sampler, unit 16 + i               FRAGMENT_TEXTURE_FIXED(i)
//     the fixed sampler whatever sampler slot i holds (the blur and fullscreen-quad sources)
//   setVertexTexture(t, i)               sampler, unit 8 + i, fixed sampler VERTEX_TEXTURE(i)
//   colour attachment 0                  layout(location = 0) out vec4      FRAGMENT_COLOR
//
// Bytes are std140 blocks holding exactly the bytes the encoder was given (the bound range is
// padded with zeros to 16 bytes). Declare them with members of 16-byte rows so the packing
// matches: a float4x4 is a mat4, a float3 a vec4 (or vec3 followed by nothing), two floats a vec2.
// 16-bit floats and integers have no GLSL type: declare them as uint / uvec2 / uvec4 and unpack
// with the helpers below (element k of an array of halves packed in uvec4 rows: MTL_HALF_AT).
//
// Coordinates follow Metal: clip depth 0..1, texture coordinate v = 0 at the top row, clip y = +1
// at the top row of the target. gl_PointSize is taken from the vertex program.

#define ATTRIBUTE(i) layout(location = (i))
#define VERTEX_BYTES(i) layout(std140, binding = (i))
#define FRAGMENT_BYTES(i) layout(std140, binding = 8 + (i))
#define FRAGMENT_TEXTURE(i) layout(binding = (i))
#define FRAGMENT_TEXTURE_FIXED(i) layout(binding = 16 + (i))
#define VERTEX_TEXTURE(i) layout(binding = 8 + (i))
#define FRAGMENT_COLOR layout(location = 0) out

vec2 mtlHalf2(uint bits) { return unpackHalf2x16(bits); }
vec4 mtlHalf4(uvec2 bits) { return vec4(unpackHalf2x16(bits.x), unpackHalf2x16(bits.y)); }
vec3 mtlHalf3(uvec2 bits) { return mtlHalf4(bits).xyz; }
ivec2 mtlShort2(uint bits) { return ivec2(bitfieldExtract(int(bits), 0, 16), bitfieldExtract(int(bits), 16, 16)); }
ivec4 mtlShort4(uvec2 bits) { return ivec4(mtlShort2(bits.x), mtlShort2(bits.y)); }
uvec2 mtlUShort2(uint bits) { return uvec2(bits & 0xFFFFu, bits >> 16); }

#define MTL_HALF_AT(rows, k) (unpackHalf2x16((rows)[(k) / 8][((k) / 2) % 4])[(k) % 2])
#define MTL_SHORT_AT(rows, k) (bitfieldExtract(int((rows)[(k) / 8][((k) / 2) % 4]), 16 * ((k) % 2), 16))
#define MTL_FLOAT_AT(rows, k) ((rows)[(k) / 4][(k) % 4])
