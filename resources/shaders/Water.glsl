// Water highlights of the test landscape: flat colour on a surface rippling with the phase
// (0 to 2 pi over the water timer's period).
#include "Common.glsl"

#ifdef VERTEX_SHADER
ATTRIBUTE(0) in vec3 aPosition;
VERTEX_BYTES(2) uniform WaterPhase { float uPhase; };
void vertexShaderWater() {
    float ripple = 0.4 * sin(uPhase + 0.08 * aPosition.x + 0.05 * aPosition.y);
    gl_Position = uMvp * vec4(aPosition.xy, aPosition.z + ripple, 1.0);
}
#endif

#ifdef FRAGMENT_SHADER
FRAGMENT_BYTES(1) uniform WaterColor { uvec2 uColor; };
FRAGMENT_COLOR vec4 fragColor;
void fragmentShaderWater() {
    fragColor = vec4(mtlHalf3(uColor), 1.0);
}
#endif
