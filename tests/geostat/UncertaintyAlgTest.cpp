// Structural uncertainty: the engine run that draws the error field (through the stand-in sgsim built into
// BUILD_DIR/GsLib), the surface and horizon moves, the ties to the control points, the limits and publishing.
#include "celloria/geostat/GeoEASKit.h"
#include "celloria/geostat/GsLibStrings.h"
#include "celloria/geostat/UncertaintyAlg.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "host/base/OwnerRecord.h"
#include "host/base/SharedHelper.h"
#include "host/grid2d/FactorStyle.h"
#include "host/grid2d/PosGrid2.h"
#include "host/grid2d/RegValGrid2.h"
#include "host/grid2d/UncertaintyInfo.h"
#include "host/grid2d/UncertaintyStyle.h"
#include "host/math/MathEnums.h"
#include "host/math/Random.h"
#include "host/math/Undef.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/pillargrid/ZoneBuildingHooks.h"
#include "host/shapes/Points3.h"
#include "host/util/ApplicationFolder.h"
#include "host/util/RecordingSink.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/fixtures/ScopedProcessState.h"
#include "tests/fixtures/WorkFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The surface is 11 by 9 nodes at a 50 step from (1000, 2000), so it spans x 1000 to 1500 and y
// 2000 to 2400. Every node starts at level 100, which lets a test count the moved nodes by
// comparing each one with kSurfaceLevel.
const Index2 kSurfaceNodes(11, 9);
const Vertex2 kSurfaceOrigin(1000.0, 2000.0);
constexpr double kSurfaceStep = 50.0;
constexpr double kSurfaceLevel = 100.0;

// A "DataHelper" that answers tags from a table and records what it was asked.
class TableDataHelper : public Shared, public sharedHelper::IHelper {
public:
    // Each call appends its flag, so a test can count lookups and check their flags. Only the
    // tag's low part is the key, and an unknown tag gives nullptr.
    Shared* findObject(const UniqueTag& tag, int flag) override {
        flags.push_back(flag);
        const auto found = objects.find(tag.low());
        return found == objects.end() ? nullptr : found->second.get();
    }
    // The map holds shared pointers, so the objects stay alive for as long as the helper is
    // registered.
    std::map<uint64_t, shared::Ptr<Shared>> objects;
    std::vector<int> flags;
};

// A factor that says it is a constant but is none.
class FalseConstantFactor : public FactorStyle {
public:
    // This is kind 0 with no constant value behind it. The entry test expects the algorithm to
    // refuse it.
    int getKind() const override { return 0; }
};

class KindThreeFactor : public FactorStyle {
public:
    // The entry test expects a factor that reports kind 3 to be refused.
    int getKind() const override { return 3; }
};

class TestOwnerRecord : public OwnerRecord {
public:
    // The tag is (500, index). The publishing test expects (500, INT_MAX) for a surface and (500,
    // 2) for horizon 2, so the index passed here matches the one the run was given.
    UniqueTag getTag(int index) const override { return UniqueTag(500, static_cast<uint32_t>(index)); }
    // Only INT_MAX answers "Owner". The publishing test expects "Owner" for the horizon as well,
    // so the name must be asked with INT_MAX even when the tag is asked with the horizon index.
    CString getName(int index) const override { return index == INT_MAX ? "Owner" : "Other"; }
};

// This holds the arguments of one post-process call, so a test can check the mode and both flags.
struct PostProcessCall {
    int mode;
    bool flag1;
    bool flag2;
};
// SetUp clears this, so a test sees only the calls made during that test.
std::vector<PostProcessCall> uncertaintyPostProcessCalls;
// The grid argument is ignored; only the mode and flags are kept.
void recordUncertaintyPostProcess(const RegValGrid2*, int mode, bool flag1, bool flag2) {
    uncertaintyPostProcessCalls.push_back({mode, flag1, flag2});
}

