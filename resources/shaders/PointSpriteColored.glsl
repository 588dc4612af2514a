// One round soft point sprite at the draw's origin, without vertex data (the plane lights); drawn
// at 2.5 times the size uniform so that the halo around the light shows at a distance.
#include "PointSprite.glsl"

#ifdef VERTEX_SHADER
void vertexShaderPointSpriteColored() {
    gl_Position = uMvp * vec4(0.0, 0.0, 0.0, 1.0);
    gl_PointSize = uPointSize * 2.5;
}
#endif

#ifdef FRAGMENT_SHADER
void fragmentShaderPointSpriteColored() {
    fragColor = spriteColor();
}
#endif
