// Unlit textured surfaces (the neon signs, added onto the picture).
#include "TexturedVertex.glsl"

#ifdef VERTEX_SHADER
void vertexShaderDiffuse() { texturedVertex(); }
#endif

#ifdef FRAGMENT_SHADER
FRAGMENT_TEXTURE(0) uniform sampler2D uTexture;
FRAGMENT_COLOR vec4 fragColor;
void fragmentShaderDiffuse() {
    fragColor = vec4(texture(uTexture, vUv).rgb, 1.0);
}
#endif
