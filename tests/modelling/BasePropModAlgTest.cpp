// The run state of an algorithm: which well cells become conditioning records, what a copy takes over, and
// the geometry caches of a zone.
#include "celloria/properties/GridDividedProperty.h"
#include "host/grid2d/ValGrid2.h"
#include "host/shapes/Polygons3.h"
#include "host/util/ApplicationFolder.h"
#include "host/util/KidTag.h"
#include "tests/fixtures/WorkFolder.h"
#include "tests/modelling/AlgTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>

using algtest::RunState;
using algtest::TestAlg;

namespace {

// Reduces the records to their cells in record order, so that one expectation checks both which
// cells were collected and the order they come in.
std::vector<Index3> cellsOf(const Cell3InfoArray& records) {
    std::vector<Index3> cells;
    for (const Cell3Info& record : records) cells.push_back(record.getCell());
    return cells;
}

}  // namespace

TEST(BasePropModAlgRecords, DiscreteOutputKeepsEveryWellThroughACellContinuousOnlyOne) {
    // With the float output of RunState, records are continuous: the cell shared by both wells
    // gives one record, with well index 0 from the first well that lists it. The expected order
    // puts (0, 0, 0) first even though the second well lists it last.
    RunState run;
    // Two wells through cell (1, 1, 2); the second also through (0, 0, 0).
    shared::Ptr<LogsInCells> wells = algtest::makeWells({{Index3(1, 1, 2)}, {Index3(1, 1, 2), Index3(0, 0, 0)}});
    run.alg->setLogsInCells(wells.get());

    const Cell3InfoArray& continuous = run.alg->getUpscaled();
    ASSERT_EQ(continuous.size(), 2u);
    EXPECT_EQ(cellsOf(continuous), (std::vector<Index3>{Index3(0, 0, 0), Index3(1, 1, 2)}));
    EXPECT_EQ(continuous[1].getWellIndex(), 0);
    // Worked value: index(1, 1, 2) = (4 * 2 + 1) * 3 + 1 = 28, and the conditioning value is n +
    // 1, so both the float and the int form of the record read 29.
    EXPECT_EQ(continuous[1].getFloatValue(), float(run.index(Index3(1, 1, 2)) + 1));
    EXPECT_EQ(continuous[1].getIntValue(), run.index(Index3(1, 1, 2)) + 1);
    // Only x and z of the centre are compared with the grid's cell centre.
    const Vertex3 centre = run.grid->getCellCenter(Index3(1, 1, 2));
    EXPECT_EQ(continuous[1].getCenter().x, centre.x);
    EXPECT_EQ(continuous[1].getCenter().z, centre.z);

    shared::Ptr<IntProperty> facies = IntProperty::createByCellSize(Index3(RunState::NI, RunState::NJ, RunState::NK));
    // Setting the output alone does not mark the records dirty (a later test shows this), so the
    // conditioning property is set again to force a new collection for the int output.
    run.alg->setNewProperty(facies.get());
    run.alg->setOldProperty(run.old.get());  // marks the records dirty
    const Cell3InfoArray& discrete = run.alg->getUpscaled();
    // With the int output every well keeps its own record of a shared cell. Records follow the
    // wells in order and each well's cells in listed order, and the well index tells the two
    // copies of (1, 1, 2) apart.
    EXPECT_EQ(cellsOf(discrete), (std::vector<Index3>{Index3(1, 1, 2), Index3(1, 1, 2), Index3(0, 0, 0)}));
    EXPECT_EQ(discrete[0].getWellIndex(), 0);
    EXPECT_EQ(discrete[1].getWellIndex(), 1);
    EXPECT_EQ(run.alg->getUpscaledIndices().size(), 3u);
}

