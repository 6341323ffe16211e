// Where a trend step sees a cell or a log sample: world, simbox and horizon-relative coordinates on
// box and faulted grids placed far from the origin.
#include "celloria/dataanalysis/DTAlongVector.h"
#include "celloria/dataanalysis/DataTransformations.h"
#include "celloria/properties/CellValues.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/fixtures/CaseNames.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using DT = DataTransformation;

// Checks where DataTransformation::findCellCenter and findLogPoint place a cell or a log sample
// for a given pair of xy and z coordinate systems and a list of horizon node layers. WORLD keeps
// world coordinates; FROM_TOP and FROM_BASE replace z by the distance down from the zone's top
// horizon or up from its base; SIMBOX xy puts a log sample at its cell's centre. A parameterised
// suite lists each way of getting no point, a faulted grid with inclined pillars compares against
// corner means, and a chain test shows a 1D trend using the located point. Box grids are built at
// this far-off origin, so every expected value is written as an offset from it.
const Vertex3 origin(5.0e5, 6.7e6, -1000.0);
// Shared by expectNear and the faulted-grid EXPECT_NEAR checks.
constexpr double tolerance = 1e-6;

// Reference centre for cells whose shape is not a plain box: the corner sum scaled by 0.125, which
// is the mean when the cell has eight corners. If the grid cannot give the corners the EXPECT
// records a failure but the function still returns a value.
Vertex3 cornerMean(const PillarGrid2& grid, const Index3& cell) {
    Vertex3 corners[Cell3::NO_CORNERS];
    EXPECT_TRUE(grid.findVerticesInCellAt(cell, corners));
    Vertex3 sum(0.0, 0.0, 0.0);
    for (const Vertex3& c : corners) sum += c;
    return sum * 0.125;
}

// Prints both points on a mismatch, since a vertex alone gives no useful message.
void expectNear(const Vertex3& a, const Vertex3& b) {
    EXPECT_TRUE(a.isAlmostEqual(b, tolerance))
        << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y << ", " << b.z << ")";
}

TEST(FindCellCenter, BoxGridInEverySystem) {
    // 3 x 2 columns of 100 x 50, four layers of 10 below z = -1000.
    const shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(Index3(3, 2, 4), Vertex3(100.0, 50.0, 10.0), origin);
    // Node layers on a grid with 10 m layers from z -1000: layer 0 lies at -1000, layer 2 at -1020
    // and layer 4 at -1040, so these make two zones.
    const IntVector horizons{0, 2, 4};
    // Cell (1,1,3) spans x 100 to 200, y 50 to 100 and z -1030 to -1040 from the origin, which
    // gives the centre below.
    const Index3 cell(1, 1, 3);
    const Vertex3 centre(origin.x + 150.0, origin.y + 75.0, -1035.0);

    // On this undeformed box grid the four WORLD and SIMBOX pairings all give the same centre.
    expectNear(DT::findCellCenter(grid.get(), DT::WORLD, DT::WORLD, cell, horizons, false), centre);
    expectNear(DT::findCellCenter(grid.get(), DT::SIMBOX, DT::SIMBOX, cell, horizons, false), centre);
    expectNear(DT::findCellCenter(grid.get(), DT::SIMBOX, DT::WORLD, cell, horizons, false), centre);
    expectNear(DT::findCellCenter(grid.get(), DT::WORLD, DT::SIMBOX, cell, horizons, false), centre);
    // Measured from the horizon at node layer 2 (z -1020) down, and from the one at 4 (z -1040) up.
    expectNear(DT::findCellCenter(grid.get(), DT::WORLD, DT::FROM_TOP, cell, horizons, false),
               Vertex3(centre.x, centre.y, 15.0));
    // The cell lies in the zone from node layer 2 to 4; its centre at -1035 is 5 above the base at
    // -1040. The FROM_TOP case above gives -1020 minus -1035, which is 15.
    expectNear(DT::findCellCenter(grid.get(), DT::SIMBOX, DT::FROM_BASE, cell, horizons, false),
               Vertex3(centre.x, centre.y, 5.0));
    // Layer 0 lies in the upper zone, whose top is at -1000, so its centre at -1005 is 5 down from
    // the top.
    expectNear(DT::findCellCenter(grid.get(), DT::WORLD, DT::FROM_TOP, Index3(1, 1, 0), horizons, false),
               Vertex3(centre.x, centre.y, 5.0));
}

