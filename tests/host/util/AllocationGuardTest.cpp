/*
 * Checks that allocation failures come out as MFC CMemoryException pointers. guardedAllocation
 * turns injected faults and std::bad_alloc into that exception, and the container types keep their
 * old contents when an allocation during resize or a buffer load fails. The helper below runs a
 * callable, deletes the caught exception and reduces the outcome to a bool.
 */
#include "host/util/AllocationGuard.h"
#include "host/util/Bools.h"
#include "host/util/Vectors.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

#include <gtest/gtest.h>

namespace {

// True when `run` throws CMemoryException* (deleted here).
template <class F>
bool throwsMemoryException(F run) {
    // Only CMemoryException* is caught; any other exception leaves the helper and fails the test.
    try {
        run();
    } catch (CMemoryException* e) {
        // MFC exceptions are thrown by pointer, so whoever catches one must release it through
        // Delete.
        e->Delete();
        return true;
    }
    return false;
}

}  // namespace

TEST(AllocationGuard, InjectedFailuresBecomeMemoryExceptions) {
    // With the injector built as (1, 1), the three guarded calls below go pass, fail, pass, as the
    // expectations trace.
    sys::AllocationFaultInjector inject(1, 1);
    int runs = 0;
    EXPECT_FALSE(throwsMemoryException([&] { sys::guardedAllocation([&] { ++runs; }); }));
    EXPECT_TRUE(throwsMemoryException([&] { sys::guardedAllocation([&] { ++runs; }); }));
    EXPECT_FALSE(throwsMemoryException([&] { sys::guardedAllocation([&] { ++runs; }); }));
    EXPECT_EQ(runs, 2);  // the failing allocation did not run
    // A std::bad_alloc thrown from inside the guarded callable is converted to CMemoryException as
    // well.
    EXPECT_TRUE(throwsMemoryException([] { sys::guardedAllocation([]() -> int { throw std::bad_alloc(); }); }));
}

TEST(AllocationGuard, StandInsReportFailedAllocationsAsMemoryExceptions) {
    Bools bits(4, true);
    {
        // With this injector the allocation inside resize(1000) fails; the checks after the block
        // show the set still holds its 4 bits, all set.
        sys::AllocationFaultInjector inject(1);
        EXPECT_TRUE(throwsMemoryException([&] { bits.resize(1000); }));
    }
    EXPECT_EQ(bits.size(), 4);
    EXPECT_EQ(bits.count(), 4);

    // Encoded with the four-byte count (false), so loading it back needs an allocation for the new
    // contents.
    Bytes bytes = storeToBytes([](CArchive& ar) { IntVector{1, 2, 3}.serializeBuffer(ar, false); });
    IntVector values{9};
    {
        sys::AllocationFaultInjector inject(1);
        EXPECT_TRUE(throwsMemoryException(
            [&] { loadFromBytes(bytes, [&](CArchive& ar) { values.serializeBuffer(ar, false); }); }));
    }
    // The failed load must leave the old single element in place.
    EXPECT_EQ(values, IntVector{9});
}