class UncertaintyTest : public ::testing::Test {
protected:
    // The seed 7 plus offset 3 gives the recorded seed 10 that later tests expect. Absolute limits
    // of -3 and 3 are set on the field, and the range is 400 in x and y with none in z.
    void SetUp() override {
        original_ = fs::current_path();
        // Runs look up the sgsim program under this folder, BUILD_DIR/GsLib.
        sys::setApplicationFolder(CString(BUILD_DIR));
        style_->getSeed().getSeed().set(7);
        style_->setSeedOffset(3);
        style_->getVariogram().setRange(Vertex3(400.0, 400.0, 0.0));
        style_->useAbsoluteMinimum(true);
        style_->useAbsoluteMaximum(true);
        style_->getMinimum().set(-3.0);
        style_->getMaximum().set(3.0);
        for (int j = 0; j < kSurfaceNodes.j; ++j)
            for (int i = 0; i < kSurfaceNodes.i; ++i) surface_->setValueAt(Index2(i, j), kSurfaceLevel);
        // The nodes are filled first and update() runs once after all of them are set.
        surface_->update();
        iconizer::clearIconized();
        rnd::clearRecordedSeeds();
        uncertaintyPostProcessCalls.clear();
        // The previous recorder is kept so TearDown can put it back.
        oldRecorder_ = RegValGrid2::setPostProcessRecorder(&recordUncertaintyPostProcess);
    }
    // This undoes all process-wide state SetUp or a test changed. It restores the recorder, the
    // current path, the application folder, the temp folder and the DataHelper registration, and
    // clears the published list. It also resets the static ignore flags, which the debug-file test
    // sets and which would otherwise leak into later tests.
    void TearDown() override {
        RegValGrid2::setPostProcessRecorder(oldRecorder_);
        fs::current_path(original_);
        sys::setApplicationFolder(CString());
        GeoEASKit::setTempDir(CString());
        sharedHelper::Registry::instance()->add("DataHelper", {});
        iconizer::clearIconized();
        UncertaintyAlg::ignoreWarnings = UncertaintyAlg::ignoreErrors = false;
    }
    // The one file of that name the runs left in the temporary folder; empty when there is none.
    fs::path runFile(const std::string& name) const {
        // The search goes down through every run folder and returns the first file with that name.
        for (const auto& entry : fs::recursive_directory_iterator(temp_.path()))
            if (entry.path().filename() == name) return entry.path();
        return {};
    }
    // These are the lines of the parameter file written for a surface run.
    std::vector<std::string> parameterLines() const { return readFileLines(runFile("Sgsim_Surface.par")); }
    // A run creates an entry under the temp folder, so an empty folder shows that no run started.
    bool anyRunFolder() const { return fs::directory_iterator(temp_.path()) != fs::directory_iterator(); }
    // Values come row by row, i fastest, which is 99 values for the 11 by 9 grid.
    std::vector<double> surfaceValues() const {
        std::vector<double> values;
        for (int j = 0; j < kSurfaceNodes.j; ++j)
            for (int i = 0; i < kSurfaceNodes.i; ++i) values.push_back(surface_->getDefValueAt(Index2(i, j)));
        return values;
    }
    // The factor is wrapped as a constant style. The created object lives only for this call.
    bool adjustSurface(double factor, const Points3* points = nullptr, int seedIndex = 0) {
        shared::Ptr<DoubleStyle> constant = DoubleStyle::create(factor);
        return PosGrid2UncertaintyAlg::adjustUncertainty(style_.get(), constant.get(), surface_.get(), points,
                                                         seedIndex);
    }
    // Points on the nodes (2, 3) and (7, 5) and one between nodes.
    static shared::Ptr<Points3> wellTops() {
        // This node is (1100, 2150), i.e. i 2 and j 3 at step 50.
        shared::Ptr<Points3> points = Points3::create();
        // This point sits on node (2, 3), at (1100, 2150).
        points->push_back(Vertex3(kSurfaceOrigin.x + 2 * kSurfaceStep, kSurfaceOrigin.y + 3 * kSurfaceStep, 90.0));
        // This point sits on node (7, 5), at (1350, 2250).
        points->push_back(Vertex3(kSurfaceOrigin.x + 7 * kSurfaceStep, kSurfaceOrigin.y + 5 * kSurfaceStep, 112.5));
        // This point at (1225, 2075) falls between nodes, so no exact surface value can be checked
        // there.
        points->push_back(Vertex3(kSurfaceOrigin.x + 4.5 * kSurfaceStep, kSurfaceOrigin.y + 1.5 * kSurfaceStep, 95.0));
        return points;
    }

