/*
 * Tests the shared cache of fixed ear-cut triangulations, one for each corner count. Each
 * triangulation lists n − 2 triangles by corner number, cutting ears alternately from the front
 * and the back of the ring. Triangle and corner numbers out of range wrap to their non-negative
 * remainder. Counts below three give null.
 */
#include "celloria/patches/EarCutTriangulation.h"

#include <climits>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Collects the triangles in their stored order.
std::vector<Index3> trianglesOf(const EarCutTriangulation& t) {
    std::vector<Index3> result;
    for (int i = 0; i < t.getNumberOfTriangles(); ++i) result.push_back(t.getTriangle(i));
    return result;
}

// For n = 5, the front ear 0, 1, 2 is cut first, then the back ear 2, 3, 4, then the closing
// triangle 4, 0, 2.
TEST(EarCutTriangulation, CutsEarsAlternatelyFromFrontAndBack) {
    const struct {
        int n;
        std::vector<Index3> triangles;
    } cases[] = {
        {3, {{0, 1, 2}}},
        {4, {{0, 1, 2}, {2, 3, 0}}},
        {5, {{0, 1, 2}, {2, 3, 4}, {4, 0, 2}}},
        {6, {{0, 1, 2}, {2, 3, 4}, {4, 5, 0}, {0, 2, 4}}},
    };
    const EarCutTriangulationCache* cache = EarCutTriangulationCache::instance();
    ASSERT_NE(cache, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        const EarCutTriangulation* t = cache->instanceTriangulation(c.n);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->getNumberOfVertices(), c.n);
        EXPECT_EQ(t->getNumberOfTriangles(), c.n - 2);
        EXPECT_EQ(trianglesOf(*t), c.triangles);
    }
}

TEST(EarCutTriangulation, EveryCornerIsUsedAndStripEntriesMatchTriangles) {
    // getVertex(i, c) must equal corner c of triangle i, and all 17 corners must appear.
    const EarCutTriangulation* t = EarCutTriangulationCache::instance()->instanceTriangulation(17);
    ASSERT_NE(t, nullptr);
    std::vector<int> used(17, 0);
    for (int i = 0; i < t->getNumberOfTriangles(); ++i) {
        const Index3 tri = t->getTriangle(i);
        EXPECT_EQ(t->getVertex(i, 0), tri.i);
        EXPECT_EQ(t->getVertex(i, 1), tri.j);
        EXPECT_EQ(t->getVertex(i, 2), tri.k);
        for (int c = 0; c < 3; ++c) ++used[tri[c]];
    }
    for (int c = 0; c < 17; ++c) EXPECT_GT(used[c], 0) << c;
}

// n = 6 gives T = 4. INT_MIN is a multiple of 4, so it maps to triangle 0. getVertex(-1, -4) maps
// triangle -1 to T − 1 and corner -4 to ((−4 % 3) + 3) % 3 = 2.
TEST(EarCutTriangulation, NumbersWrapToNonNegativeRemainders) {
    const EarCutTriangulation* t = EarCutTriangulationCache::instance()->instanceTriangulation(6);
    ASSERT_NE(t, nullptr);
    const int T = t->getNumberOfTriangles();
    EXPECT_EQ(t->getTriangle(T), t->getTriangle(0));
    EXPECT_EQ(t->getTriangle(-1), t->getTriangle(T - 1));
    EXPECT_EQ(t->getTriangle(-T), t->getTriangle(0));
    EXPECT_EQ(t->getTriangle(INT_MIN), t->getTriangle(((INT_MIN % T) + T) % T));
    EXPECT_EQ(t->getVertex(2, 3), t->getVertex(2, 0));
    EXPECT_EQ(t->getVertex(2, -1), t->getVertex(2, 2));
    EXPECT_EQ(t->getVertex(-1, -4), t->getVertex(T - 1, 2));
}

// Repeated requests return the same cache and the same triangulation for a count; INT_MAX also
// gives null.
TEST(EarCutTriangulationCache, KeepsOneTriangulationPerCountAndNoneBelowThree) {
    const EarCutTriangulationCache* cache = EarCutTriangulationCache::instance();
    EXPECT_EQ(EarCutTriangulationCache::instance(), cache);
    const EarCutTriangulation* first = cache->instanceTriangulation(9);
    EXPECT_EQ(cache->instanceTriangulation(9), first);
    EXPECT_NE(cache->instanceTriangulation(10), first);
    for (int n : {2, 1, 0, -1, INT_MIN, INT_MAX}) EXPECT_EQ(cache->instanceTriangulation(n), nullptr) << n;
}

}  // namespace
