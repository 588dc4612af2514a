#include "engine/common/Random.h"

#include <chrono>
#include <random>
#include <utility>

namespace engine {
namespace {

struct Generator {
    std::mt19937_64 engine{static_cast<std::uint64_t>(
        std::chrono::steady_clock::now().time_since_epoch().count())};
    std::function<float()> script;
};

Generator& generator() {
    static Generator g;
    return g;
}

}  // namespace

float randomFloat() {
    Generator& g = generator();
    if (g.script) return g.script();
    // The top 24 bits give every float of [0, 1) on a 2^-24 grid and never round up to 1.0.
    return static_cast<float>(g.engine() >> 40) * 0x1.0p-24f;
}

void seedRandom(std::uint64_t seed) {
    Generator& g = generator();
    g.engine.seed(seed);
    g.script = nullptr;
}

void scriptRandom(std::function<float()> draws) { generator().script = std::move(draws); }

}  // namespace engine
