// Object modelling of one zone through the algorithm's execute: styles, phases, seeds, outputs, messages.
#include "celloria/facies/FaciesBodyStyle.h"
#include "celloria/facies/FaciesObjectAlg.h"
#include "celloria/modelling/Cell3Info.h"
#include "celloria/modelling/DsObject.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/modelling/PropModAlgRegistry.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "host/math/Random.h"
#include "host/shapes/Polygon3.h"
#include "host/shapes/Polygons3.h"
#include "host/util/Messages.h"
#include "host/util/RecordingSink.h"
#include "tests/facies/FaciesObjectAlgTestAccess.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/fixtures/GridFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using RunAccess = FaciesObjectAlgTestAccess;

// The body code, the constant background and the base seed, which the seed tests offset.
constexpr int kRunBody = 1;
constexpr int kRunBackground = 0;
constexpr int kRunSeed = 1000;
const Index3 kRunCells(12, 12, 12);
// Ten layers of 144 cells make 1440 zone cells.
constexpr int kRunTop = 2, kRunBase = 11;  // the zone; layers 0..1 belong to another zone

// A constant distribution: minimum, mode and maximum all equal value.
void setRunConstant(DistValue& dist, double value) { dist.set(mathEnums::DIST_CONSTANT, value, value, value); }

// A 12 x 12 x 12 grid of 50 x 50 x 2 m cells, the zone in layers 2..11, layers 0..1 holding code 9.
struct RunFixture {
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(kRunCells, Vertex3(50, 50, 2));
    // facies is the output and conditioning the old property. body and azimuth are secondary
    // outputs that a test attaches only when needed.
    shared::Ptr<IntProperty> facies = IntProperty::createByCellSize(kRunCells);
    shared::Ptr<IntProperty> conditioning = IntProperty::createByCellSize(kRunCells);
    shared::Ptr<IntProperty> body = IntProperty::createByCellSize(kRunCells);
    shared::Ptr<FloatProperty> azimuth = FloatProperty::createByCellSize(kRunCells);
    shared::Ptr<Interpolate3Style> settings = Interpolate3Style::create();
    shared::Ptr<FaciesObjectAlg> alg = FaciesObjectAlg::create();
    std::vector<shared::Ptr<FaciesBodyStyle>> styles;
    ms::RecordingSink sink;
    ms::ScopedSink scope{sink};

    RunFixture() {
        for (int n = 0; n < facies->getNoCells(); ++n)
            if (facies->getCellFromCellIndex(n).k < kRunTop) facies->setIntAt(n, 9);
        alg->setPillarGrid(grid.get(), nullptr);
        alg->setNewProperty(facies.get());
        alg->setOldProperty(conditioning.get());
        alg->setZone(kRunTop, kRunBase, false);
        // The zone name appears in the log header "Z (Object modeling)" and in the flow line error
        // "(for zone: Z)".
        alg->setExtZoneName("Z");
        settings->getSeed().getSeed().set(kRunSeed);
        settings->makeLog(true);
        DsObject& record = settings->getObject();
        record.setBgType(mathEnums::INPUT_CONSTANT);
        record.setBgConstant(kRunBackground);
        // Starts the algorithm with no conditioning records. Only addWellCell adds any.
        RunAccess::records(*alg).clear();
    }
    // A 150 m width is three columns and a 4 m thickness is two layers. Each box is therefore 3 x
    // 3 x 2 = 18 cells, the size the count bounds below use. The name is "B" plus the code, for
    // example "B1".
    FaciesBodyStyle& addStyle(int code, double fraction = 10.0) {
        styles.push_back(FaciesBodyStyle::create(geoEnums::BODY_BOX));
        // The reference is to the object the shared pointer owns, so it stays valid when styles
        // grows.
        FaciesBodyStyle& s = *styles.back();
        s.setFaciesCode(code);
        s.setBodyProfile(geoEnums::PROFILE_FLAT);
        s.setBodyName(CString("B") + CString(std::to_string(code).c_str()));
        s.useBodyName(true);
        s.getFraction().set(fraction);
        setRunConstant(s.getWidth(), 150);
        setRunConstant(s.getWidthRelation(), 1);
        setRunConstant(s.getThickness(), 4);
        setRunConstant(s.getDirection(), 0);
        settings->getBodyStyles().push_back(&s);
        return s;
    }
    // A conditioning record of the code at the cell, in the conditioning property and, as the run's
    // restoring of well values would leave it, in the output.
    void addWellCell(const Index3& cell, int code) {
        conditioning->setIntAt(cell, code);
        // Written into the output too, since the tests compare it after runs that may not write it
        // back.
        facies->setIntAt(cell, code);
        Cell3Info r;
        r.setCell(cell);
        // The centre of a 50 x 50 x 2 m cell with z negative down. For example, (3,3,4) gives
        // (175, 175, -9).
        r.setCenter(Vertex3(cell.i * 50 + 25, cell.j * 50 + 25, -cell.k * 2 - 1));
        r.setValue(code);
        r.setWellIndex(0);
        RunAccess::records(*alg).push_back(r);
    }
    // Calls execute directly, bypassing the driver used by the end-to-end tests.
    bool run() { return alg->execute(*settings); }
    int zoneCount(int code) const {
        int n = 0;
        for (int c = 0; c < facies->getNoCells(); ++c)
            n += facies->getCellFromCellIndex(c).k >= kRunTop && facies->getIntAt(c) == code;
        return n;
    }
    int zoneCells() const { return kRunCells.i * kRunCells.j * (kRunBase - kRunTop + 1); }
    bool upperZoneUntouched() const {
        // Layers 0..1 must still hold the 9 written by the constructor.
        for (int c = 0; c < facies->getNoCells(); ++c)
            if (facies->getCellFromCellIndex(c).k < kRunTop && facies->getIntAt(c) != 9) return false;
        return true;
    }
};

