// One point light at the draw's origin, without vertex data (the plane lights). The sprite spans
// six times the size uniform: the light's core fills about the uniform's size in the middle and
// the dust texture's soft halo the rest, so that the light reads as a bright dot with a glow.
#include "PointSprite.glsl"

#ifdef VERTEX_SHADER
void vertexShaderPointSpriteColored() {
    gl_Position = uMvp * vec4(0.0, 0.0, 0.0, 1.0);
    gl_PointSize = uPointSize * 6.0;
}
#endif

#ifdef FRAGMENT_SHADER
void fragmentShaderPointSpriteColored() {
    // The texture holds the whole light, core and halo; the mask only keeps the square's corners dark.
    float r = length(gl_PointCoord - 0.5) * 2.0;
    float light = texture(uSprite, gl_PointCoord).r * (1.0 - smoothstep(0.85, 1.0, r));
    fragColor = vec4(mtlHalf3(uColor) * light, 1.0);
}
#endif
