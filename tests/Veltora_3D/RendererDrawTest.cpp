/*
 * Drives the renderer through a recording fixture and checks the calls it records for the main
 * pass: which bytes, buffers, textures and samplers are bound, in what order, and which draws are
 * issued. The fixture's helpers add shaders, meshes and textures to the scene, and setMainPass
 * fills the main pass. frame() or view.draw() then renders it, and mainCalls reads pass 0 of the
 * last frame. A death suite checks that bad scenes stop the process with the fatal exit status
 * when they are encoded. SceneUtils tests check the Metal descriptor translations on their own.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Veltora_3D/SceneUtils.h"
#include "Veltora_3D/Utilities.h"
#include "support/NullRendererTest.h"

namespace {

using fixtures::NullRendererTest;
using mtl::CallKind;

// Narrows the fixture's recorded frame to the main pass, which these tests build as the only pass.
class RendererDrawTest : public NullRendererTest {
public:
    // Pass 0 of the last frame is the main pass when the scene has only that pass.
    std::vector<mtl::RecordedCall> mainCalls() const { return callsOfPass(0); }
    std::vector<CallKind> kinds() const {
        std::vector<CallKind> k;
        for (const auto& c : mainCalls()) k.push_back(c.kind);
        return k;
    }
};

// Each uniform value lands in the layout entry at its position and is sent as vertex or fragment
// bytes at that entry's index. The byte count depends on the entry's data type as well as on the
// value.
TEST_F(RendererDrawTest, UniformPackingSizesFollowTheLayout) {
    // Building: V/FP32/1, V/FP32/4, V/FP32/2, V/FP32/3, F/FP32/5, F/TEX/0, F/TEX/1, F/TEX/2, F/FP16/1 ...
    struct Case {
        std::size_t slot;
        std::shared_ptr<engine::UniformValue> value;
        CallKind kind;
        std::size_t index;
        std::size_t bytes;
    };
    auto building = addShader("Building");
    auto mesh = addMesh("b");
    auto state = makeState(building);
    // Sizes traced: 16 floats on FP32 are 64 bytes. 3 floats on FP32 pad to 16, like 4 do. 3 ints
    // on FP32 become 3 two-byte values, 6 bytes. On FP16 or TEXTURE entries, 3 or 4 floats take 8
    // bytes and 2 floats take 4.
    std::vector<Case> cases = {
        {0, floats(std::vector<float>(16, 1.0f)), CallKind::SetVertexBytes, 1, 64},  // a matrix
        {1, floats({1, 2, 3}), CallKind::SetVertexBytes, 4, 16},                     // 3 floats on FP32
        {2, floats({1, 2, 3, 4}), CallKind::SetVertexBytes, 2, 16},
        {3, ints({1, 2, 3}), CallKind::SetVertexBytes, 3, 6},  // ints on an FP32 entry pack as 16-bit
        {4, floats({7}), CallKind::SetFragmentBytes, 5, 4},
        {5, floats({1, 2, 3}), CallKind::SetFragmentBytes, 0, 8},  // a float on a TEXTURE entry: 16-bit
        {6, floats({1, 2}), CallKind::SetFragmentBytes, 1, 4},
        {7, floats({1, 2, 3, 4}), CallKind::SetFragmentBytes, 2, 8},
        {8, floats({1, 2, 3}), CallKind::SetFragmentBytes, 1, 8},  // 3 floats on FP16
    };
    engine::UniformList uniforms;
    // Values go in case order, so the nth value meets the nth layout entry.
    for (const auto& c : cases) uniforms.push_back(c.value);
    setMainPass({draw(state, mesh, uniforms)});
    frame();
    std::vector<mtl::RecordedCall> bytes;
    for (const auto& c : mainCalls())
        if (c.kind == CallKind::SetVertexBytes || c.kind == CallKind::SetFragmentBytes) bytes.push_back(c);
    // One bytes call per value, in value order, so bytes[i] lines up with cases[i].
    ASSERT_EQ(bytes.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bytes[i].kind, cases[i].kind);
        EXPECT_EQ(bytes[i].index, cases[i].index);
        EXPECT_EQ(bytes[i].bytesLength, cases[i].bytes);
    }
    // The 16-bit floats are the nearest halves; the 32-bit ones are copied.
    auto half = last().bytes(bytes[8]);
    // bytes[8] holds 1, 2 and 3 as halves; only the first 6 of its 8 bytes are read.
    std::uint16_t h[3];
    std::memcpy(h, half.data(), 6);
    EXPECT_EQ(h[0], 0x3C00);
    EXPECT_EQ(h[1], 0x4000);
    EXPECT_EQ(h[2], 0x4200);
    // bytes[4] is the single FP32 fragment value, sent as the float itself.
    auto full = last().bytes(bytes[4]);
    float f;
    std::memcpy(&f, full.data(), 4);
    EXPECT_EQ(f, 7.0f);
}

// Builds its own layout, an INT32 vertex entry and an INT16 fragment entry, and gives shader id 0
// pipeline functions made from the Vignette library function.
TEST_F(RendererDrawTest, IntegersOnInt32EntriesPassFourBytesEach) {
    scene->shaders.clear();
    auto& r = renderer();
    r.shadersUniforms["Ints"] = {{app::UniformType::VERTEX, app::UniformDataType::INT32, 2},
                                 {app::UniformType::FRAGMENT, app::UniformDataType::INT16, 3}};
    auto shader = std::make_shared<engine::Shader>("Ints");
    // The id indexes r.shaders, which gets its single entry on the next line.
    shader->id = 0;
    r.shaders.emplace_back(app::ShaderFunctions("Vignette", *r.device));
    // A draw that reads no vertex buffer: its shader makes its vertices.
    auto state = std::make_shared<engine::DrawMeshState>(shader, engine::BLENDING_NONE(), engine::DEPTH_NONE(),
                                                         engine::CullFace::DISABLED, std::nullopt);
    auto d = draw(state, nullptr, {ints({1, -2, 3}), ints({-32768, 32767})});
    d->primitiveCount = 6;
    setMainPass({d});
    view.draw();
    auto calls = mainCalls();
    std::vector<mtl::RecordedCall> bytes;
    for (const auto& c : calls)
        if (c.kind == CallKind::SetVertexBytes || c.kind == CallKind::SetFragmentBytes) bytes.push_back(c);
    ASSERT_EQ(bytes.size(), 2u);
    // INT32 values take 4 bytes each with no padding, so 3 values give 12, where 3 FP32 floats pad
    // to 16.
    EXPECT_EQ(bytes[0].bytesLength, 12u);
    // The INT16 entry packs 2 bytes per value; -32768 and 32767 are the ends of the 16-bit range
    // and come through unchanged.
    EXPECT_EQ(bytes[1].bytesLength, 4u);
    std::int16_t v[2];
    std::memcpy(v, last().bytes(bytes[1]).data(), 4);
    EXPECT_EQ(v[0], -32768);
    EXPECT_EQ(v[1], 32767);
    // A draw without a mesh and with primitiveCount 6 draws 6 vertices, not indexed.
    EXPECT_EQ(calls.back().kind, CallKind::DrawPrimitives);
    EXPECT_EQ(calls.back().vertexCount, 6u);
    EXPECT_EQ(calls.back().vertexStart, 0u);
}

TEST_F(RendererDrawTest, ColorDrawBindsMatrixAsVertexAndColourAsFragmentBytes) {
    auto color = addShader("Color");
    auto mesh = addMesh("m", 600 / 2);
    setMainPass({draw(makeState(color), mesh, {floats(std::vector<float>(16, 0.0f)), floats({1, 0, 0, 1})})});
    frame();
    auto calls = mainCalls();
    const std::vector<CallKind> expected = {CallKind::SetFrontFacingWinding, CallKind::SetRenderPipelineState,
                                            CallKind::SetDepthStencilState,  CallKind::SetCullMode,
                                            CallKind::SetVertexBuffer,       CallKind::SetVertexBytes,
                                            CallKind::SetFragmentBytes,      CallKind::DrawIndexedPrimitives};
    // The encoder's own winding comes first.
    ASSERT_EQ(calls.size(), expected.size() + 1);
    EXPECT_EQ(calls[0].kind, CallKind::SetFrontFacingWinding);
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(calls[i + 1].kind, expected[i]) << i;
    // calls[4] is the draw's SetCullMode, expected[3], because the encoder's winding sits at
    // calls[0]; the state from makeState culls back faces.
    EXPECT_EQ(calls[4].cullMode, mtl::CullMode::Back);
    EXPECT_EQ(calls[6].index, 1u);
    EXPECT_EQ(calls[6].bytesLength, 64u);
    EXPECT_EQ(calls[7].index, 1u);
    // 4 colour floats in 8 bytes: the fragment entry packs them as halves.
    EXPECT_EQ(calls[7].bytesLength, 8u);
    EXPECT_EQ(calls[8].indexCount, 300u);  // 600 bytes of indices
    EXPECT_EQ(calls[8].indexType, mtl::IndexType::UInt16);
    EXPECT_EQ(calls[8].primitiveType, mtl::PrimitiveType::Triangle);
    EXPECT_EQ(last().passes()[0].label, "Main Render Encoder");
}

// Shows which bindings the encoder remembers between draws: a pipeline, depth state or texture is
// set again only when it differs from the one last set.
TEST_F(RendererDrawTest, RedundantStateAndBindingsAreSkipped) {
    auto diffuse = addShader("Diffuse");
    auto mesh = addMesh("m");
    auto tex = addAstcTexture("t");
    auto shared = makeState(diffuse);
    auto equal = makeState(diffuse);  // same contents, another object
    auto d1 = draw(shared, mesh, {floats(std::vector<float>(16)), texture(tex)});
    auto d2 = draw(shared, mesh, {floats(std::vector<float>(16)), texture(tex)});
    auto d3 = draw(equal, mesh, {floats(std::vector<float>(16)), texture(tex)});
    setMainPass({d1, d2, d3});
    frame();
    auto& r = renderer();
    // Pipelines are cached per state object, so equal contents in a second object still get a
    // cache entry and a pipeline state of their own.
    EXPECT_EQ(r.pipelinesCache.size(), 2u);
    EXPECT_NE(r.pipelinesCache.at(shared).renderPipelineState, r.pipelinesCache.at(equal).renderPipelineState);
    EXPECT_EQ(count(0, CallKind::SetRenderPipelineState), 2u);  // d1 and d3
    // Cull mode and winding go out again with d3's new pipeline, but not for d2, which repeats
    // d1's state.
    EXPECT_EQ(count(0, CallKind::SetCullMode), 2u);
    EXPECT_EQ(count(0, CallKind::SetFrontFacingWinding), 3u);  // the encoder's, d1, d3
    EXPECT_EQ(count(0, CallKind::SetDepthStencilState), 2u);  // each state has its own depth object
    // The texture and its sampler stay bound across all three draws, even across d3's pipeline
    // change.
    EXPECT_EQ(count(0, CallKind::SetFragmentTexture), 1u);    // the same texture three times
    EXPECT_EQ(count(0, CallKind::SetFragmentSamplerState), 1u);
    EXPECT_EQ(count(0, CallKind::DrawIndexedPrimitives), 3u);
}

// Also fixes the order for a sampled texture: the sampler first, then the texture, both at the
// texture's slot.
TEST_F(RendererDrawTest, CubeMapsBindNoSampler) {
    auto sky = addShader("SkyDither");
    auto mesh = addMesh("m");
    auto flat = addAstcTexture("flat");
    auto cube = addAstcTexture("cube", engine::TextureType::CUBEMAP);
    setMainPass({draw(makeState(sky), mesh, {floats(std::vector<float>(16)), texture(cube), texture(flat)})});
    frame();
    auto calls = mainCalls();
    std::vector<mtl::RecordedCall> textureCalls;
    for (const auto& c : calls)
        if (c.kind == CallKind::SetFragmentTexture || c.kind == CallKind::SetFragmentSamplerState)
            textureCalls.push_back(c);
    ASSERT_EQ(textureCalls.size(), 3u);
    EXPECT_EQ(textureCalls[0].kind, CallKind::SetFragmentTexture);  // the cube at slot 0, no sampler
    EXPECT_EQ(textureCalls[0].index, 0u);
    EXPECT_EQ(textureCalls[0].texture->textureType(), mtl::TextureType::TypeCube);
    EXPECT_EQ(textureCalls[1].kind, CallKind::SetFragmentSamplerState);  // the 2D texture at slot 1
    EXPECT_EQ(textureCalls[1].index, 1u);
    EXPECT_EQ(textureCalls[2].kind, CallKind::SetFragmentTexture);
    EXPECT_EQ(textureCalls[2].index, 1u);
}

TEST_F(RendererDrawTest, VertexTexturesBindWithoutSamplers) {
    auto shader = addShader("VertexTextured");
    auto mesh = addMesh("m");
    auto tex = addAstcTexture("t");
    auto& r = renderer();
    // Replaces the layout so that the texture sits on a VERTEX entry.
    r.shadersUniforms["VertexTextured"] = {{app::UniformType::VERTEX, app::UniformDataType::FP32, 1},
                                           {app::UniformType::VERTEX, app::UniformDataType::TEXTURE, 0}};
    auto state = makeState(shader);
    setMainPass({draw(state, mesh, {floats(std::vector<float>(16)), texture(tex)}),
                 draw(state, mesh, {floats(std::vector<float>(16)), texture(tex)})});
    view.draw();
    // One vertex texture bind for two draws with the same texture, and a vertex texture gets no
    // sampler at all.
    EXPECT_EQ(count(0, CallKind::SetVertexTexture), 1u);
    EXPECT_EQ(count(0, CallKind::SetFragmentSamplerState), 0u);
}

// A shader added with false has no pipeline functions; its draw is skipped whole, so it leaves no
// pipeline, no cache entry and no draw call.
TEST_F(RendererDrawTest, DrawsOfAShaderWithoutFunctionsAreSkipped) {
    auto missing = addShader("Building", false);
    auto color = addShader("Color");
    auto mesh = addMesh("m");
    setMainPass({draw(makeState(missing), mesh, {floats(std::vector<float>(16))}),
                 draw(makeState(color), mesh, {floats(std::vector<float>(16))})});
    frame();
    // Color, added second, has id 1.
    EXPECT_EQ(color->id, 1);
    EXPECT_EQ(count(0, CallKind::DrawIndexedPrimitives), 1u);
    EXPECT_EQ(count(0, CallKind::SetRenderPipelineState), 1u);
    EXPECT_EQ(renderer().pipelinesCache.size(), 1u);
}

// An indexed draw with a mesh keeps its primitive type. Meshless draws use DrawPrimitives with
// primitiveCount as the vertex count, and a negative count issues no call.
TEST_F(RendererDrawTest, PrimitiveTypesByPosition) {
    auto color = addShader("Color");
    auto mesh = addMesh("m");
    auto state = makeState(color);
    auto strip = draw(state, mesh);
    strip->primitiveType = engine::PrimitiveType::TRIANGLE_STRIP;
    auto points = draw(state, nullptr);
    points->primitiveType = engine::PrimitiveType::POINTS;
    points->primitiveCount = 1;
    auto none = draw(state, nullptr);
    none->primitiveCount = -1;  // nothing to draw rather than a huge count
    setMainPass({strip, points, none});
    frame();
    auto calls = mainCalls();
    std::vector<mtl::RecordedCall> draws;
    for (const auto& c : calls)
        if (c.kind == CallKind::DrawPrimitives || c.kind == CallKind::DrawIndexedPrimitives) draws.push_back(c);
    // Two draw calls for three commands: the one with count -1 issued none.
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].primitiveType, mtl::PrimitiveType::TriangleStrip);
    EXPECT_EQ(draws[1].primitiveType, mtl::PrimitiveType::Point);
    EXPECT_EQ(draws[1].vertexCount, 1u);
}

// The vignette binds its own pipeline, so the renderer must forget the bound Color pipeline and
// bind it again for the next draw.
TEST_F(RendererDrawTest, VignetteBindsItsOwnStateAndForcesRebinding) {
    auto color = addShader("Color");
    auto mesh = addMesh("m");
    auto state = makeState(color);
    auto vignette = std::make_shared<engine::VignetteCommand>();
    vignette->color0 = engine::Vec4(0.45f, 0.45f, 0.45f, 1.0f);
    vignette->color1 = engine::Vec4(1.0f, 1.0f, 1.0f, 1.0f);
    setMainPass({draw(state, mesh), vignette, draw(state, mesh)});
    frame();
    auto calls = mainCalls();
    EXPECT_EQ(count(0, CallKind::SetRenderPipelineState), 3u);  // the draw after the vignette binds again
    std::vector<mtl::RecordedCall> v;
    for (const auto& c : calls)
        if (c.kind == CallKind::SetVertexBytes) v.push_back(c);
    ASSERT_EQ(v.size(), 2u);
    // color0 goes to vertex index 1 as 4 halves in 8 bytes, and color1 goes to index 2.
    EXPECT_EQ(v[0].index, 1u);
    EXPECT_EQ(v[0].bytesLength, 8u);
    EXPECT_EQ(v[1].index, 2u);
    std::uint16_t c0[4];
    std::memcpy(c0, last().bytes(v[0]).data(), 8);
    // 0x3733 is the half nearest 0.45, the same value HalfTest expects; 0x3C00 is 1.0.
    EXPECT_EQ(c0[0], 0x3733);
    EXPECT_EQ(c0[3], 0x3C00);
    const auto& r = renderer();
    bool foundIndexed = false;
    // The vignette's indexed draw uses the renderer's own vignette index buffer, with 6 indices.
    for (const auto& c : calls)
        if (c.kind == CallKind::DrawIndexedPrimitives && c.buffer == r.fmVignette->indexBuffer) {
            foundIndexed = true;
            EXPECT_EQ(c.indexCount, 6u);
        }
    EXPECT_TRUE(foundIndexed);
}

// With the library holding only Color, the vignette finds no pipeline. It sends nothing, and since
// nothing replaced the Color pipeline, the second draw does not bind it again.
TEST_F(RendererDrawTest, VignetteWithoutPipelineDrawsNothing) {
    libraryNames = {"Color"};
    auto color = addShader("Color", false);
    auto mesh = addMesh("m");
    auto state = makeState(color);
    setMainPass({draw(state, mesh), std::make_shared<engine::VignetteCommand>(), draw(state, mesh)});
    frame();
    EXPECT_EQ(count(0, CallKind::DrawIndexedPrimitives), 2u);
    EXPECT_EQ(count(0, CallKind::SetRenderPipelineState), 1u);  // the state stays bound across it
    EXPECT_EQ(count(0, CallKind::SetVertexBytes), 0u);
}

using RendererDrawDeathTest = RendererDrawTest;

// Each case runs in a child process under EXPECT_EXIT, so the scene a case builds does not carry
// into the next; the errors surface when frame() encodes the draw.
TEST_F(RendererDrawDeathTest, ProgrammingErrorsStopWhenFirstEncoded) {
    struct Case {
        const char* what;
        std::function<void(RendererDrawTest&)> setUp;
        const char* message;
    } cases[] = {
        {"front and back culling",
         [](RendererDrawTest& t) {
             auto s = t.addShader("Color");
             t.setMainPass({t.draw(t.makeState(s, engine::CullFace::FRONT_AND_BACK), t.addMesh("m"))});
         },
         "Cull mode has no entry: FRONT_AND_BACK"},
        {"shader without a layout",
         [](RendererDrawTest& t) {
             auto s = t.addShader("Unlisted");
             t.setMainPass({t.draw(t.makeState(s), t.addMesh("m"), {t.floats({1})})});
         },
         "No uniform layout for shader Unlisted"},
        {"more values than slots",
         [](RendererDrawTest& t) {
             auto s = t.addShader("Color");
             t.setMainPass({t.draw(t.makeState(s), t.addMesh("m"), {t.floats({1}), t.floats({1}), t.floats({1})})});
         },
         "More uniform values than layout entries for shader Color"},
        {"more than 128 components",
         [](RendererDrawTest& t) {
             auto s = t.addShader("Color");
             // 129 floats is one past the 128-component cap.
             t.setMainPass({t.draw(t.makeState(s), t.addMesh("m"), {t.floats(std::vector<float>(129))})});
         },
         "More than 128 uniform components"},
        {"16-bit integer out of range",
         [](RendererDrawTest& t) {
             auto s = t.addShader("Color");
             // The second Color entry packs 16 bits, and 40000 is above 32767.
             t.setMainPass({t.draw(t.makeState(s), t.addMesh("m"), {t.floats({1}), t.ints({40000})})});
         },
         "Uniform value 40000 does not fit 16 bits"},
        {"shader id out of range",
         [](RendererDrawTest& t) {
             // A shader never added through the fixture keeps id -1.
             auto s = std::make_shared<engine::Shader>("Color");
             t.setMainPass({t.draw(t.makeState(s), t.addMesh("m"))});
         },
         "Shader id -1 is out of range"},
        {"mesh id out of range",
         [](RendererDrawTest& t) {
             auto s = t.addShader("Color");
             // The mesh is given an id with no loaded mesh behind it.
             auto m = std::make_shared<engine::Mesh>("elsewhere", std::nullopt);
             m->id = 3;
             t.setMainPass({t.draw(t.makeState(s), m)});
         },
         "Mesh id 3 is out of range"},
        {"indices past the vertex file",
         [](RendererDrawTest& t) {
             auto s = t.addShader("Color");
             auto m = t.addMesh("short");
             // Overwrites the mesh's index file with 0, 1, 4; with 4 vertices the last valid index
             // is 3, so 4 is out of range.
             t.bundle.write("scene/models/short-indices.bin", fixtures::bytesOf(std::vector<std::uint16_t>{0, 1, 4}));
             t.setMainPass({t.draw(t.makeState(s), m)});
         },
         "Invalid resource short-indices.bin: index 4 is past the 4 vertices of stride 12 in short-strides.bin"},
        {"texture id out of range",
         [](RendererDrawTest& t) {
             auto s = t.addShader("Diffuse");
             // No texture was added, so this texture's id 0 points past the renderer's textures.
             auto tex = std::make_shared<engine::Texture>();
             tex->fileName = "never-loaded";
             t.setMainPass({t.draw(t.makeState(s), t.addMesh("m"), {t.floats({1}), t.texture(tex)})});
         },
         "Texture id 0 is out of range for never-loaded"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                c.setUp(*this);
                frame();
            },
            ::testing::ExitedWithCode(app::kFatalExitStatus), c.message);
    }
}

// Traced cases: anisotropy 0 becomes 1, and 0 mipmaps gives NotMipmapped. With mipmaps, the mip
// filter follows the mag filter's mipmap part, so a plain LINEAR mag gives NotMipmapped even when
// min has one. Wrapping sets s and t, while r stays ClampToEdge.
TEST(SceneUtilsTest, SamplerTranslation) {
    using F = engine::TextureFiltering;
    struct Case {
        F min, mag;
        int mipmaps, anisotropy;
        engine::TextureWrapping wrap;
        mtl::SamplerMinMagFilter expMin, expMag;
        mtl::SamplerMipFilter expMip;
        std::size_t expAniso;
        mtl::SamplerAddressMode expWrap;
    } cases[] = {
        {F::LINEAR_MIPMAP_LINEAR, F::LINEAR_MIPMAP_LINEAR, 11, 0, engine::TextureWrapping::REPEAT,
         mtl::SamplerMinMagFilter::Linear, mtl::SamplerMinMagFilter::Linear, mtl::SamplerMipFilter::Linear, 1,
         mtl::SamplerAddressMode::Repeat},
        {F::LINEAR_MIPMAP_LINEAR, F::LINEAR_MIPMAP_LINEAR, 0, 1, engine::TextureWrapping::REPEAT,
         mtl::SamplerMinMagFilter::Linear, mtl::SamplerMinMagFilter::Linear, mtl::SamplerMipFilter::NotMipmapped, 1,
         mtl::SamplerAddressMode::Repeat},
        {F::LINEAR_MIPMAP_LINEAR, F::LINEAR, 11, 8, engine::TextureWrapping::MIRRORED_REPEAT,
         mtl::SamplerMinMagFilter::Linear, mtl::SamplerMinMagFilter::Linear, mtl::SamplerMipFilter::NotMipmapped, 8,
         mtl::SamplerAddressMode::MirrorRepeat},
        {F::NEAREST, F::NEAREST_MIPMAP_NEAREST, 2, 0, engine::TextureWrapping::CLAMP_TO_EDGE,
         mtl::SamplerMinMagFilter::Nearest, mtl::SamplerMinMagFilter::Nearest, mtl::SamplerMipFilter::Nearest, 1,
         mtl::SamplerAddressMode::ClampToEdge},
    };
    for (const auto& c : cases) {
        engine::Texture t;
        t.minFilter = c.min;
        t.magFilter = c.mag;
        t.mipmaps = c.mipmaps;
        t.anisotropy = c.anisotropy;
        t.wrapping = c.wrap;
        auto d = app::samplerDescriptorFor(t);
        EXPECT_EQ(d.minFilter, c.expMin);
        EXPECT_EQ(d.magFilter, c.expMag);
        EXPECT_EQ(d.mipFilter, c.expMip);
        EXPECT_EQ(d.maxAnisotropy, c.expAniso);
        EXPECT_EQ(d.sAddressMode, c.expWrap);
        EXPECT_EQ(d.tAddressMode, c.expWrap);
        EXPECT_EQ(d.rAddressMode, mtl::SamplerAddressMode::ClampToEdge);
    }
}

// Attributes take their list positions, 0 and 1, not their declared locations 5 and 9. All of them
// read from buffer 0 with the layout's stride of 12, and unused slots stay Invalid.
TEST(SceneUtilsTest, VertexDescriptorUsesListPositionsAndOneBuffer) {
    using engine::AttributeType;
    using engine::VertexFormat;
    engine::VertexAttributesDescriptor layout({engine::VertexAttribute(AttributeType::VERTEX, 5, VertexFormat::HALF3, 0),
                                               engine::VertexAttribute(AttributeType::UV0, 9, VertexFormat::HALF2, 6)},
                                              12);
    auto d = app::createVertexDescriptor(layout);
    EXPECT_EQ(d.attributes[0].format, mtl::VertexFormat::Half3);
    EXPECT_EQ(d.attributes[1].format, mtl::VertexFormat::Half2);
    EXPECT_EQ(d.attributes[0].offset, 0u);
    EXPECT_EQ(d.attributes[1].offset, 6u);
    EXPECT_EQ(d.attributes[1].bufferIndex, 0u);
    EXPECT_EQ(d.attributes[2].format, mtl::VertexFormat::Invalid);
    EXPECT_EQ(d.layouts[0].stride, 12u);
    EXPECT_EQ(d.layouts[0].stepFunction, mtl::VertexStepFunction::PerVertex);
}

// Without separate alpha, the alpha operation and factors copy the colour ones, and enabled=false
// passes straight through. Applying again to the same descriptor overwrites the alpha fields.
TEST(SceneUtilsTest, BlendingWithoutSeparateAlphaUsesTheColourSettingsForAlpha) {
    engine::Blending b;
    b.enabled = false;
    b.isSeparateAlpha = false;
    b.equationColor = engine::BlendingEquation::SUBTRACT;
    b.equationAlpha = engine::BlendingEquation::REVERSE_SUBTRACT;
    b.sourceFactorColor = engine::BlendingFactor::SRC_ALPHA;
    b.destinationFactorColor = engine::BlendingFactor::ONE_MINUS_SRC_ALPHA;
    b.sourceFactorAlpha = engine::BlendingFactor::DST_COLOR;
    b.destinationFactorAlpha = engine::BlendingFactor::CONSTANT_ALPHA;
    mtl::RenderPipelineColorAttachmentDescriptor a;
    app::applyBlending(a, b);
    EXPECT_FALSE(a.blendingEnabled);
    EXPECT_EQ(a.alphaBlendOperation, mtl::BlendOperation::Subtract);
    EXPECT_EQ(a.sourceAlphaBlendFactor, mtl::BlendFactor::SourceAlpha);
    EXPECT_EQ(a.destinationAlphaBlendFactor, mtl::BlendFactor::OneMinusSourceAlpha);
    b.isSeparateAlpha = true;
    app::applyBlending(a, b);
    EXPECT_EQ(a.alphaBlendOperation, mtl::BlendOperation::ReverseSubtract);
    EXPECT_EQ(a.sourceAlphaBlendFactor, mtl::BlendFactor::DestinationColor);
    EXPECT_EQ(a.destinationAlphaBlendFactor, mtl::BlendFactor::BlendAlpha);
    EXPECT_EQ(a.sourceRGBBlendFactor, mtl::BlendFactor::SourceAlpha);
}

// No-write keeps the Less test with writes off; no-read tests Always but still writes.
TEST(SceneUtilsTest, DepthModes) {
    auto on = app::depthStencilDescriptorFor(*engine::DEPTH_NO_WRITE());
    EXPECT_EQ(on.depthCompareFunction, mtl::CompareFunction::Less);
    EXPECT_FALSE(on.depthWriteEnabled);
    auto off = app::depthStencilDescriptorFor(*engine::DEPTH_NO_READ());
    EXPECT_EQ(off.depthCompareFunction, mtl::CompareFunction::Always);
    EXPECT_TRUE(off.depthWriteEnabled);
}

}  // namespace