TEST(ObjectModellingRunTest, MethodFourteenIsObjectModelling) {
    // The registry's method 14 must create an algorithm that duplicate accepts as a
    // FaciesObjectAlg.
    const shared::Ptr<BasePropModAlg> alg = PropModAlgRegistry::create(14);
    ASSERT_TRUE(alg);
    EXPECT_TRUE(FaciesObjectAlg::duplicate(alg.get()));
}

TEST(ObjectModellingRunTest, NoBodyStylesWritesOnlyTheWellValues) {
    RunFixture f;
    f.addWellCell(Index3(3, 3, 4), 5);
    f.settings->getObject().setBodyProperty(f.body.get());
    ASSERT_TRUE(f.run());
    EXPECT_EQ(f.facies->getIntAt(Index3(3, 3, 4)), 5);
    // Without body styles, the background is not written either. Zone cells stay as they were,
    // apart from the well value.
    EXPECT_EQ(f.zoneCount(kRunBackground), 0);
    // A zone cell of the attached body property stays undefined when no bodies are inserted.
    EXPECT_EQ(f.body->getIntAt(Index3(0, 0, 5)), UNDEF_INT);
    // Passes either when nothing was recorded at all or when no message log line was written.
    EXPECT_TRUE(f.sink.lines().empty() || f.sink.count("messageLog") == 0);
    EXPECT_TRUE(f.sink.isBalanced());
}

TEST(ObjectModellingRunTest, BodiesReachTheFractionAndTheBackgroundFillsTheRest) {
    RunFixture f;
    f.addStyle(kRunBody, 20.0);
    ASSERT_TRUE(f.run());
    const int bodies = f.zoneCount(kRunBody);
    // 20 % of 1440 is 288. The count may exceed it by less than one 18-cell body, so it stays
    // below 307.
    EXPECT_GE(bodies, f.zoneCells() * 20 / 100);
    EXPECT_LT(bodies, f.zoneCells() * 20 / 100 + 3 * 3 * 2 + 1);  // less than one more body
    EXPECT_EQ(bodies + f.zoneCount(kRunBackground), f.zoneCells());
    EXPECT_TRUE(f.upperZoneUntouched());
    EXPECT_TRUE(f.sink.isBalanced());
    EXPECT_EQ(f.sink.count("error"), 0);
    const std::vector<std::string> log = f.sink.texts("messageLog");
    // The log opens with an empty line, the zone header, another empty line, then the first
    // style's name.
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0], "");
    EXPECT_EQ(log[1], "Z (Object modeling)");
    EXPECT_EQ(log[2], "");
    EXPECT_EQ(log[3], "B1:");
}

