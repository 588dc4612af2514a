// The camera's per-frame work: CameraPathAnimator::animate at 60 frames a second over pairs whose
// passes last 3 s (ping-pong turns included), then the scene's view matrix from the pose. Time per
// frame and heap allocations per frame (expected 0).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "AllocCounter.h"
#include "engine/camera/CameraPathAnimator.h"
#include "engine/math/Matrix.h"

namespace {

using namespace engine;

void BM_CameraAnimatorFrame(benchmark::State& state) {
    const bool smooth = state.range(0) != 0;
    CameraPathAnimator animator(1.0e6f, 3000.0f, 2000.0f, smooth);
    std::vector<std::shared_ptr<CameraPositionPair>> pairs;
    for (int i = 0; i < 4; ++i) {
        const float f = static_cast<float>(i);
        pairs.push_back(std::make_shared<CameraPositionPair>(
            CameraPosition(Vec3(100.0f * f, -300.0f, 80.0f), Vec3(0.0f, 0.0f, 20.0f)),
            CameraPosition(Vec3(100.0f * f, 300.0f, 120.0f), Vec3(10.0f, 0.0f, 20.0f)), 1.0f));
    }
    animator.setCameras(pairs, false);
    const CameraPositionInterpolator& interpolator = *animator.positionInterpolator();
    const Vec3& eye = interpolator.cameraPosition();
    const Vec3& target = interpolator.cameraRotation();
    std::vector<float> view(16);

    double time = 1000.0;
    animator.animate(time);  // the first frames only record the time
    animator.animate(time += 1000.0 / 60.0);
    alloc_counter::Scope scope;
    for (auto _ : state) {
        animator.animate(time += 1000.0 / 60.0);
        Matrix::setLookAtM(view, 0, eye._x, eye._y, eye._z, target._x, target._y, target._z, 0.0f, 0.0f, 1.0f);
        benchmark::DoNotOptimize(view.data());
        benchmark::ClobberMemory();
    }
    state.counters["allocs/iter"] =
        benchmark::Counter(static_cast<double>(scope.allocations()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CameraAnimatorFrame)->ArgName("smooth")->Arg(0)->Arg(1);

}  // namespace
