// Shared by the scene shaders: varyings declared once for both stages, the model-view-projection
// block every scene shader reads at vertex bytes 1, and the fog curve. The binding macros and the
// 16-bit unpacking helpers come from the GPU layer's prelude, which precedes every shader.
#ifdef VERTEX_SHADER
#define VARYING out
VERTEX_BYTES(1) uniform SceneMvp { mat4 uMvp; };
#else
#define VARYING in
#endif

// The fog uniforms are world distances along the view: clear before `start`, fog colour past `end`;
// a thin haze before `start` keeps the distant rows from looking cut out.
float fogAmount(float viewDistance, float start, float end) {
    float solid = clamp((viewDistance - start) / max(end - start, 1.0), 0.0, 1.0);
    float haze = 0.55 * smoothstep(start * 0.3, end, viewDistance);
    return max(solid, haze);
}
