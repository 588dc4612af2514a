// Vertex animation baked into a texture, shared by the two animated shaders: vertex i of a mesh is
// texel (i mod width) of the frame's row in chunk (i / width); a texel holds the model-space
// position and, in w, a shade. Uniforms at vertex bytes 2 to 4: the texture width as an integer,
// 1 / texture height (unused: the row is given in V), and (width, half a texel in U, the frame
// row's V, the V height of a chunk). The vertex texture's linear filter blends neighbouring frames.
#include "Common.glsl"

VARYING float vShade;

#ifdef VERTEX_SHADER
VERTEX_BYTES(2) uniform AnimationWidth { int uAnimationWidth; };
VERTEX_BYTES(4) uniform AnimationRow { vec4 uAnimationRow; };
VERTEX_TEXTURE(0) uniform sampler2D uAnimation;
vec4 animatedVertex() {
    int width = max(uAnimationWidth, 1);
    int column = gl_VertexID % width;
    int chunk = gl_VertexID / width;
    vec2 uv = vec2(float(2 * column + 1) * uAnimationRow.y, uAnimationRow.z + float(chunk) * uAnimationRow.w);
    vec4 texel = textureLod(uAnimation, uv, 0.0);
    vShade = texel.w;
    return uMvp * vec4(texel.xyz, 1.0);
}
#endif
