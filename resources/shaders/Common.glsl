// Shared by the scene shaders: varyings declared once for both stages, the model-view-projection
// block every scene shader reads at vertex bytes 1, and the fog and horizon haze curves. The binding macros and the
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

// The city's glow hangs low: full at and below the horizon, thinning with the height of the view
// ray above it. The generated sky texture follows the same curve, so fogged surfaces meet the sky
// behind them at any elevation.
float horizonHaze(vec3 ray) {
    float rise = max(ray.z, 0.0) * inversesqrt(max(dot(ray.xy, ray.xy), 1e-6));
    return exp(-10.0 * rise);
}

#ifdef VERTEX_SHADER
// The camera in model space: the one point whose clip x, y and w all vanish.
vec3 eyeInModel(mat4 m) {
    mat3 a = mat3(vec3(m[0][0], m[0][1], m[0][3]), vec3(m[1][0], m[1][1], m[1][3]), vec3(m[2][0], m[2][1], m[2][3]));
    return inverse(a) * -vec3(m[3][0], m[3][1], m[3][3]);
}
#endif