// Picks the fixture grid a case runs on; NO_GRID makes gridOf return null.
enum GridKind { BOX, PINCHED, NO_GRID };

// One way of asking for a point that cannot exist. The name is also the test name, and names
// starting with "no volume" skip the log-point check.
struct UnknownPointCase {
    const char* name;
    GridKind grid;
    DT::CooSystem xy;
    DT::CooSystem z;
    Index3 cell;
    IntVector horizons;
    friend void PrintTo(const UnknownPointCase& c, std::ostream* os) { *os << c.name; }
};

// 3 x 2 columns of 100 x 50, four layers of 10; the pinched grid has layer 1 without thickness.
class FindCellCenterUnknown : public testing::TestWithParam<UnknownPointCase> {
protected:
    // Maps a case's GridKind to one of the two fixture grids, or to null for NO_GRID.
    const PillarGrid2* gridOf(GridKind kind) const {
        return kind == BOX ? box_.get() : kind == PINCHED ? pinched_.get() : nullptr;
    }
    // Each test instance builds its own grids; the pinched one is given no origin.
    const shared::Ptr<PillarGrid2> box_ = fixtures::makeBoxGrid(Index3(3, 2, 4), Vertex3(100.0, 50.0, 10.0), origin);
    const shared::Ptr<PillarGrid2> pinched_ =
        fixtures::makePinchedGrid(Index3(3, 2, 4), Vertex3(100.0, 50.0, 10.0), std::vector<int>{1});
};

TEST_P(FindCellCenterUnknown, IsUndefined) {
    const UnknownPointCase& c = GetParam();
    const PillarGrid2* grid = gridOf(c.grid);
    // isAnyDef false means every coordinate is undefined, not just z.
    EXPECT_FALSE(isAnyDef(DT::findCellCenter(grid, c.xy, c.z, c.cell, c.horizons, false)));
    // Log points have no volume test; every other failure is theirs too.
    const bool noVolume = std::string(c.name).rfind("no volume", 0) == 0;
    if (!noVolume) {
        // The sample passed is arbitrary, because each of these cases fails before the sample is
        // used.
        EXPECT_FALSE(isAnyDef(DT::findLogPoint(grid, c.xy, c.z, c.cell, c.horizons, Vertex3(1.0, 2.0, 3.0))));
    }
}

// Layer 1 of the pinched grid has no thickness. With horizons {2,4}, cell k=1 lies above node
// layer 2, and with {0,2}, cell k=3 lies below node layer 2, so neither has a zone. Index i=3
// equals the column count, so it is one past the last column. The two casts make system values the
// cases call unknown, and FROM_TOP is a z system only.
INSTANTIATE_TEST_SUITE_P(
    FindCellCenter, FindCellCenterUnknown,
    testing::ValuesIn(std::vector<UnknownPointCase>{
        {"no volume", PINCHED, DT::WORLD, DT::WORLD, Index3(0, 0, 1), {0, 4}},
        {"no volume, z from top", PINCHED, DT::SIMBOX, DT::FROM_TOP, Index3(0, 0, 1), {0, 4}},
        {"above the first horizon", BOX, DT::WORLD, DT::FROM_TOP, Index3(0, 0, 1), {2, 4}},
        {"below the last horizon", BOX, DT::WORLD, DT::FROM_TOP, Index3(0, 0, 3), {0, 2}},
        {"below the last horizon, from base", BOX, DT::WORLD, DT::FROM_BASE, Index3(0, 0, 3), {0, 2}},
        {"no horizons", BOX, DT::WORLD, DT::FROM_BASE, Index3(0, 0, 0), {}},
        {"cell outside", BOX, DT::WORLD, DT::WORLD, Index3(3, 0, 0), {0, 4}},
        {"negative cell", BOX, DT::SIMBOX, DT::SIMBOX, Index3(0, -1, 0), {0, 4}},
        {"undefined cell", BOX, DT::WORLD, DT::WORLD, Index3(), {0, 4}},
        {"no grid", NO_GRID, DT::WORLD, DT::WORLD, Index3(0, 0, 0), {0, 4}},
        {"unknown xy system", BOX, static_cast<DT::CooSystem>(7), DT::WORLD, Index3(0, 0, 0), {0, 4}},
        {"unknown z system", BOX, DT::WORLD, static_cast<DT::CooSystem>(4), Index3(0, 0, 0), {0, 4}},
        {"z system as xy", BOX, DT::FROM_TOP, DT::WORLD, Index3(0, 0, 0), {0, 4}},
    }),
    fixtures::CaseName());

