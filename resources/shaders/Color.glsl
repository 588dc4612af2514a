// One flat colour (the stars and the rooftop lamps).
#include "Common.glsl"

#ifdef VERTEX_SHADER
ATTRIBUTE(0) in vec3 aPosition;
void vertexShaderColor() {
    gl_Position = uMvp * vec4(aPosition, 1.0);
}
#endif

#ifdef FRAGMENT_SHADER
FRAGMENT_BYTES(1) uniform ColorBytes { uvec2 uColor; };
FRAGMENT_COLOR vec4 fragColor;
void fragmentShaderColor() {
    fragColor = mtlHalf4(uColor);
}
#endif
