// Draws a blurred pass's result over the whole target with the draw's blending.
#include "Quad.glsl"

#ifdef VERTEX_SHADER
void vertexShaderFullscreenQuad() { quadVertex(); }
#endif

#ifdef FRAGMENT_SHADER
FRAGMENT_TEXTURE_FIXED(0) uniform sampler2D uSource;
FRAGMENT_COLOR vec4 fragColor;
void fragmentShaderFullscreenQuad() {
    fragColor = vec4(texture(uSource, vUv).rgb, 1.0);
}
#endif
