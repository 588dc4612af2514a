/*
 * Lets each renderer test build its scene through helpers that also write the matching files into
 * the fixture bundle. The fixture then builds the renderer lazily and reads back what the null
 * device recorded. Shaders, meshes and textures must be added before the first call to renderer()
 * or frame(). That call writes the shader library from libraryNames and builds the renderer only
 * once, so later additions reach the scene lists but not the library. last(), callsOfPass() and
 * count() read the last committed command buffer, so they need a drawn frame first.
 */
#include "support/NullRendererTest.h"

namespace fixtures {

// All members, the bundle and the view among them, are built before this body runs. The vignette
// model is written into every test's bundle.
NullRendererTest::NullRendererTest() {
    configureView(view);
    writeVignetteModel(bundle);
}

std::shared_ptr<engine::Shader> NullRendererTest::addShader(const std::string& name, bool withFunctions) {
    auto s = std::make_shared<engine::Shader>(name);
    scene->shaders.push_back(s);
    // Passing withFunctions as false keeps the name out of libraryNames, so the scene lists a
    // shader whose functions the library does not hold.
    if (withFunctions) libraryNames.push_back(name);
    return s;
}

std::shared_ptr<engine::Mesh> NullRendererTest::addMesh(const std::string& name, std::size_t indexCount) {
    auto m = std::make_shared<engine::Mesh>(name, std::nullopt);
    std::vector<std::uint16_t> indices(indexCount);
    // Taking i % 4 keeps every index below 4, which matches the 48 zero bytes written for four
    // 12-byte vertices. For example, indexCount 6 gives 0,1,2,3,0,1.
    for (std::size_t i = 0; i < indexCount; ++i) indices[i] = static_cast<std::uint16_t>(i % 4);
    bundle.writeModel("scene/models", name, std::vector<std::uint8_t>(48, 0), indices);
    scene->meshes.push_back(m);
    return m;
}

std::shared_ptr<engine::Texture> NullRendererTest::addAstcTexture(const std::string& name, engine::TextureType type) {
    auto t = std::make_shared<engine::Texture>();
    t->type = type;
    t->name = t->fileName = name;
    t->format = engine::TextureFormat::ASTC;
    // A cube map gets six files, <name>-posx through <name>-negz. Like the 2D case, each is an 8x8
    // image in 4x4 blocks: 2 x 2 blocks, or 64 zero bytes after the header.
    if (type == engine::TextureType::CUBEMAP) {
        for (const char* face : {"-posx", "-negx", "-posy", "-negy", "-posz", "-negz"})
            bundle.write("scene/textures/" + name + face + ".astc", astcFile(4, 4, 8, 8));
    } else {
        bundle.write("scene/textures/" + name + ".astc", astcFile(4, 4, 8, 8));
    }
    scene->textures.push_back(t);
    return t;
}

std::shared_ptr<engine::DrawMeshState> NullRendererTest::makeState(const std::shared_ptr<engine::Shader>& shader,
                                                                   engine::CullFace culling) {
    // One FLOAT3 position at offset 0 with stride 12, which matches the vertex size that addMesh
    // writes.
    engine::VertexAttributesDescriptor attribs(
        {engine::VertexAttribute(engine::AttributeType::VERTEX, 0, engine::VertexFormat::FLOAT3, 0)}, 12);
    return std::make_shared<engine::DrawMeshState>(shader, engine::BLENDING_NONE(), engine::DEPTH_TEST_ENABLED(),
                                                   culling, attribs);
}

std::shared_ptr<engine::UniformValue> NullRendererTest::floats(std::vector<float> values) {
    return std::make_shared<engine::UniformFloatValue>(std::make_shared<std::vector<float>>(std::move(values)));
}

std::shared_ptr<engine::UniformValue> NullRendererTest::ints(std::vector<std::int32_t> values) {
    return std::make_shared<engine::UniformIntValue>(std::make_shared<std::vector<std::int32_t>>(std::move(values)));
}

std::shared_ptr<engine::UniformValue> NullRendererTest::texture(const std::shared_ptr<engine::Texture>& t) {
    return std::make_shared<engine::UniformTextureValue>(t);
}

std::shared_ptr<engine::DrawMeshCommand> NullRendererTest::draw(const std::shared_ptr<engine::DrawMeshState>& state,
                                                                const std::shared_ptr<engine::Mesh>& mesh,
                                                                engine::UniformList uniforms) {
    return std::make_shared<engine::DrawMeshCommand>(mesh, std::move(uniforms), state);
}

std::shared_ptr<engine::MainPassCommand> NullRendererTest::setMainPass(engine::CommandList children) {
    auto pass = std::make_shared<engine::MainPassCommand>(true, std::move(children));
    // Replaces the whole top-level list, so any earlier main pass or other command is dropped.
    scene->commands = {pass};
    return pass;
}

app::VeltoraRenderer& NullRendererTest::renderer() {
    // The library and renderer are made only on the first call. Names added to libraryNames after
    // that never reach the library folder.
    if (!renderer_) {
        writeShaderLibrary(bundle.root() / "shaders", libraryNames);
        mtl::setDefaultLibraryDirectory((bundle.root() / "shaders").string());
        renderer_ = makeRenderer(view, scene);
    }
    return *renderer_;
}

void NullRendererTest::frame() {
    renderer();
    view.draw();
}

const mtl::CommandBuffer& NullRendererTest::last() const {
    // Dereferences renderer_ and the last committed buffer without checking them, so call it only
    // after frame().
    return *renderer_->commandQueue->lastCommittedCommandBuffer();
}

std::vector<mtl::RecordedCall> NullRendererTest::callsOfPass(std::size_t pass) const {
    // The pass index is not checked against passes() here.
    auto calls = last().calls(last().passes()[pass]);
    return {calls.begin(), calls.end()};
}

std::size_t NullRendererTest::count(std::size_t pass, mtl::CallKind kind) const {
    std::size_t n = 0;
    // The bool from the comparison adds 0 or 1 for each recorded call.
    for (const auto& c : callsOfPass(pass)) n += c.kind == kind;
    return n;
}

}  // namespace fixtures
