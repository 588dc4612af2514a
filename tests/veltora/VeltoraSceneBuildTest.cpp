// The shown scene as constructed: its tree, draws, states, uniforms and what they share.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "SceneTree.h"
#include "engine/DepthMode.h"
#include "engine/commands/Hints.h"
#include "veltora/Cameras.h"
#include "veltora/Meshes.h"
#include "veltora/Shaders.h"
#include "veltora/Textures.h"

namespace veltora {
namespace {

using namespace engine;
using test::floatsOf;
using test::SceneTree;
using test::textureOf;

class VeltoraSceneBuild : public ::testing::Test {
protected:
    VeltoraScene scene;
    // Declared after scene, so it is built after it; members initialise in declaration order, and
    // swapping the two would hand SceneTree a scene not yet constructed.
    SceneTree tree{scene};
};

TEST_F(VeltoraSceneBuild, SceneBaseValuesAndSharedResourceLists) {
    EXPECT_EQ(scene.FOV_LANDSCAPE, 25.0f);
    EXPECT_EQ(scene.FOV_PORTRAIT, 25.0f);
    EXPECT_EQ(scene.Z_NEAR, 100.0f);
    EXPECT_EQ(scene.Z_FAR, 20000.0f);
    EXPECT_EQ(scene.ZOOM_FOV, 10.0f);
    EXPECT_EQ(scene.zoom, 0.0f);
    EXPECT_EQ(scene.backendMode, BackendMode::OPENGL);
    EXPECT_FALSE(scene.useExternalViewMatrix);
    EXPECT_FALSE(scene.loaded);
    // EXPECT_EQ on these lists compares them element by element, so the scene must hold the very
    // objects that the Meshes, Textures and Shaders singletons hold, in the same order.
    EXPECT_EQ(scene.meshes, Meshes::get().meshes);
    EXPECT_EQ(scene.textures, Textures::get().textures);
    EXPECT_EQ(scene.shaders, Shaders::get().shaders);
    // Nine meshes, ten textures and eight shaders; adding or removing a resource in a singleton
    // changes every scene's list and these counts.
    EXPECT_EQ(scene.meshes.size(), 9u);
    EXPECT_EQ(scene.textures.size(), 10u);
    EXPECT_EQ(scene.shaders.size(), 8u);
    EXPECT_EQ(VeltoraScene::PIf, 3.1415927f);
}

TEST_F(VeltoraSceneBuild, TwoScenesShareTheResourceDescriptions) {
    VeltoraScene second;
    EXPECT_EQ(second.meshes, scene.meshes);
    // The write goes through this scene's list and is read back through the second scene's, so it
    // passes only if both lists point to one Texture object.
    scene.textures[3]->id = 3;  // as the renderer writes it at load
    EXPECT_EQ(second.textures[3]->id, 3);
    // Put back to 0 because the texture belongs to a process-wide singleton, and the value would
    // otherwise leak into every later test that reads it.
    scene.textures[3]->id = 0;
    // Their trees are their own.
    EXPECT_NE(second.commands[0], scene.commands[0]);
}

TEST_F(VeltoraSceneBuild, TreeShape) {
    // Two top-level groups; groupMain starts enabled and groupBlurred disabled, which agrees with
    // settings().blurred being false in CameraStartsAtPairZero.
    ASSERT_EQ(scene.commands.size(), 2u);
    EXPECT_TRUE(tree.groupMain->enabled);
    EXPECT_FALSE(tree.groupBlurred->enabled);
    EXPECT_EQ(tree.groupMain->type(), CommandType::GROUP);
    EXPECT_EQ(tree.groupMain->commands.size(), 2u);
    EXPECT_EQ(tree.groupBlurred->commands.size(), 2u);
    // Eighteen children in the main pass; the mesh loop below checks eight of them, starting at
    // child 1.
    EXPECT_EQ(tree.mainPass->commands.size(), 18u);
    EXPECT_EQ(tree.blurredMainPass->commands.size(), 2u);
    EXPECT_EQ(tree.passBloomObjects->commands.size(), 2u);
    EXPECT_EQ(tree.groupBloom->commands.size(), 3u);
    EXPECT_EQ(tree.passBlurredMain->commands.size(), 9u);

    // Both presentations share the clear groups, the vignette and seven draws.
    EXPECT_EQ(tree.blurredMainPass->commands[0], tree.groupClear);
    // Nine children in a fixed order; vector equality checks both the order and the identity of
    // each shared command.
    const std::vector<std::shared_ptr<Command>> blurredChildren{
        tree.groupClearBloom, tree.buildings, tree.distant1, tree.distant2, tree.islands,
        tree.water,           tree.sky,       tree.neon1,    tree.vignette};
    EXPECT_EQ(tree.passBlurredMain->commands, blurredChildren);

    // The main pass draws in its order: meshes by name, none for the planes.
    const std::vector<std::string> mainMeshes{"building-1", "red-lamps", "buildings-distant", "buildings-distant",
                                              "islands",    "water",     "stars",             "sky"};
    // SceneTree::draw is given the pass and a child position; positions 1 through 8 must carry
    // these mesh names, with buildings-distant twice for the two distant layers.
    for (std::size_t i = 0; i < mainMeshes.size(); ++i)
        EXPECT_EQ(SceneTree::draw(tree.mainPass, i + 1)->mesh->name, mainMeshes[i]) << i;
    // The planes are the only draws here with a null mesh; they draw a single point each, as
    // WhatTheDrawsShare checks.
    for (const auto& plane : tree.planes) EXPECT_EQ(plane->mesh, nullptr);
    EXPECT_EQ(tree.neon1->mesh->name, "neon-signs");
    EXPECT_EQ(tree.buildingsBloom->mesh->name, "building-1");
    EXPECT_EQ(tree.redLights->mesh->name, "red-lights");
    EXPECT_EQ(tree.neon2->mesh->name, "neon-signs");
    // The scene's accessors must hand back the same objects the tree finds by walking the
    // children.
    EXPECT_EQ(scene.commandBuildings(), tree.buildings);
    EXPECT_EQ(scene.commandBuildingsBloom(), tree.buildingsBloom);
    EXPECT_EQ(scene.commandStars(), tree.stars);
}

TEST_F(VeltoraSceneBuild, CommandClassesAsTheRendererRecognisesThem) {
    // Stars, red lamps and all six planes are the transformed draws; every other draw below is
    // expected to be a static mesh command.
    const std::set<std::shared_ptr<DrawTransformedMeshCommand>> transformed{tree.stars, tree.redLamps, tree.planes[0],
                                                                             tree.planes[1], tree.planes[2],
                                                                             tree.planes[3], tree.planes[4],
                                                                             tree.planes[5]};
    for (const auto& draw : {tree.sky, tree.stars, tree.buildings, tree.buildingsBloom, tree.redLamps, tree.distant1,
                             tree.distant2, tree.islands, tree.water, tree.neon1, tree.neon2, tree.redLights,
                             tree.planes[0], tree.planes[5]}) {
        // The renderer tells the two classes apart by dynamic type, so a draw counts as static
        // exactly when the cast succeeds; for example, sky casts and stars does not.
        const bool isStatic = std::dynamic_pointer_cast<DrawStaticMeshCommand>(draw) != nullptr;
        // A plane has no mesh, so the failure message prints "plane" instead of dereferencing a
        // null mesh.
        EXPECT_EQ(isStatic, !transformed.count(draw)) << (draw->mesh ? draw->mesh->name : "plane");
        EXPECT_TRUE(draw->name.empty());
        EXPECT_TRUE(draw->enabled);
    }
    EXPECT_EQ(tree.passBloomObjects->type(), CommandType::BLURRED_PASS);
    EXPECT_EQ(tree.mainPass->type(), CommandType::MAIN_PASS);
    EXPECT_EQ(tree.blurredMainPass->type(), CommandType::MAIN_PASS);
    EXPECT_EQ(tree.groupBloom->type(), CommandType::GROUP);
}

TEST_F(VeltoraSceneBuild, BlurredPasses) {
    struct Case {
        std::shared_ptr<BlurredPassCommand> pass;
        std::string name;
        float brightness;
    };
    // The two passes share minSize 180, KERNEL_4 and id 0 and differ only in name and brightness,
    // 1.0 against 0.95.
    for (const Case& c : {Case{tree.passBloomObjects, "bloom-objects", 1.0f},
                          Case{tree.passBlurredMain, "blurred-main", 0.95f}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.pass->name, c.name);
        EXPECT_TRUE(c.pass->enabled);
        EXPECT_EQ(c.pass->minSize, 180);
        EXPECT_EQ(c.pass->brightness, c.brightness);
        EXPECT_EQ(c.pass->blurSize, BlurSize::KERNEL_4);
        EXPECT_FALSE(c.pass->additionalBlur);  // until the first frame
        EXPECT_EQ(c.pass->id, 0);
    }
}

TEST_F(VeltoraSceneBuild, ClearsVignetteAndBlurredDraws) {
    auto clearColor = test::as<ClearColorCommand>(tree.groupClear->commands.at(0), "clear color");
    EXPECT_EQ(clearColor->name, "clear color");
    EXPECT_EQ(clearColor->color, Vec4(0.0f, 0.039215688f, 0.078431375f, 1.0f));
    auto clearColorBloom = test::as<ClearColorCommand>(tree.groupClearBloom->commands.at(0), "clear color bloom");
    EXPECT_EQ(clearColorBloom->name, "clear color bloom");
    EXPECT_EQ(clearColorBloom->color, Vec4(0.0f, 0.0f, 0.0f, 1.0f));
    for (const auto& group : {tree.groupClear, tree.groupClearBloom}) {
        // Each clear group holds exactly two children: the clear-color command at 0 and a
        // COLOR_AND_DEPTH clear at 1.
        ASSERT_EQ(group->commands.size(), 2u);
        EXPECT_TRUE(group->name.empty());
        auto clear = test::as<ClearCommand>(group->commands[1], "clear");
        EXPECT_EQ(clear->clearType, ClearCommandClearType::COLOR_AND_DEPTH);
    }
    // Both clears have the same settings but are separate objects, one per group.
    EXPECT_NE(tree.groupClear->commands[1], tree.groupClearBloom->commands[1]);

    EXPECT_TRUE(tree.vignette->name.empty());
    EXPECT_EQ(tree.vignette->color0, Vec4(0.45f, 0.45f, 0.45f, 1.0f));
    EXPECT_EQ(tree.vignette->color1, Vec4(1.0f, 1.0f, 1.0f, 1.0f));

    EXPECT_EQ(tree.drawBloom->name, "draw bloom");
    EXPECT_EQ(tree.drawBloom->id, 0);
    // Blending is compared by pointer, so the bloom draw must not use the shared BLENDING_NONE()
    // object; its own blending is additive, ONE times source plus ONE times destination.
    EXPECT_NE(tree.drawBloom->blending, BLENDING_NONE());
    EXPECT_TRUE(tree.drawBloom->blending->enabled);
    EXPECT_EQ(tree.drawBloom->blending->equationColor, BlendingEquation::ADD);
    EXPECT_EQ(tree.drawBloom->blending->sourceFactorColor, BlendingFactor::ONE);
    EXPECT_EQ(tree.drawBloom->blending->destinationFactorColor, BlendingFactor::ONE);
    EXPECT_EQ(tree.drawBlurred->name, "draw blurred");
    EXPECT_EQ(tree.drawBlurred->id, 0);
    // The blurred draw uses the exact BLENDING_NONE() object, so it replaces the target rather
    // than adding to it.
    EXPECT_EQ(tree.drawBlurred->blending, BLENDING_NONE());
}

TEST_F(VeltoraSceneBuild, DrawStates) {
    const Shaders& s = Shaders::get();
    struct Case {
        const char* what;
        SceneTree::Draw draw;
        std::shared_ptr<Shader> shader;
        bool additive;
        std::shared_ptr<DepthMode> depth;
        CullFace culling;
        std::string layout;  // printed, or empty for none
    };
    // Offsets follow from format sizes: HALF3 is three 16-bit values, six bytes, so UV0 starts at
    // 6; for buildings, HALF2 takes bytes 6 to 10 and the NORMAL HALF3 takes 10 to 16, which gives
    // stride 16.
    const std::string V16 = "VertexAttribute(type=VERTEX, index=0, format=HALF3, offset=0)";
    const std::string V32 = "VertexAttribute(type=VERTEX, index=0, format=FLOAT3, offset=0)";
    // Builds the exact text that toString must produce, so spacing, attribute order and the stride
    // all have to match character for character.
    const auto layout = [](const std::string& attributes, int stride) {
        return "VertexAttributesDescriptor(attributes=[" + attributes + "], stride=" + std::to_string(stride) + ")";
    };
    const std::vector<Case> cases{
        {"A sky", tree.sky, s.shaderSkyDither, false, DEPTH_TEST_ENABLED(), CullFace::BACK,
         layout(V16 + ", VertexAttribute(type=UV0, index=1, format=HALF2, offset=6)", 12)},
        {"B stars", tree.stars, s.shaderColor, false, DEPTH_TEST_ENABLED(), CullFace::BACK, layout(V32, 12)},
        {"C buildings", tree.buildings, s.shaderBuilding, false, DEPTH_TEST_ENABLED(), CullFace::BACK,
         layout(V16 + ", VertexAttribute(type=UV0, index=1, format=HALF2, offset=6), "
                      "VertexAttribute(type=NORMAL, index=2, format=HALF3, offset=10)",
                16)},
        {"D red lamps", tree.redLamps, s.shaderColor, false, DEPTH_TEST_ENABLED(), CullFace::BACK, layout(V16, 8)},
        // Signed texture coordinates for the distant buildings, unsigned for the neon signs.
        {"E distant", tree.distant1, s.shaderDiffuseFog, false, DEPTH_TEST_ENABLED(), CullFace::BACK,
         layout(V16 + ", VertexAttribute(type=UV0, index=1, format=BYTE2_NORMALIZED, offset=6)", 8)},
        {"F islands", tree.islands, s.shaderColorFog, false, DEPTH_TEST_ENABLED(), CullFace::BACK, layout(V16, 8)},
        {"G neon", tree.neon1, s.shaderDiffuse, true, DEPTH_NO_WRITE(), CullFace::BACK,
         layout(V16 + ", VertexAttribute(type=UV0, index=1, format=UBYTE2_NORMALIZED, offset=6)", 8)},
        {"H red lights", tree.redLights, s.shaderPointSpritesColored, true, DEPTH_NO_WRITE(), CullFace::DISABLED,
         layout(V32, 12)},
        {"I planes", tree.planes[0], s.shaderPointSpriteColored, true, DEPTH_NO_WRITE(), CullFace::DISABLED, ""},
    };
    // Collects each case's state pointer; the size check at the end shows that no two of the nine
    // cases share a state object.
    std::set<std::shared_ptr<DrawMeshState>> states;
    std::set<std::shared_ptr<Blending>> blendings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto& st = c.draw->state;
        states.insert(st);
        EXPECT_EQ(st->shader, c.shader);
        EXPECT_EQ(st->depthMode, c.depth);
        EXPECT_EQ(st->culling, c.culling);
        // An empty layout stands for the planes, whose state carries no vertex attribute
        // descriptor at all, matching their null mesh.
        if (c.layout.empty()) {
            EXPECT_FALSE(st->vertexAttributes.has_value());
        } else {
            ASSERT_TRUE(st->vertexAttributes.has_value());
            EXPECT_EQ(st->vertexAttributes->toString(), c.layout);
        }
        // Opaque states must point at the shared BLENDING_NONE() object; continue skips the
        // additive checks that follow.
        if (!c.additive) {
            EXPECT_EQ(st->blending, BLENDING_NONE());
            continue;
        }
        // Each additive state has a blending object of its own.
        EXPECT_TRUE(blendings.insert(st->blending).second);
        const Blending& b = *st->blending;
        EXPECT_TRUE(b.enabled);
        EXPECT_FALSE(b.isSeparateAlpha);
        EXPECT_EQ(b.sourceFactorColor, BlendingFactor::ONE);
        EXPECT_EQ(b.destinationFactorColor, BlendingFactor::ONE);
        EXPECT_EQ(b.equationColor, BlendingEquation::ADD);
        EXPECT_EQ(b.equationAlpha, BlendingEquation::ADD);
        EXPECT_EQ(b.sourceFactorAlpha, BlendingFactor::ZERO);
        EXPECT_EQ(b.destinationFactorAlpha, BlendingFactor::ZERO);
    }
    // Nine cases and nine entries in the set, so every case has a distinct state object.
    EXPECT_EQ(states.size(), cases.size());  // nine distinct states
}

TEST_F(VeltoraSceneBuild, WhatTheDrawsShare) {
    // Buildings and their bloom draw: one state and transform, no uniform object.
    EXPECT_EQ(tree.buildings->state, tree.buildingsBloom->state);
    EXPECT_EQ(tree.buildings->transform, tree.buildingsBloom->transform);
    // Loops over the buildings' twelve uniforms; every index must hold a different object, even
    // where the values agree, such as the direction at index 2.
    for (std::size_t i = 0; i < tree.buildings->uniforms.size(); ++i)
        EXPECT_NE(tree.buildings->uniforms[i], tree.buildingsBloom->uniforms[i]) << i;
    // The distant buildings: one state and the fog objects, each its own transform.
    EXPECT_EQ(tree.distant1->state, tree.distant2->state);
    // The second distant layer has its own transform, rotated 180 about z, while distant1 uses the
    // base transform shared with the sky.
    EXPECT_NE(tree.distant1->transform, tree.distant2->transform);
    EXPECT_EQ(tree.distant2->transform->rotation, Vec3(0.0f, 0.0f, 180.0f));
    EXPECT_EQ(tree.distant2->transform->scale, Vec3(100.0f, 100.0f, 100.0f));
    // Distinct uniform objects at index 1, and the one in distant2 holds texBuildingsDistant.
    EXPECT_NE(tree.distant1->uniforms[1], tree.distant2->uniforms[1]);
    EXPECT_EQ(textureOf(tree.distant2->uniforms[1]), Textures::get().texBuildingsDistant);
    // The fog uniforms: the same three objects at the end of four draws.
    for (const auto& draw : {tree.distant2, tree.islands, tree.water})
        for (std::size_t i = 2; i < 5; ++i) EXPECT_EQ(draw->uniforms[i], tree.distant1->uniforms[i]);
    // The shared fog values: a color and then the two scalars 2300 and 2500.
    EXPECT_EQ(floatsOf(tree.water->uniforms[2]), (std::vector<float>{0.145f, 0.137f, 0.141f, 1.0f}));
    EXPECT_EQ(floatsOf(tree.water->uniforms[3]), std::vector<float>{2300.0f});
    EXPECT_EQ(floatsOf(tree.water->uniforms[4]), std::vector<float>{2500.0f});
    EXPECT_EQ(tree.islands->state, tree.water->state);
    EXPECT_EQ(tree.neon1->state, tree.neon2->state);

    // The base transform of ten draws.
    for (const auto& draw : {tree.buildings, tree.buildingsBloom, tree.redLamps, tree.distant1, tree.islands,
                             tree.water, tree.neon1, tree.neon2, tree.redLights})
        EXPECT_EQ(draw->transform, tree.sky->transform);
    // Position zero, rotation zero and scale 100 on every axis.
    EXPECT_EQ(*tree.sky->transform, AffineTranformation(Vec3(0.0f, 0.0f, 0.0f), Vec3(0.0f, 0.0f, 0.0f),
                                                        Vec3(100.0f, 100.0f, 100.0f)));
    // Stars have their own transform, with scale 0.055 instead of 100.
    EXPECT_NE(tree.stars->transform, tree.sky->transform);
    EXPECT_EQ(tree.stars->transform->scale, Vec3(0.055f, 0.055f, 0.055f));

    // The planes: one state and the three plane uniforms; own matrix and transform.
    const std::vector<float> heights{380.0f, 400.0f, 350.0f, 450.0f, 430.0f, 500.0f};
    std::set<std::shared_ptr<UniformValue>> matrices;
    std::set<std::shared_ptr<AffineTranformation>> transforms;
    // Each plane shares the state and uniforms 1 to 3 with plane 0, but owns uniform 0 and its
    // transform; the sets of six below confirm that nothing else is shared.
    for (std::size_t i = 0; i < 6; ++i) {
        const auto& p = tree.planes[i];
        EXPECT_EQ(p->state, tree.planes[0]->state);
        ASSERT_EQ(p->uniforms.size(), 4u);
        for (std::size_t u = 1; u < 4; ++u) EXPECT_EQ(p->uniforms[u], tree.planes[0]->uniforms[u]);
        matrices.insert(p->uniforms[0]);
        transforms.insert(p->transform);
        EXPECT_EQ(*p->transform,
                  AffineTranformation(Vec3(0.0f, 0.0f, heights[i]), Vec3(0.0f, 0.0f, 0.0f), Vec3(100.0f, 100.0f, 100.0f)));
        // Each plane draws one point.
        EXPECT_EQ(p->primitiveType, PrimitiveType::POINTS);
        EXPECT_EQ(p->primitiveCount, 1);
    }
    EXPECT_EQ(matrices.size(), 6u);
    EXPECT_EQ(transforms.size(), 6u);
    // The three shared plane uniforms, in order: the scalar 3, the dust texture and a color.
    EXPECT_EQ(floatsOf(tree.planes[0]->uniforms[1]), std::vector<float>{3.0f});
    EXPECT_EQ(textureOf(tree.planes[0]->uniforms[2]), Textures::get().texDust);
    EXPECT_EQ(floatsOf(tree.planes[0]->uniforms[3]), (std::vector<float>{1.2f, 1.2f, 1.2f, 1.0f}));
}

TEST_F(VeltoraSceneBuild, OnlyStarsAndRedLampsCarryTheVrsHints) {
    // Stars carry exactly one hint, the VRS 2x2 hint.
    ASSERT_EQ(tree.stars->hints->size(), 1u);
    EXPECT_EQ(tree.stars->hints->front(), HINT_VRS_2X2());
    // Red lamps point to the same hint list as stars, so editing it affects both draws.
    EXPECT_EQ(tree.redLamps->hints, tree.stars->hints);
    for (const auto& draw : {tree.sky, tree.buildings, tree.buildingsBloom, tree.distant1, tree.distant2,
                             tree.islands, tree.water, tree.neon1, tree.neon2, tree.redLights, tree.planes[0]}) {
        // Every other draw has an empty list that is a different object from the stars' list, so
        // it cannot pick up their hint through sharing.
        EXPECT_TRUE(draw->hints->empty());
        EXPECT_NE(draw->hints, tree.stars->hints);
    }
}

TEST_F(VeltoraSceneBuild, UniformListsAndTheirValues) {
    struct Case {
        const char* what;
        SceneTree::Draw draw;
        std::size_t size;
        std::int32_t indexModel;
        PrimitiveType primitive;
    };
    const auto T = PrimitiveType::TRIANGLES;
    // Uniform counts vary from 2 to 12; only buildings and its bloom copy set a model-matrix
    // index, 1, and the rest use -1.
    const std::vector<Case> cases{
        {"sky", tree.sky, 3, -1, T},           {"stars", tree.stars, 2, -1, T},
        {"buildings", tree.buildings, 12, 1, T}, {"bloom", tree.buildingsBloom, 12, 1, T},
        {"red lamps", tree.redLamps, 2, -1, T}, {"distant 1", tree.distant1, 5, -1, T},
        {"distant 2", tree.distant2, 5, -1, T}, {"islands", tree.islands, 5, -1, T},
        {"water", tree.water, 5, -1, T},       {"neon 1", tree.neon1, 2, -1, T},
        {"neon 2", tree.neon2, 2, -1, T},      {"red lights", tree.redLights, 4, -1, PrimitiveType::POINTS},
        {"plane", tree.planes[3], 4, -1, PrimitiveType::POINTS},
    };
    std::set<std::shared_ptr<UniformValue>> matrices;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.draw->uniforms.size(), c.size);
        // Every draw keeps its MVP matrix at index 0 and leaves the view and projection indices at
        // -1.
        EXPECT_EQ(c.draw->indexUniformMvp, 0);
        EXPECT_EQ(c.draw->indexUniformModel, c.indexModel);
        EXPECT_EQ(c.draw->indexUniformView, -1);
        EXPECT_EQ(c.draw->indexUniformProjection, -1);
        EXPECT_EQ(c.draw->primitiveType, c.primitive);
        // Before any frame the MVP matrix is sixteen zeros; insert(...).second demands a separate
        // matrix object for each of the thirteen draws.
        EXPECT_EQ(floatsOf(c.draw->uniforms[0]), std::vector<float>(16, 0.0f));
        EXPECT_TRUE(matrices.insert(c.draw->uniforms[0]).second);
    }
    // Red lights and sky keep a primitive count of -1, unlike the planes' count of 1.
    EXPECT_EQ(tree.redLights->primitiveCount, -1);
    EXPECT_EQ(tree.sky->primitiveCount, -1);

    const Textures& t = Textures::get();
    using Floats = std::vector<float>;
    const auto& b = tree.buildings->uniforms;
    // Index 1 is the model matrix named by indexUniformModel, also sixteen zeros at construction.
    EXPECT_EQ(floatsOf(b[1]), Floats(16, 0.0f));
    EXPECT_EQ(floatsOf(b[2]), (Floats{0.707106f, 0.707106f, 0.0f}));
    EXPECT_EQ(floatsOf(b[3]), (Floats{0.05f, 0.6f}));
    EXPECT_EQ(floatsOf(b[4]), (Floats{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(textureOf(b[5]), t.texBuildingsDiffuse);
    EXPECT_EQ(textureOf(b[6]), t.texBuildingsEmission);
    EXPECT_EQ(textureOf(b[7]), t.texBuildingsCubemap);
    EXPECT_EQ(floatsOf(b[8]), (Floats{0.33f, 0.33f, 0.33f, 1.0f}));
    EXPECT_EQ(floatsOf(b[9]), (Floats{0.3f, 0.3f, 0.3f, 1.0f}));
    EXPECT_EQ(floatsOf(b[10]), Floats{1.8f});
    EXPECT_EQ(floatsOf(b[11]), Floats{0.0f});
    const auto& bb = tree.buildingsBloom->uniforms;
    // The bloom copy repeats the direction and cubemap but has black colors at 8 and 9 and 2.0
    // instead of 1.8 at 10.
    EXPECT_EQ(floatsOf(bb[2]), (Floats{0.707106f, 0.707106f, 0.0f}));
    EXPECT_EQ(floatsOf(bb[8]), (Floats{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(floatsOf(bb[9]), (Floats{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(floatsOf(bb[10]), Floats{2.0f});
    EXPECT_EQ(textureOf(bb[7]), t.texBuildingsCubemap);

    EXPECT_EQ(textureOf(tree.sky->uniforms[1]), t.texSky);
    EXPECT_EQ(textureOf(tree.sky->uniforms[2]), t.texNoise);
    EXPECT_EQ(floatsOf(tree.stars->uniforms[1]), (Floats{0.35f, 0.35f, 0.35f, 1.0f}));
    EXPECT_EQ(floatsOf(tree.redLamps->uniforms[1]), (Floats{1.0f, 0.3f, 0.3f, 1.0f}));
    EXPECT_EQ(floatsOf(tree.islands->uniforms[1]), (Floats{0.1171875f, 0.1171875f, 0.1171875f, 1.0f}));
    EXPECT_EQ(floatsOf(tree.water->uniforms[1]), (Floats{0.0f, 0.01953125f, 0.01953125f, 1.0f}));
    // The two neon draws share one state but sample different textures, texNeon and texNeon2.
    EXPECT_EQ(textureOf(tree.neon1->uniforms[1]), t.texNeon);
    EXPECT_EQ(textureOf(tree.neon2->uniforms[1]), t.texNeon2);
    // Red lights take a scalar 4, the flare texture and a reddish color, after their matrix at
    // index 0.
    EXPECT_EQ(floatsOf(tree.redLights->uniforms[1]), Floats{4.0f});
    EXPECT_EQ(textureOf(tree.redLights->uniforms[2]), t.texFlare);
    EXPECT_EQ(floatsOf(tree.redLights->uniforms[3]), (Floats{1.0f, 0.2f, 0.2f, 1.0f}));
}

TEST_F(VeltoraSceneBuild, StaticDrawsKeepTheirConstructionModelMatrix) {
    // Scale 100 about the origin; the second distant layer turned half round about z.
    const auto& m = test::as<DrawStaticMeshCommand>(tree.distant1, "distant 1")->modelMatrix();
    EXPECT_EQ(m[0], 100.0f);
    EXPECT_EQ(m[5], 100.0f);
    EXPECT_EQ(m[10], 100.0f);
    EXPECT_EQ(m[15], 1.0f);
    // A 180 turn about z multiplies the x and y diagonal entries by cos 180, -1, giving -100;
    // EXPECT_FLOAT_EQ allows the rounding that the float rotation leaves, and z stays exactly 100.
    const auto& turned = test::as<DrawStaticMeshCommand>(tree.distant2, "distant 2")->modelMatrix();
    EXPECT_FLOAT_EQ(turned[0], -100.0f);
    EXPECT_FLOAT_EQ(turned[5], -100.0f);
    EXPECT_EQ(turned[10], 100.0f);
}

TEST_F(VeltoraSceneBuild, CameraStartsAtPairZero) {
    const auto& animator = *scene.cameraAnimator();
    // A new scene is already animating from camera pair 0, with its timer at 0 and a duration
    // coefficient of 1.
    EXPECT_EQ(animator.state(), CameraState::ANIMATING);
    EXPECT_EQ(animator.minDurationCoefficient(), 1.0f);
    EXPECT_EQ(animator.currentCameraPair(), Cameras::get().CAMERAS[0]);
    EXPECT_EQ(animator.timer(), 0.0f);
    // These position and rotation values must match what the interpolator holds for pair 0 when
    // its timer is 0.
    EXPECT_EQ(animator.positionInterpolator()->cameraPosition(), Vec3(182.522f, 451.945f, 100.426994f));
    EXPECT_EQ(animator.positionInterpolator()->cameraRotation(), Vec3(95.628395f, -240.9175f, 179.154f));
    // The settings start with vignette and automatic camera switching on, and with blurred, low
    // quality and clock off.
    const VeltoraSettings& s = *scene.settings();
    EXPECT_EQ(s.cameraPeriod, 1.0f);
    EXPECT_TRUE(s.vignette);
    EXPECT_FALSE(s.blurred);
    EXPECT_TRUE(s.autoSwitchCameras);
    EXPECT_FALSE(s.lowQuality);
    EXPECT_FALSE(s.clock);
    EXPECT_EQ(s.lights, 1.0f);
}

// Construction draws nothing from the process-wide generator: the first camera is pair 0, flown
// from its start, whatever the generator would give.
TEST(VeltoraSceneConstruction, DrawsNoRandomNumber) {
    // An empty script; used() counts the random numbers requested while the object is alive, so it
    // must stay at 0 through the scene's construction.
    test::ScriptedRandom draws({}, 0.0f);
    VeltoraScene scene;
    EXPECT_EQ(draws.used(), 0u);
    EXPECT_EQ(scene.cameraAnimator()->currentCameraPair(), Cameras::get().CAMERAS[0]);
    // The first flight runs forward; choosing reverse at construction would have needed a random
    // draw that this test forbids.
    EXPECT_FALSE(scene.cameraAnimator()->positionInterpolator()->reverse);
}

}  // namespace
}  // namespace veltora
