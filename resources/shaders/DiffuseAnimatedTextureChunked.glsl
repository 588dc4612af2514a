// Animated meshes coloured from a texture (the penguins and seals): the vertex buffer holds only
// each vertex's texture coordinate, the position comes from the animation texture.
#include "AnimatedTextureChunked.glsl"

VARYING vec2 vUv;

#ifdef VERTEX_SHADER
ATTRIBUTE(0) in vec2 aUv;
void vertexShaderDiffuseAnimatedTextureChunked() {
    gl_Position = animatedVertex();
    vUv = aUv;
}
#endif

#ifdef FRAGMENT_SHADER
FRAGMENT_TEXTURE(0) uniform sampler2D uTexture;
FRAGMENT_COLOR vec4 fragColor;
void fragmentShaderDiffuseAnimatedTextureChunked() {
    fragColor = vec4(texture(uTexture, vUv).rgb * vShade, 1.0);
}
#endif
