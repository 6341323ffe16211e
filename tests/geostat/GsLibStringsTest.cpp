// The run set-up of the engines: block values from a zone's settings and grid, the run's file names, and the
// removal of the run files.
#include "celloria/geostat/GsLibStrings.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "host/grid2d/RegValGrid2.h"
#include "host/util/Messages.h"
#include "host/util/RecordingSink.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/fixtures/WorkFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <fstream>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Casts a raw method code to the enum so that tests can name methods by the same integers the
// cases table uses, for example 8 for the runs whose files carry the Sgsim prefix.
auto method(int code) { return static_cast<geoEnums::GlobalInterpType>(code); }

// Returns a fresh zone style with only its method set, so each test starts from the style's
// defaults for every other setting.
shared::Ptr<Interpolate3Style> zoneWithMethod(int code) {
    shared::Ptr<Interpolate3Style> zone = Interpolate3Style::create();
    zone->setMethod(method(code));
    return zone;
}

// A facies child that takes part in indicator simulation (stored global fraction above 0).
Interpolate3Style& faciesInUse(Interpolate3Style& zone, int code) {
    // The facies child is reached through the zone by its code; the returned reference lets
    // callers go on changing that child's variogram or kriging settings.
    Interpolate3Style& child = *zone.getByFaciesCode(code, true);
    // Any fraction above 0 marks the facies as in use; 40.0 is simply a positive value, and facies
    // left at 0 are treated as unused by the set-up.
    child.getFraction().getGlobalFraction().set(40.0);
    return child;
}

// Sink that records only log-kind messages, so a test can compare the exact log texts a set-up
// step sends while other message kinds are dropped.
class LogSink : public ms::Sink {
public:
    void message(Kind kind, const CString& text) override {
        if (kind == Kind::messageLog) logs.push_back(text.str());
    }
    void outOfMemory() override {}
    // Answers every question with its default button, so no prompt can stop a test run.
    int question(const CString&, const CString&, const std::vector<CString>&, int defaultButton) override {
        return defaultButton;
    }
    std::vector<std::string> logs;
};

// ---- grid, seed and expert settings over the methods ----

struct MethodCase {
    const char* name;
    int method;
    // Under NoEngine this is false, yet initialize and initializeExpert are still expected to
    // succeed for it.
    bool withNames;  // makeFileNames succeeds
    // False for Sisim: with minimum data not set, ndmin keeps the -1 the test puts in beforehand.
    bool setsMinData;
    bool setsMaxData;
    // True only for the two fast methods, 27 and 28, which are the cases with useXYZ set here.
    bool takesXYZ;
};

using fixtures::PrintTo;

// Runs the same grid, seed and expert checks once for each MethodCase in the instantiation below.
class SetUpByMethod : public ::testing::TestWithParam<MethodCase> {};

// Every expert switch is set against the value the engine should end up with, so a value copied
// straight through and a value forced by the method can be told apart.
TEST_P(SetUpByMethod, GridSeedAndSearchSettings) {
    const MethodCase& c = GetParam();
    shared::Ptr<Interpolate3Style> zone = zoneWithMethod(c.method);
    zone->getSeed().getSeed().set(10);
    DsExpert& expert = zone->getExpert();
    expert.getMinData().set(4);
    expert.getMaxData().set(20);
    expert.getMaxNodes().set(16);
    expert.getMultipleGridCount().set(5);
    expert.getGrfMultipleGridCount().set(7);
    expert.useSStrat(false);
    expert.useNMult(false);
    expert.useXYZ(true);
    expert.useNOct(false);
    expert.getMaxPerOctant().set(3);
    // Static, so the 100 by 50 by 11 box grid with cell sizes 10, 20 and 2 is built once and
    // shared by all method cases.
    static const shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(Index3(100, 50, 11), Vertex3(10.0, 20.0, 2.0));

    GsLibStrings s;
    // Marking both counts as -1 makes it visible which methods write minimum and maximum data and
    // which leave the fields untouched.
    s.params.ndmin = -1;
    s.params.ndmax = -1;
    // The zone text is checked right after, because it is set whether or not the method has an
    // engine.
    EXPECT_EQ(s.makeFileNames(*zone, "Z1", "Zone 1"), c.withNames);
    EXPECT_EQ(s.zoneText, "\n(For zone: Zone 1)");
    // The layer arguments 3 and 10 give the expected 8 layers, even though the grid itself has 11.
    ASSERT_TRUE(s.initialize(*zone, *grid, 3, 10));
    EXPECT_TRUE(s.initializeExpert(*zone));
    const Qmk::Geostat::GsLibParams& p = s.params;
    // Style seed 10 becomes engine seed 2023, the same value engineSeed(10) returns below.
    EXPECT_EQ(p.seed, 2023);
    EXPECT_EQ(p.nx, 100);
    EXPECT_EQ(p.ny, 50);
    EXPECT_EQ(p.nz, 8);
    // The context counts are one above the cell counts: 100, 50 and 8 cells give 101.0, 51.0 and
    // 9.0.
    EXPECT_EQ(p.nxctx, 101.0);
    EXPECT_EQ(p.nyctx, 51.0);
    EXPECT_EQ(p.nzctx, 9.0);
    EXPECT_DOUBLE_EQ(p.xinc, 10.0);
    EXPECT_DOUBLE_EQ(p.yinc, 20.0);
    EXPECT_DOUBLE_EQ(p.zinc, 2.0);
    EXPECT_EQ(p.xmin, 0.0);
    EXPECT_EQ(p.ymin, 0.0);
    EXPECT_EQ(p.zmin, 0.0);
    // With no value limits set, the trimming bounds are the symmetric pair of plus and minus 1e21
    // as floats.
    EXPECT_EQ(p.tmin, -1e21f);
    EXPECT_EQ(p.tmax, 1e21f);
    EXPECT_EQ(p.ndmin, c.setsMinData ? 4 : -1);
    EXPECT_EQ(p.ndmax, c.setsMaxData ? 20 : -1);
    EXPECT_EQ(p.ncnode, 16);
    // Method 28 ignores useSStrat(false) and useNMult(false): it switches both to 1 and takes its
    // own multiple-grid count of 7 instead of 5.
    const bool grf = c.method == 28;
    EXPECT_EQ(p.sstrat, grf ? 1 : 0);
    EXPECT_EQ(p.mults, grf ? 1 : 0);
    EXPECT_EQ(p.nmult, grf ? 7 : 5);
    // The octant count stays 0 while the octant switch is off, even though the maximum per octant
    // is 3.
    EXPECT_EQ(p.noct, 0);
    EXPECT_EQ(p.useXYZ, c.takesXYZ);

    // Calling initializeExpert again after the switch changes shows the step can be repeated on
    // the same object and takes the new value.
    expert.useNOct(true);
    EXPECT_TRUE(s.initializeExpert(*zone));
    EXPECT_EQ(s.params.noct, 3);
}