TEST(ObjectModellingRunTest, EachStyleSeedsBothPhasesWithItsOwnSeed) {
    RunFixture f;
    f.addStyle(1, 1.0);
    f.addStyle(2, 1.0);
    f.addStyle(3, 1.0);
    // Clears the seeds recorded by earlier runs, so only this run's seeds are compared.
    rnd::clearRecordedSeeds();
    ASSERT_TRUE(f.run());
    // One seed per style, each recorded twice, once for each of the two phases. The offsets -2 and
    // +16 are what the run derives from 1000 for the second and third styles.
    const std::vector<unsigned> s{kRunSeed, kRunSeed, kRunSeed - 2, kRunSeed - 2, kRunSeed + 16, kRunSeed + 16};
    EXPECT_EQ(rnd::recordedSeeds(), s);
}

TEST(ObjectModellingRunTest, InsertionTypesChooseThePhases) {
    for (int type : {1, 2, 3}) {
        RunFixture f;
        f.settings->getObject().setInsertionType(DsObject::InsertionType(type));
        f.addStyle(kRunBody, 20.0);
        f.addWellCell(Index3(5, 5, 6), 4);
        rnd::clearRecordedSeeds();
        ASSERT_TRUE(f.run()) << type;
        // Each of the three insertion types runs a single phase, so one seed is recorded.
        EXPECT_EQ(rnd::recordedSeeds().size(), 1u) << type;  // one phase only
        // Type 1 inserts no body code here; the only well cell carries code 4.
        if (type == 1) { EXPECT_EQ(f.zoneCount(kRunBody), 0); }
        if (type == 3) {
            EXPECT_GT(f.zoneCount(kRunBody), 0);
            // Type 3 inserts at least one body but no more than one 18-cell box. The well cell is
            // not checked for this type.
            EXPECT_LE(f.zoneCount(kRunBody), 3 * 3 * 2);  // one body at most
        }
        if (type != 3) { EXPECT_EQ(f.facies->getIntAt(Index3(5, 5, 6)), 4) << type; }
    }
}

TEST(ObjectModellingRunTest, SkippedStylesAndAReachedTargetInsertNothing) {
    RunFixture f;
    // A null entry, a style with useBody(false) and a style with an unknown shape (42) must each
    // be skipped without failing the run.
    f.settings->getBodyStyles().push_back(nullptr);
    f.addStyle(kRunBody, 20.0).useBody(false);
    f.addStyle(2, 20.0).setBodyShape(geoEnums::BodyShape(42));
    // Style 3's target (1 % of 1440 cells) is already in the wells.
    f.addStyle(3, 1.0);
    // Writes 12 columns times layers 2..3, 24 cells of code 3. That is more than style 3's target
    // of 14.4 cells.
    for (int i = 0; i < 12; ++i)
        for (int k = 2; k < 4; ++k) f.addWellCell(Index3(i, 0, k), 3);
    ASSERT_TRUE(f.run());
    EXPECT_EQ(f.zoneCount(kRunBody) + f.zoneCount(2), 0);
    // Exactly the 24 well cells, so nothing was added for style 3.
    EXPECT_EQ(f.zoneCount(3), 24);
}

