// The sky dome: a gradient texture with blue-noise dithering so the dark gradient shows no bands
// in an 8-bit target.
#include "TexturedVertex.glsl"

#ifdef VERTEX_SHADER
void vertexShaderSkyDither() { texturedVertex(); }
#endif

#ifdef FRAGMENT_SHADER
FRAGMENT_TEXTURE(0) uniform sampler2D uSky;
FRAGMENT_TEXTURE(1) uniform sampler2D uNoise;
FRAGMENT_COLOR vec4 fragColor;
void fragmentShaderSkyDither() {
    vec3 sky = texture(uSky, vUv).rgb;
    float noise = texture(uNoise, gl_FragCoord.xy / vec2(textureSize(uNoise, 0))).r;
    fragColor = vec4(sky + (noise - 0.5) * (1.5 / 255.0), 1.0);
}
#endif
