/*
 * Counters behind allocationGuard: failNextAllocations sets how many guarded allocations pass and
 * how many then fail, and injectedAllocationFault spends the skips first, then throws
 * std::bad_alloc once per failure.
 */
#include "host/util/AllocationGuard.h"

namespace sys {
namespace detail {

std::atomic<bool> faultsArmed{false};

namespace {
std::atomic<int> toSkip{0};
std::atomic<int> toFail{0};
}  // namespace

void injectedAllocationFault() {
    if (toSkip.load() > 0) {
        toSkip.fetch_sub(1);
        return;
    }
    if (toFail.load() > 0) {
        // fetch_sub returning 1 means this was the last failure, so disarming here stops later
        // guards from calling in.
        if (toFail.fetch_sub(1) == 1) faultsArmed.store(false);
        throw std::bad_alloc();
    }
    faultsArmed.store(false);
}

}  // namespace detail

void failNextAllocations(int count, int skip) {
    detail::toSkip.store(skip > 0 ? skip : 0);
    detail::toFail.store(count > 0 ? count : 0);
    detail::faultsArmed.store(count > 0);
}

void clearAllocationFaults() { failNextAllocations(0, 0); }

}  // namespace sys