    fs::path original_;
    // Members start in declaration order. temp_ must precede tmpdir_, whose value reads
    // temp_.path(), and sink_ must precede scoped_.
    WorkFolder temp_;
    // TMPDIR points at temp_, so every run folder lands where runFile and anyRunFolder search.
    ScopedEnvironment tmpdir_{"TMPDIR", temp_.path().c_str()};
    shared::Ptr<UncertaintyStyle> style_ = UncertaintyStyle::create();
    shared::Ptr<PosGrid2> surface_ = PosGrid2::create(kSurfaceNodes, kSurfaceOrigin, kSurfaceStep, kSurfaceStep);
    ms::RecordingSink sink_;
    ms::ScopedSink scoped_{sink_};
    RegValGrid2::PostProcessRecorder oldRecorder_ = nullptr;
};

// ---- entry ----

TEST_F(UncertaintyTest, RefusedSettingsOrFactorChangeNothingAndStartNothing) {
    const std::vector<double> before = surfaceValues();
    shared::Ptr<DoubleStyle> one = DoubleStyle::create(1.0);
    const FalseConstantFactor falseConstant;
    const KindThreeFactor kindThree;
    // A null settings style is refused.
    EXPECT_FALSE(PosGrid2UncertaintyAlg::adjustUncertainty(nullptr, one.get(), surface_.get(), nullptr, 0));
    EXPECT_FALSE(PosGrid2UncertaintyAlg::adjustUncertainty(style_.get(), nullptr, surface_.get(), nullptr, 0));
    EXPECT_FALSE(PosGrid2UncertaintyAlg::adjustUncertainty(style_.get(), &kindThree, surface_.get(), nullptr, 0));
    EXPECT_FALSE(PosGrid2UncertaintyAlg::adjustUncertainty(style_.get(), &falseConstant, surface_.get(), nullptr, 0));
    // The largest float, infinity and NaN are each refused as a constant factor.
    for (double bad : {3.4028235e38, std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_FALSE(adjustSurface(bad)) << bad;
    // The horizon entry with a null grid returns false.
    EXPECT_FALSE(PillarGrid2UncertaintyAlg::adjustUncertainty(style_.get(), nullptr, nullptr, 1, INT_MAX, nullptr));

    // A surface factor: no helper, an unknown tag, a tag naming no surface.
    shared::Ptr<UniqueTagStyle> tagged = UniqueTagStyle::create(UniqueTag(4));
    // With no DataHelper registered, this fails before any lookup is made.
    EXPECT_FALSE(PosGrid2UncertaintyAlg::adjustUncertainty(style_.get(), tagged.get(), surface_.get(), nullptr, 0));
    shared::Ptr<TableDataHelper> helper(new TableDataHelper);
    sharedHelper::Registry::instance()->add("DataHelper", helper);
    // The helper is asked, but the tag is unknown and the lookup gives null.
    EXPECT_FALSE(PosGrid2UncertaintyAlg::adjustUncertainty(style_.get(), tagged.get(), surface_.get(), nullptr, 0));
    // The tag now finds a Points3, which is not a surface, so the call is still refused.
    helper->objects[4] = Points3::create();
    EXPECT_FALSE(PosGrid2UncertaintyAlg::adjustUncertainty(style_.get(), tagged.get(), surface_.get(), nullptr, 0));
    // Only the two calls made after registration asked the helper, and both passed flag 0.
    EXPECT_EQ(helper->flags, (std::vector<int>{0, 0}));

    // Refusals leave the surface untouched, start no run and report no error.
    EXPECT_EQ(surfaceValues(), before);
    EXPECT_FALSE(anyRunFolder());
    EXPECT_TRUE(sink_.texts("error").empty());
}

// ---- one realisation ----

TEST_F(UncertaintyTest, SurfaceWithoutPointsRunsTheStandardSgsimOnSpecifiedNormalScores) {
    // With no control points there is no well file, so the parameter file names NOT_EXISTING as
    // its data file.
    ASSERT_TRUE(adjustSurface(2.0)) << ::testing::PrintToString(sink_.lines());
    // One seed is recorded: 7 + 3 = 10.
    EXPECT_EQ(rnd::recordedSeeds(), (std::vector<unsigned>{10u}));
    const std::vector<std::string> lines = parameterLines();
    ASSERT_FALSE(lines.empty());
    const auto has = [&lines](const std::string& text) {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("NOT_EXISTING   -file with data"));
    EXPECT_TRUE(has("2023    -random number seed"));
    // One z layer is used. Three number formats are accepted for the zmin and zinc values.
    EXPECT_TRUE(has("1 0 10.0   -nz,zmin,zinc") || has("1 0.0 10.0   -nz,zmin,zinc") || has("1 0 10   -nz,zmin,zinc"))
        << ::testing::PrintToString(lines);
    EXPECT_TRUE(has("Sgsim_Surface_result.out"));
    EXPECT_TRUE(runFile("Sgsim_Surface_well.dat").empty());
    // The field (an engine realisation, twice) moved the surface.
    int moved = 0;
    for (double v : surfaceValues()) moved += v != kSurfaceLevel ? 1 : 0;
    EXPECT_GT(moved, 0);
    // Publishing is off in SetUp's style, so nothing is published.
    EXPECT_TRUE(iconizer::getIconized().empty());
}

TEST_F(UncertaintyTest, HorizonSeedIsTheDrawOfItsIndexAfterSeedingWithSeedAndOffset) {
    // This keeps the last of three draws after seeding with 10. Horizon index 3 should pick that
    // same draw.
    int third = 0;
    {
        RandomSeedSetter seeding(10);
        for (int n = 0; n < 3; ++n) third = rnd::getRandom();
    }
    // The grid has 4 by 3 by 4 cells of 100 by 100 by 10, with two zones of two layers each.
    shared::Ptr<PillarGrid2> grid = fixtures::makeZonedGrid(Index3(4, 3, 4), Vertex3(100.0, 100.0, 10.0), {2, 2});
    shared::Ptr<DoubleStyle> one = DoubleStyle::create(1.0);
    ASSERT_TRUE(PillarGrid2UncertaintyAlg::adjustUncertainty(style_.get(), one.get(), grid.get(), 3, INT_MAX, nullptr))
        << ::testing::PrintToString(sink_.lines());
    // The expected line is built with the same engineSeed conversion as the run, so the test does
    // not depend on a literal value.
    const std::string expected = std::to_string(GsLibStrings::engineSeed(third)) + "    -random number seed";
    bool found = false;
    for (const std::string& line : parameterLines()) found = found || line == expected;
    EXPECT_TRUE(found) << expected;
}

// Zone building reaches the perturbation through the host's hooks: the library installs it as their default.
TEST_F(UncertaintyTest, ZoneBuildingHooksPerturbTheHorizonByDefault) {
    shared::Ptr<PillarGrid2> grid = fixtures::makeZonedGrid(Index3(4, 3, 4), Vertex3(100.0, 100.0, 10.0), {2, 2});
    std::vector<Vertex3> before, after;
    ASSERT_TRUE(grid->findHorizonPoints(2, before));
    shared::Ptr<DoubleStyle> one = DoubleStyle::create(1.0);
    // The hooks are reached through the host's table, with no direct call to the library.
    ASSERT_TRUE(ZoneBuildingHooks::get().adjustUncertainty(style_.get(), one.get(), grid.get(), 2, INT_MAX, nullptr))
        << ::testing::PrintToString(sink_.lines());
    ASSERT_TRUE(grid->findHorizonPoints(2, after));
    EXPECT_NE(before, after);
}

// Regression: the seed offset plus the seed overflowed an int.
TEST_F(UncertaintyTest, SeedOffsetPlusSeedWrapsInThirtyTwoBits) {
    // INT_MAX plus 2 is 2147483649, so the seed must wrap to 0x80000001 as unsigned.
    style_->getSeed().getSeed().set(INT_MAX);
    style_->setSeedOffset(2);
    ASSERT_TRUE(adjustSurface(1.0));
    EXPECT_EQ(rnd::recordedSeeds(), (std::vector<unsigned>{0x80000001u}));
}

TEST_F(UncertaintyTest, ControlPointsGoInAsZerosLastFirstAndTheSurfaceMeetsThoseOnNodes) {
    shared::Ptr<Points3> points = wellTops();
    ASSERT_TRUE(adjustSurface(1.0, points.get())) << ::testing::PrintToString(sink_.lines());
    // The file has 6 header lines and then the points in reverse order, as offsets from the grid
    // origin with value 0. The third point (1225, 2075) becomes 225 75, the second becomes 350
    // 250, and the first becomes 100 150.
    const std::vector<std::string> data = readFileLines(runFile("Sgsim_Surface_well.dat"));
    ASSERT_EQ(data.size(), 9u);
    EXPECT_EQ(data[0], "TARVIK: Points");
    EXPECT_EQ(data[6], "225.000000 75.000000 0 0.000000");
    EXPECT_EQ(data[7], "350.000000 250.000000 0 0.000000");
    EXPECT_EQ(data[8], "100.000000 150.000000 0 0.000000");
    // Points on nodes are honoured exactly, after the field's move.
    EXPECT_NEAR(surface_->getDefValueAt(Index2(2, 3)), 90.0, 1e-9);
    EXPECT_NEAR(surface_->getDefValueAt(Index2(7, 5)), 112.5, 1e-9);
    EXPECT_EQ(points->getAt(0).z, 90.0);  // the caller's points are left alone
}

// Regression: on a rotated grid the control points were written as map offsets, not along the grid's axes.
TEST_F(UncertaintyTest, RotatedGridGetsItsControlPointsAlongItsAxes) {
    // This is a 6 by 5 grid over a 250 by 200 window at 30 degrees, so the steps are 50 along each
    // axis.
    shared::Ptr<RegValGrid2> grid = RegValGrid2::create(
        Index2(6, 5), Window2(Vertex2(500.0, 800.0), Vertex2(750.0, 1000.0)), Angle::fromDegrees(30.0, Angle::MATH));
    ASSERT_TRUE(grid);
    // Node (2, 1) lies 2 by 50 and 1 by 50 along the axes, which the well file must show as 100
    // 50.
    const Vertex2 node = grid->getNodePosition(Index2(2, 1));
    shared::Ptr<Points3> points = Points3::create();
    points->push_back(Vertex3(node.x, node.y, 4.0));
    shared::Ptr<DoubleStyle> one = DoubleStyle::create(1.0);
    ASSERT_TRUE(PosGrid2UncertaintyAlg::adjustUncertainty(style_.get(), one.get(), grid.get(), points.get(), 0))
        << ::testing::PrintToString(sink_.lines());
    const std::vector<std::string> data = readFileLines(runFile("Sgsim_Surface_well.dat"));
    ASSERT_EQ(data.size(), 7u);
    EXPECT_EQ(data[6], "100.000000 50.000000 0 0.000000");
    EXPECT_NEAR(grid->getDefValueAt(Index2(2, 1)), 4.0, 1e-9);
}

TEST_F(UncertaintyTest, RegularGridKeepsItsUndefinedNodesOutAndAnEmptyOneIsReported) {
    shared::Ptr<RegValGrid2> grid =
        RegValGrid2::create(Index2(6, 5), Window2(Vertex2(0.0, 0.0), Vertex2(250.0, 200.0)), Angle::null());
    grid->calculateByConstant(oper::SET, 20.0);
    grid->setNodeDefAt(Index2(0, 0), false);
    grid->setNodeDefAt(Index2(3, 2), false);
    shared::Ptr<DoubleStyle> one = DoubleStyle::create(1.0);
    ASSERT_TRUE(PosGrid2UncertaintyAlg::adjustUncertainty(style_.get(), one.get(), grid.get(), nullptr, 0));
    EXPECT_FALSE(grid->isNodeDefAt(Index2(0, 0)));
    EXPECT_FALSE(grid->isNodeDefAt(Index2(3, 2)));
    // The file has 3 header lines and then one flag per node, i fastest. Node (0, 0) is record 3,
    // node (1, 0) is record 4, and node (3, 2) is record 3 + 2*6 + 3 = 18.
    const std::vector<std::string> keyout = readFileLines(runFile("Sgsim_Surface_keyout.dat"));
    ASSERT_EQ(keyout.size(), 3u + 30u);
    EXPECT_EQ(keyout[3], "0");
    EXPECT_EQ(keyout[3 + 2 * 6 + 3], "0");
    EXPECT_EQ(keyout[4], "1");

    // With every node undefined, the run is refused and the error is reported.
    grid->setAllNodeDefs(false);
    EXPECT_FALSE(PosGrid2UncertaintyAlg::adjustUncertainty(style_.get(), one.get(), grid.get(), nullptr, 0));
    EXPECT_EQ(sink_.texts("error"),
              (std::vector<std::string>{"No nodes in the grid is defined, please check your boundary"}));
}

TEST_F(UncertaintyTest, ProgramWithoutResultLeavesTheSurfaceAsItWas) {
    const std::vector<double> before = surfaceValues();
    {
        // The program is set to finish without writing a result file, so the read-back fails.
        ScopedEnvironment hooks("CELLORIA_STANDIN", "no-result");
        EXPECT_FALSE(adjustSurface(1.0));
    }
    // A failed run reports the error and leaves every node at its old value.
    EXPECT_EQ(sink_.texts("error").back(), "Error in running the sgsim.exe");
    EXPECT_EQ(surfaceValues(), before);
}

TEST_F(UncertaintyTest, DebugFileQuestionHasItsTitleAndIgnoreAllHoldsForThisClass) {
    style_->getVariogram().setType(
        mathEnums::VARFUNC_GAUSSIAN);  // Gaussian without nugget: a remark, so the debug file is checked
    sink_.scriptAnswer(0);             // Ignore All
    {
        ScopedEnvironment hooks("CELLORIA_STANDIN", "errors=1");
        // The program reports one error in its debug file, which brings up the question with the
        // scripted answer.
        ASSERT_TRUE(adjustSurface(1.0)) << ::testing::PrintToString(sink_.lines());
        const std::vector<std::string> questions = sink_.texts("question");
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].rfind("The debug file produced by the 'sgsim.exe' program reported 1 error(s)", 0), 0u)
            << questions[0];
        // The answer is stored in a static, so the next run asks no question.
        EXPECT_TRUE(UncertaintyAlg::ignoreErrors);
        ASSERT_TRUE(adjustSurface(1.0));
        EXPECT_EQ(sink_.texts("question").size(), 1u);
    }
}

