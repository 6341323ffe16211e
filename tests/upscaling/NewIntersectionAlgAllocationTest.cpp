// Counts every operator new of this test program, to show that the engine allocates nothing once built.
#include <gtest/gtest.h>

#include <random>

#include "celloria/upscaling/NewIntersectionAlg.h"
#include "tests/fixtures/CountingNew.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/upscaling/IntersectionTestSupport.h"

namespace {

// Everything that allocates is done before the count is read: the vector of pairs is filled and
// both engines are built first, so only the computations themselves fall inside the counted span.
TEST(NewIntersectionAlgAllocationTest, NoComputationAllocatesAfterConstruction) {
    std::mt19937 random(5);
    std::vector<std::pair<Cell3, Cell3>> pairs;
    for (int n = 0; n < 200; ++n) pairs.push_back(intersection_test::randomPair(random, Vertex3(1e6, 1e6, -2000.0)));
    // small has six vertex slots, too few for the half-shifted cube pair, so its computation
    // throws as in the pool test of the main test file.
    NewIntersectionAlg engine(512, 512, true), small(512, 6, true);
    const Cell3 cube = fixtures::makeBoxCell({0, 0, 0}, {1, 1, 1}, true);
    const Cell3 shifted = fixtures::makeBoxCell({0.5, 0, 0}, {1.5, 1, 1}, false);

    const long before = countAllocations();
    double sum = 0.0;
    int maxTetras, maxVertices;
    for (const auto& [a, b] : pairs) {
        sum += engine.getIntersectionVolumeFullTetras(a, b, maxTetras, maxVertices);
        sum += engine.getIntersectionVolumeAverageSideCutting(a, b, maxTetras, maxVertices);
        sum += Cell3::getIntersectionVolume(a, b);
    }
    // The throw and its catch lie inside the counted span, so running out of pool must not call
    // operator new either.
    bool threw = false;
    try {
        small.getIntersectionVolumeFullTetras(cube, shifted, maxTetras, maxVertices);
    } catch (const std::exception&) { threw = true; }
    const long after = countAllocations();
    EXPECT_EQ(after - before, 0);
    EXPECT_TRUE(threw);
    // A positive total shows that the loop computed real overlaps and not only zeros.
    EXPECT_GT(sum, 0.0);
}

}  // namespace
