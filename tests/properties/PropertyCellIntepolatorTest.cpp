/*
 * Tests the sampler that turns per-cell property values on a pillar grid into values at arbitrary
 * points, and tests the in-place 3x3 matrix inverse. Every grid is built from axis-aligned 10 m
 * cubes by boxGrid, and centreOf gives cell centres, so expected values can be computed directly
 * from a linear function of position. A friend access struct calls the sampler's face-value
 * calculations directly. The tests cover point location and containment, exact reproduction of
 * linear fields, undefined and inactive cells, the closest-cell fallback, vertical traces that
 * sample a column at given depths, and grouping scattered points into per-cell averages.
 */
#include "celloria/properties/PropertyCellIntepolator.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "celloria/properties/CellValues.h"
#include "celloria/welldata/LogInCells.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Function2.h"
#include "host/shapes/Points3.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/properties/PropertyTestSupport.h"

using namespace proptest;

namespace {

// This is the undefined marker as a double, returned wherever the sampler cannot give a value.
constexpr double UNDEF = double(FLT_MAX);
// Layers go down from the top at z = 1020, so layer k spans 1020 - 10(k + 1) to 1020 - 10k.
const Vertex3 ORIGIN(1e6, 1e6, 1020.0);

// Builds a grid of 10 m cubes starting at ORIGIN; the listed cells are made inactive.
shared::Ptr<PillarGrid2> boxGrid(const Index3& cells, std::vector<Index3> inactive = {}) {
    fixtures::GridSpec spec;
    spec.cells = cells;
    spec.cellSize = Vertex3(10.0, 10.0, 10.0);
    spec.origin = ORIGIN;
    spec.inactive = std::move(inactive);
    return fixtures::makeGrid(spec);
}

// Centre of cell (i, j, k): layers run downwards from the top at ORIGIN.z.
Vertex3 centreOf(const Index3& c) {
    // For example, cell (1, 1, 1) has its centre at ORIGIN + (15, 15, -15), that is, z = 1005.
    return Vertex3(ORIGIN.x + 10.0 * c.i + 5.0, ORIGIN.y + 10.0 * c.j + 5.0, ORIGIN.z - 10.0 * c.k - 5.0);
}

}  // namespace

// Side numbers are passed as plain ints, so a side outside the valid range can be tried.
struct PropertyCellIntepolatorTestAccess {
    static double faceValue(const PropertyCellIntepolator& sampler, const Index3& cell, int side) {
        return sampler.calculateFaceValue(cell, static_cast<compass::CellSide>(side));
    }
    template <class CornerValue>
    static double faceValueOf(int side, CornerValue&& cornerValue) {
        return PropertyCellIntepolator::faceValueOf(static_cast<compass::CellSide>(side), cornerValue);
    }
};