// ---- horizons ----

TEST_F(UncertaintyTest, HorizonMovesByTheFieldAndMeetsItsControlPoints) {
    shared::Ptr<PillarGrid2> grid = fixtures::makeZonedGrid(Index3(4, 3, 4), Vertex3(100.0, 100.0, 10.0), {2, 2});
    // The copy is the reference for the corners that must not move.
    shared::Ptr<PillarGrid2> before = PillarGrid2::duplicate(grid.get());
    std::vector<Vertex3> corners;
    ASSERT_TRUE(grid->findHorizonPoints(2, corners));
    const Vertex3 onCorner = corners[5];
    shared::Ptr<Points3> points = Points3::create();
    // A control point 3 above corner 5 of horizon 2; the horizon must end exactly there.
    points->push_back(Vertex3(onCorner.x, onCorner.y, onCorner.z + 3.0));
    shared::Ptr<DoubleStyle> one = DoubleStyle::create(1.0);
    style_->doPostProcess(true);
    style_->setPostProcessCount(3);
    // Post-processing with count 3 should bring one recorded call with mode 3, flag1 set and flag2
    // clear.
    ASSERT_TRUE(
        PillarGrid2UncertaintyAlg::adjustUncertainty(style_.get(), one.get(), grid.get(), 2, INT_MAX, points.get()))
        << ::testing::PrintToString(sink_.lines());
    ASSERT_EQ(uncertaintyPostProcessCalls.size(), 1u);
    EXPECT_EQ(uncertaintyPostProcessCalls[0].mode, 3);
    EXPECT_TRUE(uncertaintyPostProcessCalls[0].flag1);
    EXPECT_FALSE(uncertaintyPostProcessCalls[0].flag2);
    std::vector<Vertex3> after;
    ASSERT_TRUE(grid->findHorizonPoints(2, after));
    EXPECT_NEAR(after[5].z, onCorner.z + 3.0, 1e-9);
    // Only node layer 2 moved.
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 8; ++c) {
            // On horizon 2 lie the corners 4 to 7 of cell layer 2 and the corners 0 to 3 of layer
            // 1. Every other corner of column (1, 1) must keep its value.
            const bool onHorizon = (k == 2 && c >= 4) || (k == 1 && c < 4);
            if (!onHorizon) { EXPECT_EQ(grid->getCornerZ(Index3(1, 1, k), c), before->getCornerZ(Index3(1, 1, k), c)); }
        }

    // A count of 0 makes no post-process call, even with post-processing still on.
    style_->setPostProcessCount(0);
    ASSERT_TRUE(PillarGrid2UncertaintyAlg::adjustUncertainty(style_.get(), one.get(), grid.get(), 2, INT_MAX, nullptr));
    EXPECT_EQ(uncertaintyPostProcessCalls.size(), 1u);
}

