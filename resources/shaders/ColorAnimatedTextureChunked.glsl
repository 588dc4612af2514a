// Animated meshes of one colour (the birds): no vertex buffer is read, every position comes from
// the animation texture.
#include "AnimatedTextureChunked.glsl"

#ifdef VERTEX_SHADER
void vertexShaderColorAnimatedTextureChunked() {
    gl_Position = animatedVertex();
}
#endif

#ifdef FRAGMENT_SHADER
FRAGMENT_BYTES(1) uniform AnimatedColor { uvec2 uColor; };
FRAGMENT_COLOR vec4 fragColor;
void fragmentShaderColorAnimatedTextureChunked() {
    fragColor = vec4(mtlHalf3(uColor) * vShade, 1.0);
}
#endif
