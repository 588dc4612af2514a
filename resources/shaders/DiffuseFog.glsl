// Unlit textured surfaces fading into the fog with distance (the distant buildings).
#include "TexturedVertex.glsl"

VARYING float vDistance;
VARYING vec3 vRay;
flat VARYING vec2 vFogRange;

#ifdef VERTEX_SHADER
VERTEX_BYTES(2) uniform FogStart { float uFogStart; };
VERTEX_BYTES(3) uniform FogEnd { float uFogEnd; };
void vertexShaderDiffuseFog() {
    texturedVertex();
    vDistance = gl_Position.w;
    vRay = aPosition - eyeInModel(uMvp);
    vFogRange = vec2(uFogStart, uFogEnd);
}
#endif

#ifdef FRAGMENT_SHADER
FRAGMENT_TEXTURE(0) uniform sampler2D uTexture;
FRAGMENT_BYTES(1) uniform FogBytes { uvec2 uFogColor; };
FRAGMENT_COLOR vec4 fragColor;
void fragmentShaderDiffuseFog() {
    vec3 fog = mtlHalf3(uFogColor);
    vec3 color = texture(uTexture, vUv).rgb;
    fragColor = vec4(mix(color, fog, fogAmount(vDistance, vFogRange.x, vFogRange.y) * horizonHaze(vRay)), 1.0);
}
#endif