// Without a volume test a log point in a pinched cell still has a place.
TEST(FindCellCenter, LogPointInAPinchedCellIsDefined) {
    // Layer 1 is the pinched one, as in the unknown-point cases.
    const shared::Ptr<PillarGrid2> pinched =
        fixtures::makePinchedGrid(Index3(3, 2, 4), Vertex3(100.0, 50.0, 10.0), std::vector<int>{1});
    // The log point comes from the given sample, not from the cell's volume, so the zero-thickness
    // cell still yields a point.
    EXPECT_TRUE(isAllDef(DT::findLogPoint(pinched.get(), DT::WORLD, DT::FROM_TOP, Index3(0, 0, 1), IntVector{0, 4},
                                          Vertex3(origin.x, origin.y, -1010.0))));
}

// At a fault the columns on either side see different elevations on a shared pillar; each cell measures
// from its own column's horizon, so the throw does not show in horizon-relative z.
TEST(FindCellCenter, FaultedGridWithInclinedPillars) {
    // The fault at column 2 with a 25 m throw, the tilt and dipI give cells whose world centre no
    // longer follows from the cell size, so the world check compares with cornerMean.
    fixtures::GridSpec spec;
    spec.cells = Index3(4, 3, 3);
    spec.cellSize = Vertex3(100.0, 50.0, 10.0);
    spec.origin = origin;
    spec.faultI = 2;
    spec.faultThrow = 25.0;
    spec.tilt = Vertex2(0.2, -0.1);
    spec.dipI = -0.05;
    const shared::Ptr<PillarGrid2> grid = fixtures::makeGrid(spec);
    // One zone spanning all three layers, so every cell measures from node layer 0 or 3 of its own
    // column.
    const IntVector horizons{0, 3};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(testing::Message() << "i " << i << " k " << k);
            const Index3 cell(i, 1, k);
            const Vertex3 world = DT::findCellCenter(grid.get(), DT::WORLD, DT::WORLD, cell, horizons, false);
            expectNear(world, cornerMean(*grid, cell));
            const Vertex3 fromTop = DT::findCellCenter(grid.get(), DT::WORLD, DT::FROM_TOP, cell, horizons, false);
            // A z system does not change xy, so x matches the world centre.
            EXPECT_NEAR(fromTop.x, world.x, tolerance);
            // Layer k's centre is 5 + 10k below its column's top horizon on both sides of the
            // fault. For k=0 this is 5, and the base check gives 30 - 5 = 25 for the 30 m zone.
            EXPECT_NEAR(fromTop.z, 5.0 + 10.0 * k, tolerance);
            // Distances below the top are positive.
            EXPECT_GT(fromTop.z, 0.0);
            const Vertex3 fromBase = DT::findCellCenter(grid.get(), DT::WORLD, DT::FROM_BASE, cell, horizons, false);
            EXPECT_NEAR(fromBase.z, 25.0 - 10.0 * k, tolerance);
        }
}