TEST_F(UncertaintyTest, HorizonWithoutIndexOrWithAnUndefinedCornerIsLeftAlone) {
    shared::Ptr<PillarGrid2> grid = fixtures::makeZonedGrid(Index3(4, 3, 4), Vertex3(100.0, 100.0, 10.0), {2, 2});
    shared::Ptr<DoubleStyle> one = DoubleStyle::create(1.0);
    // Horizon INT_MAX is refused.
    EXPECT_FALSE(
        PillarGrid2UncertaintyAlg::adjustUncertainty(style_.get(), one.get(), grid.get(), INT_MAX, INT_MAX, nullptr));
    // The limit asked for horizon 5 comes back undefined.
    EXPECT_FALSE(isDef(grid->getLimitForHorizon(5).lo.x));
    double z[Cell3::NO_CORNERS];
    for (int c = 0; c < Cell3::NO_CORNERS; ++c) z[c] = grid->getCornerZ(Index3(0, 0, 1), c);
    // One undefined corner on horizon 1 is enough for the run to be refused. It is refused before
    // any run folder is made, and other columns keep their corners.
    z[4] = UNDEF_DOUBLE;
    ASSERT_TRUE(grid->setCellCorners(Index3(0, 0, 1), z));
    shared::Ptr<PillarGrid2> before = PillarGrid2::duplicate(grid.get());
    EXPECT_FALSE(
        PillarGrid2UncertaintyAlg::adjustUncertainty(style_.get(), one.get(), grid.get(), 1, INT_MAX, nullptr));
    for (int c = 0; c < Cell3::NO_CORNERS; ++c)
        EXPECT_EQ(grid->getCornerZ(Index3(2, 1, 1), c), before->getCornerZ(Index3(2, 1, 1), c));
    EXPECT_FALSE(anyRunFolder());
}

