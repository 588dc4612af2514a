// Palette-coloured distant ranges sinking into a ground mist: the fog colour's alpha is the mist's
// strength at the model's base, and it thins out up to the height range's end (world units of z).
#include "Common.glsl"

VARYING float vPaletteU;
VARYING float vMist;

#ifdef VERTEX_SHADER
ATTRIBUTE(0) in vec3 aPosition;
ATTRIBUTE(1) in float aPaletteU;
VERTEX_BYTES(2) uniform FogHeights { vec2 uFogHeights; };
void vertexShaderDiffuseZFog() {
    gl_Position = uMvp * vec4(aPosition, 1.0);
    vPaletteU = aPaletteU;
    vMist = 1.0 - smoothstep(uFogHeights.x, uFogHeights.y, aPosition.z);
}
#endif

#ifdef FRAGMENT_SHADER
FRAGMENT_TEXTURE(0) uniform sampler2D uPalette;
FRAGMENT_BYTES(1) uniform FogBytes { uvec2 uFogColor; };
FRAGMENT_COLOR vec4 fragColor;
void fragmentShaderDiffuseZFog() {
    vec4 fog = mtlHalf4(uFogColor);
    vec3 color = texture(uPalette, vec2(vPaletteU, 0.5)).rgb;
    fragColor = vec4(mix(color, fog.rgb, vMist * fog.a), 1.0);
}
#endif
