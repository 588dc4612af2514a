// A stand-in bundle for the shown scene, written into a folder: every model and texture the scene
// names, in the formats and sizes its draws and mip counts need (small geometry, flat ASTC blocks),
// the vignette model, and a minimal GLSL library of every shader function the renderer looks up.
// Header-only, so that the benchmark can use it too.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fixtures::shown {

// Does the same as TempBundle::write, but takes a full path, so it needs no TempBundle.
inline void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// An ASTC image of flat void-extent blocks (one grey), which every decoder reads exactly.
inline std::vector<std::uint8_t> flatAstc(int block, int width, int height) {
    // Uses the same 16-byte header layout as astcFile, with square blocks of side block.
    std::vector<std::uint8_t> f = {0x13, 0xAB, 0xA1, 0x5C, std::uint8_t(block), std::uint8_t(block), 1,
                                   std::uint8_t(width), std::uint8_t(width >> 8), std::uint8_t(width >> 16),
                                   std::uint8_t(height), std::uint8_t(height >> 8), std::uint8_t(height >> 16),
                                   1, 0, 0};
    // Tiles are rounded up on each axis. Block 12 over a 16x16 image gives 2 x 2 = 4 blocks, and a
    // 1x1 image still gets one block.
    const std::size_t blocks = static_cast<std::size_t>((width + block - 1) / block) *
                               static_cast<std::size_t>((height + block - 1) / block);
    // Has the same void-extent layout that astcSolidFile writes, with fixed colour channels.
    const std::uint8_t b[16] = {0xFC, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0xFF, 0xFF};
    for (std::size_t i = 0; i < blocks; ++i) f.insert(f.end(), b, b + 16);
    return f;
}

// A quad of four vertices of `stride` bytes (zero positions) and six indices.
inline void writeModel(const std::filesystem::path& dir, const std::string& name, std::size_t stride) {
    writeFile(dir / (name + "-strides.bin"), std::vector<std::uint8_t>(4 * stride, 0));
    // Holds six little-endian 16-bit indices, 0,1,2 and 2,1,3, which make two triangles over the
    // four vertices.
    writeFile(dir / (name + "-indices.bin"), {0, 0, 1, 0, 2, 0, 2, 0, 1, 0, 3, 0});
}

inline const char* minimalShader(const std::string& name, bool readsVertices, bool points) {
    static std::string text;
    // A shader that reads no vertices places every vertex at the origin before the mvp transform.
    const std::string position = readsVertices ? "vec4(position.xyz, 1.0)" : "vec4(0.0, 0.0, 0.0, 1.0)";
    text = "#ifdef VERTEX_SHADER\n";
    if (readsVertices) text += "ATTRIBUTE(0) in vec4 position;\n";
    // The points flag adds a gl_PointSize line, for shaders drawn as point sprites.
    text += "VERTEX_BYTES(1) uniform Mvp { mat4 mvp; };\nvoid vertexShader" + name + "() {\n    gl_Position = mvp * " +
            position + ";\n" + (points ? "    gl_PointSize = 4.0;\n" : "") +
            "}\n#endif\n#ifdef FRAGMENT_SHADER\nFRAGMENT_COLOR vec4 fragColor;\nvoid fragmentShader" + name +
            "() { fragColor = vec4(0.5); }\n#endif\n";
    return text.c_str();
}

