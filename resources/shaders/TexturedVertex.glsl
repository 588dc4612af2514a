// The vertex stage of the textured scene shaders: a position and a texture coordinate.
#include "Common.glsl"

VARYING vec2 vUv;

#ifdef VERTEX_SHADER
ATTRIBUTE(0) in vec3 aPosition;
ATTRIBUTE(1) in vec2 aUv;
void texturedVertex() {
    gl_Position = uMvp * vec4(aPosition, 1.0);
    vUv = aUv;
}
#endif
