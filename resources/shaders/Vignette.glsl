// The vignette: a clip-space mesh whose byte weight mixes the edge colour (0) to the centre colour
// (1); the pipeline multiplies the picture by the result.
#ifdef VERTEX_SHADER
out vec4 vColor;
ATTRIBUTE(0) in vec2 aPosition;
ATTRIBUTE(1) in float aWeight;
VERTEX_BYTES(1) uniform Edge { uvec2 uEdge; };
VERTEX_BYTES(2) uniform Centre { uvec2 uCentre; };
void vertexShaderVignette() {
    gl_Position = vec4(aPosition, 0.0, 1.0);
    vColor = mix(mtlHalf4(uEdge), mtlHalf4(uCentre), aWeight);
}
#endif

#ifdef FRAGMENT_SHADER
in vec4 vColor;
FRAGMENT_COLOR vec4 fragColor;
void fragmentShaderVignette() {
    fragColor = vColor;
}
#endif