TEST(BasePropModAlgRecords, SkipsCellsOutsideTheGridWithoutCentreOrWithoutValue) {
    // Of the eight listed cells, five lie outside 3 x 4 x 5 in one index (i = -1, i = 3, j = 4, k
    // = -1, k = 5). (1, 1, 3) loses its centre once its corners are undefined, and (2, 0, 1) has
    // an undefined value. Only (2, 3, 4) is left.
    RunState run;
    // Column (1, 1) of layer 3 loses its geometry; cell (2, 0, 1) has no conditioning value.
    const double undef[8] = {UNDEF_DOUBLE, UNDEF_DOUBLE, UNDEF_DOUBLE, UNDEF_DOUBLE,
                             UNDEF_DOUBLE, UNDEF_DOUBLE, UNDEF_DOUBLE, UNDEF_DOUBLE};
    ASSERT_TRUE(run.grid->setCellCorners(Index3(1, 1, 3), undef));
    run.old->setFloatAt(Index3(2, 0, 1), UNDEF_FLOAT);
    shared::Ptr<LogsInCells> wells =
        algtest::makeWells({{Index3(-1, 0, 0), Index3(3, 0, 0), Index3(0, 4, 0), Index3(0, 0, -1), Index3(0, 0, 5),
                             Index3(1, 1, 3), Index3(2, 0, 1), Index3(2, 3, 4)}});
    run.alg->setLogsInCells(wells.get());
    EXPECT_EQ(cellsOf(run.alg->getUpscaled()), (std::vector<Index3>{Index3(2, 3, 4)}));
    // With a single record, min and max both equal its value: index (4 * 4 + 3) * 3 + 2 = 59, so
    // 60.
    EXPECT_EQ(run.alg->getUpscaledMin(), float(run.index(Index3(2, 3, 4)) + 1));
    EXPECT_EQ(run.alg->getUpscaledMax(), run.alg->getUpscaledMin());
}

TEST(BasePropModAlgRecords, ConditioningPropertyOfAnotherSizeIsReadOnlyInsideItsOwnCells) {
    // The grid has five layers but the conditioning property has two, so (0, 0, 3) is in the grid
    // yet has no value and is dropped. (0, 0, 1) is kept with the value 5.
    RunState run;
    // A conditioning property of fewer layers than the grid: a well cell below it has no value there.
    shared::Ptr<FloatProperty> shallow = FloatProperty::createByCellSize(Index3(RunState::NI, RunState::NJ, 2));
    for (int n = 0; n < shallow->getNoCells(); ++n) shallow->setFloatAt(n, 5.0f);
    run.alg->setOldProperty(shallow.get());
    shared::Ptr<LogsInCells> wells = algtest::makeWells({{Index3(0, 0, 1), Index3(0, 0, 3)}});
    run.alg->setLogsInCells(wells.get());
    EXPECT_EQ(cellsOf(run.alg->getUpscaled()), (std::vector<Index3>{Index3(0, 0, 1)}));
}

TEST(BasePropModAlgRecords, AllLayersFlagCollectsCellsOutsideTheZone) {
    // setZone(1, 3, false) keeps only cells in layers 1 to 3, so k = 2 is the only one left. With
    // the flag set, cells on layers 0 and 4 are collected too, and the upscaled indices list the
    // same cells in the same order.
    RunState run;
    shared::Ptr<LogsInCells> wells = algtest::makeWells({{Index3(0, 0, 0), Index3(0, 0, 2), Index3(0, 0, 4)}});
    run.alg->setLogsInCells(wells.get());
    run.alg->setZone(1, 3, false);
    EXPECT_EQ(cellsOf(run.alg->getUpscaled()), (std::vector<Index3>{Index3(0, 0, 2)}));
    run.alg->setZone(1, 3, true);
    EXPECT_EQ(cellsOf(run.alg->getUpscaled()),
              (std::vector<Index3>{Index3(0, 0, 0), Index3(0, 0, 2), Index3(0, 0, 4)}));
    EXPECT_EQ(std::vector<Index3>(run.alg->getUpscaledIndices().begin(), run.alg->getUpscaledIndices().end()),
              (std::vector<Index3>{Index3(0, 0, 0), Index3(0, 0, 2), Index3(0, 0, 4)}));
}

TEST(BasePropModAlgRecords, PropertyThatIsNeitherFloatNorIntGivesUndefinedValues) {
    // A property that is neither float nor int still yields a record for the cell, but with
    // undefined float and int values. A float property's undefined value drops the cell instead,
    // as the skip test shows. The min stays undefined.
    RunState run;
    shared::Ptr<GridDividedProperty> divided =
        GridDividedProperty::createByCellSize(Index3(RunState::NI, RunState::NJ, RunState::NK), false);
    divided->initialize(Index3(RunState::NI, RunState::NJ, RunState::NK), IntVector(), nullptr, true, true);
    divided->setDoubleAt(KidTag::null(), 0, 7.0);
    run.alg->setOldProperty(divided.get());
    shared::Ptr<LogsInCells> wells = algtest::makeWells({{Index3(1, 2, 3)}});
    run.alg->setLogsInCells(wells.get());
    const Cell3InfoArray& records = run.alg->getUpscaled();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].getCell(), Index3(1, 2, 3));
    EXPECT_EQ(records[0].getFloatValue(), UNDEF_FLOAT);
    EXPECT_EQ(records[0].getIntValue(), UNDEF_INT);
    EXPECT_EQ(run.alg->getUpscaledMin(), UNDEF_FLOAT);
}

