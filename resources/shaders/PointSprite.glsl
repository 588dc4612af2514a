// Shared by both point-sprite shaders: size at vertex bytes 2, sprite texture and colour. The
// rooftop lights' look: the texture under a round soft mask, so it stays round whatever the
// texture holds, with a small bright core so that even a few pixels read as a light.
#include "Common.glsl"

#ifdef VERTEX_SHADER
VERTEX_BYTES(2) uniform PointSize { float uPointSize; };
#endif

#ifdef FRAGMENT_SHADER
FRAGMENT_TEXTURE(0) uniform sampler2D uSprite;
FRAGMENT_BYTES(1) uniform SpriteColor { uvec2 uColor; };
FRAGMENT_COLOR vec4 fragColor;
vec4 spriteColor() {
    vec2 p = gl_PointCoord - 0.5;
    float r = length(p);
    float mask = 1.0 - smoothstep(0.3, 0.5, r);
    float core = 1.0 - smoothstep(0.06, 0.16, r);
    vec3 texel = texture(uSprite, gl_PointCoord).rgb;
    return vec4(mtlHalf3(uColor) * (texel * mask + core), 1.0);
}
#endif
