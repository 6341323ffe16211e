// The kriging, indicator kriging and simulation drivers on one zone: which route a run takes (in process with or without
// the engine marker, or the programs in <build>/GsLib), which files it leaves, what its failures report, and
// the fast collocated cokriging re-run. The engines are called through their interfaces only; the tests rely
// on no exact kriged value near a search edge.
#include "celloria/dataanalysis/DTLogarithmic.h"
#include "celloria/dataanalysis/DTNormalScore.h"
#include "celloria/dataanalysis/DanZoneStyle.h"
#include "celloria/geostat/GeoEASKit.h"
#include "celloria/geostat/Ik3DAlg.h"
#include "celloria/geostat/Kt3DAlg.h"
#include "celloria/geostat/PropertyData.h"
#include "celloria/geostat/SgSimAlg.h"
#include "celloria/geostat/SiSimAlg.h"
#include "celloria/modelling/DsKriging.h"
#include "celloria/modelling/DsTrend.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/modelling/PropInterpAlg.h"
#include "celloria/modelling/PropModAlgRegistry.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "host/geostat/GeostatEngine.h"
#include "host/geometry/AngleAverager.h"
#include "host/grid3d/DefGrid3.h"
#include "host/shapes/CrossPlot.h"
#include "host/shapes/Function2.h"
#include "host/math/Random.h"
#include "host/math/StatsLib.h"
#include "host/math/Undef.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/util/ApplicationFolder.h"
#include "host/util/RecordingSink.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/fixtures/ScopedProcessState.h"
#include "tests/fixtures/WorkFolder.h"
#include "tests/modelling/AlgTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

// The sparse-data question of the Gaussian simulation driver, asked without a run.
struct SimDriversTestAccess {
    // Forwards the count as the number of defined values found in the upscaled cells. True means
    // the run may go on, either because no question was needed or because the scripted answer
    // accepted it.
    static bool acceptSparse(const SgSimAlg& alg, const Interpolate3Style& settings, int count) {
        return alg.acceptSparseNoPointsInUpscCells(settings, count);
    }
};

namespace {

// The grid the fixtures build is 6 x 5 x 6, so 180 cells with 30 per layer, each addressed as (i,
// j, k).
const Index3 kDrvCells(6, 5, 6);
// The zone spans layers 1 to 4 inclusive, so a run covers at most 4 x 30 = 120 cells before the
// mask and the cell without volume are taken out.
constexpr int kDrvTop = 1, kDrvBase = 4;
// The grid fixture builds this cell without volume. It lies inside the zone (layer 2) and inside
// the mask, so isRunCell has to exclude it explicitly.
const Index3 kDrvNoVolume(5, 4, 2);
// Column (0, 4) is undefined in the mask in all six layers, 6 cells in all. None of the five data
// lies in it.
const Index2 kDrvOutsideColumn(0, 4);
// Every output cell starts at this value, so a cell a run never wrote can be told apart from one
// it did.
constexpr float kDrvBefore = 42.0f;

struct DrvDatum {
    Index3 cell;
    float value;
};
// All five data lie in layers 1..4 and outside column (0, 4), so each counts as a datum of the
// zone. Their mean is (0.25 + 1.75 - 0.5 + 1.0 + 2.5) / 5 = 1.0.
const std::vector<DrvDatum> kDrvData = {{Index3(1, 1, 2), 0.25f},
                                        {Index3(4, 3, 4), 1.75f},
                                        {Index3(2, 0, 1), -0.5f},
                                        {Index3(3, 2, 3), 1.0f},
                                        {Index3(5, 0, 4), 2.5f}};

// External points the application folder at the build folder, where the programs are found. Marker
// uses an empty folder holding only the marker file. NoMarker uses an empty folder without it.
enum class DrvRoute { External, Marker, NoMarker };

// One zone (layers 1..4) of a 6x5x6 grid with a cell without volume and a column outside the mask, five data
// cells, and the application folder of the route: the build folder (programs), or a folder with or without the
// engine marker.
struct DriverRun {
    // The current folder and the application folder are set before the geostat answer is reset and
    // before any algorithm exists, so each route is decided from this run's folders. With withData
    // false the old property gets no data and the wells get an empty cell list.
    explicit DriverRun(DrvRoute route, bool withData = true) {
        original = fs::current_path();
        // Anything the drivers write relative to the current folder lands in the work folder,
        // which the re-run tests later expect to stay empty.
        fs::current_path(work.path());
        if (route == DrvRoute::External) {
            sys::setApplicationFolder(CString(BUILD_DIR));
        } else {
            sys::setApplicationFolder(CString(app.path().string().c_str()));
            // The marker is an empty file; only its presence in the application folder counts.
            if (route == DrvRoute::Marker) std::ofstream(app.file("use_geostat_dll.lock")) << "";
        }
        // The reset happens here and again in the destructor, so the answer one test settled on
        // never reaches the next.
        BasePropModAlg::resetGeostatDllAnswerForTesting();
        // Run folders are created under this temp folder, which runFolders lists.
        GeoEASKit::setTempDir(CString(temp.path().string().c_str()));
        std::vector<Index3> cells;
        for (int n = 0; n < mask->getNoCells(); ++n) {
            const Index3 c = mask->getCellFromCellIndex(n);
            // Defines every cell except the outside column in all six layers, so
            // mask->getNoDefCells() is 180 - 6 = 174. The loop also presets every output cell to
            // 42.
            mask->setCellDefAt(n, !(c.i == kDrvOutsideColumn.i && c.j == kDrvOutsideColumn.j));
            output->setFloatAt(n, kDrvBefore);
        }
        if (withData) {
            for (const DrvDatum& d : kDrvData) {
                old->setFloatAt(d.cell, d.value);
                cells.push_back(d.cell);
            }
        }
        // The cells are passed as a single list. Without data that list is empty.
        wells = algtest::makeWells({cells});
        // Method 16 is the default here. Tests that need another method set it themselves or pass
        // it to runKt3d.
        style->setMethod(geoEnums::GlobalInterpType(16));
        // With cells of 10 x 20 x 2 the grid spans 60 x 100 x 12. These ranges therefore reach
        // across the whole area laterally and about ten layers vertically.
        style->getVariogram().setRange(Vertex3(200.0, 150.0, 20.0));
        style->getKriging().setKrigingType(DsKriging::ORDINARY);
    }
    // Restores every process-wide setting the constructor changed: the current folder, the temp
    // folder, the application folder, the geostat answer and the engine hooks.
    ~DriverRun() {
        fs::current_path(original);
        GeoEASKit::setTempDir(CString());
        sys::setApplicationFolder(CString());
        BasePropModAlg::resetGeostatDllAnswerForTesting();
        // Clearing the hooks makes lastCall in the next test report only that test's calls.
        Qmk::Geostat::engineHooks::clear();
    }

