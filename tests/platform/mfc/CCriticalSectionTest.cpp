// The lock is recursive and its scope lock leaves it when an exception passes.
#include "platform/mfc/CCriticalSection.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

namespace {

// The try runs on a separate thread because the lock is recursive, so the owning thread would
// always succeed. get() waits for the result, and a successful try unlocks at once, leaving the
// state as it was.
bool otherThreadCanLock(CCriticalSection& section) {
    return std::async(std::launch::async,
                      [&] {
                          if (!section.native().try_lock()) return false;
                          section.native().unlock();
                          return true;
                      })
        .get();
}

TEST(CCriticalSection, RecursiveOnOneThreadAndExclusiveAcrossThreads) {
    CCriticalSection section;
    // Two Locks on one thread both succeed. The lock becomes free to another thread only after the
    // second Unlock, so the first Unlock still leaves it held.
    EXPECT_TRUE(section.Lock());
    EXPECT_TRUE(section.Lock());
    EXPECT_FALSE(otherThreadCanLock(section));
    EXPECT_TRUE(section.Unlock());
    EXPECT_FALSE(otherThreadCanLock(section));
    EXPECT_TRUE(section.Unlock());
    EXPECT_TRUE(otherThreadCanLock(section));
}

// Both scope locks are destroyed during unwinding, which releases both levels of the recursive
// lock. If either were skipped, the other thread could not take it.
TEST(CCriticalSection, ScopeLockIsLeftWhenAnExceptionPasses) {
    CCriticalSection section;
    try {
        CSingleLock outer(&section, TRUE);
        CSingleLock inner(&section, TRUE);
        EXPECT_TRUE(inner.IsLocked());
        throw std::runtime_error("inner failure");
    } catch (const std::runtime_error&) {}
    EXPECT_TRUE(otherThreadCanLock(section));
}

}  // namespace
