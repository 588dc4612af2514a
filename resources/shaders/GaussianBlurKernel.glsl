// One direction of a separable Gaussian blur: kernel k takes the 4k + 1 texels around the pixel
// with sigma = k texels; the result is scaled by the brightness.
#include "Quad.glsl"

#ifdef FRAGMENT_SHADER
FRAGMENT_TEXTURE_FIXED(0) uniform sampler2D uSource;
FRAGMENT_BYTES(1) uniform BlurDirection { vec2 uDirection; };
FRAGMENT_BYTES(2) uniform BlurBrightness { float uBrightness; };
FRAGMENT_COLOR vec4 fragColor;
vec4 blurFragment(int k) {
    vec2 texel = uDirection / vec2(textureSize(uSource, 0));
    float sigma = float(k);
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int i = -2 * k; i <= 2 * k; ++i) {
        float w = exp(-float(i * i) / (2.0 * sigma * sigma));
        sum += texture(uSource, vUv + texel * float(i)) * w;
        total += w;
    }
    return vec4((sum / total).rgb * uBrightness, 1.0);
}
#endif
