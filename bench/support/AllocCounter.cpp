/*
 * Replaces every global operator new and delete so that each allocation bumps one process-wide
 * atomic counter, which alloc_counter::count reads and Scope subtracts from. Every new form ends
 * in tryAllocate. The throwing forms go through allocate, which turns a null result into
 * std::bad_alloc, and the nothrow forms return the null as it is. tryAllocate uses aligned_alloc
 * for over-aligned requests and malloc otherwise, and every delete form calls free, which releases
 * memory from either. Deletes are not counted, so the figure is how many allocations were made,
 * not how much memory is live.
 */
#include "AllocCounter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
// Relaxed ordering is enough because only the total matters, and nothing else is published through
// this counter; a read on another thread may see a slightly older total.
std::atomic<std::uint64_t> allocations{0};

// The count is taken before the attempt, so a failed allocation is counted too. A size of 0 is
// raised to 1 because malloc(0) may return null, which allocate would turn into a false bad_alloc.
void* tryAllocate(std::size_t size, std::size_t alignment) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (size == 0) size = 1;
    // aligned_alloc wants the size to be a multiple of the alignment, so it is rounded up: with
    // size 40 and alignment 64, (40 + 63) / 64 * 64 = 64.
    return alignment > alignof(std::max_align_t)
               ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
               : std::malloc(size);
}

// The throwing path shared by the four plain and aligned forms.
void* allocate(std::size_t size, std::size_t alignment) {
    void* p = tryAllocate(size, alignment);
    if (!p) throw std::bad_alloc();
    return p;
}
}  // namespace

std::uint64_t alloc_counter::count() { return allocations.load(std::memory_order_relaxed); }

// The unaligned forms pass alignof(max_align_t), which is not greater than itself, so they always
// take the malloc branch.
void* operator new(std::size_t size) { return allocate(size, alignof(std::max_align_t)); }
void* operator new[](std::size_t size) { return allocate(size, alignof(std::max_align_t)); }
void* operator new(std::size_t size, std::align_val_t a) { return allocate(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocate(size, static_cast<std::size_t>(a)); }
// Every form is replaced, the nothrow ones included: a library that pairs a nothrow new with a
// plain delete (or the reverse) must see one allocator.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return tryAllocate(size, alignof(std::max_align_t)); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return tryAllocate(size, alignof(std::max_align_t)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return tryAllocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return tryAllocate(size, static_cast<std::size_t>(a));
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
// Unsized, sized and aligned deletes all end in free: malloc and aligned_alloc memory are both
// released that way, and the size and alignment are not needed.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
