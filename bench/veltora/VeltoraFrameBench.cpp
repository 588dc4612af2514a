// One steady frame of the shown scene as the renderer asks for it (updateTimers at 1920 x 1080,
// 60 frames per second of media clock, after warm-up): time per frame and heap allocations per
// frame (expected 0). The random generator is seeded so that runs are comparable.
#include <benchmark/benchmark.h>

#include "AllocCounter.h"
#include "engine/common/Random.h"
#include "veltora/VeltoraScene.h"

namespace {

void BM_VeltoraSteadyFrame(benchmark::State& state) {
    engine::seedRandom(42);
    veltora::VeltoraScene scene;
    scene.backendMode = engine::BackendMode::METAL;
    scene.updateViewportSize(1920, 1080);
    double time = 5000000.0;  // the media clock is already large when frames start
    for (int i = 0; i < 120; ++i) scene.updateTimers(time += 1000.0 / 60.0);

    alloc_counter::Scope scope;
    for (auto _ : state) {
        scene.updateTimers(time += 1000.0 / 60.0);
        benchmark::ClobberMemory();
    }
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(scope.allocations()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_VeltoraSteadyFrame);

}  // namespace