// The scene's resources under <root>/veltora and the renderer's own under <root>/models and
// <root>/shaders.
inline void writeShownSceneBundle(const std::filesystem::path& root) {
    const auto models = root / "veltora" / "models";
    const std::pair<const char*, std::size_t> meshes[] = {
        {"sky", 12},         {"stars", 12},      {"building-1", 16}, {"buildings-distant", 8}, {"red-lamps", 8},
        {"islands", 8},      {"water", 8},       {"neon-signs", 8},  {"red-lights", 12},
    };
    // Each model gets four vertices of its stride. For example, building-1 gets 64 zero bytes
    // beside the shared six-index file.
    for (const auto& [name, stride] : meshes) writeModel(models, name, stride);
    writeModel(root / "models", "vignette-round-vntao", 8);

    const auto textures = root / "veltora" / "textures";
    const std::pair<const char*, int> mipmapped[] = {{"diffuse2", 11}, {"emission2", 11}, {"distant", 8},
                                                     {"neon", 9},      {"flare", 3},      {"neon2", 5}};
    // Level 0 is 2^mips texels on a side, and each level halves until it reaches 1x1 at level
    // mips. diffuse2, with 11 mips, gets files _0 at 2048x2048 through _11 at 1x1, twelve files in
    // all.
    for (const auto& [name, mips] : mipmapped)
        for (int level = 0; level <= mips; ++level)
            writeFile(textures / (std::string(name) + "_" + std::to_string(level) + ".astc"),
                      flatAstc(12, 1 << (mips - level), 1 << (mips - level)));
    // These three textures get a single 16x16 file each, with no level suffix.
    for (const char* name : {"sky-night", "blue-noise-16", "dust"})
        writeFile(textures / (std::string(name) + ".astc"), flatAstc(4, 16, 16));
    // The six faces use the same suffixes that addAstcTexture uses, under cubemaps/1.
    for (const char* face : {"-posx", "-negx", "-posy", "-negy", "-posz", "-negz"})
        writeFile(textures / (std::string("cubemaps/1/sky") + face + ".astc"), flatAstc(4, 16, 16));

    const auto shaders = root / "shaders";
    std::filesystem::create_directories(shaders);
    struct S {
        const char* name;
        bool readsVertices, points;
    } scene[] = {{"Diffuse", true, false},    {"SkyDither", true, false},          {"Color", true, false},
                 {"Building", true, false},   {"DiffuseFog", true, false},         {"ColorFog", true, false},
                 {"PointSpritesColored", true, true}, {"PointSpriteColored", false, true}};
    // Each temporary ofstream flushes and closes at the end of its statement.
    for (const auto& s : scene) std::ofstream(shaders / (std::string(s.name) + ".glsl")) << minimalShader(s.name, s.readsVertices, s.points);
    // These are the names from rendererShaderNames apart from Vignette, which gets its own source
    // below. Each one passes uv through and samples fixed texture 0.
    const char* quadLike[] = {"FullscreenQuad", "GaussianBlur", "GaussianBlur4", "GaussianBlur3", "GaussianBlur2"};
    for (const char* name : quadLike)
        std::ofstream(shaders / (std::string(name) + ".glsl"))
            << "#ifdef VERTEX_SHADER\nATTRIBUTE(0) in vec2 position;\nATTRIBUTE(1) in vec2 uv;\nout vec2 vUv;\n"
               "void vertexShader" << name << "() { vUv = uv; gl_Position = vec4(position, 0.0, 1.0); }\n#endif\n"
               "#ifdef FRAGMENT_SHADER\nin vec2 vUv;\nFRAGMENT_TEXTURE_FIXED(0) uniform sampler2D source;\n"
               "FRAGMENT_COLOR vec4 fragColor;\nvoid fragmentShader" << name << "() { fragColor = texture(source, vUv); }\n"
               "#endif\n";
    // The vec2 position and float ao attributes pair with the vignette model's vertices. The
    // vertex colour mixes c0 and c1 by ao.
    std::ofstream(shaders / "Vignette.glsl")
        << "#ifdef VERTEX_SHADER\nATTRIBUTE(0) in vec2 position;\nATTRIBUTE(1) in float ao;\n"
           "VERTEX_BYTES(1) uniform C0 { uvec2 c0; };\nVERTEX_BYTES(2) uniform C1 { uvec2 c1; };\nout vec4 vColour;\n"
           "void vertexShaderVignette() { vColour = mix(mtlHalf4(c0), mtlHalf4(c1), ao); "
           "gl_Position = vec4(position, 0.0, 1.0); }\n#endif\n#ifdef FRAGMENT_SHADER\nin vec4 vColour;\n"
           "FRAGMENT_COLOR vec4 fragColor;\nvoid fragmentShaderVignette() { fragColor = vColour; }\n#endif\n";
}

}  // namespace fixtures::shown
