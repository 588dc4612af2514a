// A flat colour fading into the fog with distance (the islands and the water). What stands above
// the water plane (z = 0) is land: its facets are lit by their slope, a pale beach runs along the
// waterline and street lamps leave warm pools on the
// flat ground between the blocks. The mesh is in hundredths of world
// units (the draws scale it by 100).
#include "Common.glsl"

VARYING float vDistance;
VARYING vec3 vRay;
VARYING vec3 vModel;
flat VARYING vec2 vFogRange;

#ifdef VERTEX_SHADER
ATTRIBUTE(0) in vec3 aPosition;
VERTEX_BYTES(2) uniform FogStart { float uFogStart; };
VERTEX_BYTES(3) uniform FogEnd { float uFogEnd; };
void vertexShaderColorFog() {
    gl_Position = uMvp * vec4(aPosition, 1.0);
    vDistance = gl_Position.w;
    vRay = aPosition - eyeInModel(uMvp);
    vModel = aPosition;
    vFogRange = vec2(uFogStart, uFogEnd);
}
#endif

#ifdef FRAGMENT_SHADER
FRAGMENT_BYTES(0) uniform ColorBytes { uvec2 uColor; };
FRAGMENT_BYTES(1) uniform FogBytes { uvec2 uFogColor; };
FRAGMENT_COLOR vec4 fragColor;

float hash21(vec2 cell) {
    uvec2 q = uvec2(ivec2(cell) + 65536);
    uint h = q.x * 0x8DA6B343u ^ q.y * 0xD8163841u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return float(h >> 8) * (1.0 / 16777216.0);
}

// Warm light from the lamp of a 14-unit cell, for about one cell in nine.
vec3 streetLamp(vec2 world) {
    vec2 cell = floor(world / 14.0);
    float pick = hash21(cell);
    if (pick > 0.11) return vec3(0.0);
    vec2 lamp = (cell + 0.25 + 0.5 * vec2(hash21(cell + 101.0), hash21(cell + 211.0))) * 14.0;
    float d = length(world - lamp);
    return vec3(1.0, 0.68, 0.38) * (0.35 * exp(-d * d / 18.0) + (1.0 - smoothstep(0.3, 0.8, d)));
}

vec3 land(vec3 color) {
    vec3 world = vModel * 100.0;
    vec3 n = normalize(cross(dFdx(vModel), dFdy(vModel)));
    n *= sign(n.z);
    float lit = 0.35 + 1.1 * max(dot(n, normalize(vec3(0.45, 0.55, 0.7))), 0.0);
    vec3 ground = color * vec3(0.72, 0.82, 0.66) * lit * mix(1.0, 0.7, smoothstep(0.25, 0.6, 1.0 - n.z));
    float beach = 1.0 - smoothstep(0.9, 2.2, world.z);
    vec3 sand = color * vec3(1.75, 1.6, 1.35) * (0.8 + 0.4 * lit);
    vec3 c = mix(ground, sand, beach);
    // Lamps light the flat ground the blocks stand on, not the beach or the hills of the open parts.
    return c + streetLamp(world.xy) * smoothstep(1.8, 2.4, world.z) * (1.0 - smoothstep(3.4, 3.9, world.z));
}

void fragmentShaderColorFog() {
    vec3 fog = mtlHalf3(uFogColor);
    vec3 color = mtlHalf3(uColor);
    if (vModel.z > 0.0005) color = land(color);
    fragColor = vec4(mix(color, fog, fogAmount(vDistance, vFogRange.x, vFogRange.y) * horizonHaze(vRay)), 1.0);
}
#endif