    // Wires an algorithm to the fixture's grid, mask, properties and wells on layers 1..4. When
    // out is given, such as an integer property, it replaces the float output. The zone's third
    // argument stays false here; SgSimRun's own bind may pass true.
    void bind(BasePropModAlg& alg, Property* out = nullptr) {
        alg.setPillarGrid(grid.get(), mask.get());
        alg.setNewProperty(out ? out : output.get());
        alg.setOldProperty(old.get());
        alg.setLogsInCells(wells.get());
        alg.setZone(kDrvTop, kDrvBase, false);
        alg.setZoneName("Z");
        alg.setExtZoneName("Z");
    }
    // The zone's grid with other cell sizes.
    void useCellSize(const Vertex3& size) {
        // Rebuilds only the grid. The mask, the properties and the wells keep their 6 x 5 x 6
        // layout, so all cell indices stay valid.
        grid = fixtures::makeGridWithInactiveCells(kDrvCells, size, {kDrvNoVolume});
    }
    // The method is written to the shared style before the driver is created, so 16 or 27 decides
    // what the driver does. Returns the driver's own success flag.
    bool runKt3d(int method, Property* out = nullptr) {
        style->setMethod(geoEnums::GlobalInterpType(method));
        shared::Ptr<Kt3DAlg> alg = Kt3DAlg::create();
        bind(*alg, out);
        return alg->execute(*style);
    }
    // The run folders the kits left (a kit removes its folder only when empty).
    std::vector<fs::path> runFolders() const {
        // Only subfolders count; loose files in the temp folder are ignored. The order is the
        // directory iterator's, so tests with one folder compare it directly.
        std::vector<fs::path> folders;
        for (const fs::directory_entry& e : fs::directory_iterator(temp.path()))
            if (e.is_directory()) folders.push_back(e.path());
        return folders;
    }
    static std::vector<std::string> linesOf(const fs::path& file) {
        // A missing file yields an empty vector, which the callers' size assertions then catch.
        std::ifstream in(file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    bool isRunCell(const Index3& c) const {
        // The cell without volume is mask-defined and lies inside the zone, yet it holds no
        // estimate after a run, so it is excluded by name.
        return c.k >= kDrvTop && c.k <= kDrvBase && mask->isCellDefAt(c) && !(c == kDrvNoVolume);
    }
    // Returns only the messages the sink recorded under "error", in the order they came.
    std::vector<std::string> errors() const { return sink.texts("error"); }

    // Holds the current folder at construction; the destructor restores it.
    fs::path original;
    // Three separate temporary folders: the current folder during the run, the application folder
    // of the in-process routes, and the kits' temp folder.
    WorkFolder work, app, temp;
    // Built with a cell size of 10 x 20 x 2 and the no-volume cell made inactive.
    shared::Ptr<PillarGrid2> grid =
        fixtures::makeGridWithInactiveCells(kDrvCells, Vertex3(10.0, 20.0, 2.0), {kDrvNoVolume});
    shared::Ptr<DefGrid3> mask = DefGrid3::create(kDrvCells);
    shared::Ptr<FloatProperty> old = FloatProperty::createByCellSize(kDrvCells);
    shared::Ptr<FloatProperty> output = FloatProperty::createByCellSize(kDrvCells);
    shared::Ptr<LogsInCells> wells;
    // This one style is read by every driver a test creates; tests adjust it before each run.
    shared::Ptr<Interpolate3Style> style = Interpolate3Style::create();
    // The sink records messages and replays scripted answers. scoped makes it the active sink for
    // the fixture's lifetime, and being declared after sink it is destroyed first.
    ms::RecordingSink sink;
    ms::ScopedSink scoped{sink};
};

// ---- routes and files ----

TEST(Kt3DAlgTest, MethodsAreRegistered) {
    // Registry codes 16 and 27 must both create a Kt3DAlg; narrow returns null for any other type,
    // so a wrong mapping fails here.
    for (int code : {16, 27}) EXPECT_TRUE(Kt3DAlg::narrow(PropModAlgRegistry::create(code).get())) << code;
    // Code 17 must create the indicator kriging driver.
    EXPECT_TRUE(Ik3DAlg::narrow(PropModAlgRegistry::create(17).get()));
}

TEST(Kt3DAlgTest, FastKrigingRunsInProcessAndKeepsItsFilesUnlessAskedToRemoveThem) {
    // Each pass builds a new DriverRun, so the keep case and the remove case share no folders and
    // no state.
    for (bool remove : {false, true}) {
        SCOPED_TRACE(remove ? "remove" : "keep");
        // The NoMarker route with method 27 still runs in process: the expected entry is
        // "fastKriging".
        DriverRun run(DrvRoute::NoMarker);
        shared::Ptr<FloatProperty> variance = FloatProperty::createByCellSize(kDrvCells);
        run.style->useKrigingVarianceOutput(true);
        run.style->setVarianceProperty(variance.get());
        run.style->removeEngineFiles(remove);
        // The variance output is switched on with a float property, so the loop below can also
        // check the variance.
        ASSERT_TRUE(run.runKt3d(27)) << ::testing::PrintToString(run.errors());
        EXPECT_EQ(Qmk::Geostat::engineHooks::lastCall().entry, "fastKriging");
        // Walks all 180 cells. Run cells must get both an estimate and a variance, and cells
        // outside keep 42. The no-volume cell is neither and goes unchecked.
        for (int n = 0; n < kDrvCells.i * kDrvCells.j * kDrvCells.k; ++n) {
            const Index3 c = run.mask->getCellFromCellIndex(n);
            if (run.isRunCell(c)) {
                EXPECT_TRUE(isDef(run.output->getFloatAt(c))) << c.i << c.j << c.k;
                EXPECT_TRUE(isDef(variance->getFloatAt(c))) << c.i << c.j << c.k;
            } else if (c.k < kDrvTop || c.k > kDrvBase || !run.mask->isCellDefAt(c)) {
                EXPECT_EQ(run.output->getFloatAt(c), kDrvBefore) << c.i << c.j << c.k;
            }
        }
        const std::vector<fs::path> folders = run.runFolders();
        // With removal on, not even the run folder is left.
        if (remove) {
            EXPECT_TRUE(folders.empty());
            continue;
        }
        // With the files kept they all lie in the single run folder the kit made.
        ASSERT_EQ(folders.size(), 1u);
        for (const char* name : {"Kriging_Z_well.dat", "Kriging_Z_keyout.dat", "Kriging_Z.par"})
            EXPECT_TRUE(fs::exists(folders[0] / name)) << name;
        const std::vector<std::string> result = DriverRun::linesOf(folders[0] / "Kriging_Z_result.out");
        ASSERT_GE(result.size(), 4u);
        EXPECT_EQ(result[1], "2");
        EXPECT_EQ(result[2], "Estimate");
        EXPECT_EQ(result[3], "EstimationVariance");
    }
}

TEST(Kt3DAlgTest, ExternalRunWithoutDataNamesNoDataFileAndStillStartsTheProgram) {
    // The external route without data: the run fails, yet the parameter file is still written and
    // kept.
    DriverRun run(DrvRoute::External, false);
    EXPECT_FALSE(run.runKt3d(16));
    const std::vector<fs::path> folders = run.runFolders();
    ASSERT_EQ(folders.size(), 1u);
    const std::vector<std::string> par = DriverRun::linesOf(folders[0] / "Kt3d_Z.par");
    ASSERT_GE(par.size(), 2u);
    EXPECT_EQ(par[1].substr(0, 12), "NOT_EXISTING");
    ASSERT_FALSE(run.errors().empty());
    // The last error names the program by its full path under the build folder.
    EXPECT_EQ(run.errors().back(),
              "Error in running the " + std::string(BUILD_DIR) + "/GsLib/kt3d.exe program for zone Z");
}

TEST(Kt3DAlgTest, ExternalRunWithoutResultFailsWhenTheResultIsRead) {
    DriverRun run(DrvRoute::External);
    // The environment setting holds until hooks leaves scope at the test's end. The one error
    // expected then names the program without its path, unlike the failed start above.
    ScopedEnvironment hooks("CELLORIA_STANDIN", "no-result");
    EXPECT_FALSE(run.runKt3d(16));
    EXPECT_EQ(run.errors(), (std::vector<std::string>{"Error in running the kt3d.exe program for zone Z"}));
}

// Each case holds its gtest name, the driver method, the text the engine hook fails with, and the
// one error the run must report.
struct EngineFailureCase {
    const char* name;
    int method;
    const char* engineText;
    const char* expected;
};

class Kt3DEngineFailureTest : public ::testing::TestWithParam<EngineFailureCase> {};

TEST_P(Kt3DEngineFailureTest, ReportsTheProgramAndTheEngineText) {
    const EngineFailureCase& c = GetParam();
    DriverRun run(DrvRoute::Marker);
    // Removal is on, so the failing call leaves no run folder behind.
    run.style->removeEngineFiles(true);
    // The hook makes the next engine call fail with engineText. The run must then return false and
    // report exactly c.expected.
    Qmk::Geostat::engineHooks::failNextCall(c.engineText);
    EXPECT_FALSE(run.runKt3d(c.method));
    EXPECT_EQ(run.errors(), (std::vector<std::string>{c.expected}));
}

// Method 16 reports a fixed text ending in a line break and drops the engine's text. Method 27
// appends the engine's text after the line break.
INSTANTIATE_TEST_SUITE_P(Engines, Kt3DEngineFailureTest,
                         ::testing::Values(EngineFailureCase{"Kt3dHasNoErrorText", 16, "ignored",
                                                             "Error in running the kt3d.exe for zone Z\n"},
                                           EngineFailureCase{"FastKrigingGivesItsText", 27, "singular",
                                                             "Error in running the Kriging for zone Z\nsingular"}),
                         [](const ::testing::TestParamInfo<EngineFailureCase>& info) { return info.param.name; });

// ---- values ----

TEST(Kt3DAlgTest, SimpleKrigingMeanIsTheMeanOfTheDefinedData) {
    // The first pass runs with the five data, the second without any.
    for (bool withData : {true, false}) {
        DriverRun run(DrvRoute::Marker, withData);
        run.style->removeEngineFiles(true);
        // The return value is not checked: without data the point is only which skmean the engine
        // was handed.
        run.runKt3d(16);
        // With data the mean is 5.0 / 5 = 1.0. Without data the engine must get UNDEF_FLOAT,
        // compared as a double.
        const double expected = withData ? (0.25 + 1.75 - 0.5 + 1.0 + 2.5) / 5.0 : double(UNDEF_FLOAT);
        EXPECT_NEAR(Qmk::Geostat::engineHooks::lastCall().params.skmean, expected, 1e-6) << withData;
    }
}

// A collocated cokriging run of method 27 with the given secondary property.
void makeCollocated(DriverRun& run, const shared::Ptr<FloatProperty>& secondary, bool fast) {
    run.style->setMethod(geoEnums::GlobalInterpType(27));
    DsKriging& kriging = run.style->getKriging();
    kriging.useSecProperty(true);
    kriging.setCokrigingType(DsKriging::COLC);
    // The shared pointer is handed to the kriging settings. The "None" case of the
    // invalid-secondary test passes an empty one here.
    kriging.setSecVirtualProperty(secondary);
    run.style->isSeparate(!fast);
}

TEST(Kt3DAlgTest, CollocatedCokrigingTakesTheSecondaryMomentsInsideTheFilter) {
    DriverRun run(DrvRoute::NoMarker);
    shared::Ptr<FloatProperty> secondary = FloatProperty::createByCellSize(kDrvCells);
    // Every cell starts at 100, and cells of the zone and mask are overwritten below. Any 100 that
    // leaked into the moments would shift them far from the expected values.
    for (int n = 0; n < secondary->getNoCells(); ++n) secondary->setFloatAt(n, 100.0f);  // outside: ignored
    int count = 0;
    double sum = 0.0, sum2 = 0.0;
    // Covers the zone's layers over the mask only; the no-volume cell is mask-defined, so it
    // counts too. Each layer has 30 - 1 = 29 cells whose values i + 2j sum to 195 - 8 = 187, a
    // mean of 187 / 29 ≈ 6.448 per layer and overall.
    for (int k = kDrvTop; k <= kDrvBase; ++k)
        for (int j = 0; j < kDrvCells.j; ++j)
            for (int i = 0; i < kDrvCells.i; ++i) {
                const Index3 c(i, j, k);
                if (!run.mask->isCellDefAt(c)) continue;
                const float v = float(i + 2 * j);
                secondary->setFloatAt(c, v);
                ++count;
                sum += v;
                sum2 += double(v) * v;
            }
    makeCollocated(run, secondary, false);
    run.style->removeEngineFiles(true);
    ASSERT_TRUE(run.runKt3d(27)) << ::testing::PrintToString(run.errors());
    const Qmk::Geostat::GsLibParams& p = Qmk::Geostat::engineHooks::lastCall().params;
    const double mean = sum / count;
    EXPECT_NEAR(p.secMean, mean, 1e-9);
    // The expected value is the population variance E[v²] - mean², dividing by count rather than
    // count - 1.
    EXPECT_NEAR(p.secVariance, sum2 / count - mean * mean, 1e-6);
}

struct InvalidSecondaryCase {
    const char* name;
    int definedCells;  // -1: no secondary property; 0: constant everywhere
};

class Kt3DInvalidSecondaryTest : public ::testing::TestWithParam<InvalidSecondaryCase> {};

TEST_P(Kt3DInvalidSecondaryTest, StopsTheRun) {
    DriverRun run(DrvRoute::NoMarker);
    shared::Ptr<FloatProperty> secondary;
    // definedCells -1 leaves the pointer empty. 0 writes 3.0 to every cell, a secondary without
    // variance. 1 writes a value only at (2, 2, 2).
    if (GetParam().definedCells >= 0) {
        secondary = FloatProperty::createByCellSize(kDrvCells);
        if (GetParam().definedCells == 0)
            for (int n = 0; n < secondary->getNoCells(); ++n) secondary->setFloatAt(n, 3.0f);
        else
            secondary->setFloatAt(Index3(2, 2, 2), 3.0f);
    }
    makeCollocated(run, secondary, false);
    // Each case must stop the run with the single error text before any output is written.
    EXPECT_FALSE(run.runKt3d(27));
    EXPECT_EQ(run.errors(), (std::vector<std::string>{"Invalid secondary data"}));
    // (2, 2, 2) is a run cell, so an unchanged 42 there shows no estimate was written.
    EXPECT_EQ(run.output->getFloatAt(Index3(2, 2, 2)), kDrvBefore);
}

INSTANTIATE_TEST_SUITE_P(Secondaries, Kt3DInvalidSecondaryTest,
                         ::testing::Values(InvalidSecondaryCase{"None", -1}, InvalidSecondaryCase{"Constant", 0},
                                           InvalidSecondaryCase{"OneDefinedCell", 1}),
                         [](const ::testing::TestParamInfo<InvalidSecondaryCase>& info) { return info.param.name; });

TEST(Kt3DAlgTest, IntegerOutputFailsInProcessAndIsFilledByTheProgram) {
    {
        DriverRun run(DrvRoute::Marker);
        shared::Ptr<IntProperty> codes = IntProperty::createByCellSize(kDrvCells);
        // In-process kriging refuses an integer output and says the property is not a float
        // property.
        EXPECT_FALSE(run.runKt3d(16, codes.get()));
        EXPECT_EQ(run.errors(), (std::vector<std::string>{
                                    "Error in running the new kriging program: the property is not a float property"}));
    }
    // Declared after the block closes, so the marker run's destructor has already restored the
    // process state.
    DriverRun run(DrvRoute::External);
    shared::Ptr<IntProperty> codes = IntProperty::createByCellSize(kDrvCells);
    ASSERT_TRUE(run.runKt3d(16, codes.get())) << ::testing::PrintToString(run.errors());
    // Both cells read are data cells: (1,1,2) holds 0.25 and (5,0,4) holds 2.5.
    EXPECT_EQ(codes->getIntAt(Index3(1, 1, 2)), 0);  // 0.25 rounded
    EXPECT_EQ(codes->getIntAt(Index3(5, 0, 4)), 3);  // 2.5 rounded half away from zero
}

TEST(Kt3DAlgTest, ExternalVarianceIsReadOnlyIntoAFloatPropertyWithTheSwitchOn) {
    struct VarianceCase {
        bool switchOn;
        bool floatProperty;
    };
    // Three cases: switch on with a float property, switch off with a float property, switch on
    // with an integer property. Only the first may write a variance.
    for (const VarianceCase c : {VarianceCase{true, true}, VarianceCase{false, true}, VarianceCase{true, false}}) {
        SCOPED_TRACE(std::to_string(c.switchOn) + std::to_string(c.floatProperty));
        DriverRun run(DrvRoute::External);
        shared::Ptr<FloatProperty> variance = FloatProperty::createByCellSize(kDrvCells);
        shared::Ptr<IntProperty> codes = IntProperty::createByCellSize(kDrvCells);
        // A variance is never negative, so -1 marks cells the run left unwritten.
        for (int n = 0; n < variance->getNoCells(); ++n) variance->setFloatAt(n, -1.0f);
        run.style->useKrigingVarianceOutput(c.switchOn);
        // The cast gives both branches one pointer type. The integer property is the variance
        // property only in the third case, but it is read in all three.
        run.style->setVarianceProperty(c.floatProperty ? static_cast<Identifyable*>(variance.get()) : codes.get());
        ASSERT_TRUE(run.runKt3d(16)) << ::testing::PrintToString(run.errors());
        // (2, 2, 3) is a run cell that holds no datum.
        const Index3 middle(2, 2, 3);
        EXPECT_TRUE(isDef(run.output->getFloatAt(middle)));
        EXPECT_EQ(codes->getIntAt(middle), UNDEF_INT);  // a variance property that is no float property
        if (c.switchOn && c.floatProperty) {
            // Away from the data the kriging variance must be positive.
            EXPECT_GT(variance->getFloatAt(middle), 0.0f);
            EXPECT_NEAR(variance->getFloatAt(Index3(1, 1, 2)), 0.0f, 1e-5);  // at a datum
            // The keyed-out cell without volume comes back undefined: the estimate becomes undefined, the
            // variance keeps its value.
            EXPECT_EQ(run.output->getFloatAt(kDrvNoVolume), UNDEF_FLOAT);
            EXPECT_EQ(variance->getFloatAt(kDrvNoVolume), -1.0f);
        } else {
            EXPECT_EQ(variance->getFloatAt(middle), -1.0f);
        }
    }
}

// Each round builds a new DriverRun. The answer given in round 0 must outlast that run's
// destruction, which resets the folders, the geostat answer and the hooks.
TEST(Kt3DAlgTest, IgnoreAllSilencesTheDebugErrorsOfLaterKrigingRuns) {
    for (int round = 0; round < 2; ++round) {
        DriverRun run(DrvRoute::External);
        ScopedEnvironment hooks("CELLORIA_STANDIN", "errors=2");
        // Both rounds use the same Gaussian variogram without nugget, so they differ only in the
        // scripted answer.
        run.style->getVariogram().setType(mathEnums::VARFUNC_GAUSSIAN);
        run.style->getVariogram().getNugget().set(0.0);
        if (round == 0) run.sink.scriptAnswer(0);  // "Ignore &All"
        ASSERT_TRUE(run.runKt3d(16)) << ::testing::PrintToString(run.errors());
        // Round 0 asks once. Round 1 asks nothing, because of round 0's answer.
        EXPECT_EQ(run.sink.count("question"), round == 0 ? 1 : 0) << round;
    }
}

// Method 16 gave other estimates without the engine marker than with it on the demo (in 44 % of the cells with a
// vertical range of 0, in 5 % with 6 m): the program read the data's unit-grid coordinates from a file of six
// decimals, and with cell sizes that file cannot hold exactly, data tied at the ndmax cut and data on the search
// radius (here the vertical one, three layers away) fell otherwise than in process. Data close to a node now lie on
// it in the program too. A vertical range of 0 krige each layer from the data of its own layer on both routes.
TEST(Kt3DAlgTest, BothRoutesGiveTheSameEstimatesWhereTheFilesRoundTheCellSizes) {
    // Four wells around column (2, 2) at equal distances, a fifth further off, values by layer.
    const Index2 columns[] = {Index2(1, 1), Index2(3, 1), Index2(1, 3), Index2(3, 3), Index2(5, 0)};
    // A vertical range of 0 gives each layer its own data; 3.6 lets the search reach neighbouring
    // layers.
    for (double vertical : {0.0, 3.6}) {
        SCOPED_TRACE("vertical range " + std::to_string(vertical));
        std::vector<shared::Ptr<FloatProperty>> results;
        // results[0] is the marker route and results[1] the external route. Each output is held by
        // the shared pointer after its DriverRun is gone.
        for (DrvRoute route : {DrvRoute::Marker, DrvRoute::External}) {
            DriverRun run(route, false);
            run.useCellSize(Vertex3(37.3, 37.3, 2.4));
            std::vector<Index3> cells;
            for (size_t w = 0; w < std::size(columns); ++w)
                for (int k = kDrvTop; k <= kDrvBase; ++k) {
                    const Index3 cell(columns[w].i, columns[w].j, k);
                    // The value is 0.1 + 0.07w + 0.013k². Well 0 gets 0.113 in layer 1 and 0.308
                    // in layer 4, and every well rises by the same amount from layer to layer.
                    run.old->setFloatAt(cell, 0.1f + 0.07f * float(w) + 0.013f * float(k * k));
                    cells.push_back(cell);
                }
            // Replaces the constructor's wells, which were built with no cells because withData
            // was false.
            run.wells = algtest::makeWells({cells});
            run.style->getVariogram().setRange(Vertex3(200.0, 200.0, vertical));  // vertical search radius 7.2 m
            // At most two data per estimate. With four wells equally far from column (2, 2), which
            // two are taken is settled at this cut.
            run.style->getExpert().getMaxData().set(2);
            run.style->removeEngineFiles(true);
            ASSERT_TRUE(run.runKt3d(16)) << ::testing::PrintToString(run.errors());
            results.push_back(run.output);
        }
        int compared = 0;
        for (int n = 0; n < results[0]->getNoCells(); ++n) {
            const Index3 c = results[0]->getCellFromCellIndex(n);
            // Skips the cells isRunCell would skip. The test writes the condition out because the
            // runs that own the masks are already gone.
            if (c.k < kDrvTop || c.k > kDrvBase || c == kDrvNoVolume ||
                (c.i == kDrvOutsideColumn.i && c.j == kDrvOutsideColumn.j))
                continue;
            const float a = results[0]->getFloatAt(n), b = results[1]->getFloatAt(n);
            ASSERT_TRUE(isDef(a) && isDef(b)) << c.i << c.j << c.k;
            // The tolerance is relative, 1e-4 of the value, with a floor of 1e-4 for values below
            // 1.
            EXPECT_NEAR(a, b, 1e-4 * std::max(1.0f, std::fabs(a))) << c.i << c.j << c.k;
            ++compared;
        }
        // 6 x 5 x 4 = 120 zone cells, minus the 4 cells of the outside column in layers 1..4 and
        // the one no-volume cell, gives 115.
        EXPECT_EQ(compared, 6 * 5 * 4 - 4 - 1);
        if (vertical > 0) continue;
        // Each layer from its own layer's data alone: the layers' data differ by 0.013 k², and so do the estimates.
        for (int j = 0; j < kDrvCells.j; ++j)
            for (int i = 0; i < kDrvCells.i; ++i) {
                if (i == kDrvOutsideColumn.i && j == kDrvOutsideColumn.j) continue;
                // Subtracting 0.013k² removes each layer's offset, 0.013 in layer 1 and 0.208 in
                // layer 4. With a range of 0, every lower layer of a column must then match the
                // top layer.
                const float top = results[0]->getFloatAt(Index3(i, j, kDrvTop)) - 0.013f * float(kDrvTop * kDrvTop);
                for (int k = kDrvTop + 1; k <= kDrvBase; ++k) {
                    // The no-volume cell has no estimate to compare.
                    if (Index3(i, j, k) == kDrvNoVolume) continue;
                    EXPECT_NEAR(results[0]->getFloatAt(Index3(i, j, k)) - 0.013f * float(k * k), top, 1e-5)
                        << i << j << k;
                }
            }
    }
}

// A search beyond the most a kriging system may hold ends the run at once on both routes, before any file is
// written, with an error naming the setting and the zone.
TEST(Kt3DAlgTest, SearchBeyondTheKrigingSystemMaximumFailsTheRunOnBothRoutes) {
    for (DrvRoute route : {DrvRoute::Marker, DrvRoute::External}) {
        SCOPED_TRACE(route == DrvRoute::Marker ? "in process" : "external");
        DriverRun run(route);
        // 100000 is far above the 256 a kriging system holds.
        run.style->getExpert().getMaxData().set(100000);
        EXPECT_FALSE(run.runKt3d(16));
        // (2, 2, 2) is a run cell; 42 there shows the run stopped before writing anything.
        EXPECT_EQ(run.output->getFloatAt(Index3(2, 2, 2)), kDrvBefore);
        // The refusal goes to "error" only; nothing is logged under "errorLog".
        EXPECT_TRUE(run.sink.texts("errorLog").empty());
        EXPECT_EQ(run.errors(), (std::vector<std::string>{
                                    "The search setting 'maximum number of original data' (100000) can not be run: "
                                    "a kriging system holds at most 256 data and previously simulated nodes, not "
                                    "100000 (ndmax 100000).\n(For zone: Z)"}));
        // No run folder at all: the refusal came before any file.
        EXPECT_TRUE(run.runFolders().empty());
    }
}

// ---- fast collocated cokriging ----

TEST(Kt3DAlgTest, CokrigingOnlyReRunEqualsAFullRunWithTheNewCorrelation) {
    DriverRun run(DrvRoute::NoMarker);
    shared::Ptr<FloatProperty> secondary = FloatProperty::createByCellSize(kDrvCells);
    // The secondary is i - 0.5j + 0.25k, varying in every direction, so a changed correlation
    // changes the estimates.
    for (int n = 0; n < secondary->getNoCells(); ++n) {
        const Index3 c = secondary->getCellFromCellIndex(n);
        secondary->setFloatAt(n, float(c.i) - 0.5f * float(c.j) + 0.25f * float(c.k));
    }
    makeCollocated(run, secondary, true);
    // A const reference, yet doCokrigingOnly can be called on it; the correlation is still set
    // through run.style.
    const DsKriging& kriging = run.style->getKriging();
    run.style->getKriging().getCorrCoeff().set(0.7);

    shared::Ptr<Kt3DAlg> alg = Kt3DAlg::create();
    run.bind(*alg);
    ASSERT_TRUE(alg->execute(*run.style)) << ::testing::PrintToString(run.errors());
    // After a full fast run the style's kriging points at this algorithm and records the mask's
    // 174 defined cells, counted over all six layers, not only the zone.
    EXPECT_EQ(kriging.getCurrentAlgorithm().get(), alg.get());
    EXPECT_EQ(kriging.getNoDefs(), run.mask->getNoDefCells());
    ASSERT_EQ(run.runFolders().size(), 1u);
    // This folder from the full run is the only one the re-run may leave.
    const fs::path firstFolder = run.runFolders()[0];

    // Re-run with rho 0.3: no new files anywhere.
    run.style->getKriging().getCorrCoeff().set(0.3);
    // Only the cokriging step is repeated, on the same algorithm object, with the correlation now
    // 0.3.
    kriging.doCokrigingOnly(true);
    ASSERT_TRUE(alg->execute(*run.style)) << ::testing::PrintToString(run.errors());
    EXPECT_EQ(run.runFolders(), (std::vector<fs::path>{firstFolder}));
    EXPECT_TRUE(fs::is_empty(run.work.path())) << "a re-run saves nothing in the current folder";
    shared::Ptr<FloatProperty> reRun = FloatProperty::createByCellSize(kDrvCells);
    // Copies the re-run's estimates before the full run below, which writes into its own property.
    reRun->assign(run.output.get(), PropertyFilter::null(), true);

    // A full run with rho 0.3 gives the same estimates.
    kriging.doCokrigingOnly(false);
    shared::Ptr<FloatProperty> full = FloatProperty::createByCellSize(kDrvCells);
    // A fresh object with its own output property, so it can reuse nothing alg kept.
    shared::Ptr<Kt3DAlg> fresh = Kt3DAlg::create();
    run.bind(*fresh, full.get());
    ASSERT_TRUE(fresh->execute(*run.style));
    for (int n = 0; n < full->getNoCells(); ++n) {
        if (run.isRunCell(full->getCellFromCellIndex(n))) {
            // Only run cells are compared: full was never preset, while reRun's other cells hold
            // 42.
            EXPECT_NEAR(reRun->getFloatAt(n), full->getFloatAt(n), 1e-5) << n;
        }
    }

    // A re-run on an object that never ran fails.
    kriging.doCokrigingOnly(true);
    // This object never executed, so the cokriging-only path finds no kept data.
    shared::Ptr<Kt3DAlg> never = Kt3DAlg::create();
    run.bind(*never);
    EXPECT_FALSE(never->execute(*run.style));
    // back() is checked because earlier messages may come before this one.
    EXPECT_EQ(run.errors().back(), "Working property data have not been set");

    // A method-27 run without fast cokriging clears the registration.
    kriging.doCokrigingOnly(false);
    // isSeparate(true) turns fast cokriging off, as the assertion below confirms.
    run.style->isSeparate(true);
    ASSERT_FALSE(run.style->canUseFastCOLC());
    // runKt3d builds a new algorithm. A plain method-27 run must drop the registration alg left:
    // no algorithm and zero cells.
    ASSERT_TRUE(run.runKt3d(27));
    EXPECT_EQ(kriging.getCurrentAlgorithm().get(), nullptr);
    EXPECT_EQ(kriging.getNoDefs(), 0);
}

TEST(Kt3DAlgTest, RemovingTheRunFilesLeavesSameNamedFilesOfTheApplicationFolder) {
    DriverRun run(DrvRoute::NoMarker);
    run.style->removeEngineFiles(true);
    // Files named like the run's parameter file are planted in the application folder and in the
    // current (work) folder before the run.
    const std::string planted = run.app.file("Kriging_Z.par");
    std::ofstream(planted) << "keep\n";
    const std::string inWork = run.work.file("Kriging_Z.par");
    std::ofstream(inWork) << "keep\n";
    {
        // The algorithm lives only inside this block, so both checks come after its run and after
        // its release.
        shared::Ptr<Kt3DAlg> alg = Kt3DAlg::create();
        run.bind(*alg);
        // The method is set after bind and before execute, which is when the style is read.
        run.style->setMethod(geoEnums::GlobalInterpType(27));
        ASSERT_TRUE(alg->execute(*run.style));
    }
    EXPECT_TRUE(fs::exists(planted));
    EXPECT_TRUE(fs::exists(inWork));
}

// ---- indicator kriging ----

// A zone of method 17 with facies 1, 4 and 7 in the proportions 0.2, 0.3, 0.5 and data of those codes.
struct IndicatorRun : DriverRun {
    // The base constructor also sets the float data, but the indicator drivers read oldCodes. The
    // wells are rebuilt from dataCells.
    explicit IndicatorRun(DrvRoute route, bool withData = true) : DriverRun(route, withData) {
        style->setMethod(geoEnums::GlobalInterpType(17));
        // The fractions are given as percentages 20, 30 and 50; the sisim parameter file shows
        // them as 0.2, 0.3 and 0.5.
        const std::vector<std::pair<int, double>> facies{{1, 20.0}, {4, 30.0}, {7, 50.0}};
        for (const auto& [code, fraction] : facies)
            style->getByFaciesCode(code, true)->getFraction().getGlobalFraction().set(fraction);
        // Codes in kDrvData order: (1,1,2) gets 1, (4,3,4) gets 4, (2,0,1) gets 7, (3,2,3) gets 4
        // and (5,0,4) gets 1.
        const int dataCodes[] = {1, 4, 7, 4, 1};
        if (withData) {
            for (size_t n = 0; n < kDrvData.size(); ++n) {
                oldCodes->setIntAt(kDrvData[n].cell, dataCodes[n]);
                dataCells.push_back(kDrvData[n].cell);
            }
        }
        // 99 is no facies code in use, so any cell a driver did not write is recognisable.
        for (int n = 0; n < codes->getNoCells(); ++n) codes->setIntAt(n, 99);
        // Without data dataCells is empty, and so is the wells' cell list.
        wells = algtest::makeWells({dataCells});
    }
    // A driver of the zone's codes, run on its settings.
    template <class AlgT>
    bool runDriver() {
        // Same wiring as DriverRun::bind but on the integer properties, with a fresh driver on
        // each call.
        shared::Ptr<AlgT> alg = AlgT::create();
        alg->setPillarGrid(grid.get(), mask.get());
        alg->setNewProperty(codes.get());
        alg->setOldProperty(oldCodes.get());
        alg->setLogsInCells(wells.get());
        alg->setZone(kDrvTop, kDrvBase, false);
        alg->setZoneName("Z");
        alg->setExtZoneName("Z");
        return alg->execute(*style);
    }
    bool runIk3d() { return runDriver<Ik3DAlg>(); }
    // oldCodes holds the data codes; codes is the output the drivers fill.
    shared::Ptr<IntProperty> oldCodes = IntProperty::createByCellSize(kDrvCells);
    shared::Ptr<IntProperty> codes = IntProperty::createByCellSize(kDrvCells);
    std::vector<Index3> dataCells;
};

TEST(Ik3DAlgTest, EqualProportionsGoToTheEngineAndTheCodesInUseFillTheZone) {
    for (DrvRoute route : {DrvRoute::Marker, DrvRoute::External}) {
        SCOPED_TRACE(route == DrvRoute::Marker ? "in process" : "external");
        IndicatorRun run(route);
        // Files are kept, so the checks below can read them on both routes.
        ASSERT_TRUE(run.runIk3d()) << ::testing::PrintToString(run.errors());
        const std::vector<fs::path> folders = run.runFolders();
        ASSERT_EQ(folders.size(), 1u);
        EXPECT_TRUE(fs::exists(folders[0] / "Ik3d_Z_well.dat"));
        // Indicator kriging writes the well file but, unlike the method-27 run above, no keyout
        // file.
        EXPECT_FALSE(fs::exists(folders[0] / "Ik3d_Z_keyout.dat"));
        const std::vector<std::string> par = DriverRun::linesOf(folders[0] / "Ik3d_Z.par");
        ASSERT_GE(par.size(), 8u);
        EXPECT_EQ(par[6].substr(0, 6), "1 4 7 ");
        if (route == DrvRoute::Marker) {
            const Qmk::Geostat::GsLibParams& p = Qmk::Geostat::engineHooks::lastCall().params;
            // In process the engine receives three proportions, each 1/3, though the fractions set
            // were 0.2, 0.3 and 0.5.
            ASSERT_EQ(p.globalPdf.size(), 3u);
            for (float f : p.globalPdf) EXPECT_FLOAT_EQ(f, 1.0f / 3.0f);
        }
        for (int n = 0; n < run.codes->getNoCells(); ++n) {
            const Index3 c = run.codes->getCellFromCellIndex(n);
            const int code = run.codes->getIntAt(n);
            // Run cells must hold a code in use, and cells outside the zone or the mask keep 99.
            // The no-volume cell goes unchecked.
            if (run.isRunCell(c)) {
                EXPECT_TRUE(code == 1 || code == 4 || code == 7) << c.i << c.j << c.k << " " << code;
            } else if (c.k < kDrvTop || c.k > kDrvBase || !run.mask->isCellDefAt(c)) {
                EXPECT_EQ(code, 99) << c.i << c.j << c.k;
            }
        }
    }
}

TEST(Ik3DAlgTest, NoDataNamesNoDataFile) {
    IndicatorRun run(DrvRoute::Marker, false);
    // The run's result is not checked; only the kept parameter file is read.
    run.runIk3d();
    const std::vector<fs::path> folders = run.runFolders();
    ASSERT_EQ(folders.size(), 1u);
    const std::vector<std::string> par = DriverRun::linesOf(folders[0] / "Ik3d_Z.par");
    ASSERT_GE(par.size(), 9u);
    EXPECT_EQ(par[8].substr(0, 12), "NOT_EXISTING");
}

TEST(Ik3DAlgTest, FailuresNameTheEngineOrTheProgram) {
    {
        IndicatorRun run(DrvRoute::Marker);
        // With removal on, the engine's failure leaves no run folder.
        run.style->removeEngineFiles(true);
        Qmk::Geostat::engineHooks::failNextCall("x");
        EXPECT_FALSE(run.runIk3d());
        // The engine's text "x" is not part of this message.
        EXPECT_EQ(run.errors(), (std::vector<std::string>{"Error in running the ik3d program for zone Z"}));
        EXPECT_TRUE(run.runFolders().empty());
    }
    IndicatorRun run(DrvRoute::External);
    ScopedEnvironment hooks("CELLORIA_STANDIN", "no-result");
    EXPECT_FALSE(run.runIk3d());
    // On the external route the message names ik3d.exe.
    EXPECT_EQ(run.errors(), (std::vector<std::string>{"Error in running the ik3d.exe program for zone Z"}));
}

// ---- sequential simulation ----

TEST(SgSimAlgTest, MethodsAreRegistered) {
    // Codes 8 and 28 must create the Gaussian simulation driver, and code 10 the indicator one.
    for (int code : {8, 28}) EXPECT_TRUE(SgSimAlg::narrow(PropModAlgRegistry::create(code).get())) << code;
    EXPECT_TRUE(SiSimAlg::narrow(PropModAlgRegistry::create(10).get()));
}

// A zone of method 8 (or 28) with the five data; the run through `execute` on the output property.
struct SgSimRun : DriverRun {
    // The absolute limits -1 and 3 bracket all five data (-0.5 to 2.5). The sparse thresholds are
    // reset at both ends so a "Yes to All" never crosses tests.
    explicit SgSimRun(DrvRoute route, int method = 8, bool withData = true) : DriverRun(route, withData) {
        style->setMethod(geoEnums::GlobalInterpType(method));
        style->useAbsoluteMinimum(true);
        style->useAbsoluteMaximum(true);
        style->getMinimum().set(-1.0);
        style->getMaximum().set(3.0);
        SgSimAlg::resetSparseThresholdsForTesting();
    }
    ~SgSimRun() { SgSimAlg::resetSparseThresholdsForTesting(); }
    bool runSgsim(Property* out = nullptr) {
        // The algorithm is kept in alg so a test can re-run it or check the registration.
        alg = SgSimAlg::create();
        bind(*alg, out);
        return alg->execute(*style);
    }
    // Data cells replaced: `inside` cells in layer 2 and `outside` ones in layer 0 (outside the zone), all
    // collected.
    void setData(int inside, int outside) {
        std::vector<Index3> cells;
        // Clears the old property everywhere first, so the constructor's five data are gone.
        // Inside cells go to (1..inside, 1, 2), outside cells to (1..outside, 2, 0).
        for (int n = 0; n < old->getNoCells(); ++n) old->setFloatAt(n, UNDEF_FLOAT);
        for (int n = 0; n < inside; ++n) cells.push_back(Index3(n + 1, 1, 2));
        for (int n = 0; n < outside; ++n) cells.push_back(Index3(n + 1, 2, 0));
        for (const Index3& c : cells) old->setFloatAt(c, 0.5f);
        wells = algtest::makeWells({cells});
        // From now on bind passes true as setZone's third argument.
        allLayers = true;
    }
    // Hides DriverRun::bind rather than overriding it; runKt3d, called on an SgSimRun, still uses
    // the base version.
    void bind(BasePropModAlg& a, Property* out) {
        DriverRun::bind(a, out);
        if (allLayers) a.setZone(kDrvTop, kDrvBase, true);
    }
    shared::Ptr<SgSimAlg> alg;
    bool allLayers = false;
};

struct SparseCase {
    const char* name;
    int count;
    int faciesCode;
    bool bt;
    bool specified;
    const char* expected;  // the question's head; null: not asked
};

class SgSimSparseTest : public ::testing::TestWithParam<SparseCase> {};

TEST_P(SgSimSparseTest, AsksOnlyBelowTwoValuesOfTheSourceDistribution) {
    const SparseCase& c = GetParam();
    // The sparse check is called directly, so no engine or program runs in this test.
    SgSimRun run(DrvRoute::Marker);
    shared::Ptr<SgSimAlg> alg = SgSimAlg::create();
    run.bind(*alg, nullptr);
    Interpolate3Style& style = *run.style;
    style.useBT(c.bt);
    if (c.specified) style.setDistrType(InterpolateStyle::DISTR_SPECIFIED_GENERAL);
    // UNDEF_INT means no facies code is set. Code 3 adds "with facies code 3" to the question's
    // head.
    if (c.faciesCode != UNDEF_INT) style.setFaciesCode(c.faciesCode);
    // Answer 0 is scripted, and acceptSparse must return true in every case, whether or not the
    // question is asked.
    run.sink.scriptAnswer(0);
    EXPECT_TRUE(SimDriversTestAccess::acceptSparse(*alg, style, c.count));
    const std::vector<std::string> questions = run.sink.texts("question");
    if (!c.expected) {
        EXPECT_TRUE(questions.empty());
        return;
    }
    ASSERT_EQ(questions.size(), 1u);
    // The expected text is the case's head followed by the tail every such question shares.
    EXPECT_EQ(questions[0],
              std::string(c.expected) +
                  "in the upscaled cells.\nThe modeling is likely to fail or give bad results.\nTip: To improve this "
                  "use a normal distribution with specified mean and std.\n\nDo you wish to continue modeling the "
                  "zone?");
}

// Only counts 0 and 1 ask, and 2 does not. A bivariate transform or a specified distribution never
// asks, even at 0.
INSTANTIATE_TEST_SUITE_P(
    Counts, SgSimSparseTest,
    ::testing::Values(SparseCase{"OneValue", 1, UNDEF_INT, false, false,
                                 "Using upscaled cells for zone \"Z\"  :\n\nThere is only 1 defined value "},
                      SparseCase{"NoValue", 0, UNDEF_INT, false, false,
                                 "Using upscaled cells for zone \"Z\"  :\n\nThere are no defined values "},
                      SparseCase{
                          "FaciesStyle", 1, 3, false, false,
                          "Using upscaled cells for zone \"Z\" with facies code 3 :\n\nThere is only 1 defined value "},
                      SparseCase{"TwoValues", 2, UNDEF_INT, false, false, nullptr},
                      SparseCase{"BivariateTransform", 0, UNDEF_INT, true, false, nullptr},
                      SparseCase{"SpecifiedDistribution", 0, UNDEF_INT, false, true, nullptr}),
    [](const ::testing::TestParamInfo<SparseCase>& info) { return info.param.name; });

TEST(SgSimAlgTest, YesToAllAtNoValuesSilencesLaterZonesButAtOneValueOnlyThoseWithOne) {
    SgSimRun run(DrvRoute::Marker);
    shared::Ptr<SgSimAlg> alg = SgSimAlg::create();
    run.bind(*alg, nullptr);
    // Answer 1 goes to the first question, asked at count 0.
    run.sink.scriptAnswer(1);  // "Yes to &All"
    EXPECT_TRUE(SimDriversTestAccess::acceptSparse(*alg, *run.style, 0));
    EXPECT_TRUE(SimDriversTestAccess::acceptSparse(*alg, *run.style, 0));
    // That answer silences both counts: three calls, one question.
    EXPECT_TRUE(SimDriversTestAccess::acceptSparse(*alg, *run.style, 1));
    EXPECT_EQ(run.sink.count("question"), 1);

    // After the reset, "Yes to All" at count 1 silences later calls at 1 only. A call at 0 asks
    // again, and "No" makes it return false.
    SgSimAlg::resetSparseThresholdsForTesting();
    run.sink.clear();
    run.sink.scriptAnswer(1);
    EXPECT_TRUE(SimDriversTestAccess::acceptSparse(*alg, *run.style, 1));
    EXPECT_TRUE(SimDriversTestAccess::acceptSparse(*alg, *run.style, 1));
    EXPECT_EQ(run.sink.count("question"), 1);
    run.sink.scriptAnswer(2);  // "&No"
    EXPECT_FALSE(SimDriversTestAccess::acceptSparse(*alg, *run.style, 0));
    EXPECT_EQ(run.sink.count("question"), 2);
}

TEST(SgSimAlgTest, NoToTheSparseDataQuestionEndsTheRunBeforeTheParameterFile) {
    SgSimRun run(DrvRoute::Marker);
    // One datum in layer 2 inside the zone and one in layer 0 outside it; allLayers is now set for
    // the bind.
    run.setData(1, 1);
    // Answer 2 is "&No".
    run.sink.scriptAnswer(2);
    EXPECT_FALSE(run.runSgsim());
    EXPECT_EQ(run.sink.count("question"), 1);
    const std::vector<fs::path> folders = run.runFolders();
    ASSERT_EQ(folders.size(), 1u);
    // The well file is already written when the question comes; the parameter file never is.
    EXPECT_TRUE(fs::exists(folders[0] / "Sgsim_Z_well.dat"));
    EXPECT_FALSE(fs::exists(folders[0] / "Sgsim_Z.par"));
    // The previous run's destructor cleared the hooks, so "" shows this run reached no engine.
    EXPECT_EQ(Qmk::Geostat::engineHooks::lastCall().entry, "");
}

// A loaded zone's search counts (a minimum above the maximum, a maximum of 268, 603979776 previously simulated
// nodes) went unchanged into sgsim's parameter file, and the run stopped on a line of that work file. They are
// checked by the programs' and the engines' rules before the run, on both routes, naming the setting and the zone;
// the settings stay as stored. With the data assigned to nodes the maximum of 268 is no fault: no datum is searched.
TEST(SgSimAlgTest, SearchCountsTheProgramsRefuseFailTheRunNamingTheSetting) {
    struct Case {
        int minData, maxData, maxNodes;
        bool dataOnNodes;
        const char* error;  // "" when the run goes
    };
    // The middle text shared by the two refusals that exceed the kriging system.
    const char* system = "can not be run: a kriging system holds at most 256 data and previously simulated nodes, not ";
    // The cases: a minimum of 300 above the maximum; a maximum of 268 with data searched;
    // 603979776 nodes with data on nodes; 268 with data on nodes and 12 nodes, which runs.
    const Case cases[] = {
        {300, 268, 603979776, true,
         "The search setting 'minimum number of data' (300) can not be run: the minimum 300 lies above the maximum "
         "268"},
        {0, 268, 12, false, "The search setting 'maximum number of original data' (268) "},
        {0, 268, 603979776, true, "The search setting 'maximum number of previously simulated nodes' (603979776) "},
        {0, 268, 12, true, ""},
    };
    // Indexed like cases; an empty tail means no kriging-system sentence.
    const std::string tails[] = {"", "268 (ndmax 268)", "603979776 (ncnode 603979776; the data are assigned to nodes)",
                                 ""};
    for (DrvRoute route : {DrvRoute::Marker, DrvRoute::External})
        for (size_t n = 0; n < std::size(cases); ++n) {
            const Case& c = cases[n];
            SCOPED_TRACE(std::to_string(n) + (route == DrvRoute::Marker ? " in process" : " external"));
            SgSimRun run(route);
            DsExpert& expert = run.style->getExpert();
            expert.getMinData().set(c.minData);
            expert.getMaxData().set(c.maxData);
            expert.getMaxNodes().set(c.maxNodes);
            expert.useSStrat(c.dataOnNodes);
            if (*c.error == '\0') {
                EXPECT_TRUE(run.runSgsim()) << ::testing::PrintToString(run.errors());
                continue;
            }
            EXPECT_FALSE(run.runSgsim());
            // Case 1, for example, gives "The search setting 'maximum number of original data'
            // (268) can not be run: a kriging system holds at most 256 data and previously
            // simulated nodes, not 268 (ndmax 268)." followed by the zone line.
            const std::string expected =
                std::string(c.error) + (tails[n].empty() ? "" : system + tails[n]) + ".\n(For zone: Z)";
            EXPECT_EQ(run.errors(), (std::vector<std::string>{expected}));
            EXPECT_TRUE(run.runFolders().empty());
            EXPECT_EQ(run.output->getFloatAt(Index3(2, 2, 2)), kDrvBefore);
            // A refused run leaves the stored settings unchanged.
            EXPECT_EQ(expert.getMaxNodes().get(), c.maxNodes);
            EXPECT_EQ(expert.getMinData().get(), c.minData);
        }
}

// Regression: a loaded zone's number of classes of the bivariate transform went unchecked into sgsim's parameter
// file: 2.04e9 stopped the program on its line, 1e7 held it for 23 s and 1.6 GB. The run set-up refuses a number
// outside 1..10000 on both routes, naming the setting and the zone, before any file is written; the bounds run. A
// zone that does not use the transform is not refused for a number it does not use.
TEST(SgSimAlgTest, RegressionABivariateClassCountBeyondTheMaximumFailsTheRunNamingTheSetting) {
    for (DrvRoute route : {DrvRoute::Marker, DrvRoute::External})
        for (const int classes : {2040000000, 10001, 0, 10000, 1}) {
            SCOPED_TRACE(std::to_string(classes) + (route == DrvRoute::Marker ? " in process" : " external"));
            SgSimRun run(route);
            shared::Ptr<FloatProperty> secondary = FloatProperty::createByCellSize(kDrvCells);
            // The secondary is 0.1 x (n mod 11), values 0.0 to 1.0 repeating.
            for (int n = 0; n < secondary->getNoCells(); ++n) secondary->setFloatAt(n, 0.1f * float(n % 11));
            run.style->useBT(true);
            run.style->getDistribution().setSecProperty(secondary.get());
            run.style->getDistribution().setNoClasses(classes);
            if (classes >= 1 && classes <= 10000) {
                EXPECT_TRUE(run.runSgsim()) << ::testing::PrintToString(run.errors());
                continue;
            }
            EXPECT_FALSE(run.runSgsim());
            EXPECT_EQ(run.errors(),
                      (std::vector<std::string>{
                          "The bivariate transform setting 'number of classes' (" + std::to_string(classes) +
                          ") can not be run: the transform takes 1 to 10000 classes.\n(For zone: Z)"}));
            EXPECT_TRUE(run.runFolders().empty());
            EXPECT_EQ(run.output->getFloatAt(Index3(2, 2, 2)), kDrvBefore);
            EXPECT_EQ(run.style->getDistribution().getNoClasses(), classes);

            // The same settings with the transform off must run: the class count no longer blocks.
            run.style->useBT(false);
            EXPECT_TRUE(run.runSgsim()) << ::testing::PrintToString(run.errors());
        }
}

TEST(SgSimAlgTest, InProcessWithTheFilesRemovedAsksNothingAndWritesNothing) {
    SgSimRun run(DrvRoute::Marker);
    // setData(1, 1) would ask the sparse question, and "No" is scripted. In process with removal
    // nothing is asked, so the run succeeds anyway.
    run.setData(1, 1);
    run.style->removeEngineFiles(true);
    run.sink.scriptAnswer(2);
    ASSERT_TRUE(run.runSgsim()) << ::testing::PrintToString(run.errors());
    EXPECT_EQ(run.sink.count("question"), 0);
    EXPECT_TRUE(run.runFolders().empty());
    EXPECT_EQ(Qmk::Geostat::engineHooks::lastCall().entry, "sgsim");
}

TEST(SgSimAlgTest, ZoneWithoutDataNamesNoDataFileAndAsksNothing) {
    SgSimRun run(DrvRoute::Marker, 8, false);
    // A specified normal distribution, so a zone without data needs no data-count question.
    run.style->setDistrType(InterpolateStyle::DISTR_SPECIFIED_NORMAL);
    ASSERT_TRUE(run.runSgsim()) << ::testing::PrintToString(run.errors());
    EXPECT_EQ(run.sink.count("question"), 0);
    const std::vector<fs::path> folders = run.runFolders();
    ASSERT_EQ(folders.size(), 1u);
    // Without data no well file is written at all.
    EXPECT_FALSE(fs::exists(folders[0] / "Sgsim_Z_well.dat"));
    const std::vector<std::string> par = DriverRun::linesOf(folders[0] / "Sgsim_Z.par");
    ASSERT_GE(par.size(), 2u);
    EXPECT_EQ(par[1].substr(0, 12), "NOT_EXISTING");
}

// The cells of the run's zone and filter: each holds a value in [lo, hi] (checked); their count.
int runCellsWithin(const SgSimRun& run, float lo, float hi) {
    // Every run cell is checked against the bounds. A positive count shows the checks were not
    // empty.
    int cells = 0;
    for (int n = 0; n < run.output->getNoCells(); ++n) {
        if (!run.isRunCell(run.output->getCellFromCellIndex(n))) continue;
        const float value = run.output->getFloatAt(n);
        EXPECT_TRUE(isDef(value)) << n;
        EXPECT_GE(value, lo) << n;
        EXPECT_LE(value, hi) << n;
        ++cells;
    }
    return cells;
}

// Regression: without data, absolute limits let a simulation draw from the distribution of the source data, which
// holds no value: its cells spread between the limits and the run reported success. Limits are no distribution: the
// run fails on both routes, for 8 and 28, as without limits, and leaves the output as it was. A distribution the
// caller gives (a specified normal one) still simulates, within the limits.
TEST(SgSimAlgTest, RegressionWithoutDataLimitsAloneAreNoDistributionToDrawFrom) {
    const std::string expected =
        "No upscaled cells found, give min and max (in absolute values),\nmean and std in the output "
        "distribution.\n(For zone: Z)";
    for (const DrvRoute route : {DrvRoute::External, DrvRoute::Marker})
        for (const int method : {8, 28}) {
            SCOPED_TRACE("method " + std::to_string(method) +
                         (route == DrvRoute::External ? " external" : " in process"));
            // One run object serves both calls; the sink is cleared after each so errors() holds
            // only one call's messages.
            SgSimRun run(route, method, false);  // absolute limits -1 and 3
            for (const bool direct : {false, true}) {
                run.alg = SgSimAlg::create();
                run.bind(*run.alg, nullptr);
                // The direct pass calls execute, the other executeWithPrePost; both must fail with
                // the same message.
                EXPECT_FALSE(direct ? run.alg->execute(*run.style) : run.alg->executeWithPrePost(*run.style));
                EXPECT_EQ(run.errors(), std::vector<std::string>{expected});
                int changed = 0;
                // Counts cells, over all 180, that differ from the starting 42.
                for (int n = 0; n < run.output->getNoCells(); ++n) changed += run.output->getFloatAt(n) != kDrvBefore;
                EXPECT_EQ(changed, 0);
                run.sink.clear();
            }

            // A normal distribution of mean 1 and std 2 is given. Its draws must still fall within
            // the absolute limits -1 to 3.
            run.style->setDistrType(InterpolateStyle::DISTR_SPECIFIED_NORMAL);
            run.style->getMean().set(1.0);
            run.style->getStdDev().set(2.0);
            run.alg = SgSimAlg::create();
            run.bind(*run.alg, nullptr);
            ASSERT_TRUE(run.alg->executeWithPrePost(*run.style)) << ::testing::PrintToString(run.errors());
            EXPECT_GT(runCellsWithin(run, -1.0f, 3.0f), 0);
        }
}

// The zone's data-analysis chain of the named steps ("logarithmic", "normal_score"), taken by the run's settings.
shared::Ptr<DanZoneStyle> useDanChain(Interpolate3Style& style, const std::vector<std::string>& steps) {
    // The chain is cleared first so only the listed steps remain. Any name other than
    // "logarithmic" adds a normal score.
    shared::Ptr<DanZoneStyle> dan = DanZoneStyle::create();
    ThreadDataTransformations& chain = dan->getTransformations().getTransforms();
    chain.clear();
    for (const std::string& step : steps) {
        if (step == "logarithmic")
            chain.pushBack(DTLogarithmic::create().get());
        else
            chain.pushBack(DTNormalScore::create().get());
    }
    // Enabling the chain on the trend makes the style take the data-analysis path.
    style.getTrend().useDan(true);
    style.setDanStyle(dan.get());
    // Callers keep the returned handle while they run, since the style is given only the raw
    // pointer.
    return dan;
}

// Regression: on the data-analysis path a simulation without data drew its values from a placeholder distribution
// (a triangle on 0..1, or the standard normal scores carried back through the logarithm) and reported success. It
// fails now on both routes, for 8 and 28 and every chain, as the run without a chain does, and leaves the output
// as it was; so does a second run, also after a run by interpolation without data on the same chain.
TEST(SgSimAlgTest, RegressionWithoutDataASimulationThroughAChainFails) {
    const std::string expected =
        "No upscaled cells found: the simulation draws its values from the distribution of the upscaled cells, and "
        "none holds a value.\nGive data, a distribution of the normal score in the data analysis, or a method that "
        "needs no data.\n(For zone: Z)";
    // Both chains end in a normal score.
    const std::vector<std::vector<std::string>> chains = {{"normal_score"}, {"logarithmic", "normal_score"}};
    for (const DrvRoute route : {DrvRoute::External, DrvRoute::Marker})
        for (const int method : {8, 28})
            for (const std::vector<std::string>& steps : chains) {
                SCOPED_TRACE(::testing::PrintToString(steps) + " method " + std::to_string(method) +
                             (route == DrvRoute::External ? " external" : " in process"));
                SgSimRun run(route, method, false);
                const shared::Ptr<DanZoneStyle> dan = useDanChain(*run.style, steps);
                // The second pass runs an interpolation on the same chain first.
                for (const bool afterInterpolation : {false, true}) {
                    if (afterInterpolation) {
                        run.style->setMethod(geoEnums::INTERP_INTERPOLATION);
                        shared::Ptr<PropInterpAlg> interpolation = PropInterpAlg::create();
                        run.bind(*interpolation, nullptr);
                        interpolation->executeWithPrePost(*run.style);
                        run.style->setMethod(geoEnums::GlobalInterpType(method));
                        // The output is reset to 42 and the sink cleared after the interpolation,
                        // so the checks see only the simulation.
                        for (int n = 0; n < run.output->getNoCells(); ++n) run.output->setFloatAt(n, kDrvBefore);
                        run.sink.clear();
                    }
                    run.alg = SgSimAlg::create();
                    run.bind(*run.alg, nullptr);
                    EXPECT_FALSE(run.alg->executeWithPrePost(*run.style));
                    EXPECT_EQ(run.errors(), std::vector<std::string>{expected});
                    int changed = 0;
                    for (int n = 0; n < run.output->getNoCells(); ++n)
                        changed += run.output->getFloatAt(n) != kDrvBefore;
                    EXPECT_EQ(changed, 0);
                    run.sink.clear();
                }
            }
}

// A normal score whose edit function holds the caller's distribution is what the caller asked to draw from: without
// data the simulation still runs, on both routes, and its values lie in that distribution.
TEST(SgSimAlgTest, WithoutDataANormalScoreOfTheCallersDistributionStillSimulates) {
    for (const DrvRoute route : {DrvRoute::External, DrvRoute::Marker}) {
        SCOPED_TRACE(route == DrvRoute::External ? "external" : "in process");
        SgSimRun run(route, 8, false);
        const shared::Ptr<DanZoneStyle> dan = useDanChain(*run.style, {"normal_score"});
        // narrow returns null unless the chain's first step is a normal score.
        DTNormalScore* score = DTNormalScore::narrow(dan->getTransformations().getTransforms().getAt(0));
        ASSERT_NE(score, nullptr);
        // Three points, (0.10, 0), (0.20, 1) and (0.30, 0), make a triangle over 0.10 to 0.30. The
        // simulated values must lie inside it, with 1e-6 of slack.
        score->getDistribution()->addPoint(0.10, 0.0);
        score->getDistribution()->addPoint(0.20, 1.0);
        score->getDistribution()->addPoint(0.30, 0.0);
        run.alg = SgSimAlg::create();
        run.bind(*run.alg, nullptr);
        ASSERT_TRUE(run.alg->executeWithPrePost(*run.style)) << ::testing::PrintToString(run.errors());
        EXPECT_GT(runCellsWithin(run, 0.10f - 1e-6f, 0.30f + 1e-6f), 0);
    }
}

// Regression: through a chain that ends in another step than a normal score (a logarithm), the simulation took the
// chain's last values for normal scores and carried its own back through the chain: porosity up to 63. With the
// normal score first it failed, as though the data held no value. Such a chain, and an empty one, is refused on both
// routes, for 8 and 28, with data or without, by the run and by the tails a driver asks for; the output stays as it
// was.
TEST(SgSimAlgTest, RegressionAChainThatGivesNoNormalScoresIsRefused) {
    const std::string expected =
        "The simulation takes the last values of the data analysis transformations as normal scores, and their last "
        "step is not a normal score.\nEnd the transformations with a normal score, or use none.\n(For zone: Z)";
    // Three chains: a logarithm alone, a normal score followed by a logarithm, and an empty chain.
    const std::vector<std::vector<std::string>> chains = {{"logarithmic"}, {"normal_score", "logarithmic"}, {}};
    for (const DrvRoute route : {DrvRoute::External, DrvRoute::Marker})
        for (const int method : {8, 28})
            for (const bool withData : {true, false})
                for (const std::vector<std::string>& steps : chains) {
                    SCOPED_TRACE(::testing::PrintToString(steps) + " method " + std::to_string(method) +
                                 (withData ? " with data" : " without") +
                                 (route == DrvRoute::External ? " external" : " in process"));
                    SgSimRun run(route, method, withData);
                    const shared::Ptr<DanZoneStyle> dan = useDanChain(*run.style, steps);
                    run.alg = SgSimAlg::create();
                    run.bind(*run.alg, nullptr);
                    EXPECT_FALSE(run.alg->executeWithPrePost(*run.style));
                    Window1 tails;
                    // The tails request must also fail, and it adds its own copy of the message.
                    EXPECT_FALSE(run.alg->findTransfTails(*run.style, tails));
                    // Two identical messages, from the run and then from the tails request.
                    EXPECT_EQ(run.errors(), (std::vector<std::string>{expected, expected}));
                    int changed = 0;
                    for (int n = 0; n < run.output->getNoCells(); ++n)
                        changed += run.output->getFloatAt(n) != kDrvBefore;
                    EXPECT_EQ(changed, 0);
                }
}

TEST(SgSimAlgTest, InProcessWithTheFilesKeptSavesTheRealisationUnderItsEngineName) {
    for (int method : {8, 28}) {
        SCOPED_TRACE(method);
        SgSimRun run(DrvRoute::Marker, method);
        ASSERT_TRUE(run.runSgsim()) << ::testing::PrintToString(run.errors());
        const std::vector<fs::path> folders = run.runFolders();
        ASSERT_EQ(folders.size(), 1u);
        const std::string stem = method == 8 ? "Sgsim_Z" : "Grfsim_Z";
        std::vector<fs::path> results;
        // Only .out files count, and exactly one realisation file must be there.
        for (const fs::directory_entry& e : fs::directory_iterator(folders[0]))
            if (e.path().extension() == ".out") results.push_back(e.path());
        ASSERT_EQ(results.size(), 1u);
        const std::vector<std::string> result = DriverRun::linesOf(results[0]);
        ASSERT_GE(result.size(), 3u);
        // A GeoEAS header: the title line, 1 column, and the column name "value".
        EXPECT_EQ(result[0], method == 8 ? "SGSIM Realizations" : "GRFSIM Realizations");
        EXPECT_EQ(result[1], "1");
        EXPECT_EQ(result[2], "value");
        // Two run cells must hold values.
        for (const Index3& c : {Index3(2, 2, 2), Index3(0, 0, 1)})
            EXPECT_TRUE(isDef(run.output->getFloatAt(c))) << c.i << c.j << c.k;
    }
}

TEST(SgSimAlgTest, OneSeedGivesOneRealisationOnBothRoutesAndTheGeneratorIsRestored) {
    // Each call builds a fresh run with the given seed and file removal. It returns the run cells'
    // values in cell-index order.
    const auto realise = [](DrvRoute route, int seed) {
        SgSimRun run(route);
        run.style->getSeed().getSeed().set(seed);
        run.style->removeEngineFiles(true);
        EXPECT_TRUE(run.runSgsim()) << ::testing::PrintToString(run.errors());
        std::vector<float> values;  // the run's cells
        for (int n = 0; n < run.output->getNoCells(); ++n)
            if (run.isRunCell(run.output->getCellFromCellIndex(n))) values.push_back(run.output->getFloatAt(n));
        return values;
    };
    // Seeds the shared generator with 77 for the whole test.
    RandomSeedSetter outer(77);
    // The first draw after seeding with 77. After a run the next draw must equal it, so the run
    // must leave the generator where it was.
    const double expectedDraw = [] {
        RandomSeedSetter probe(77);
        return rnd::getUnit();
    }();
    const std::vector<float> first = realise(DrvRoute::Marker, 5);
    EXPECT_EQ(rnd::getUnit(), expectedDraw) << "the run left the generator where it was";
    // The same seed on the same route must give exactly the same values.
    EXPECT_EQ(realise(DrvRoute::Marker, 5), first);
    // The external program with the same seed must match within a relative 1e-4.
    const std::vector<float> external = realise(DrvRoute::External, 5);
    ASSERT_EQ(external.size(), first.size());
    for (size_t n = 0; n < first.size(); ++n) {
        ASSERT_TRUE(isDef(first[n]) && isDef(external[n])) << n;
        EXPECT_NEAR(first[n], external[n], 1e-4 * std::max(1.0f, std::fabs(first[n]))) << n;
    }
    // A different seed must give a different realisation.
    EXPECT_NE(realise(DrvRoute::Marker, 6), first);
}

// A bivariate transform through a cross plot whose secondary (y) axis holds `cuts` cut values 0.01 .. cuts/100;
// the points' secondaries lie in a few of the intervals only. `pairs` points.
void useSgsimCrossPlot(SgSimRun& run, int cuts, int pairs, shared::Ptr<FloatProperty>& secondary) {
    // The secondary is 0.1 + 0.01 x (n mod 7), so values from 0.10 to 0.16.
    secondary = FloatProperty::createByCellSize(kDrvCells);
    for (int n = 0; n < secondary->getNoCells(); ++n) secondary->setFloatAt(n, 0.1f + 0.01f * float(n % 7));
    shared::Ptr<CrossPlot> plot = CrossPlot::create();
    // Points have x = 0.2n and y cycling 0.105, 0.205, 0.305.
    for (int n = 0; n < pairs; ++n) plot->add(Vertex2(0.2 * n, 0.105 + 0.1 * (n % 3)));
    DoubleVector values;
    // Cuts at 0.01n for n = 1..cuts; a hundred cuts end at 1.00.
    for (int n = 1; n <= cuts; ++n) values.push_back(0.01 * n);
    plot->setCuts(1, values);
    run.style->useBT(true);
    run.style->setBTDistrType(InterpolateStyle::DISTR_CROSSPLOT);
    run.style->getDistribution().setCrossPlot(plot.get());
    run.style->getDistribution().setSecProperty(secondary.get());
    // The assertion confirms the style now uses the cross plot for the bivariate transform.
    ASSERT_TRUE(run.style->usingBTCrossplot());
}

TEST(SgSimAlgTest, CrossPlotOfMoreThanAHundredCutsFailsAndAHundredRunWithoutEmptyIntervals) {
    {
        SgSimRun run(DrvRoute::Marker);
        shared::Ptr<FloatProperty> secondary;
        // 101 cuts, one above the limit, with 10 pairs.
        useSgsimCrossPlot(run, 101, 10, secondary);
        EXPECT_FALSE(run.runSgsim());
        EXPECT_EQ(run.errors(), (std::vector<std::string>{"Using bivariate distribution with crossplot for zone \"Z\" "
                                                          "\nThe number of cut values in the crossplot can not "
                                                          "exceed 100."}));
    }
    SgSimRun run(DrvRoute::Marker);
    shared::Ptr<FloatProperty> secondary;
    useSgsimCrossPlot(run, 100, 10, secondary);
    ASSERT_TRUE(run.runSgsim()) << ::testing::PrintToString(run.errors());
    EXPECT_EQ(run.sink.count("question"), 0);
    const std::vector<fs::path> folders = run.runFolders();
    ASSERT_EQ(folders.size(), 1u);
    // The cut file the run kept for the cross plot.
    const std::vector<std::string> cuts = DriverRun::linesOf(folders[0] / "Sgsim_Z_distr.cut");
    // The secondaries 0.105, 0.205 and 0.305 fill the intervals ending at 0.11, 0.21 and 0.31; the cuts above
    // the last point go too.
    ASSERT_EQ(cuts.size(), 3u + 3u);
    for (size_t n = 3; n < cuts.size(); ++n) EXPECT_NEAR(std::stod(cuts[n]), 0.11 + 0.1 * double(n - 3), 1e-6) << n;
    EXPECT_TRUE(fs::exists(folders[0] / "Sgsim_Z_sec_bt.dat"));
    EXPECT_TRUE(fs::exists(folders[0] / "Sgsim_Z_distr.dat"));
}

TEST(SgSimAlgTest, FewCrossPlotPairsAskUnderTheirOwnThreshold) {
    // 4 pairs ask the cross-plot question; 10 pairs do not.
    for (int pairs : {4, 10}) {
        SCOPED_TRACE(pairs);
        SgSimRun run(DrvRoute::Marker);
        shared::Ptr<FloatProperty> secondary;
        useSgsimCrossPlot(run, 5, pairs, secondary);
        run.sink.scriptAnswer(1);  // "Yes to &All" of the cross-plot question
        ASSERT_TRUE(run.runSgsim()) << ::testing::PrintToString(run.errors());
        if (pairs == 10) {
            EXPECT_EQ(run.sink.count("question"), 0);
            continue;
        }
        EXPECT_EQ(run.sink.texts("question"),
                  (std::vector<std::string>{
                      "Using bivariate distribution for zone \"Z\"  :\n\nThere are only 4 defined values in the "
                      "crossplot.\nThe modeling is likely to fail or give bad results.\n\nDo you wish to continue "
                      "modeling the zone?"}));
        // The data-count question keeps its own threshold: one value is still asked about.
        run.style->useBT(false);
        // A single datum in layer 2, and answer 0. The sink is not cleared, so the second question
        // brings the count to 2.
        run.setData(1, 0);
        run.sink.scriptAnswer(0);
        ASSERT_TRUE(run.runSgsim()) << ::testing::PrintToString(run.errors());
        EXPECT_EQ(run.sink.count("question"), 2);
    }
}

TEST(SgSimAlgTest, FailuresNameTheProgramOrTheEngine) {
    {
        SgSimRun run(DrvRoute::External);
        ScopedEnvironment hooks("CELLORIA_STANDIN", "no-result");
        EXPECT_FALSE(run.runSgsim());
        // The external sgsim message quotes the program and the zone, unlike the kt3d, ik3d and
        // sisim messages.
        EXPECT_EQ(run.errors(), (std::vector<std::string>{"Error in running the 'sgsim.exe' program for zone 'Z'"}));
    }
    for (int method : {8, 28}) {
        SgSimRun run(DrvRoute::Marker, method);
        run.style->removeEngineFiles(true);
        Qmk::Geostat::engineHooks::failNextCall("broken");
        EXPECT_FALSE(run.runSgsim());
        // Method 28 appends the engine's text. Method 8 gives a fixed text ending in a line break.
        EXPECT_EQ(run.errors(),
                  (std::vector<std::string>{method == 28 ? "Error in running the GRFSim for zone Z\nbroken"
                                                         : "Error in running the sgsim.exe for zone Z\n"}));
    }
}

TEST(SgSimAlgTest, IgnoreAllSilencesLaterSimulationsOnlyAndTheKrigingAnswersDoNotSilenceThem) {
    {
        // The kriging's "Ignore &All" (asked unless an earlier kriging test answered it) is the kriging's own.
        SgSimRun run(DrvRoute::External);
        // The same environment setting and variogram as the kriging rounds below, so only the
        // driver differs.
        ScopedEnvironment hooks("CELLORIA_STANDIN", "errors=2");
        run.style->getVariogram().setType(mathEnums::VARFUNC_GAUSSIAN);
        run.style->getVariogram().getNugget().set(0.0);
        // A default answer of 0 covers any question the kriging run asks, or none.
        run.sink.setDefaultAnswer(0);
        ASSERT_TRUE(run.runKt3d(16)) << ::testing::PrintToString(run.errors());
    }
    for (int round = 0; round < 2; ++round) {
        SgSimRun run(DrvRoute::External);
        ScopedEnvironment hooks("CELLORIA_STANDIN", "errors=2");
        run.style->getVariogram().setType(mathEnums::VARFUNC_GAUSSIAN);
        run.style->getVariogram().getNugget().set(0.0);
        if (round == 0) run.sink.scriptAnswer(0);  // "Ignore &All"
        ASSERT_TRUE(run.runSgsim()) << ::testing::PrintToString(run.errors());
        // Round 0 asks once even after the kriging answer above; round 1 asks nothing.
        EXPECT_EQ(run.sink.count("question"), round == 0 ? 1 : 0) << round;
    }
}

// An azimuth property undefined but in two cells of the zone: 350 and 20 degrees.
shared::Ptr<FloatProperty> makeSgsimAzimuths(const Index3& cells) {
    // All cells undefined except 350 at (1,1,2) and 20 at (3,2,3), both run cells.
    shared::Ptr<FloatProperty> lva = FloatProperty::createByCellSize(cells);
    for (int n = 0; n < lva->getNoCells(); ++n) lva->setFloatAt(n, UNDEF_FLOAT);
    lva->setFloatAt(Index3(1, 1, 2), 350.0f);
    lva->setFloatAt(Index3(3, 2, 3), 20.0f);
    return lva;
}

TEST(SgSimAlgTest, AverageAzimuthIsTheCircularMeanOfTheDefinedValuesInTheRun) {
    SgSimRun run(DrvRoute::Marker);
    run.style->removeEngineFiles(true);
    shared::Ptr<FloatProperty> lva = makeSgsimAzimuths(kDrvCells);
    run.style->getVariogram().setLvaMode(mathEnums::INPUT_PROPERTY);
    run.style->getVariogram().setLVAComposedProperty(lva.get());
    ASSERT_TRUE(run.style->usingLVA());
    ASSERT_TRUE(run.runSgsim()) << ::testing::PrintToString(run.errors());
    // Read circularly 350 is -10, so the mean is (-10 + 20) / 2 = 5, where a plain arithmetic mean
    // would give 185.
    EXPECT_NEAR(run.style->getVariogram().getAverageLvaAzimuth(), 5.0, 1e-4);
    // The engine's sang1 receives the same average.
    EXPECT_NEAR(Qmk::Geostat::engineHooks::lastCall().params.sang1, 5.0, 1e-4);

    // A property of another grid size ends the run silently.
    SgSimRun other(DrvRoute::Marker);
    // A 6 x 5 x 7 property, one layer more than the run's grid.
    shared::Ptr<FloatProperty> wrong = makeSgsimAzimuths(Index3(6, 5, 7));
    other.style->getVariogram().setLvaMode(mathEnums::INPUT_PROPERTY);
    other.style->getVariogram().setLVAComposedProperty(wrong.get());
    // Cleared so any engine call would show in lastCall.
    Qmk::Geostat::engineHooks::clear();
    EXPECT_FALSE(other.runSgsim());
    EXPECT_TRUE(other.errors().empty());
    // No engine entry was called.
    EXPECT_EQ(Qmk::Geostat::engineHooks::lastCall().entry, "");
}

TEST(AngleAveragerTest, CircularMeanAcrossNorthAndCancellingDirections) {
    AngleAverager across;
    across.addValue(Angle::fromDegrees(350.0), 1.0);
    across.addValue(Angle::fromDegrees(20.0), 1.0);
    EXPECT_NEAR(across.getAverage(), 5.0, 1e-9);
    AngleAverager west;
    west.addValue(Angle::fromDegrees(260.0), 1.0);
    // Weights 1 and 3: linearly (260 + 3 x 280) / 4 = 275, and the circular mean must lie within
    // 0.1 of it.
    west.addValue(Angle::fromDegrees(280.0), 3.0);
    // The undefined angle is not counted, so the count stays 2.
    west.addValue(Angle::undef(), 1.0);
    EXPECT_NEAR(west.getAverage(), 275.0, 0.1);
    EXPECT_EQ(west.getCount(), 2);
    AngleAverager opposite;
    opposite.addValue(Angle::fromDegrees(90.0), 1.0);
    // 90 and 270 degrees cancel and leave no direction, so the average is undefined.
    opposite.addValue(Angle::fromDegrees(270.0), 1.0);
    EXPECT_EQ(opposite.getAverage(), double(UNDEF_FLOAT));
    // An averager with no values also returns undefined.
    EXPECT_EQ(AngleAverager().getAverage(), double(UNDEF_FLOAT));
}

// ---- a missing option input in process ----

struct MissingInputCase {
    // Each case holds its name, the method, and a setter that switches an option on.
    const char* name;
    int method;
    void (*set)(Interpolate3Style&);
};

class SgSimMissingInputTest : public ::testing::TestWithParam<MissingInputCase> {};

TEST_P(SgSimMissingInputTest, EndsTheRunBeforeTheEngineWithoutAMessage) {
    SgSimRun run(DrvRoute::Marker, GetParam().method);
    run.style->removeEngineFiles(true);
    // Each setter turns an option on but gives it no input property or points.
    GetParam().set(*run.style);
    Qmk::Geostat::engineHooks::clear();
    EXPECT_FALSE(run.runSgsim());
    EXPECT_TRUE(run.errors().empty()) << ::testing::PrintToString(run.errors());
    // The run ends silently before any engine call.
    EXPECT_EQ(Qmk::Geostat::engineHooks::lastCall().entry, "");
}

INSTANTIATE_TEST_SUITE_P(
    Options, SgSimMissingInputTest,
    ::testing::Values(MissingInputCase{"BivariateSecondary", 8, [](Interpolate3Style& s) { s.useBT(true); }},
                      MissingInputCase{"CrossPlot", 8,
                                       [](Interpolate3Style& s) {
                                           s.useBT(true);
                                           s.setBTDistrType(InterpolateStyle::DISTR_CROSSPLOT);
                                       }},
                      MissingInputCase{
                          "SpecifiedDistribution", 8,
                          [](Interpolate3Style& s) { s.setDistrType(InterpolateStyle::DISTR_SPECIFIED_GENERAL); }},
                      MissingInputCase{"VisitingOrder", 8, [](Interpolate3Style& s) { s.getKriging().useBCV(true); }}),
    [](const ::testing::TestParamInfo<MissingInputCase>& info) { return info.param.name; });

TEST(SgSimAlgTest, CokrigingOnlyReRunReusesTheKeptDataAndWritesNothing) {
    // NoMarker with method 28 runs in process through GRFSim.
    SgSimRun run(DrvRoute::NoMarker, 28);
    shared::Ptr<FloatProperty> secondary = FloatProperty::createByCellSize(kDrvCells);
    for (int n = 0; n < secondary->getNoCells(); ++n) {
        const Index3 c = secondary->getCellFromCellIndex(n);
        secondary->setFloatAt(n, float(c.i) - 0.5f * float(c.j) + 0.25f * float(c.k));
    }
    DsKriging& kriging = run.style->getKriging();
    kriging.useSecProperty(true);
    kriging.setCokrigingType(DsKriging::COLC);
    kriging.setSecVirtualProperty(secondary);
    kriging.getCorrCoeff().set(0.7);
    run.style->isSeparate(false);
    // isSeparate(false) allows fast collocated cokriging, as asserted.
    ASSERT_TRUE(run.style->canUseFastCOLC());

    // A re-run on an object that never ran fails.
    kriging.doCokrigingOnly(true);
    // A re-run on a driver that never ran fails. Its message differs from kriging's "Working
    // property data" text.
    EXPECT_FALSE(run.runSgsim());
    EXPECT_EQ(run.errors(), (std::vector<std::string>{"LVM property data have not been set"}));

    kriging.doCokrigingOnly(false);
    ASSERT_TRUE(run.runSgsim()) << ::testing::PrintToString(run.errors());
    shared::Ptr<SgSimAlg> alg = run.alg;
    EXPECT_EQ(kriging.getCurrentAlgorithm().get(), alg.get());
    // The registration counts the mask's 174 defined cells.
    EXPECT_EQ(kriging.getNoDefs(), run.mask->getNoDefCells());
    EXPECT_EQ(Qmk::Geostat::engineHooks::lastCall().entry, "GRFSim");
    ASSERT_EQ(run.runFolders().size(), 1u);
    const fs::path folder = run.runFolders()[0];
    // The names are sorted, so the before-and-after comparison does not depend on directory order.
    const auto filesIn = [](const fs::path& at) {
        std::vector<fs::path> names;
        for (const fs::directory_entry& e : fs::directory_iterator(at)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<fs::path> before = filesIn(folder);

    kriging.getCorrCoeff().set(0.3);
    kriging.doCokrigingOnly(true);
    // The re-run goes through the kept algorithm directly, with the correlation now 0.3.
    ASSERT_TRUE(alg->execute(*run.style)) << ::testing::PrintToString(run.errors());
    EXPECT_EQ(run.runFolders(), (std::vector<fs::path>{folder}));
    EXPECT_EQ(filesIn(folder), before);
    EXPECT_TRUE(fs::is_empty(run.work.path())) << "a re-run saves nothing in the current folder";
    // The NoMarker application folder must stay empty too.
    EXPECT_TRUE(fs::is_empty(run.app.path()));

    // A method-28 run without fast cokriging clears the registration.
    kriging.doCokrigingOnly(false);
    run.style->isSeparate(true);
    ASSERT_FALSE(run.style->canUseFastCOLC());
    ASSERT_TRUE(run.runSgsim()) << ::testing::PrintToString(run.errors());
    EXPECT_EQ(kriging.getCurrentAlgorithm().get(), nullptr);
    EXPECT_EQ(kriging.getNoDefs(), 0);
}

TEST(SgSimAlgTest, RemovingTheRunFilesLeavesSameNamedFilesOfTheApplicationFolder) {
    SgSimRun run(DrvRoute::NoMarker, 28);
    run.style->removeEngineFiles(true);
    const std::string planted = run.app.file("Grfsim_Z.par");
    std::ofstream(planted) << "keep\n";
    const std::string inWork = run.work.file("Grfsim_Z.par");
    std::ofstream(inWork) << "keep\n";
    ASSERT_TRUE(run.runSgsim()) << ::testing::PrintToString(run.errors());
    // Releases the algorithm before the checks.
    run.alg.reset();
    EXPECT_TRUE(fs::exists(planted));
    EXPECT_TRUE(fs::exists(inWork));
}

// ---- sequential indicator simulation ----

// A zone of method 10 with the facies 1, 4 and 7 and data of those codes.
struct SiSimRun : IndicatorRun {
    // Same facies and data as indicator kriging, with method 10.
    explicit SiSimRun(DrvRoute route, bool withData = true) : IndicatorRun(route, withData) {
        style->setMethod(geoEnums::GlobalInterpType(10));
    }
    bool runSisim() { return runDriver<SiSimAlg>(); }
    // Checks only run cells; cells outside the run are left unchecked here.
    void expectCodesInUse() const {
        for (int n = 0; n < codes->getNoCells(); ++n) {
            const Index3 c = codes->getCellFromCellIndex(n);
            if (!isRunCell(c)) continue;
            const int code = codes->getIntAt(n);
            EXPECT_TRUE(code == 1 || code == 4 || code == 7) << c.i << c.j << c.k << ": " << code;
        }
    }
};

TEST(SiSimAlgTest, FillsTheZoneWithTheCodesInUseOnBothRoutes) {
    for (DrvRoute route : {DrvRoute::Marker, DrvRoute::External}) {
        SCOPED_TRACE(route == DrvRoute::Marker ? "in process" : "external");
        SiSimRun run(route);
        ASSERT_TRUE(run.runSisim()) << ::testing::PrintToString(run.errors());
        run.expectCodesInUse();
        const std::vector<fs::path> folders = run.runFolders();
        ASSERT_EQ(folders.size(), 1u);
        const std::vector<std::string> par = DriverRun::linesOf(folders[0] / "Sisim_Z.par");
        ASSERT_GE(par.size(), 5u);
        EXPECT_EQ(par[3].substr(0, 6), "1 4 7 ") << par[3];
        EXPECT_EQ(par[4].substr(0, 12), "0.2 0.3 0.5 ") << par[4];
    }
}

TEST(SiSimAlgTest, NoDataStillRunsWithoutADataFile) {
    for (DrvRoute route : {DrvRoute::Marker, DrvRoute::External}) {
        SiSimRun run(route, false);
        ASSERT_TRUE(run.runSisim()) << ::testing::PrintToString(run.errors());
        run.expectCodesInUse();
        const std::vector<fs::path> folders = run.runFolders();
        ASSERT_EQ(folders.size(), 1u);
        const std::vector<std::string> par = DriverRun::linesOf(folders[0] / "Sisim_Z.par");
        // The data-file line may sit anywhere in the file; any line starting with NOT_EXISTING
        // counts.
        const bool named =
            std::any_of(par.begin(), par.end(), [](const std::string& l) { return l.rfind("NOT_EXISTING", 0) == 0; });
        EXPECT_TRUE(named);
    }
}

TEST(SiSimAlgTest, FailuresNameTheProgramOrTheEngine) {
    {
        SiSimRun run(DrvRoute::External);
        ScopedEnvironment hooks("CELLORIA_STANDIN", "no-result");
        EXPECT_FALSE(run.runSisim());
        EXPECT_EQ(run.errors(), (std::vector<std::string>{"Error in running the sisim.exe program for zone Z"}));
    }
    SiSimRun run(DrvRoute::Marker);
    run.style->removeEngineFiles(true);
    Qmk::Geostat::engineHooks::failNextCall("x");
    EXPECT_FALSE(run.runSisim());
    // The engine's text "x" is not appended.
    EXPECT_EQ(run.errors(), (std::vector<std::string>{"Error in running the sisim program for zone Z"}));
}

TEST(SiSimAlgTest, SmoothingFollowsTheRunAndAFailingOneKeepsTheSuccess) {
    for (DrvRoute route : {DrvRoute::Marker, DrvRoute::External}) {
        // A distance of 1 smooths normally. -1 reports one error, yet the run still succeeds.
        for (int distance : {1, -1}) {
            SCOPED_TRACE(distance);
            SiSimRun run(route);
            run.style->removeEngineFiles(true);
            run.style->doSmooth(true);
            run.style->getSmoothIJDistance().set(distance);
            run.style->getSmoothKDistance().set(1);
            run.style->getSmoothUpscaledImportance().set(2.0);
            ASSERT_TRUE(run.runSisim());
            run.expectCodesInUse();
            EXPECT_EQ(run.errors().size(), distance < 0 ? 1u : 0u) << ::testing::PrintToString(run.errors());
            // Smoothing never changes the data cells.
            const int dataCodes[] = {1, 4, 7, 4, 1};
            // The data cells keep their codes 1, 4, 7, 4, 1.
            for (size_t n = 0; n < kDrvData.size(); ++n) EXPECT_EQ(run.codes->getIntAt(kDrvData[n].cell), dataCodes[n]);
        }
    }
}

TEST(SiSimAlgTest, MissingVisitingOrderEndsTheInProcessRunBeforeTheEngine) {
    SiSimRun run(DrvRoute::Marker);
    run.style->removeEngineFiles(true);
    // The visiting order is on without a property.
    run.style->getKriging().useBCV(true);
    ASSERT_TRUE(run.style->usingBCV());
    Qmk::Geostat::engineHooks::clear();
    EXPECT_FALSE(run.runSisim());
    EXPECT_TRUE(run.errors().empty());
    EXPECT_EQ(Qmk::Geostat::engineHooks::lastCall().entry, "");
}

// ---- the adapters the simulation engines receive ----

// What a test saw of a simulation call while it ran: per secondary slot the adapter's kind ("" for none), the
// distribution's and the cut values' counts (-1 for none).
struct SimCallSeen {
    // One entry per secondary slot of the last call. distribution and cuts stay -1 unless an sgsim
    // call fills them.
    std::vector<std::string> kinds;
    int distribution = -1;
    int cuts = -1;
};

// The more specific kinds are tested first, so a type matching several is reported by the first
// test that matches. A null slot gives "".
std::string simAdapterKind(const void* slot) {
    const auto* grid = static_cast<const Qmk::Geostat::IGridData*>(slot);
    if (!grid) return "";
    if (dynamic_cast<const InputNSPropertyData*>(grid)) return "ns";
    if (dynamic_cast<const InputLVAPropertyData*>(grid)) return "lva";
    if (dynamic_cast<const InputPropertyData*>(grid)) return "input";
    if (dynamic_cast<const PdfPropertyData*>(grid)) return "pdf";
    return "other";
}

// Watches the next engine call; the engine hooks are cleared by the run's end.
void watchSimCall(SimCallSeen& seen) {
    // The inspector captures seen by reference, so seen must outlive the run. Every call resets
    // kinds; distribution and cuts come only from an "sgsim" call's slots 1 and 2.
    Qmk::Geostat::engineHooks::setInspector([&seen](const Qmk::Geostat::engineHooks::CallRecord& call) {
        seen.kinds.clear();
        for (const void* slot : call.secondaries) seen.kinds.push_back(simAdapterKind(slot));
        if (call.entry != "sgsim") return;
        if (const auto* d = static_cast<const Qmk::Geostat::IBaseData*>(call.slots[1]))
            seen.distribution = d->getNoData();
        if (const auto* c = static_cast<const Qmk::Geostat::IBaseData*>(call.slots[2])) seen.cuts = c->getNoData();
    });
}

// Each case holds its name, method, option setter, and the expected slot kinds and counts.
struct SgSimSlotCase {
    const char* name;
    int method;
    void (*set)(SgSimRun&, shared::Ptr<FloatProperty>&);
    std::vector<std::string> kinds;
    int distribution;
    int cuts;
};

class SgSimSlotTest : public ::testing::TestWithParam<SgSimSlotCase> {};

TEST_P(SgSimSlotTest, EachOptionFillsItsSlot) {
    const SgSimSlotCase& c = GetParam();
    SgSimRun run(DrvRoute::Marker, c.method);
    run.style->removeEngineFiles(true);
    shared::Ptr<FloatProperty> input = FloatProperty::createByCellSize(kDrvCells);
    // The input is 0.10 to 0.16, the same pattern as the cross-plot secondary.
    for (int n = 0; n < input->getNoCells(); ++n) input->setFloatAt(n, 0.1f + 0.01f * float(n % 7));
    c.set(run, input);
    SimCallSeen seen;
    watchSimCall(seen);
    ASSERT_TRUE(run.runSgsim()) << ::testing::PrintToString(run.errors());
    EXPECT_EQ(seen.kinds, c.kinds);
    EXPECT_EQ(seen.distribution, c.distribution);
    EXPECT_EQ(seen.cuts, c.cuts);
}

// Sets cokriging of the given type on input with a correlation of 0.5.
void setSgsimCokriging(SgSimRun& run, shared::Ptr<FloatProperty>& input, DsKriging::KrigingType type) {
    DsKriging& kriging = run.style->getKriging();
    kriging.useSecProperty(true);
    kriging.setCokrigingType(type);
    kriging.setSecVirtualProperty(input);
    kriging.getCorrCoeff().set(0.5);
}

INSTANTIATE_TEST_SUITE_P(
    Options, SgSimSlotTest,
    ::testing::Values(
        SgSimSlotCase{"Plain", 8, [](SgSimRun&, shared::Ptr<FloatProperty>&) {}, {"", "", "", "", ""}, -1, -1},
        SgSimSlotCase{"WellPairs",
                      8,
                      [](SgSimRun& run, shared::Ptr<FloatProperty>& input) {
                          // Slot 0 gets the input; the engine's distribution is expected to hold 5
                          // entries.
                          run.style->useBT(true);
                          run.style->getDistribution().setSecProperty(input.get());
                      },
                      {"input", "", "", "", ""},
                      5,
                      -1},
        SgSimSlotCase{"CrossPlotCuts",
                      8,
                      [](SgSimRun& run, shared::Ptr<FloatProperty>& input) { useSgsimCrossPlot(run, 7, 10, input); },
                      {"input", "", "", "", ""},
                      10,
                      7},
        SgSimSlotCase{"SpecifiedDistribution",
                      8,
                      [](SgSimRun& run, shared::Ptr<FloatProperty>&) {
                          // Two points are given, yet the engine is expected to receive a
                          // distribution of 100 entries.
                          run.style->setDistrType(InterpolateStyle::DISTR_SPECIFIED_GENERAL);
                          run.style->getGeneralDistr()->add(Vertex2(0.0, 0.0));
                          run.style->getGeneralDistr()->add(Vertex2(2.0, 1.0));
                      },
                      {"", "", "", "", ""},
                      100,
                      -1},
        SgSimSlotCase{
            "LocallyVaryingMean",
            8,
            [](SgSimRun& run, shared::Ptr<FloatProperty>& input) { setSgsimCokriging(run, input, DsKriging::LVM); },
            {"", "ns", "", "", ""},
            -1,
            -1},
        SgSimSlotCase{"CollocatedWithCorrelation",
                      28,
                      [](SgSimRun& run, shared::Ptr<FloatProperty>& input) {
                          // Slot 1 gets the normal-score adapter, and slot 3 the correlation
                          // property as input.
                          setSgsimCokriging(run, input, DsKriging::COLC);
                          run.style->getKriging().setCorrCoeffMode(mathEnums::INPUT_PROPERTY);
                          run.style->getKriging().setLVCCVirtualProperty(input);
                      },
                      {"", "ns", "", "input", ""},
                      -1,
                      -1},
        SgSimSlotCase{"AzimuthAndVisitingOrder",
                      8,
                      [](SgSimRun& run, shared::Ptr<FloatProperty>& input) {
                          // Slot 2 gets the azimuth adapter, and slot 4 the visiting order as
                          // input.
                          run.style->getVariogram().setLvaMode(mathEnums::INPUT_PROPERTY);
                          run.style->getVariogram().setLVAComposedProperty(input.get());
                          run.style->getKriging().useBCV(true);
                          run.style->getKriging().setBCVProperty(input.get());
                      },
                      {"", "", "lva", "", "input"},
                      -1,
                      -1}),
    [](const ::testing::TestParamInfo<SgSimSlotCase>& info) { return info.param.name; });

TEST(SiSimAlgTest, EveryFaciesInUseGetsTheZoneAzimuthUnderTheMedianApproximation) {
    SiSimRun run(DrvRoute::Marker);
    run.style->removeEngineFiles(true);
    // With the median approximation, every facies is expected to get the zone's azimuth.
    run.style->useMedianIK(true);
    shared::Ptr<FloatProperty> input = FloatProperty::createByCellSize(kDrvCells);
    for (int n = 0; n < input->getNoCells(); ++n) input->setFloatAt(n, 30.0f);
    run.style->getVariogram().setLvaMode(mathEnums::INPUT_PROPERTY);
    run.style->getVariogram().setLVAComposedProperty(input.get());
    run.style->getKriging().useBCV(true);
    run.style->getKriging().setBCVProperty(input.get());
    SimCallSeen seen;
    watchSimCall(seen);
    ASSERT_TRUE(run.runSisim()) << ::testing::PrintToString(run.errors());
    EXPECT_EQ(seen.kinds,
              (std::vector<std::string>{"", "", "lva", "", "input", "", "", "lva", "", "", "", "", "lva", "", ""}));
}

TEST(SiSimAlgTest, PriorMeansFromFractionPropertiesGoToTheFileAndTheEngine) {
    for (DrvRoute route : {DrvRoute::Marker, DrvRoute::External}) {
        SCOPED_TRACE(route == DrvRoute::Marker ? "in process" : "external");
        SiSimRun run(route);
        shared::Ptr<FloatProperty> fractions[3];
        // One constant property per facies: 0.2, 0.3 and 0.5.
        const float levels[3] = {0.2f, 0.3f, 0.5f};
        for (int f = 0; f < 3; ++f) {
            fractions[f] = FloatProperty::createByCellSize(kDrvCells);
            for (int n = 0; n < fractions[f]->getNoCells(); ++n) fractions[f]->setFloatAt(n, levels[f]);
            Interpolate3Style* facies = run.style->getFaciesStyles().getAt(f);
            facies->getKriging().useSecProperty(true);
            facies->getKriging().setSecProperty(fractions[f].get());
        }
        ASSERT_TRUE(run.style->usingCokriging());
        SimCallSeen seen;
        watchSimCall(seen);
        ASSERT_TRUE(run.runSisim()) << ::testing::PrintToString(run.errors());
        run.expectCodesInUse();
        const std::vector<fs::path> folders = run.runFolders();
        ASSERT_EQ(folders.size(), 1u);
        EXPECT_TRUE(fs::exists(folders[0] / "Sisim_Z_cokriging.dat"));
        if (route == DrvRoute::Marker) {
            ASSERT_EQ(seen.kinds.size(), 15u);
            // Slot 1 of the first facies holds the prior means as a pdf adapter.
            EXPECT_EQ(seen.kinds[1], "pdf");
        } else {
            EXPECT_TRUE(seen.kinds.empty()) << "no engine call on the external route";
        }
    }
}

TEST(SgSimAlgTest, VisitingOrderTakesThePartnerProgramWithItsFile) {
    for (bool bcv : {false, true}) {
        SCOPED_TRACE(bcv);
        SgSimRun run(DrvRoute::External);
        shared::Ptr<FloatProperty> order = FloatProperty::createByCellSize(kDrvCells);
        // The order values are n mod 11.
        for (int n = 0; n < order->getNoCells(); ++n) order->setFloatAt(n, float(n % 11));
        run.style->getKriging().useBCV(bcv);
        run.style->getKriging().setBCVProperty(order.get());
        ScopedEnvironment hooks("CELLORIA_STANDIN", "no-result");
        EXPECT_FALSE(run.runSgsim());
        const std::string program = bcv ? "sgsim_brenmor.exe" : "sgsim.exe";
        EXPECT_EQ(run.errors(),
                  (std::vector<std::string>{"Error in running the '" + program + "' program for zone 'Z'"}));
        const std::vector<fs::path> folders = run.runFolders();
        ASSERT_EQ(folders.size(), 1u);
        EXPECT_EQ(fs::exists(folders[0] / "Sgsim_Z_bcv.dat"), bcv);
        // The parameter file has 48 lines with the visiting order and 36 without.
        EXPECT_EQ(DriverRun::linesOf(folders[0] / "Sgsim_Z.par").size(), bcv ? 48u : 36u);
    }
}

struct SgSimFileCase {
    const char* name;
    void (*set)(SgSimRun&, shared::Ptr<FloatProperty>&);
    std::vector<std::string> present;
    std::string wellColumns;  // the count line of the well file
};

class SgSimFileTest : public ::testing::TestWithParam<SgSimFileCase> {};

TEST_P(SgSimFileTest, EachSecondaryFileAppearsOnlyUnderItsCondition) {
    const SgSimFileCase& c = GetParam();
    SgSimRun run(DrvRoute::Marker);
    shared::Ptr<FloatProperty> input = FloatProperty::createByCellSize(kDrvCells);
    for (int n = 0; n < input->getNoCells(); ++n) input->setFloatAt(n, 0.1f + 0.01f * float(n % 7));
    c.set(run, input);
    ASSERT_TRUE(run.runSgsim()) << ::testing::PrintToString(run.errors());
    const std::vector<fs::path> folders = run.runFolders();
    ASSERT_EQ(folders.size(), 1u);
    // Each of the six files must exist exactly when the case lists it.
    for (const char* suffix : {"_cokriging.dat", "_sec_bt.dat", "_lva.dat", "_lvcc.dat", "_bcv.dat", "_distr.dat"}) {
        const bool expected = std::find(c.present.begin(), c.present.end(), suffix) != c.present.end();
        EXPECT_EQ(fs::exists(folders[0] / ("Sgsim_Z" + std::string(suffix))), expected) << suffix;
    }
    const std::vector<std::string> well = DriverRun::linesOf(folders[0] / "Sgsim_Z_well.dat");
    ASSERT_GE(well.size(), 2u);
    // The well file's count line is "4" in general and "5" when the collocated secondary goes into
    // the data file.
    EXPECT_EQ(well[1], c.wellColumns);
}

INSTANTIATE_TEST_SUITE_P(
    Options, SgSimFileTest,
    ::testing::Values(SgSimFileCase{"Plain", [](SgSimRun&, shared::Ptr<FloatProperty>&) {}, {}, "4"},
                      SgSimFileCase{"CollocatedInTheDataFile",
                                    [](SgSimRun& run, shared::Ptr<FloatProperty>& input) {
                                        // The collocated secondary is also set as the plain
                                        // secondary property.
                                        setSgsimCokriging(run, input, DsKriging::COLC);
                                        run.style->getKriging().setSecProperty(input.get());
                                    },
                                    {"_cokriging.dat"},
                                    "5"},
                      SgSimFileCase{"Azimuth",
                                    [](SgSimRun& run, shared::Ptr<FloatProperty>& input) {
                                        run.style->getVariogram().setLvaMode(mathEnums::INPUT_PROPERTY);
                                        run.style->getVariogram().setLVAComposedProperty(input.get());
                                    },
                                    {"_lva.dat"},
                                    "4"},
                      SgSimFileCase{"SpecifiedDistribution",
                                    [](SgSimRun& run, shared::Ptr<FloatProperty>&) {
                                        run.style->setDistrType(InterpolateStyle::DISTR_SPECIFIED_GENERAL);
                                        run.style->getGeneralDistr()->add(Vertex2(0.0, 0.0));
                                        run.style->getGeneralDistr()->add(Vertex2(2.0, 1.0));
                                    },
                                    {"_distr.dat"},
                                    "4"},
                      SgSimFileCase{"WellPairs",
                                    [](SgSimRun& run, shared::Ptr<FloatProperty>& input) {
                                        run.style->useBT(true);
                                        run.style->getDistribution().setSecProperty(input.get());
                                    },
                                    {"_sec_bt.dat", "_distr.dat"},
                                    "4"}),
    [](const ::testing::TestParamInfo<SgSimFileCase>& info) { return info.param.name; });

// The locally varying mean as the engine receives it, per transform mode. Without transformAccToWells it is the
// normal score of the property over the run's cells (mean 0). With it the property goes through the wells'
// normal-score transform, so a data cell whose mean equals its datum gets the datum's score: the library scores
// the data itself, so the engine holds no table of the wells to transform it with. sgsim got it as it was, in
// process and in the program's file, and took it as a mean in normal scores.
struct LvmModeCase {
    const char* name;
    DrvRoute route;
    int method;
};

class SgSimLvmModeTest : public ::testing::TestWithParam<LvmModeCase> {};

TEST_P(SgSimLvmModeTest, TransformModeDecidesTheLocalMeanTheEngineReceives) {
    const LvmModeCase& c = GetParam();
    for (bool byWells : {false, true}) {
        SCOPED_TRACE(byWells ? "transformed by the wells" : "normal scores");
        SgSimRun run(c.route, c.method);
        // The external route keeps its files, which are read below.
        if (c.route != DrvRoute::External) run.style->removeEngineFiles(true);
        // Distinct values, the data cells' below all others and equal to their data.
        shared::Ptr<FloatProperty> mean = FloatProperty::createByCellSize(kDrvCells);
        // Values 10.00 to 11.79 over the 180 cells. Each data cell is then set to its datum, -0.5
        // to 2.5, below all the others.
        for (int n = 0; n < mean->getNoCells(); ++n) mean->setFloatAt(n, 10.0f + 0.01f * float(n));
        for (const DrvDatum& d : kDrvData) mean->setFloatAt(d.cell, d.value);
        setSgsimCokriging(run, mean, DsKriging::LVM);
        run.style->getKriging().transformAccToWells(byWells);
        run.style->doNormalScore(true);  // GRFSim's own choice; sgsim always scores the data
        ASSERT_TRUE(run.style->usingLVM());

        std::vector<Index3> cells;
        for (int n = 0; n < mean->getNoCells(); ++n)
            if (run.isRunCell(mean->getCellFromCellIndex(n))) cells.push_back(mean->getCellFromCellIndex(n));
        std::vector<float> received, wellValues;
        // Reads secondary slot 1 at every run cell, and the well values from slot 0.
        Qmk::Geostat::engineHooks::setInspector([&](const Qmk::Geostat::engineHooks::CallRecord& call) {
            const auto* grid = static_cast<const Qmk::Geostat::IGridData*>(call.secondaries.at(1));
            for (const Index3& cell : cells)
                received.push_back(grid ? grid->getFloatValueAt(cell.i, cell.j, cell.k, 0) : UNDEF_FLOAT);
            const auto* wells = static_cast<const Qmk::Geostat::IPointData*>(call.slots.at(0));
            for (int n = 0; wells && n < wells->getNoData(); ++n) wellValues.push_back(wells->getFloatValue(n, 0));
        });
        run.alg = SgSimAlg::create();
        run.bind(*run.alg, nullptr);
        ASSERT_TRUE(run.alg->executeWithPrePost(*run.style)) << ::testing::PrintToString(run.errors());
        if (c.route == DrvRoute::External) {
            // The program's file: a header of three lines, then one line per cell, -99 for those outside the run.
            const std::vector<fs::path> folders = run.runFolders();
            ASSERT_EQ(folders.size(), 1u);
            const std::vector<std::string> lines = DriverRun::linesOf(folders[0] / "Sgsim_Z_cokriging.dat");
            ASSERT_GT(lines.size(), 3u);
            // The file's order: layers from the top down, then j, then i.
            std::vector<Index3> fileOrder = cells;
            // Sorts a copy of the run cells into the file's order.
            std::sort(fileOrder.begin(), fileOrder.end(), [](const Index3& a, const Index3& b) {
                return std::make_tuple(-a.k, a.j, a.i) < std::make_tuple(-b.k, b.j, b.i);
            });
            std::vector<float> inFile;
            // Values above -90 are run cells, and there must be exactly as many as the cells.
            for (size_t n = 3; n < lines.size(); ++n)
                if (std::stod(lines[n]) > -90.0) inFile.push_back(std::stof(lines[n]));
            ASSERT_EQ(inFile.size(), cells.size());
            received.assign(cells.size(), UNDEF_FLOAT);
            for (size_t n = 0; n < fileOrder.size(); ++n)
                received[size_t(std::find(cells.begin(), cells.end(), fileOrder[n]) - cells.begin())] = inFile[n];
            // The data as the program takes them: a header of six lines, the value in the fourth column.
            const std::vector<std::string> data = DriverRun::linesOf(folders[0] / "Sgsim_Z_well.dat");
            // Reads each record's fourth value as the datum the program takes.
            for (size_t n = 6; n < data.size(); ++n) {
                std::istringstream record(data[n]);
                double x = 0, y = 0, z = 0, value = 0;
                record >> x >> y >> z >> value;
                wellValues.push_back(float(value));
            }
        }
        ASSERT_EQ(received.size(), cells.size());
        std::vector<float> raw;
        for (const Index3& cell : cells) raw.push_back(mean->getFloatAt(cell));
        if (!byWells) {
            double sum = 0.0;
            for (float v : received) sum += v;
            // Normal scores over the run's cells average to 0.
            EXPECT_NEAR(sum / double(received.size()), 0.0, 1e-3);
            std::vector<float> sorted = received, rawSorted = raw;
            std::sort(sorted.begin(), sorted.end());
            std::sort(rawSorted.begin(), rawSorted.end());
            // The raw maximum is at most 11.79, and the top score must be more than 1 away from
            // it.
            EXPECT_GT(std::fabs(sorted.back() - rawSorted.back()), 1.0f) << "scores, not the raw values";
        } else {
            // The data ranked by value meet the wells' scores ranked alike.
            ASSERT_EQ(wellValues.size(), kDrvData.size());
            // Pairs are sorted by datum, -0.5, 0.25, 1.0, 1.75, 2.5, and each must meet the well
            // score of equal rank.
            std::vector<std::pair<float, float>> atData;  // datum, the mean received at its cell
            for (const DrvDatum& d : kDrvData) {
                const size_t at = size_t(std::find(cells.begin(), cells.end(), d.cell) - cells.begin());
                ASSERT_LT(at, cells.size());
                atData.emplace_back(d.value, received[at]);
            }
            std::sort(atData.begin(), atData.end());
            std::sort(wellValues.begin(), wellValues.end());
            for (size_t n = 0; n < atData.size(); ++n) EXPECT_NEAR(atData[n].second, wellValues[n], 1e-4) << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Routes, SgSimLvmModeTest,
                         ::testing::Values(LvmModeCase{"SgsimInProcess", DrvRoute::Marker, 8},
                                           LvmModeCase{"SgsimProgram", DrvRoute::External, 8},
                                           LvmModeCase{"GrfsimInProcess", DrvRoute::NoMarker, 28}),
                         [](const ::testing::TestParamInfo<LvmModeCase>& info) { return info.param.name; });

// The case through the library, in process: a trend in the data's units "transformed by the wells" went
// to the engine as it was, and the engine took it as a mean in normal scores (a permeability trend of 50-500 put
// nearly every cell at the upper tail). The library scores the data itself, so it passes the trend through the
// same transform: between the wells the engine receives the trend normal-scored by hand through the wells'
// scores, and the west-east rise comes near that of the trend normal-scored on its own (the library's plain
// locally varying mean; the two differ beyond the wells, where the wells' transform runs on its tails).
TEST(SgSimAlgTest, TrendTransformedByTheWellsFollowsTheWellsNormalScores) {
    // 50 x 50 cells in one layer.
    constexpr int N = 50;
    const Index3 size(N, N, 1);
    struct Case {
        const char* name;
        double low, high, tailMin, tailMax;
    };
    for (const Case& c : {Case{"permeability", 50.0, 500.0, 40.0, 600.0}, Case{"porosity", 0.10, 0.30, 0.05, 0.35}}) {
        SCOPED_TRACE(c.name);
        // low + (high - low) x i / 49: for permeability, 50 at i = 0 and 500 at i = 49.
        const auto trendAt = [&](int i) { return float(c.low + (c.high - c.low) * i / (N - 1)); };
        // Each call builds a whole run from scratch, once per transform mode.
        const auto riseOf = [&](bool byWells) {
            SgSimRun run(DrvRoute::Marker);
            run.style->removeEngineFiles(true);
            run.style->getMinimum().set(c.tailMin);
            run.style->getMaximum().set(c.tailMax);
            run.style->getVariogram().setRange(Vertex3(100.0, 100.0, 20.0));
            // 10 x 10 x 2 cells with none inactive; the mask below defines them all.
            run.grid = fixtures::makeGridWithInactiveCells(size, Vertex3(10.0, 10.0, 2.0), {});
            run.mask = DefGrid3::create(size);
            run.old = FloatProperty::createByCellSize(size);
            run.output = FloatProperty::createByCellSize(size);
            shared::Ptr<FloatProperty> trend = FloatProperty::createByCellSize(size);
            std::vector<std::vector<Index3>> wells;
            for (int n = 0; n < run.old->getNoCells(); ++n) {
                const Index3 cell = run.old->getCellFromCellIndex(n);
                run.mask->setCellDefAt(n, true);
                run.old->setFloatAt(n, UNDEF_FLOAT);
                trend->setFloatAt(n, trendAt(cell.i));
            }
            // 16 wells on the trend, a tenth above or below it.
            for (int a = 0; a < 4; ++a)
                for (int b = 0; b < 4; ++b) {
                    // Wells at i = 3, 17, 31, 45 and j = 5, 18, 31, 44.
                    const Index3 cell(3 + 14 * a, 5 + 13 * b, 0);
                    // The factor is (0.9 + 0.2b/3)(1 + 0.01a): 0.9 at b = 0 and 1.1 at b = 3,
                    // scaled up to 3 % more by a.
                    run.old->setFloatAt(cell, trendAt(cell.i) * float((0.9 + 0.2 * b / 3.0) * (1.0 + 0.01 * a)));
                    wells.push_back({cell});
                }
            run.wells = algtest::makeWells(wells);
            setSgsimCokriging(run, trend, DsKriging::LVM);
            run.style->getKriging().transformAccToWells(byWells);
            std::vector<float> received;
            Qmk::Geostat::engineHooks::setInspector([&](const Qmk::Geostat::engineHooks::CallRecord& call) {
                const auto* grid = static_cast<const Qmk::Geostat::IGridData*>(call.secondaries.at(1));
                // Reads the mean the engine received along row j = 0.
                for (int i = 0; i < N; ++i) received.push_back(grid->getFloatValueAt(i, 0, 0, 0));
            });
            run.alg = SgSimAlg::create();
            run.bind(*run.alg, nullptr);
            // One layer, so the zone is layer 0 alone.
            run.alg->setZone(0, 0, false);
            EXPECT_TRUE(run.alg->executeWithPrePost(*run.style)) << ::testing::PrintToString(run.errors());
            if (byWells) {
                // By hand: the wells' scores at (k + 0.5) / 16, linear between them.
                std::vector<double> sorted;
                // The 16 well values, sorted.
                for (const std::vector<Index3>& w : wells) sorted.push_back(run.old->getFloatAt(w[0]));
                std::sort(sorted.begin(), sorted.end());
                const double n = double(sorted.size());
                EXPECT_EQ(received.size(), size_t(N));
                for (int i = 0; i < N && size_t(i) < received.size(); ++i) {
                    const double t = trendAt(i);
                    // Outside the wells' range no interpolated score exists, so those columns are
                    // skipped.
                    if (t <= sorted.front() || t >= sorted.back()) continue;
                    // k is the first well above t, so t lies between sorted[k - 1] and sorted[k].
                    const size_t k = size_t(std::upper_bound(sorted.begin(), sorted.end(), t) - sorted.begin());
                    // sorted[k - 1] scores at quantile (k - 0.5) / 16 and sorted[k] at (k + 0.5) /
                    // 16; t scores linearly between them.
                    const double lo = statsLib::getInvCumNormal((double(k) - 0.5) / n, 0.0, 1.0);
                    const double hi = statsLib::getInvCumNormal((double(k) + 0.5) / n, 0.0, 1.0);
                    EXPECT_NEAR(received[size_t(i)], lo + (hi - lo) * (t - sorted[k - 1]) / (sorted[k] - sorted[k - 1]),
                                0.1)
                        << i;
                }
            }
            double west = 0.0, east = 0.0;
            for (int n = 0; n < run.output->getNoCells(); ++n)
                (run.output->getCellFromCellIndex(n).i < N / 2 ? west : east) += run.output->getFloatAt(n);
            // The east half's mean minus the west half's mean, each half 1250 cells.
            return (east - west) / (N * N / 2);
        };
        const double expected = riseOf(false);
        // A pure trend gives (high - low) x 25 / 49 between the halves, about 229.6 for
        // permeability, and the plain run must keep at least 60 % of it, about 137.8.
        EXPECT_GT(expected, 0.6 * (c.high - c.low) * (N / 2) / (N - 1));
        const double rise = riseOf(true);
        // The by-wells run must come within 15 % of the plain run's rise.
        EXPECT_NEAR(rise, expected, 0.15 * expected);
    }
}

TEST(SiSimAlgTest, AzimuthFilesComeFromTheZoneUnderTheMedianApproximationElseFromEachFacies) {
    for (bool median : {true, false}) {
        SCOPED_TRACE(median);
        SiSimRun run(DrvRoute::Marker);
        run.style->useMedianIK(median);
        shared::Ptr<FloatProperty> azimuths[3];
        for (int f = 0; f < 3; ++f) {
            azimuths[f] = FloatProperty::createByCellSize(kDrvCells);
            // Facies f gets a constant 10(f + 1): 10, 20 and 30.
            for (int n = 0; n < azimuths[f]->getNoCells(); ++n) azimuths[f]->setFloatAt(n, 10.0f * float(f + 1));
        }
        Interpolate3Style& zone = *run.style;
        zone.getVariogram().setLvaMode(mathEnums::INPUT_PROPERTY);
        // The zone and each facies get their own tag.
        zone.getVariogram().setLvaPropertyTag(KidTag(1));
        zone.getVariogram().setLVAComposedProperty(azimuths[0].get());
        for (int f = 0; f < 3; ++f) {
            DsVariogram& v = zone.getFaciesStyles().getAt(f)->getVariogram();
            v.setLvaMode(mathEnums::INPUT_PROPERTY);
            v.setLvaPropertyTag(KidTag(10 + f));
            v.setLVAComposedProperty(azimuths[f].get());
        }
        SimCallSeen seen;
        watchSimCall(seen);
        ASSERT_TRUE(run.runSisim()) << ::testing::PrintToString(run.errors());
        const std::vector<fs::path> folders = run.runFolders();
        ASSERT_EQ(folders.size(), 1u);
        int lvaFiles = 0;
        for (const fs::directory_entry& e : fs::directory_iterator(folders[0])) {
            const std::string name = e.path().filename().string();
            if (name.size() > 8 && name.substr(name.size() - 8) == "_lva.dat") ++lvaFiles;
        }
        // One azimuth file from the zone under the median approximation, else one per facies.
        EXPECT_EQ(lvaFiles, median ? 1 : 3);
        ASSERT_EQ(seen.kinds.size(), 15u);
        // In either case each facies' slot 2 holds the azimuth.
        for (int f = 0; f < 3; ++f) EXPECT_EQ(seen.kinds[size_t(5 * f + 2)], "lva") << f;
    }
}

}  // namespace
