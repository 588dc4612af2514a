// The further scenes under their renderers on the null device: the uniform tables, loading from a
// fixture bundle and from the generated bundle, and the recorded stream of their frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstring>
#include <set>

#include "AllocCounter.h"
#include "Veltora_3D/Utilities.h"
#include "Veltora_3D/renderer/ArcticRenderer.h"
#include "Veltora_3D/renderer/BrutalismRenderer.h"
#include "Veltora_3D/renderer/BundleResources.h"
#include "Veltora_3D/renderer/ExampleRenderer.h"
#include "arctic/ArcticScene.h"
#include "arctic/Shaders.h"
#include "arctic/Textures.h"
#include "brutalism/BrutalismScene.h"
#include "engine/Shader.h"
#include "engine/Texture.h"
#include "example/ExampleScene.h"
#include "further/FurtherFixture.h"

namespace {

using app::Uniform;
using app::UniformDataType;
using app::UniformType;
using further::callsOf;
using further::writeSceneBundle;
using mtl::CallKind;

// V marks a slot read by the vertex stage and F one read by the fragment stage, so each expected
// layout below stays short enough to read as a row.
constexpr UniformType V = UniformType::VERTEX;
constexpr UniformType F = UniformType::FRAGMENT;

// ---------------------------------------------------------------------------------------------
// Tables

TEST(FurtherShadersUniformsTest, TablesHoldTheirShadersOnTopOfTheSharedLayouts) {
    // Each case pairs a table with every shader name it must hold; the size check on the next
    // lines makes that list exhaustive, so adding a shader to a table means adding its name here.
    struct Case {
        const app::ShadersUniformsTable& table;
        std::vector<std::string> names;
    } cases[] = {
        {app::arcticShadersUniforms(),
         {"Vignette", "FullscreenQuad", "Diffuse", "Color", "ColorAnimatedTextureChunked", "Palette", "SkyDither",
          "DiffuseAnimatedTextureChunked", "Cloud", "CausticsWater", "DiffuseZFog"}},
        {app::brutalismShadersUniforms(), {"Vignette", "FullscreenQuad", "Diffuse"}},
        {app::exampleShadersUniforms(),
         {"Vignette", "FullscreenQuad", "Diffuse", "Color", "ColorAnimatedTextureChunked", "Water"}},
    };
    // The slot every shader except Vignette and FullscreenQuad must start with: a vertex FP32
    // value at index 1.
    const Uniform mvp{V, UniformDataType::FP32, 1};
    for (const auto& c : cases) {
        // Equal size plus a contains check for each listed name means the table holds exactly
        // these names, provided no name is listed twice.
        EXPECT_EQ(c.table.size(), c.names.size());
        for (const auto& name : c.names) EXPECT_TRUE(c.table.contains(name)) << name;
        // The three shared shaders must hold the very layouts returned by the shared layout
        // functions, so a change to a shared layout reaches all three tables at once.
        EXPECT_EQ(c.table.at("Vignette"), app::vignetteUniforms());
        EXPECT_EQ(c.table.at("FullscreenQuad"), app::fullscreenQuadUniforms());
        EXPECT_EQ(c.table.at("Diffuse"), app::diffuseUniforms());
        // layout.at(0) throws on an empty layout, which gtest reports as a failure of this test
        // rather than a crash.
        for (const auto& [name, layout] : c.table) {
            if (name == "Vignette" || name == "FullscreenQuad") continue;
            EXPECT_EQ(layout.at(0), mvp) << name;
        }
    }
    // The brutalism table holds only the shared shaders; BrutalismRendererStopsAtAColorDraw
    // depends on Color being absent here.
    EXPECT_FALSE(app::brutalismShadersUniforms().contains("Color"));
    // The same object must come back on every call; this keeps the references held in the Case
    // structs valid and makes the address check in the arctic loading test meaningful.
    EXPECT_EQ(&app::arcticShadersUniforms(), &app::arcticShadersUniforms());
    // Arctic and example share one layout for ColorAnimatedTextureChunked.
    EXPECT_EQ(app::arcticShadersUniforms().at("ColorAnimatedTextureChunked"),
              app::exampleShadersUniforms().at("ColorAnimatedTextureChunked"));
}

// Exact slot lists of the non-shared shaders, compared whole, so both the order and the number of
// slots matter.
TEST(FurtherShadersUniformsTest, SlotsOfTheArcticAndExampleShaders) {
    using D = UniformDataType;
    // Each case names one shader of one table and the full layout it must have.
    struct Case {
        const app::ShadersUniformsTable& table;
        const char* shader;
        app::UniformLayout slots;
    } cases[] = {
        {app::arcticShadersUniforms(), "ColorAnimatedTextureChunked",
         {{V, D::FP32, 1}, {F, D::FP16, 1}, {V, D::INT32, 2}, {V, D::FP32, 3}, {V, D::TEXTURE, 0}, {V, D::FP32, 4}}},
        {app::arcticShadersUniforms(), "Palette", {{V, D::FP32, 1}, {F, D::TEXTURE, 0}}},
        {app::arcticShadersUniforms(), "SkyDither", {{V, D::FP32, 1}, {F, D::TEXTURE, 0}, {F, D::TEXTURE, 1}}},
        {app::arcticShadersUniforms(), "DiffuseAnimatedTextureChunked",
         {{V, D::FP32, 1}, {F, D::TEXTURE, 0}, {V, D::INT32, 2}, {V, D::FP32, 3}, {V, D::TEXTURE, 0}, {V, D::FP32, 4}}},
        {app::arcticShadersUniforms(), "Cloud", {{V, D::FP32, 1}, {F, D::FP16, 1}, {V, D::FP32, 2}}},
        {app::arcticShadersUniforms(), "CausticsWater",
         {{V, D::FP32, 1}, {F, D::TEXTURE, 0}, {F, D::FP32, 1}, {F, D::FP32, 2}, {F, D::FP32, 3}, {V, D::FP32, 4},
          {V, D::FP32, 5}, {V, D::FP32, 2}, {V, D::FP32, 3}}},
        {app::arcticShadersUniforms(), "DiffuseZFog",
         {{V, D::FP32, 1}, {F, D::TEXTURE, 0}, {F, D::FP16, 1}, {V, D::FP32, 2}}},
        {app::arcticShadersUniforms(), "Color", {{V, D::FP32, 1}, {F, D::FP16, 1}}},
        {app::exampleShadersUniforms(), "Water", {{V, D::FP32, 1}, {F, D::FP16, 1}, {V, D::FP32, 2}}},
    };
    // Slot k is what expectDrawsFitTheTable matches against the k-th uniform value of a draw, so
    // reordering a layout changes which values a draw may pass.
    for (const auto& c : cases) EXPECT_EQ(c.table.at(c.shader), c.slots) << c.shader;
}

// Every draw of a scene's tree must find its shader in the table, with no more values than slots,
// textures on texture slots and integers on integer slots: otherwise the first frame stops.
void expectDrawsFitTheTable(const engine::CommandList& commands, const app::ShadersUniformsTable& table,
                            std::set<const engine::Command*>& seen) {
    // Walks the command tree depth first, descending into each group and checking each mesh draw
    // against the table.
    for (const auto& command : commands) {
        // Null commands are skipped, and insert().second is false for a command already visited,
        // so a command shared by two groups, or reachable again through a cycle, is checked only
        // once.
        if (!command || !seen.insert(command.get()).second) continue;
        if (auto* group = dynamic_cast<const engine::GroupCommand*>(command.get())) {
            expectDrawsFitTheTable(group->commands, table, seen);
            continue;
        }
        auto* draw = dynamic_cast<const engine::DrawMeshCommand*>(command.get());
        if (!draw) continue;
        // The draw's state and shader are dereferenced without a check, so every draw in a scene's
        // tree must carry both.
        const std::string& shader = draw->state->shader->name;
        // An ASSERT inside a void helper returns from this helper call only, so the rest of this
        // command list goes unchecked while the test itself carries on.
        ASSERT_TRUE(table.contains(shader)) << shader;
        const app::UniformLayout& layout = table.at(shader);
        // Fewer values than slots is accepted; only more values than slots fails.
        ASSERT_LE(draw->uniforms.size(), layout.size()) << shader;
        // Values are matched to slots by position: a texture value needs a TEXTURE slot and an
        // integer value an INT32 slot, and each of those slots needs that kind of value. For
        // ColorAnimatedTextureChunked, slot 2 is {V, INT32, 2}, so its draw's third value must be
        // a UniformIntValue.
        for (std::size_t k = 0; k < draw->uniforms.size(); ++k) {
            const engine::UniformValue* value = draw->uniforms[k].get();
            const bool texture = dynamic_cast<const engine::UniformTextureValue*>(value) != nullptr;
            const bool integer = dynamic_cast<const engine::UniformIntValue*>(value) != nullptr;
            EXPECT_EQ(texture, layout[k].dataType == UniformDataType::TEXTURE) << shader << " value " << k;
            EXPECT_EQ(integer, layout[k].dataType == UniformDataType::INT32) << shader << " value " << k;
        }
    }
}

// Builds each scene without a renderer and checks its whole tree against its own table.
TEST(FurtherShadersUniformsTest, EveryDrawOfEachSceneFitsItsTable) {
    struct Case {
        std::shared_ptr<engine::Scene> scene;
        const app::ShadersUniformsTable& table;
    } cases[] = {
        {std::make_shared<arctic::ArcticScene>(), app::arcticShadersUniforms()},
        {std::make_shared<brutalism::BrutalismScene>(), app::brutalismShadersUniforms()},
        {std::make_shared<example::ExampleScene>(), app::exampleShadersUniforms()},
    };
    // Each scene gets a fresh seen set. The loop after the walk also requires every shader the
    // scene lists to be in the table, including shaders that no draw uses.
    for (const auto& c : cases) {
        std::set<const engine::Command*> seen;
        expectDrawsFitTheTable(c.scene->commands, c.table, seen);
        for (const auto& shader : c.scene->shaders) EXPECT_TRUE(c.table.contains(shader->name)) << shader->name;
    }
}

// ---------------------------------------------------------------------------------------------
// Loading from a fixture bundle

using FurtherLoadingTest = further::FurtherRendererTest;

// Loads the arctic scene from the fixture bundle and checks list sizes, ids and the texture
// contents that were read.
TEST_F(FurtherLoadingTest, ArcticResourcesGetTheirListPositionsAndTheSceneStartsAtSunrise) {
    auto scene = std::make_shared<arctic::ArcticScene>();
    // A fresh scene starts at Day; building the renderer moves it to Sunrise.
    ASSERT_EQ(scene->settings->timeOfDay, arctic::TimeOfDay::Day);
    auto r = build<app::ArcticRenderer>(scene, "arctic");

    EXPECT_EQ(scene->settings->timeOfDay, arctic::TimeOfDay::Sunrise);
    EXPECT_TRUE(scene->loaded);
    EXPECT_EQ(scene->backendMode, engine::BackendMode::METAL);
    // 14 models, 10 shader slots, and 15 textures with one sampler each.
    ASSERT_EQ(r->models.size(), 14u);
    ASSERT_EQ(r->shaders.size(), 10u);
    ASSERT_EQ(r->textures.size(), 15u);
    ASSERT_EQ(r->samplers.size(), 15u);
    // Each mesh and texture id equals its position in the scene's list; the renderer's lists are
    // indexed by these ids, as the lookups below with t.texWater->id show.
    for (std::size_t i = 0; i < scene->meshes.size(); ++i) EXPECT_EQ(scene->meshes[i]->id, std::int32_t(i));
    for (std::size_t i = 0; i < scene->textures.size(); ++i) EXPECT_EQ(scene->textures[i]->id, std::int32_t(i));
    // Every shader slot must have been filled during loading.
    for (const auto& slot : r->shaders) EXPECT_TRUE(slot.has_value());
    const auto& shaders = arctic::Shaders::instance();
    EXPECT_EQ(shaders.shaderColorAnimatedTextureChunked->id, 6);
    EXPECT_EQ(shaders.shaderAnimated->id, 8);
    EXPECT_EQ(r->models[8].filename, "bird1");

    const auto& t = arctic::Textures::instance();
    // The renderer texture is found by taking the scene texture's id as an index into r->textures.
    const auto& water = r->textures[std::size_t(t.texWater->id)];
    EXPECT_EQ(water->label(), "caustics1.astc");
    EXPECT_EQ(water->mipmapLevelCount(), 7u);
    EXPECT_EQ(r->textures[std::size_t(t.texNoise->id)]->label(), "blue-noise-16.astc");
    const auto& penguin2 = r->textures[std::size_t(t.texPenguinIdle2->id)];
    EXPECT_EQ(penguin2->label(), "penguin/idle2/animal.rgba.fp16");
    // A texture labelled .rgba.fp16 loads as RGBA16Float, here 238 by 11.
    EXPECT_EQ(penguin2->pixelFormat(), mtl::PixelFormat::RGBA16Float);
    EXPECT_EQ(penguin2->width(), 238u);
    EXPECT_EQ(penguin2->height(), 11u);
    EXPECT_EQ(r->textures[std::size_t(t.texBird->id)]->width(), 133u);
    // The renderer hands out the arctic table itself by reference, not a copy.
    EXPECT_EQ(&r->shadersUniformsTable(), &app::arcticShadersUniforms());
}

// Writes a brutalism scene's bundle under the arctic root, so loading reaches the scene type check
// and the process must exit with kFatalExitStatus and this message.
TEST_F(FurtherLoadingTest, ArcticRendererRefusesAnotherScene) {
    auto scene = std::make_shared<brutalism::BrutalismScene>();
    further::writeSceneBundle(bundle, *scene, "arctic");
    // EXPECT_EXIT runs the call in a child process and matches the exit code and the stderr text.
    EXPECT_EXIT(fixtures::makeRenderer<app::ArcticRenderer>(view, scene, "arctic"),
                ::testing::ExitedWithCode(app::kFatalExitStatus), "Fatal error: ArcticRenderer needs an ArcticScene");
}

// Brutalism and example resources must sit at their list positions.
TEST_F(FurtherLoadingTest, BrutalismAndExampleResourcesLoadInListOrder) {
    auto rooms = std::make_shared<brutalism::BrutalismScene>();
    auto b = build<app::BrutalismRenderer>(rooms, "brutalism");
    ASSERT_EQ(b->models.size(), 4u);
    EXPECT_EQ(b->models[1].filename, "room2-optimized0");
    ASSERT_EQ(b->textures.size(), 4u);
    EXPECT_EQ(b->textures[0]->mipmapLevelCount(), 12u);
    EXPECT_EQ(b->textures[1]->mipmapLevelCount(), 13u);
    EXPECT_EQ(b->textures[2]->label(), "room21.astc");
    // Brutalism has a single shader slot, and its scene shader gets id 0.
    ASSERT_EQ(b->shaders.size(), 1u);
    EXPECT_EQ(rooms->shaders[0]->id, 0);

    auto landscape = std::make_shared<example::ExampleScene>();
    auto e = build<app::ExampleRenderer>(landscape, "example");
    // Example has 14 models; the last one, at index 13, is "stars".
    ASSERT_EQ(e->models.size(), 14u);
    EXPECT_EQ(e->models[13].filename, "stars");
    EXPECT_EQ(landscape->meshes[10]->id, 10);
    ASSERT_EQ(e->textures.size(), 2u);
    EXPECT_EQ(e->textures[0]->mipmapLevelCount(), 10u);
    EXPECT_EQ(e->textures[1]->label(), "Alpaca/Eating/animal.rgba.fp16");
    EXPECT_EQ(e->textures[1]->width(), 362u);
    ASSERT_EQ(e->shaders.size(), 4u);
    EXPECT_EQ(landscape->shaders[3]->name, "Water");
    EXPECT_EQ(landscape->shaders[3]->id, 3);
    EXPECT_TRUE(landscape->loaded);
}

// ---------------------------------------------------------------------------------------------
// Frames

class FurtherFrameTest : public further::FurtherRendererTest {
protected:
    // Returns the first recorded pass with this label, or nullptr; the pointer refers into the
    // buffer's passes and is valid only as long as that buffer is.
    const mtl::RecordedPass* passLabelled(const mtl::CommandBuffer& buffer, const std::string& label) {
        for (const auto& pass : buffer.passes())
            if (pass.label == label) return &pass;
        return nullptr;
    }
    // Labels come back in recording order, so comparing the whole vector checks the order of the
    // passes too.
    std::vector<std::string> passLabels(const mtl::CommandBuffer& buffer) {
        std::vector<std::string> labels;
        for (const auto& pass : buffer.passes()) labels.push_back(pass.label);
        return labels;
    }
    // Number of recorded calls of one kind within one pass.
    std::size_t count(const mtl::CommandBuffer& buffer, const mtl::RecordedPass& pass, CallKind kind) {
        return callsOf(buffer, pass, kind).size();
    }
};

// Draws one arctic frame at sunrise and checks its single pass, its draw count and which values
// and textures reach the GPU.
TEST_F(FurtherFrameTest, ArcticSunriseFrameDrawsTheDayWorldWithTheLowSun) {
    auto scene = std::make_shared<arctic::ArcticScene>();
    auto r = build<app::ArcticRenderer>(scene, "arctic");
    view.draw();
    const auto& frame = lastFrame(*r);
    // Without blur the frame records only the main pass.
    ASSERT_EQ(passLabels(frame), std::vector<std::string>{"Main Render Encoder"});
    const auto& pass = frame.passes()[0];
    // Both colour and depth are cleared, and the clear colour has green 0 and blue 1.
    EXPECT_EQ(pass.descriptor.colorAttachments[0].loadAction, mtl::LoadAction::Clear);
    EXPECT_EQ(pass.descriptor.depthAttachment.loadAction, mtl::LoadAction::Clear);
    EXPECT_EQ(pass.descriptor.colorAttachments[0].clearColor.green, 0.0);
    EXPECT_EQ(pass.descriptor.colorAttachments[0].clearColor.blue, 1.0);
    // 6 birds, 3 ships, 26 animals, the low sun, 2 mountain ranges, water, clouds, sky, vignette.
    EXPECT_EQ(count(frame, pass, CallKind::DrawIndexedPrimitives), 42u);
    // gtest evaluates the streamed message only when the check fails, that is, only when errors()
    // is non-empty, so front() is then called on a non-empty list.
    EXPECT_TRUE(frame.errors().empty()) << frame.errors().front();
    // One pipeline per state drawn: everything but the stars.
    EXPECT_EQ(r->pipelinesCache.size(), 8u);

    // The animation widths travel as 32-bit integers at vertex index 2, in tree order; the clouds'
    // shimmer at the same index is one float.
    std::vector<std::int32_t> widths;
    // Collects each 4-byte vertex value at index 2: the integer widths of the animated draws, and
    // also the clouds' single float, which comes last in tree order.
    for (const auto& call : callsOf(frame, pass, CallKind::SetVertexBytes))
        if (call.index == 2 && call.bytesLength == 4) widths.push_back(further::intAt(frame, call, 0));
    std::vector<std::int32_t> expected;
    // Each pair repeats a width n times: 6 of 133, 9 of 341, 6 of 238, 8 of 263 and 3 of 263, 32
    // widths in all.
    for (auto [width, n] : {std::pair{133, 6}, {341, 9}, {238, 6}, {263, 8}, {263, 3}}) expected.insert(expected.end(), n, width);
    // 32 widths plus the clouds' float gives 33. The ASSERT makes sure the following pop_back,
    // which drops the cloud value, never runs on a short list.
    ASSERT_EQ(widths.size(), expected.size() + 1);
    widths.pop_back();
    EXPECT_EQ(widths, expected);

    // The animation textures are bound to the vertex stage once per change.
    const auto& t = arctic::Textures::instance();
    std::vector<std::shared_ptr<mtl::Texture>> vertexTextures;
    // The vertex texture binds, in recorded order, must be exactly the five animation textures;
    // consecutive draws sharing a texture do not bind it again.
    for (const auto& call : callsOf(frame, pass, CallKind::SetVertexTexture)) vertexTextures.push_back(call.texture);
    std::vector<std::shared_ptr<mtl::Texture>> animations;
    for (const auto& tex : {t.texBird, t.texPenguinIdle, t.texPenguinIdle2, t.texSealIdle, t.texSealWalk})
        animations.push_back(r->textures[std::size_t(tex->id)]);
    EXPECT_EQ(vertexTextures, animations);

    // The fragment stage sees the sunrise palette and sky, the caustics and the noise, never a
    // texture of another time of day.
    std::set<std::shared_ptr<mtl::Texture>> fragment;
    for (const auto& call : callsOf(frame, pass, CallKind::SetFragmentTexture)) fragment.insert(call.texture);
    std::set<std::shared_ptr<mtl::Texture>> wanted;
    for (const auto& tex : {t.texPaletteSunrise, t.texSkySunrise, t.texWater, t.texNoise})
        wanted.insert(r->textures[std::size_t(tex->id)]);
    EXPECT_EQ(fragment, wanted);
}

// Checks the arctic water's vertex and fragment values in the first frame.
TEST_F(FurtherFrameTest, ArcticWaterValuesReachTheirSlots) {
    auto scene = std::make_shared<arctic::ArcticScene>();
    auto r = build<app::ArcticRenderer>(scene, "arctic");
    view.draw();
    const auto& frame = lastFrame(*r);
    const auto& pass = frame.passes()[0];
    // Only the water writes vertex bytes at index 5: (5000, 2000, 1, far distance).
    const auto vertex = callsOf(frame, pass, CallKind::SetVertexBytes);
    // Finds the first vertex value at index 5. Sixteen bytes hold four floats; component 0 must be
    // 5000 and component 3, the far distance, 20000.
    auto at5 = std::find_if(vertex.begin(), vertex.end(), [](const auto& c) { return c.index == 5; });
    ASSERT_NE(at5, vertex.end());
    EXPECT_EQ(at5->bytesLength, 16u);
    EXPECT_EQ(further::floatAt(frame, *at5, 0), 5000.0f);
    EXPECT_EQ(further::floatAt(frame, *at5, 3), 20000.0f);
    // The vertex value at index 4 that is 8 bytes long holds two floats, and its second must be
    // 15000.
    auto at4 = std::find_if(vertex.begin(), vertex.end(), [](const auto& c) { return c.index == 4 && c.bytesLength == 8; });
    ASSERT_NE(at4, vertex.end());
    EXPECT_EQ(further::floatAt(frame, *at4, 1), 15000.0f);
    // Its three phases are fragment floats at 1, 2 and 3; the third is 15.
    const auto fragment = callsOf(frame, pass, CallKind::SetFragmentBytes);
    // The first fragment value at index 3 is a single 4-byte float.
    auto at3 = std::find_if(fragment.begin(), fragment.end(), [](const auto& c) { return c.index == 3; });
    ASSERT_NE(at3, fragment.end());
    EXPECT_EQ(at3->bytesLength, 4u);
    EXPECT_EQ(further::floatAt(frame, *at3, 0), 15.0f);
}

// Switches the arctic scene to night after loading and checks the smaller world drawn with the
// night palette.
TEST_F(FurtherFrameTest, ArcticNightShowsStarsAndSleepingAnimalsWithTheNightPalette) {
    auto scene = std::make_shared<arctic::ArcticScene>();
    auto r = build<app::ArcticRenderer>(scene, "arctic");
    // The time of day is read when the frame is drawn, so changing it after building takes effect
    // on the next draw.
    scene->settings->timeOfDay = arctic::TimeOfDay::Night;
    view.draw();
    const auto& frame = lastFrame(*r);
    const auto& pass = frame.passes()[0];
    // High sun, sleeping animals, 2 mountain ranges, water, stars, clouds, sky, vignette.
    EXPECT_EQ(count(frame, pass, CallKind::DrawIndexedPrimitives), 9u);
    // No animated draw binds a vertex texture at night.
    EXPECT_TRUE(callsOf(frame, pass, CallKind::SetVertexTexture).empty());
    const auto& t = arctic::Textures::instance();
    const auto palette = r->textures[std::size_t(t.texPaletteNight->id)];
    const auto fragment = callsOf(frame, pass, CallKind::SetFragmentTexture);
    // any_of only requires the night palette to be among the fragment textures; it does not rule
    // out others.
    EXPECT_TRUE(std::any_of(fragment.begin(), fragment.end(), [&](const auto& c) { return c.texture == palette; }));
    EXPECT_EQ(r->pipelinesCache.size(), 7u);  // palette, diffuse, water, distant, stars, clouds, sky
}

// Turns blur on and checks that the world goes into the blur pass's render target while the main
// pass only draws the result.
TEST_F(FurtherFrameTest, ArcticBlurredFrameDrawsTheWorldWithoutBirdsIntoTheBlurPass) {
    auto scene = std::make_shared<arctic::ArcticScene>();
    auto r = build<app::ArcticRenderer>(scene, "arctic");
    // With blur the frame records the render-to-texture pass, two blur passes, and then the main
    // pass.
    scene->settings->blurred = true;
    view.draw();
    const auto& frame = lastFrame(*r);
    EXPECT_EQ(passLabels(frame),
              (std::vector<std::string>{"Blur pass blurred-main RTT", "Blur pass blurred-main blur 1",
                                        "Blur pass blurred-main blur 2", "Main Render Encoder"}));
    const auto* rtt = passLabelled(frame, "Blur pass blurred-main RTT");
    const auto* main = passLabelled(frame, "Main Render Encoder");
    ASSERT_TRUE(rtt && main);
    // 36 draws: the 42 at sunrise less the 6 birds.
    EXPECT_EQ(count(frame, *rtt, CallKind::DrawIndexedPrimitives), 36u);
    // The main pass has no indexed draw; its single non-indexed draw shows the blurred image.
    EXPECT_EQ(count(frame, *main, CallKind::DrawIndexedPrimitives), 0u);
    EXPECT_EQ(count(frame, *main, CallKind::DrawPrimitives), 1u);  // the blurred image
    // Its far water distance shortens with the blur.
    for (const auto& call : callsOf(frame, *rtt, CallKind::SetVertexBytes))
        if (call.index == 5) {
            // Under blur component 3 of each water value at index 5 is 100, against 20000 without
            // blur.
            EXPECT_EQ(further::floatAt(frame, call, 3), 100.0f);
        }
}

// Draws an arctic view and a brutalism view in turn and requires the later frames of both to
// allocate nothing.
TEST_F(FurtherFrameTest, SteadyFramesAllocateNothing) {
    auto arcticScene = std::make_shared<arctic::ArcticScene>();
    auto arcticRenderer = build<app::ArcticRenderer>(arcticScene, "arctic");
    auto rooms = std::make_shared<brutalism::BrutalismScene>();
    // The brutalism renderer gets its own 64 by 48 headless view, so each loop iteration draws
    // both scenes.
    mtk::HeadlessMTKView roomsView{mtk::DrawableSize{64, 48}};
    fixtures::configureView(roomsView);
    writeSceneBundle(bundle, *rooms, "brutalism");
    auto roomsRenderer = fixtures::makeRenderer<app::BrutalismRenderer>(roomsView, rooms, "brutalism");
    // Two warm-up frames per view come before the counting scope is opened, so allocations made by
    // the first frames are not counted.
    for (int i = 0; i < 2; ++i) {
        view.draw();
        roomsView.draw();
    }
    // Only the five later frames per view are drawn while this scope is open.
    alloc_counter::Scope scope;
    for (int i = 0; i < 5; ++i) {
        view.draw();
        roomsView.draw();
    }
    EXPECT_EQ(scope.allocations(), 0u);
}

// Draws the shown brutalism room with bloom, then moves to the next room and checks the passes
// that change.
TEST_F(FurtherFrameTest, BrutalismFrameBloomsTheShownRoom) {
    auto scene = std::make_shared<brutalism::BrutalismScene>();
    auto r = build<app::BrutalismRenderer>(scene, "brutalism");
    view.draw();
    const auto* frame = &lastFrame(*r);
    // The labels name the shown room's bloom, bloom2, in a render pass, two blur passes, and then
    // the main pass.
    EXPECT_EQ(passLabels(*frame), (std::vector<std::string>{"Blur pass bloom2 RTT", "Blur pass bloom2 blur 1",
                                                            "Blur pass bloom2 blur 2", "Main Render Encoder"}));
    const auto* bloom = passLabelled(*frame, "Blur pass bloom2 RTT");
    const auto* main = passLabelled(*frame, "Main Render Encoder");
    ASSERT_TRUE(bloom && main);
    // Three room draws go into the bloom target; the main pass draws the same three rooms plus the
    // vignette.
    EXPECT_EQ(count(*frame, *bloom, CallKind::DrawIndexedPrimitives), 3u);
    EXPECT_EQ(count(*frame, *main, CallKind::DrawIndexedPrimitives), 4u);  // three room draws and the vignette
    EXPECT_EQ(count(*frame, *main, CallKind::DrawPrimitives), 1u);         // the bloom, added
    // Room 2's draws sample room20, room21 and room22 in order, each with its own sampler.
    std::vector<std::shared_ptr<mtl::Texture>> sampled;
    // Keeps only the fragment textures bound at index 0 of the main pass.
    for (const auto& call : callsOf(*frame, *main, CallKind::SetFragmentTexture))
        if (call.index == 0) sampled.push_back(call.texture);
    ASSERT_GE(sampled.size(), 3u);
    // The first three must be r->textures[1] to [3], in order.
    EXPECT_EQ(std::vector(sampled.begin(), sampled.begin() + 3),
              (std::vector<std::shared_ptr<mtl::Texture>>{r->textures[1], r->textures[2], r->textures[3]}));
    // The main pass clears with red 1.
    EXPECT_EQ(main->descriptor.colorAttachments[0].clearColor.red, 1.0);

    // After nextRoom the bloom passes are labelled bloom1, and the main pass draws room 1 and the
    // vignette.
    scene->nextRoom();
    view.draw();
    frame = &lastFrame(*r);
    EXPECT_EQ(passLabels(*frame).front(), "Blur pass bloom1 RTT");
    main = passLabelled(*frame, "Main Render Encoder");
    ASSERT_TRUE(main);
    EXPECT_EQ(count(*frame, *main, CallKind::DrawIndexedPrimitives), 2u);  // room 1 and the vignette
    // The cache now holds one blur pass for each room shown, 2 after two rooms.
    EXPECT_EQ(r->blurredPassesCache.size(), 2u);
}

// Adds a draw whose shader the brutalism table lacks; loading still succeeds and the first frame
// must exit.
TEST_F(FurtherFrameTest, BrutalismRendererStopsAtAColorDraw) {
    auto scene = std::make_shared<brutalism::BrutalismScene>();
    // Color is added to the scene's shaders and to a new main-pass command, so the draw is reached
    // while the tree is drawn.
    auto color = std::make_shared<engine::Shader>("Color");
    scene->shaders.push_back(color);
    // One float3 position attribute at offset 0, with a stride of 12 bytes.
    engine::VertexAttributesDescriptor attribs(
        {engine::VertexAttribute(engine::AttributeType::VERTEX, 0, engine::VertexFormat::FLOAT3, 0)}, 12);
    auto state = std::make_shared<engine::DrawMeshState>(color, engine::BLENDING_NONE(), engine::DEPTH_TEST_ENABLED(),
                                                         engine::CullFace::BACK, attribs);
    // The draw uses the scene's first mesh and carries no uniform values.
    auto draw = std::make_shared<engine::DrawMeshCommand>(scene->meshes[0], engine::UniformList{}, state);
    scene->commands.push_back(std::make_shared<engine::MainPassCommand>(true, engine::CommandList{draw}));
    auto r = build<app::BrutalismRenderer>(scene, "brutalism");
    // The exit happens while the frame is being drawn, with kFatalExitStatus and the message
    // naming the shader.
    EXPECT_EXIT(view.draw(), ::testing::ExitedWithCode(app::kFatalExitStatus), "No uniform layout for shader Color");
}

// Draws two frames of the example scene, whose tree has no pass, and checks that nothing is
// recorded or presented.
TEST_F(FurtherFrameTest, ExampleTreeHasNoPassAndDrawsNothing) {
    auto scene = std::make_shared<example::ExampleScene>();
    auto r = build<app::ExampleRenderer>(scene, "example");
    view.draw();
    view.draw();
    const auto& frame = lastFrame(*r);
    // The last frame's command buffer still completes, with no passes, calls or presented
    // drawables.
    EXPECT_EQ(frame.status(), mtl::CommandBufferStatus::Completed);
    EXPECT_TRUE(frame.passes().empty());
    EXPECT_TRUE(frame.calls().empty());
    EXPECT_TRUE(frame.presentedDrawables().empty());
    EXPECT_EQ(view.presentedCount(), 0u);
    // Nothing drawn means no pipeline is built and no MSAA texture is made.
    EXPECT_TRUE(r->pipelinesCache.empty());
    EXPECT_FALSE(r->textureMsaa);
    // The scene is still driven: its frame time and viewport come from the renderer.
    EXPECT_GT(scene->lastFrameTime, 0.0);
    // The viewport matches the fixture view's 64 by 48 size.
    EXPECT_EQ(scene->viewportWidth, 64);
    EXPECT_EQ(scene->viewportHeight, 48);
}

// ---------------------------------------------------------------------------------------------
// The generated bundle

class GeneratedBundleTest : public further::FurtherRendererTest {
protected:
    // Keeps the previous bundle root, then points resources at the generated bundle and the shader
    // library at its shaders folder.
    GeneratedBundleTest() : previous_(app::BundleResources::root()) {
        app::BundleResources::setRoot(FURTHER_BUNDLE_DIR);
        mtl::setDefaultLibraryDirectory(std::string(FURTHER_BUNDLE_DIR) + "/shaders");
    }
    // Only the bundle root is restored here; the default library directory stays pointed at the
    // generated bundle.
    ~GeneratedBundleTest() override { app::BundleResources::setRoot(previous_); }

