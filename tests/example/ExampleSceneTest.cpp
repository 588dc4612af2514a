/*
 * Checks what ExampleScene builds on construction and what animate and updateTimers write.
 * Construction must load the meshes, textures and shaders in order, build a command tree whose
 * draws share mesh and uniform objects with the scene's lists, and set the constants and cameras.
 * Per frame, the tests pin the uniform values and require that steady frames allocate nothing. The
 * fixture selects Metal and a 1280x720 viewport before each test. Helpers cast commands and
 * uniforms to concrete types and walk groups recursively, so expectations can reach nested draws.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "AllocCounter.h"
#include "engine/math/Matrix.h"
#include "example/Cameras.h"
#include "example/ExampleScene.h"
#include "example/InteractiveCameraPositionPair.h"
#include "example/Timers.h"

namespace example {
namespace {

using engine::Command;
using engine::CommandType;
using engine::DrawTransformedMeshCommand;
using engine::GroupCommand;

// Casts to the expected command class and records a test failure when the command is of another
// class.
template <typename T>
std::shared_ptr<T> as(const std::shared_ptr<Command>& command) {
    auto cast = std::dynamic_pointer_cast<T>(command);
    EXPECT_TRUE(cast) << "unexpected command class";
    return cast;
}

// Reads the float vector of a uniform taken to be a UniformFloatValue; the static cast checks no
// type.
const std::vector<float>& floatsOf(const std::shared_ptr<engine::UniformValue>& u) {
    return *std::static_pointer_cast<engine::UniformFloatValue>(u)->value;
}

// Depth-first over groups: true when a RenderPassCommand appears at any nesting level.
bool hasPass(const engine::CommandList& list) {
    for (const auto& c : list) {
        if (std::dynamic_pointer_cast<engine::RenderPassCommand>(c)) return true;
        if (auto g = std::dynamic_pointer_cast<GroupCommand>(c); g && hasPass(g->commands)) return true;
    }
    return false;
}

class ExampleSceneTest : public ::testing::Test {
protected:
    // Metal selects the 0..1 depth terms, and the viewport is landscape, so the 35 degree
    // landscape angle applies.
    void SetUp() override {
        scene.backendMode = engine::BackendMode::METAL;
        scene.updateViewportSize(1280, 720);
    }
    std::shared_ptr<GroupCommand> group(std::size_t i) { return as<GroupCommand>(scene.commands.at(i)); }

    ExampleScene scene;
};

// Fourteen meshes with empty names and no attribute override; the tree test uses indices into this
// list.
TEST_F(ExampleSceneTest, ResourcesInLoadOrder) {
    const char* files[] = {"mountains_bright", "mountains_dark", "center_rock_bright", "center_rock_dark",
                           "ground_1",         "ground_2",       "hills",              "water",
                           "water_highlights", "static",         "Alpaca-Idle",        "sun",
                           "sun_small",        "stars"};
    ASSERT_EQ(scene.meshes.size(), std::size(files));
    for (std::size_t i = 0; i < scene.meshes.size(); ++i) {
        EXPECT_EQ(scene.meshes[i]->fileName, files[i]);
        EXPECT_EQ(scene.meshes[i]->name, "");
        EXPECT_FALSE(scene.meshes[i]->attributes.has_value());
    }
    // Textures and shaders must be the very objects the named fields hold, in this order.
    ASSERT_EQ(scene.textures.size(), 2u);
    EXPECT_EQ(scene.textures[0], scene.texStatic);
    EXPECT_EQ(scene.texStatic->format, engine::TextureFormat::ASTC);
    EXPECT_EQ(scene.texStatic->mipmaps, 9);
    EXPECT_EQ(scene.textures[1], scene.texFp16);
    EXPECT_EQ(scene.texFp16->name, "testfp16");
    EXPECT_EQ(scene.texFp16->fileName, "Alpaca/Eating/animal.rgba.fp16");
    EXPECT_EQ(scene.texFp16->format, engine::TextureFormat::RGBA16F);
    EXPECT_EQ(scene.texFp16->width, 362);
    EXPECT_EQ(scene.texFp16->height, 19);
    EXPECT_EQ(scene.texFp16->minFilter, engine::TextureFiltering::NEAREST);
    const char* shaders[] = {"Color", "Diffuse", "ColorAnimatedTextureChunked", "Water"};
    ASSERT_EQ(scene.shaders.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(scene.shaders[i]->name, shaders[i]);
}

// Thirteen top-level commands; each group's child count is checked, and every command starts
// enabled.
TEST_F(ExampleSceneTest, AFlatTreeWithoutPasses) {
    struct Entry {
        CommandType type;
        const char* name;
        std::size_t children;
    };
    const Entry entries[] = {
        {CommandType::NOOP, "", 0},           {CommandType::GROUP, "", 2},         {CommandType::DRAW_MESH, "", 0},
        {CommandType::GROUP, "hill", 2},      {CommandType::GROUP, "grounds", 3},  {CommandType::GROUP, "mountains", 2},
        {CommandType::GROUP, "water", 2},     {CommandType::GROUP, "birds", 0},    {CommandType::GROUP, "clouds", 0},
        {CommandType::GROUP, "sky objects", 3}, {CommandType::GROUP, "shooting stars", 0},
        {CommandType::DRAW_MESH, "", 0},      {CommandType::VIGNETTE, "", 0},
    };
    ASSERT_EQ(scene.commands.size(), std::size(entries));
    for (std::size_t i = 0; i < scene.commands.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& c = scene.commands[i];
        EXPECT_EQ(c->type(), entries[i].type);
        EXPECT_EQ(c->name, entries[i].name);
        EXPECT_TRUE(c->enabled);
        if (auto g = std::dynamic_pointer_cast<GroupCommand>(c)) {
            EXPECT_EQ(g->commands.size(), entries[i].children);
        }
    }
    // A renderer that draws only inside passes draws nothing of this tree.
    EXPECT_FALSE(hasPass(scene.commands));

    // Transformed draws refer to the very mesh objects of the list, all through one transform.
    const std::pair<std::size_t, std::vector<std::size_t>> meshesOf[] = {
        {3, {2, 3}}, {4, {4, 6, 5}}, {5, {0, 1}}, {6, {7, 8}}, {9, {11, 12, 13}}};
    // Group 3 is the hill group; its first draw's transform is the one every other listed draw is
    // compared with.
    const auto transform = as<DrawTransformedMeshCommand>(group(3)->commands[0])->transform;
    // Each entry pairs a top-level index with mesh-list indices in child order; the grounds draw
    // meshes 4, 6, 5, not in list order.
    for (const auto& [index, meshIndices] : meshesOf)
        for (std::size_t k = 0; k < meshIndices.size(); ++k) {
            const auto draw = as<DrawTransformedMeshCommand>(group(index)->commands.at(k));
            EXPECT_EQ(draw->mesh, scene.meshes[meshIndices[k]]);
            EXPECT_EQ(draw->transform, transform);
            EXPECT_TRUE(draw->hints->empty());
        }
    const auto sky = group(9);
    // Of the three sky objects only the second, sun_small by the mesh mapping, is enabled; all
    // three share uniformsSkyObjects.
    EXPECT_FALSE(sky->commands[0]->enabled);
    EXPECT_TRUE(sky->commands[1]->enabled);
    EXPECT_FALSE(sky->commands[2]->enabled);
    for (const auto& c : sky->commands) EXPECT_EQ(as<DrawTransformedMeshCommand>(c)->uniforms, scene.uniformsSkyObjects);

    const auto water = group(6);
    const auto waterDraw = as<DrawTransformedMeshCommand>(water->commands[0]);
    const auto highlights = as<DrawTransformedMeshCommand>(water->commands[1]);
    // The water body uses the Color shader without depth writes, while the highlights use the
    // Water shader with their own uniforms.
    EXPECT_EQ(waterDraw->state->shader->name, "Color");
    EXPECT_EQ(waterDraw->state->depthMode, engine::DEPTH_NO_WRITE());
    EXPECT_EQ(highlights->state->shader->name, "Water");
    EXPECT_EQ(highlights->uniforms, scene.uniformsWaterHighlights);

    // The animal draw is untransformed and has no vertex attribute override, while the diffuse
    // test mesh carries attributes with stride 20.
    const auto animal = as<engine::DrawMeshCommand>(scene.commands[2]);
    EXPECT_EQ(animal->mesh, scene.meshes[10]);
    EXPECT_FALSE(animal->state->vertexAttributes.has_value());
    EXPECT_EQ(animal->uniforms, scene.uniformsAnimated);
    const auto test = as<engine::DrawMeshCommand>(scene.commands[11]);
    EXPECT_EQ(test->state->vertexAttributes->stride(), 20);
    EXPECT_EQ(test->uniforms, scene.uniformsDiffuseTest);
    const auto vignette = as<engine::VignetteCommand>(scene.commands[12]);
    EXPECT_EQ(vignette->color0, engine::Vec4(0.5f, 0.5f, 0.5f, 1.0f));
}

// A second scene gets the same clear command pointer, held by ExampleScene::companion(), so a
// change to it reaches every scene.
TEST_F(ExampleSceneTest, ScenesShareTheCompanionsClearCommand) {
    ExampleScene other;
    const auto clear = as<GroupCommand>(scene.commands[1])->commands.at(0);
    EXPECT_EQ(clear, as<GroupCommand>(other.commands[1])->commands.at(0));
    EXPECT_EQ(clear, ExampleScene::companion().commandClearColor);
    EXPECT_EQ(clear->name, "clear color");
    EXPECT_EQ(as<engine::ClearColorCommand>(clear)->color, engine::Vec4(143.0f / 256, 194.0f / 256, 225.0f / 256, 1.0f));
}

// Pins the constants and the starting camera: the first of seven pairs, whose position and
// rotation start the interpolator. Only the first and last pairs are not interactive.
TEST_F(ExampleSceneTest, FieldsAfterConstruction) {
    EXPECT_EQ(scene.FOV_LANDSCAPE, 35.0f);
    EXPECT_EQ(scene.FOV_PORTRAIT, 60.0f);
    EXPECT_EQ(scene.Z_NEAR, 50.0f);
    EXPECT_EQ(scene.Z_FAR, 10000.0f);
    EXPECT_EQ(scene.cameraAnimator.minDurationCoefficient(), 2.0f);
    const auto& cameras = Cameras::instance().CAMERAS;
    ASSERT_EQ(cameras.size(), 7u);
    EXPECT_EQ(scene.cameraAnimator.currentCameraPair(), cameras[0]);
    EXPECT_EQ(scene.cameraAnimator.positionInterpolator()->cameraPosition(), engine::Vec3(4.84f, -644.785f, -25.362f));
    EXPECT_EQ(scene.cameraAnimator.positionInterpolator()->cameraRotation(), engine::Vec3(4.673f, -1.741f, 4.447f));
    const bool interactive[] = {false, true, true, true, true, true, false};
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        const auto pair = std::dynamic_pointer_cast<InteractiveCameraPositionPair>(cameras[i]);
        ASSERT_TRUE(pair);
        EXPECT_EQ(pair->interactive, interactive[i]);
        EXPECT_EQ(pair->name, "");
    }
    // Every Timers key is present and at 0 before any frame.
    for (Timers key : engine::entries<Timers>()) EXPECT_EQ(scene.timers.get(key), 0.0f);
    EXPECT_EQ(scene.map8.at(-1), "zz");
    EXPECT_EQ(*scene.arr4[2], 1.0f);
    EXPECT_NE(scene.arr2[0], scene.arr2[1]);
    EXPECT_EQ(scene.animationAnimal.textureHeight(), 19);
}

TEST_F(ExampleSceneTest, TheAnimalPlaysForwardThenBackThenRests) {
    struct Case {
        float timer;
        float p;  // the fraction of the way through the 18 frames
    };
    // a = timer x 1.1; p = a, or 1 - a past half way, and 0 once a reaches 1.
    const Case cases[] = {{0.0f, 0.0f}, {0.25f, 0.275f}, {0.4f, 0.44f}, {0.5f, 0.45f}, {0.95f, 0.0f}};
    // Gives the scene a frame time; each case then overwrites the AnimalAnimation phase with set
    // before calling animate.
    scene.updateTimers(1000.0);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.timer);
        scene.timers.set(Timers::AnimalAnimation, k.timer);
        scene.animate();
        // Uniform 5 holds the texture width, half a texel across, the row coordinate and 1.
        const auto& row = floatsOf(scene.uniformsAnimated.at(5));
        EXPECT_EQ(row[0], 362.0f);
        EXPECT_EQ(row[1], 0.5f / 362.0f);
        // Worked: timer 0.5 gives a = 0.55, past half, so p = 0.45; timer 0.95 gives 1.045, capped
        // at 1, so p = 0.
        EXPECT_NEAR(row[2], 0.5f / 19.0f + k.p * 2.0f * (1.0f / 19.0f) * 17.0f, 1e-6f);
        // Bit for bit: the phase a x 1.1 in single precision, the product formed left to right.
        const float e = std::min(k.timer * 1.1f, 1.0f);
        const float p = e < 0.5f ? e : 1.0f - e;
        EXPECT_EQ(row[2], scene.animationAnimal.texelHalfHeight() + p * 2.0f * (1.0f / 19.0f) * 17.0f);
        EXPECT_EQ(row[3], 1.0f);
    }
    // The other animated uniforms: the width as an integer, the height of one texel, a fixed
    // colour, and the fp16 texture object itself.
    EXPECT_EQ((*std::static_pointer_cast<engine::UniformIntValue>(scene.uniformsAnimated.at(2))->value)[0], 362);
    EXPECT_EQ(floatsOf(scene.uniformsAnimated.at(3))[0], 1.0f / 19.0f);
    EXPECT_EQ(floatsOf(scene.uniformsAnimated.at(1)), (std::vector<float>{0.1640625f, 0.1484375f, 0.1171875f, 1.0f}));
    EXPECT_EQ(std::static_pointer_cast<engine::UniformTextureValue>(scene.uniformsAnimated.at(4))->value, scene.texFp16);
}

// A water phase of 0.5 becomes 0.5 x 2 pi = pi in the highlights uniform.
TEST_F(ExampleSceneTest, WaterPhaseAndMatrices) {
    scene.updateTimers(1000.0);
    scene.timers.set(Timers::Water, 0.5f);
    scene.animate();
    EXPECT_EQ(floatsOf(scene.uniformsWaterHighlights.at(2))[0], 3.1415927f);

    // The test mesh: projection x view x a uniform scale of 8, written by the scene itself.
    std::array<float, 16> model{};
    engine::Matrix::setIdentityM(model, 0);
    engine::Matrix::scaleM(model, 0, 8.0f, 8.0f, 8.0f);
    std::array<float, 16> expected{};
    engine::Matrix::multiplyMM(expected, 0, scene.matView, 0, model, 0);
    engine::Matrix::multiplyMM(expected, 0, scene.matProjection, 0, expected, 0);
    const auto& test = floatsOf(scene.uniformsDiffuseTest.at(0));
    EXPECT_TRUE(std::equal(test.begin(), test.end(), expected.begin()));

    // The transformed draws get projection x view from the identity transform.
    std::array<float, 16> pv{};
    engine::Matrix::multiplyMM(pv, 0, scene.matProjection, 0, scene.matView, 0);
    const auto& ground = floatsOf(scene.uniformsGround1.at(0));
    EXPECT_TRUE(std::equal(ground.begin(), ground.end(), pv.begin()));
    // The sky objects and the dark mountains both draw through the shared transform, so their MVP
    // values are equal.
    EXPECT_EQ(floatsOf(scene.uniformsSkyObjects.at(0)), floatsOf(scene.uniformsMountainsDark.at(0)));
}

// Two frames run first so that work done on first use is finished before counting; the next ten
// frames, 16 ms apart, must allocate nothing.
TEST_F(ExampleSceneTest, ASteadyFrameAllocatesNothing) {
    scene.updateTimers(1000.0);
    scene.updateTimers(1016.0);
    alloc_counter::Scope scope;
    for (int i = 0; i < 10; ++i) scene.updateTimers(1032.0 + 16.0 * i);
    EXPECT_EQ(scope.allocations(), 0u);
}

}  // namespace
}  // namespace example
