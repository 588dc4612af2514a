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
    // Both textures have one level and are read without a level of detail: the gradient filtered
    // at level 0, the noise one texel per pixel, tiled (what its nearest, repeating sampler gives
    // at pixel centres).
    vec3 sky = textureLod(uSky, vUv, 0.0).rgb;
    float noise = texelFetch(uNoise, ivec2(gl_FragCoord.xy) % textureSize(uNoise, 0), 0).r;
    fragColor = vec4(sky + (noise - 0.5) * (1.5 / 255.0), 1.0);
}
#endif
