// The vertex stage of the fullscreen quad and the blur: (x, y, u, v) float pairs, drawn as is.
#ifdef VERTEX_SHADER
out vec2 vUv;
ATTRIBUTE(0) in vec2 aPosition;
ATTRIBUTE(1) in vec2 aUv;
void quadVertex() {
    gl_Position = vec4(aPosition, 0.0, 1.0);
    vUv = aUv;
}
#else
in vec2 vUv;
#endif
