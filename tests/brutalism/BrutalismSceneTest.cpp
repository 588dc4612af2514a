/*
 * Checks a scene that builds a fixed command tree with two rooms, bloom passes, a blurred
 * alternative and overlays, and then rewires that tree from settings, frame times and room or
 * camera switches. The Tree helper walks the scene's command list by fixed indices to reach each
 * node the way the renderer does. Tests then read those shared nodes or change them directly. The
 * fixture seeds the random generator, sets the Metal backend and a 1920x1080 viewport before each
 * test, and clears any scripted generator afterwards. Tests that need other starting conditions
 * build a fresh scene with its own Tree. Random room and camera choices are fixed by scripting the
 * generator.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "AllocCounter.h"
#include "brutalism/BrutalismScene.h"
#include "brutalism/Cameras.h"
#include "brutalism/Timers.h"
#include "engine/common/Errors.h"
#include "engine/common/Random.h"
#include "engine/math/Matrix.h"

namespace brutalism {
namespace {

using engine::BlurredPassCommand;
using engine::Command;
using engine::CommandList;
using engine::DrawTransformedMeshCommand;
using engine::GroupCommand;

// Downcasts a command to the class the tree layout expects. On a mismatch it records a non-fatal
// failure and returns an empty pointer. Callers dereference the result at once, so a changed tree
// layout first shows up as this message.
template <typename T>
std::shared_ptr<T> as(const std::shared_ptr<Command>& command) {
    auto cast = std::dynamic_pointer_cast<T>(command);
    EXPECT_TRUE(cast) << "unexpected command class";
    return cast;
}

// Assumes uniform slot 1 of a draw holds its texture, while slot 0 holds the MVP matrix
// (indexUniformMvp is 0 in the draw test). at(1) throws if a draw has fewer than two uniforms, but
// the static cast checks nothing.
std::string textureOf(const DrawTransformedMeshCommand& draw) {
    return std::static_pointer_cast<engine::UniformTextureValue>(draw.uniforms.at(1))->value->fileName;
}

// The private parts of the tree, found where the renderer finds them.
struct Tree {
    // Members initialise in declaration order, not in the order of this list. Each one here reads
    // only members declared above it: passBloom1 goes through groupMain, groupClear through
    // mainPass, clearColor through groupClear. Reordering the declarations below would dereference
    // a still-empty pointer. Layout: commands[0] holds bloom1, bloom2 and the main pass;
    // commands[1] holds the blurred-main pass and its main pass. The main pass lists clear, room1,
    // room2, draw bloom, vignette and clock.
    explicit Tree(const BrutalismScene& scene)
        : groupMain(as<GroupCommand>(scene.commands.at(0))),
          groupBlurred(as<GroupCommand>(scene.commands.at(1))),
          passBloom1(as<BlurredPassCommand>(groupMain->commands.at(0))),
          passBloom2(as<BlurredPassCommand>(groupMain->commands.at(1))),
          mainPass(as<engine::MainPassCommand>(groupMain->commands.at(2))),
          passBlurredMain(as<BlurredPassCommand>(groupBlurred->commands.at(0))),
          blurredMainPass(as<engine::MainPassCommand>(groupBlurred->commands.at(1))),
          groupClear(as<GroupCommand>(mainPass->commands.at(0))),
          groupRoom1(as<GroupCommand>(mainPass->commands.at(1))),
          groupRoom2(as<GroupCommand>(mainPass->commands.at(2))),
          drawBloom(as<engine::DrawBlurredCommand>(mainPass->commands.at(3))),
          vignette(as<engine::VignetteCommand>(mainPass->commands.at(4))),
          clock(as<DrawClockCommand>(mainPass->commands.at(5))),
          clearColor(as<engine::ClearColorCommand>(groupClear->commands.at(0))) {}
    // These are the scene's own nodes, not copies, so a test that sets a flag through them changes
    // what the scene draws and what later scene calls see.
    std::shared_ptr<GroupCommand> groupMain, groupBlurred;
    std::shared_ptr<BlurredPassCommand> passBloom1, passBloom2;
    std::shared_ptr<engine::MainPassCommand> mainPass;
    std::shared_ptr<BlurredPassCommand> passBlurredMain;
    std::shared_ptr<engine::MainPassCommand> blurredMainPass;
    std::shared_ptr<GroupCommand> groupClear, groupRoom1, groupRoom2;
    std::shared_ptr<engine::DrawBlurredCommand> drawBloom;
    std::shared_ptr<engine::VignetteCommand> vignette;
    std::shared_ptr<DrawClockCommand> clock;
    std::shared_ptr<engine::ClearColorCommand> clearColor;

    // Any n other than 1 selects room 2. The reference stays valid while the group keeps the draw
    // in its command list.
    DrawTransformedMeshCommand& room(int n, std::size_t i) const {
        return *as<DrawTransformedMeshCommand>((n == 1 ? groupRoom1 : groupRoom2)->commands.at(i));
    }
    // A room counts as shown only when its draw group and its bloom pass are both on and the other
    // room's are both off. A mixed state, such as the group off with the bloom still on, counts as
    // neither room.
    bool showsRoom1() const { return groupRoom1->enabled && passBloom1->enabled && !groupRoom2->enabled && !passBloom2->enabled; }
    bool showsRoom2() const { return groupRoom2->enabled && passBloom2->enabled && !groupRoom1->enabled && !passBloom1->enabled; }
};

// The camera pair lists per room, index 0 for room 1 and index 1 for room 2. The construction test
// pins their sizes at 4 and 9.
const auto& room1Cameras() { return Cameras::instance().CAMERAS[0]; }
const auto& room2Cameras() { return Cameras::instance().CAMERAS[1]; }

// Compares pointers, not camera contents, so it finds the very pair object the animator holds. It
// returns -1 when the pair is not in the list.
std::ptrdiff_t indexIn(const std::vector<std::shared_ptr<engine::CameraPositionPair>>& list,
                       const std::shared_ptr<engine::CameraPositionPair>& pair) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == pair) return static_cast<std::ptrdiff_t>(i);
    return -1;
}

class BrutalismSceneTest : public ::testing::Test {
protected:
    // The viewport is set before any frame runs, so the first updateTimers already has a
    // projection size.
    void SetUp() override {
        engine::seedRandom(11);
        scene.backendMode = engine::BackendMode::METAL;
        scene.updateViewportSize(1920, 1080);
    }
    // Clears the scripted generator so a lambda from one test never answers draws in the next.
    void TearDown() override { engine::scriptRandom(nullptr); }

    // scene is declared before tree, so it is fully built when the Tree initialiser walks its
    // commands.
    BrutalismScene scene;
    Tree tree{scene};
};

// A freshly built scene shows room 2 on its first pair and is already animating. No camera timer
// exists before the first frame, so Timers::get throws EngineError.
TEST_F(BrutalismSceneTest, ConstructionShowsRoomTwo) {
    ASSERT_EQ(scene.commands.size(), 2u);
    EXPECT_TRUE(tree.groupMain->enabled);
    EXPECT_TRUE(tree.groupBlurred->enabled);
    EXPECT_TRUE(tree.showsRoom2());
    EXPECT_EQ(tree.groupRoom1->name, "room1");
    EXPECT_EQ(tree.groupRoom2->name, "room2");
    EXPECT_EQ(scene.cameraAnimator.currentCameraPair(), room2Cameras()[0]);
    EXPECT_EQ(scene.cameraAnimator.state(), engine::CameraState::ANIMATING);
    const auto& interpolator = *scene.cameraAnimator.positionInterpolator();
    EXPECT_EQ(interpolator.cameraPosition(), engine::Vec3(-842.0926f, -846.5076f, 129.98555f));
    EXPECT_EQ(interpolator.cameraRotation(), engine::Vec3(-674.4083f, 775.07825f, 47.71223f));
    EXPECT_EQ(scene.FOV_LANDSCAPE, 85.0f);
    EXPECT_EQ(scene.FOV_PORTRAIT, 100.0f);
    EXPECT_EQ(scene.Z_FAR, 10000.0f);
    EXPECT_THROW(scene.timers.get(Timers::Camera), engine::EngineError);
    EXPECT_EQ(room1Cameras().size(), 4u);
    EXPECT_EQ(room2Cameras().size(), 9u);
    EXPECT_EQ(room1Cameras()[3]->end.rotation, engine::Vec3(1337.5438f, -802.4769f, 725.81354f));
    EXPECT_EQ(room2Cameras()[5]->start.position, engine::Vec3(1280.2383f, 0.00817871f, 765.05676f));
}

TEST_F(BrutalismSceneTest, ResourcesInLoadOrder) {
    const char* meshFiles[] = {"room1", "room2-optimized0", "room2-optimized1", "room2-optimized2"};
    // Every mesh shares one layout: three half floats of position take bytes 0 to 5, so the
    // two-half UV starts at offset 6.
    ASSERT_EQ(scene.meshes.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(scene.meshes[i]->name, "");
        EXPECT_EQ(scene.meshes[i]->fileName, meshFiles[i]);
        EXPECT_EQ(scene.meshes[i]->attributes->toString(),
                  "MeshAttributes(attributes=[MeshAttribute(type=VERTEX, format=HALF3, offset=0), "
                  "MeshAttribute(type=UV0, format=HALF2, offset=6)], stride=12)");
    }
    using F = engine::TextureFiltering;
    using W = engine::TextureWrapping;
    struct Case {
        const char* name;
        std::int32_t mipmaps;
        F filter;
        W wrapping;
        std::int32_t anisotropy;
    };
    // Only the first two textures are mipmapped and anisotropic, and only room20 clamps at the
    // edges. Each texture's name equals its file name.
    const Case textures[] = {{"room1", 11, F::LINEAR_MIPMAP_LINEAR, W::REPEAT, 3},
                             {"room20", 12, F::LINEAR_MIPMAP_LINEAR, W::CLAMP_TO_EDGE, 3},
                             {"room21", 0, F::LINEAR, W::REPEAT, 0},
                             {"room22", 0, F::LINEAR, W::REPEAT, 0}};
    ASSERT_EQ(scene.textures.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const engine::Texture& t = *scene.textures[i];
        EXPECT_EQ(t.name, textures[i].name);
        EXPECT_EQ(t.fileName, textures[i].name);
        EXPECT_EQ(t.type, engine::TextureType::TEX_2D);
        EXPECT_EQ(t.format, engine::TextureFormat::ASTC);
        EXPECT_EQ(t.mipmaps, textures[i].mipmaps);
        EXPECT_EQ(t.minFilter, textures[i].filter);
        EXPECT_EQ(t.magFilter, textures[i].filter);
        EXPECT_EQ(t.wrapping, textures[i].wrapping);
        EXPECT_EQ(t.anisotropy, textures[i].anisotropy);
    }
    ASSERT_EQ(scene.shaders.size(), 1u);
    EXPECT_EQ(scene.shaders[0]->name, "Diffuse");
    EXPECT_EQ(scene.shaders[0]->id, -1);
}

// The same node objects appear in several passes. The clear group is in every pass, and the
// blurred-main pass lists both room groups and the vignette. A flag set on one of these nodes
// therefore applies in every pass that lists it.
TEST_F(BrutalismSceneTest, TreeSharesCommandsBetweenPasses) {
    ASSERT_EQ(tree.passBloom1->commands.size(), 2u);
    ASSERT_EQ(tree.passBloom2->commands.size(), 2u);
    EXPECT_EQ(tree.passBloom1->commands[0], tree.groupClear);
    const auto room1Blurred = as<GroupCommand>(tree.passBloom1->commands.at(1));
    const auto room2Blurred = as<GroupCommand>(tree.passBloom2->commands.at(1));
    EXPECT_EQ(room1Blurred->name, "room1-blurred");
    EXPECT_EQ(room2Blurred->name, "room2-blurred");
    EXPECT_EQ(tree.passBloom2->commands.at(0), tree.groupClear);
    // CommandList equality compares the shared pointers, so this checks object identity and order,
    // not just equal contents.
    EXPECT_EQ(tree.passBlurredMain->commands,
              (CommandList{tree.groupClear, tree.groupRoom1, tree.groupRoom2, tree.vignette}));
    EXPECT_EQ(tree.blurredMainPass->commands.at(0), tree.groupClear);

    struct Pass {
        const BlurredPassCommand& pass;
        const char* name;
        bool enabled;
        std::int32_t minSize;
        float brightness;
        engine::BlurSize size;
        std::int32_t id;
    };
    // Only bloom2 starts enabled, matching room 2 being shown. The two room blooms use kernel 5 at
    // minimum size 170, while the blurred-main pass uses kernel 3 at size 200 and brightness 0.93.
    const Pass passes[] = {{*tree.passBloom1, "bloom1", false, 170, 1.0f, engine::BlurSize::KERNEL_5, 0},
                           {*tree.passBloom2, "bloom2", true, 170, 1.0f, engine::BlurSize::KERNEL_5, 1},
                           {*tree.passBlurredMain, "blurred-main", true, 200, 0.93f, engine::BlurSize::KERNEL_3, 2}};
    for (const Pass& p : passes) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.pass.name, p.name);
        EXPECT_EQ(p.pass.enabled, p.enabled);
        EXPECT_EQ(p.pass.minSize, p.minSize);
        EXPECT_EQ(p.pass.brightness, p.brightness);
        EXPECT_EQ(p.pass.blurSize, p.size);
        EXPECT_EQ(p.pass.id, p.id);
        EXPECT_FALSE(p.pass.additionalBlur);
    }

    EXPECT_EQ(tree.drawBloom->name, "draw bloom");
    // The bloom overlay adds colour with ONE/ONE blending on the main pass. The copy inside the
    // blurred main pass draws with no blending.
    EXPECT_NE(tree.drawBloom->blending, engine::BLENDING_NONE());
    EXPECT_TRUE(tree.drawBloom->blending->enabled);
    EXPECT_FALSE(tree.drawBloom->blending->isSeparateAlpha);
    EXPECT_EQ(tree.drawBloom->blending->sourceFactorColor, engine::BlendingFactor::ONE);
    EXPECT_EQ(tree.drawBloom->blending->destinationFactorColor, engine::BlendingFactor::ONE);
    EXPECT_EQ(as<engine::DrawBlurredCommand>(tree.blurredMainPass->commands.at(1))->blending, engine::BLENDING_NONE());
    EXPECT_EQ(tree.clock->type(), engine::CommandType::CUSTOM);
    EXPECT_EQ(tree.vignette->color0, engine::Vec4(0.4f, 0.4f, 0.4f, 1.0f));
    EXPECT_EQ(tree.clearColor->name, "clear color");
}

// Each draw is checked for mesh, texture, the one shared pipeline state, two uniforms with MVP at
// slot 0, and its hint list. The first draw of each room shares a single hint list object. Every
// other draw owns a separate list holding VRS 4x4.
TEST_F(BrutalismSceneTest, DrawsTexturesAndHints) {
    const auto room1Blurred = as<GroupCommand>(tree.passBloom1->commands.at(1));
    const auto room2Blurred = as<GroupCommand>(tree.passBloom2->commands.at(1));
    struct Case {
        std::shared_ptr<GroupCommand> group;
        std::size_t index;
        const char* mesh;
        const char* texture;
        bool sharedHints;
    };
    const Case cases[] = {
        {tree.groupRoom1, 0, "room1", "room1", true},
        {room1Blurred, 0, "room1", "room21", false},
        {tree.groupRoom2, 0, "room2-optimized0", "room20", true},
        {tree.groupRoom2, 1, "room2-optimized1", "room21", false},
        {tree.groupRoom2, 2, "room2-optimized2", "room22", false},
        {room2Blurred, 0, "room2-optimized0", "room21", false},
        {room2Blurred, 1, "room2-optimized1", "room21", false},
        {room2Blurred, 2, "room2-optimized2", "room22", false},
    };
    // This copies the pointer, so sharedHints is the same list object the rooms' first draws hold,
    // and the edit further down reaches them.
    const auto sharedHints = tree.room(1, 0).hints;
    const auto state = tree.room(1, 0).state;
    EXPECT_EQ(state->vertexAttributes->toString(),
              "VertexAttributesDescriptor(attributes=[VertexAttribute(type=VERTEX, index=0, format=HALF3, offset=0), "
              "VertexAttribute(type=UV0, index=1, format=HALF2, offset=6)], stride=12)");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mesh + std::string(" / ") + k.texture);
        const auto draw = as<DrawTransformedMeshCommand>(k.group->commands.at(k.index));
        EXPECT_EQ(draw->mesh->fileName, k.mesh);
        EXPECT_EQ(textureOf(*draw), k.texture);
        EXPECT_EQ(draw->state, state);
        EXPECT_EQ(draw->uniforms.size(), 2u);
        EXPECT_EQ(draw->indexUniformMvp, 0);
        if (k.sharedHints) {
            EXPECT_EQ(draw->hints, sharedHints);
        } else {
            EXPECT_NE(draw->hints, sharedHints);
            EXPECT_EQ(*draw->hints, engine::HintList{engine::HINT_VRS_4X4()});
        }
    }
    // The room transforms are shared within a room only.
    EXPECT_EQ(tree.room(1, 0).transform, as<DrawTransformedMeshCommand>(room1Blurred->commands[0])->transform);
    EXPECT_EQ(tree.room(2, 0).transform, tree.room(2, 2).transform);
    EXPECT_NE(tree.room(1, 0).transform, tree.room(2, 0).transform);
    // A change of the shared list's element reaches both rooms' first draw and no other draw.
    (*sharedHints)[0] = engine::HINT_VRS_4X2();
    // Room 2's first draw sees the edit because it holds the same list as room 1's first draw. Its
    // second draw keeps 4x4 because its list is a different object.
    EXPECT_EQ(tree.room(2, 0).hints->at(0), engine::HINT_VRS_4X2());
    EXPECT_EQ(tree.room(2, 1).hints->at(0), engine::HINT_VRS_4X4());
}

// The first frame writes the default settings into the tree. The blurred group turns off, both
// blooms use kernel 5, the shared hint becomes VRS none, the vignette is on, the clock is off and
// the clear colour is white. lastFrameTime stores the frame's time.
TEST_F(BrutalismSceneTest, TheFirstFrameAppliesTheDefaultSettings) {
    scene.updateTimers(1000.0);
    EXPECT_TRUE(tree.groupMain->enabled);
    EXPECT_FALSE(tree.groupBlurred->enabled);
    EXPECT_EQ(tree.passBloom1->blurSize, engine::BlurSize::KERNEL_5);
    EXPECT_EQ(tree.passBloom2->blurSize, engine::BlurSize::KERNEL_5);
    EXPECT_EQ(tree.room(2, 0).hints->at(0), engine::HINT_VRS_NONE());
    EXPECT_TRUE(tree.vignette->enabled);
    EXPECT_FALSE(tree.clock->enabled);
    EXPECT_EQ(tree.clearColor->color, engine::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(scene.lastFrameTime, 1000.0);
}

// A setting changed between frames takes effect only on the next updateTimers call. Each case runs
// on a fresh scene with its own Tree so cases cannot affect one another. The first frame at 1000
// applies the defaults before the change is made.
TEST_F(BrutalismSceneTest, SettingsReachTheTreeOnTheNextFrame) {
    struct Case {
        const char* name;
        void (*apply)(BrutalismSettings&);
        void (*check)(const Tree&);
    };
    const Case cases[] = {
        {"blurred", [](BrutalismSettings& s) { s.blurred = true; },
         [](const Tree& t) {
             EXPECT_FALSE(t.groupMain->enabled);
             EXPECT_TRUE(t.groupBlurred->enabled);
             // Turning on the blurred mode swaps the top-level groups but keeps the room that was
             // shown.
             EXPECT_TRUE(t.showsRoom2());
         }},
        {"low quality", [](BrutalismSettings& s) { s.lowQuality = true; },
         [](const Tree& t) {
             EXPECT_EQ(t.passBloom1->blurSize, engine::BlurSize::KERNEL_3);
             EXPECT_EQ(t.passBloom2->blurSize, engine::BlurSize::KERNEL_3);
             EXPECT_EQ(t.passBlurredMain->blurSize, engine::BlurSize::KERNEL_3);
             EXPECT_EQ(t.room(1, 0).hints->at(0), engine::HINT_VRS_2X2());
             EXPECT_EQ(t.room(2, 0).hints->at(0), engine::HINT_VRS_2X2());
         }},
        {"no vignette", [](BrutalismSettings& s) { s.vignette = false; },
         [](const Tree& t) { EXPECT_FALSE(t.vignette->enabled); }},
        {"clock", [](BrutalismSettings& s) { s.clock = true; }, [](const Tree& t) { EXPECT_TRUE(t.clock->enabled); }},
        {"sepia", [](BrutalismSettings& s) { s.colorMode = engine::ColorMode::Sepia; },
         [](const Tree& t) { EXPECT_EQ(t.clearColor->color, engine::Vec4(0.74f, 0.55f, 0.3f, 1.0f)); }},
        {"grayscale", [](BrutalismSettings& s) { s.colorMode = engine::ColorMode::Grayscale; },
         [](const Tree& t) { EXPECT_EQ(t.clearColor->color, engine::Vec4(1.0f, 1.0f, 1.0f, 1.0f)); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        BrutalismScene fresh;
        Tree t(fresh);
        fresh.updateViewportSize(800, 600);
        fresh.updateTimers(1000.0);
        k.apply(*fresh.settings);
        fresh.updateTimers(1016.0);
        k.check(t);
    }
}

// Both settings go back to their defaults on the next frame. The frame code must therefore write
// the normal branch as well, not only the changed one.
TEST_F(BrutalismSceneTest, LowQualityAndSepiaCanBeUndone) {
    scene.settings->lowQuality = true;
    scene.settings->colorMode = engine::ColorMode::Sepia;
    scene.updateTimers(1000.0);
    scene.settings->lowQuality = false;
    scene.settings->colorMode = engine::ColorMode::Normal;
    scene.updateTimers(1016.0);
    EXPECT_EQ(tree.passBloom1->blurSize, engine::BlurSize::KERNEL_5);
    EXPECT_EQ(tree.room(1, 0).hints->at(0), engine::HINT_VRS_NONE());
    EXPECT_EQ(tree.clearColor->color, engine::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
}

// From room 2, nextRoom shows room 1 and cuts to pair 1 or 2 of its four, never the first or last,
// for draws of 0, 0.3 and 0.99. The camera starts at that pair's start position. Going back to
// room 2 lands on a pair from 1 to 7 of its nine.
TEST_F(BrutalismSceneTest, NextRoomAlternatesAndCutsToARandomPair) {
    for (float draw : {0.0f, 0.3f, 0.99f}) {
        SCOPED_TRACE(draw);
        BrutalismScene fresh;
        Tree t(fresh);
        engine::scriptRandom([draw] { return draw; });
        fresh.nextRoom();
        EXPECT_TRUE(t.showsRoom1());
        const auto index = indexIn(room1Cameras(), fresh.cameraAnimator.currentCameraPair());
        EXPECT_TRUE(index == 1 || index == 2) << index;
        EXPECT_EQ(fresh.cameraAnimator.positionInterpolator()->cameraPosition(),
                  room1Cameras()[static_cast<std::size_t>(index)]->start.position);
        fresh.nextRoom();
        EXPECT_TRUE(t.showsRoom2());
        const auto back = indexIn(room2Cameras(), fresh.cameraAnimator.currentCameraPair());
        EXPECT_GE(back, 1);
        EXPECT_LE(back, 7);
    }
}

// With room 2's group turned off by hand while bloom2 stays on, neither room counts as shown.
// nextRoom then changes no flag and keeps the same camera pair.
TEST_F(BrutalismSceneTest, NextRoomWithNeitherRoomShownChangesNothing) {
    tree.groupRoom2->enabled = false;
    const auto pair = scene.cameraAnimator.currentCameraPair();
    scene.nextRoom();
    EXPECT_FALSE(tree.groupRoom1->enabled);
    EXPECT_FALSE(tree.groupRoom2->enabled);
    EXPECT_FALSE(tree.passBloom1->enabled);
    EXPECT_TRUE(tree.passBloom2->enabled);
    EXPECT_EQ(scene.cameraAnimator.currentCameraPair(), pair);
}

TEST_F(BrutalismSceneTest, RandomCameraOrNextRoomWeighsTheRoomShown) {
    // A generator that always gives 0.6: from room 2 (p 0.25) the room stays, from room 1 (p 0.75) it changes.
    engine::scriptRandom([] { return 0.6f; });
    // reverse is set beforehand to show that the cut within the room resets the pass to run
    // forward.
    scene.cameraAnimator.positionInterpolator()->reverse = true;
    scene.randomCameraOrNextRoom();
    EXPECT_TRUE(tree.showsRoom2());
    EXPECT_FALSE(scene.cameraAnimator.positionInterpolator()->reverse);
    // nextRandom(9, 0) with 0.6: offset int(0.6 x 7) + 1 = 5.
    EXPECT_EQ(scene.cameraAnimator.currentCameraPair(), room2Cameras()[5]);

    // From room 1 the same 0.6 draw falls below the 0.75 chance, so randomCameraOrNextRoom changes
    // room.
    scene.nextRoom();
    ASSERT_TRUE(tree.showsRoom1());
    scene.randomCameraOrNextRoom();
    EXPECT_TRUE(tree.showsRoom2());
}

// With 0.6 the room stays, and nextCameraOrRoom starts a transition to the following pair, index
// 1, instead of a random cut.
TEST_F(BrutalismSceneTest, NextCameraOrRoomStartsATransitionWithinTheRoom) {
    engine::scriptRandom([] { return 0.6f; });
    scene.nextCameraOrRoom();
    EXPECT_TRUE(tree.showsRoom2());
    EXPECT_EQ(scene.cameraAnimator.state(), engine::CameraState::TRANSITIONING);
    EXPECT_EQ(scene.cameraAnimator.currentCameraPair(), room2Cameras()[1]);
}

// A draw of 0.1 would change room from room 2, since it is below the 0.25 chance. While a
// transition runs, though, both combined switches do nothing: the room and the pair stay the same.
TEST_F(BrutalismSceneTest, SwitchingWaitsForATransitionToEnd) {
    engine::scriptRandom([] { return 0.1f; });
    scene.nextCamera();
    ASSERT_EQ(scene.cameraAnimator.state(), engine::CameraState::TRANSITIONING);
    const auto pair = scene.cameraAnimator.currentCameraPair();
    scene.randomCameraOrNextRoom();
    scene.nextCameraOrRoom();
    EXPECT_TRUE(tree.showsRoom2());
    EXPECT_EQ(scene.cameraAnimator.currentCameraPair(), pair);
}

// A flight of room 2 lasts 22 s: frames at 1 s and 2 s only record the time, then the timer runs.
class BrutalismFlightTest : public BrutalismSceneTest {
protected:
    // progress is the fraction of the 22 s flight. The third frame advances the timer by 22000 ×
    // progress ms past the recording frame at 2000.
    void flyTo(double progress) {
        scene.updateTimers(1000.0);
        scene.updateTimers(2000.0);
        scene.updateTimers(2000.0 + 22000.0 * progress);
    }
};

// The float 0.98 converts to a double slightly above 0.98, so the timer passes a strict comparison
// with the double 0.98. The next float down falls below it, so that case does not switch. A switch
// shows as a change from room 2 to room 1.
TEST_F(BrutalismFlightTest, TheAutomaticSwitchStartsAbove98PercentInDoublePrecision) {
    struct Case {
        const char* name;
        float timer;
        bool autoSwitch;
        bool switches;
    };
    const Case cases[] = {
        {"the float 0.98 widens above 0.98", 0.98f, true, true},
        {"the float below it does not", std::nextafter(0.98f, 0.0f), true, false},
        {"well before the end", 0.5f, true, false},
        {"switching off", 0.99f, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        BrutalismScene fresh;
        Tree t(fresh);
        fresh.settings->autoSwitchCameras = k.autoSwitch;
        // 0.1 wins every toss: the switch and, from room 2 (p 0.25), the change of room.
        engine::scriptRandom([] { return 0.1f; });
        fresh.updateTimers(1000.0);
        fresh.updateTimers(2000.0);
        // The cast widens the case's float exactly, so the timer gets that float's value rather
        // than the decimal written in the case name.
        fresh.updateTimers(2000.0 + 22000.0 * static_cast<double>(k.timer));
        EXPECT_EQ(t.showsRoom1(), k.switches);
        EXPECT_EQ(t.showsRoom2(), !k.switches);
    }
}

// At 1.01 of the flight with automatic switching off, the pass only turns around: pair 0 stays and
// reverse becomes true.
TEST_F(BrutalismFlightTest, WithoutAutoSwitchTheFlightOnlyReverses) {
    engine::scriptRandom([] { return 0.1f; });
    scene.settings->autoSwitchCameras = false;
    flyTo(1.01);
    EXPECT_TRUE(tree.showsRoom2());
    EXPECT_EQ(scene.cameraAnimator.currentCameraPair(), room2Cameras()[0]);
    EXPECT_TRUE(scene.cameraAnimator.positionInterpolator()->reverse);
}

// Setting cameraPeriod to 0.5 resets the timer on the next frame and halves the flight to 11 s.
// The frame at 15000 only records the time, and 5500 ms later the timer is at 0.5 of 11000.
TEST_F(BrutalismFlightTest, ACameraPeriodChangeRestartsTheFlight) {
    flyTo(0.5);
    EXPECT_NEAR(scene.cameraAnimator.timer(), 0.5f, 1e-6f);
    scene.settings->cameraPeriod = 0.5f;
    scene.updateTimers(14000.0);
    EXPECT_EQ(scene.cameraAnimator.timer(), 0.0f);
    scene.updateTimers(15000.0);
    scene.updateTimers(15000.0 + 11000.0 * 0.5);
    EXPECT_NEAR(scene.cameraAnimator.timer(), 0.5f, 1e-6f);

    // A NaN period never equals the stored one: the flight restarts on every frame.
    scene.settings->cameraPeriod = std::nanf("");
    // Every frame compares the NaN period with the stored one and restarts, so the timer stays 0.
    for (double time : {30000.0, 31000.0, 32000.0}) {
        scene.updateTimers(time);
        EXPECT_EQ(scene.cameraAnimator.timer(), 0.0f);
    }
}

// The expected matrix is projection × view, written into expected by multiplyMM. The hidden room's
// matrix stays all zeros, because only enabled draws get a matrix.
TEST_F(BrutalismFlightTest, EveryEnabledDrawGetsItsMatrix) {
    flyTo(0.3);
    const auto& mvp = *std::static_pointer_cast<engine::UniformFloatValue>(tree.room(2, 0).uniforms.at(0))->value;
    std::array<float, 16> expected{};
    std::copy(scene.matProjection.begin(), scene.matProjection.end(), expected.begin());
    engine::Matrix::multiplyMM(expected, 0, scene.matProjection, 0, scene.matView, 0);
    EXPECT_TRUE(std::equal(mvp.begin(), mvp.end(), expected.begin()));
    const auto& hidden = *std::static_pointer_cast<engine::UniformFloatValue>(tree.room(1, 0).uniforms.at(0))->value;
    EXPECT_TRUE(std::all_of(hidden.begin(), hidden.end(), [](float f) { return f == 0.0f; }));

    // Portrait viewports take the wider field of view.
    scene.updateViewportSize(1080, 1920);
    scene.updateTimers(10000.0);
    const float t = std::tan(100.0f / 360.0f * 3.1415925f);
    EXPECT_FLOAT_EQ(scene.matProjection[5], 1.0f / t);
}

// After the flight is running, ten further 16 ms frames must not allocate on the heap at all. Any
// per-frame allocation makes the count nonzero.
TEST_F(BrutalismFlightTest, ASteadyFrameAllocatesNothing) {
    flyTo(0.1);
    alloc_counter::Scope scope;
    for (int i = 1; i <= 10; ++i) scene.updateTimers(2000.0 + 22000.0 * 0.1 + 16.0 * i);
    EXPECT_EQ(scope.allocations(), 0u);
}

}  // namespace
}  // namespace brutalism
