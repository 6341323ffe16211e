// The nearest-segment tree: layout, the radius that covers end points, and agreement with a scan.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "celloria/tensorupscaling/SegmentPivotTree.h"
#include "host/shapes/Polygons3.h"
#include "tests/fixtures/CaseNames.h"

namespace {

Line3 segmentOf(double x0, double y0, double x1, double y1) { return Line3(Vertex3(x0, y0, 0), Vertex3(x1, y1, 0)); }

TEST(SegmentPivotTree, OneSegmentAnswersEveryQuery) {
    const Line3 only = segmentOf(0, 0, 1, 0);
    SegmentPivotTree tree;
    tree.insert(only);
    EXPECT_EQ(tree.getRoot().getPivotA(), &only);
    for (const Vertex3& p : {Vertex3(5, 5, 5), Vertex3(-3, 0, 0), Vertex3(0.5, 0, 0)}) {
        double d = 0.0;
        EXPECT_EQ(tree.findNearest(Line3(p, p), &d), &only);
        EXPECT_DOUBLE_EQ(d, Line3::getDistance3(only, p));
    }
}

TEST(SegmentPivotTree, EmptyTreeFindsNothing) {
    SegmentPivotTree tree;
    double d = 0.0;
    EXPECT_EQ(tree.findNearest(segmentOf(0, 0, 1, 1), &d), nullptr);
    EXPECT_EQ(d, 3.4028234663852886e38);
    EXPECT_EQ(tree.getDistanceToNearest(Vertex3(0, 0, 0)), UNDEF_DOUBLE);
}

struct ThirdSegmentCase {
    const char* name;
    Line3 third;
    bool toA;
    double radius;
};

class SegmentPivotTreeThird : public ::testing::TestWithParam<ThirdSegmentCase> {};

TEST_P(SegmentPivotTreeThird, GoesToTheNearerPivotAndRaisesItsRadius) {
    const Line3 a = segmentOf(0, 0, 1, 0), b = segmentOf(10, 0, 11, 0);
    const Line3 third = GetParam().third;
    SegmentPivotTree tree;
    tree.insert(a);
    tree.insert(b);
    tree.insert(third);
    const SegmentPivotTreeNode& root = tree.getRoot();
    const SegmentPivotTreeNode* child = GetParam().toA ? root.getChildA() : root.getChildB();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->getPivotA(), &third);
    EXPECT_EQ(GetParam().toA ? root.getChildB() : root.getChildA(), nullptr);
    EXPECT_DOUBLE_EQ(GetParam().toA ? root.getRadiusA() : root.getRadiusB(), GetParam().radius);
}

INSTANTIATE_TEST_SUITE_P(Cases, SegmentPivotTreeThird,
                         ::testing::Values(ThirdSegmentCase{"nearer a", segmentOf(2, 0, 3, 0), true, 2.0},
                                           ThirdSegmentCase{"nearer b", segmentOf(8, 0, 8.5, 0), false, 2.0},
                                           ThirdSegmentCase{"tie goes to a", segmentOf(5.5, 0, 5.5, 1), true,
                                                            std::hypot(4.5, 1.0)}),
                         [](const auto& info) { return fixtures::caseName(info.param.name); });

// Distance between segments does not obey the triangle inequality, so a radius measured to the segments
// themselves (0.5 here) pruned the side that holds the answer.
TEST(SegmentPivotTree, RadiusCoversEndPointsSoTheSegmentAt1IsFoundNotTheOneAt49) {
    const std::vector<Line3> segments = {segmentOf(0, 0, 1, 0), segmentOf(100, 50, 101, 50), segmentOf(1.5, 0, 100, 0)};
    SegmentPivotTree tree;
    for (const Line3& s : segments) tree.insert(s);
    EXPECT_DOUBLE_EQ(tree.getRoot().getRadiusA(), 99.0);
    const Vertex3 q(100, 1, 0);
    double d = 0.0;
    EXPECT_EQ(tree.findNearest(Line3(q, q), &d), &segments[2]);
    EXPECT_DOUBLE_EQ(d, 1.0);
}

TEST(SegmentPivotTree, AgreesWithBruteForceOnRandomSegmentsOfMixedLengths) {
    std::mt19937_64 rng(5811);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::uniform_int_distribution<int> scale(0, 3);
    const Vertex3 origin(4.5e5, 6.7e6, -2000.0);
    std::vector<Line3> segments;
    for (int n = 0; n < 2000; ++n) {
        const Vertex3 a = origin + Vertex3(u(rng) * 1000, u(rng) * 1000, u(rng) * 50);
        const double len = std::pow(10.0, scale(rng));  // 1 .. 1000
        segments.emplace_back(a, a + Vertex3(u(rng), u(rng), u(rng) * 0.1) * len);
    }
    SegmentPivotTree tree;
    tree.insertAll(segments);
    for (int q = 0; q < 10000; ++q) {
        const Vertex3 p = origin + Vertex3(u(rng) * 1200, u(rng) * 1200, u(rng) * 60);
        const Line3 query = q % 4 ? Line3(p, p) : Line3(p, p + Vertex3(u(rng), u(rng), 0) * 30.0);
        double best = pivottree::NO_DISTANCE;
        for (const Line3& s : segments) best = std::min(best, Line3::getDistance3(query, s, 0));
        double found = 0.0;
        ASSERT_NE(tree.findNearest(query, &found), nullptr);
        ASSERT_EQ(found, best) << "query " << q;
    }
}

TEST(SegmentPivotTree, PolygonEdgesGiveTheScanDistance) {
    shared::Ptr<Polygons3> polygons = Polygons3::create();
    shared::Ptr<Polygon3> closed = Polygon3::create();
    for (const Vertex3& p : {Vertex3(0, 0, 0), Vertex3(10, 0, 0), Vertex3(10, 10, 0)}) closed->push_back(p);
    closed->setClosed(true);
    shared::Ptr<Polygon3> open = Polygon3::create();
    for (const Vertex3& p : {Vertex3(20, 0, 5), Vertex3(30, 0, 5)}) open->push_back(p);
    polygons->add(closed);
    polygons->add(open);
    const std::vector<Line3> edges = SegmentPivotTree::collectEdges(*polygons);
    ASSERT_EQ(edges.size(), 4u);
    EXPECT_EQ(edges.front().getStart(), Vertex3(20, 0, 5));  // the last polyline first
    SegmentPivotTree tree;
    tree.insertAll(edges);
    // (2, 5, 0) is nearest to the closing edge (10, 10) - (0, 0).
    for (const Vertex3& p : {Vertex3(2, 5, 0), Vertex3(25, 3, 5), Vertex3(-4, -3, 0)})
        EXPECT_NEAR(tree.getDistanceToNearest(p), distance(p, polygons->getClosest3(p, nullptr, nullptr)), 1e-12);
}

}  // namespace
