/*
 * Replaces global operator new to record the largest size requested, which tests read with
 * probe::largestAllocation after resetLargestAllocation.
 */
#include "AllocationProbe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> largest{0};
}

void probe::resetLargestAllocation() { largest = 0; }
std::size_t probe::largestAllocation() { return largest; }

void* operator new(std::size_t size) {
    std::size_t seen = largest.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop retries only while size still exceeds the stored
    // maximum.
    while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {}
    // A zero-byte request allocates one byte, so malloc is never asked for size 0.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
