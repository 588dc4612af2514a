// The one process-wide random generator. It is seeded once from a monotonic clock; tests seed it
// or replace it with scripted draws, so that every random choice of a scene can be replayed.
#pragma once

#include <cstdint>
#include <functional>

namespace engine {

// A uniform float in [0, 1), never 1.0.
float randomFloat();

// Restarts the generator from `seed` (and drops any scripted draws).
void seedRandom(std::uint64_t seed);

// Makes randomFloat() return draws() until scriptRandom(nullptr) restores the generator.
void scriptRandom(std::function<float()> draws);

}  // namespace engine
