// Variogram maps and surfaces: the map of a few surfacePoints by hand, a surface against the same nodes given as
// surfacePoints, and the standardisation rules of the map.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "celloria/dataanalysis/VariogramAlg.h"
#include "celloria/dataanalysis/VariogramStyle.h"
#include "host/grid2d/PosGrid2.h"
#include "host/grid2d/RegValGrid2.h"
#include "host/shapes/Points2.h"
#include "host/shapes/Points3.h"
#include "host/util/RecordingSink.h"
#include "tests/fixtures/CaseNames.h"

namespace {

// Builds a map style with the same lag count and range on both axes and standardisation off, so
// expected node values are raw semivariances; asSurface selects a grid result instead of a Points3
// result, as the tests below check.
shared::Ptr<VariogramStyle> mapSettings(int lags, double range, bool asSurface) {
    shared::Ptr<VariogramStyle> s = VariogramStyle::create();
    s->makeVariogramMap(true);
    s->outputAsSurface(asSurface);
    s->setLagsX(lags);
    s->setLagsY(lags);
    s->setRangeX(range);
    s->setRangeY(range);
    s->useStandardize(false);
    return s;
}

shared::Ptr<Points3> surfacePoints(const std::vector<Vertex3>& list) {
    shared::Ptr<Points3> p = Points3::create();
    for (const Vertex3& v : list) p->push_back(v);
    return p;
}

// Returns the vertices of a Points3 result, or an empty list when the shape is null or of another
// type, so a wrong result type fails the comparison instead of crashing.
std::vector<Vertex3> pointsOf(const Shape* shape) {
    const auto* p = dynamic_cast<const Points3*>(shape);
    std::vector<Vertex3> list;
    if (p)
        for (int n = 0; n < p->getSize(); ++n) list.push_back(p->getAt(n));
    return list;
}

// Ranges 100 and one lag: 3 x 3 nodes. The pair (0, 0) = 1, (50, 30) = 3 is met from both ends: semivariance
// 4 / 2 at the separations (50, 30) and (-50, -30), whose cells are moved by half a cell to (50, 50) and
// (-50, -50).
TEST(VariogramMap, TwoPointsByHand) {
    // Values 1 and 3 differ by 2, a squared difference of 4, whose half, 2, is the semivariance
    // expected at each of the two nodes.
    shared::Ptr<Points3> input = surfacePoints({{0, 0, 1}, {50, 30, 3}});
    {
        shared::Ptr<VariogramStyle> s = mapSettings(1, 100.0, false);
        VariogramAlg alg(s.get());
        ms::RecordingSink sink;
        ms::ScopedSink scoped(sink);
        shared::Ptr<Shape> result;
        ASSERT_TRUE(alg.executeForPoints(input.get(), result));
        // Only nodes met by a pair appear, listed from (-50, -50) to (50, 50), each with the value
        // 2.
        EXPECT_EQ(pointsOf(result.get()), (std::vector<Vertex3>{{-50, -50, 2}, {50, 50, 2}}));
        EXPECT_EQ(sink.texts("progressText").at(0), "Making variogram map");
        EXPECT_TRUE(sink.isBalanced());
    }
    {
        shared::Ptr<VariogramStyle> s = mapSettings(1, 100.0, true);
        VariogramAlg alg(s.get());
        shared::Ptr<Shape> result;
        ASSERT_TRUE(alg.executeForPoints(input.get(), result));
        const RegValGrid2* grid = RegValGrid2::narrow(result.get());
        ASSERT_NE(grid, nullptr);
        // One lag each way gives three nodes per axis: one on each side of the centre plus the
        // centre.
        ASSERT_EQ(grid->getNodeCounts(), Index2(3, 3));
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                // Node (0, 0) sits at (-50, -50) and node (1, 1) at (50, 50), the two shifted
                // separations; every other node must stay undefined.
                const bool expected = (i == 0 && j == 0) || (i == 1 && j == 1);
                EXPECT_EQ(grid->isNodeDefAt(Index2(i, j)), expected) << i << " " << j;
                if (expected) { EXPECT_EQ(grid->getDefValueAt(Index2(i, j)), 2.0); }
            }
        EXPECT_EQ(grid->getNodePosition(Index2(0, 0)), Vertex2(-50.0, -50.0));
    }
}

