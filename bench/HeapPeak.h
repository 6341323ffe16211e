#pragma once
// Heap accounting for a benchmark program: live bytes and their peak, counted by the program's own global
// allocation functions (which the libraries it loads use as well). Include this header in exactly one
// source file of a benchmark program: it defines the replaceable operator new and operator delete.
#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace heap {

inline std::atomic<int64_t> live{0};
inline std::atomic<int64_t> peak{0};

inline void* take(size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    const auto size = static_cast<int64_t>(malloc_usable_size(p));
    const int64_t now = live.fetch_add(size, std::memory_order_relaxed) + size;
    int64_t seen = peak.load(std::memory_order_relaxed);
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {}
    return p;
}

inline void give(void* p) {
    if (!p) return;
    live.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}

// Starts a measurement: the peak restarts at the live bytes, which are returned as the base.
inline int64_t startPeak() {
    const int64_t now = live.load(std::memory_order_relaxed);
    peak.store(now, std::memory_order_relaxed);
    return now;
}

// The most heap held above `base` since startPeak.
inline int64_t peakAbove(int64_t base) { return peak.load(std::memory_order_relaxed) - base; }

}  // namespace heap

void* operator new(size_t n) { return heap::take(n); }
void* operator new[](size_t n) { return heap::take(n); }
void operator delete(void* p) noexcept { heap::give(p); }
void operator delete[](void* p) noexcept { heap::give(p); }
void operator delete(void* p, size_t) noexcept { heap::give(p); }
void operator delete[](void* p, size_t) noexcept { heap::give(p); }
