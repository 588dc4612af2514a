// The city blocks: facade texture lit by a low moon, glass reflecting the environment cube map,
// and windows glowing from the emission texture. Uniform meanings: params = (ambient, diffuse);
// the emission texture's alpha ranks each window, and windows ranked below `lightsOff` stay dark.
// Besides the moon, the streets light the lower storeys with a warm glow that fades with height.
// Roofs (normals pointing up) carry no windows. The cube map is indexed with z up turned to y up.
#include "Common.glsl"

VARYING vec2 vUv;
VARYING vec3 vWorld;
VARYING vec3 vNormal;
VARYING float vLight;
VARYING float vStreetGlow;

#ifdef VERTEX_SHADER
ATTRIBUTE(0) in vec3 aPosition;
ATTRIBUTE(1) in vec2 aUv;
ATTRIBUTE(2) in vec3 aNormal;
VERTEX_BYTES(2) uniform LightDirection { vec3 uLightDirection; };
VERTEX_BYTES(3) uniform LightParams { vec2 uLightParams; };
VERTEX_BYTES(4) uniform ModelMatrix { mat4 uModel; };
void vertexShaderBuilding() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    gl_Position = uMvp * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = normalize(mat3(uModel) * aNormal);
    vUv = aUv;
    vLight = uLightParams.x + uLightParams.y * max(dot(vNormal, normalize(uLightDirection)), 0.0);
    vStreetGlow = 0.9 * exp(-max(world.z, 0.0) / 90.0) + 0.12;
}
#endif

#ifdef FRAGMENT_SHADER
FRAGMENT_TEXTURE(0) uniform sampler2D uDiffuse;
FRAGMENT_TEXTURE(1) uniform sampler2D uEmission;
FRAGMENT_TEXTURE(2) uniform samplerCube uEnvironment;
FRAGMENT_BYTES(1) uniform DiffuseColor { uvec2 uDiffuseColor; };
FRAGMENT_BYTES(2) uniform ReflectionColor { uvec2 uReflectionColor; };
FRAGMENT_BYTES(3) uniform EmissionStrength { uint uEmissionStrength; };
FRAGMENT_BYTES(4) uniform LightsOff { uint uLightsOff; };
FRAGMENT_BYTES(5) uniform CameraPosition { vec3 uCamera; };
FRAGMENT_COLOR vec4 fragColor;
void fragmentShaderBuilding() {
    vec3 n = normalize(vNormal);
    float wall = 1.0 - step(0.5, n.z);
    vec4 surface = texture(uDiffuse, vUv);
    vec4 emission = texture(uEmission, vUv);

    vec3 base = mix(vec3(0.12, 0.12, 0.13), surface.rgb, wall);
    vec3 color = base * mtlHalf3(uDiffuseColor) * (vLight + vStreetGlow * vec3(1.0, 0.72, 0.45));

    vec3 view = normalize(vWorld - uCamera);
    vec3 r = reflect(view, n);
    // The fourth power as two squares, and the cube map read at its only level (cube maps load
    // with one): the same values as pow() and an implicit level, without their cost per pixel.
    float grazing = 1.0 - max(dot(-view, n), 0.0);
    grazing *= grazing;
    float fresnel = 0.2 + 0.8 * grazing * grazing;
    vec3 environment = textureLod(uEnvironment, vec3(r.x, r.z, -r.y), 0.0).rgb;
    color += environment * mtlHalf3(uReflectionColor) * surface.a * wall * fresnel;

    float lightsOff = unpackHalf2x16(uLightsOff).x;
    float on = step(lightsOff, emission.a) * step(0.001, emission.a);
    color += emission.rgb * unpackHalf2x16(uEmissionStrength).x * on * wall;
    fragColor = vec4(color, 1.0);
}
#endif