TEST(VariogramMap, NoPairWarnsAndKeepsTheResult) {
    shared::Ptr<VariogramStyle> s = mapSettings(1, 100.0, false);
    VariogramAlg alg(s.get());
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    shared::Ptr<Shape> result = Points2::create();
    Shape* before = result.get();
    shared::Ptr<Points3> single = surfacePoints({{0, 0, 1}});
    // A single point makes no pair: the call still returns true, and the result keeps the very
    // object it held.
    EXPECT_TRUE(alg.executeForPoints(single.get(), result));
    EXPECT_EQ(result.get(), before);
    EXPECT_EQ(sink.texts("warning"), std::vector<std::string>{"No points was found"});
}

// Lags below 1 or ranges that are not positive: false after the push, popped again, result unchanged.
// Regression: a map took any lags and ranges (a negative range moved its nodes by a negative half cell);
// mended in a8355e0.
TEST(VariogramMap, InvalidLagsOrRangesFail) {
    struct Case {
        int lagsX, lagsY;
        double rangeX, rangeY;
    };
    // Each case breaks a single rule: a lag count below 1 on one axis, or a range on one axis that
    // is not positive.
    for (const Case& c : {Case{0, 1, 100, 100}, Case{1, 0, 100, 100}, Case{1, -3, 100, 100}, Case{1, 1, -100, 100},
                          Case{1, 1, 100, 0}}) {
        shared::Ptr<VariogramStyle> s = mapSettings(1, 100.0, true);
        s->setLagsX(c.lagsX);
        s->setLagsY(c.lagsY);
        s->setRangeX(c.rangeX);
        s->setRangeY(c.rangeY);
        VariogramAlg alg(s.get());
        ms::RecordingSink sink;
        ms::ScopedSink scoped(sink);
        shared::Ptr<Shape> result;
        shared::Ptr<Points3> p = surfacePoints({{0, 0, 0}, {10, 0, 1}});
        EXPECT_FALSE(alg.executeForPoints(p.get(), result));
        EXPECT_TRUE(result.isNull());
        EXPECT_TRUE(sink.isBalanced());
        // One push together with a balanced sink shows the refusal comes after the progress push
        // and pops it again.
        EXPECT_EQ(sink.count("pushProgress"), 1);
    }
}

// Standardising a map by a variance of 0 makes every node undefined; a sample variogram stays unscaled.
TEST(VariogramMap, ZeroVarianceUndefinesTheMap) {
    shared::Ptr<VariogramStyle> s = mapSettings(2, 100.0, true);
    s->useStandardize(true);
    VariogramAlg alg(s.get());
    shared::Ptr<Shape> result;
    // Three equal values give a population variance of 0, so standardising would divide by zero;
    // every node must be undefined instead.
    shared::Ptr<Points3> flat = surfacePoints({{0, 0, 2}, {40, 0, 2}, {0, 40, 2}});
    ASSERT_TRUE(alg.executeForPoints(flat.get(), result));
    EXPECT_EQ(alg.getVariance(), 0.0f);
    const RegValGrid2* grid = RegValGrid2::narrow(result.get());
    ASSERT_NE(grid, nullptr);
    // Walks the nodes in row order: i is n modulo the node count along i, j is n divided by it.
    for (int n = 0; n < grid->getNoNodes(); ++n)
        EXPECT_FALSE(grid->isNodeDefAt(Index2(n % grid->getNodeCounts().i, n / grid->getNodeCounts().i)));
}

// A surface against its defined, unmasked nodes given as surfacePoints: the same bins, and the same map.
struct SurfaceCase {
    const char* name;
    bool map;
    bool isotropic;
    double compass;
    double band;
};

using fixtures::PrintTo;

class VariogramSurface : public ::testing::TestWithParam<SurfaceCase> {};

