#pragma once
// Allocation sites of the host stand-ins run their allocation inside sys::guardedAllocation, which turns
// std::bad_alloc into the host's CMemoryException* (AfxThrowMemoryException), the failure the library
// catches. Tests inject failures: after failNextAllocations(count, skip), the next `skip` guarded
// allocations succeed and the `count` after them throw std::bad_alloc before allocating.
// The injection counters are process-wide atomics; inject only while one thread allocates.
#include "platform/mfc/CException.h"

#include <atomic>
#include <new>
#include <utility>

namespace sys {

namespace detail {
extern std::atomic<bool> faultsArmed;
void injectedAllocationFault();
}  // namespace detail

void failNextAllocations(int count, int skip = 0);
void clearAllocationFaults();
// Whether an injected failure is still to come: armed and not yet thrown.
inline bool allocationFaultsPending() { return detail::faultsArmed.load(); }

// Throws std::bad_alloc when an injected failure is due; cheap when none is armed.
inline void allocationGuard() {
    if (detail::faultsArmed.load(std::memory_order_relaxed)) detail::injectedAllocationFault();
}

// Runs `allocate` after allocationGuard(); std::bad_alloc from either becomes CMemoryException*.
template <class F>
decltype(auto) guardedAllocation(F&& allocate) {
    try {
        allocationGuard();
        return std::forward<F>(allocate)();
    } catch (const std::bad_alloc&) { AfxThrowMemoryException(); }
}

// Arms failNextAllocations for its lifetime and clears the injection afterwards.
class AllocationFaultInjector {
public:
    explicit AllocationFaultInjector(int count, int skip = 0) { failNextAllocations(count, skip); }
    ~AllocationFaultInjector() { clearAllocationFaults(); }
    AllocationFaultInjector(const AllocationFaultInjector&) = delete;
    AllocationFaultInjector& operator=(const AllocationFaultInjector&) = delete;
};

}  // namespace sys
