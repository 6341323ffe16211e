/*
 * Exercises horizon sequences of pillar grids and the zone-building code that works on them.
 * zhHorizonAcross reads one horizon from every sequence through HorizonSequenceItr, and each test
 * compares these vectors element by element, so the tests depend on the iterator visiting
 * sequences in the same order on every pass. The tests cover reading and writing single horizons,
 * moving a horizon by a value or a surface, copying one horizon onto another, MakeZonesBase's
 * backup and unconformity restores, replacing the ZoneBuildingHooks table for a scope or as the
 * default, and setting a horizon at the pillars nearest to well tops.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/pillargrid/HorizonSequence.h"
#include "host/pillargrid/MakeZonesBase.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/grid2d/WellAdjustInfo.h"
#include "host/pillargrid/ZoneBuildingHooks.h"
#include "host/shapes/Points3.h"
#include "host/shapes/Surface.h"
#include "tests/fixtures/GridFixtures.h"

namespace {

// Horizon h of every horizon sequence, in iteration order.
std::vector<double> zhHorizonAcross(PillarGrid2& grid, int h) {
    std::vector<double> values;
    HorizonSequenceItr itr(&grid, KidTag::undef());
    // Every sequence pushes one value, including undefined ones, so the vector length equals the
    // number of sequences.
    for (itr.first(); itr.more(); itr.next()) values.push_back(itr->getAt(h, false));
    return values;
}

int zhSequenceCount(PillarGrid2& grid) { return static_cast<int>(zhHorizonAcross(grid, 0).size()); }

TEST(HorizonSequence, HorizonsAreNodeLayersAndAFaultedPillarHasOneSequencePerSide) {
    // 3 x 1 columns, 2 layers of 1 m from -1000; the columns i >= 2 dropped by 5 m.
    auto grid = fixtures::makeFaultedGrid(Index3(3, 1, 2), Vertex3(10, 10, 1), 2, 5.0);
    // 3 x 1 columns give 4 x 2 = 8 pillars. The two pillars at i = 2 each split into two sides,
    // which adds 2 and makes 10.
    EXPECT_EQ(zhSequenceCount(*grid), 4 * 2 + 2);  // pillar row i = 2 has two sides at both j
    HorizonSequenceItr itr(grid.get(), KidTag::undef());
    itr.first();
    // 2 layers of 1 m starting at -1000 give 3 horizons, from -1000 down to -1002. Indices -1 and
    // 3 are outside this range, so reading them gives UNDEF_DOUBLE and setAt(3, ...) fails.
    EXPECT_EQ(itr->getNoHorizons(), 3);
    EXPECT_EQ(itr->getAt(0, false), -1000.0);
    EXPECT_EQ(itr->getAt(2, false), -1002.0);
    EXPECT_EQ(itr->getAt(-1, false), UNDEF_DOUBLE);
    EXPECT_EQ(itr->getAt(3, false), UNDEF_DOUBLE);
    EXPECT_FALSE(itr->setAt(3, 1.0));

    // Writing horizon 1 of a side moves the bottom of layer 0 and the top of layer 1 of its columns only.
    for (; itr.more(); itr.next())
        if (itr->getNode() == Index2(2, 0) && itr->getAt(0, false) == -1005.0) break;
    // The loop stops at the side of pillar (2, 0) whose top is at -1005, which is the dropped
    // side.
    ASSERT_TRUE(itr.more());
    // The dropped side of that pillar touches only column (2, 0). The other side belongs to column
    // (1, 0).
    EXPECT_EQ(itr->getNoColumns(), 1);
    EXPECT_TRUE(itr->setAt(1, -1005.5));
    // Horizon 1 is stored as corner 0 of the layer-0 cell and as corner 4 of the layer-1 cell, so
    // a single setAt writes both.
    EXPECT_EQ(grid->getCornerZ(Index3(2, 0, 0), 0), -1005.5);
    EXPECT_EQ(grid->getCornerZ(Index3(2, 0, 1), 4), -1005.5);
    // Corner 3 of column (1, 0) lies on the same pillar but on the other side, so it keeps -1000 -
    // 1 = -1001.
    EXPECT_EQ(grid->getCornerZ(Index3(1, 0, 0), 3), -1001.0);  // the other side keeps its value
}

TEST(HorizonSequence, CalculateHorizonAtMovesByTheValueOrTheSurface) {
    auto grid = fixtures::makeBoxGrid(Index3(2, 1, 2), Vertex3(10, 10, 1), Vertex3(0, 0, 0));
    // Horizon 1 goes from -1 to -0.75, so 0.25 is added at each of the 3 x 2 = 6 pillars, and
    // horizon 0 is left at 0.
    EXPECT_TRUE(grid->calculateHorizonAt(1, true, 0.25, nullptr, KidTag::undef(), geoEnums::HEIGHT_ALONG_Z, nullptr,
                                         nullptr, UNDEF_INT));
    EXPECT_EQ(zhHorizonAcross(*grid, 1), std::vector<double>(6, -0.75));
    EXPECT_EQ(zhHorizonAcross(*grid, 0), std::vector<double>(6, 0.0));

    // A surface of 2 m over x = -5 .. 15: the pillar row at x = 20 lies outside it and keeps its value.
    auto surface = Surface::create(Vertex2(-5, -5), 10, 20, 3, 2);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i) surface->setAt(i, j, 2.0);
    EXPECT_TRUE(grid->calculateHorizonAt(2, false, UNDEF_DOUBLE, surface.get(), KidTag::undef(),
                                         geoEnums::HEIGHT_ALONG_Z, nullptr, nullptr, UNDEF_INT));
    // Pillars sit at x = 0, 10 and 20. The covered ones drop from -2 to -4 with the surface value
    // 2, while the x = 20 ones keep -2. The pattern repeating every three entries shows that x
    // varies fastest in iteration order.
    EXPECT_EQ(zhHorizonAcross(*grid, 2), (std::vector<double>{-4, -4, -2, -4, -4, -2}));

    // Outside the grid, or without a thickness: nothing changes.
    EXPECT_FALSE(grid->calculateHorizonAt(3, true, 1.0, nullptr, KidTag::undef(), geoEnums::HEIGHT_ALONG_Z, nullptr,
                                          nullptr, UNDEF_INT));
    EXPECT_FALSE(grid->calculateHorizonAt(1, true, UNDEF_DOUBLE, nullptr, KidTag::undef(), geoEnums::HEIGHT_ALONG_Z,
                                          nullptr, nullptr, UNDEF_INT));
    EXPECT_EQ(zhHorizonAcross(*grid, 1), std::vector<double>(6, -0.75));

    // An undefined elevation stays undefined.
    HorizonSequenceItr itr(grid.get(), KidTag::undef());
    itr.first();
    itr->setAt(0, UNDEF_DOUBLE);
    // Adding 1 turns the defined elevations from 0 into 1, while the undefined first sequence is
    // left undefined.
    grid->calculateHorizonAt(0, true, 1.0, nullptr, KidTag::undef(), geoEnums::HEIGHT_ALONG_Z, nullptr, nullptr, 0);
    EXPECT_EQ(zhHorizonAcross(*grid, 0), (std::vector<double>{UNDEF_DOUBLE, 1, 1, 1, 1, 1}));
}

TEST(HorizonSequence, AssignHorizonFromToCopiesEveryColumnCorner) {
    auto grid = fixtures::makeFaultedGrid(Index3(3, 1, 3), Vertex3(10, 10, 1), 2, 5.0);
    const std::vector<double> source = zhHorizonAcross(*grid, 3);
    // The faulted 3 x 1 x 3 grid has horizons 0..3. Horizon 3 is copied onto horizon 1 on every
    // sequence, both fault sides included.
    EXPECT_TRUE(grid->assignHorizonFromTo(3, 1));
    EXPECT_EQ(zhHorizonAcross(*grid, 1), source);
    // A source of 4 and a target of -1 are out of range; both calls fail and leave horizon 1 as it
    // was.
    EXPECT_FALSE(grid->assignHorizonFromTo(4, 1));
    EXPECT_FALSE(grid->assignHorizonFromTo(0, -1));
    EXPECT_EQ(zhHorizonAcross(*grid, 1), source);
}

// A base whose backup horizon is chosen by the test.
class ZhBase : public MakeZonesBase {
public:
    using MakeZonesBase::MakeZonesBase;
    // With the default UNDEF_INT there is no backup horizon, so copyToBackupIfNeeded does nothing
    // and returns false.
    int backup = UNDEF_INT;
    int getBackupHorizonIndex() const override { return backup; }
};

TEST(MakeZonesBase, BackupsRestoreWhatWasCopied) {
    auto grid = fixtures::makeBoxGrid(Index3(1, 1, 3), Vertex3(10, 10, 1), Vertex3(0, 0, 0));
    ZhBase base(grid.get());
    base.setHorizons(0, 3, false, false);
    EXPECT_FALSE(base.copyToBackupIfNeeded());  // no backup horizon
    EXPECT_TRUE(base.getBackupValues().empty());
    base.backup = 3;
    EXPECT_TRUE(base.copyToBackupIfNeeded());
    // One value is kept per sequence: 4 pillars of a 1 x 1 column, each with horizon 3 at -3.
    EXPECT_EQ(base.getBackupValues(), DoubleVector(4, -3.0));
    // This moves horizon 3 to -2.5, so the restore that follows has something to undo.
    grid->calculateHorizonAt(3, true, 0.5, nullptr, KidTag::undef(), geoEnums::HEIGHT_ALONG_Z, nullptr, nullptr, 0);
    EXPECT_TRUE(base.copyFromBackupIfNeeded());
    EXPECT_EQ(zhHorizonAcross(*grid, 3), std::vector<double>(4, -3.0));

    // The top unconformity (horizon 1) replaces T; the top backup brings T back.
    base.setUnconformities(1, UNDEF_INT);
    // Horizon 0 (T, at 0) is saved first. restoreTopHorizon then writes the unconformity's -1 onto
    // it, and copyFromTopBackup brings back the 0.
    EXPECT_TRUE(base.copyToTopBackup());
    EXPECT_TRUE(base.restoreTopHorizon());
    EXPECT_EQ(zhHorizonAcross(*grid, 0), std::vector<double>(4, -1.0));
    EXPECT_FALSE(base.restoreTopHorizon());  // nothing changed the second time
    EXPECT_TRUE(base.copyFromTopBackup());
    EXPECT_EQ(zhHorizonAcross(*grid, 0), std::vector<double>(4, 0.0));
    // The base unconformity was given as UNDEF_INT, so there is nothing to restore.
    EXPECT_FALSE(base.restoreBaseHorizon());  // no base unconformity
}

TEST(ZoneBuildingHooks, ScopedTableIsUsedThenTheDefaultsReturn) {
    auto grid = fixtures::makeBoxGrid(Index3(1, 1, 2), Vertex3(10, 10, 1), Vertex3(0, 0, 0));
    std::vector<std::string> calls;
    {
        // This starts from the current table and replaces one entry. The scope below installs the
        // table, and base.copyToTopBackup then dispatches through it to the lambda.
        ZoneBuildingHooks hooks = ZoneBuildingHooks::get();
        hooks.copyToTopBackup = [&calls](MakeZonesBase&) {
            calls.push_back("copyToTopBackup");
            return true;
        };
        ScopedZoneBuildingHooks scope(hooks);
        MakeZonesBase base(grid.get());
        EXPECT_TRUE(base.copyToTopBackup());
        // The entry that was not replaced still has the default adjustUncertainty, which returns
        // false.
        EXPECT_FALSE(ZoneBuildingHooks::get().adjustUncertainty(nullptr, nullptr, grid.get(), 1, UNDEF_INT, nullptr));
    }
    EXPECT_EQ(calls, std::vector<std::string>{"copyToTopBackup"});
    MakeZonesBase base(grid.get());
    // The scope has ended and the defaults are back, so this call is not recorded.
    base.copyToTopBackup();
    EXPECT_EQ(calls.size(), 1u);

    // The library's perturbation replaces the default one that changes nothing.
    int perturbed = 0;
    // The default set here is seen by ZoneBuildingHooks::get(). Passing nullptr afterwards brings
    // back the default that returns false, so perturbed counts just the one call.
    ZoneBuildingHooks::setDefaultAdjustUncertainty(
        [&perturbed](const UncertaintyStyle*, const FactorStyle*, PillarGrid2*, int, int, const Points3*) {
            ++perturbed;
            return true;
        });
    EXPECT_TRUE(ZoneBuildingHooks::get().adjustUncertainty(nullptr, nullptr, grid.get(), 1, UNDEF_INT, nullptr));
    ZoneBuildingHooks::setDefaultAdjustUncertainty(nullptr);
    EXPECT_FALSE(ZoneBuildingHooks::get().adjustUncertainty(nullptr, nullptr, grid.get(), 1, UNDEF_INT, nullptr));
    EXPECT_EQ(perturbed, 1);
}

TEST(ZoneBuildingAlgs, AdjustWellsSetsTheHorizonAtThePillarNearestEachTop) {
    auto grid = fixtures::makeBoxGrid(Index3(2, 1, 2), Vertex3(10, 10, 1), Vertex3(0, 0, 0));
    auto tops = Points3::create();
    // Pillars sit at x = 0, 10, 20 and y = 0, 10. (19, 9) is nearest to (20, 10), which is the
    // last sequence, so only the last entry becomes -0.2.
    tops->push_back(Vertex3(19, 9, -0.2));  // nearest pillar (2, 1)
    // A top with an undefined x has no nearest pillar and is skipped.
    tops->push_back(Vertex3(UNDEF_DOUBLE, 0, 5));
    EXPECT_TRUE(PillarGridWellAdjustAlg::adjustWells(grid.get(), 1, tops.get(), nullptr, UNDEF_INT, nullptr));
    EXPECT_EQ(zhHorizonAcross(*grid, 1), (std::vector<double>{-1, -1, -1, -1, -1, -0.2}));
    // Horizon 3 does not exist in a 2-layer grid, and null tops are refused.
    EXPECT_FALSE(PillarGridWellAdjustAlg::adjustWells(grid.get(), 3, tops.get(), nullptr, UNDEF_INT, nullptr));
    EXPECT_FALSE(PillarGridWellAdjustAlg::adjustWells(grid.get(), 1, nullptr, nullptr, UNDEF_INT, nullptr));
}

TEST(ZoneBuildingAlgs, WellTopsCarryTheirSurfaceIndexAsUserData) {
    auto tops = Points3::create();
    tops->setUserData(WellAdjustInfo::create(4).get());
    // The user data is found by WellAdjustInfo::ID and narrowed back, and it still carries surface
    // index 4.
    const WellAdjustInfo* info = WellAdjustInfo::narrow(tops->getUserData(WellAdjustInfo::ID));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getSurfaceIndex(), 4);
    tops->addAttribute("MD");
    const int attribute = tops->addAttribute(WellAdjustInfo::SURFACE_INDEX);
    EXPECT_EQ(tops->getAttrIndexOf(WellAdjustInfo::SURFACE_INDEX, 2), attribute);
    // A name that no attribute has gives -1.
    EXPECT_EQ(tops->getAttrIndexOf("none", 2), -1);
    // The duplicate carries the user data as well.
    auto copy = Points3::duplicate(tops.get());
    EXPECT_NE(copy->getUserData(WellAdjustInfo::ID), nullptr);
}

}  // namespace
