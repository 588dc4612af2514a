// The cloud layer: one flat colour where the vertex cover weight, breathing with the shimmer,
// is dense enough; elsewhere the sky behind shows through (the draw is not blended).
#include "Common.glsl"

VARYING float vCover;

#ifdef VERTEX_SHADER
ATTRIBUTE(0) in vec3 aPosition;
ATTRIBUTE(1) in float aCover;
VERTEX_BYTES(2) uniform Shimmer { float uShimmer; };
void vertexShaderCloud() {
    gl_Position = uMvp * vec4(aPosition, 1.0);
    vCover = aCover * (0.92 + 0.08 * uShimmer);
}
#endif

#ifdef FRAGMENT_SHADER
FRAGMENT_BYTES(1) uniform CloudColor { uvec2 uColor; };
FRAGMENT_COLOR vec4 fragColor;
void fragmentShaderCloud() {
    if (vCover < 0.5) discard;
    vec4 color = mtlHalf4(uColor);
    // A brighter core where the cover is densest.
    fragColor = vec4(mix(color.rgb, vec3(1.0), 0.35 * smoothstep(0.6, 1.0, vCover)), 1.0);
}
#endif