TEST(BasePropModAlgRecords, EmptyWellDataIsNotCollectedAgainUntilASetterMarksTheRecordsDirty) {
    // An empty well list gives no records and undefined min and max. Appending a well to that same
    // object is not seen, and setting the output does not trigger a new collection either. Only
    // setting the well data again, even with the same pointer, collects the new well: cell (0, 0,
    // 0) has index 0, so min is 1.
    RunState run;
    shared::Ptr<LogsInCells> wells = LogsInCells::create();
    run.alg->setLogsInCells(wells.get());
    EXPECT_TRUE(run.alg->getUpscaled().empty());
    EXPECT_EQ(run.alg->getUpscaledMin(), UNDEF_FLOAT);
    EXPECT_EQ(run.alg->getUpscaledMax(), UNDEF_FLOAT);

    shared::Ptr<LogsInCells> more = algtest::makeWells({{Index3(0, 0, 0)}});
    wells->push_back(more->getAt(0));
    run.alg->setNewProperty(run.output.get());  // the output does not mark the records
    EXPECT_TRUE(run.alg->getUpscaled().empty());
    run.alg->setLogsInCells(wells.get());
    EXPECT_EQ(run.alg->getUpscaled().size(), 1u);
    EXPECT_EQ(run.alg->getUpscaledMin(), 1.0f);
}

TEST(BasePropModAlgRecords, NothingIsCollectedWithoutGridWellDataOrConditioningProperty) {
    // Grid, conditioning property and well data are each set to null in turn, with the previous
    // one restored first. Any one of them missing leaves the records empty.
    RunState run;
    shared::Ptr<LogsInCells> wells = algtest::makeWells({{Index3(0, 0, 0)}});
    run.alg->setLogsInCells(wells.get());
    run.alg->setPillarGrid(nullptr, nullptr);
    EXPECT_TRUE(run.alg->getUpscaled().empty());
    run.alg->setPillarGrid(run.grid.get(), nullptr);
    run.alg->setOldProperty(nullptr);
    EXPECT_TRUE(run.alg->getUpscaled().empty());
    run.alg->setOldProperty(run.old.get());
    run.alg->setLogsInCells(nullptr);
    EXPECT_TRUE(run.alg->getUpscaled().empty());
}

TEST(BasePropModAlgRecords, SecondaryRecordsAndUpscaledMasks) {
    // The body records come from the body property and the body wells, two cells. The body mask
    // has the output's size and marks exactly those cells, while the algorithm's own mask marks
    // only its single record cell (1, 1, 1).
    RunState run;
    shared::Ptr<FloatProperty> body = FloatProperty::createByCellSize(Index3(RunState::NI, RunState::NJ, RunState::NK));
    for (int n = 0; n < body->getNoCells(); ++n) body->setFloatAt(n, 2.0f);
    shared::Ptr<LogsInCells> bodyWells = algtest::makeWells({{Index3(2, 3, 4), Index3(0, 1, 1)}});
    shared::Ptr<LogsInCells> wells = algtest::makeWells({{Index3(1, 1, 1)}});
    run.alg->setLogsInCells(wells.get());
    run.alg->setSecondaryOldProperties(body.get(), nullptr, body.get());
    run.alg->setSecondaryLogsInCells(bodyWells.get(), bodyWells.get(), nullptr);
    EXPECT_EQ(run.alg->getBodyUpscaled().size(), 2u);
    EXPECT_TRUE(run.alg->getAzimuthUpscaled().empty());  // no azimuth property

    shared::Ptr<DefGrid3> mask = run.alg->createBodyUpscaledGrid();
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->getCell3Size(), run.output->getCell3Size());
    EXPECT_EQ(mask->getNoDefCells(), 2);
    EXPECT_TRUE(mask->isCellDefAt(Index3(0, 1, 1)));
    shared::Ptr<DefGrid3> own = run.alg->createUpscaledGrid();
    EXPECT_EQ(own->getNoDefCells(), 1);
    EXPECT_TRUE(own->isCellDefAt(Index3(1, 1, 1)));
}

