// The two-pivot point tree: its layout on a small case and its answers against a brute-force scan.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "celloria/calculators/PivotTree.h"

namespace {

TEST(PivotTree, FourPointsOnALineGiveTheDocumentedNodesAndSearch) {
    const std::vector<Vertex3> points = {{0, 0, 0}, {10, 0, 0}, {1, 0, 0}, {9, 0, 0}};
    PivotTree tree;
    for (const Vertex3& p : points) tree.insert(p);
    const PivotTreeNode& root = tree.getRoot();
    EXPECT_EQ(root.getPivotA(), &points[0]);
    EXPECT_EQ(root.getPivotB(), &points[1]);
    ASSERT_NE(root.getChildA(), nullptr);
    ASSERT_NE(root.getChildB(), nullptr);
    EXPECT_EQ(root.getChildA()->getPivotA(), &points[2]);
    EXPECT_EQ(root.getChildB()->getPivotA(), &points[3]);
    EXPECT_DOUBLE_EQ(root.getRadiusA(), 1.0);
    EXPECT_DOUBLE_EQ(root.getRadiusB(), 1.0);
    EXPECT_EQ(root.getChildA()->getRadiusA(), -pivottree::NO_DISTANCE);

    // The B side (1 + 1 < 8) is never entered: its pivot would be the best point if it were.
    const Vertex3 query(2, 0, 0);
    double d = 0.0;
    EXPECT_EQ(tree.findNearest(query, &d), &points[2]);
    EXPECT_DOUBLE_EQ(d, 1.0);
}

TEST(PivotTree, EmptyTreeFindsNothing) {
    PivotTree tree;
    double d = 0.0;
    EXPECT_EQ(tree.findNearest(Vertex3(1, 2, 3), &d), nullptr);
    EXPECT_EQ(d, pivottree::NO_DISTANCE);
}

TEST(PivotTree, AgreesWithBruteForceOnRandomPoints) {
    std::mt19937_64 rng(58);
    std::uniform_real_distribution<double> u(-500.0, 500.0);
    // Far from the origin, as map coordinates are; a clustered half tests uneven trees.
    const Vertex3 origin(4.5e5, 6.7e6, -2000.0);
    std::vector<Vertex3> points;
    for (int n = 0; n < 3000; ++n) {
        const double s = n % 2 ? 1.0 : 0.01;
        points.push_back(origin + Vertex3(u(rng) * s, u(rng) * s, u(rng) * s * 0.1));
    }
    PivotTree tree;
    for (size_t n = points.size(); n-- > 0;) tree.insert(points[n]);
    for (int q = 0; q < 10000; ++q) {
        const Vertex3 query = origin + Vertex3(u(rng) * 1.2, u(rng) * 1.2, u(rng) * 0.2);
        double best = pivottree::NO_DISTANCE;
        for (const Vertex3& p : points) best = std::min(best, distance(query, p));
        double found = 0.0;
        ASSERT_NE(tree.findNearest(query, &found), nullptr);
        ASSERT_EQ(found, best) << "query " << q;
    }
}

}  // namespace
