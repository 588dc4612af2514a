// The GPU work of the shown scene's steady frames at 1280 x 720 and 1920 x 1080 on the headless GL
// device, with the full pipeline (third argument 0) and the light one (1), read through the device's statistics (queries): per frame and per pass the fragment-shader
// invocations and the samples passed, with a table of the passes (target size, sample count, draws)
// and, with VELTORA_DRAW_STATISTICS=1 in the environment, per draw. A second benchmark times whole
// frames (the GPU finishes each one) with the queries off: wall time, CPU time of the process (all of
// the rasteriser's threads) and heap allocations.
//
// The counted frames are a fixed series (seeded random, 1.5 s of scene time apart, so the camera
// passes over the city), so two builds are compared on the same pictures.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "AllocCounter.h"
#include "NightCityRig.h"
#include "engine/common/Random.h"

namespace {

using night_city::Gpu;
using night_city::Rig;

constexpr int COUNTED_FRAMES = 24;
constexpr double COUNTED_STEP_MS = 1500.0;

app::RenderQuality qualityArg(const benchmark::State& state) {
    return state.range(2) != 0 ? app::RenderQuality::light : app::RenderQuality::full;
}

void warm(Rig& rig) {
    engine::seedRandom(7);
    for (int i = 0; i < 5; ++i) rig.frame(1000.0 / 30.0);
}

void printPasses(const char* title, const std::vector<mtl::PassStatistics>& passes, bool perDraw) {
    std::printf("%s\n", title);
    std::printf("  %-34s %11s %7s %5s %12s %12s\n", "pass", "target", "samples", "draws", "fs invoc.", "samples ok");
    for (const auto& p : passes) {
        const std::string size = std::to_string(p.width) + "x" + std::to_string(p.height);
        std::printf("  %-34s %11s %7zu %5llu %12llu %12llu%s\n", p.label.c_str(), size.c_str(), p.sampleCount,
                    static_cast<unsigned long long>(p.draws),
                    static_cast<unsigned long long>(p.fragmentShaderInvocations),
                    static_cast<unsigned long long>(p.samplesPassed), p.resolves ? "  resolves" : "");
        if (!perDraw) continue;
        for (std::size_t k = 0; k < p.perDraw.size(); ++k) {
            std::printf("    draw %-29zu %11s %7s %5s %12llu %12llu\n", k, "", "", "",
                        static_cast<unsigned long long>(p.perDraw[k].fragmentShaderInvocations),
                        static_cast<unsigned long long>(p.perDraw[k].samplesPassed));
        }
    }
    std::fflush(stdout);
}

void BM_ShownSceneGpuWork(benchmark::State& state) {
    Gpu& gpu = Gpu::get();
    if (!gpu.device) {
        state.SkipWithError(gpu.why.c_str());
        return;
    }
    const bool perDraw = std::getenv("VELTORA_DRAW_STATISTICS") != nullptr;
    std::string why;
    if (!gpu.device->setGpuStatistics(perDraw ? mtl::GpuStatistics::Draws : mtl::GpuStatistics::Passes, &why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    {
        Rig rig(static_cast<double>(state.range(0)), static_cast<double>(state.range(1)), qualityArg(state));
        warm(rig);
        std::vector<mtl::PassStatistics> passes;
        std::vector<mtl::PassStatistics> totals;
        std::uint64_t invocations = 0, samples = 0;
        for (auto _ : state) {
            rig.frame(COUNTED_STEP_MS);
            if (!gpu.device->readGpuStatistics(passes, &why)) {
                state.SkipWithError(why.c_str());
                break;
            }
            if (totals.size() != passes.size()) {
                totals = passes;
                for (auto& p : totals) {
                    p.fragmentShaderInvocations = p.samplesPassed = 0;
                    for (auto& d : p.perDraw) d = {};
                }
            }
            for (std::size_t i = 0; i < passes.size(); ++i) {
                totals[i].fragmentShaderInvocations += passes[i].fragmentShaderInvocations;
                totals[i].samplesPassed += passes[i].samplesPassed;
                for (std::size_t k = 0; k < passes[i].perDraw.size() && k < totals[i].perDraw.size(); ++k) {
                    totals[i].perDraw[k].fragmentShaderInvocations += passes[i].perDraw[k].fragmentShaderInvocations;
                    totals[i].perDraw[k].samplesPassed += passes[i].perDraw[k].samplesPassed;
                }
                invocations += passes[i].fragmentShaderInvocations;
                samples += passes[i].samplesPassed;
            }
        }
        const double frames = static_cast<double>(state.iterations());
        state.counters["fs/frame"] = benchmark::Counter(static_cast<double>(invocations), benchmark::Counter::kAvgIterations);
        state.counters["samples/frame"] = benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kAvgIterations);
        state.counters["passes"] = static_cast<double>(passes.size());
        const auto mean = [frames](mtl::DrawStatistics& d) {
            d.fragmentShaderInvocations = static_cast<std::uint64_t>(static_cast<double>(d.fragmentShaderInvocations) / frames);
            d.samplesPassed = static_cast<std::uint64_t>(static_cast<double>(d.samplesPassed) / frames);
        };
        for (auto& p : totals) {
            mean(p);
            for (auto& d : p.perDraw) mean(d);
        }
        const std::string title = "Passes of a frame at " + std::to_string(state.range(0)) + "x" +
                                  std::to_string(state.range(1)) + ", " + app::name(qualityArg(state)) +
                                  " pipeline, mean of " + std::to_string(state.iterations()) +
                                  " frames:";
        printPasses(title.c_str(), totals, perDraw);
    }
    gpu.device->setGpuStatistics(mtl::GpuStatistics::Off);
}
BENCHMARK(BM_ShownSceneGpuWork)
    ->ArgsProduct({{1280}, {720}, {0, 1}})
    ->ArgsProduct({{1920}, {1080}, {0, 1}})
    ->Iterations(COUNTED_FRAMES)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ShownSceneFrameTime(benchmark::State& state) {
    Gpu& gpu = Gpu::get();
    if (!gpu.device) {
        state.SkipWithError(gpu.why.c_str());
        return;
    }
    Rig rig(static_cast<double>(state.range(0)), static_cast<double>(state.range(1)), qualityArg(state));
    warm(rig);
    gpu.device->waitUntilIdle();
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        alloc_counter::Scope scope;
        rig.frame(1000.0 / 30.0);
        allocations += scope.allocations();
        gpu.device->waitUntilIdle();
    }
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ShownSceneFrameTime)
    ->ArgsProduct({{1280}, {720}, {0, 1}})
    ->ArgsProduct({{1920}, {1080}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
