// The point bucket index, point statistics and the arithmetic on a curve's values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "host/geometry/Vertex3.h"
#include "host/math/StatDesc.h"
#include "host/shapes/Points2.h"
#include "host/shapes/Points3.h"
#include "host/shapes/SortedPoints3.h"

namespace {

// Every point inside a query box (edges included) is listed, once, whatever the query; points with an
// undefined x or y never are.
TEST(SortedPoints3, ListsEveryPointInsideTheBox) {
    // A fixed seed makes the points and queries the same on every run.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(0.0, 1000.0);
    shared::Ptr<Points3> points = Points3::create();
    for (int n = 0; n < 2000; ++n) {
        // A few points on exact lattice values so that box edges meet them.
        const double x = n % 10 == 0 ? 1e6 + 100.0 * (n % 7) : 1e6 + coordinate(random);
        const double y = n % 13 == 0 ? 2e6 + 100.0 * (n % 5) : 2e6 + coordinate(random);
        points->push_back(n % 97 == 0 ? Vertex3(UNDEF_DOUBLE, y, 1.0) : Vertex3(x, y, 1.0));
    }
    const SortedPoints3 sorted(points.get());
    IntVector list;
    for (int q = 0; q < 300; ++q) {
        const double x0 = 1e6 - 50.0 + coordinate(random), y0 = 2e6 - 50.0 + coordinate(random);
        // Every 4th box starts exactly on the lattice x 1e6 + 100, and every 5th has zero height,
        // so closed edges are tested.
        const Window2 box(Vertex2(q % 4 == 0 ? 1e6 + 100.0 : x0, y0),
                          Vertex2(x0 + coordinate(random) / 4.0, y0 + (q % 5 == 0 ? 0.0 : coordinate(random) / 4.0)));
        // A random width can leave lo.x above hi.x, and those boxes are skipped.
        if (box.lo.x > box.hi.x) continue;
        sorted.findInsideLimit2(box, list, true);
        std::vector<int> listed(list.begin(), list.end());
        std::sort(listed.begin(), listed.end());
        // No index may appear twice in the list.
        EXPECT_TRUE(std::adjacent_find(listed.begin(), listed.end()) == listed.end()) << q;
        for (int n = 0; n < points->getSize(); ++n) {
            const Vertex3 p = points->getAt(n);
            // The expected test treats the box as closed on all four edges.
            const bool inside = isDef(p.x) && p.x >= box.lo.x && p.x <= box.hi.x && p.y >= box.lo.y && p.y <= box.hi.y;
            if (inside) { EXPECT_TRUE(std::binary_search(listed.begin(), listed.end(), n)) << q << " " << n; }
            if (!isDef(p.x)) { EXPECT_FALSE(std::binary_search(listed.begin(), listed.end(), n)); }
        }
    }
}

TEST(SortedPoints3, DegenerateSetsAndBoxes) {
    shared::Ptr<Points3> line = Points3::create();
    for (int n = 0; n < 50; ++n) line->push_back(Vertex3(5.0, 10.0 * n, 0.0));  // all on one vertical line
    const SortedPoints3 sorted(line.get());
    IntVector list;
    // A zero-width box at x = 5 from y = 100 to 120 must hold points 10, 11 and 12 of the vertical
    // line.
    ASSERT_TRUE(sorted.findInsideLimit2(Window2(Vertex2(5.0, 100.0), Vertex2(5.0, 120.0)), list, true));
    for (int n : {10, 11, 12}) EXPECT_NE(std::find(list.begin(), list.end(), n), list.end());
    // A box that holds no points returns false and leaves the list empty.
    EXPECT_FALSE(sorted.findInsideLimit2(Window2(Vertex2(6.0, 0.0), Vertex2(7.0, 10.0)), list, true));
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(sorted.findInsideLimit2(Window2::undef(), list, true));
    EXPECT_FALSE(sorted.findInsideLimit2(Window2(Vertex2(5.0, 20.0), Vertex2(5.0, 10.0)), list, true));
    // A null source and a source whose points are all undefined both give an empty index.
    EXPECT_TRUE(SortedPoints3(nullptr).isEmpty());
    shared::Ptr<Points3> undefined = Points3::create();
    undefined->push_back(Vertex3());
    EXPECT_TRUE(SortedPoints3(undefined.get()).isEmpty());
}

// findStatDesc offers the defined z values only, and the log flag of the record holds.
TEST(Points3, StatisticsOfTheDefinedValues) {
    shared::Ptr<Points3> points = Points3::create();
    // z is 1, e, undefined and e³.
    for (double z : {1.0, std::exp(1.0), UNDEF_DOUBLE, std::exp(3.0)}) points->push_back(Vertex3(0.0, 0.0, z));
    StatDesc plain;
    EXPECT_TRUE(points->findStatDesc(plain));
    EXPECT_EQ(plain.getDefCount(), 3);
    StatDesc logs;
    logs.setLog(true);
    points->findStatDesc(logs);
    // The logs are 0, 1 and 3, whose mean is 4/3.
    EXPECT_NEAR(logs.getMean(), 4.0 / 3.0, 1e-12);  // ln values 0, 1, 3
    // The squared deviations sum to 16/9 + 1/9 + 25/9 = 42/9; dividing by n = 3 gives 14/9, so
    // true selects division by the count.
    EXPECT_NEAR(logs.getVariance(true), 14.0 / 9.0, 1e-12);
    StatDesc none;
    EXPECT_FALSE(Points3::create()->findStatDesc(none));
    // Without values the variance is undefined.
    EXPECT_EQ(none.getVariance(true), UNDEF_DOUBLE);
}

TEST(Points2, CalculateByConstantActsOnDefinedValues) {
    shared::Ptr<Points2> curve = Points2::create();
    curve->add(Vertex2(1.0, 4.0));
    curve->add(Vertex2(2.0, UNDEF_DOUBLE));
    // Only defined y values are divided; x and undefined values stay.
    EXPECT_TRUE(curve->calculateByConstant(oper::DIVIDE, 2.0));
    EXPECT_EQ(curve->getAt(0), Vertex2(1.0, 2.0));
    EXPECT_EQ(curve->getAt(1).y, UNDEF_DOUBLE);
    curve->calculateByConstant(oper::DIVIDE, 0.0);  // a division by 0 gives undefined values
    EXPECT_EQ(curve->getAt(0).y, UNDEF_DOUBLE);
    EXPECT_EQ(curve->getAt(0).x, 1.0);
}

TEST(Vertex3, HorizontalLength) {
    // The horizontal length ignores z; with true the square, 25, is returned.
    EXPECT_DOUBLE_EQ(Vertex3(3.0, -4.0, 100.0).getLength2(false), 5.0);
    EXPECT_DOUBLE_EQ(Vertex3(3.0, -4.0, 100.0).getLength2(true), 25.0);
}

}  // namespace