TEST(FindLogPoint, UsesTheGivenPoint) {
    const shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(Index3(3, 2, 4), Vertex3(100.0, 50.0, 10.0), origin);
    const IntVector horizons{0, 4};
    // Cell (2,0,2) spans x 200 to 300, y 0 to 50 and z -1020 to -1030, so its centre is (250, 25,
    // -1025) from the origin.
    const Index3 cell(2, 0, 2);
    // A sample inside that cell but away from its centre, so WORLD and SIMBOX results differ.
    const Vertex3 sample(origin.x + 230.0, origin.y + 10.0, -1023.0);
    expectNear(DT::findLogPoint(grid.get(), DT::WORLD, DT::WORLD, cell, horizons, sample), sample);
    // The zone runs from -1000 to -1040. The sample at -1023 is 23 below the top, and in the next
    // check it is 17 above the base.
    expectNear(DT::findLogPoint(grid.get(), DT::WORLD, DT::FROM_TOP, cell, horizons, sample),
               Vertex3(sample.x, sample.y, 23.0));
    expectNear(DT::findLogPoint(grid.get(), DT::WORLD, DT::FROM_BASE, cell, horizons, sample),
               Vertex3(sample.x, sample.y, 17.0));
    // SIMBOX xy and z place the sample at its cell's centre instead of where it was measured.
    expectNear(DT::findLogPoint(grid.get(), DT::SIMBOX, DT::SIMBOX, cell, horizons, sample),
               Vertex3(origin.x + 250.0, origin.y + 25.0, -1025.0));
    // SIMBOX xy with WORLD z takes the centre's xy but keeps the sample's own z.
    expectNear(DT::findLogPoint(grid.get(), DT::SIMBOX, DT::WORLD, cell, horizons, sample),
               Vertex3(origin.x + 250.0, origin.y + 25.0, -1023.0));
    // An undefined sample z stays undefined instead of being turned into a distance.
    const Vertex3 noZ = DT::findLogPoint(grid.get(), DT::WORLD, DT::FROM_TOP, cell, horizons,
                                         Vertex3(sample.x, sample.y, UNDEF_DOUBLE));
    EXPECT_EQ(noZ.z, UNDEF_DOUBLE);
}

// A chain asks the grid for the point of a 1D trend measured down from the zone top.
TEST(FindCellCenter, ChainTrendFromTheZoneTop) {
    const shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(Index3(3, 2, 4), Vertex3(100.0, 50.0, 10.0), origin);
    // A 1D trend measured down from the zone top, with a linear function rising from 0 at 0 to 4
    // at 40.
    shared::Ptr<DTAlongVector> trend = DTAlongVector::create();
    trend->setZSystem(DT::FROM_TOP);
    shared::Ptr<Function2> f = Function2::create();
    f->addPoint(0.0, 0.0);
    f->addPoint(40.0, 4.0);
    trend->copyFunctionFrom(f.get());
    DataTransformations chain;
    chain.pushBack(trend.get());
    const IntVector horizons{0, 4};
    // Cell (0,0,2) is centred at -1025, which is 25 below the top at -1000, and f(25) = 2.5. The
    // forward step takes 10 to 10 - 2.5 = 7.5, and backTransform adds the 2.5 back.
    EXPECT_FLOAT_EQ(chain.transform(10.0f, grid.get(), Index3(0, 0, 2), horizons, INT_MAX, Vertex3()), 7.5f);
    EXPECT_FLOAT_EQ(chain.backTransform(7.5f, grid.get(), Index3(0, 0, 2), horizons, Vertex3(), nullptr), 10.0f);
    // Outside the zone the trend has no point and the value passes.
    EXPECT_FLOAT_EQ(chain.transform(10.0f, grid.get(), Index3(0, 0, 2), IntVector{0, 2}, INT_MAX, Vertex3()), 10.0f);
}

}  // namespace