TEST(ObjectModellingRunTest, BodyNumbersRunAcrossStylesAndFollowTheBodyCode) {
    RunFixture f;
    f.addStyle(1, 5.0);
    f.addStyle(2, 5.0);
    DsObject& record = f.settings->getObject();
    record.setBodyProperty(f.body.get());
    record.useBody(true);
    ASSERT_TRUE(f.run());
    int maxOne = 0, minTwo = INT32_MAX;
    for (int c = 0; c < f.facies->getNoCells(); ++c) {
        // Tracks the highest body number among code 1 cells and the lowest among code 2 cells.
        if (f.facies->getIntAt(c) == 1) maxOne = std::max(maxOne, f.body->getIntAt(c));
        if (f.facies->getIntAt(c) == 2) minTwo = std::min(minTwo, f.body->getIntAt(c));
    }
    EXPECT_GE(maxOne, 1);
    // Numbering continues across styles: the second style's first body follows the first style's
    // last.
    EXPECT_EQ(minTwo, maxOne + 1);
    EXPECT_EQ(f.body->getIntAt(Index3(0, 0, 0)), UNDEF_INT);  // outside the zone

    RunFixture g;
    g.addStyle(1, 5.0);
    g.addStyle(2, 5.0);
    g.settings->getObject().setBodyProperty(g.body.get());
    g.settings->getObject().useBody(true);
    // With a body code set to 2, only bodies of that code are numbered, and code 1 cells get 0.
    g.settings->getObject().useBodyCode(true);
    g.settings->getObject().setBodyCode(2);
    ASSERT_TRUE(g.run());
    for (int c = 0; c < g.facies->getNoCells(); ++c)
        if (g.facies->getIntAt(c) == 1) { EXPECT_EQ(g.body->getIntAt(c), 0); }
}

TEST(ObjectModellingRunTest, HeldSecondaryOutputsAreResetWithTheirFlagsClear) {
    RunFixture f;
    f.addStyle(kRunBody, 5.0);
    for (int n = 0; n < f.azimuth->getNoCells(); ++n) f.azimuth->setFloatAt(n, 12.0f);
    // Neither useBody nor useAzimuth is switched on, yet both properties are attached. Zone cells
    // are reset (body 0, azimuth undefined) and cells outside the zone keep 12.
    f.settings->getObject().setAzimuthProperty(f.azimuth.get());
    f.settings->getObject().setBodyProperty(f.body.get());
    ASSERT_TRUE(f.run());
    EXPECT_EQ(f.body->getIntAt(Index3(1, 1, 5)), 0);
    EXPECT_EQ(f.azimuth->getFloatAt(Index3(1, 1, 5)), UNDEF_FLOAT);
    EXPECT_EQ(f.azimuth->getFloatAt(Index3(1, 1, 1)), 12.0f);  // outside the zone
}

TEST(ObjectModellingRunTest, BackgroundPropertyMissingLeavesCellsUndefined) {
    RunFixture f;
    // Asks for a background property without providing one, so background cells get no value.
    f.settings->getObject().setBgType(mathEnums::INPUT_PROPERTY);
    f.addStyle(kRunBody, 5.0);
    f.addWellCell(Index3(2, 2, 3), 6);
    ASSERT_TRUE(f.run());
    EXPECT_EQ(f.zoneCount(kRunBackground), 0);
    EXPECT_GT(f.zoneCount(kRunBody), 0);
    EXPECT_EQ(f.facies->getIntAt(Index3(2, 2, 3)), 6);
    // Zone cells are only body, well (6) or undefined.
    EXPECT_EQ(
        f.zoneCount(kRunBody) + f.zoneCount(6) +
            [&] {
                int n = 0;
                for (int c = 0; c < f.facies->getNoCells(); ++c)
                    n += f.facies->getCellFromCellIndex(c).k >= kRunTop && f.facies->getIntAt(c) == UNDEF_INT;
                return n;
            }(),
        f.zoneCells());
}

TEST(ObjectModellingRunTest, CancelEndsTheRunWithoutAMessageAndKeepsWrittenCells) {
    // The sink cancels after the given count. The run then returns false without an error message,
    // keeps the calls balanced and leaves zone 1 untouched.
    for (int after : {1, 2, 3, 5}) {
        RunFixture f;
        f.addStyle(kRunBody, 20.0);
        f.sink.cancelAfter(after);
        EXPECT_FALSE(f.run()) << after;
        EXPECT_EQ(f.sink.count("error"), 0) << after;
        EXPECT_TRUE(f.sink.isBalanced()) << after;
        EXPECT_TRUE(f.upperZoneUntouched());
    }
}

