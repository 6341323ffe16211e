// Pre- and post-processing around an algorithm: what reaches the algorithm, what becomes of its result, and
// which well values are written back.
#include "celloria/dataanalysis/DTInputTruncation.h"
#include "celloria/dataanalysis/DTLogarithmic.h"
#include "celloria/dataanalysis/DTNormalScore.h"
#include "celloria/dataanalysis/DanZoneStyle.h"
#include "celloria/modelling/DsAssign.h"
#include "celloria/modelling/DsTrend.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "host/shapes/Function2.h"
#include "host/shapes/Surface.h"
#include "host/util/RecordingSink.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/modelling/AlgTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using algtest::RunState;
using algtest::TestAlg;

namespace {

// Every expected error text below ends with this line naming the zone, after a newline.
const std::string ZONE_SUFFIX = "(For zone: Z)";

// A run with wells through the listed cells, the conditioning value of each cell set as given, and a
// output filled with 42.
struct Scenario : RunState {
    // Fresh settings per scenario; each test changes only the options it is about before running.
    shared::Ptr<Interpolate3Style> settings = Interpolate3Style::create();
    shared::Ptr<LogsInCells> wells;
    ms::RecordingSink sink;
    // Declared after the sink, so it is built after it and torn down before it; while it lives the
    // run's messages land in the sink that errors() reads.
    ms::ScopedSink scope{sink};

    // Each pair sets the conditioning value of its cell and adds the cell to the well list, in the
    // order given, so the records follow that order (A before C in the data analysis test). An
    // empty list leaves the run with no upscaled cells, which the tails tests rely on.
    Scenario(const std::vector<std::pair<Index3, float>>& conditioning, int method) {
        std::vector<Index3> cells;
        for (const auto& [cell, value] : conditioning) {
            old->setFloatAt(cell, value);
            cells.push_back(cell);
        }
        // Held as a member so the list outlives the algorithm's pointer to it for the whole
        // scenario.
        wells = algtest::makeWells({cells});
        alg->setLogsInCells(wells.get());
        // 42 marks cells nobody wrote: a test that finds 42 after a run knows the step left that
        // cell alone.
        fill(output.get(), 42.0f);
        settings->setMethod(static_cast<geoEnums::GlobalInterpType>(method));
    }
    // Goes through the generic Property interface, so it fills float and integer properties alike.
    static void fill(Property* p, float value) {
        for (int n = 0; n < p->getNoCells(); ++n) p->setVirtualAt(n, value);
    }
    float at(const Index3& cell) const { return output->getFloatAt(cell); }
    std::vector<std::string> errors() const { return sink.texts("error"); }
};

// A mask of every cell, so that cells without volume are inside the filter.
shared::Ptr<DefGrid3> allCells() { return DefGrid3::create(Index3(RunState::NI, RunState::NJ, RunState::NK)); }

// The default chain is cleared first so only the given steps run, in the order listed; callers
// keep their own pointers to each step alive for the whole test.
shared::Ptr<DanZoneStyle> danWith(std::initializer_list<DataTransformation*> steps) {
    shared::Ptr<DanZoneStyle> dan = DanZoneStyle::create();
    dan->getTransformations().getTransforms().clear();  // new settings hold a default chain
    for (DataTransformation* step : steps) dan->getTransformations().getTransforms().pushBack(step);
    return dan;
}

// A normal score that cannot be fitted: no data reach it and its own density is zero everywhere.
shared::Ptr<DTNormalScore> unusableScore() {
    shared::Ptr<DTNormalScore> score = DTNormalScore::create();
    shared::Ptr<Function2> flat = Function2::create();
    flat->addPoint(0.0, 0.0);
    flat->addPoint(1.0, 0.0);
    // Both points of the density are 0, so no cumulative distribution can be built from it.
    score->copyDistributionFrom(flat.get());
    return score;
}

// Only an upper limit: values above max become undefined instead of being clamped, so their
// records can vanish.
shared::Ptr<DTInputTruncation> undefAbove(float max) {
    shared::Ptr<DTInputTruncation> cut = DTInputTruncation::create();
    cut->setMax(max);
    cut->useMax(true);
    cut->undefOutside(true);
    return cut;
}

// A is in layer 1, B in layer 3, C in layer 4 and D in layer 0; several tests make D inactive to
// see what becomes of a cell without volume.
const Index3 A(0, 0, 1), B(1, 2, 3), C(2, 3, 4), D(2, 1, 0);

}  // namespace

