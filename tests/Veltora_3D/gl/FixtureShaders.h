// A tiny GLSL shader library in the GPU layer's format, written by the pixel tests into their
// fixture bundle: a flat-colour draw, the vignette, the fullscreen quad and box blurs standing in
// for the Gaussian kernels (a flat image stays flat under any normalised kernel).
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace fixtures {

// Builds a map from shader name to GLSL source, once per process, and writes each entry out as
// "<name>.glsl". Every source holds both stages behind VERTEX_SHADER and FRAGMENT_SHADER guards.
// Its entry points are named vertexShader<Name> and fragmentShader<Name> after the map key. The
// blur entries come from one template. It averages a fixed number of taps along a direction
// uniform, then scales rgb by a brightness uniform and leaves alpha as it is.
inline const std::map<std::string, std::string>& glFixtureShaders() {
    // The lambda runs only on the first call, since this is a function-local static; every later
    // call returns the same map.
    static const std::map<std::string, std::string> shaders = [] {
        std::map<std::string, std::string> s;
        // Binding slots are numbered per stage, so the vertex mvp and the fragment colour can both
        // use slot 1.
        s["Color"] = R"glsl(
#ifdef VERTEX_SHADER
ATTRIBUTE(0) in vec3 position;
VERTEX_BYTES(1) uniform Mvp { mat4 mvp; };
void vertexShaderColor() { gl_Position = mvp * vec4(position, 1.0); }
#endif
#ifdef FRAGMENT_SHADER
FRAGMENT_BYTES(1) uniform Colour { uvec2 colour; };
FRAGMENT_COLOR vec4 fragColor;
void fragmentShaderColor() { fragColor = mtlHalf4(colour); }
#endif
)glsl";
        // The mix runs per vertex: ao 0 gives colour0 and ao 1 gives colour1, and the fragment
        // stage writes the interpolated result.
        s["Vignette"] = R"glsl(
#ifdef VERTEX_SHADER
ATTRIBUTE(0) in vec2 position;
ATTRIBUTE(1) in float ao;
VERTEX_BYTES(1) uniform Colour0 { uvec2 colour0; };
VERTEX_BYTES(2) uniform Colour1 { uvec2 colour1; };
out vec4 vColour;
void vertexShaderVignette() {
    vColour = mix(mtlHalf4(colour0), mtlHalf4(colour1), ao);
    gl_Position = vec4(position, 0.0, 1.0);
}
#endif
#ifdef FRAGMENT_SHADER
in vec4 vColour;
FRAGMENT_COLOR vec4 fragColor;
void fragmentShaderVignette() { fragColor = vColour; }
#endif
)glsl";
        // Samples the source at the interpolated uv and copies it through unchanged.
        s["FullscreenQuad"] = R"glsl(
#ifdef VERTEX_SHADER
ATTRIBUTE(0) in vec2 position;
ATTRIBUTE(1) in vec2 uv;
out vec2 vUv;
void vertexShaderFullscreenQuad() { vUv = uv; gl_Position = vec4(position, 0.0, 1.0); }
#endif
#ifdef FRAGMENT_SHADER
in vec2 vUv;
FRAGMENT_TEXTURE_FIXED(0) uniform sampler2D source;
FRAGMENT_COLOR vec4 fragColor;
void fragmentShaderFullscreenQuad() { fragColor = texture(source, vUv); }
#endif
)glsl";
        for (const char* suffix : {"", "4", "3", "2"}) {
            const std::string name = std::string("GaussianBlur") + suffix;
            // Suffix "3" gives '3' - '0' = 3 taps; the empty suffix has suffix[0] == '\0', so it
            // falls back to 5 taps.
            const int taps = suffix[0] ? suffix[0] - '0' : 5;
            // Offsets are centred on the pixel as i - (taps - 1) / 2: 5 taps sample -2..2, and 4
            // taps sample -1.5, -0.5, 0.5 and 1.5. The step is direction divided by texture size,
            // which turns texels into uv units. Dividing by the tap count normalises the sum.
            s[name] = R"glsl(
#ifdef VERTEX_SHADER
ATTRIBUTE(0) in vec2 position;
ATTRIBUTE(1) in vec2 uv;
out vec2 vUv;
void vertexShader)glsl" + name + R"glsl(() { vUv = uv; gl_Position = vec4(position, 0.0, 1.0); }
#endif
#ifdef FRAGMENT_SHADER
in vec2 vUv;
FRAGMENT_TEXTURE_FIXED(0) uniform sampler2D source;
FRAGMENT_BYTES(1) uniform Direction { vec2 direction; };
FRAGMENT_BYTES(2) uniform Brightness { float brightness; };
FRAGMENT_COLOR vec4 fragColor;
void fragmentShader)glsl" + name + R"glsl(() {
    vec2 step = direction / vec2(textureSize(source, 0));
    vec4 sum = vec4(0.0);
    for (int i = 0; i < )glsl" + std::to_string(taps) + R"glsl(; ++i)
        sum += texture(source, vUv + step * (float(i) - )glsl" + std::to_string((taps - 1) / 2.0) + R"glsl());
    sum /= float()glsl" + std::to_string(taps) + R"glsl();
    fragColor = vec4(sum.rgb * brightness, sum.a);
}
#endif
)glsl";
        }
        return s;
    }();
    return shaders;
}

inline void writeGlFixtureShaders(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    // Each temporary stream is closed at the end of its statement, so each file is complete before
    // the next one is written; existing files are overwritten.
    for (const auto& [name, text] : glFixtureShaders()) std::ofstream(dir / (name + ".glsl")) << text;
}

}  // namespace fixtures