TEST(ObjectModellingRunTest, FlowLinesEndingInsideAreAnErrorOfTheZone) {
    RunFixture f;
    FaciesBodyStyle& s = f.addStyle(kRunBody, 5.0);
    shared::Ptr<Polygons3> lines = Polygons3::create();
    shared::Ptr<Polygon3> line = Polygon3::create();
    // Runs from (100,100) to (300,320), ending inside the 600 x 600 m grid. The run fails with the
    // single error below.
    line->push_back(Vertex3(100, 100, 0));
    line->push_back(Vertex3(300, 320, 0));
    lines->add(line);
    s.useFlowLines(true);
    s.setFlowLines(lines.get());
    EXPECT_FALSE(f.run());
    const std::vector<std::string> errors = f.sink.texts("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              "Flowlines may be too short to ensure that channels will be generated (for zone: Z)\nExtend the "
              "flowlines beyond their current terminations (even if they are outside the grid)");
    EXPECT_TRUE(f.sink.isBalanced());
}

TEST(ObjectModellingRunTest, FlowDirectionFollowsTheLines) {
    RunFixture f;
    FaciesBodyStyle& s = f.addStyle(kRunBody, 10.0);
    shared::Ptr<Polygons3> lines = Polygons3::create();
    shared::Ptr<Polygon3> line = Polygon3::create();
    // Runs diagonally from outside one corner of the grid to beyond the opposite corner.
    line->push_back(Vertex3(-100, -100, 0));
    line->push_back(Vertex3(800, 800, 0));  // north-east: azimuth 45
    lines->add(line);
    s.useFlowLines(true);
    s.setFlowLines(lines.get());
    // With the azimuth output switched on, every body cell in the zone must carry the line's 45
    // degree direction.
    f.settings->getObject().useAzimuth(true);
    f.settings->getObject().setAzimuthProperty(f.azimuth.get());
    ASSERT_TRUE(f.run());
    int seen = 0;
    for (int c = 0; c < f.facies->getNoCells(); ++c)
        if (f.facies->getIntAt(c) == kRunBody && f.facies->getCellFromCellIndex(c).k >= kRunTop) {
            EXPECT_NEAR(f.azimuth->getFloatAt(c), 45.0f, 1e-3);
            ++seen;
        }
    EXPECT_GT(seen, 0);
}

TEST(ObjectModellingRunTest, VolumeProbabilityOutOfRangeWarnsAndTheRunGoesOn) {
    RunFixture f;
    FaciesBodyStyle& s = f.addStyle(kRunBody, 5.0);
    shared::Ptr<FloatProperty> prob = FloatProperty::createByCellSize(kRunCells);
    // A probability of 1.5 everywhere is out of the 0..1 range. It produces one warning, repeated
    // in the warning log, and the run still succeeds.
    for (int n = 0; n < prob->getNoCells(); ++n) prob->setFloatAt(n, 1.5f);
    s.useProbProperty(true);
    s.setProbProperty(prob.get());
    s.useProbFunction(true);
    EXPECT_TRUE(f.run());
    const std::vector<std::string> warnings = f.sink.texts("warning");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0],
              "WARNING: Volume probability property has values out of 0-1 range\nThe algorithm will "
              "attempt to continue running.");
    EXPECT_EQ(f.sink.texts("warningLog"), warnings);
}

}  // namespace