// ---- the sequence ----

TEST(ExecuteWithPrePost, FailedTransformLeavesTheOutputUntouchedWellCellsIncluded) {
    // Both values exceed the cut at 1, so the normal score receives no data.
    Scenario run({{A, 10.0f}, {B, 20.0f}}, geoEnums::INTERP_SGSIM);
    // Every value is cut away before the normal score, which then has nothing to fit.
    shared::Ptr<DTInputTruncation> cut = undefAbove(1.0f);
    shared::Ptr<DTNormalScore> score = unusableScore();
    shared::Ptr<DanZoneStyle> dan = danWith({cut.get(), score.get()});
    run.settings->getTrend().useDan(true);
    run.settings->setDanStyle(dan.get());

    // The run stops before the algorithm and before the restore: all cells stay 42, even the well
    // cells A and B.
    EXPECT_FALSE(run.alg->executeWithPrePost(*run.settings));
    EXPECT_FALSE(run.alg->executed);
    EXPECT_EQ(run.errors(), (std::vector<std::string>{"Error in the normal score transformation.\nPlease check this "
                                                      "in the data analysis dialog.\n" +
                                                      ZONE_SUFFIX}));
    for (int n = 0; n < run.output->getNoCells(); ++n) ASSERT_EQ(run.output->getFloatAt(n), 42.0f) << n;
}

TEST(ExecuteWithPrePost, FailedAlgorithmGetsOnlyTheRestore) {
    Scenario run({{A, 10.0f}, {D, 900.0f}}, 0);
    shared::Ptr<DefGrid3> mask = allCells();
    // The mask covers every cell, so D stays inside the filter although inactive; only the
    // consistency step would undefine it.
    run.grid->setCellActive(D, false);
    run.alg->setPillarGrid(run.grid.get(), mask.get());
    run.settings->useLog(true);
    run.settings->useAbsoluteMaximum(true);
    run.settings->getMaximum().set(100.0);
    // The test algorithm still writes its field into the output and then reports failure.
    run.alg->succeed = false;
    // With the log option on, a back transform would have turned 3 into exp(3), and D's 900 would
    // have been cut to 100.
    run.alg->field = [](int) { return 3.0f; };

    EXPECT_FALSE(run.alg->executeWithPrePost(*run.settings));
    EXPECT_TRUE(run.alg->executed);
    EXPECT_EQ(run.at(A), 10.0f);
    EXPECT_EQ(run.at(D), 900.0f);  // restored, not truncated, not made consistent
    EXPECT_EQ(run.at(B), 3.0f);    // what the failed algorithm wrote, not back transformed
}

TEST(ExecuteWithPrePost, SuccessBackTransformsTruncatesRestoresThenMakesConsistent) {
    // A's 500 lies above the maximum 100, so only a restore after the truncation can bring it
    // back.
    Scenario run({{A, 500.0f}, {D, 7.0f}}, 0);
    shared::Ptr<DefGrid3> mask = allCells();
    run.grid->setCellActive(D, false);
    run.alg->setPillarGrid(run.grid.get(), mask.get());
    run.settings->useLog(true);
    run.settings->useAbsoluteMinimum(true);
    run.settings->useAbsoluteMaximum(true);
    run.settings->getMinimum().set(1.0);
    run.settings->getMaximum().set(100.0);
    // exp(log 1000) = 1000 everywhere, which the maximum then cuts to 100 at B; truncating before
    // the back transform would instead give exp(100) at most.
    run.alg->field = [](int) { return float(std::log(1000.0)); };

    EXPECT_TRUE(run.alg->executeWithPrePost(*run.settings));
    EXPECT_NEAR(run.at(B), 100.0f, 1e-3);  // exp, then truncated: back transform came first
    EXPECT_EQ(run.at(A), 500.0f);          // restored after the truncation
    EXPECT_EQ(run.at(D), UNDEF_FLOAT);     // restored, then made consistent: no volume
    EXPECT_TRUE(run.errors().empty());
}