// ---- limits ----

struct LimitsCase {
    // The name also becomes the instance's test name through the generator below.
    const char* name;
    bool absolute;
    double minimum, maximum;
    bool withPoints;
    double expectedMin, expectedMax;
};

class UncertaintyLimitsTest : public ::testing::TestWithParam<LimitsCase> {};

// The percent cases expect the same pair with and without the two zero-valued points. The absolute
// case returns the set minimum and maximum as they are.
TEST_P(UncertaintyLimitsTest, TailsComeFromTheOutputDistribution) {
    const LimitsCase& c = GetParam();
    shared::Ptr<Interpolate3Style> settings = Interpolate3Style::create();
    settings->useAbsoluteMinimum(c.absolute);
    settings->useAbsoluteMaximum(c.absolute);
    settings->getMinimum().set(c.minimum);
    settings->getMaximum().set(c.maximum);
    shared::Ptr<Points3> zeros = Points3::create();
    zeros->push_back(Vertex3(1.0, 2.0, 0.0));
    zeros->push_back(Vertex3(5.0, 2.0, 0.0));
    double lo = 0.0, hi = 0.0;
    EXPECT_TRUE(findSimulationLimits(c.withPoints ? zeros.get() : nullptr, *settings, lo, hi));
    EXPECT_DOUBLE_EQ(lo, c.expectedMin);
    EXPECT_DOUBLE_EQ(hi, c.expectedMax);
}