namespace {

// Styles whose every outside attempt fails spend their whole budget: progress is asked every 100 attempts.
struct BudgetCase {
    // Used by fixtures::CaseName to name the instantiated case.
    std::string name;
    geoEnums::BodyShape shape;
    // The expected count of progress polls, 100 attempts each.
    int polls;
};

class ObjectModellingBudget : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(ObjectModellingBudget, FailingAttemptsSpendTheShapesBudget) {
    RunFixture f;
    // Insertion type 2 runs only the outside phase, so every poll comes from it.
    f.settings->getObject().setInsertionType(DsObject::InsertionType(2));
    FaciesBodyStyle& s = f.addStyle(kRunBody, 20.0);
    s.setBodyShape(GetParam().shape);
    setRunConstant(s.getThickness(), 0.5);  // a quarter layer: never drawn
    // An adaptive channel raises a thin channel to one layer: a width of 0 is never drawn.
    if (GetParam().shape == geoEnums::BODY_ADAPTIVE_CHANNEL) setRunConstant(s.getWidth(), 0.0);
    // Drops messages recorded before the run, so only the run's polls are counted.
    f.sink.clear();
    ASSERT_TRUE(f.run());
    // The outside polls only: no in-wells phase.
    EXPECT_EQ(f.sink.count("progressWorking"), GetParam().polls);
    EXPECT_EQ(f.zoneCount(kRunBody), 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ObjectModellingBudget,
                         ::testing::Values(BudgetCase{"box", geoEnums::BODY_BOX, 600},
                                           BudgetCase{"channel", geoEnums::BODY_CHANNEL, 200},
                                           BudgetCase{"adaptive channel", geoEnums::BODY_ADAPTIVE_CHANNEL, 10}),
                         fixtures::CaseName());

// Bodies of 3 x 3 x 2 cells nearly always fit, and with a body count out of reach the status never stops.
// Every success adds 10 attempts to the 60000 of plain bodies (61000 after 100) as long as the budget is below
// 300000; with more than one success in ten attempts the budget outruns the attempts and stops at exactly
// 300000: 3000 polls.
TEST(ObjectModellingRunTest, SuccessfulAttemptsGrowThePlainBudgetToItsCeiling) {
    RunFixture f;
    f.settings->getObject().setInsertionType(DsObject::InsertionType(2));
    FaciesBodyStyle& s = f.addStyle(kRunBody, 20.0);
    s.useMaxNoBodies(true);
    // A body count that is never reached, so only the attempt budget ends the status.
    s.getMaxNoBodies().set(INT32_MAX);
    f.sink.clear();
    ASSERT_TRUE(f.run());
    // 300000 attempts at one poll per 100 attempts.
    EXPECT_EQ(f.sink.count("progressWorking"), 3000);
    // Successes and rejections together are the 300000 attempts.
    const std::vector<std::string> logs = f.sink.texts("messageLog");
    ASSERT_FALSE(logs.empty());
    const size_t at = logs.back().find("Rejected: ");
    ASSERT_NE(at, std::string::npos) << logs.back();
    // Fewer than 270000 rejections of 300000 attempts means more than 30000 successes, more than
    // one in ten.
    EXPECT_LT(std::stoi(logs.back().substr(at + 10)), 270000) << logs.back();
}

}  // namespace

namespace {

TEST(ObjectModellingRunTest, SeedNearTheIntLimitWrapsInsteadOfOverflowing) {
    RunFixture f;
    // INT32_MAX - 1 as the base seed. The third style's +16 goes past INT32_MAX and is expected as
    // an unsigned wrap.
    f.settings->getSeed().getSeed().set(INT32_MAX - 1);
    f.addStyle(1, 1.0);
    f.addStyle(2, 1.0);
    f.addStyle(3, 1.0);
    // Type 2 runs one phase, so each style's seed is recorded once.
    f.settings->getObject().setInsertionType(DsObject::InsertionType(2));
    rnd::clearRecordedSeeds();
    ASSERT_TRUE(f.run());
    const unsigned s = INT32_MAX - 1;
    EXPECT_EQ(rnd::recordedSeeds(), (std::vector<unsigned>{s, s - 2, s + 16}));
}

TEST(ObjectModellingRunTest, RunWithoutZoneRangeFillsEveryLayer) {
    RunFixture f;
    // Undefined zone limits make the whole grid the zone. No cell may be left undefined
    // afterwards.
    f.alg->setZone(UNDEF_INT, UNDEF_INT, false);
    f.addStyle(kRunBody, 5.0);
    ASSERT_TRUE(f.run());
    for (int c = 0; c < f.facies->getNoCells(); ++c) ASSERT_TRUE(isIntDef(f.facies->getIntAt(c))) << c;
}

TEST(ObjectModellingRunTest, MissingDataAnalysisCurveWarnsAndTheRunGoesOn) {
    RunFixture f;
    // Asks for the vertical probability curve of the data analysis when none exists. The run warns
    // once and still inserts code 3 bodies.
    f.addStyle(3, 5.0).useDanFunction(true);
    ASSERT_TRUE(f.run());
    EXPECT_EQ(
        f.sink.texts("warning"),
        (std::vector<std::string>{
            "No vertical prob. curve found in the data analysis for facies 3\nThe algorithm will continue running."}));
    EXPECT_GT(f.zoneCount(3), 0);
}

}  // namespace