// The conditioning list is empty here; the facies property and its own wells through A and D
// replace it below.
TEST(ExecuteWithPrePost, DiscreteOutputIsNeitherTransformedNorTruncatedButRestoredAndConsistent) {
    Scenario run({}, 0);
    shared::Ptr<IntProperty> codes = IntProperty::createByCellSize(Index3(RunState::NI, RunState::NJ, RunState::NK));
    shared::Ptr<IntProperty> facies = IntProperty::createByCellSize(Index3(RunState::NI, RunState::NJ, RunState::NK));
    facies->setIntAt(facies->getCellIndex(A), 3);
    facies->setIntAt(facies->getCellIndex(D), 4);
    shared::Ptr<LogsInCells> wells = algtest::makeWells({{A, D}});
    shared::Ptr<DefGrid3> mask = allCells();
    run.grid->setCellActive(D, false);
    run.alg->setPillarGrid(run.grid.get(), mask.get());
    run.alg->setNewProperty(codes.get());
    run.alg->setOldProperty(facies.get());
    run.alg->setLogsInCells(wells.get());
    run.settings->useLog(true);
    run.settings->useAbsoluteMaximum(true);
    run.settings->getMaximum().set(5.0);
    // 7 is above the maximum 5, and exp(7) would differ: B keeping 7 shows neither step ran on the
    // integer output.
    run.alg->field = [](int) { return 7.0f; };

    EXPECT_TRUE(run.alg->executeWithPrePost(*run.settings));
    EXPECT_EQ(codes->getIntAt(B), 7);
    EXPECT_EQ(codes->getIntAt(A), 3);
    EXPECT_EQ(codes->getIntAt(D), UNDEF_INT);
    // The first record is A's, and its code 3 did not go through the logarithm.
    EXPECT_EQ(run.alg->getUpscaled()[0].getFloatValue(), 3.0f);  // records not transformed
}

TEST(ExecuteWithPrePost, AssignmentRestoresWellValuesOnlyWhenAskedTo) {
    // Both settings of the flag on the same data: A keeps the field's 1 unless upscaled cells are
    // to stay unchanged.
    for (const bool unchanged : {false, true}) {
        Scenario run({{A, 10.0f}}, geoEnums::INTERP_ASSIGN);
        run.settings->getAssign().isUpscaledUnchanged(unchanged);
        run.alg->field = [](int) { return 1.0f; };
        EXPECT_TRUE(run.alg->executeWithPrePost(*run.settings));
        EXPECT_EQ(run.at(A), unchanged ? 10.0f : 1.0f) << unchanged;
    }
}

// Each missing input makes the run fail before the algorithm runs; executed stays false across
// both calls.
TEST(ExecuteWithPrePost, FailsWithoutOutputOrGrid) {
    Scenario run({{A, 10.0f}}, 0);
    run.alg->setNewProperty(nullptr);
    EXPECT_FALSE(run.alg->executeWithPrePost(*run.settings));
    run.alg->setNewProperty(run.output.get());
    run.alg->setPillarGrid(nullptr, nullptr);
    EXPECT_FALSE(run.alg->executeWithPrePost(*run.settings));
    EXPECT_FALSE(run.alg->executed);
}

// The restore matches cells by index, so any mismatch in counts makes it write nothing.
TEST(RestoreUpscaledCells, NothingWhenOutputConditioningOrMaskHaveOtherCellCounts) {
    Scenario run({{A, 10.0f}}, 0);
    // An output of other counts: the conditioning property's indices would name other cells.
    shared::Ptr<FloatProperty> wide = FloatProperty::createByCellSize(Index3(RunState::NI + 1, RunState::NJ, 2));
    Scenario::fill(wide.get(), 42.0f);
    run.alg->setNewProperty(wide.get());
    run.alg->restoreUpscaledCells(*run.settings);
    for (int n = 0; n < wide->getNoCells(); ++n) ASSERT_EQ(wide->getFloatAt(n), 42.0f) << n;

    run.alg->setNewProperty(run.output.get());
    // Right output, but a mask of 2 layers: still nothing restored, A keeps 42.
    shared::Ptr<DefGrid3> mask = DefGrid3::create(Index3(RunState::NI, RunState::NJ, 2));
    run.alg->setPillarGrid(run.grid.get(), mask.get());
    run.alg->restoreUpscaledCells(*run.settings);
    EXPECT_EQ(run.at(A), 42.0f);

    // Without a mask no cell is filtered out, so A gets its 10 back.
    run.alg->setPillarGrid(run.grid.get(), nullptr);
    run.alg->restoreUpscaledCells(*run.settings);
    EXPECT_EQ(run.at(A), 10.0f);
}

