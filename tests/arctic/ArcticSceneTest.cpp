/*
 * Tests ArcticScene through its command tree. The tests cover what construction builds, how
 * updateTimers and animate rewrite uniforms, transforms and enabled flags on each frame, and how
 * the camera animator changes flights. Before each test the fixture seeds the random source with
 * 7, selects the Metal backend and sets a 1920x1080 viewport. Tree picks nodes out by fixed
 * position, so a change in tree order shows up as a failed cast or an out-of-range index. Several
 * tests set one timer and call animate() directly to check a single formula. The camera tests
 * script the random source, and the last test counts allocations over steady frames.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "AllocCounter.h"
#include "arctic/Animations.h"
#include "arctic/ArcticScene.h"
#include "arctic/Cameras.h"
#include "arctic/Colors.h"
#include "arctic/Meshes.h"
#include "arctic/Shaders.h"
#include "arctic/Placements.h"
#include "arctic/Textures.h"
#include "arctic/Timers.h"
#include "engine/common/Errors.h"
#include "engine/common/Random.h"
#include "engine/common/Values.h"

namespace arctic {
namespace {

using engine::Command;
using engine::CommandList;
using engine::DrawMeshCommand;
using engine::DrawTransformedMeshCommand;
using engine::GroupCommand;

template <typename T>
std::shared_ptr<T> as(const std::shared_ptr<Command>& command) {
    // dynamic_pointer_cast yields null for a command of another class. The check only records a
    // failure, so callers get null back and the test goes on.
    auto cast = std::dynamic_pointer_cast<T>(command);
    EXPECT_TRUE(cast) << "unexpected command class";
    return cast;
}

void collectDraws(const CommandList& list, std::vector<std::shared_ptr<DrawMeshCommand>>& draws,
                  std::set<const Command*>& seen) {
    for (const auto& c : list) {
        // Commands are keyed by raw pointer. A command reached from both presentations, such as
        // the shared main pass list, is counted once, and its children are not walked again.
        if (!seen.insert(c.get()).second) continue;
        // A group's children are walked before the group is tested as a draw, so nested draws are
        // found at any depth.
        if (auto g = std::dynamic_pointer_cast<GroupCommand>(c)) collectDraws(g->commands, draws, seen);
        if (auto d = std::dynamic_pointer_cast<DrawMeshCommand>(c)) draws.push_back(d);
    }
}

// Every distinct draw of the tree, once each.
std::vector<std::shared_ptr<DrawMeshCommand>> allDraws(const engine::Scene& scene) {
    std::vector<std::shared_ptr<DrawMeshCommand>> draws;
    std::set<const Command*> seen;
    collectDraws(scene.commands, draws, seen);
    return draws;
}

const std::vector<float>& floatsOf(const std::shared_ptr<engine::UniformValue>& u) {
    // static_pointer_cast does not check the type, so the uniform must hold floats.
    return *std::static_pointer_cast<engine::UniformFloatValue>(u)->value;
}

bool allZero(const std::vector<float>& v) {
    // -0.0f compares equal to 0.0f, so it counts as zero, and an empty vector gives true.
    for (float f : v)
        if (f != 0.0f) return false;
    return true;
}

// The tree's private parts, reached the way the renderer reaches them.
struct Tree {
    // Every reach uses at(), so a shorter list throws out_of_range rather than reading past the
    // end. Index 6 of the main pass is the mountains group, and child 1 of that group is the
    // distant mountains.
    explicit Tree(const ArcticScene& scene)
        : groupMain(as<GroupCommand>(scene.commands.at(0))),
          groupBlurred(as<GroupCommand>(scene.commands.at(1))),
          mainPass(as<engine::MainPassCommand>(groupMain->commands.at(0))),
          passBlurredMain(as<engine::BlurredPassCommand>(groupBlurred->commands.at(0))),
          water(as<DrawMeshCommand>(mainPass->commands.at(7))),
          sky(as<DrawMeshCommand>(mainPass->commands.at(10))),
          vignette(as<engine::VignetteCommand>(mainPass->commands.at(11))),
          distantMountains(as<DrawMeshCommand>(as<GroupCommand>(mainPass->commands.at(6))->commands.at(1))) {}
    std::shared_ptr<GroupCommand> groupMain, groupBlurred;
    std::shared_ptr<engine::MainPassCommand> mainPass;
    std::shared_ptr<engine::BlurredPassCommand> passBlurredMain;
    std::shared_ptr<DrawMeshCommand> water, sky;
    std::shared_ptr<engine::VignetteCommand> vignette;
    std::shared_ptr<DrawMeshCommand> distantMountains;
};

class ArcticSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixed seed makes the random placements and choices in construction and later frames
        // repeat from run to run.
        engine::seedRandom(7);
        scene.backendMode = engine::BackendMode::METAL;
        scene.updateViewportSize(1920, 1080);
    }
    // Drops any random source that a camera test scripted, so it does not carry into the next
    // test.
    void TearDown() override { engine::scriptRandom(nullptr); }

    DrawTransformedMeshCommand& drawIn(const std::shared_ptr<GroupCommand>& group, std::size_t i) {
        return *as<DrawTransformedMeshCommand>(group->commands.at(i));
    }

    ArcticScene scene;
    // tree is declared after scene, so it is built from the constructed scene but before SetUp
    // runs. It holds shared pointers to nodes that later frames update in place.
    Tree tree{scene};
};

TEST_F(ArcticSceneTest, ConstructionBuildsTwoPresentationsOf44Draws) {
    ASSERT_EQ(scene.commands.size(), 2u);
    EXPECT_TRUE(tree.groupMain->enabled);
    EXPECT_FALSE(tree.groupBlurred->enabled);

    const auto draws = allDraws(scene);
    ASSERT_EQ(draws.size(), 44u);
    const auto sharedHints = scene.commandSun->hints;
    ASSERT_EQ(sharedHints->size(), 1u);
    EXPECT_EQ(sharedHints->at(0), engine::HINT_VRS_4X4());
    int sharing = 0;
    // shared_ptr equality compares identity. The count is the number of draws that hold the sun's
    // very hints vector, not just an equal one.
    for (const auto& d : draws) sharing += d->hints == sharedHints;
    EXPECT_EQ(sharing, 42);
    EXPECT_TRUE(tree.water->hints->empty());
    EXPECT_TRUE(tree.sky->hints->empty());
    // water and sky each have their own empty hints vector. The two vectors are distinct objects,
    // so they are not shared with each other or with the sun.
    EXPECT_NE(tree.water->hints, tree.sky->hints);

    int palette = 0;
    for (const auto& d : draws)
        for (const auto& u : d->uniforms) palette += u == scene.uniformPaletteTexture;
    EXPECT_EQ(palette, 34);

    EXPECT_EQ(scene.meshes, Meshes::instance().meshes);
    EXPECT_EQ(scene.textures, Textures::instance().textures);
    EXPECT_EQ(scene.shaders, Shaders::instance().shaders);
    EXPECT_EQ(scene.FOV_LANDSCAPE, 50.0f);
    EXPECT_EQ(scene.FOV_PORTRAIT, 75.0f);
    EXPECT_EQ(scene.Z_NEAR, 20.0f);
    EXPECT_EQ(scene.Z_FAR, 115000.0f);
}

TEST_F(ArcticSceneTest, BirdsAppearOnlyInThePlainPresentation) {
    const CommandList& main = tree.mainPass->commands;
    const CommandList& blurred = tree.passBlurredMain->commands;
    ASSERT_EQ(main.size(), 12u);
    EXPECT_EQ(main[1], scene.groupBirds);
    // Removing index 1, the birds group, from a copy of the main list must leave exactly the
    // blurred pass's list, element for element.
    CommandList withoutBirds = main;
    withoutBirds.erase(withoutBirds.begin() + 1);
    EXPECT_EQ(blurred, withoutBirds);

    EXPECT_EQ(tree.passBlurredMain->name, "blurred-main");
    EXPECT_EQ(tree.passBlurredMain->blurSize, engine::BlurSize::KERNEL_4);
    EXPECT_EQ(tree.passBlurredMain->minSize, 220);
    EXPECT_EQ(tree.passBlurredMain->brightness, 0.91f);
    const auto second = as<engine::MainPassCommand>(tree.groupBlurred->commands.at(1));
    ASSERT_EQ(second->commands.size(), 2u);
    // The blurred group's second pass reuses the main clear group, then draws the blurred result
    // with no blending.
    EXPECT_EQ(second->commands[0], main[0]);
    EXPECT_EQ(as<engine::DrawBlurredCommand>(second->commands[1])->blending, engine::BLENDING_NONE());

    const auto clear = as<GroupCommand>(main[0]);
    EXPECT_EQ(as<engine::ClearColorCommand>(clear->commands.at(0))->color, engine::Vec4(1.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(as<engine::ClearCommand>(clear->commands.at(1))->clearType,
              engine::ClearCommandClearType::COLOR_AND_DEPTH);
    EXPECT_EQ(tree.vignette->color0, engine::Vec4(0.65f, 0.65f, 0.65f, 1.0f));
    EXPECT_EQ(as<GroupCommand>(main[5])->name, "sun");
    EXPECT_EQ(as<GroupCommand>(main[6])->name, "mountains");
    EXPECT_EQ(scene.groupAnimalsAnimated->commands,
              (CommandList{scene.groupPenguinsIdle, scene.groupPenguinsIdle2, scene.groupSealIdle,
                           scene.groupSealWalking}));
}

TEST_F(ArcticSceneTest, StatesAreSharedPerPipeline) {
    const auto& birdState = drawIn(scene.groupBirds, 0).state;
    EXPECT_FALSE(birdState->vertexAttributes.has_value());
    // All six birds hold the same state object. Bird state has no vertex attributes, while animal
    // state has a 4-byte HALF2 UV layout.
    for (std::size_t k = 1; k < 6; ++k) EXPECT_EQ(drawIn(scene.groupBirds, k).state, birdState);

    const auto& palette = drawIn(scene.groupShips, 0).state;
    const auto nearMountains = as<DrawMeshCommand>(as<GroupCommand>(tree.mainPass->commands[6])->commands.at(0));
    EXPECT_EQ(nearMountains->state, palette);
    // The near mountains share the palette state. The distant mountains have their own state with
    // a different shader but an equal vertex layout.
    EXPECT_NE(tree.distantMountains->state, palette);
    EXPECT_EQ(tree.distantMountains->state->vertexAttributes, palette->vertexAttributes);
    EXPECT_EQ(palette->shader->name, "Palette");
    EXPECT_EQ(tree.distantMountains->state->shader->name, "DiffuseZFog");

    const auto& animals = drawIn(scene.groupSealWalking, 0).state;
    EXPECT_EQ(drawIn(scene.groupPenguinsIdle, 8).state, animals);
    EXPECT_EQ(animals->vertexAttributes->toString(),
              "VertexAttributesDescriptor(attributes=[VertexAttribute(type=UV0, index=0, format=HALF2, offset=0)], "
              "stride=4)");
    std::set<const engine::DrawMeshState*> states;
    for (const auto& d : allDraws(scene)) {
        states.insert(d->state.get());
        EXPECT_EQ(d->state->blending, engine::BLENDING_NONE());
        EXPECT_EQ(d->state->depthMode, engine::DEPTH_TEST_ENABLED());
        EXPECT_EQ(d->state->culling, engine::CullFace::BACK);
    }
    // Each draw uses no blending, depth testing and back culling, yet the draws fall into 9
    // distinct state objects.
    EXPECT_EQ(states.size(), 9u);
}

TEST_F(ArcticSceneTest, PlacedAnimalsFoldTheirTableEntryIntoTheModelMatrix) {
    const auto& info = *Penguins::instance().IDLE[3];
    const auto penguin = as<engine::DrawStaticMeshCommand>(scene.groupPenguinsIdle->commands.at(3));
    // Entries 12 to 14 of the model matrix carry the table position, while scale and rotation stay
    // in the transform.
    EXPECT_EQ(penguin->modelMatrix()[12], info.position.x());
    EXPECT_EQ(penguin->modelMatrix()[13], info.position.y());
    EXPECT_EQ(penguin->modelMatrix()[14], info.position.z());
    EXPECT_EQ(penguin->transform->scale, engine::Vec3(0.65f, 0.65f, 0.65f));
    EXPECT_EQ(penguin->transform->rotation, engine::Vec3(0.0f, 0.0f, -20.0f));
    // The uniform texture of each animal draw is its own object pointing at the shared description.
    const auto other = as<DrawMeshCommand>(scene.groupPenguinsIdle->commands.at(4));
    // Slot 4 is a separate object in each penguin draw, but it points at the shared penguin
    // texture.
    EXPECT_NE(penguin->uniforms.at(4), other->uniforms.at(4));
    EXPECT_EQ(std::static_pointer_cast<engine::UniformTextureValue>(penguin->uniforms.at(4))->value,
              Textures::instance().texPenguinIdle);
    EXPECT_EQ(drawIn(scene.groupBirds, 3).transform->translation, engine::Vec3(0.0f, 0.0f, 13000.0f));
}

TEST_F(ArcticSceneTest, BeforeTheFirstFrameUniformsAreZeroAndTheCameraStartsOnPairZero) {
    // Before any updateTimers call, slot 0 of every draw, the matrix slot, is still all zeros.
    for (const auto& d : allDraws(scene)) EXPECT_TRUE(allZero(floatsOf(d->uniforms.at(0))));
    EXPECT_EQ(scene.uniformPaletteTexture->value, Textures::instance().texPaletteDay);
    EXPECT_EQ(scene.cameraAnimator.currentCameraPair(), Cameras::instance().CAMERAS[0]);
    EXPECT_EQ(scene.cameraAnimator.positionInterpolator()->cameraPosition(),
              Cameras::instance().CAMERAS[0]->start.position);
    EXPECT_EQ(scene.cameraAnimator.minDurationCoefficient(), 1.0f);
}

TEST_F(ArcticSceneTest, TimeOfDaySwitchesTheTreeAndItsColours) {
    struct Case {
        TimeOfDay timeOfDay;
        bool stars, birds, ships, animated, sleeping, sunHigh, sunLow;
    };
    const Case cases[] = {
        {TimeOfDay::Day, false, true, true, true, false, true, false},
        {TimeOfDay::Night, true, false, false, false, true, true, false},
        {TimeOfDay::Sunrise, false, true, true, true, false, false, true},
        {TimeOfDay::Sunset, false, true, true, true, false, false, true},
    };
    // Each case advances the time by 16, so every call is a new frame rather than a repeat.
    double time = 1000.0;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(engine::name(k.timeOfDay)));
        scene.settings->timeOfDay = k.timeOfDay;
        scene.updateTimers(time += 16.0);
        EXPECT_EQ(scene.commandStars->enabled, k.stars);
        EXPECT_EQ(scene.groupBirds->enabled, k.birds);
        EXPECT_EQ(scene.groupShips->enabled, k.ships);
        EXPECT_EQ(scene.groupAnimalsAnimated->enabled, k.animated);
        EXPECT_EQ(scene.groupAnimalsSleeping->enabled, k.sleeping);
        EXPECT_EQ(scene.commandSun->enabled, k.sunHigh);
        EXPECT_EQ(scene.commandSunLow->enabled, k.sunLow);

        // ordinal indexes the colour, palette and sky tables. For example, Night is index 1 by the
        // order in which the cases list it.
        const auto index = static_cast<std::size_t>(engine::ordinal(k.timeOfDay));
        const SceneColors& colors = Colors::instance().COLORS[index];
        EXPECT_EQ(scene.uniformPaletteTexture->value, Textures::instance().palettes[index]);
        EXPECT_EQ(scene.uniformSkyTexture->value, Textures::instance().skies[index]);
        const auto& water = tree.water->uniforms;
        EXPECT_EQ(floatsOf(water.at(7)), (std::vector<float>{colors.waterColorNear.x(), colors.waterColorNear.y(),
                                                              colors.waterColorNear.z(), colors.waterColorNear.w()}));
        EXPECT_EQ(floatsOf(water.at(8))[2], colors.waterColorFar.z());
        EXPECT_EQ(floatsOf(tree.distantMountains->uniforms.at(2))[0], colors.distantZFogColor.x());
        EXPECT_EQ(floatsOf(scene.commandStars->uniforms.at(1))[3], colors.stars.w());
        EXPECT_EQ(floatsOf(scene.commandClouds->uniforms.at(1))[1], colors.clouds.y());
    }
}

TEST_F(ArcticSceneTest, ATimeOfDayOutsideTheTablesIsAnIndexError) {
    // Ordinal 4 is one past the four times of day, so the table lookup throws
    // IndexOutOfRangeError.
    scene.settings->timeOfDay = static_cast<TimeOfDay>(4);
    EXPECT_THROW(scene.updateTimers(1000.0), engine::IndexOutOfRangeError);
}

TEST_F(ArcticSceneTest, SettingsSwitchPresentationVignetteAndWaterDistance) {
    scene.updateTimers(1000.0);
    EXPECT_TRUE(tree.groupMain->enabled);
    EXPECT_FALSE(tree.groupBlurred->enabled);
    // Water slot 6 ends in 20000 in the plain presentation. Switching to blurred turns the last
    // value to 100.
    EXPECT_EQ(floatsOf(tree.water->uniforms.at(6)), (std::vector<float>{5000.0f, 2000.0f, 1.0f, 20000.0f}));

    scene.settings->blurred = true;
    scene.settings->vignette = false;
    scene.updateTimers(1016.0);
    EXPECT_FALSE(tree.groupMain->enabled);
    EXPECT_TRUE(tree.groupBlurred->enabled);
    EXPECT_FALSE(tree.vignette->enabled);
    EXPECT_EQ(floatsOf(tree.water->uniforms.at(6))[3], 100.0f);

    // Water slots 4 and 5 and distant mountain slot 3 are checked after the blurred frame, and
    // they hold fixed values.
    EXPECT_EQ(floatsOf(tree.water->uniforms.at(4))[0], 15.0f);
    EXPECT_EQ(floatsOf(tree.water->uniforms.at(5)), (std::vector<float>{10000.0f, 15000.0f}));
    EXPECT_EQ(floatsOf(tree.distantMountains->uniforms.at(3)), (std::vector<float>{0.0f, 1500.0f}));
}

TEST_F(ArcticSceneTest, BirdsCircleAtTimerZero) {
    scene.updateTimers(0.0);
    const float r = scene.BIRD_FLIGHT_RADIUS;
    const engine::AffineTranformation& bird0 = *drawIn(scene.groupBirds, 0).transform;
    // At timer 0, e is 0, so bird 0 sits at (sin 0 x r, cos 0 x r) = (0, r) with heading 90.
    EXPECT_EQ(bird0.translation, engine::Vec3(0.0f, r, 10000.0f));
    EXPECT_NEAR(bird0.rotation.z(), 90.0f, 1e-4f);
    EXPECT_EQ(bird0.scale, engine::Vec3(6.0f, 3.0f, 3.0f));
    const engine::AffineTranformation& bird1 = *drawIn(scene.groupBirds, 1).transform;
    // Bird 1 uses angle -pi, where sin(-pi) x r is a tiny nonzero value rather than 0, which is
    // why it is checked within 0.01. cos(-pi) x r - 4000 gives -r - 4000.
    EXPECT_NEAR(bird1.translation.x(), 0.0f, 0.01f);
    EXPECT_FLOAT_EQ(bird1.translation.y(), -r - 4000.0f);
    EXPECT_EQ(bird1.translation.z(), 11000.0f);
    EXPECT_NEAR(bird1.rotation.z(), 90.0f, 1e-4f);
    const engine::AffineTranformation& bird5 = *drawIn(scene.groupBirds, 5).transform;
    EXPECT_FLOAT_EQ(bird5.translation.x(), -5000.0f);
    EXPECT_FLOAT_EQ(bird5.translation.y(), r + 7000.0f);
    for (std::size_t k = 0; k < 6; ++k)
        EXPECT_EQ(floatsOf(drawIn(scene.groupBirds, k).uniforms.at(1)),
                  (std::vector<float>{0.1640625f, 0.1484375f, 0.1171875f, 1.0f}));

    // A quarter of the way round: bird 0 has flown to (R, 0) and turned to heading 0.
    scene.updateTimers(75000.0 / 4.0);
    EXPECT_NEAR(bird0.translation.x(), r, 0.01f);
    EXPECT_NEAR(bird0.translation.y(), 0.0f, 0.01f);
    EXPECT_NEAR(bird0.rotation.z(), 0.0f, 1e-3f);
}

// The six circles bit for bit: an offset is added only where a bird has one, so a -0.0 survives.
TEST_F(ArcticSceneTest, BirdsFollowTheirCirclesBitForBit) {
    const float pi = scene.PIf;
    const float r = scene.BIRD_FLIGHT_RADIUS;
    const float d = 57.29578f;
    scene.updateTimers(0.0);
    // -0.0 is what a rotating timer holds after running back by a whole number of periods.
    for (float t : {0.0f, -0.0f, 0.1f, 0.37f, 0.5f, 0.999f, -0.25f}) {
        SCOPED_TRACE(t);
        // Sets the timer directly and calls animate() without updateTimers, so only the birds
        // formula runs.
        scene.timers.set(Timers::BirdsFly, t);
        scene.animate();
        const float e = t * pi * 2.0f;
        const float forward = (pi * 0.5f - e) * d;
        const float backward = (e + pi * 0.5f) * d;
        const float a = -e - pi;
        // Birds 0, 3 and 5 fly forward on angle e, and birds 1, 2 and 4 fly backward on angle -e -
        // pi, each with its own offset. For t = -0.0, bird 0 gets sin(-0.0) x r = -0.0. Adding a
        // +0.0 offset there would turn it into +0.0.
        const float expected[6][3] = {
            {std::sin(e) * r, std::cos(e) * r, forward},
            {std::sin(a) * r, std::cos(a) * r - 4000.0f, backward},
            {std::sin(a) * r, std::cos(a) * r + 3000.0f, backward},
            {std::sin(e) * r + 7000.0f, std::cos(e) * r + 3000.0f, forward},
            {std::sin(a) * r + 5000.0f, std::cos(a) * r + 3000.0f, backward},
            {std::sin(e) * r - 5000.0f, std::cos(e) * r + 7000.0f, forward},
        };
        for (std::size_t k = 0; k < 6; ++k) {
            SCOPED_TRACE(k);
            const engine::AffineTranformation& bird = *drawIn(scene.groupBirds, k).transform;
            // sameBits tells -0.0 from +0.0, which EXPECT_EQ would treat as equal.
            EXPECT_TRUE(engine::sameBits(bird.translation.x(), expected[k][0])) << bird.translation.x();
            EXPECT_TRUE(engine::sameBits(bird.translation.y(), expected[k][1])) << bird.translation.y();
            EXPECT_TRUE(engine::sameBits(bird.rotation.z(), expected[k][2])) << bird.rotation.z();
            // Height rises by 1000 per bird, from 10000 for bird 0 to 15000 for bird 5.
            EXPECT_EQ(bird.translation.z(), 10000.0f + 1000.0f * static_cast<float>(k));
        }
    }
}

// The animation row: U[2] the width, U[3] 1 / height, U[5] (width, half texel, row, chunk).
TEST_F(ArcticSceneTest, VertexAnimationAddressesTheFrameRow) {
    const Animations& a = Animations::instance();
    struct Case {
        const char* name;
        Timers key;
        float timer;
        // The member pointer lets one table pick the group, which is read below as
        // scene.*(k.group).
        std::shared_ptr<GroupCommand> ArcticScene::*group;
        std::size_t index;
        const engine::TextureAnimationChunked& animation;
        float f;  // the fraction of the way through the frames
    };
    const Case cases[] = {
        // Penguin 0 has the offset 0.5: a timer of 0.75 reads 0.25, 0.25 reads 0.75; both play at 0.5.
        {"penguin ping-pong rising", Timers::PenguinIdle, 0.75f, &ArcticScene::groupPenguinsIdle, 0,
         a.animationPenguinIdle, 0.5f},
        {"penguin ping-pong falling", Timers::PenguinIdle, 0.25f, &ArcticScene::groupPenguinsIdle, 0,
         a.animationPenguinIdle, 0.5f},
        {"penguin2 offset 0.2", Timers::PenguinIdle2, 0.3f, &ArcticScene::groupPenguinsIdle2, 0,
         a.animationPenguinIdle2, 1.0f},
        // Seal 2 has no offset and plays forward only.
        {"seal forward 0.25", Timers::SealIdleAnim, 0.25f, &ArcticScene::groupSealIdle, 2, a.animationSealIdle, 0.25f},
        {"seal forward 0.75", Timers::SealIdleAnim, 0.75f, &ArcticScene::groupSealIdle, 2, a.animationSealIdle, 0.75f},
        // Walking seal 0 has the offset 0.4: 0.8 wraps to 0.2.
        {"walking seal wraps", Timers::SealWalkAnim, 0.8f, &ArcticScene::groupSealWalking, 0, a.animationSealWalk,
         std::fmod(0.8f + 0.4f, 1.0f)},
    };
    scene.updateTimers(0.0);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        scene.timers.set(k.key, k.timer);
        scene.animate();
        const auto& uniforms = drawIn(scene.*(k.group), k.index).uniforms;
        const float height = static_cast<float>(k.animation.textureHeight());
        EXPECT_EQ((*std::static_pointer_cast<engine::UniformIntValue>(uniforms.at(2))->value)[0],
                  k.animation.textureWidth());
        EXPECT_EQ(floatsOf(uniforms.at(3))[0], 1.0f / height);
        const auto& row = floatsOf(uniforms.at(5));
        EXPECT_EQ(row[0], static_cast<float>(k.animation.textureWidth()));
        EXPECT_EQ(row[1], k.animation.texelHalfWidth());
        // Row = half texel height + f x (frames - 1) / height. For example, with 11 frames and
        // height 22, f = 0.5 gives half texel + 5/22.
        EXPECT_EQ(row[2], k.animation.texelHalfHeight() +
                              k.f * (1.0f / height) * static_cast<float>(k.animation.frames() - 1));
        EXPECT_EQ(row[3], 1.0f);
    }
    // Birds beat their wings from their own timers: bird 2 reads BirdWings1 + 0.3.
    scene.timers.set(Timers::BirdWings1, 0.1f);
    scene.animate();
    // Bird 2 reads 0.1 + 0.3 = 0.4 and plays that through animateStartEndStart.
    EXPECT_EQ(floatsOf(drawIn(scene.groupBirds, 2).uniforms.at(5))[2], a.animationBird.animateStartEndStart(0.4f));
}

TEST_F(ArcticSceneTest, ShipsAndWalkingSealsFollowTheirPaths) {
    scene.updateTimers(0.0);
    const auto& ships = ShipsConfig::instance().SHIPS;
    const engine::Vec3 starts[] = {{24566.402f, -2645.747f, 0.0f}, {5714.381f, 17442.656f, 0.0f},
                                   {-16359.059f, -28069.041f, 0.0f}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const engine::AffineTranformation& t = *drawIn(scene.groupShips, i).transform;
        // At timer 0 the ships sit at fixed spline start points. Their heading is the spline
        // rotation plus 180, while the walking seal's is minus 90.
        EXPECT_EQ(t.translation, starts[i]);
        EXPECT_EQ(t.scale, engine::Vec3(ships[i]->scale, ships[i]->scale, ships[i]->scale));
        EXPECT_EQ(t.rotation.z(), ships[i]->spline->getRotationLegacy(0.0).z() + 180.0f);
    }
    const engine::AffineTranformation& seal = *drawIn(scene.groupSealWalking, 1).transform;
    EXPECT_EQ(seal.translation, engine::Vec3(-11045.88f, -9073.043f, 204.81567f));
    EXPECT_EQ(seal.scale, engine::Vec3(22.0f, 22.0f, 22.0f));
    EXPECT_EQ(seal.rotation.z(), Seals::instance().WALKING[1]->spline->getRotationLegacy(0.0).z() - 90.0f);

    scene.updateTimers(50000.0);
    EXPECT_NE(drawIn(scene.groupShips, 0).transform->translation, starts[0]);
    // After a later frame, ship 0 sits on its spline at the current Ships timer.
    EXPECT_EQ(drawIn(scene.groupShips, 0).transform->translation,
              ships[0]->spline->getCurrentPoint(static_cast<double>(scene.timers.get(Timers::Ships))));
}

TEST_F(ArcticSceneTest, AWalkingSealWithoutAPathKeepsItsPlace) {
    auto& info = *Seals::instance().WALKING[1];
    const auto path = info.spline;
    // The path is removed for a single frame and put back before any check, so the shared Seals
    // table is left as it was for other tests.
    info.spline = nullptr;
    scene.updateTimers(0.0);
    info.spline = path;
    const auto& seal = drawIn(scene.groupSealWalking, 1);
    // Without a path, seal 1 keeps a default transform and a zero row, while seal 0 still moves.
    EXPECT_EQ(*seal.transform, engine::AffineTranformation());
    EXPECT_TRUE(allZero(floatsOf(seal.uniforms.at(5))));
    EXPECT_NE(drawIn(scene.groupSealWalking, 0).transform->translation, engine::Vec3());
}

// The groups are public: an entry replaced by something that is not a draw is reported by kind,
// never read as a draw.
TEST(ArcticSceneGroups, AnEntryThatIsNotADrawIsAnEngineError) {
    struct Case {
        const char* name;
        void (*tamper)(ArcticScene&);
        void (*expect)(ArcticScene&);
    };
    // Each case gets a fresh scene, built without the fixture's seed or backend, because every
    // tamper changes it for good.
    const Case cases[] = {
        {"a bird replaced by a vignette",
         [](ArcticScene& s) { s.groupBirds->commands[2] = std::make_shared<engine::VignetteCommand>(); },
         [](ArcticScene& s) {
             // ADD_FAILURE runs only when no error is thrown. An error of another type escapes the
             // catch and fails the test.
             try {
                 s.updateTimers(1000.0);
                 ADD_FAILURE() << "no error";
             } catch (const engine::TypeError& e) {
                 EXPECT_STREQ(e.what(), "command at index 2 cannot be cast to a draw");
             }
         }},
        {"a penguin replaced by nothing", [](ArcticScene& s) { s.groupPenguinsIdle->commands[4] = nullptr; },
         [](ArcticScene& s) { EXPECT_THROW(s.updateTimers(1000.0), engine::NullReferenceError); }},
        {"a ship without a transform",
         [](ArcticScene& s) {
             std::static_pointer_cast<DrawTransformedMeshCommand>(s.groupShips->commands[1])->transform = nullptr;
         },
         [](ArcticScene& s) { EXPECT_THROW(s.updateTimers(1000.0), engine::NullReferenceError); }},
        {"a walking seal removed", [](ArcticScene& s) { s.groupSealWalking->commands.pop_back(); },
         [](ArcticScene& s) { EXPECT_THROW(s.updateTimers(1000.0), engine::IndexOutOfRangeError); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ArcticScene scene;
        scene.updateViewportSize(800, 600);
        k.tamper(scene);
        k.expect(scene);
    }
}

TEST_F(ArcticSceneTest, WaterAndCloudsFollowTheirTimers) {
    scene.updateTimers(0.0);
    EXPECT_EQ(floatsOf(scene.commandClouds->uniforms.at(2))[0], 0.0f);
    EXPECT_EQ(scene.commandClouds->transform->rotation.z(), 0.0f);

    scene.timers.set(Timers::WaterLarge, 0.3f);
    scene.timers.set(Timers::CloudsRotation, 0.5f);
    scene.timers.set(Timers::CloudsAnimation, 0.25f);
    // WaterLarge passes straight into slot 3. CloudsRotation 0.5 becomes 180 degrees, and
    // CloudsAnimation 0.25 becomes 1.0.
    scene.animate();
    EXPECT_EQ(floatsOf(tree.water->uniforms.at(3))[0], 0.3f);
    EXPECT_EQ(scene.commandClouds->transform->rotation.z(), 180.0f);
    EXPECT_FLOAT_EQ(floatsOf(scene.commandClouds->uniforms.at(2))[0], 1.0f);

    // Sixteen teeth from 0 up to 5 per Water period, formed as t x 80 x 0.2, remainder, / 0.2;
    // at 0.00063 the shortcut t x 16 is one unit in the last place off.
    struct Case {
        float timer, approx;
    };
    // Worked values: 0.01 x 16 = 0.16 gives 0.8, and 0.0625 x 16 = 1.0 wraps to 0. 0.999 gives
    // 15.984, whose fraction 0.984 gives 4.92. fmod keeps the sign, so -0.01 gives -0.8.
    const Case cases[] = {{0.01f, 0.8f}, {0.00063f, 0.0504f}, {0.0625f, 0.0f}, {0.999f, 4.92f}, {-0.01f, -0.8f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.timer);
        scene.timers.set(Timers::Water, k.timer);
        scene.animate();
        const float sawtooth = floatsOf(tree.water->uniforms.at(2))[0];
        // The exact check repeats the scene's order of float steps, while the NEAR check ties it
        // to the readable value.
        EXPECT_EQ(sawtooth, std::fmod(k.timer * 80.0f * 0.2f, 1.0f) / 0.2f);
        EXPECT_NEAR(sawtooth, k.approx, 1e-4f);
    }
}

TEST_F(ArcticSceneTest, EnabledDrawsGetTheirMatricesAndHiddenOnesKeepThem) {
    scene.updateTimers(1000.0);
    EXPECT_FALSE(allZero(floatsOf(drawIn(scene.groupBirds, 0).uniforms.at(0))));
    EXPECT_FALSE(allZero(floatsOf(tree.water->uniforms.at(0))));
    // At Day the stars and the low sun are disabled, so their matrices stay zero.
    EXPECT_TRUE(allZero(floatsOf(scene.commandStars->uniforms.at(0))));
    EXPECT_TRUE(allZero(floatsOf(scene.commandSunLow->uniforms.at(0))));
    // The projection entry is far / (near - far) with near 20 and far 115000, about -1.00017.
    EXPECT_FLOAT_EQ(scene.matProjection[10], 115000.0f / (20.0f - 115000.0f));

    scene.settings->timeOfDay = TimeOfDay::Night;
    scene.updateTimers(1016.0);
    EXPECT_FALSE(allZero(floatsOf(scene.commandStars->uniforms.at(0))));
    const std::vector<float> birdMatrix = floatsOf(drawIn(scene.groupBirds, 0).uniforms.at(0));
    scene.updateTimers(2000.0);
    // Birds are off at Night, so the frame at 2000 leaves their matrix as it stood after the frame
    // at 1016.
    EXPECT_EQ(floatsOf(drawIn(scene.groupBirds, 0).uniforms.at(0)), birdMatrix);
}

TEST_F(ArcticSceneTest, AnExternalViewMatrixIsLeftAlone) {
    scene.useExternalViewMatrix = true;
    scene.matView.fill(2.0f);
    scene.updateTimers(1000.0);
    // With useExternalViewMatrix set, the frame writes nothing into matView, so every entry keeps
    // the 2.0 fill.
    for (float f : scene.matView) EXPECT_EQ(f, 2.0f);
}

// One flight lasts 23 s; the timer passes 0.99 at 23 s x 0.99 after its first advancing frame.
class ArcticCameraTest : public ArcticSceneTest {
protected:
    void flyTo(double progress) {
        // The first frame only records the time, and the second starts the flight. The third is
        // progress x 23000 later: 0.995 gives 22885 ms.
        scene.updateTimers(1000.0);
        scene.updateTimers(2000.0);
        scene.updateTimers(2000.0 + 23000.0 * progress);
    }
};

TEST_F(ArcticCameraTest, NearTheEndOfAFlightACoinTossCutsToAnotherPair) {
    engine::scriptRandom([] { return 0.1f; });
    flyTo(0.995);
    // reverse = 0.1 < 0.5; nextRandom(9, 0) with 0.1 picks pair 1.
    EXPECT_EQ(scene.cameraAnimator.currentCameraPair(), Cameras::instance().CAMERAS[1]);
    EXPECT_TRUE(scene.cameraAnimator.positionInterpolator()->reverse);
    // The cut also restarts the flight timer at 0.
    EXPECT_EQ(scene.cameraAnimator.timer(), 0.0f);
}

TEST_F(ArcticCameraTest, NoCutBelowTheThresholdOrOnALosingToss) {
    engine::scriptRandom([] { return 0.1f; });
    flyTo(0.98);
    // At 0.98 the timer is below 0.99, so no toss cuts the flight.
    EXPECT_EQ(scene.cameraAnimator.currentCameraPair(), Cameras::instance().CAMERAS[0]);

    // A toss of 0.7 is not below 0.5, so the pair stays even past the threshold.
    engine::scriptRandom([] { return 0.7f; });
    scene.updateTimers(2000.0 + 23000.0 * 0.995);
    EXPECT_EQ(scene.cameraAnimator.currentCameraPair(), Cameras::instance().CAMERAS[0]);
}

TEST_F(ArcticCameraTest, WithoutAutoSwitchTheFlightPingPongs) {
    engine::scriptRandom([] { return 0.1f; });
    scene.settings->autoSwitchCameras = false;
    flyTo(0.995);
    EXPECT_EQ(scene.cameraAnimator.currentCameraPair(), Cameras::instance().CAMERAS[0]);
    EXPECT_FALSE(scene.cameraAnimator.positionInterpolator()->reverse);
    // Without auto switching, passing the end reverses the same pair rather than cutting to
    // another.
    scene.updateTimers(2000.0 + 23000.0 * 1.01);
    EXPECT_EQ(scene.cameraAnimator.currentCameraPair(), Cameras::instance().CAMERAS[0]);
    EXPECT_TRUE(scene.cameraAnimator.positionInterpolator()->reverse);
}

TEST_F(ArcticCameraTest, AChangedCameraPeriodRestartsTheFlightOnce) {
    flyTo(0.5);
    EXPECT_NEAR(scene.cameraAnimator.timer(), 0.5f, 1e-6f);
    scene.settings->cameraPeriod = 2.0f;
    // A new period is noticed once and restarts the timer. The coefficient 2 doubles a flight to
    // 46000 ms, so 11500 ms after the recording frame the timer is 0.25.
    scene.updateTimers(14000.0);
    EXPECT_EQ(scene.cameraAnimator.minDurationCoefficient(), 2.0f);
    EXPECT_EQ(scene.cameraAnimator.timer(), 0.0f);
    scene.updateTimers(15000.0);  // the interpolator only records the time
    scene.updateTimers(15000.0 + 46000.0 * 0.25);
    EXPECT_NEAR(scene.cameraAnimator.timer(), 0.25f, 1e-6f);
}

TEST_F(ArcticCameraTest, RandomCameraWaitsForATransitionToEnd) {
    flyTo(0.2);
    scene.nextCamera();
    // nextCamera starts a transition to pair 1.
    ASSERT_EQ(scene.cameraAnimator.state(), engine::CameraState::TRANSITIONING);
    const auto pair = scene.cameraAnimator.currentCameraPair();
    // A random pick while the transition runs is ignored, so the pair stays as it was.
    scene.randomCamera();
    EXPECT_EQ(scene.cameraAnimator.currentCameraPair(), pair);
    EXPECT_EQ(pair, Cameras::instance().CAMERAS[1]);
}

TEST_F(ArcticSceneTest, ASteadyFrameAllocatesNothing) {
    // Two warm-up frames come before the counting scope, so any allocation made on the first
    // frames is not counted.
    scene.updateTimers(1000.0);
    scene.updateTimers(1016.0);
    alloc_counter::Scope scope;
    for (int i = 0; i < 10; ++i) scene.updateTimers(1032.0 + 16.0 * i);
    EXPECT_EQ(scope.allocations(), 0u);
}

}  // namespace
}  // namespace arctic