INSTANTIATE_TEST_SUITE_P(Tails, UncertaintyLimitsTest,
                         ::testing::Values(LimitsCase{"PercentWithoutPoints", false, 5.0, 5.0, false, -9e20, 1.1e21},
                                           LimitsCase{"PercentWithZeroedPoints", false, 5.0, 5.0, true, -9e20, 1.1e21},
                                           LimitsCase{"Absolute", true, -3.0, 3.0, true, -3.0, 3.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Equal absolute tails return false and send the single error text below.
TEST(UncertaintyLimits, EqualAbsoluteTailsAreReported) {
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    shared::Ptr<Interpolate3Style> settings = Interpolate3Style::create();
    settings->useAbsoluteMinimum(true);
    settings->useAbsoluteMaximum(true);
    settings->getMinimum().set(2.0);
    settings->getMaximum().set(2.0);
    double lo = 0.0, hi = 0.0;
    EXPECT_FALSE(findSimulationLimits(nullptr, *settings, lo, hi));
    EXPECT_EQ(sink.texts("error"),
              (std::vector<std::string>{
                  "Min value is equal to max value.\nIf using percentage limits, please change to absolute\nand give "
                  "the min, max value.\nmean and std in the output distribution.\n\nThe reason for this is either "
                  "wrong input or that\nall the points have the same value.\n"}));
}

// ---- publishing ----

TEST_F(UncertaintyTest, FieldIsPublishedWithTheOwnersTagAndNameOnlyWhenThereIsAnOwner) {
    // With publishing on but no owner attached, a run publishes nothing.
    style_->doPublish(true);
    style_->setPublishFlag(true);
    ASSERT_TRUE(adjustSurface(1.0));
    EXPECT_TRUE(iconizer::getIconized().empty());

    shared::Ptr<TestOwnerRecord> owner(new TestOwnerRecord);
    // The owner supplies the surface's parent tag (500, INT_MAX) and, for the horizon run with
    // index 2, the tag (500, 2).
    ownerRecord::attach(surface_.get(), owner.get());
    ASSERT_TRUE(adjustSurface(1.0));
    shared::Ptr<PillarGrid2> grid = fixtures::makeZonedGrid(Index3(4, 3, 4), Vertex3(100.0, 100.0, 10.0), {2, 2});
    ownerRecord::attach(grid.get(), owner.get());
    shared::Ptr<DoubleStyle> one = DoubleStyle::create(1.0);
    ASSERT_TRUE(PillarGrid2UncertaintyAlg::adjustUncertainty(style_.get(), one.get(), grid.get(), 2, INT_MAX, nullptr));
    // The owners are detached before the checks; the published entries already hold their tag and
    // name.
    ownerRecord::detach(surface_.get());
    ownerRecord::detach(grid.get());

    const std::vector<iconizer::Iconized>& published = iconizer::getIconized();
    ASSERT_EQ(published.size(), 2u);
    EXPECT_EQ(published[0].info->getParentTag(), UniqueTag(500, INT_MAX));
    EXPECT_EQ(published[1].info->getParentTag(), UniqueTag(500, 2));
    // Both entries carry "Owner", have the publish flag set and hold a RegValGrid2.
    for (const iconizer::Iconized& p : published) {
        EXPECT_EQ(p.info->getParentName(), "Owner");
        EXPECT_TRUE(p.flag);
        EXPECT_TRUE(RegValGrid2::narrow(p.object.get()));
    }
}

}  // namespace