TEST(RestoreUpscaledCells, OnlyCellsOfTheZoneAndTheMaskAlsoUndefinedValues) {
    Scenario run({{A, 10.0f}, {B, 20.0f}, {C, 30.0f}}, 0);
    // Records are collected from all layers, but only layers 1 to 3 are written back.
    run.alg->setZone(1, 3, true);  // records of every layer, restore only inside the zone
    ASSERT_EQ(run.alg->getUpscaled().size(), 3u);
    // The record kept 20, yet B ends undefined: the restore reads the conditioning property at
    // restore time, not the collected value.
    run.old->setFloatAt(B, UNDEF_FLOAT);  // undefined after collection: written as it is
    run.alg->restoreUpscaledCells(*run.settings);
    EXPECT_EQ(run.at(A), 10.0f);
    EXPECT_EQ(run.at(B), UNDEF_FLOAT);
    EXPECT_EQ(run.at(C), 42.0f);  // layer 4 is outside the zone
}

// ---- transformation of the records ----

TEST(TransformInput, SettingsPathRoundTripsTheConditioningValues) {
    std::vector<std::pair<Index3, float>> data;
    // Up to 20 distinct cells, each found duplicate skipped; n = 0 gives cell (0, 0, 0) with value
    // 5, and every value is positive, so the logarithm is defined.
    for (int n = 0; n < 20; ++n) {
        const Index3 cell(n % RunState::NI, (n / RunState::NI) % RunState::NJ, n % RunState::NK);
        if (std::find_if(data.begin(), data.end(), [&](auto& d) { return d.first == cell; }) != data.end()) continue;
        data.push_back({cell, 5.0f + 3.0f * float(n) + 2.0f * float(cell.i)});
    }
    Scenario run(data, geoEnums::INTERP_SGSIM);
    // A surface rising along x over the grid (x from 1e6 to 1e6 + 300).
    shared::Ptr<Surface> surface = Surface::create(Vertex2(1.0e6 - 50.0, 2.0e6 - 50.0), 50.0, 50.0, 10, 8);
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 10; ++i) surface->setAt(i, j, 0.5 * i + 0.1 * j);
    run.settings->useLog(true);
    run.settings->getTrend().useSurface(true);
    run.settings->getTrend().setSurface(surface.get());

    ASSERT_TRUE(run.alg->transformInput(*run.settings));
    EXPECT_TRUE(run.alg->logTransformer().isUsed());
    EXPECT_TRUE(run.alg->surfaceTransformer().isUsed());
    EXPECT_TRUE(run.alg->normalTransformer().isUsed());
    // Undefined everywhere first, so only the record cells hold values when they are back
    // transformed.
    Scenario::fill(run.output.get(), UNDEF_FLOAT);
    for (const Cell3Info& record : run.alg->getUpscaled())
        run.output->setFloatAt(record.getCell(), record.getFloatValue());
    // The records' transformed values pass back through normal score, surface trend and logarithm;
    // each must return to its input within a relative 1e-5.
    run.alg->backTransformOutput(*run.settings);
    ASSERT_EQ(run.alg->getUpscaled().size(), data.size());
    for (const auto& [cell, value] : data) EXPECT_NEAR(run.at(cell), value, 1e-5 * value) << cell.i << cell.k;
}