TEST(BasePropModAlgRecords, UpscaledMaskSkipsRecordCellsOutsideTheOutput) {
    // Both cells have values, because the grid and the conditioning property have five layers. The
    // mask is sized to the two-layer output, so (0, 0, 4) is left out and only (0, 0, 1) is
    // marked.
    RunState run;
    // An output of fewer layers than the grid and the conditioning property.
    shared::Ptr<FloatProperty> small = FloatProperty::createByCellSize(Index3(RunState::NI, RunState::NJ, 2));
    run.alg->setNewProperty(small.get());
    shared::Ptr<LogsInCells> wells = algtest::makeWells({{Index3(0, 0, 1), Index3(0, 0, 4)}});
    run.alg->setLogsInCells(wells.get());
    EXPECT_EQ(run.alg->getUpscaled().size(), 2u);
    shared::Ptr<DefGrid3> mask = run.alg->createUpscaledGrid();
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->getNoDefCells(), 1);
}

TEST(BasePropModAlgState, CopySharesTheCachesButNotRecordsOrTransformers) {
    // Erasing a record from the source shows that the copy does not take the source's records: it
    // collects afresh from the shared well data and gets two, while the source keeps one. The
    // geometry caches are shared as the same pointers, and zone names, horizons, output and filter
    // layer limits carry over.
    RunState run;
    shared::Ptr<LogsInCells> wells = algtest::makeWells({{Index3(1, 1, 1), Index3(2, 2, 2)}});
    run.alg->setLogsInCells(wells.get());
    run.alg->setZone(0, 4, false);
    run.alg->setZoneName("zone");
    IntVector horizons{0, 2, 5};
    run.alg->setHorizonIndices(horizons);
    run.alg->getUpscaled().eraseAt(0);  // a change of the source's records
    const ValGrid2* centres = run.alg->getCellCenters();
    const ValGrid2* closest = run.alg->getClosestCellCenters();
    const Polygons3* boundary = run.alg->getBoundary();
    ASSERT_TRUE(centres && closest && boundary);
    EXPECT_NE(centres, closest);

    shared::Ptr<TestAlg> other = TestAlg::create();
    other->copy(*run.alg);
    EXPECT_EQ(other->getCellCenters(), centres);
    EXPECT_EQ(other->getClosestCellCenters(), closest);
    EXPECT_EQ(other->getBoundary(), boundary);
    EXPECT_EQ(other->getZoneName(), "zone");
    EXPECT_EQ(other->getExtZoneName(), "Z");
    EXPECT_EQ(other->getHorizonIndices(), horizons);
    EXPECT_EQ(other->getNewProperty(), run.output.get());
    EXPECT_EQ(other->getFilter().getMinK(), 0);
    EXPECT_EQ(other->getFilter().getMaxK(), 4);
    EXPECT_EQ(other->getUpscaledMin(), run.alg->getUpscaledMin());
    EXPECT_EQ(other->getUpscaled().size(), 2u);  // collected afresh
    EXPECT_EQ(run.alg->getUpscaled().size(), 1u);
}

TEST(BasePropModAlgState, SetZoneDropsTheCellCentresButKeepsTheBoundary) {
    // setZone(0, 1) places each node at the midpoint of the centres of layers 0 and 1. After
    // setZone(2, 4), the box grid's equal layers put the midpoint of layers 2 and 4 at the centre
    // of layer 3.
    RunState run;
    run.alg->setZone(0, 1, false);
    const ValGrid2* centres = run.alg->getCellCenters();
    ASSERT_TRUE(centres);
    // One node per column, at the column's centre between the zone's layers.
    EXPECT_EQ(centres->getNodeCounts().i, RunState::NI);
    EXPECT_EQ(centres->getNodeCounts().j, RunState::NJ);
    const Vertex3 top = run.grid->getCellCenter(Index3(2, 1, 0));
    const Vertex3 bottom = run.grid->getCellCenter(Index3(2, 1, 1));
    const Vertex3 node = centres->getNodePoint(Index2(2, 1));
    EXPECT_NEAR(node.x, top.x, 1e-6);
    EXPECT_NEAR(node.y, top.y, 1e-6);
    EXPECT_NEAR(node.z, 0.5 * (top.z + bottom.z), 1e-6);
    EXPECT_TRUE(centres->isNodeDefAt(Index2(2, 1)));
    const Polygons3* boundary = run.alg->getBoundary();
    ASSERT_TRUE(boundary);
    EXPECT_GT(boundary->getSize(), 0);

    // Holding the first centre grid keeps it alive, so the new grid cannot take its address and
    // the inequality below really shows that the cache was rebuilt.
    shared::Ptr<ValGrid2> keep(const_cast<ValGrid2*>(centres));
    run.alg->setZone(2, 4, false);
    const ValGrid2* again = run.alg->getCellCenters();
    ASSERT_TRUE(again);
    EXPECT_NE(again, keep.get());
    EXPECT_NEAR(again->getNodePoint(Index2(2, 1)).z, run.grid->getCellCenter(Index3(2, 1, 3)).z, 1e-6);
    EXPECT_EQ(run.alg->getBoundary(), boundary);

    // createClosestCellCenters builds a new grid separate from the cached one, and node (0, 0) is
    // undefined in it.
    shared::Ptr<ValGrid2> fresh = run.alg->createClosestCellCenters();
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh->isNodeDefAt(Index2(0, 0)));
    EXPECT_NE(fresh.get(), run.alg->getClosestCellCenters());
}

