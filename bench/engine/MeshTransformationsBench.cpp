// updateMeshTransformations over a tree of 100 transformed draws (ten groups of ten inside a main
// pass), the per-frame matrix walk: time per call and heap allocations per call (expected 0).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "AllocCounter.h"
#include "engine/Scene.h"
#include "engine/commands/Commands.h"
#include "engine/math/Matrix.h"

namespace {

using namespace engine;

// A Scene whose initialize does nothing; the benchmark builds its command tree by hand below.
class BenchScene : public Scene {
public:
    void initialize() override {}
};

// Projection and view are set once before the tree is built, so every walk combines the same view
// and projection with each draw's transform.
void BM_UpdateMeshTransformations(benchmark::State& state) {
    BenchScene scene;
    scene.FOV_LANDSCAPE = 25.0f;
    scene.Z_NEAR = 100.0f;
    scene.Z_FAR = 20000.0f;
    scene.backendMode = BackendMode::METAL;
    scene.calculateProjection(1.0f, 1920, 1080);
    Matrix::setLookAtM(scene.matView, 0, 0.0f, -500.0f, 200.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);

    // One DrawMeshState is shared by all 100 draws. Each draw has no mesh, but carries two
    // 16-float uniforms.
    auto drawState = std::make_shared<DrawMeshState>(std::make_shared<Shader>("Diffuse"), BLENDING_NONE(),
                                                     DEPTH_TEST_ENABLED(), CullFace::BACK, std::nullopt);
    auto pass = std::make_shared<MainPassCommand>();
    for (int g = 0; g < 10; ++g) {
        auto group = std::make_shared<GroupCommand>();
        for (int d = 0; d < 10; ++d) {
            UniformList uniforms;
            for (int u = 0; u < 2; ++u)
                uniforms.push_back(std::make_shared<UniformFloatValue>(std::make_shared<std::vector<float>>(16)));
            // f = g * 10 + d runs from 0 to 99 and gives each draw its own transform at scale one.
            // For example, draw 23 gets (23, -23, 11.5) as its first vector and (23, 46, 69) as
            // its second.
            const float f = static_cast<float>(g * 10 + d);
            auto transform = std::make_shared<AffineTranformation>(Vec3(f, -f, 0.5f * f), Vec3(f, 2.0f * f, 3.0f * f),
                                                                   Vec3(1.0f, 1.0f, 1.0f));
            group->commands.push_back(std::make_shared<DrawTransformedMeshCommand>(
                nullptr, std::move(uniforms), drawState, transform, 0, 1, -1, -1, PrimitiveType::TRIANGLES));
        }
        pass->commands.push_back(group);
    }
    scene.commands = {pass};

    // The warm-up walk runs before the scope opens, so any work done only on the first walk is not
    // counted as a per-iteration allocation.
    scene.updateMeshTransformations(scene.commands);  // warm
    alloc_counter::Scope scope;
    for (auto _ : state) {
        scene.updateMeshTransformations(scene.commands);
        benchmark::DoNotOptimize(scene.matMVP.data());
        benchmark::ClobberMemory();
    }
    state.counters["allocs/iter"] =
        benchmark::Counter(static_cast<double>(scope.allocations()), benchmark::Counter::kAvgIterations);
    // A fixed count of draws, so the cost per draw is the time per iteration divided by 100.
    state.counters["draws"] = 100;
}
BENCHMARK(BM_UpdateMeshTransformations);

}  // namespace
