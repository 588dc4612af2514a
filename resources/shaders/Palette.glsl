// Low-poly surfaces coloured from a palette strip (the arctic mountains and ships): each vertex
// carries the u of its colour in a one-row palette, so a whole time of day is one palette image.
#include "Common.glsl"

VARYING float vPaletteU;

#ifdef VERTEX_SHADER
ATTRIBUTE(0) in vec3 aPosition;
ATTRIBUTE(1) in float aPaletteU;
void vertexShaderPalette() {
    gl_Position = uMvp * vec4(aPosition, 1.0);
    vPaletteU = aPaletteU;
}
#endif

#ifdef FRAGMENT_SHADER
FRAGMENT_TEXTURE(0) uniform sampler2D uPalette;
FRAGMENT_COLOR vec4 fragColor;
void fragmentShaderPalette() {
    fragColor = vec4(texture(uPalette, vec2(vPaletteU, 0.5)).rgb, 1.0);
}
#endif