TEST_P(VariogramSurface, MatchesItsNodesAsPoints) {
    const SurfaceCase& c = GetParam();
    // 23 x 17 nodes of 10 x 15 far from the origin, values exact in float, a masked node on every edge.
    shared::Ptr<PosGrid2> surface = PosGrid2::create(Index2(23, 17), Vertex2(1e6, 2e6), 10.0, 15.0);
    ASSERT_TRUE(surface);
    std::mt19937 random(11);
    shared::Ptr<Points3> nodes = Points3::create();
    for (int j = 0; j < 17; ++j)
        for (int i = 0; i < 23; ++i) {
            const Index2 node(i, j);
            // Values are multiples of 0.25 from 0 to 15.75, exact in float, so bin sums of both
            // paths can be demanded equal and not just near.
            const double value = static_cast<double>(random() % 64) / 4.0;
            // About one node in eleven gets an undefined value and about one in seven is masked,
            // plus three fixed masked nodes on the edges; only nodes whose defined value survives
            // both become points.
            surface->setValueAt(node, random() % 11 == 0 ? UNDEF_DOUBLE : value);
            if (random() % 7 == 0 || node == Index2(0, 5) || node == Index2(22, 3) || node == Index2(4, 16))
                surface->setNodeDefAt(node, false);
            const double v = surface->getDefValueAt(node);
            const Vertex2 p = surface->getNodePosition(node);
            if (isDef(v)) nodes->push_back(Vertex3(p.x, p.y, v));
        }
    // The map case uses 4 lags and range 60 on both axes; the curve case sets a standardised
    // search, isotropic or directional, with a band only when band is positive.
    shared::Ptr<VariogramStyle> s = c.map ? mapSettings(4, 60.0, true) : VariogramStyle::create();
    if (!c.map) {
        s->setLagsX(5);
        s->setRangeX(100.0);
        s->useStandardize(true);
        s->isIsotropic(c.isotropic);
        s->setOrientation(Angle::fromDegrees(c.compass));
        s->useBandWidth(c.band > 0.0);
        s->setBandWidth(c.band);
    }
    // Both algorithms read one style, so any difference in bins or output comes from the surface
    // or point input path alone.
    VariogramAlg bySurface(s.get()), byPoints(s.get());
    shared::Ptr<Shape> fromSurface, fromPoints;
    ASSERT_TRUE(bySurface.executeForSurface(surface.get(), fromSurface));
    ASSERT_TRUE(byPoints.executeForPoints(nodes.get(), fromPoints));
    if (!c.map) {
        for (int b = 0; b < bySurface.getNumberOfBins(); ++b) {
            EXPECT_EQ(bySurface.getBinCount(b), byPoints.getBinCount(b)) << b;
            EXPECT_DOUBLE_EQ(bySurface.getBinSum(b), byPoints.getBinSum(b)) << b;
        }
        // Bin 2 must hold pairs, so equal bins cannot come from two empty searches.
        EXPECT_GT(bySurface.getBinCount(2), 0U);
        const auto* a = dynamic_cast<const Points2*>(fromSurface.get());
        const auto* b = dynamic_cast<const Points2*>(fromPoints.get());
        ASSERT_TRUE(a && b);
        EXPECT_EQ(*a, *b);
        // The variance must differ from 3.4028235e38, the value other tests here treat as the
        // undefined marker.
        EXPECT_NE(bySurface.getVariance(), 3.4028235e38f);
        return;
    }
    const RegValGrid2* a = RegValGrid2::narrow(fromSurface.get());
    const RegValGrid2* b = RegValGrid2::narrow(fromPoints.get());
    ASSERT_TRUE(a && b);
    int defined = 0;
    for (int j = 0; j < a->getNodeCounts().j; ++j)
        for (int i = 0; i < a->getNodeCounts().i; ++i) {
            const Index2 node(i, j);
            // Compares defined values node by node, so a node defined on one side and undefined on
            // the other fails.
            EXPECT_EQ(a->getDefValueAt(node), b->getDefValueAt(node)) << i << " " << j;
            defined += a->isNodeDefAt(node) ? 1 : 0;
        }
    // More than 20 defined nodes keep the comparison from passing on an almost empty map.
    EXPECT_GT(defined, 20);
}

INSTANTIATE_TEST_SUITE_P(Searches, VariogramSurface,
                         ::testing::Values(SurfaceCase{"isotropic", false, true, 0.0, 0.0},
                                           SurfaceCase{"east30band", false, false, 90.0, 20.0},
                                           SurfaceCase{"northwest", false, false, 315.0, 0.0},
                                           SurfaceCase{"map", true, true, 0.0, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VariogramSurface, NullInputAndCancel) {
    shared::Ptr<VariogramStyle> s = VariogramStyle::create();
    VariogramAlg alg(s.get());
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    shared::Ptr<Shape> result;
    // A null surface is refused before any progress or message reaches the sink.
    EXPECT_FALSE(alg.executeForSurface(nullptr, result));
    EXPECT_TRUE(sink.events().empty());
    shared::Ptr<PosGrid2> surface = PosGrid2::create(Index2(4, 4), Vertex2(0.0, 0.0), 100.0, 100.0);
    // The sink cancels after its first check, so the run returns false, leaves the result null and
    // still pops each scope it pushed.
    sink.cancelAfter(1);
    EXPECT_FALSE(alg.executeForSurface(surface.get(), result));
    EXPECT_TRUE(result.isNull());
    EXPECT_TRUE(sink.isBalanced());
}

}  // namespace