TEST(TransformInput, DataAnalysisPathRunsTheChainAndDropsRecordsThatBecomeUndefined) {
    // Kriging takes the chain's values as they come (a simulation only through a normal score as the last step).
    Scenario run({{A, 10.0f}, {B, 40.0f}, {C, 20.0f}}, geoEnums::INTERP_KRIGING);
    // B's 40 is above 30 and becomes undefined, so its record is dropped; A and C go on to the
    // logarithm.
    shared::Ptr<DTInputTruncation> cut = undefAbove(30.0f);
    shared::Ptr<DTLogarithmic> log = DTLogarithmic::create();
    shared::Ptr<DanZoneStyle> dan = danWith({cut.get(), log.get()});
    run.settings->getTrend().useDan(true);
    run.settings->setDanStyle(dan.get());

    ASSERT_TRUE(run.alg->transformInput(*run.settings));
    const Cell3InfoArray& records = run.alg->getUpscaled();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].getCell(), A);
    EXPECT_NEAR(records[0].getFloatValue(), std::log(10.0f), 1e-6);
    EXPECT_EQ(records[1].getCell(), C);
    EXPECT_NEAR(records[1].getFloatValue(), std::log(20.0f), 1e-6);
    // The indices of all three collected cells and the maximum 40 of the raw data remain, although
    // only two records are left.
    EXPECT_EQ(run.alg->getUpscaledIndices().size(), 3u);
    EXPECT_EQ(run.alg->getUpscaledMax(), 40.0f);
    EXPECT_FALSE(run.alg->logTransformer().isUsed());  // the settings' own chain stays out
}

// ---- tails and limits ----

TEST(FindTransfTails, PercentageTailsWithoutDataStopTheRun) {
    // Default percentage tails need data to measure; with none the run stops before the algorithm
    // and the output keeps its 42.
    Scenario run({}, geoEnums::INTERP_SGSIM);
    EXPECT_FALSE(run.alg->executeWithPrePost(*run.settings));
    EXPECT_FALSE(run.alg->executed);
    EXPECT_EQ(run.errors(), (std::vector<std::string>{"No upscaled cells found, give min and max (in absolute "
                                                      "values),\nmean and std in the output distribution.\n" +
                                                      ZONE_SUFFIX}));
    EXPECT_EQ(run.at(A), 42.0f);
}

TEST(FindTransfTails, DataOfOneValueArePushedOneStepApart) {
    // All data equal to 5 give no width for tails, so each tail moves one double step off 5.
    Scenario run({{A, 5.0f}, {B, 5.0f}}, geoEnums::INTERP_SGSIM);
    Window1 tails;
    ASSERT_TRUE(run.alg->findTransfTails(*run.settings, tails));
    EXPECT_EQ(tails.lo, std::nextafter(5.0, -DBL_MAX));
    EXPECT_EQ(tails.hi, std::nextafter(5.0, DBL_MAX));
    EXPECT_TRUE(run.errors().empty());
}

TEST(FindTransfTails, EqualAbsoluteTailsWithoutDataAreRefused) {
    // Absolute tails both at 3 leave no range even with a specified distribution; the same
    // settings with a maximum of 8 are accepted.
    Scenario run({}, geoEnums::INTERP_SGSIM);
    // Without data only a distribution of the caller's has values to draw.
    run.settings->setDistrType(InterpolateStyle::DISTR_SPECIFIED_NORMAL);
    run.settings->useAbsoluteMinimum(true);
    run.settings->useAbsoluteMaximum(true);
    run.settings->getMinimum().set(3.0);
    run.settings->getMaximum().set(3.0);
    Window1 tails;
    EXPECT_FALSE(run.alg->findTransfTails(*run.settings, tails));
    ASSERT_EQ(run.errors().size(), 1u);
    EXPECT_EQ(run.errors()[0],
              "Min value is equal to max value.\nIf using percentage limits, please change to absolute\nand give the "
              "min, max value.\nmean and std in the output distribution.\n\nThe reason for this is either wrong "
              "input or that\nall the upscaled cells for the zone/facies have the same value.\n\n" +
                  ZONE_SUFFIX);
    // Different absolute tails without data are used as given.
    run.settings->getMaximum().set(8.0);
    ASSERT_TRUE(run.alg->findTransfTails(*run.settings, tails));
    EXPECT_EQ(tails.lo, 3.0);
    EXPECT_EQ(tails.hi, 8.0);
}

