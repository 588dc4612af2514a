// Matrix routines on the frame's road: time per call and heap allocations per call (expected 0,
// the routines work in process-wide scratch arrays).
#include <benchmark/benchmark.h>

#include <array>

#include "AllocCounter.h"
#include "engine/math/Matrix.h"

namespace {

// Divides the allocations counted since `scope` began by the iteration count (kAvgIterations), so
// 0 means no iteration allocated. Each scope is opened after setup, so filling the arrays is not
// counted.
void setAllocs(benchmark::State& state, const alloc_counter::Scope& scope) {
    state.counters["allocs/iter"] = benchmark::Counter(static_cast<double>(scope.allocations()),
                                                       benchmark::Counter::kAvgIterations);
}

// Multiplies the identity by a 30-degree rotation about y into a separate result array. The inputs
// never change, so every iteration does the same work.
void BM_MultiplyMM(benchmark::State& state) {
    std::array<float, 16> lhs{}, rhs{}, result{};
    engine::Matrix::setIdentityM(lhs, 0);
    engine::Matrix::setRotateM(rhs, 0, 30.0f, 0.0f, 1.0f, 0.0f);
    alloc_counter::Scope scope;
    for (auto _ : state) {
        engine::Matrix::multiplyMM(result, 0, lhs, 0, rhs, 0);
        benchmark::DoNotOptimize(result.data());
        benchmark::ClobberMemory();
    }
    setAllocs(state, scope);
}
BENCHMARK(BM_MultiplyMM);

// Passes m as both the result and the left operand, which times the aliased case. m is overwritten
// on every iteration, so the run works on a matrix that keeps changing.
void BM_MultiplyMMInPlace(benchmark::State& state) {
    std::array<float, 16> m{}, rhs{};
    engine::Matrix::setIdentityM(m, 0);
    engine::Matrix::setRotateM(rhs, 0, 0.001f, 0.0f, 0.0f, 1.0f);
    alloc_counter::Scope scope;
    for (auto _ : state) {
        engine::Matrix::multiplyMM(m, 0, m, 0, rhs, 0);
        benchmark::DoNotOptimize(m.data());
        benchmark::ClobberMemory();
    }
    setAllocs(state, scope);
}
BENCHMARK(BM_MultiplyMMInPlace);

// In place, with an axis that takes the general (normalising) path and one that takes the fast path.
void BM_RotateM(benchmark::State& state) {
    const bool generalAxis = state.range(0) != 0;
    std::array<float, 16> m{};
    engine::Matrix::setIdentityM(m, 0);
    alloc_counter::Scope scope;
    for (auto _ : state) {
        // The flag is fixed for the whole run, so each variant pays the same small branch cost.
        // (1, 2, 3) is not a unit axis; (0, 0, 1) is.
        if (generalAxis)
            engine::Matrix::rotateM(m, 0, 0.5f, 1.0f, 2.0f, 3.0f);
        else
            engine::Matrix::rotateM(m, 0, 0.5f, 0.0f, 0.0f, 1.0f);
        benchmark::DoNotOptimize(m.data());
        benchmark::ClobberMemory();
    }
    setAllocs(state, scope);
}
BENCHMARK(BM_RotateM)->ArgName("generalAxis")->Arg(0)->Arg(1);

// The copying overload reads m and writes rm. m stays the identity, so each iteration rotates the
// same input about the general axis (1, 2, 3).
void BM_RotateMCopying(benchmark::State& state) {
    std::array<float, 16> m{}, rm{};
    engine::Matrix::setIdentityM(m, 0);
    alloc_counter::Scope scope;
    for (auto _ : state) {
        engine::Matrix::rotateM(rm, 0, m, 0, 0.5f, 1.0f, 2.0f, 3.0f);
        benchmark::DoNotOptimize(rm.data());
        benchmark::ClobberMemory();
    }
    setAllocs(state, scope);
}
BENCHMARK(BM_RotateMCopying);

}  // namespace
