/*
 * Builds fixture bundles for the further scenes' renderer tests and reads values back from
 * recorded command buffers. writeSceneBundle walks the scene's shader, mesh and texture lists,
 * skipping null entries, and writes a file in the form each entry needs. It also points the
 * default library directory at the bundle, so it has to run before any renderer is built.
 */
#include "further/FurtherFixture.h"

#include <webp/encode.h>

#include <cstring>
#include <fstream>

#include "engine/Mesh.h"
#include "engine/Shader.h"
#include "engine/Texture.h"

namespace further {

namespace {

void writeLibrary(const fixtures::TempBundle& bundle, const engine::Scene& scene) {
    std::vector<std::string> names = fixtures::rendererShaderNames();
    for (const auto& shader : scene.shaders)
        if (shader) names.push_back(shader->name);
    fixtures::writeShaderLibrary(bundle.root() / "shaders", names);
    mtl::setDefaultLibraryDirectory((bundle.root() / "shaders").string());
}

// The format decides the file. 8-bit formats get a 4x2 WebP, RGBA16F gets a raw half-float image
// at the texture's own size with no extension, a mipmapped texture gets one ASTC file per level,
// and any other texture gets a single 8x8 ASTC.
void writeTexture(const fixtures::TempBundle& bundle, const engine::Texture& t, const std::string& folder) {
    const std::string base = folder + "/" + t.fileName;
    const std::string_view format = engine::name(t.format);
    if (format == "RGBA8" || format == "RGB8") {
        bundle.write(base + ".webp", webpFile(4, 2, 40, 80, 120));
    } else if (format == "RGBA16F") {
        bundle.write(base, fixtures::rawHalfImage(t.width, t.height, 0.25f, 0.5f, 0.75f, 1.0f));
    } else if (t.mipmaps > 0) {
        // A one-texel-high chain that ends at 1x1 after exactly `mipmaps` levels.
        for (int level = 0; level <= t.mipmaps; ++level) {
            // For mipmaps = 3, levels 0 to 3 are 8, 4, 2 and 1 texels wide, written as _0.astc
            // through _3.astc.
            const int size = 1 << (t.mipmaps - level);
            bundle.write(base + "_" + std::to_string(level) + ".astc", fixtures::astcFile(4, 4, size, 1));
        }
    } else {
        bundle.write(base + ".astc", fixtures::astcFile(4, 4, 8, 8));
    }
}

}  // namespace

void writeSceneBundle(const fixtures::TempBundle& bundle, const engine::Scene& scene, const std::string& root) {
    writeLibrary(bundle, scene);
    fixtures::writeVignetteModel(bundle);
    for (const auto& mesh : scene.meshes)
        if (mesh) bundle.writeModel(root + "/models", mesh->fileName, std::vector<std::uint8_t>(80, 0), {0, 1, 2, 2, 1, 3});
    for (const auto& texture : scene.textures)
        if (texture) writeTexture(bundle, *texture, root + "/textures");
}

std::vector<std::uint8_t> webpFile(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < width * height; ++i) rgba.insert(rgba.end(), {r, g, b, 255});
    std::uint8_t* out = nullptr;
    // The encoder allocates the output buffer itself, so its bytes are copied into the vector
    // before WebPFree releases it.
    const std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &out);
    std::vector<std::uint8_t> file(out, out + size);
    WebPFree(out);
    return file;
}

std::vector<mtl::RecordedCall> callsOf(const mtl::CommandBuffer& buffer, const mtl::RecordedPass& pass,
                                       mtl::CallKind kind) {
    std::vector<mtl::RecordedCall> out;
    for (const auto& call : buffer.calls(pass))
        if (call.kind == kind) out.push_back(call);
    return out;
}

std::int32_t intAt(const mtl::CommandBuffer& buffer, const mtl::RecordedCall& call, std::size_t element) {
    std::int32_t v = 0;
    // Elements are counted in 4-byte units, and memcpy reads the value whatever the alignment of
    // the recorded bytes.
    std::memcpy(&v, buffer.bytes(call).data() + element * 4, 4);
    return v;
}

float floatAt(const mtl::CommandBuffer& buffer, const mtl::RecordedCall& call, std::size_t element) {
    float v = 0;
    std::memcpy(&v, buffer.bytes(call).data() + element * 4, 4);
    return v;
}

FurtherRendererTest::FurtherRendererTest() { fixtures::configureView(view); }

}  // namespace further
