// WellInCells: well paths cut into grid cells with the measured depths of every piece, on grids far
// from the origin.
#include "celloria/welldata/WellInCells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/geometry/Compass.h"
#include "host/simgrid/ISimDomain.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/fixtures/WellFixtures.h"

namespace {

namespace wellGrid = fixtures::faultedWellGrid;
// The three grid parameters come from the faulted fixture so that the plain box grids built in the
// later tests share its origin, cell counts and cell size.
const Vertex3 kOrigin = wellGrid::kOrigin;
const Index3 kCells = wellGrid::kCells;
const Vertex3 kSize = wellGrid::kSize;

// Every test point goes through the fixture's mapping, so the coordinates written in the tests
// below are in the fixture's frame rather than absolute positions.
Vertex3 at(double x, double y, double z) { return wellGrid::at(x, y, z); }

shared::Ptr<PillarGrid2> faultedGrid() { return wellGrid::makeGrid(); }

// Consecutive pieces that meet: the exit side is opposite the next entry side and md out equals the next
// md in, exactly.
void checkMeetingPieces(const WellInCells& well) {
    // With fewer than two pieces the loop body never runs, so an empty or single-piece well passes
    // trivially.
    for (int n = 0; n + 1 < well.getSize(); ++n) {
        const PolygonInCell* a = well.getAt(n);
        // Pairs that are not neighbours are skipped, such as pieces on either side of a skipped
        // inactive cell or a re-entry into the grid, because nothing is shared across such a gap.
        if (well.getNextNeighbour(a) != well.getAt(n + 1)) continue;
        // XOR with 1 turns a side into its opposite, which relies on paired sides differing only
        // in the lowest bit, as with SIDE_I_PLUS exiting and SIDE_I_MINUS entering in the fault
        // test.
        EXPECT_EQ(well.getAt(n + 1)->getEntryFace(), a->getExitFace() ^ 1) << n;
        // Exact equality is required because the shared crossing point must give both pieces one
        // and the same measured depth, not two nearly equal ones.
        EXPECT_EQ(well.getMdOut(n), well.getMdIn(n + 1)) << n;
    }
}

double sumOfMds(const WellInCells& well) {
    double sum = 0.0;
    // Only the length inside each piece is added, so gaps between pieces do not count and the
    // total can be compared with the path length inside the grid.
    for (int n = 0; n < well.getSize(); ++n) sum += well.getMdOut(n) - well.getMdIn(n);
    return sum;
}

TEST(WellInCells, DeviatedWellPiecesSumToItsLengthInsideTheGrid) {
    auto grid = faultedGrid();
    const std::vector<Vertex3> path = wellGrid::deviatedPath();
    // The second argument is the measured depth of the first point, which the start-inside test
    // confirms by reading it back as the first MD in.
    auto trace = fixtures::makeTrace(path, 1500.0);
    auto well = WellInCells::create();
    ASSERT_TRUE(well->makeWellInCells(grid.get(), trace.get(), wellEnums::DEPTH_Z, true));
    ASSERT_GT(well->getSize(), 5);
    // Each piece carries one MD in/out pair, so the number of MDs equals the number of pieces.
    EXPECT_EQ(well->getNoMDs(), static_cast<unsigned>(well->getSize()));
    const double expected = wellGrid::lengthInside(path);
    // The tolerance is relative to the expected length so that it scales with a long deviated
    // path.
    EXPECT_NEAR(sumOfMds(*well), expected, 1e-9 * expected);
    for (int n = 0; n < well->getSize(); ++n) {
        EXPECT_TRUE(isDef(well->getMdIn(n)));
        EXPECT_LT(well->getMdIn(n), well->getMdOut(n));
    }
    checkMeetingPieces(*well);
}

TEST(WellInCells, CrossingTheFaultStepsToTheLayerAcrossTheThrow) {
    auto grid = faultedGrid();
    // A horizontal line at a fixed depth is used so that the only change in layer index comes from
    // crossing the fault throw.
    auto trace = fixtures::makeTrace({at(150.0, 100.0, -23.0), at(450.0, 100.0, -23.0)});
    auto well = WellInCells::create();
    ASSERT_TRUE(well->makeWellInCells(grid.get(), trace.get(), wellEnums::DEPTH_Z, true));
    const int west = well->getIndexOfCell(Index3(2, 1, 2));
    ASSERT_NE(west, UNDEF_INT);
    ASSERT_LT(west + 1, well->getSize());
    // Across the throw the k index drops from 2 to 0 while i steps from 2 to 3, so the next piece
    // is chosen by geometry, not by stepping to the i+1 neighbour at the same k.
    EXPECT_EQ(well->getAt(west + 1)->getCell(), Index3(3, 1, 0));
    EXPECT_EQ(well->getAt(west)->getExitFace(), compass::SIDE_I_PLUS);
    EXPECT_EQ(well->getAt(west + 1)->getEntryFace(), compass::SIDE_I_MINUS);
    EXPECT_NEAR(well->getMdOut(west), 150.0, 1e-9);
    EXPECT_EQ(well->getMdIn(west + 1), well->getMdOut(west));
    checkMeetingPieces(*well);
}

TEST(WellInCells, WellStartingAndEndingInsideCells) {
    auto grid = faultedGrid();
    const std::vector<Vertex3> path = wellGrid::pathStartingAndEndingInside();
    auto trace = fixtures::makeTrace(path, 200.0);
    auto well = WellInCells::create();
    ASSERT_TRUE(well->makeWellInCells(grid.get(), trace.get(), wellEnums::DEPTH_Z, true));
    ASSERT_GT(well->getSize(), 2);
    // The path starts inside a cell, so the first piece begins at the trace's first MD, not at a
    // face crossing.
    EXPECT_EQ(well->getMdIn(0), 200.0);
    EXPECT_EQ(well->getMdOut(well->getSize() - 1), trace->getMdAt(2, 1));
    const double expected = wellGrid::lengthInside(path);
    EXPECT_NEAR(sumOfMds(*well), expected, 1e-9 * expected);
    checkMeetingPieces(*well);
}

class Domain : public Qmk::Trov::SimGrid::ISimDomain {
public:
    Domain(Index3 counts, int inactive) : counts_(counts), inactive_(inactive) {}
    Index3 getCellCounts() const override { return counts_; }
    // A negative inactive index leaves every cell active, as the rejected domain below uses.
    bool isCellActive(int cellIndex) const override { return cellIndex != inactive_; }

private:
    Index3 counts_;
    int inactive_;
};

TEST(WellInCells, InactiveCellSkippedOrCutWithoutTraceFlag) {
    fixtures::GridSpec spec;
    spec.cells = kCells;
    spec.cellSize = kSize;
    spec.origin = kOrigin;
    spec.inactive = {Index3(2, 1, 1)};
    auto grid = fixtures::makeGrid(spec);
    // The line at fixed y and z runs through five cells along i; with (2,1,1) skipped, four pieces
    // remain.
    auto trace = fixtures::makeTrace({at(50.0, 120.0, -15.0), at(450.0, 120.0, -15.0)});
    auto well = WellInCells::create();
    ASSERT_TRUE(well->makeWellInCells(grid.get(), trace.get(), wellEnums::DEPTH_Z, true));
    EXPECT_EQ(well->getIndexOfCell(Index3(2, 1, 1)), UNDEF_INT);
    EXPECT_EQ(well->getSize(), 4);
    // Around the gap the depths jump by the inactive cell's length.
    const int before = well->getIndexOfCell(Index3(1, 1, 1));
    // The 100 gap is the x length of the inactive cell that the well crosses without making a
    // piece.
    EXPECT_NEAR(well->getMdIn(before + 1) - well->getMdOut(before), 100.0, 1e-9);

    // With the flag false the inactive cell gets its own piece, marked as not trace, while its
    // active neighbour stays a trace piece.
    ASSERT_TRUE(well->makeWellInCells(grid.get(), trace.get(), wellEnums::DEPTH_Z, false));
    const int inactive = well->getIndexOfCell(Index3(2, 1, 1));
    ASSERT_NE(inactive, UNDEF_INT);
    EXPECT_FALSE(well->getAt(inactive)->isTrace());
    EXPECT_TRUE(well->getAt(inactive - 1)->isTrace());
    EXPECT_NEAR(well->getMdOut(inactive) - well->getMdIn(inactive), 100.0, 1e-9);

    // The domain form takes the domain's active test.
    auto box = fixtures::makeBoxGrid(kCells, kSize, kOrigin);
    // The inactive cell is given by the box grid's linear index, which is what isCellActive
    // receives.
    const Domain domain(kCells, box->getCellIndex(Index3(3, 1, 1)));
    ASSERT_TRUE(well->makeWellInCells(domain, trace.get(), wellEnums::DEPTH_Z, true, box.get()));
    EXPECT_EQ(well->getIndexOfCell(Index3(3, 1, 1)), UNDEF_INT);
    EXPECT_EQ(well->getSize(), 4);
    const Domain other(Index3(6, 5, 5), -1);
    // A domain reporting cell counts of (6,5,5) makes the build fail.
    EXPECT_FALSE(well->makeWellInCells(other, trace.get(), wellEnums::DEPTH_Z, true, box.get()));
}

TEST(WellInCells, CellPassedTwiceAndCellMissed) {
    auto grid = fixtures::makeBoxGrid(kCells, kSize, kOrigin);
    // The path goes down into (1,1,1), goes east, rises, turns back west into the same cell and
    // then descends slightly west, so one cell is entered twice.
    auto trace = fixtures::makeTrace({at(150.0, 120.0, 5.0), at(150.0, 120.0, -15.0), at(250.0, 120.0, -15.0),
                                      at(250.0, 120.0, -5.0), at(150.0, 120.0, -5.0), at(130.0, 120.0, -18.0)});
    auto well = WellInCells::create();
    ASSERT_TRUE(well->makeWellInCells(grid.get(), trace.get(), wellEnums::DEPTH_Z, true));
    const int first = well->getIndexOfCell(Index3(1, 1, 1));
    ASSERT_EQ(first, 1);
    int later = UNDEF_INT;
    for (int n = first + 1; n < well->getSize(); ++n)
        if (well->getAt(n)->getCell() == Index3(1, 1, 1)) later = n;
    EXPECT_NE(later, UNDEF_INT);
    // The second visit must come later in MD than the first visit's exit.
    EXPECT_LT(well->getMdOut(first), well->getMdIn(later));
    EXPECT_EQ(well->getIndexOfCell(Index3(5, 4, 3)), UNDEF_INT);
    checkMeetingPieces(*well);
}

TEST(WellInCells, FailuresAndAMissedGrid) {
    auto grid = fixtures::makeBoxGrid(kCells, kSize, kOrigin);
    auto well = WellInCells::create();
    auto one = fixtures::makeTrace({at(10.0, 10.0, -5.0)});
    // A single-point trace, an empty trace and a null grid or trace each make the build fail.
    EXPECT_FALSE(well->makeWellInCells(grid.get(), one.get(), wellEnums::DEPTH_Z, true));
    auto empty = WellTrace3::create();
    EXPECT_FALSE(well->makeWellInCells(grid.get(), empty.get(), wellEnums::DEPTH_Z, true));
    auto trace = fixtures::makeTrace({at(10.0, 10.0, -5.0), at(20.0, 10.0, -5.0)});
    EXPECT_FALSE(well->makeWellInCells(nullptr, trace.get(), wellEnums::DEPTH_Z, true));
    EXPECT_FALSE(well->makeWellInCells(grid.get(), nullptr, wellEnums::DEPTH_Z, true));
    // After a failed build the well holds no MDs and reading MD in at index 0 gives the undefined
    // value instead of failing.
    EXPECT_EQ(well->getNoMDs(), 0u);
    EXPECT_EQ(well->getMdIn(0), UNDEF_DOUBLE);

    // The line at x=-100 stays outside the grid, which counts as success with zero pieces.
    auto miss = fixtures::makeTrace({at(-100.0, 10.0, -5.0), at(-100.0, 500.0, -5.0)});
    EXPECT_TRUE(well->makeWellInCells(grid.get(), miss.get(), wellEnums::DEPTH_Z, true));
    EXPECT_EQ(well->getSize(), 0);
    EXPECT_EQ(well->getNoMDs(), 0u);
}

TEST(WellInCells, CopiesAndIdentity) {
    auto grid = fixtures::makeBoxGrid(kCells, kSize, kOrigin);
    auto trace = fixtures::makeTrace({at(50.0, 40.0, -5.0), at(250.0, 40.0, -5.0)});
    auto well = WellInCells::create();
    ASSERT_TRUE(well->makeWellInCells(grid.get(), trace.get(), wellEnums::DEPTH_Z, true));
    well->setSubjectTag(UniqueTag(1, 2));
    EXPECT_TRUE(well->isA(WellInCells::ID));
    EXPECT_TRUE(well->isA(PolygonInCells::ID));
    // Base index 1 names the direct parent class, PolygonInCells.
    EXPECT_STREQ(well->getBaseClassId(1), "PolygonInCells");
    EXPECT_EQ(WellInCells::narrow(static_cast<Shared*>(well.get())), well.get());

    // The copy constructor keeps pieces, MDs and the subject tag, as the checks that follow show.
    const shared::Ptr<WellInCells> held(new WellInCells(*well));
    const WellInCells& copy = *held;
    EXPECT_EQ(copy.getSize(), well->getSize());
    EXPECT_EQ(copy.getNoMDs(), well->getNoMDs());
    EXPECT_EQ(copy.getMdOut(1), well->getMdOut(1));
    EXPECT_EQ(copy.getSubjectTag(), UniqueTag(1, 2));
    // The host's base copy makes a plain PolygonInCells, so the static duplicate has no WellInCells to give.
    EXPECT_FALSE(WellInCells::duplicate(well.get()));
    shared::Ptr<PolygonInCells> base = PolygonInCells::duplicate(well.get());
    ASSERT_TRUE(base);
    EXPECT_EQ(base->getSize(), well->getSize());
    // Duplicating an object that is only a PolygonInCells yields no WellInCells either.
    EXPECT_FALSE(WellInCells::duplicate(base.get()));
}

}  // namespace
