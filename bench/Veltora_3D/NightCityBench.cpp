// The shown scene on the headless GL device at 1920 x 1080: CPU time of one steady frame (scene
// update, command-tree walk, encoding and the GL replay on this thread) with its heap allocations,
// and the time to load the generated bundle (a renderer made from nothing but the shared device).
// Both skip when no OpenGL 4.5 context or no generated bundle is there.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "AllocCounter.h"
#include "NightCityRig.h"
#include "engine/common/Random.h"

namespace {

using night_city::Gpu;
using night_city::Rig;

void BM_NightCitySteadyFrame(benchmark::State& state) {
    Gpu& gpu = Gpu::get();
    if (!gpu.device) {
        state.SkipWithError(gpu.why.c_str());
        return;
    }
    engine::seedRandom(7);
    Rig rig;
    for (int i = 0; i < 5; ++i) {
        rig.scene->now += 1000.0 / 30.0;
        rig.view.draw();
    }
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        rig.scene->now += 1000.0 / 30.0;
        alloc_counter::Scope scope;
        rig.view.draw();
        allocations += scope.allocations();
    }
    // Let the GL work queued by the last frames finish before the rig goes.
    std::vector<std::uint8_t> pixels;
    rig.view.readPresentedPixels(pixels);
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_NightCitySteadyFrame)->Unit(benchmark::kMillisecond);

void BM_NightCityBundleLoad(benchmark::State& state) {
    Gpu& gpu = Gpu::get();
    if (!gpu.device) {
        state.SkipWithError(gpu.why.c_str());
        return;
    }
    for (auto _ : state) {
        Rig rig;
        benchmark::DoNotOptimize(rig.renderer.get());
    }
}
BENCHMARK(BM_NightCityBundleLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
