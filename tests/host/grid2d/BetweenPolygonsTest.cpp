/*
 * Checks ValGrid2::createBetweenPolygons, which turns a set of flow lines into a grid of
 * directions. Each test builds polylines from small offsets that flowLines moves far from the
 * origin. It then creates the grid over one fixed 1000 by 1000 window and reads directions back
 * with getGridLineAngle. The cases cover the nearest-line direction, blending between two lines,
 * orientation away from a source point, and a null grid when no usable line is given.
 */
#include "host/geometry/Angle.h"
#include "host/grid2d/RegValGrid2.h"
#include "host/grid2d/ValGrid2.h"
#include "host/shapes/Polygon3.h"
#include "host/shapes/Polygons3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Far from the origin, as map coordinates are.
constexpr double kFlowX0 = 4.0e5, kFlowY0 = 6.0e6;

// Every point is shifted by (kFlowX0, kFlowY0) with z set to 0, so tests write local offsets while
// the grid sees map-sized coordinates. Each inner vector becomes one polygon even with fewer than
// two points, which lets the last test pass such lines in.
shared::Ptr<Polygons3> flowLines(const std::vector<std::vector<Vertex2>>& lines) {
    shared::Ptr<Polygons3> all = Polygons3::create();
    for (const auto& points : lines) {
        shared::Ptr<Polygon3> line = Polygon3::create();
        for (const Vertex2& p : points) line->push_back(Vertex3(kFlowX0 + p.x, kFlowY0 + p.y, 0));
        all->add(line);
    }
    return all;
}

// The window covers offsets 0 to 1000 on both axes, so the point at offset (-1, 0) read below lies
// just outside it and reads UNDEF_DOUBLE.
const Window2 kFlowWindow(Vertex2(kFlowX0, kFlowY0), Vertex2(kFlowX0 + 1000, kFlowY0 + 1000));

// Both lines run east and the centre at offset (500, 500) is 500 from each, so index 0 reads 0 and
// index 1 reads a quarter turn, pi/2.
TEST(BetweenPolygonsTest, NodesTakeTheNearestLinesDirection) {
    const auto lines = flowLines({{Vertex2(0, 0), Vertex2(1000, 0)}, {Vertex2(0, 1000), Vertex2(1000, 1000)}});
    const auto grid = ValGrid2::createBetweenPolygons(Index2(11, 11), kFlowWindow, *lines, Vertex2());
    ASSERT_TRUE(grid);
    EXPECT_NEAR(grid->getGridLineAngle(Vertex2(kFlowX0 + 500, kFlowY0 + 500), 0), 0.0, 1e-12);
    EXPECT_NEAR(grid->getGridLineAngle(Vertex2(kFlowX0 + 500, kFlowY0 + 500), 1), Angle::PI / 2, 1e-12);
    EXPECT_EQ(grid->getGridLineAngle(Vertex2(kFlowX0 - 1, kFlowY0), 0), UNDEF_DOUBLE);
}

TEST(BetweenPolygonsTest, DirectionsBlendBetweenTwoLines) {
    // East along the bottom, north along the right: half-way between the two the direction turns 45 degrees.
    const auto lines = flowLines({{Vertex2(-500, 0), Vertex2(2000, 0)}, {Vertex2(1000, -500), Vertex2(1000, 2000)}});
    const auto grid = ValGrid2::createBetweenPolygons(Index2(11, 11), kFlowWindow, *lines, Vertex2());
    ASSERT_TRUE(grid);
    EXPECT_NEAR(grid->getGridLineAngle(Vertex2(kFlowX0 + 500, kFlowY0 + 500), 0), Angle::PI / 4, 1e-9);
    // At offset (500, 100) the point is 100 from the bottom line and 500 from the right one. The
    // expected angle weights each line's unit direction by its inverse distance: east by 1/100 and
    // north by 1/500. That gives atan(0.2), about 0.197 radians.
    EXPECT_NEAR(grid->getGridLineAngle(Vertex2(kFlowX0 + 500, kFlowY0 + 100), 0), std::atan2(1.0 / 500, 1.0 / 100),
                1e-9);
}

// The single line is drawn westward. With the default Vertex2() as source, the drawn direction is
// kept and reads pi or -pi, hence the abs. With a source west of the window, the line is turned to
// run away from it and reads 0.
TEST(BetweenPolygonsTest, LinesRunAwayFromTheSource) {
    const auto lines = flowLines({{Vertex2(1000, 500), Vertex2(0, 500)}});
    const Vertex2 node(kFlowX0 + 500, kFlowY0 + 500);
    const auto asDrawn = ValGrid2::createBetweenPolygons(Index2(5, 5), kFlowWindow, *lines, Vertex2());
    ASSERT_TRUE(asDrawn);
    EXPECT_NEAR(std::abs(asDrawn->getGridLineAngle(node, 0)), Angle::PI, 1e-12);
    const auto fromWest =
        ValGrid2::createBetweenPolygons(Index2(5, 5), kFlowWindow, *lines, Vertex2(kFlowX0 - 100, kFlowY0 + 500));
    ASSERT_TRUE(fromWest);
    EXPECT_NEAR(fromWest->getGridLineAngle(node, 0), 0.0, 1e-12);
}

// An empty set gives a null grid. So does a set holding only a one-point line and a line of two
// equal points.
TEST(BetweenPolygonsTest, NoLineWithTwoPointsGivesNoGrid) {
    EXPECT_FALSE(ValGrid2::createBetweenPolygons(Index2(5, 5), kFlowWindow, *flowLines({}), Vertex2()));
    EXPECT_FALSE(ValGrid2::createBetweenPolygons(
        Index2(5, 5), kFlowWindow, *flowLines({{Vertex2(1, 1)}, {Vertex2(2, 2), Vertex2(2, 2)}}), Vertex2()));
}

}  // namespace