// The test name suffix comes from MethodCase::name, so a failure report shows which method failed.
INSTANTIATE_TEST_SUITE_P(Methods, SetUpByMethod,
                         ::testing::Values(MethodCase{"Kriging", 6, true, true, true, false},
                                           MethodCase{"Sgsim", 8, true, true, true, false},
                                           MethodCase{"Sisim", 10, true, false, true, false},
                                           MethodCase{"Kt3d", 16, true, true, true, false},
                                           MethodCase{"Ik3d", 17, true, true, true, false},
                                           MethodCase{"FastKriging", 27, true, true, true, true},
                                           MethodCase{"GrfSim", 28, true, true, true, true},
                                           MethodCase{"NoEngine", 12, false, false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// For a 2D grid the vertical values do not come from a grid: there is one layer, and the third
// argument supplies zinc.
TEST(GsLibStrings, TwoDimensionalGridHasOneLayer) {
    shared::Ptr<Interpolate3Style> zone = zoneWithMethod(8);
    // 100 nodes spread over 0 to 990 give 99 intervals of 10, which is the xinc expected below;
    // the grid is rotated by 30 degrees.
    shared::Ptr<RegValGrid2> grid = RegValGrid2::create(
        Index2(100, 50), Window2(Vertex2(0.0, 0.0), Vertex2(990.0, 490.0)), Angle::fromDegrees(30.0, Angle::MATH));
    ASSERT_TRUE(grid);
    GsLibStrings s;
    ASSERT_TRUE(s.initialize(*zone, *grid, 5.0));
    EXPECT_EQ(s.params.nx, 100);
    EXPECT_EQ(s.params.ny, 50);
    EXPECT_EQ(s.params.nz, 1);
    EXPECT_EQ(s.params.nxctx, 101.0);
    EXPECT_EQ(s.params.nyctx, 51.0);
    // Unlike the 3D case, where nzctx is nz + 1, a single layer gives a context count of 1.0, not
    // 2.0.
    EXPECT_EQ(s.params.nzctx, 1.0);
    EXPECT_DOUBLE_EQ(s.params.xinc, 10.0);
    EXPECT_DOUBLE_EQ(s.params.zinc, 5.0);
    // The grid's rotation is handed on to the parameters, where the variogram step later adds it
    // to the azimuth.
    EXPECT_NEAR(s.params.rotation.getDegrees(), 30.0, 1e-9);
}

TEST(GsLibStrings, EngineSeedWrapsInsteadOfOverflowing) {
    // The expected values fit doubling the seed and adding 2003: 10 gives 2023 and 0 gives 2003.
    EXPECT_EQ(GsLibStrings::engineSeed(10), 2023);
    EXPECT_EQ(GsLibStrings::engineSeed(0), 2003);
    // INT_MAX doubled wraps to -2, and adding 2003 gives 2001, with no undefined overflow.
    EXPECT_EQ(GsLibStrings::engineSeed(INT_MAX), 2001);
    // The first seed whose doubled value leaves the int range: wrapped to INT_MIN + 1, then folded.
    EXPECT_EQ(GsLibStrings::engineSeed(1073740823), -147483647);
}

// Seeds whose wrapped engine seed lay beyond 2e9 gave parameter files the programs refused ("random number seed
// is unreadable"). Every engine seed now lies within the programs' range; those already inside keep their value.
TEST(GsLibStrings, EngineSeedStaysWithinTheRangeTheProgramsRead) {
    struct SeedCase {
        int style;
        int engine;
    };
    // Each pair is a style seed and the engine seed it must give; the entries mark the edges of
    // the band beyond plus or minus 2000000000, where results are folded back by 2000000000, for
    // example 2000000001 to 1.
    const SeedCase cases[] = {
        {999998998, 1999999999},    // the last seed below the former gap, unchanged
        {999998999, 1},             // 2000000001 folded
        {1147482646, -1},           // wrapped to -2000000001, folded
        {1147482647, -1999999999},  // the first seed above the gap, unchanged
        {-1000001002, -1},          // the mirror gap below zero
        {-1000001001, -1999999999},
        {INT_MIN, 2003},
    };
    for (const SeedCase& c : cases) EXPECT_EQ(GsLibStrings::engineSeed(c.style), c.engine) << c.style;
    // Checks seven seeds around each band edge, INT_MIN excluded, so every result near the fold
    // stays within the largest integer a parameter file may hold.
    for (const int base : {999998999, 1147482646, -1000001002, -1147484649})
        for (int d = -3; d <= 3; ++d) {
            const int seed = GsLibStrings::engineSeed(base + d);
            EXPECT_LE(seed, Qmk::Geostat::MAX_FILE_INTEGER) << base + d;
            EXPECT_GE(seed, -Qmk::Geostat::MAX_FILE_INTEGER) << base + d;
        }
}

TEST(GsLibStrings, ConstructionHandsTheHostFunctionsAndCopiesKeepTheTexts) {
    GsLibStrings s;
    // A default-built object already holds the progress and cancel callbacks, so a run can use
    // them without any set-up call.
    EXPECT_NE(s.params.pushProgress, nullptr);
    EXPECT_NE(s.params.popProgress, nullptr);
    EXPECT_NE(s.params.progress, nullptr);
    EXPECT_NE(s.params.isCancelRequested, nullptr);
    // Temporary files are kept unless removal is switched on, which is why the later removal test
    // switches it on explicitly.
    EXPECT_FALSE(s.autoRemoveTempFiles);
    EXPECT_STREQ(s.params.title, "START OF PARAMETERS:");
    // The default progress callback returns true and the cancel check returns false, so a run with
    // the defaults goes on and is never cancelled.
    EXPECT_TRUE(s.params.progress(1, 2));
    EXPECT_FALSE(s.params.isCancelRequested());

    ASSERT_TRUE(s.makeFileNames(*zoneWithMethod(8), "Z1", "Zone"));
    s.remarks = "r";
    // The copy constructor and copy assignment are both checked, since each has to carry the texts
    // and the parameter block.
    const GsLibStrings copy(s);
    GsLibStrings assigned;
    assigned = s;
    // The cast gives both pointers one type so they fit in one initializer list.
    for (const GsLibStrings* c : {&copy, static_cast<const GsLibStrings*>(&assigned)}) {
        EXPECT_EQ(c->zoneText, s.zoneText);
        EXPECT_EQ(c->program, s.program);
        EXPECT_EQ(c->commandLine, s.commandLine);
        EXPECT_EQ(c->parFile, s.parFile);
        EXPECT_EQ(c->remarks, "r");
        EXPECT_EQ(c->params.datafl, s.params.datafl);
    }
}

// ---- file names ----

TEST(GsLibStrings, FileNamesOfASgsimRun) {
    GsLibStrings s;
    ASSERT_TRUE(s.makeFileNames(*zoneWithMethod(8), "Z1", "Zone 1"));
    const Qmk::Geostat::GsLibParams& p = s.params;
    // Each name is the method prefix, the zone name and a role suffix, joined by underscores.
    EXPECT_EQ(p.datafl, "Sgsim_Z1_well.dat");
    EXPECT_EQ(p.outfl, "Sgsim_Z1_result.out");
    EXPECT_EQ(s.parFile, "Sgsim_Z1.par");
    EXPECT_EQ(p.dbgfl, "Sgsim_Z1.dbg");
    EXPECT_EQ(p.transfl, "Sgsim_Z1.trn");
    EXPECT_EQ(p.smthfl, "Sgsim_Z1_distr.dat");
    EXPECT_EQ(p.keyoutfl, "Sgsim_Z1_keyout.dat");
    // Inputs this method does not use are given the literal name "nofile", not an empty string.
    for (const std::string* f : {&p.secfl, &p.lvafl, &p.lvccfl, &p.btfl, &p.cutfl, &p.bcvfl}) EXPECT_EQ(*f, "nofile");
    EXPECT_TRUE(p.lvaFiles.empty());
    EXPECT_EQ(s.program, "sgsim.exe");
    EXPECT_EQ(s.commandLine, "sgsim.exe Sgsim_Z1.par");

    // After clearing, the well file name is "NOT_EXISTING", not "nofile".
    s.clearWellFileName();
    EXPECT_EQ(s.params.datafl, "NOT_EXISTING");
}

TEST(GsLibStrings, FileNamesOfOtherMethodsAndNames) {
    GsLibStrings kt3d;
    ASSERT_TRUE(kt3d.makeFileNames(*zoneWithMethod(16), "Z1", "z"));
    // Kt3d names its secondary input with a "_cond" suffix when there is no secondary property.
    EXPECT_EQ(kt3d.params.secfl, "Kt3d_Z1_cond.dat");
    EXPECT_EQ(kt3d.program, "kt3d.exe");

    shared::Ptr<Interpolate3Style> cokriging = zoneWithMethod(16);
    cokriging->getKriging().useSecProperty(true);
    // The same object is named again; switching on the secondary property changes the suffix to
    // "_cokriging", so each call resets the names from the zone's current settings.
    ASSERT_TRUE(kt3d.makeFileNames(*cokriging, "Z1", "z"));
    EXPECT_EQ(kt3d.params.secfl, "Kt3d_Z1_cokriging.dat");

    // The name becomes a variable-like text and the base keeps its first 20 characters.
    GsLibStrings longName;
    ASSERT_TRUE(longName.makeFileNames(*zoneWithMethod(8), "../Zone A with a long name", "z"));
    // The dots, slash and spaces of "../Zone A with a long name" each become "_", and "Sgsim_"
    // plus that text is cut to 20 characters, which gives "Sgsim____Zone_A_with".
    EXPECT_EQ(longName.parFile, "Sgsim____Zone_A_with.par");
    EXPECT_EQ(longName.params.datafl, "Sgsim____Zone_A_with_well.dat");

    // A method without engine changes nothing but the zone text.
    GsLibStrings none;
    ASSERT_TRUE(none.makeFileNames(*zoneWithMethod(8), "Z1", "z"));
    const GsLibStrings before(none);
    // Method 12 has no engine: the call returns false and leaves program, parameter file and data
    // file as the earlier Sgsim run set them.
    EXPECT_FALSE(none.makeFileNames(*zoneWithMethod(12), "Other", "Zone 2"));
    EXPECT_EQ(none.zoneText, "\n(For zone: Zone 2)");
    EXPECT_EQ(none.program, before.program);
    EXPECT_EQ(none.parFile, before.parFile);
    EXPECT_EQ(none.params.datafl, before.params.datafl);
}

TEST(GsLibStrings, SharedAzimuthPropertyGivesOneFlaggedFile) {
    shared::Ptr<Interpolate3Style> zone = zoneWithMethod(10);
    for (int code : {0, 1}) {
        // Facies 0 and 1 get the same property tag 7 for their locally varying azimuth, so they
        // can share one file.
        DsVariogram& v = faciesInUse(*zone, code).getVariogram();
        v.setLvaMode(mathEnums::INPUT_PROPERTY);
        v.setLvaPropertyTag(KidTag(7));
    }
    faciesInUse(*zone, 2);  // neither tag nor correction
    GsLibStrings s;
    ASSERT_TRUE(s.makeFileNames(*zone, "Z1", "z"));
    // These settings make method 10 pick the sisim_brenmor program, not a plain one.
    EXPECT_EQ(s.program, "sisim_brenmor.exe");
    // Facies 1 reuses the file named after facies 0, the first facies with tag 7, and facies 2,
    // which has no tag, gets "nofile".
    EXPECT_EQ(s.params.lvaFiles,
              (std::vector<std::string>{"Sisim_Z1_facies0_lva.dat", "Sisim_Z1_facies0_lva.dat", "nofile"}));
    // Only the first facies to use a shared file is flagged to write it, so the file is written
    // once.
    EXPECT_EQ(s.params.lvaWrite, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(s.params.lvccFiles, (std::vector<std::string>{"nofile", "nofile", "nofile"}));
    EXPECT_EQ(s.params.lvccWrite, (std::vector<bool>{false, false, false}));
}

TEST(GsLibStrings, FaciesNotInUseLeaveTheSharedFileToTheFirstInUse) {
    shared::Ptr<Interpolate3Style> zone = zoneWithMethod(10);
    // Left at fraction 0, so it is not in use even though its settings match the used facies.
    Interpolate3Style& unused = *zone->getByFaciesCode(0, true);  // fraction 0: not in use
    Interpolate3Style& used = faciesInUse(*zone, 1);
    for (Interpolate3Style* f : {&unused, &used}) {
        f->getVariogram().setLvaMode(mathEnums::INPUT_PROPERTY);
        f->getVariogram().setLvaPropertyTag(KidTag(7));
        f->getKriging().useSecProperty(true);
        f->getKriging().setCorrCoeffMode(mathEnums::INPUT_SURFACE);
        f->getKriging().setLVCCSurfaceTag(UniqueTag(1, 2));
    }
    GsLibStrings s;
    ASSERT_TRUE(s.makeFileNames(*zone, "Z1", "z"));
    // The file is named after facies 1, the first facies in use, and the unused facies 0 gets
    // "nofile" in both lists.
    EXPECT_EQ(s.params.lvaFiles, (std::vector<std::string>{"nofile", "Sisim_Z1_facies1_lva.dat"}));
    EXPECT_EQ(s.params.lvaWrite, (std::vector<bool>{false, true}));
    EXPECT_EQ(s.params.lvccFiles, (std::vector<std::string>{"nofile", "Sisim_Z1_facies1_lvcc.dat"}));
    EXPECT_EQ(s.params.lvccWrite, (std::vector<bool>{false, true}));
}

TEST(GsLibStrings, RemoveTempFilesDeletesFlaggedRunFilesAndKeepsTheBivariateFile) {
    // The work folder gives the run files a place of their own in the tests' folder.
    WorkFolder folder;
    GsLibStrings s;
    Qmk::Geostat::GsLibParams& p = s.params;
    p.datafl = folder.file("well.dat");
    s.parFile = folder.file("run.par").c_str();
    p.outfl = folder.file("result.out");
    p.btfl = folder.file("sec_bt.dat");
    p.secfl = "nofile";
    // The same file appears twice but is flagged once, and the third is not flagged, so only the
    // flag decides what is removed.
    p.lvaFiles = {folder.file("f0_lva.dat"), folder.file("f0_lva.dat"), folder.file("f2_lva.dat")};
    p.lvaWrite = {true, false, false};
    // Writes only the files that should exist; the result file is left out on purpose.
    for (const std::string& f : {p.datafl, s.parFile.str(), p.btfl, p.lvaFiles[0], p.lvaFiles[2]})
        std::ofstream(f) << "x";
    // Removal skips a missing file and goes on with the rest.
    s.removeTempFiles();  // the result file does not exist: skipped
    EXPECT_FALSE(std::filesystem::exists(p.datafl));
    EXPECT_FALSE(std::filesystem::exists(s.parFile.str()));
    EXPECT_FALSE(std::filesystem::exists(p.lvaFiles[0]));
    EXPECT_TRUE(std::filesystem::exists(p.lvaFiles[2]));  // not flagged
    // The bivariate file is not among the removed files.
    EXPECT_TRUE(std::filesystem::exists(p.btfl));

    // With the switch on the object removes its files when it goes.
    std::ofstream(p.datafl) << "x";
    {
        // The copy owns its own switch; when it is destroyed at the closing brace it removes the
        // data file, even though the source object's switch is off.
        GsLibStrings owner(s);
        owner.setAutoRemoveTempFiles(true);
    }
    EXPECT_FALSE(std::filesystem::exists(p.datafl));
}

// ---- search, variogram, transform ----

GsLibStrings gridOf1000x500x16() {
    // Builds a parameter block for a 100 by 50 by 8 grid with cells of 10, 10 and 2, that is, an
    // extent of 1000 by 500 by 16, with no zone or grid object needed.
    GsLibStrings s;
    s.params.nx = 100;
    s.params.xinc = 10.0;
    s.params.ny = 50;
    s.params.yinc = 10.0;
    s.params.nz = 8;
    s.params.zinc = 2.0;
    return s;
}

TEST(GsLibStrings, SearchRadiiShrinkToTheGridOnlyWhenLargerEverywhere) {
    shared::Ptr<Interpolate3Style> zone = zoneWithMethod(8);
    zone->getExpert().getSearchRadiusFactor().set(1.0);
    GsLibStrings s = gridOf1000x500x16();
    // Factor 1 with radii of 5000, 5000 and 100, each larger than the grid, takes the first
    // branch: all radii are shrunk to the grid.
    s.initializeSearchRadius(*zone, Vertex3(5000.0, 5000.0, 100.0), 30.0, -5.0);
    // The horizontal radius becomes the grid's horizontal diagonal: the square root of 1000
    // squared plus 500 squared is 1118.034.
    EXPECT_NEAR(s.params.radius, 1118.034, 1e-3);
    EXPECT_NEAR(s.params.radius1, 1118.034, 1e-3);
    EXPECT_NEAR(s.params.radius2, 22.3607, 1e-4);
    EXPECT_EQ(s.params.sang1, 30.0);
    EXPECT_EQ(s.params.sang2, -5.0);
    EXPECT_EQ(s.params.sang3, 0.0);

    // 500 is below the 1118 diagonal, so the radii are not all larger than the grid and are kept
    // as given.
    s.initializeSearchRadius(*zone, Vertex3(500.0, 500.0, 10.0), 0.0, 0.0);
    EXPECT_EQ(s.params.radius, 500.0);
    EXPECT_EQ(s.params.radius2, 10.0);

    zone->getExpert().getSearchRadiusFactor().set(2.0);
    // The factor of 2 is applied to the given radius: 400 times 2 gives 800.
    s.initializeSearchRadius(*zone, Vertex3(500.0, 400.0, 10.0), 0.0, 0.0);
    EXPECT_EQ(s.params.radius1, 800.0);  // scaled, not shrunk

    // The fast methods 27 and 28 never shrink the radii, even when they are larger than the grid.
    for (int grf : {27, 28}) {
        s.initializeSearchRadius(*zoneWithMethod(grf), Vertex3(5000.0, 5000.0, 100.0), 0.0, 0.0);
        EXPECT_EQ(s.params.radius, 5000.0);
        EXPECT_EQ(s.params.radius2, 100.0);
    }
}

TEST(GsLibStrings, VariogramFromTheSettings) {
    shared::Ptr<Interpolate3Style> zone = zoneWithMethod(8);
    DsVariogram& v = zone->getVariogram();
    v.setType(mathEnums::VARFUNC_SPHERICAL);
    v.getNugget().set(0.2);
    v.setRange(Vertex3(800.0, 400.0, 20.0));
    v.getAzimuth().set(40.0);
    v.getDip().set(-3.0);
    GsLibStrings s;
    s.params.rotation = Angle::fromDegrees(15.0, Angle::MATH);
    // The default object holds a 15 degree rotation, which the angle check below depends on.
    ASSERT_TRUE(s.initializeVariogram(*zone));
    const Qmk::Geostat::GsLibVariogram& g = s.params.variogram;
    EXPECT_EQ(g.nst, 1);
    EXPECT_DOUBLE_EQ(g.c0, 0.2);
    // The single structure's contribution is 1 minus the nugget: 1 - 0.2 = 0.8.
    EXPECT_DOUBLE_EQ(g.cc[0], 0.8);
    EXPECT_EQ(g.it[0], 1);
    EXPECT_EQ(g.a_hmax[0], 800.0);
    EXPECT_EQ(g.a_hmin[0], 400.0);
    EXPECT_EQ(g.a_vert[0], 20.0);
    // The azimuth of 40 plus the grid rotation of 15 gives 55.
    EXPECT_NEAR(g.ang1[0], 55.0, 1e-9);  // azimuth + grid rotation
    EXPECT_EQ(g.ang2[0], -3.0);
    EXPECT_TRUE(s.remarks.IsEmpty());

    // Without explicit radii and angles, the search angle is taken from the variogram set up just
    // before, so the order of these calls matters.
    s.initializeSearchRadius(*zone);
    EXPECT_NEAR(s.params.sang1, 55.0, 1e-9);

    // Kriging, and the real-coordinate search of the fast methods, take the azimuth alone.
    zone->setMethod(method(6));
    // Kriging under method 6 leaves the grid rotation out and keeps 40.
    s.initializeVariogram(*zone);
    EXPECT_EQ(s.params.variogram.ang1[0], 40.0);
    zone->setMethod(method(27));
    zone->getExpert().useXYZ(true);
    // Method 27 with useXYZ searches in real coordinates, so the angle stays 40; without useXYZ
    // the rotation is added and gives 55 again.
    s.initializeVariogram(*zone);
    EXPECT_EQ(s.params.variogram.ang1[0], 40.0);
    zone->getExpert().useXYZ(false);
    s.initializeVariogram(*zone);
    EXPECT_NEAR(s.params.variogram.ang1[0], 55.0, 1e-9);

    // A stored average of the locally varying azimuth is taken as it is.
    zone->setMethod(method(8));
    v.setLvaMode(mathEnums::INPUT_PROPERTY);
    v.setAverageLvaAzimuth(12.5);
    // The stored average of 12.5 is used as it is, with no grid rotation added.
    s.initializeVariogram(*zone);
    EXPECT_EQ(s.params.variogram.ang1[0], 12.5);
}

// A non-finite variogram setting was written as "nan" or "inf" into the parameter file, which the programs
// refuse; the set-up now refuses it, naming the setting, and leaves the block as it was.
TEST(GsLibStrings, NonFiniteVariogramSettingIsRefusedAtSetUp) {
    struct NonFiniteCase {
        const char* setting;
        std::function<void(DsVariogram&, double)> set;
    };
    // Each case names the setting as the error text spells it, and a setter that puts the bad
    // value into just that field.
    const NonFiniteCase cases[] = {
        {"major range", [](DsVariogram& v, double x) { v.setRange(Vertex3(x, 400.0, 20.0)); }},
        {"minor range", [](DsVariogram& v, double x) { v.setRange(Vertex3(800.0, x, 20.0)); }},
        {"vertical range", [](DsVariogram& v, double x) { v.setRange(Vertex3(800.0, 400.0, x)); }},
        {"nugget", [](DsVariogram& v, double x) { v.getNugget().set(x); }},
        {"azimuth", [](DsVariogram& v, double x) { v.getAzimuth().set(x); }},
        {"dip", [](DsVariogram& v, double x) { v.getDip().set(x); }},
    };
    for (const NonFiniteCase& c : cases)
        for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
            const std::string label = std::string(c.setting) + " " + std::to_string(bad);
            // The zone's own variogram, and a facies' under indicator simulation.
            shared::Ptr<Interpolate3Style> zone = zoneWithMethod(8);
            c.set(zone->getVariogram(), bad);
            shared::Ptr<Interpolate3Style> facies = zoneWithMethod(10);
            faciesInUse(*facies, 1);
            c.set(faciesInUse(*facies, 2).getVariogram(), bad);

            // The recording sink is made the current one only while scoped is alive, that is, for
            // one loop pass.
            ms::RecordingSink sink;
            ms::ScopedSink scoped(sink);
            GsLibStrings s;
            s.zoneText = "\n(For zone: Z1)";
            EXPECT_FALSE(s.initializeVariogram(*zone)) << label;
            // After the refusal the variogram equals a default-built one, so no partial value is
            // left in the block.
            EXPECT_EQ(s.params.variogram, Qmk::Geostat::GsLibVariogram()) << label;
            // Facies 1 is in use with good settings, and facies 2 is in use with the bad one, so
            // the failure must come from facies 2.
            EXPECT_FALSE(s.initializeGlobalPdf(*facies, IntVector{1, 2}, FloatVector{0.5f, 0.5f}, false)) << label;
            EXPECT_TRUE(s.params.variograms.empty()) << label;
            const std::vector<ms::RecordingSink::Event> events = sink.events();
            // Exactly two events: one error for the zone's variogram and one for facies 2.
            ASSERT_EQ(events.size(), 2u) << label;
            EXPECT_EQ(events[0].kind, "error");
            EXPECT_EQ(events[0].text.rfind(std::string("The variogram ") + c.setting + " is not a finite number", 0),
                      0u)
                << events[0].text;
            EXPECT_NE(events[0].text.find("(For zone: Z1)"), std::string::npos) << events[0].text;
            // The facies message names the facies code after the setting, before "is not".
            EXPECT_EQ(events[1].text.rfind(std::string("The variogram ") + c.setting + " of facies 2 is not", 0), 0u)
                << events[1].text;
        }
}

TEST(GsLibStrings, GaussianVariogramRemarks) {
    struct Case {
        int method;
        double nugget;
        const char* remark;
    };
    // Method 8 gives a remark only with zero nugget, method 17 gives one at any nugget, and method
    // 8 with a nugget of 0.1 gives no remark at all.
    for (const Case& c : {Case{8, 0.0, "- Using zero nugget and Gaussian variogram.\n"},
                          Case{17, 0.1, "- Using a Gaussian variogram.\n"}, Case{8, 0.1, ""}}) {
        shared::Ptr<Interpolate3Style> zone = zoneWithMethod(c.method);
        zone->getVariogram().setType(mathEnums::VARFUNC_GAUSSIAN);
        zone->getVariogram().getNugget().set(c.nugget);
        GsLibStrings s;
        s.initializeVariogram(*zone);
        EXPECT_EQ(s.remarks, c.remark) << c.method << " " << c.nugget;
        // A Gaussian variogram is written as type 3 in every case.
        EXPECT_EQ(s.params.variogram.it[0], 3);
    }
}

TEST(GsLibStrings, TransformSwitchesAndTails) {
    // Random-field simulation leaves the normal-score transform to the engine unless asked otherwise.
    shared::Ptr<Interpolate3Style> zone = zoneWithMethod(28);
    GsLibStrings s;
    // By default method 28 gets transform switch 1, the tails as passed, no smoothing, and columns
    // 1 and 2.
    s.initializeTransfTails(*zone, -2.0, 9.0);
    EXPECT_EQ(s.params.itrans, 1);
    EXPECT_EQ(s.params.tailMin, -2.0);
    EXPECT_EQ(s.params.tailMax, 9.0);
    EXPECT_EQ(s.params.ismooth, 0);
    EXPECT_EQ(s.params.icolvr, 1);
    EXPECT_EQ(s.params.icolwt, 2);

    // The normal-score switch sets the transform to 0; it is switched off again so the next step
    // starts from the default.
    zone->doNormalScore(true);
    s.initializeTransfTails(*zone, -2.0, 9.0);
    EXPECT_EQ(s.params.itrans, 0);
    zone->doNormalScore(false);

    // A specified general distribution replaces the given tails with plus and minus 1e21 and
    // switches smoothing on.
    zone->setDistrType(InterpolateStyle::DISTR_SPECIFIED_GENERAL);
    s.initializeTransfTails(*zone, -2.0, 9.0);
    EXPECT_EQ(s.params.itrans, 0);
    EXPECT_EQ(s.params.tailMin, -1e21);
    EXPECT_EQ(s.params.tailMax, 1e21);
    EXPECT_EQ(s.params.ismooth, 1);

    // The bivariate transform sets the switch to 2 and swaps the two column numbers.
    zone->useBT(true);
    s.initializeTransfTails(*zone, -2.0, 9.0);
    EXPECT_EQ(s.params.itrans, 2);
    EXPECT_EQ(s.params.ismooth, 1);
    EXPECT_EQ(s.params.icolvr, 2);
    EXPECT_EQ(s.params.icolwt, 1);
}

TEST(GsLibStrings, BivariateCutsFromTheCrossPlotAxis) {
    shared::Ptr<Interpolate3Style> zone = zoneWithMethod(8);
    zone->useBT(true);
    zone->setBTDistrType(InterpolateStyle::DISTR_CROSSPLOT);
    shared::Ptr<CrossPlot> plot = CrossPlot::create();
    // The three cuts go on axis 0, which the test shows to be the x axis.
    plot->setCuts(0, {1.0, 2.0, 3.0});
    zone->getDistribution().setCrossPlot(plot.get());
    GsLibStrings s;
    // Secondary data on y is the default, so no cuts are found and the default class count of 10
    // is used.
    s.initializeBT(*zone);  // secondary on y: no cuts there
    EXPECT_EQ(s.params.cutsFromFile, 0);
    EXPECT_EQ(s.params.ncuts, 10);
    ASSERT_TRUE(s.makeFileNames(*zone, "Z1", "z"));
    EXPECT_EQ(s.params.cutfl, "nofile");
    EXPECT_EQ(s.params.btfl, "Sgsim_Z1_sec_bt.dat");

    // With the secondary data on x, the three cuts on axis 0 are used and are read from a ".cut"
    // file.
    zone->getDistribution().setSecondaryOnX(true);
    s.initializeBT(*zone);
    EXPECT_EQ(s.params.cutsFromFile, 1);
    EXPECT_EQ(s.params.ncuts, 3);
    ASSERT_TRUE(s.makeFileNames(*zone, "Z1", "z"));
    EXPECT_EQ(s.params.cutfl, "Sgsim_Z1_distr.cut");
}

// A zone that does not use the bivariate transform still writes its number of classes on the partner's line: a
// number the programs would refuse there goes out as the default; one they read goes out as it is.
TEST(GsLibStrings, AnUnusedClassCountIsWrittenAsTheProgramsReadIt) {
    shared::Ptr<Interpolate3Style> zone = zoneWithMethod(8);
    GsLibStrings s;
    // Both the very large count and the negative one go out as the default 10, while 50 goes out
    // as it is.
    for (const auto& [classes, written] : {std::pair{2040000000, 10}, std::pair{-5, 10}, std::pair{50, 50}}) {
        zone->getDistribution().setNoClasses(classes);
        EXPECT_TRUE(s.initializeBT(*zone)) << classes;
        EXPECT_EQ(s.params.ncuts, written) << classes;
        EXPECT_EQ(s.params.cutsFromFile, 0);
    }
}

// ---- kriging and categories ----

TEST(GsLibStrings, KrigingTypeAndCorrelationCoefficient) {
    // Captures the log messages sent while this test runs, so the warning about the coefficient
    // can be checked.
    LogSink sink;
    ms::ScopedSink scoped(sink);
    shared::Ptr<Interpolate3Style> zone = zoneWithMethod(16);
    // An out-of-range coefficient is kept as it is, with only a log line that gives the value.
    zone->getKriging().getCorrCoeff().set(1.5);
    zone->getKriging().getVarianceReduction().set(0.6);
    GsLibStrings s;
    s.initializeKriging(*zone);
    EXPECT_EQ(s.params.rho, 1.5);
    EXPECT_EQ(sink.logs,
              (std::vector<std::string>{"Kriging correlation coefficient value should be between -1 and 1 (1.5)"}));
    // Before any kriging type is set, the type is 0.
    EXPECT_EQ(s.params.ktype, 0);
    EXPECT_EQ(s.params.itrt, 0);
    EXPECT_EQ(s.params.varred, 0.6);

    zone->getKriging().setKrigingType(DsKriging::ORDINARY);
    s.initializeKriging(*zone);
    EXPECT_EQ(s.params.ktype, 1);

    zone->getKriging().useSecProperty(true);
    zone->getKriging().setCokrigingType(DsKriging::COLC);
    s.initializeKriging(*zone);
    EXPECT_EQ(s.params.ktype, 4);

    // Under method 8 a secondary property with LVM gives type 2.
    shared::Ptr<Interpolate3Style> lvm = zoneWithMethod(8);
    lvm->getKriging().useSecProperty(true);
    lvm->getKriging().setCokrigingType(DsKriging::LVM);
    s.initializeKriging(*lvm);
    EXPECT_EQ(s.params.ktype, 2);

    // The fast methods force the variance reduction to 1.0, whatever the zone holds.
    for (int grf : {27, 28}) {
        s.initializeKriging(*zoneWithMethod(grf));
        EXPECT_EQ(s.params.varred, 1.0);
    }
}

TEST(GsLibStrings, EqualProportionsAndCategoryRange) {
    shared::Ptr<Interpolate3Style> zone = zoneWithMethod(10);
    GsLibStrings s;
    // With equal proportions asked for, each of the three codes gets 1/3 and the given fractions
    // are ignored.
    ASSERT_TRUE(s.initializeGlobalPdf(*zone, IntVector{0, 2, 5}, FloatVector{0.2f, 0.3f, 0.5f}, true));
    EXPECT_EQ(s.params.globalPdf, (std::vector<float>{1.0f / 3, 1.0f / 3, 1.0f / 3}));
    EXPECT_EQ(s.params.categories, (std::vector<int>{0, 2, 5}));
    EXPECT_EQ(s.params.ivtype, 0);
    EXPECT_EQ(s.params.ncat, 3);
    EXPECT_EQ(s.params.catMin, 0);
    EXPECT_EQ(s.params.catMax, 5);
    EXPECT_EQ(s.params.mik, 0);

    // The codes are kept in the given order, while the range is still 1 to 4.
    ASSERT_TRUE(s.initializeGlobalPdf(*zone, IntVector{4, 1}, FloatVector{0.7f, 0.3f}, false));
    EXPECT_EQ(s.params.globalPdf, (std::vector<float>{0.7f, 0.3f}));
    EXPECT_EQ(s.params.catMin, 1);
    EXPECT_EQ(s.params.catMax, 4);

    // No codes: nothing to take the range of.
    ASSERT_TRUE(s.initializeGlobalPdf(*zone, IntVector{}, FloatVector{}, true));
    EXPECT_EQ(s.params.ncat, 0);
    EXPECT_EQ(s.params.catMin, 0);
    EXPECT_EQ(s.params.catMax, 0);
    EXPECT_TRUE(s.params.globalPdf.empty());
}

TEST(GsLibStrings, PerFaciesVariogramsAndTheirSearch) {
    shared::Ptr<Interpolate3Style> zone = zoneWithMethod(10);
    zone->getExpert().getSearchRadiusFactor().set(1.0);
    struct Facies {
        int code;
        Vertex3 range;
        double azimuth, dip;
        bool inUse;
    };
    // Facies 2 has the largest ranges but is not in use, so it must not drive the search.
    const Facies facies[] = {{0, {300.0, 100.0, 8.0}, 10.0, -1.0, true},
                             {1, {500.0, 200.0, 8.0}, 20.0, -2.0, true},  // longest; ties on vertical with 0
                             {2, {900.0, 900.0, 50.0}, 30.0, -3.0, false}};
    for (const Facies& f : facies) {
        Interpolate3Style& child = f.inUse ? faciesInUse(*zone, f.code) : *zone->getByFaciesCode(f.code, true);
        child.getVariogram().setRange(f.range);
        child.getVariogram().getAzimuth().set(f.azimuth);
        child.getVariogram().getDip().set(f.dip);
        child.getVariogram().getNugget().set(0.1 * (f.code + 1));
    }
    GsLibStrings s = gridOf1000x500x16();
    // Making the grid 200 deep keeps the grid from shrinking the vertical search radius.
    s.params.nz = 100;  // the grid does not limit the search
    ASSERT_TRUE(s.initializeGlobalPdf(*zone, IntVector{0, 1}, FloatVector{0.5f, 0.5f}, false));
    // The list has one entry per facies child, including the one not in use.
    ASSERT_EQ(s.params.variograms.size(), 3u);
    EXPECT_DOUBLE_EQ(s.params.variograms[1].c0, 0.2);
    EXPECT_EQ(s.params.variograms[1].a_hmax[0], 500.0);
    EXPECT_EQ(s.params.variograms[2], Qmk::Geostat::GsLibVariogram());  // not in use
    // The search angle and radii come from facies 1, which has the longest range, while the
    // vertical dip of -1 comes from facies 0, with which it ties on vertical range.
    EXPECT_EQ(s.params.sang1, 20.0);
    EXPECT_EQ(s.params.sang2, -1.0);
    EXPECT_EQ(s.params.radius, 500.0);
    EXPECT_EQ(s.params.radius1, 200.0);
    EXPECT_EQ(s.params.radius2, 8.0);
}

TEST(GsLibStrings, SisimCorrelationPerFacies) {
    shared::Ptr<Interpolate3Style> zone = zoneWithMethod(10);
    // Facies styles of cokriging run a kriging-family method of their own.
    Interpolate3Style& colc = faciesInUse(*zone, 0);
    colc.setMethod(method(8));
    colc.getKriging().useSecProperty(true);
    colc.getKriging().setCokrigingType(DsKriging::COLC);
    colc.getKriging().getCorrCoeff().set(0.7);
    Interpolate3Style& lvm = faciesInUse(*zone, 1);
    lvm.setMethod(method(8));
    lvm.getKriging().useSecProperty(true);
    lvm.getKriging().setCokrigingType(DsKriging::LVM);
    GsLibStrings s;
    ASSERT_TRUE(zone->usingBrenmorSISim());
    s.initializeSisim(*zone);
    // The COLC facies gives its coefficient of 0.7, and the LVM facies gets -9999.0.
    EXPECT_EQ(s.params.rhos, (std::vector<double>{0.7, -9999.0}));
    EXPECT_EQ(s.params.ktype, 0);

    // Without such facies the zone does not use the brenmor program, so no coefficients are listed
    // and the kriging type comes from the zone itself.
    shared::Ptr<Interpolate3Style> standard = zoneWithMethod(10);
    faciesInUse(*standard, 0);
    standard->getKriging().setKrigingType(DsKriging::ORDINARY);
    s.initializeSisim(*standard);
    EXPECT_TRUE(s.params.rhos.empty());
    EXPECT_EQ(s.params.ktype, 1);
}

}  // namespace
