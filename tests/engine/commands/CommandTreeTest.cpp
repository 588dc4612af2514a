/*
 * Checks the render command classes: the type each one reports, the defaults its constructors set,
 * how group commands take their children, and how draw commands own or share their state, hints
 * and transforms. Static mesh draws compute their model matrix once from an AffineTranformation,
 * so later edits to that transform reach only draws built afterwards. The shared variable-rate
 * hint constants and their shading rates are checked at the end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/commands/Commands.h"
#include "engine/common/Errors.h"

namespace engine {
namespace {

// A fresh draw state is built on each call, so two commands share a DrawMeshState only when a test
// passes the same one.
std::shared_ptr<DrawMeshState> someState() {
    return std::make_shared<DrawMeshState>(std::make_shared<Shader>("Color"), BLENDING_NONE(), DEPTH_TEST_ENABLED(),
                                           CullFace::BACK, std::nullopt);
}

// The three mesh-draw classes all report DRAW_MESH, so the type alone does not tell them apart.
// Every command starts enabled with an empty name.
TEST(Commands, EachClassReportsItsFixedType) {
    auto transform = std::make_shared<AffineTranformation>();
    struct Case {
        std::shared_ptr<Command> command;
        CommandType type;
    } cases[] = {
        {std::make_shared<GroupCommand>(), CommandType::GROUP},
        {std::make_shared<RenderPassCommand>(), CommandType::RENDER_PASS},
        {std::make_shared<MainPassCommand>(), CommandType::MAIN_PASS},
        {std::make_shared<BlurredPassCommand>(), CommandType::BLURRED_PASS},
        {std::make_shared<ClearCommand>(), CommandType::CLEAR},
        {std::make_shared<ClearColorCommand>(), CommandType::CLEAR_COLOR},
        {std::make_shared<DrawMeshCommand>(nullptr, UniformList{}, someState()), CommandType::DRAW_MESH},
        {std::make_shared<DrawTransformedMeshCommand>(nullptr, UniformList{}, someState(), transform),
         CommandType::DRAW_MESH},
        {std::make_shared<DrawStaticMeshCommand>(nullptr, UniformList{}, someState(), transform),
         CommandType::DRAW_MESH},
        {std::make_shared<DrawBlurredCommand>(), CommandType::DRAW_BLURRED},
        {std::make_shared<VignetteCommand>(), CommandType::VIGNETTE},
        {std::make_shared<NoopCommand>(), CommandType::NOOP},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.command->type(), c.type) << name(c.type);
        EXPECT_TRUE(c.command->name.empty());
        EXPECT_TRUE(c.command->enabled);
    }
}

// CommandType has exactly 11 entries whose value equals their ordinal, with MAIN_PASS at 9 and
// CUSTOM last at 10.
TEST(CommandType, ValueIsThePosition) {
    ASSERT_EQ(entries<CommandType>().size(), 11u);
    for (CommandType t : entries<CommandType>()) EXPECT_EQ(value(t), ordinal(t));
    EXPECT_EQ(value(CommandType::MAIN_PASS), 9);
    EXPECT_EQ(value(CommandType::CUSTOM), 10);
}

// Group constructors take the enabled flag first, then any number of children, which are stored in
// argument order.
TEST(GroupCommand, BuiltWithChildrenCopiesThemInOrderIntoItsOwnList) {
    auto a = std::make_shared<ClearCommand>();
    auto b = std::make_shared<NoopCommand>();
    auto c = std::make_shared<VignetteCommand>();
    auto pass = std::make_shared<MainPassCommand>(false, a, b, c);
    EXPECT_EQ(pass->type(), CommandType::MAIN_PASS);
    EXPECT_FALSE(pass->enabled);
    ASSERT_EQ(pass->commands.size(), 3u);
    EXPECT_EQ(pass->commands[0], a);
    EXPECT_EQ(pass->commands[1], b);
    EXPECT_EQ(pass->commands[2], c);

    CommandList children{a, b};
    GroupCommand group(true, children);
    children.push_back(c);
    EXPECT_EQ(group.commands.size(), 2u);  // a copy, not the caller's list
    EXPECT_TRUE(group.commands[0] == a);

    RenderPassCommand render(true, a);
    EXPECT_EQ(render.commands.size(), 1u);

    // Any number of children includes none: a pass switched off with nothing in it yet.
    MainPassCommand empty(false);
    EXPECT_FALSE(empty.enabled);
    EXPECT_TRUE(empty.commands.empty());
}

// A blurred pass is also a RenderPassCommand, so it holds children like any pass. KERNEL_5, not
// KERNEL_2, is the first BlurSize entry.
TEST(BlurredPassCommand, DefaultsAndPassKind) {
    BlurredPassCommand pass;
    EXPECT_EQ(pass.minSize, 200);
    EXPECT_EQ(pass.brightness, 1.0f);
    EXPECT_EQ(pass.blurSize, BlurSize::KERNEL_4);
    EXPECT_FALSE(pass.additionalBlur);
    EXPECT_EQ(pass.id, 0);
    EXPECT_TRUE(pass.commands.empty());
    EXPECT_NE(dynamic_cast<RenderPassCommand*>(&pass), nullptr);
    EXPECT_EQ(name(BlurSize::KERNEL_2), "KERNEL_2");
    EXPECT_EQ(ordinal(BlurSize::KERNEL_5), 0);
}

// The first ClearCommandClearType entry is COLOR, yet the default clear is COLOR_AND_DEPTH.
TEST(SimpleCommands, DefaultFields) {
    EXPECT_EQ(ClearCommand().clearType, ClearCommandClearType::COLOR_AND_DEPTH);
    EXPECT_EQ(name(entries<ClearCommandClearType>()[0]), "COLOR");
    EXPECT_EQ(ClearColorCommand().color, Vec4(0.0f, 0.0f, 0.0f, 0.0f));
    VignetteCommand v;
    EXPECT_EQ(v.color0, Vec4(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(v.color1, Vec4(0.0f, 0.0f, 0.0f, 1.0f));
    v.color0.setR(0.5f);
    EXPECT_EQ(v.color1.r(), 0.0f);  // two separate colours

    // Both blurred draws hold the same BLENDING_NONE object rather than separate copies.
    DrawBlurredCommand first, second;
    EXPECT_EQ(first.blending, BLENDING_NONE());
    EXPECT_EQ(second.blending.get(), first.blending.get());
    EXPECT_EQ(first.id, 0);
}

// The short constructor draws triangles with primitiveCount -1. The long one adds the primitive
// type and count after the state.
TEST(DrawMeshCommand, ShortFormAndHints) {
    auto mesh = std::make_shared<Mesh>();
    auto state = someState();
    auto u = std::make_shared<UniformFloatValue>(std::make_shared<std::vector<float>>(16));
    DrawMeshCommand draw(mesh, {u}, state);
    EXPECT_EQ(draw.primitiveType, PrimitiveType::TRIANGLES);
    EXPECT_EQ(draw.primitiveCount, -1);
    EXPECT_EQ(draw.mesh, mesh);
    EXPECT_EQ(draw.state, state);
    ASSERT_EQ(draw.uniforms.size(), 1u);
    EXPECT_EQ(draw.uniforms[0], u);

    DrawMeshCommand points(nullptr, {}, state, PrimitiveType::POINTS, 1);
    EXPECT_EQ(points.primitiveType, PrimitiveType::POINTS);
    EXPECT_EQ(points.primitiveCount, 1);
    EXPECT_EQ(ordinal(PrimitiveType::TRIANGLE_STRIP), 1);

    // Each command is given its own empty hint list, and lists are shared only when a caller
    // assigns one object to several draws.
    ASSERT_TRUE(draw.hints && points.hints);
    EXPECT_TRUE(draw.hints->empty());
    EXPECT_NE(draw.hints, points.hints);

    // A scene hands one list to several draws and replaces its element for all of them.
    auto vrsHints = std::make_shared<HintList>(HintList{HINT_VRS_2X2()});
    draw.hints = vrsHints;
    points.hints = vrsHints;
    (*vrsHints)[0] = HINT_VRS_NONE();
    EXPECT_EQ((*points.hints)[0], HINT_VRS_NONE());
}

// The short form binds the MVP to uniform index 0 and leaves model, view and projection at -1.
TEST(DrawTransformedMeshCommand, ShortFormIndicesAndSharedTransform) {
    auto transform = std::make_shared<AffineTranformation>();
    DrawTransformedMeshCommand draw(nullptr, {}, someState(), transform);
    EXPECT_EQ(draw.indexUniformMvp, 0);
    EXPECT_EQ(draw.indexUniformModel, -1);
    EXPECT_EQ(draw.indexUniformView, -1);
    EXPECT_EQ(draw.indexUniformProjection, -1);
    EXPECT_EQ(draw.primitiveType, PrimitiveType::TRIANGLES);
    EXPECT_EQ(draw.primitiveCount, -1);
    EXPECT_EQ(draw.transform, transform);

    // The long form lists the indices as mvp, model, view, projection, then the primitive type.
    // Without a count it keeps primitiveCount at -1.
    DrawTransformedMeshCommand full(nullptr, {}, someState(), transform, 2, 1, -1, 3, PrimitiveType::TRIANGLE_STRIP);
    EXPECT_EQ(full.indexUniformMvp, 2);
    EXPECT_EQ(full.indexUniformModel, 1);
    EXPECT_EQ(full.indexUniformProjection, 3);
    EXPECT_EQ(full.primitiveType, PrimitiveType::TRIANGLE_STRIP);
    EXPECT_EQ(full.primitiveCount, -1);
}

TEST(DrawStaticMeshCommand, ModelMatrixIsFixedAtConstruction) {
    auto transform = std::make_shared<AffineTranformation>(Vec3(1.0f, 2.0f, 3.0f), Vec3(0.0f, 0.0f, 0.0f),
                                                           Vec3(1.0f, 1.0f, 1.0f));
    DrawStaticMeshCommand draw(nullptr, {}, someState(), transform);
    // This is column-major, with the translation (1, 2, 3) in elements 12 to 14.
    const std::array<float, 16> expected{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    EXPECT_EQ(draw.modelMatrix(), expected);

    // Moving the shared transform leaves this draw's stored matrix unchanged; only the draw built
    // below sees x = 50.
    transform->translation.setX(50.0f);
    EXPECT_EQ(draw.modelMatrix(), expected);

    DrawStaticMeshCommand full(nullptr, {}, someState(), transform, -1, 0, -1, -1, PrimitiveType::POINTS);
    EXPECT_EQ(full.modelMatrix()[12], 50.0f);
    EXPECT_EQ(full.indexUniformModel, 0);

    // A null transform is rejected with NullReferenceError during construction, where the matrix
    // is computed.
    EXPECT_THROW(DrawStaticMeshCommand(nullptr, {}, someState(), nullptr), NullReferenceError);
}

// The rotation is in degrees. A turn of 90 about z with scale (2, 3, 4) gives column 0 = (0, 2, 0)
// and column 1 = (-3, 0, 0), so scaling happens before rotation and translation is applied last.
TEST(DrawStaticMeshCommand, ScaleAndRotationComposeAsTranslateRotateScale) {
    auto transform = std::make_shared<AffineTranformation>(Vec3(0.0f, 0.0f, 5.0f), Vec3(0.0f, 0.0f, 90.0f),
                                                           Vec3(2.0f, 3.0f, 4.0f));
    DrawStaticMeshCommand draw(nullptr, {}, someState(), transform);
    const auto& m = draw.modelMatrix();
    // Column 0 is the x axis scaled by 2 and turned to +y; column 1 the y axis scaled by 3 turned to -x.
    EXPECT_FLOAT_EQ(m[1], 2.0f);
    EXPECT_FLOAT_EQ(m[4], -3.0f);
    EXPECT_NEAR(m[0], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(m[10], 4.0f);
    EXPECT_EQ(m[14], 5.0f);
    EXPECT_EQ(m[15], 1.0f);
}

TEST(AffineTranformation, ValueRecord) {
    // A default transform is the identity: zero translation and rotation, and unit scale.
    const AffineTranformation identity;
    EXPECT_EQ(identity.translation, Vec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(identity.rotation, Vec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(identity.scale, Vec3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(identity.toString(),
              "AffineTranformation(translation=Vec3(_x=0.0, _y=0.0, _z=0.0), rotation=Vec3(_x=0.0, _y=0.0, _z=0.0), "
              "scale=Vec3(_x=1.0, _y=1.0, _z=1.0))");

    const AffineTranformation a(Vec3(1, 2, 3), Vec3(4, 5, 6), Vec3(1, 1, 0.0f));
    const AffineTranformation b(Vec3(1, 2, 3), Vec3(4, 5, 6), Vec3(1, 1, 0.0f));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hashCode(), b.hashCode());
    // As with camera poses, equality compares float bit patterns, so a -0.0 scale breaks both
    // equality and the hash match.
    const AffineTranformation negativeZero(Vec3(1, 2, 3), Vec3(4, 5, 6), Vec3(1, 1, -0.0f));
    EXPECT_FALSE(a == negativeZero);
    EXPECT_NE(a.hashCode(), negativeZero.hashCode());

    // The hash is (translation * 31 + rotation) * 31 + scale in unsigned 32-bit arithmetic,
    // wrapping before the signed cast.
    const std::uint32_t h = (static_cast<std::uint32_t>(a.translation.hashCode()) * 31u +
                             static_cast<std::uint32_t>(a.rotation.hashCode())) * 31u +
                            static_cast<std::uint32_t>(a.scale.hashCode());
    EXPECT_EQ(a.hashCode(), static_cast<std::int32_t>(h));
    // copy builds a new value from the three given fields, here equal to the identity.
    EXPECT_EQ(a.copy(Vec3(), Vec3(), Vec3(1, 1, 1)), identity);
}

// Each case pairs a hint constant with its shading rate and that rate's numeric value as given in
// the table.
TEST(Hints, SharedConstantsWithTheirShadingRates) {
    struct Case {
        const std::shared_ptr<VrsHint>& (*constant)();
        ShadingRate rate;
        std::int32_t value;
    } cases[] = {
        {HINT_VRS_NONE, ShadingRate::SHADING_RATE_1X1, 0x96A6}, {HINT_VRS_1X2, ShadingRate::SHADING_RATE_1X2, 0x96A7},
        {HINT_VRS_2X1, ShadingRate::SHADING_RATE_2X1, 0x96A8}, {HINT_VRS_2X2, ShadingRate::SHADING_RATE_2X2, 0x96A9},
        {HINT_VRS_4X2, ShadingRate::SHADING_RATE_4X2, 0x96AC}, {HINT_VRS_4X4, ShadingRate::SHADING_RATE_4X4, 0x96AE},
    };
    for (const auto& c : cases) {
        // Each HINT_VRS_* function returns the same shared object on every call.
        EXPECT_EQ(c.constant().get(), c.constant().get());
        EXPECT_EQ(c.constant()->shadingRate(), c.rate);
        EXPECT_EQ(value(c.rate), c.value) << name(c.rate);
    }
    EXPECT_NE(HINT_VRS_NONE(), HINT_VRS_1X2());
}

}  // namespace
}  // namespace engine