    // Every enabled or disabled draw reads whole vertices of its layout, and its indices stay
    // within the vertices (or, without a layout, within one texel row of its animation).
    void expectModelsFitTheirDraws(const app::SceneRenderer& r, const engine::CommandList& commands) {
        // Unlike expectDrawsFitTheTable, this walk keeps no visited set, so a shared command is
        // checked once for each place it appears.
        for (const auto& command : commands) {
            if (auto* group = dynamic_cast<const engine::GroupCommand*>(command.get())) {
                expectModelsFitTheirDraws(r, group->commands);
                continue;
            }
            auto* draw = dynamic_cast<const engine::DrawMeshCommand*>(command.get());
            // Draws without a mesh are skipped.
            if (!draw || !draw->mesh) continue;
            // The model is found by the mesh id; at() throws if no model has that id.
            const app::FullModel& model = r.models.at(std::size_t(draw->mesh->id));
            ASSERT_TRUE(model.indexBuffer) << model.filename;
            std::size_t vertices = 0;
            // With a vertex layout the vertex count is the buffer length over the stride: for
            // example 1200 bytes at a 12-byte stride gives 100 vertices, so every index must be
            // below 100. A length that is not a multiple of the stride fails.
            if (draw->state->vertexAttributes) {
                const std::size_t stride = std::size_t(draw->state->vertexAttributes->stride());
                ASSERT_TRUE(model.vertexBuffer) << model.filename;
                EXPECT_EQ(model.vertexBuffer->length() % stride, 0u) << model.filename;
                vertices = model.vertexBuffer->length() / stride;
            } else {
                // Without a layout the third uniform must be the animation width, and its first
                // value is taken as the vertex count: with a width of 133, indices must stay below
                // 133.
                const auto* width = dynamic_cast<const engine::UniformIntValue*>(draw->uniforms.at(2).get());
                ASSERT_TRUE(width) << model.filename;
                vertices = std::size_t(width->value->at(0));
            }
            // Indices are read as 16-bit little-endian pairs, keeping the highest.
            std::uint16_t highest = 0;
            const auto* bytes = static_cast<const std::uint8_t*>(model.indexBuffer->contents());
            for (std::size_t i = 0; i + 1 < model.indexBuffer->length(); i += 2)
                highest = std::max<std::uint16_t>(highest, std::uint16_t(bytes[i] | bytes[i + 1] << 8));
            EXPECT_LT(highest, vertices) << model.filename;
            // Three 2-byte indices make a triangle, so the index buffer length must be a multiple
            // of 6.
            EXPECT_EQ(model.indexBuffer->length() % 6, 0u) << model.filename << ": whole triangles";
        }
    }

private:
    // Root in effect before the fixture was built, put back by the destructor.
    std::filesystem::path previous_;
};

// Loads each scene from the generated bundle, draws one frame, and checks its models against its
// draws.
TEST_F(GeneratedBundleTest, EverySceneLoadsWithAllItsShaderFunctionsAndDrawsAFrame) {
    struct Case {
        std::shared_ptr<engine::Scene> scene;
        const char* root;
        // Each maker captures the fixture by reference and builds its renderer on the shared view.
        std::function<std::unique_ptr<app::SceneRenderer>(std::shared_ptr<engine::Scene>)> make;
    } cases[] = {
        {std::make_shared<arctic::ArcticScene>(), "arctic",
         [&](auto s) { return fixtures::makeRenderer<app::ArcticRenderer>(view, s, "arctic"); }},
        {std::make_shared<brutalism::BrutalismScene>(), "brutalism",
         [&](auto s) { return fixtures::makeRenderer<app::BrutalismRenderer>(view, s, "brutalism"); }},
        {std::make_shared<example::ExampleScene>(), "example",
         [&](auto s) { return fixtures::makeRenderer<app::ExampleRenderer>(view, s, "example"); }},
    };
    for (const auto& c : cases) {
        // Tags each failure with the scene's root name.
        SCOPED_TRACE(c.root);
        auto r = c.make(c.scene);
        for (const auto& slot : r->shaders) EXPECT_TRUE(slot.has_value());
        // Loading must also have built the vignette pipeline with depth.
        EXPECT_TRUE(r->vignettePipelineStateWithDepth.has_value());
        // A frame writes the animation widths the index check reads.
        view.draw();
        EXPECT_TRUE(lastFrame(*r).errors().empty());
        // The model check runs after the frame has been drawn.
        expectModelsFitTheirDraws(*r, c.scene->commands);
    }
}

}  // namespace