// Without data, limits alone are no distribution to draw from: with the source data's (also the bivariate one of the
// wells' pairs) the run stops as without limits; a distribution the caller gives (a specified one, a cross plot) is
// drawn between them.
TEST(FindTransfTails, AbsoluteTailsWithoutDataNeedAGivenDistribution) {
    // Each case is a distribution type and whether it is the bivariate one.
    struct Case {
        bool bivariate;
        InterpolateStyle::DistrType type;
    };
    for (const Case c :
         {Case{false, InterpolateStyle::DISTR_SOURCE_DATA}, Case{false, InterpolateStyle::DISTR_SPECIFIED_NORMAL},
          Case{false, InterpolateStyle::DISTR_SPECIFIED_GENERAL}, Case{true, InterpolateStyle::DISTR_SOURCE_DATA},
          Case{true, InterpolateStyle::DISTR_CROSSPLOT}}) {
        SCOPED_TRACE(std::to_string(int(c.type)) + (c.bivariate ? " bivariate" : ""));
        Scenario run({}, geoEnums::INTERP_SGSIM);
        run.settings->useBT(c.bivariate);
        if (c.bivariate)
            run.settings->setBTDistrType(c.type);
        else
            run.settings->setDistrType(c.type);
        run.settings->useAbsoluteMinimum(true);
        run.settings->useAbsoluteMaximum(true);
        run.settings->getMinimum().set(1.0);
        run.settings->getMaximum().set(8.0);
        Window1 tails;
        // Only the source data type needs data; every other type is the caller's distribution.
        const bool given = c.type != InterpolateStyle::DISTR_SOURCE_DATA;
        EXPECT_EQ(run.alg->findTransfTails(*run.settings, tails), given);
        if (given) {
            EXPECT_EQ(tails.lo, 1.0);
            EXPECT_EQ(tails.hi, 8.0);
            EXPECT_TRUE(run.errors().empty());
        } else {
            EXPECT_EQ(run.errors(), (std::vector<std::string>{"No upscaled cells found, give min and max (in absolute "
                                                              "values),\nmean and std in the output distribution.\n" +
                                                              ZONE_SUFFIX}));
        }
    }
}

TEST(FindTransfTails, AbsoluteTailsOfLoggedDataGoThroughTheMapping) {
    // Data 2, 10 and 100 in the log domain; the absolute limits 0.5 and 200 lie outside them and
    // are mapped by the logarithm.
    Scenario run({{A, 2.0f}, {B, 10.0f}, {C, 100.0f}}, geoEnums::INTERP_SGSIM);
    run.settings->useLog(true);
    run.settings->useAbsoluteMinimum(true);
    run.settings->useAbsoluteMaximum(true);
    run.settings->getMinimum().set(0.5);
    run.settings->getMaximum().set(200.0);
    run.alg->logRecords();  // the records as transformInput's logarithm leaves them
    Window1 tails;
    ASSERT_TRUE(run.alg->findTransfTails(*run.settings, tails));
    EXPECT_NEAR(tails.lo, std::log(0.5), 1e-6);
    EXPECT_NEAR(tails.hi, std::log(200.0), 1e-6);

    run.settings->getMinimum().set(5.0);  // inside the data: just below its smallest value
    ASSERT_TRUE(run.alg->findTransfTails(*run.settings, tails));
    // A minimum of 5 is above the smallest datum 2, so the lower tail moves to one step below log
    // 2; the records store floats, hence the float logarithm.
    EXPECT_EQ(tails.lo, std::nextafter(double(std::log(2.0f)), -DBL_MAX));
}

TEST(TruncateByLimit, PercentageLimitsWidenTheCollectedRange) {
    // Data 10 to 20, width 10: -10 % and 10 % widen it by 1 on each side, so limits 9 and 21; 0
    // rises to 9, 30 falls to 21 and 15 stays.
    Scenario run({{A, 10.0f}, {B, 20.0f}}, 0);
    run.settings->getMinimum().set(-10.0);
    run.settings->getMaximum().set(10.0);
    run.output->setFloatAt(0, 0.0f);
    run.output->setFloatAt(1, 15.0f);
    run.output->setFloatAt(2, 30.0f);
    EXPECT_TRUE(run.alg->truncateByLimit(*run.settings));
    EXPECT_EQ(run.output->getFloatAt(0), 9.0f);
    EXPECT_EQ(run.output->getFloatAt(1), 15.0f);
    EXPECT_EQ(run.output->getFloatAt(2), 21.0f);
}

