/*
 * Tests Scene::updateMeshTransformations, which walks a command list and writes matrices into the
 * uniforms of draws that carry a transform. Each transformed or static draw names up to four
 * uniform indices, for the MVP, model, view and projection matrices, and -1 means none. The scene
 * computes these from its own view and projection, set up before the walk. Transformed draws read
 * their transform at update time, while static draws keep the model matrix made at construction
 * and copy it into matModel. Grouping commands are walked depth first in list order, disabled
 * commands, their subtrees and null entries are passed over, and errors from the uniform writes
 * propagate.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "engine/Scene.h"
#include "engine/commands/Commands.h"
#include "engine/common/Errors.h"
#include "engine/math/Matrix.h"

namespace engine {
namespace {

// A scene with an empty initialize, so only what SetUp configures affects the matrices.
class TestScene : public Scene {
public:
    void initialize() override {}
};

// Fills fresh matrix uniforms, so an element still holding this value was never written.
constexpr float SENTINEL = -7.0f;

class MeshTransformationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene.FOV_LANDSCAPE = 25.0f;
        scene.Z_NEAR = 100.0f;
        scene.Z_FAR = 20000.0f;
        scene.backendMode = BackendMode::METAL;
        // The projection and the hand-set view must both be in place before any update, because
        // the walk reads them.
        scene.calculateProjection(1.0f, 1920, 1080);
        // Eye at (0, -500, 200) looking at the origin, with +z as up.
        Matrix::setLookAtM(scene.matView, 0, 0.0f, -500.0f, 200.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
        state = std::make_shared<DrawMeshState>(std::make_shared<Shader>("Diffuse"), BLENDING_NONE(),
                                                DEPTH_TEST_ENABLED(), CullFace::BACK, std::nullopt);
    }

    // Each uniform gets its own 16-element array, so a write to one does not show in another.
    static UniformList matrixUniforms(int count) {
        UniformList list;
        for (int i = 0; i < count; ++i)
            list.push_back(std::make_shared<UniformFloatValue>(std::make_shared<std::vector<float>>(16, SENTINEL)));
        return list;
    }
    static const std::vector<float>& array(const std::shared_ptr<UniformValue>& u) {
        return *std::static_pointer_cast<UniformFloatValue>(u)->value;
    }
    static bool untouched(const std::shared_ptr<UniformValue>& u) {
        const auto& a = array(u);
        return std::all_of(a.begin(), a.end(), [](float v) { return v == SENTINEL; });
    }
    static bool holds(const std::shared_ptr<UniformValue>& u, const std::array<float, 16>& m) {
        // Compares all 16 elements exactly; this holds because the expected matrix comes from the
        // same scene calculation.
        return std::equal(m.begin(), m.end(), array(u).begin(), array(u).end());
    }
    // Zero rotation and unit scale leave translation as the only transform. The default indices
    // put the MVP into uniform 0 and nothing anywhere else.
    std::shared_ptr<DrawTransformedMeshCommand> transformed(Vec3 translation, int uniforms = 1) {
        return std::make_shared<DrawTransformedMeshCommand>(
            nullptr, matrixUniforms(uniforms), state,
            std::make_shared<AffineTranformation>(translation, Vec3(0, 0, 0), Vec3(1, 1, 1)));
    }
    // Runs the scene's own calculation and copies matMVP out. This overwrites the scene's
    // matrices, so call it only after the update being checked.
    std::array<float, 16> mvpOf(float tx, float ty, float tz) {
        scene.calculateMVPMatrix(tx, ty, tz, 0, 0, 0, 1, 1, 1);
        return scene.matMVP;
    }

    TestScene scene;
    std::shared_ptr<DrawMeshState> state;
};

TEST_F(MeshTransformationsTest, EachIndexReceivesItsMatrixAndMinusOneReceivesNothing) {
    // All four indices are -1, so the draw is visited but receives nothing.
    auto none = std::make_shared<DrawTransformedMeshCommand>(
        nullptr, matrixUniforms(4), state, std::make_shared<AffineTranformation>(), -1, -1, -1, -1,
        PrimitiveType::TRIANGLES);
    auto defaults = transformed(Vec3(1, 2, 3), 4);
    // Indices are given in the order MVP, model, view, projection and point to the slots in
    // reverse, showing that each matrix goes to its named slot.
    auto all = std::make_shared<DrawTransformedMeshCommand>(
        nullptr, matrixUniforms(4), state,
        std::make_shared<AffineTranformation>(Vec3(4, 5, 6), Vec3(10, 20, 30), Vec3(2, 2, 2)), 3, 2, 1, 0,
        PrimitiveType::TRIANGLES);
    scene.updateMeshTransformations({none, defaults, all});

    for (const auto& u : none->uniforms) EXPECT_TRUE(untouched(u));

    EXPECT_TRUE(holds(defaults->uniforms[0], mvpOf(1, 2, 3)));
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(untouched(defaults->uniforms[static_cast<std::size_t>(i)]));

    // Recomputing with the same transform leaves matModel and matMVP holding this draw's matrices.
    scene.calculateMVPMatrix(4, 5, 6, 10, 20, 30, 2, 2, 2);
    EXPECT_TRUE(holds(all->uniforms[3], scene.matMVP));
    EXPECT_TRUE(holds(all->uniforms[2], scene.matModel));
    EXPECT_TRUE(holds(all->uniforms[1], scene.matView));
    EXPECT_TRUE(holds(all->uniforms[0], scene.matProjection));
}

TEST_F(MeshTransformationsTest, StaticDrawKeepsItsMatrixTransformedDrawFollowsItsTransform) {
    auto transform = std::make_shared<AffineTranformation>(Vec3(1, 0, 0), Vec3(0, 0, 0), Vec3(1, 1, 1));
    auto fixed = std::make_shared<DrawStaticMeshCommand>(nullptr, matrixUniforms(2), state, transform, 0, 1, -1, -1,
                                                         PrimitiveType::TRIANGLES);
    auto moving = std::make_shared<DrawTransformedMeshCommand>(nullptr, matrixUniforms(1), state, transform);
    // The transform changes after both commands exist, so only the transformed draw sees the 9.
    transform->translation.setX(9.0f);  // after construction
    scene.updateMeshTransformations({fixed, moving});

    const auto atOne = mvpOf(1, 0, 0);
    const auto atNine = mvpOf(9, 0, 0);
    EXPECT_TRUE(holds(fixed->uniforms[0], atOne));
    // Uniform 1 is the static draw's model index and holds its stored model matrix.
    EXPECT_TRUE(holds(fixed->uniforms[1], fixed->modelMatrix()));
    EXPECT_TRUE(holds(moving->uniforms[0], atNine));
}

TEST_F(MeshTransformationsTest, StaticDrawCopiesItsModelMatrixIntoMatModel) {
    auto fixed = std::make_shared<DrawStaticMeshCommand>(
        nullptr, matrixUniforms(1), state,
        std::make_shared<AffineTranformation>(Vec3(3, 2, 1), Vec3(45, 0, 0), Vec3(1, 2, 1)));
    scene.updateMeshTransformations({fixed});
    EXPECT_EQ(scene.matModel, fixed->modelMatrix());
}

TEST_F(MeshTransformationsTest, DisabledGroupKeepsItsWholeSubtreeAndDisabledDrawsAreSkipped) {
    auto inner = transformed(Vec3(1, 1, 1));
    auto innerGroup = std::make_shared<GroupCommand>(true, inner);
    auto disabledPass = std::make_shared<BlurredPassCommand>();
    disabledPass->commands = {innerGroup};
    disabledPass->enabled = false;
    auto disabledDraw = transformed(Vec3(2, 2, 2));
    disabledDraw->enabled = false;
    auto enabledDraw = transformed(Vec3(3, 3, 3));
    // The nullptr entry is passed over without error.
    scene.updateMeshTransformations({disabledPass, nullptr, disabledDraw, enabledDraw});
    EXPECT_TRUE(untouched(inner->uniforms[0]));
    EXPECT_TRUE(untouched(disabledDraw->uniforms[0]));
    EXPECT_TRUE(holds(enabledDraw->uniforms[0], mvpOf(3, 3, 3)));
}

TEST_F(MeshTransformationsTest, NestedGroupsAreWalkedDepthFirstBeforeTheFollowingEntries) {
    // A shared uniform shows which draw wrote last.
    auto shared = matrixUniforms(1);
    auto deep = std::make_shared<DrawTransformedMeshCommand>(
        nullptr, shared, state, std::make_shared<AffineTranformation>(Vec3(5, 0, 0), Vec3(), Vec3(1, 1, 1)));
    auto level3 = std::make_shared<GroupCommand>(true, deep);
    auto level2 = std::make_shared<RenderPassCommand>(true, level3);
    auto level1 = std::make_shared<MainPassCommand>(true, level2);
    auto before = std::make_shared<DrawTransformedMeshCommand>(
        nullptr, shared, state, std::make_shared<AffineTranformation>(Vec3(4, 0, 0), Vec3(), Vec3(1, 1, 1)));

    // deep sits three levels down but comes after before in the walk, so it writes last and leaves
    // its translation 5.
    scene.updateMeshTransformations({before, level1});
    EXPECT_TRUE(holds(shared[0], mvpOf(5, 0, 0)));

    auto after = transformed(Vec3(6, 0, 0));
    after->uniforms = shared;
    // With the group first, after writes last and leaves 6.
    scene.updateMeshTransformations({level1, after});
    EXPECT_TRUE(holds(shared[0], mvpOf(6, 0, 0)));
}

TEST_F(MeshTransformationsTest, OtherCommandsArePassedOver) {
    auto plain = std::make_shared<DrawMeshCommand>(nullptr, matrixUniforms(1), state);
    scene.matModel.fill(1.5f);
    // A plain DrawMeshCommand has no transform and is passed over, as are the clear, effect and
    // no-op commands; matModel keeps the 1.5 set earlier.
    scene.updateMeshTransformations({plain, std::make_shared<ClearCommand>(), std::make_shared<VignetteCommand>(),
                                     std::make_shared<DrawBlurredCommand>(), std::make_shared<NoopCommand>()});
    EXPECT_TRUE(untouched(plain->uniforms[0]));
    EXPECT_EQ(scene.matModel[0], 1.5f);
}

TEST_F(MeshTransformationsTest, ScenesDataErrorsPropagate) {
    // Model index 1 names a uniform that this single-entry list lacks.
    auto beyond = std::make_shared<DrawTransformedMeshCommand>(
        nullptr, matrixUniforms(1), state, std::make_shared<AffineTranformation>(), 0, 1, -1, -1,
        PrimitiveType::TRIANGLES);
    EXPECT_THROW(scene.updateMeshTransformations({beyond}), IndexOutOfRangeError);
    EXPECT_FALSE(untouched(beyond->uniforms[0]));  // the MVP went in before the model index failed

    auto intUniform = transformed(Vec3());
    intUniform->uniforms[0] = std::make_shared<UniformIntValue>(std::make_shared<std::vector<std::int32_t>>(16));
    // Writing a matrix into an int holder fails the cast.
    EXPECT_THROW(scene.updateMeshTransformations({intUniform}), TypeError);

    auto shortUniform = transformed(Vec3());
    shortUniform->uniforms[0] = std::make_shared<UniformFloatValue>(std::make_shared<std::vector<float>>(15, 0.0f));
    EXPECT_THROW(scene.updateMeshTransformations({shortUniform}), IndexOutOfRangeError);
    // The 16-value array write checks the length before copying, so element 0 keeps its 0.
    EXPECT_EQ(array(shortUniform->uniforms[0])[0], 0.0f);

    auto noTransform = transformed(Vec3());
    noTransform->transform = nullptr;
    // A transformed draw without a transform fails with a null reference.
    EXPECT_THROW(scene.updateMeshTransformations({noTransform}), NullReferenceError);
}

}  // namespace
}  // namespace engine
