// Counts heap allocations made through the global operator new, so that benchmarks and tests can
// show that a steady frame allocates nothing. Link the target veltora_alloc_counter to use it.
#pragma once

#include <cstdint>

namespace alloc_counter {

// Allocations made by this process so far (all threads).
std::uint64_t count();

// Counts the allocations made while it is alive.
class Scope {
public:
    Scope() : start_(count()) {}
    std::uint64_t allocations() const { return count() - start_; }

private:
    std::uint64_t start_;
};

}  // namespace alloc_counter
