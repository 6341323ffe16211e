// Replaces operator new to count the allocations of the benchmarks in this program.
#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Relaxed ordering is enough because only the running total is read and no other memory depends on
// it.
std::atomic<long> noAllocations{0};
}  // namespace

// Returns how many times the replaced operator new has run since the program started, including
// any calls made before main.
long countAllocations() { return noAllocations.load(std::memory_order_relaxed); }

// A size of 0 is passed to malloc as 1, so the result is still a distinct non-null block. An
// allocation failure throws bad_alloc.
void* operator new(std::size_t size) {
    noAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    noAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// Every block here comes from malloc, so each delete form releases it with free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