TEST(BasePropModAlgState, NoCachesWithoutAGrid) {
    // An algorithm never given a grid has no centres and no boundary, and cannot create closest
    // centres.
    shared::Ptr<TestAlg> alg = TestAlg::create();
    EXPECT_EQ(alg->getCellCenters(), nullptr);
    EXPECT_EQ(alg->getBoundary(), nullptr);
    EXPECT_FALSE(alg->createClosestCellCenters());
}

TEST(BasePropModAlgState, SetPillarGridTakesTheVolumeGridWithoutAMask) {
    // With a null mask the filter uses the grid's volume grid; a given mask replaces it.
    // setExtZoneName reports true only when the name changes; RunState started it at "Z".
    RunState run;
    EXPECT_EQ(run.alg->getFilter().getFilterGrid(), run.grid->getVolumeGrid());
    shared::Ptr<DefGrid3> mask = DefGrid3::create(Index3(RunState::NI, RunState::NJ, RunState::NK));
    run.alg->setPillarGrid(run.grid.get(), mask.get());
    EXPECT_EQ(run.alg->getFilter().getFilterGrid(), mask.get());
    EXPECT_TRUE(run.alg->setExtZoneName("other"));
    EXPECT_FALSE(run.alg->setExtZoneName("other"));
}

TEST(BasePropModAlgState, DuplicateAndNarrowKnowTheClass) {
    // The class id is that of the base even for TestAlg. The static duplicate gives a separate
    // object, or null for null input.
    shared::Ptr<TestAlg> alg = TestAlg::create();
    EXPECT_STREQ(alg->getClassId(), "BasePropModAlg");
    EXPECT_EQ(BasePropModAlg::narrow(static_cast<Identifyable*>(alg.get())), alg.get());
    shared::Ptr<BasePropModAlg> copy = BasePropModAlg::duplicate(alg.get());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), alg.get());
    EXPECT_FALSE(BasePropModAlg::duplicate(nullptr));
    EXPECT_TRUE(BasePropModAlg::canUseOldKriging());
}

TEST(BasePropModAlgState, GeostatDllAnswerIsKeptForTheProcess) {
    // canUseGeostatDll looks for use_geostat_dll.lock in the application folder and keeps the
    // answer until the testing reset. A marker created or removed after the answer is taken
    // changes nothing. The final reset and clearing the folder leave no cached answer for later
    // tests.
    WorkFolder folder;
    sys::setApplicationFolder(folder.path().string().c_str());
    BasePropModAlg::resetGeostatDllAnswerForTesting();
    EXPECT_FALSE(BasePropModAlg::canUseGeostatDll());
    std::ofstream(folder.file("use_geostat_dll.lock")) << "";
    EXPECT_FALSE(BasePropModAlg::canUseGeostatDll());  // a marker made later changes nothing

    BasePropModAlg::resetGeostatDllAnswerForTesting();
    EXPECT_TRUE(BasePropModAlg::canUseGeostatDll());
    std::filesystem::remove(folder.file("use_geostat_dll.lock"));
    EXPECT_TRUE(BasePropModAlg::canUseGeostatDll());

    BasePropModAlg::resetGeostatDllAnswerForTesting();
    sys::setApplicationFolder("");
}
