// A flat colour fading into the fog with distance (the islands and the water).
#include "Common.glsl"

VARYING float vDistance;
VARYING vec3 vRay;
flat VARYING vec2 vFogRange;

#ifdef VERTEX_SHADER
ATTRIBUTE(0) in vec3 aPosition;
VERTEX_BYTES(2) uniform FogStart { float uFogStart; };
VERTEX_BYTES(3) uniform FogEnd { float uFogEnd; };
void vertexShaderColorFog() {
    gl_Position = uMvp * vec4(aPosition, 1.0);
    vDistance = gl_Position.w;
    vRay = aPosition - eyeInModel(uMvp);
    vFogRange = vec2(uFogStart, uFogEnd);
}
#endif

#ifdef FRAGMENT_SHADER
FRAGMENT_BYTES(0) uniform ColorBytes { uvec2 uColor; };
FRAGMENT_BYTES(1) uniform FogBytes { uvec2 uFogColor; };
FRAGMENT_COLOR vec4 fragColor;
void fragmentShaderColorFog() {
    vec3 fog = mtlHalf3(uFogColor);
    fragColor = vec4(mix(mtlHalf3(uColor), fog, fogAmount(vDistance, vFogRange.x, vFogRange.y) * horizonHaze(vRay)), 1.0);
}
#endif