TEST(TruncateByLimit, NothingOnTheDataAnalysisPathWithoutTransformOrForNonFloatOutput) {
    Scenario run({{A, 10.0f}, {B, 20.0f}}, 0);
    // With -50 % the upper limit falls below the data's top 20, so any truncation would lower 30.
    run.settings->getMaximum().set(-50.0);
    run.output->setFloatAt(0, 30.0f);
    shared::Ptr<DanZoneStyle> dan = DanZoneStyle::create();

    run.settings->getTrend().useDan(true);
    run.settings->setDanStyle(dan.get());
    // Each of the three calls below refuses: the data analysis path, doNotTransform, then an
    // integer output.
    EXPECT_FALSE(run.alg->truncateByLimit(*run.settings));
    run.settings->getTrend().useDan(false);

    run.settings->doNotTransform(true);
    EXPECT_FALSE(run.alg->truncateByLimit(*run.settings));
    run.settings->doNotTransform(false);

    shared::Ptr<IntProperty> codes = IntProperty::createByCellSize(Index3(RunState::NI, RunState::NJ, RunState::NK));
    codes->setIntAt(0, 30);
    run.alg->setNewProperty(codes.get());
    EXPECT_FALSE(run.alg->truncateByLimit(*run.settings));
    EXPECT_EQ(codes->getIntAt(0), 30);
    // The float output still holds 30, so none of the three calls changed it either.
    EXPECT_EQ(run.output->getFloatAt(0), 30.0f);
}

// ---- variance output ----

struct VarianceCase {
    const char* name;
    bool standardDeviation;
    bool transformed;
    // These two fields are the expected values at D and at C.
    float whereDefined;    // the variance 9 where the output is defined
    float whereUndefined;  // the variance 9 where the output is undefined
};

using fixtures::PrintTo;

class VarianceOutput : public testing::TestWithParam<VarianceCase> {};

// Kriging with records 1 and 5 (mean 3, standard deviation 2): the variance leaves the modelling domain
// through the standardisation's scale 2.
TEST_P(VarianceOutput, FlagsChooseRootBackTransformAndSquare) {
    const VarianceCase& c = GetParam();
    // Records 1 and 5: mean 3, standard deviation 2, so the standardisation's scale is 2.
    Scenario run({{A, 1.0f}, {B, 5.0f}}, geoEnums::INTERP_KRIGING);
    shared::Ptr<FloatProperty> variance =
        FloatProperty::createByCellSize(Index3(RunState::NI, RunState::NJ, RunState::NK));
    // 9 is the variance as the algorithm left it in the modelling domain; its root is 3.
    Scenario::fill(variance.get(), 9.0f);
    run.settings->useKrigingVarianceOutput(true);
    run.settings->setVarianceProperty(variance.get());
    run.settings->isVarianceStdDev(c.standardDeviation);
    run.settings->isTransformedVariance(c.transformed);
    ASSERT_TRUE(run.alg->transformInput(*run.settings));
    // C gets an undefined output so the back transform has a cell it must not fill; D is no well
    // cell and keeps 42.
    run.output->setFloatAt(C, UNDEF_FLOAT);
    // Back transformed, the standard deviation 3 times scale 2 gives 6 and the variance 9 times 4
    // gives 36; cells whose output is undefined get undefined.
    run.alg->backTransformOutput(*run.settings);
    EXPECT_FLOAT_EQ(variance->getFloatAt(D), c.whereDefined);
    EXPECT_EQ(variance->getFloatAt(C), c.whereUndefined);
}

// Each case's name field names its test.
INSTANTIATE_TEST_SUITE_P(Flags, VarianceOutput,
                         testing::Values(VarianceCase{"VarianceKeptTransformed", false, true, 9.0f, 9.0f},
                                         VarianceCase{"StdDevInModellingDomain", true, true, 3.0f, 3.0f},
                                         VarianceCase{"StdDevBackTransformed", true, false, 6.0f, UNDEF_FLOAT},
                                         VarianceCase{"VarianceBackTransformed", false, false, 36.0f, UNDEF_FLOAT}),
                         fixtures::CaseName());