TEST(InvertMatrix3x3, IdentityStaysAndATinyDeterminantIsInverted) {
    double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Inversion works in place and returns whether it succeeded.
    ASSERT_TRUE(invertMatrix3x3(identity));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(identity[r][c], r == c ? 1.0 : 0.0);
    double tiny[3][3] = {{1e-100, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // No determinant threshold rejects 1e-100, so that entry is inverted to 1e100.
    ASSERT_TRUE(invertMatrix3x3(tiny));
    EXPECT_DOUBLE_EQ(tiny[0][0], 1e100);
    EXPECT_EQ(tiny[1][1], 1.0);
    EXPECT_EQ(tiny[2][2], 1.0);
}

TEST(PropertyCellIntepolatorFaceValue, UnknownSideIsUndefinedWithoutReadingCorners) {
    int reads = 0;
    // Side 6 counts as unknown, so the corner callback must never be called.
    const double value = PropertyCellIntepolatorTestAccess::faceValueOf(6, [&](int) {
        ++reads;
        return 1.0;
    });
    EXPECT_EQ(value, UNDEF);
    EXPECT_EQ(reads, 0);
    auto grid = boxGrid(Index3(3, 3, 3));
    auto p = makeFunction(Index3(3, 3, 3), patternAt);
    // The same holds when a real grid and property are used.
    EXPECT_EQ(PropertyCellIntepolatorTestAccess::faceValue(PropertyCellIntepolator(grid.get(), p.get(), true),
                                                           Index3(1, 1, 1), 6),
              UNDEF);
}

TEST(PropertyCellIntepolatorFaceValue, BelowIsTheMeanOfTheBottomCorners) {
    const double cornerValues[4] = {1, 2, 3, 4};
    // Corners 0 to 3 are the bottom ones, so the face value is (1 + 2 + 3 + 4) / 4 = 2.5.
    EXPECT_EQ(PropertyCellIntepolatorTestAccess::faceValueOf(compass::SIDE_BELOW,
                                                             [&](int corner) { return cornerValues[corner]; }),
              2.5);
}

// The marker would otherwise be summed with the defined corners into a large number.
TEST(PropertyCellIntepolatorFaceValue, UndefinedCornerMakesTheFaceUndefined) {
    // Corner 6 is among the corners read for the face above.
    EXPECT_EQ(PropertyCellIntepolatorTestAccess::faceValueOf(compass::SIDE_ABOVE,
                                                             [](int corner) { return corner == 6 ? UNDEF : 1.0; }),
              UNDEF);
    auto grid = boxGrid(Index3(3, 3, 3));
    // With no property every corner is undefined, so the face is too.
    EXPECT_EQ(PropertyCellIntepolatorTestAccess::faceValue(PropertyCellIntepolator(grid.get(), nullptr, true),
                                                           Index3(1, 1, 1), compass::SIDE_ABOVE),
              UNDEF);
}

// Corner values average the eight cells around a node, so a linear field comes back exactly at every face
// centre of an inner cell.
TEST(PropertyCellIntepolatorFaceValue, LinearFieldGivesItsValueAtEachFaceCentre) {
    // In a 4 x 4 x 4 grid the inner cells have neighbours on every side, so each of their corner
    // nodes is surrounded by eight existing cells.
    const Index3 n(4, 4, 4);
    auto linear = [](const Vertex3& p) { return (p.x - ORIGIN.x) + 2.0 * (p.y - ORIGIN.y) + 3.0 * (p.z - ORIGIN.z); };
    auto grid = boxGrid(n);
    auto p = makeFunction(n, [&](const Index3& c) { return float(linear(centreOf(c))); });
    const PropertyCellIntepolator sampler(grid.get(), p.get(), true);
    for (int k = 1; k < n.k - 1; ++k)
        for (int j = 1; j < n.j - 1; ++j)
            for (int i = 1; i < n.i - 1; ++i)
                for (int s = 0; s < compass::NO_CELL_SIDES; ++s) {
                    const Index3 cell(i, j, k);
                    const Vertex3 a = centreOf(cell), b = centreOf(getNextTo(cell, compass::CellSide(s)));
                    // The face centre is the midpoint between the centre of the cell and the
                    // centre of its neighbour across that side.
                    const Vertex3 face(0.5 * (a.x + b.x), 0.5 * (a.y + b.y), 0.5 * (a.z + b.z));
                    EXPECT_NEAR(PropertyCellIntepolatorTestAccess::faceValue(sampler, cell, s), linear(face), 1e-9)
                        << i << " " << j << " " << k << " side " << s;
                }
}

TEST(InvertMatrix3x3, DiagonalAndSingular) {
    double m[3][3] = {{2, 0, 0}, {0, 4, 0}, {0, 0, 8}};
    ASSERT_TRUE(invertMatrix3x3(m));
    EXPECT_EQ(m[0][0], 0.5);
    EXPECT_EQ(m[1][1], 0.25);
    EXPECT_EQ(m[2][2], 0.125);
    EXPECT_EQ(m[0][1], 0.0);
    double s[3][3] = {{1, 2, 3}, {1, 2, 3}, {0, 1, 5}};
    // Rows 0 and 1 are equal, so the matrix is singular, and the sampled entries show it was left
    // unchanged.
    EXPECT_FALSE(invertMatrix3x3(s));
    EXPECT_EQ(s[0][2], 3.0);
    EXPECT_EQ(s[2][2], 5.0);
}

TEST(PropertyCellIntepolator, ContainsHasNoToleranceOnTheCornerBox) {
    auto grid = boxGrid(Index3(3, 3, 3));
    auto p = makeFunction(Index3(3, 3, 3), patternAt);
    PropertyCellIntepolator sampler(grid.get(), p.get(), false);
    const Index3 cell(1, 1, 1);
    const Vertex3 c = centreOf(cell);
    double value = 0;
    EXPECT_TRUE(sampler.contains(cell, c, &value, nullptr));
    EXPECT_EQ(value, patternAt(cell));
    // The cell face lies 5 m from the centre, so a point 1e-6 past it is outside, and the value is
    // reset to undefined.
    EXPECT_FALSE(sampler.contains(cell, Vertex3(c.x + 5.0 + 1e-6, c.y, c.z), &value, nullptr));
    EXPECT_EQ(value, UNDEF);
    // Without a property the location is answered and the value stays undefined.
    PropertyCellIntepolator bare(grid.get(), nullptr, true);
    // The location is answered from the grid alone.
    EXPECT_TRUE(bare.contains(cell, c, &value, nullptr));
    EXPECT_EQ(value, UNDEF);
}

TEST(PropertyCellIntepolator, FaceBetweenLayersGoesToTheLowerLayerAndTestedListsExactTests) {
    auto grid = boxGrid(Index3(3, 3, 3));
    auto p = makeFunction(Index3(3, 3, 3), patternAt);
    PropertyCellIntepolator sampler(grid.get(), p.get(), false);
    // This point sits at z = 1000, on the face between layer 1 (1000..1010) and layer 2, in the
    // middle of column (1, 1).
    const Vertex3 face(ORIGIN.x + 15.0, ORIGIN.y + 15.0, ORIGIN.z - 20.0);
    BaseVector<Index3> tested;
    // The sample comes from cell (1, 1, 1), the layer with the smaller k, and the list of tested
    // cells ends with that cell.
    EXPECT_EQ(sampler.interpolate(face, &tested), patternAt(Index3(1, 1, 1)));
    ASSERT_FALSE(tested.empty());
    EXPECT_EQ(tested.back(), Index3(1, 1, 1));
    Index3 cell;
    ASSERT_TRUE(sampler.findCell(face, cell));
    EXPECT_EQ(cell, Index3(1, 1, 1));
    PropertyCellIntepolator bare(grid.get(), nullptr, false);
    // findCell gives the same cell with or without a property.
    ASSERT_TRUE(bare.findCell(face, cell));
    EXPECT_EQ(cell, Index3(1, 1, 1));
}

TEST(PropertyCellIntepolator, LinearFieldIsReproducedInInnerCells) {
    const Index3 n(6, 6, 6);
    auto grid = boxGrid(n);
    auto f = [](const Vertex3& v) { return (v.x - ORIGIN.x) + 2 * (v.y - ORIGIN.y) + 3 * (v.z - ORIGIN.z); };
    auto p = makeFunction(n, [&](const Index3& c) { return float(f(centreOf(c))); });
    PropertyCellIntepolator sampler(grid.get(), p.get(), true);
    // Cells (i, 5 - i, i) for i = 1..4 are inner cells of the 6 x 6 x 6 grid, and every offset
    // stays within the 5 m half-width, so each query point stays in an inner cell.
    for (int i = 1; i <= 4; ++i)
        for (const Vertex3& offset : {Vertex3(0, 0, 0), Vertex3(-3.1, 2.2, 4.4), Vertex3(4.9, -4.9, -4.9)}) {
            const Vertex3 q = centreOf(Index3(i, 5 - i, i)) + offset;
            const double expected = f(q);
            // The tolerance is relative to the expected value.
            EXPECT_NEAR(sampler.interpolate(q, nullptr), expected, 1e-9 * std::fabs(expected)) << i;
        }
}

TEST(PropertyCellIntepolator, UndefinedAndInactiveCells) {
    const Index3 n(3, 3, 3);
    auto grid = boxGrid(n, {Index3(1, 1, 1)});
    auto p = makeFunction(n, [](const Index3& c) { return c == Index3(0, 0, 0) ? FLT_MAX : patternAt(c); });
    // Both constructor flags give the same answers here.
    for (bool on : {false, true}) {
        PropertyCellIntepolator sampler(grid.get(), p.get(), on);
        // An undefined cell value makes a point at that cell's centre undefined.
        EXPECT_EQ(sampler.interpolate(centreOf(Index3(0, 0, 0)), nullptr), UNDEF);
        // An inactive cell is not found when a property is set, so a point inside it is undefined.
        EXPECT_EQ(sampler.interpolate(centreOf(Index3(1, 1, 1)), nullptr), UNDEF);
        Index3 cell;
        EXPECT_FALSE(sampler.findCell(centreOf(Index3(1, 1, 1)), cell));
    }
    // Corners shared with the inactive cell take the mean of the active cells that hold them (found by
    // location): at the centre of the face between (1, 1, 0) and the inactive (1, 1, 1) the blend is finite and
    // lies between the values of the layers around it.
    PropertyCellIntepolator blended(grid.get(), p.get(), true);
    const double v = blended.interpolate(Vertex3(ORIGIN.x + 15.0, ORIGIN.y + 15.0, ORIGIN.z - 10.0), nullptr);
    EXPECT_GT(v, 0.0);
    EXPECT_LT(v, 250.0);
    PropertyCellIntepolator bare(grid.get(), nullptr, false);
    Index3 cell;
    // Without a property, findCell still places the point in the inactive cell.
    ASSERT_TRUE(bare.findCell(centreOf(Index3(1, 1, 1)), cell));
    EXPECT_EQ(cell, Index3(1, 1, 1));
}

TEST(PropertyCellIntepolator, OutsideAndClosest) {
    const Index3 n(3, 3, 3);
    auto grid = boxGrid(n);
    auto p = makeFunction(n, patternAt);
    PropertyCellIntepolator sampler(grid.get(), p.get(), false);
    // This point is 50 m above the top of column (2, 1), outside every cell.
    const Vertex3 above(centreOf(Index3(2, 1, 0)).x, centreOf(Index3(2, 1, 0)).y, ORIGIN.z + 50.0);
    EXPECT_EQ(sampler.interpolate(above, nullptr), UNDEF);
    // The closest-cell fallback takes the value of the top cell of that column.
    EXPECT_EQ(sampler.interpolateClosest(above), patternAt(Index3(2, 1, 0)));
    auto undefined = makeFunction(n, [](const Index3&) { return FLT_MAX; });
    // When every cell is undefined, the fallback also gives undefined.
    EXPECT_EQ(PropertyCellIntepolator(grid.get(), undefined.get(), false).interpolateClosest(above), UNDEF);
    // Without a grid no point can be located.
    EXPECT_EQ(PropertyCellIntepolator(nullptr, p.get(), false).interpolate(centreOf(Index3(0, 0, 0)), nullptr), UNDEF);
}

TEST(PropertyCellIntepolator, TraceGivesTheBoundaryOncePerCell) {
    const Index3 n(1, 1, 2);
    auto grid = boxGrid(n);
    // Layer 0 spans z 1010-1020 (value b = 2), layer 1 spans 1000-1010 (value a = 1).
    auto p = makeFunction(n, [](const Index3& c) { return c.k == 1 ? 1.0f : 2.0f; });
    PropertyCellIntepolator sampler(grid.get(), p.get(), false);
    auto out = Function2::create();
    const Vertex2 xy(ORIGIN.x + 5.0, ORIGIN.y + 5.0);
    // The output points are (z, value) pairs. Because z = 1010 lies on the layer boundary, it
    // appears twice, once with each layer's value, which gives four points for three zs.
    ASSERT_TRUE(sampler.calculateTrace(xy, DoubleVector{1005.0, 1010.0, 1015.0}, out.get()));
    ASSERT_EQ(out->getNoPoints(), 4);
    const Vertex2 expected[] = {{1005, 1}, {1010, 1}, {1010, 2}, {1015, 2}};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out->getAt(i), expected[i]) << i;
    // Empty zs: false, out untouched; a call that adds nothing to a non-empty out is true.
    EXPECT_FALSE(sampler.calculateTrace(xy, DoubleVector{}, out.get()));
    EXPECT_EQ(out->getNoPoints(), 4);
    EXPECT_TRUE(sampler.calculateTrace(xy, DoubleVector{2000.0, 2001.0}, out.get()));
    EXPECT_EQ(out->getNoPoints(), 4);
    // An undefined cell gives 0.
    auto holes = makeFunction(n, [](const Index3& c) { return c.k == 1 ? FLT_MAX : 2.0f; });
    auto zeros = Function2::create();
    // Layer 1 is undefined, and both 1002 and 1005 fall inside it, so their points carry the value
    // 0.
    ASSERT_TRUE(PropertyCellIntepolator(grid.get(), holes.get(), true)
                    .calculateTrace(xy, DoubleVector{1002.0, 1005.0}, zeros.get()));
    ASSERT_EQ(zeros->getNoPoints(), 2);
    EXPECT_EQ(zeros->getAt(1), Vertex2(1005.0, 0.0));
}

TEST(PropertyCellIntepolator, VirtualPropertySamplersNeedAPillarGrid) {
    const Index3 n(3, 3, 3);
    auto grid = boxGrid(n);
    auto p = makeFunction(n, patternAt);
    // The property's own sampler uses whatever grid it is given.
    EXPECT_EQ(p->interpolate(centreOf(Index3(1, 2, 0)), grid.get(), false), patternAt(Index3(1, 2, 0)));
    // Without a grid, point samplers give undefined and traces fail.
    EXPECT_EQ(p->interpolate(centreOf(Index3(1, 2, 0)), nullptr, false), UNDEF);
    EXPECT_EQ(p->interpolateClosest(centreOf(Index3(1, 2, 0)), nullptr, true), UNDEF);
    auto out = Function2::create();
    EXPECT_FALSE(p->calculateTrace(Vertex2(0, 0), DoubleVector{1.0}, nullptr, out.get(), false));
    // In column (0, 0), 995 lies in layer 2 and 1005 in layer 1, so the trace has points to add.
    EXPECT_TRUE(p->calculateTrace(Vertex2(centreOf(Index3(0, 0, 0)).x, centreOf(Index3(0, 0, 0)).y),
                                  DoubleVector{995.0, 1005.0}, grid.get(), out.get(), false));
}

TEST(PropertyCellIntepolator, FindCellsAveragesPointsPerCellInCellOrder) {
    auto grid = boxGrid(Index3(3, 3, 3));
    auto points = Points3::create();
    const int value = points->addAttribute("value");
    auto add = [&](const Vertex3& position, double v) {
        points->push_back(position);
        points->setAt(value, points->getSize() - 1, v);
    };
    const Vertex3 centre = centreOf(Index3(1, 1, 1));
    // This point is inside cell (1, 1, 1), 3 m from its centre along each axis.
    add(centre + Vertex3(3, 3, 3), 20.0);
    add(centreOf(Index3(2, 0, 0)), 5.0);
    add(centre + Vertex3(1, -1, 1), 10.0);
    add(Vertex3(centre.x, UNDEF_DOUBLE, centre.z), 100.0);  // position not all-defined
    add(centre, UNDEF_DOUBLE);                              // undefined value
    add(centre + Vertex3(0, 0, 500), 100.0);                // in no cell

    // Because out already holds an entry for cell (0, 0, 0), findCells must append after it and
    // not replace it.
    auto out = LogInCells::create();
    LogInCell earlier;
    earlier.setCell(Index3(0, 0, 0));
    out->push_back(earlier);
    PropertyCellIntepolator bare(grid.get(), nullptr, true);
    // Three of the six points are placed: two in (1, 1, 1) and one in (2, 0, 0).
    ASSERT_TRUE(bare.findCells(points.get(), Points3::ATTR_Z, value, mathEnums::AVERAGE_ARITHMETIC, out.get()));
    ASSERT_EQ(out->getSize(), 3);
    EXPECT_EQ(out->getAt(0).getCell(), Index3(0, 0, 0));
    // New cells are appended in linear cell order. (2, 0, 0) has index 2 and (1, 1, 1) has index 1
    // + 3 + 9 = 13, so (2, 0, 0) comes first even though points of (1, 1, 1) were added earlier.
    EXPECT_EQ(out->getAt(1).getCell(), Index3(2, 0, 0));  // linear index 2 before 13
    EXPECT_EQ(out->getAt(1).getPropValue(), 5.0f);
    const LogInCell& mean = out->getAt(2);
    EXPECT_EQ(mean.getCell(), Index3(1, 1, 1));
    // The arithmetic mean of 20 and 10 is 15, stored both as the cell value and as its single
    // sample.
    EXPECT_EQ(mean.getPropValue(), 15.0f);
    ASSERT_EQ(mean.getSize(), 1);
    EXPECT_EQ(mean.getValueAt(0), 15.0f);
    // Of the two points, the offset (1, -1, 1) lies sqrt 3 from the centre and (3, 3, 3) lies sqrt
    // 27 from it.
    EXPECT_EQ(mean.getOrigin(), centre + Vertex3(1, -1, 1));  // the point nearer the centre
    EXPECT_EQ(mean.getVertexBefore(), mean.getOrigin());
    EXPECT_EQ(mean.getVertexAfter(), mean.getOrigin());

    // Nothing placed, or nothing to work on: false and out untouched.
    auto none = Points3::create();
    none->addAttribute("value");
    none->push_back(centre + Vertex3(0, 0, 500));
    none->setAt(0, 0, 1.0);
    EXPECT_FALSE(bare.findCells(none.get(), Points3::ATTR_Z, 0, mathEnums::AVERAGE_ARITHMETIC, out.get()));
    EXPECT_FALSE(bare.findCells(nullptr, Points3::ATTR_Z, 0, mathEnums::AVERAGE_ARITHMETIC, out.get()));
    // A sampler with no grid cannot place any point.
    EXPECT_FALSE(PropertyCellIntepolator(nullptr, nullptr, true)
                     .findCells(points.get(), Points3::ATTR_Z, value, mathEnums::AVERAGE_ARITHMETIC, out.get()));
    // None of the failing calls changed out.
    EXPECT_EQ(out->getSize(), 3);
}
