// The per-frame engine work allocates nothing once its objects exist: the matrix walk over a
// command tree, the camera animator's step (ping-pong turns and direction changes included) and
// the named timers. Each case is warmed by one step before it is counted.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "AllocCounter.h"
#include "engine/Scene.h"
#include "engine/camera/CameraPathAnimator.h"
#include "engine/commands/Commands.h"
#include "engine/common/Enum.h"
#include "engine/math/Matrix.h"
#include "engine/timers/TimersMap.h"
#include "tests/engine/camera/CameraTestSupport.h"

namespace engine {
namespace {

using namespace camera_test;

class FrameScene : public Scene {
public:
    void initialize() override {}
};

ENGINE_ENUM(FrameTimers, Clouds, Ships, Flash)

std::shared_ptr<UniformValue> matrixUniform() {
    return std::make_shared<UniformFloatValue>(std::make_shared<std::vector<float>>(16));
}

// A main pass holding a blurred pass, a disabled group and a group nested three deep, with
// transformed and static draws that take every kind of matrix uniform.
CommandList makeTree() {
    auto state = std::make_shared<DrawMeshState>(std::make_shared<Shader>("Diffuse"), BLENDING_NONE(),
                                                 DEPTH_TEST_ENABLED(), CullFace::BACK, std::nullopt);
    auto transform = [](float f) {
        return std::make_shared<AffineTranformation>(Vec3(f, -f, 2.0f * f), Vec3(10.0f * f, 20.0f, 30.0f),
                                                     Vec3(1.0f, 2.0f, 0.5f));
    };
    auto transformed = [&](float f) {
        return std::make_shared<DrawTransformedMeshCommand>(
            nullptr, UniformList{matrixUniform(), matrixUniform(), matrixUniform(), matrixUniform()}, state,
            transform(f), 0, 1, 2, 3, PrimitiveType::TRIANGLES);
    };
    auto fixed = [&](float f) {
        return std::make_shared<DrawStaticMeshCommand>(nullptr, UniformList{matrixUniform(), matrixUniform()}, state,
                                                       transform(f), 1, 0, -1, -1, PrimitiveType::TRIANGLES);
    };
    auto deepest = std::make_shared<GroupCommand>(true, transformed(7.0f), fixed(8.0f));
    auto nested = std::make_shared<GroupCommand>(true, std::make_shared<GroupCommand>(true, deepest));
    auto blurred = std::make_shared<BlurredPassCommand>();
    blurred->commands = {transformed(1.0f), fixed(2.0f), std::make_shared<ClearCommand>()};
    auto off = std::make_shared<GroupCommand>(false, transformed(3.0f));
    auto main = std::make_shared<MainPassCommand>(true, std::make_shared<ClearColorCommand>(), blurred, off, nested,
                                                  transformed(4.0f), std::make_shared<DrawBlurredCommand>(),
                                                  std::make_shared<VignetteCommand>());
    return {main, nullptr, std::make_shared<NoopCommand>()};
}

TEST(SteadyFrame, PerFrameEngineWorkAllocatesNothing) {
    FrameScene scene;
    scene.FOV_LANDSCAPE = 25.0f;
    scene.Z_NEAR = 100.0f;
    scene.Z_FAR = 20000.0f;
    scene.backendMode = BackendMode::METAL;
    scene.commands = makeTree();

    // Passes of 3000 ms: frames of 400 ms cross a ping-pong turn every few frames.
    CameraPathAnimator animator(FAST, PASS_MS, TRANSITION_MS, true);
    animator.setCameras(makePairs(3), false);

    TimersMap timers;
    timers.addKey(FrameTimers::Clouds, 80000.0f);
    timers.addKey(FrameTimers::Ships, 1300.0f);
    timers.addKey(FrameTimers::Flash, 500.0f, false);

    double time = 0.0;
    int cameraFrames = 0;
    struct Case {
        const char* work;
        std::function<void()> step;
    } cases[] = {
        {"matrix walk over the tree",
         [&] {
             scene.calculateProjection(1.0f, 1920, 1080);
             Matrix::setLookAtM(scene.matView, 0, 0.0f, -500.0f, 200.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
             scene.updateMeshTransformations(scene.commands);
         }},
        {"camera animator step",
         [&] {
             time += 400.0;
             animator.animate(time);
             if (++cameraFrames % 5 == 0) animator.changeDirection(cameraFrames % 10 == 0 ? -1.0f : 1.0f);
         }},
        {"named timers", [&] { timers.iterate(time += 16.0); }},
    };
    for (Case& c : cases) {
        c.step();  // warm
        alloc_counter::Scope scope;
        for (int frame = 0; frame < 50; ++frame) c.step();
        const std::uint64_t allocations = scope.allocations();
        EXPECT_EQ(allocations, 0u) << c.work;
    }
    // The counted camera frames spanned several passes.
    EXPECT_EQ(animator.state(), CameraState::ANIMATING);
    EXPECT_GT(cameraFrames * 400.0, 5.0 * PASS_MS);
}

}  // namespace
}  // namespace engine
