// The bay: a near and a far water colour by distance, with two layers of the caustics texture
// drifting over it. Uniform meanings: phase = frame of the shimmer (0 to 5, a sawtooth), phase2 =
// drift (0 to 1), scale = caustics brightness; colourDistances = (near end, far start);
// caustics = (tile size of layer 1, of layer 2, strength, distance at which they have faded).
#include "Common.glsl"

VARYING vec2 vLayerA;
VARYING vec2 vLayerB;
VARYING float vCaustics;
VARYING vec3 vColor;

#ifdef VERTEX_SHADER
ATTRIBUTE(0) in vec3 aPosition;
VERTEX_BYTES(2) uniform NearColor { vec4 uNear; };
VERTEX_BYTES(3) uniform FarColor { vec4 uFar; };
VERTEX_BYTES(4) uniform ColorDistances { vec2 uColorDistances; };
VERTEX_BYTES(5) uniform Caustics { vec4 uCaustics; };
void vertexShaderCausticsWater() {
    gl_Position = uMvp * vec4(aPosition, 1.0);
    float viewDistance = gl_Position.w;
    vColor = mix(uNear.rgb, uFar.rgb, smoothstep(uColorDistances.x, uColorDistances.y, viewDistance));
    vCaustics = uCaustics.z * (1.0 - smoothstep(0.0, max(uCaustics.w, 1.0), viewDistance));
    vLayerA = aPosition.xy / uCaustics.x;
    vLayerB = aPosition.xy / uCaustics.y;
}
#endif

#ifdef FRAGMENT_SHADER
FRAGMENT_TEXTURE(0) uniform sampler2D uCausticsTexture;
FRAGMENT_BYTES(1) uniform Phase { float uPhase; };
FRAGMENT_BYTES(2) uniform Phase2 { float uPhase2; };
FRAGMENT_BYTES(3) uniform Scale { float uScale; };
FRAGMENT_COLOR vec4 fragColor;
void fragmentShaderCausticsWater() {
    // sin over a full turn of the sawtooth keeps the shimmer continuous where it wraps.
    float shimmer = sin(uPhase * (6.2831853 / 5.0));
    vec2 a = vLayerA + vec2(uPhase2, 0.5 * uPhase2) + 0.02 * shimmer;
    vec2 b = vLayerB - vec2(0.7 * uPhase2, uPhase2);
    float light = min(texture(uCausticsTexture, a).r, texture(uCausticsTexture, b).r);
    fragColor = vec4(vColor + vec3(light * uScale * (1.0 / 60.0) * vCaustics), 1.0);
}
#endif
