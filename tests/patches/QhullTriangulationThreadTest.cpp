/*
 * Checks that triangulate gives the same result on several threads at once as it gives in
 * sequence, failures included. Six inputs, five random and one collinear, are first triangulated
 * on the main thread. Each of six threads then runs five rounds, cycling through the inputs from
 * its own index, and every result is compared with the sequential one.
 */
#include "celloria/patches/QhullTriangulation.h"

#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Each call has a Qhull context of its own: triangulations on several threads at once give what they give
// one after the other, failures included.
TEST(QhullTriangulationThreads, ConcurrentCallsMatchSequentialResults) {
    constexpr int threadCount = 6;
    std::vector<std::vector<Vertex2>> inputs(threadCount);
    for (int t = 0; t < threadCount; ++t) {
        // Seeding with the index gives each input different but repeatable points.
        std::mt19937 random(t);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int p = 0; p < 300; ++p) inputs[t].push_back({unit(random), unit(random)});
    }
    inputs[threadCount - 1] = {{0, 0}, {1, 1}, {2, 2}};  // collinear: a failure
    std::vector<QhullTriangulation> expected;
    for (const auto& input : inputs) expected.push_back(QhullTriangulation::triangulate(input));

    std::vector<std::vector<QhullTriangulation>> results(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back([t, &inputs, &results] {
            for (int round = 0; round < 5; ++round)
                results[t].push_back(QhullTriangulation::triangulate(inputs[(t + round) % threadCount]));
        });
    for (auto& thread : threads) thread.join();

    for (int t = 0; t < threadCount; ++t)
        for (int round = 0; round < 5; ++round) {
            const QhullTriangulation& got = results[t][round];
            const QhullTriangulation& want = expected[(t + round) % threadCount];
            EXPECT_EQ(got.status, want.status);
            EXPECT_EQ(got.triangles, want.triangles);
            EXPECT_EQ(got.edges, want.edges);
            EXPECT_EQ(got.pointMarkers, want.pointMarkers);
        }
    EXPECT_TRUE(expected[0].ok());
    EXPECT_FALSE(expected[threadCount - 1].ok());
}

}  // namespace
