// Round soft point sprites at the mesh's vertices (the red lights of the rooftops).
#include "PointSprite.glsl"

#ifdef VERTEX_SHADER
ATTRIBUTE(0) in vec3 aPosition;
void vertexShaderPointSpritesColored() {
    gl_Position = uMvp * vec4(aPosition, 1.0);
    gl_PointSize = uPointSize;
}
#endif

#ifdef FRAGMENT_SHADER
void fragmentShaderPointSpritesColored() {
    fragColor = spriteColor();
}
#endif
