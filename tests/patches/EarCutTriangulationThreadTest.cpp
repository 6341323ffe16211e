#include "celloria/patches/EarCutTriangulation.h"

#include <array>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Threads that ask for the cache and for triangulations at the same time all get the same objects, and
// every triangulation is complete.
TEST(EarCutTriangulationCacheThreads, ConcurrentRequestsShareOneCacheAndOneTriangulationPerCount) {
    constexpr int threadCount = 8;
    constexpr int maxCorners = 64;
    std::vector<std::array<const EarCutTriangulation*, maxCorners + 1>> seen(threadCount);
    std::vector<const EarCutTriangulationCache*> caches(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([t, &seen, &caches] {
            caches[t] = EarCutTriangulationCache::instance();
            // Each thread walks the counts in its own order so that the threads meet on fresh entries.
            for (int step = 0; step <= maxCorners; ++step) {
                const int n = (t % 2 == 0) ? step : maxCorners - step;
                seen[t][n] = caches[t]->instanceTriangulation(n);
            }
        });
    }
    for (auto& thread : threads) thread.join();

    for (int t = 1; t < threadCount; ++t) {
        EXPECT_EQ(caches[t], caches[0]);
        EXPECT_EQ(seen[t], seen[0]);
    }
    for (int n = 3; n <= maxCorners; ++n) {
        const EarCutTriangulation* tri = seen[0][n];
        ASSERT_NE(tri, nullptr) << n;
        EXPECT_EQ(tri->getNumberOfTriangles(), n - 2);
        EXPECT_EQ(tri->getTriangle(0), Index3(0, 1, 2));
    }
    EXPECT_EQ(seen[0][2], nullptr);
}

}  // namespace
