// One zone modelled end to end through the driver's entry, with the real pieces only: a faulted, zoned
// pillar grid, well logs upscaled into its cells, the settings' own interpolator and the library's pre- and
// post-processing and finishing steps.
#include "celloria/modelling/DsFraction.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/modelling/MainPropModAlg.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "celloria/welldata/LogsInCells.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/Undef.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/util/ApplicationFolder.h"
#include "host/util/RecordingSink.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/modelling/EngineRoute.h"
#include "tests/modelling/UpscaledWells.h"
#include "tests/fixtures/WorkFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// 5 x 3 columns of 100 m, zone 1 in layers 0..1 and zone 2 in layers 2..5 (10 m each), the columns
// i >= 3 dropped by 4 m along a fault.
const Index3 kCells(5, 3, 6);
constexpr int kFirst = 2, kLast = 5;
constexpr int kNoDataLayer = 4;
const Index3 kPinched(3, 0, 3);  // on the dropped side, in a layer with data
const Index2 kExcluded(1, 0);    // the column the mask leaves out

using Well = fixtures::VerticalWell;

// The wells and their values in the layers of zone 2: A and B are the only ones with data in layer 3, and
// column (2, 1) lies half-way between them.
const std::vector<Well> kWells = {
    {Index2(0, 1), {{2, 0.02f}, {3, 0.1f}, {5, 0.25f}}},
    {Index2(4, 1), {{2, 0.35f}, {3, 0.2f}, {5, 0.08f}}},
    {Index2(2, 2), {{2, 0.15f}, {5, 0.3f}}},
};
const Index3 kMidway(2, 1, 3);

// Lowers the cell's top face onto its base: the cell keeps its place but has no volume.
void pinch(PillarGrid2& grid, const Index3& cell) {
    double z[Cell3::NO_CORNERS];
    for (int c = 0; c < 4; ++c) z[c] = z[c + 4] = grid.getCornerZ(cell, c);
    ASSERT_TRUE(grid.setCellCorners(cell, z));
    ASSERT_TRUE(grid.createSortGrid());
}

struct EndToEnd {
    shared::Ptr<PillarGrid2> grid = fixtures::makeZonedGrid(kCells, Vertex3(100.0, 100.0, 10.0), {2, 4}, 3, 4.0);
    fixtures::UpscaledVerticalWells wells;
    shared::Ptr<FloatProperty> conditioning = FloatProperty::createByCellSize(kCells);
    shared::Ptr<FloatProperty> output = FloatProperty::createByCellSize(kCells);
    shared::Ptr<FloatProperty> copy = FloatProperty::createByCellSize(kCells);
    shared::Ptr<DefGrid3> mask = DefGrid3::create(kCells);
    shared::Ptr<Interpolate3Style> settings = Interpolate3Style::create();
    shared::Ptr<MainPropModAlg> driver = MainPropModAlg::create();

    std::vector<Well> logs;

    explicit EndToEnd(const std::vector<Well>& logsOfWells = kWells) : logs(logsOfWells) {
        pinch(*grid, kPinched);
        // Log samples 2 m above and below the centre of each layer cell with a value.
        fixtures::upscaleVerticalWells(*grid, logs, {kFirst}, 2.0, false, conditioning.get(), wells);
        for (int k = 0; k < kCells.k; ++k)
            for (int j = 0; j < kCells.j; ++j)
                for (int i = 0; i < kCells.i; ++i) {
                    const Index3 cell(i, j, k);
                    output->setFloatAt(cell, k < kFirst ? 7.0f : UNDEF_FLOAT);
                    copy->setFloatAt(cell, 0.5f);
                    mask->setCellDefAt(
                        cell, grid->getVolumeGrid()->isCellDefAt(cell) && !(i == kExcluded.i && j == kExcluded.j));
                }

        driver->setPillarGrid(grid.get(), mask.get());
        driver->setNewProperty(output.get());
        driver->setOldProperty(conditioning.get());
        driver->setLogsInCells(wells.records.get());
        driver->setZone(kFirst, kLast, false);
        driver->setZoneName("Z2");
        driver->setExtZoneName("Z2");
        driver->setCopyProperty(copy.get());

        settings->setMethod(geoEnums::GlobalInterpType(7));
        settings->doCalculate(true);
        settings->isHorizontal(false);  // following the layers
        settings->getVariogram().setRange(Vertex3(1000.0, 1000.0, 0.0));
        settings->useLog(true);
        settings->useAbsoluteMinimum(true);
        settings->useAbsoluteMaximum(true);
        settings->getMinimum().set(0.05);
        settings->getMaximum().set(0.30);
    }

    float at(const Index3& cell) const { return output->getFloatAt(cell); }
    // Calls fn(cell) for each cell of zone 2 that the run models: the excluded column and the pinched cell aside.
    template <class Fn>
    void forEachModelledCell(Fn&& fn) const {
        for (int k = kFirst; k <= kLast; ++k)
            for (int j = 0; j < kCells.j; ++j)
                for (int i = 0; i < kCells.i; ++i) {
                    const Index3 cell(i, j, k);
                    if ((i == kExcluded.i && j == kExcluded.j) || cell == kPinched) continue;
                    fn(cell);
                }
    }
    bool isWellCell(const Index3& cell) const { return fixtures::UpscaledVerticalWells::holds(logs, cell); }
};

TEST(ModellingRunEndToEnd, InterpolationFollowingTheLayersInTheLogDomain) {
    EndToEnd run;
    // The upscaling put each log value into its cell, and nothing into the layer without samples.
    for (const Well& well : kWells)
        for (int k = kFirst; k <= kLast; ++k) {
            const auto value = well.values.find(k);
            EXPECT_EQ(run.conditioning->getFloatAt(Index3(well.column.i, well.column.j, k)),
                      value == well.values.end() ? UNDEF_FLOAT : value->second)
                << well.column.i << "," << well.column.j << "," << k;
        }

    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    ASSERT_TRUE(run.driver->mainExecute(run.settings.get(), true));

    // Well cells hold their data exactly, also where the limits would have clamped them.
    for (const Well& well : kWells)
        for (const auto& [k, value] : well.values)
            EXPECT_EQ(run.at(Index3(well.column.i, well.column.j, k)), value) << well.column.i << "," << k;

    // Equal weights for 0.1 and 0.2 in the log domain: their geometric mean.
    EXPECT_NEAR(run.at(kMidway), std::sqrt(0.02), 1e-6);

    for (int k = kFirst; k <= kLast; ++k)
        for (int j = 0; j < kCells.j; ++j)
            for (int i = 0; i < kCells.i; ++i) {
                const Index3 cell(i, j, k);
                const float value = run.at(cell);
                if (i == kExcluded.i && j == kExcluded.j) {
                    EXPECT_EQ(value, 0.5f) << i << "," << j << "," << k;
                } else if (cell == kPinched) {
                    EXPECT_EQ(value, UNDEF_FLOAT);
                } else if (k == kNoDataLayer) {
                    EXPECT_TRUE(isDef(value)) << "hole left at " << i << "," << j;
                } else if (!run.isWellCell(cell)) {
                    EXPECT_GE(value, 0.05f) << i << "," << j << "," << k;
                    EXPECT_LE(value, 0.30f) << i << "," << j << "," << k;
                }
            }

    for (int k = 0; k < kFirst; ++k)
        for (int j = 0; j < kCells.j; ++j)
            for (int i = 0; i < kCells.i; ++i) EXPECT_EQ(run.at(Index3(i, j, k)), 7.0f) << i << "," << j << "," << k;

    const std::vector<std::string> texts = sink.texts("progressText");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Modeling for zone \"Z2\"..."), texts.end());
    EXPECT_EQ(sink.count("error"), 0);
    EXPECT_EQ(sink.count("warning"), 0);
    EXPECT_TRUE(sink.isBalanced());
}

// Kriging of zone 2 by method 16 on one route; the run's output.
shared::Ptr<FloatProperty> krigeZone(bool inProcess) {
    EndToEnd run;
    fixtures::EngineRoute route(inProcess);
    run.settings->setMethod(geoEnums::GlobalInterpType(16));
    run.settings->useLog(false);
    run.settings->useAbsoluteMinimum(false);
    run.settings->useAbsoluteMaximum(false);
    run.settings->getVariogram().setRange(Vertex3(400.0, 400.0, 40.0));
    run.settings->removeEngineFiles(true);
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    EXPECT_TRUE(run.driver->mainExecute(run.settings.get(), true)) << ::testing::PrintToString(sink.texts("error"));
    EXPECT_EQ(sink.count("error"), 0);

    std::vector<float> data;
    for (const Well& well : kWells)
        for (const auto& [k, value] : well.values) {
            EXPECT_EQ(run.at(Index3(well.column.i, well.column.j, k)), value);
            data.push_back(value);
        }
    double sum = 0.0, sum2 = 0.0, dataSum = 0.0, dataSum2 = 0.0;
    int count = 0;
    run.forEachModelledCell([&](const Index3& cell) {
        const float value = run.at(cell);
        EXPECT_TRUE(isDef(value)) << cell.i << "," << cell.j << "," << cell.k;
        sum += value;
        sum2 += double(value) * value;
        ++count;
    });
    for (float v : data) {
        dataSum += v;
        dataSum2 += double(v) * v;
    }
    const double mean = sum / count, dataMean = dataSum / double(data.size());
    EXPECT_GE(mean, *std::min_element(data.begin(), data.end()));
    EXPECT_LE(mean, *std::max_element(data.begin(), data.end()));
    EXPECT_LE(sum2 / count - mean * mean, dataSum2 / double(data.size()) - dataMean * dataMean);
    for (int k = 0; k < kFirst; ++k)
        for (int j = 0; j < kCells.j; ++j)
            for (int i = 0; i < kCells.i; ++i) EXPECT_EQ(run.at(Index3(i, j, k)), 7.0f);
    shared::Ptr<FloatProperty> result = FloatProperty::createByCellSize(kCells);
    for (int n = 0; n < result->getNoCells(); ++n) result->setFloatAt(n, run.output->getFloatAt(n));
    return result;
}

TEST(ModellingRunEndToEnd, KrigingInProcessAndByTheProgramFillTheSameCells) {
    const shared::Ptr<FloatProperty> inProcess = krigeZone(true);
    const shared::Ptr<FloatProperty> external = krigeZone(false);
    for (int n = 0; n < inProcess->getNoCells(); ++n) {
        const float a = inProcess->getFloatAt(n), b = external->getFloatAt(n);
        if (!isDef(a) || !isDef(b)) {
            EXPECT_EQ(isDef(a), isDef(b)) << n;
            continue;
        }
        EXPECT_NEAR(a, b, 1e-4 * std::max(1.0f, std::fabs(a))) << n;
    }
}

// Zone 2 modelled facies by facies, two facies in every column: code 1 in layers 2 and 3 with data 0.02 to 0.05 in
// layer 3, code 2 in layers 4 and 5 with data 0.2 to 0.3 in layer 5, a cell of code 2 amid code 1 in layer 2, and a
// cell of code 3, whose facies has no data, amid code 1. Each facies by inverse distance with a vertical range of 5 m
// (the layers are 10 m thick), so its run leaves its upper layer without values.
struct TwoFaciesPerColumn : EndToEnd {
    static constexpr float kLow1 = 0.02f, kHigh1 = 0.05f, kLow2 = 0.2f, kHigh2 = 0.3f;
    static inline const Index3 kPocket{2, 0, 2};       // code 2
    static inline const Index3 kWithoutData{4, 2, 2};  // code 3
    shared::Ptr<IntProperty> facies = IntProperty::createByCellSize(kCells);

    explicit TwoFaciesPerColumn(bool horizontal)
        : EndToEnd({{Index2(0, 1), {{3, kLow1}, {5, 0.25f}}},
                    {Index2(4, 1), {{3, kHigh1}, {5, kHigh2}}},
                    {Index2(2, 2), {{3, 0.03f}, {5, kLow2}}}}) {
        for (int n = 0; n < facies->getNoCells(); ++n)
            facies->setIntAt(n, output->getCellFromCellIndex(n).k < 4 ? 1 : 2);
        facies->setIntAt(kPocket, 2);
        facies->setIntAt(kWithoutData, 3);
        settings->setMethod(geoEnums::INTERP_FACIES);
        settings->useLog(false);
        settings->useAbsoluteMinimum(false);
        settings->useAbsoluteMaximum(false);
        settings->getFacies().use(true);
        settings->getFacies().setFacies(facies.get());
        for (int code : {1, 2, 3}) {
            Interpolate3Style* own = settings->getByHierarchyCode(code, true);
            own->setMethod(geoEnums::GlobalInterpType(7));
            own->doCalculate(true);
            own->isHorizontal(horizontal);
            own->useLog(false);
            own->useAbsoluteMinimum(false);
            own->useAbsoluteMaximum(false);
            own->getVariogram().setRange(Vertex3(1000.0, 1000.0, 5.0));
        }
    }
};

TEST(ModellingRunEndToEnd, EachFaciesCellsHoldValuesOfThatFacies) {
    for (bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal ? "horizontal" : "following the layers");
        {
            // The runs leave holes: the upper layer of each facies, the pocket and the cell without data.
            TwoFaciesPerColumn run(horizontal);
            ms::RecordingSink sink;
            ms::ScopedSink scoped(sink);
            ASSERT_TRUE(run.driver->mainExecute(run.settings.get(), false));
            for (const Index3& cell :
                 {Index3(0, 2, 2), Index3(4, 0, 4), TwoFaciesPerColumn::kPocket, TwoFaciesPerColumn::kWithoutData})
                EXPECT_EQ(run.at(cell), UNDEF_FLOAT) << cell.i << "," << cell.j << "," << cell.k;
        }
        TwoFaciesPerColumn run(horizontal);
        ms::RecordingSink sink;
        ms::ScopedSink scoped(sink);
        ASSERT_TRUE(run.driver->mainExecute(run.settings.get(), true)) << ::testing::PrintToString(sink.lines());
        EXPECT_EQ(sink.count("error"), 0);
        run.forEachModelledCell([&run](const Index3& cell) {
            const float value = run.at(cell);
            const int code = run.facies->getIntAt(cell);
            // The cell of code 3 takes its neighbours' values, all of code 1.
            const bool low = code == 1 || code == 3;
            EXPECT_GE(value, low ? TwoFaciesPerColumn::kLow1 : TwoFaciesPerColumn::kLow2)
                << cell.i << "," << cell.j << "," << cell.k << " code " << code;
            EXPECT_LE(value, low ? TwoFaciesPerColumn::kHigh1 : TwoFaciesPerColumn::kHigh2)
                << cell.i << "," << cell.j << "," << cell.k << " code " << code;
        });
        EXPECT_EQ(run.driver->getCellsFilledFromOtherFacies(), (std::map<int, int>{{3, 1}}));
        EXPECT_EQ(sink.texts("warning"),
                  std::vector<std::string>{"Zone \"Z2\": 1 cell of facies code 3 filled from neighbouring cells of "
                                           "other facies: no modelled cell of that facies in the zone reaches them."});
    }
}

// Facies 1 where the log value is below 0.15, else 2.
int faciesOfValue(float value) { return value < 0.15f ? 1 : 2; }

// A facies run of the zone by `method`: the codes of the conditioning values as input, an output holding 7 above
// the zone, no log or limits, a 400 m range and the engine files removed.
struct FaciesEndToEnd : EndToEnd {
    shared::Ptr<IntProperty> codes = IntProperty::createByCellSize(kCells);
    shared::Ptr<IntProperty> faciesOutput = IntProperty::createByCellSize(kCells);

    explicit FaciesEndToEnd(int method) {
        for (int n = 0; n < codes->getNoCells(); ++n) {
            const float v = conditioning->getFloatAt(n);
            codes->setIntAt(n, isDef(v) ? faciesOfValue(v) : UNDEF_INT);
            faciesOutput->setIntAt(n, output->getCellFromCellIndex(n).k < kFirst ? 7 : UNDEF_INT);
        }
        driver->setOldProperty(codes.get());
        driver->setNewProperty(faciesOutput.get());
        settings->setMethod(geoEnums::GlobalInterpType(method));
        settings->useLog(false);
        settings->useAbsoluteMinimum(false);
        settings->useAbsoluteMaximum(false);
        settings->getVariogram().setRange(Vertex3(400.0, 400.0, 40.0));
        settings->removeEngineFiles(true);
    }

    // Runs the driver: no error, every well cell holds its code, every other zone cell code 1 or 2 (the excluded
    // column and the pinched cell aside), the cells above the zone untouched.
    void runAndExpectTheCodesInUse() {
        ms::RecordingSink sink;
        ms::ScopedSink scoped(sink);
        ASSERT_TRUE(driver->mainExecute(settings.get(), true)) << ::testing::PrintToString(sink.texts("error"));
        EXPECT_EQ(sink.count("error"), 0);
        for (const Well& well : kWells)
            for (const auto& [k, value] : well.values)
                EXPECT_EQ(faciesOutput->getIntAt(Index3(well.column.i, well.column.j, k)), faciesOfValue(value));
        forEachModelledCell([&](const Index3& cell) {
            const int code = faciesOutput->getIntAt(cell);
            EXPECT_TRUE(code == 1 || code == 2) << cell.i << "," << cell.j << "," << cell.k << ": " << code;
        });
        for (int k = 0; k < kFirst; ++k)
            for (int j = 0; j < kCells.j; ++j)
                for (int i = 0; i < kCells.i; ++i) EXPECT_EQ(faciesOutput->getIntAt(Index3(i, j, k)), 7);
    }
};

TEST(ModellingRunEndToEnd, IndicatorKrigingFillsTheZoneWithTheCodesInUse) {
    for (bool inProcess : {true, false}) {
        SCOPED_TRACE(inProcess ? "in process" : "external");
        FaciesEndToEnd run(17);
        fixtures::EngineRoute route(inProcess);
        for (int code : {1, 2}) run.settings->getByFaciesCode(code, true)->getFraction().getGlobalFraction().set(50.0);
        run.runAndExpectTheCodesInUse();
    }
}

// Sequential Gaussian simulation (8 on both routes, 28 in process) of zone 2 with tails at 0 and 0.5: the
// upscaled cells keep their values and every other cell of the zone holds a value between the tails.
struct SimulationRoute {
    int method;
    bool inProcess;
};

class ModellingRunSimulation : public ::testing::TestWithParam<SimulationRoute> {};

TEST_P(ModellingRunSimulation, FillsTheZoneBetweenTheTailsAndKeepsTheData) {
    EndToEnd run;
    fixtures::EngineRoute route(GetParam().inProcess);
    run.settings->setMethod(geoEnums::GlobalInterpType(GetParam().method));
    run.settings->useLog(false);
    run.settings->getMinimum().set(0.0);
    run.settings->getMaximum().set(0.5);
    run.settings->getVariogram().setRange(Vertex3(400.0, 400.0, 40.0));
    run.settings->removeEngineFiles(true);
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    ASSERT_TRUE(run.driver->mainExecute(run.settings.get(), true)) << ::testing::PrintToString(sink.texts("error"));
    EXPECT_EQ(sink.count("error"), 0);

    std::vector<float> data;
    for (const Well& well : kWells)
        for (const auto& [k, value] : well.values) {
            EXPECT_EQ(run.at(Index3(well.column.i, well.column.j, k)), value);
            data.push_back(value);
        }
    double sum = 0.0;
    int count = 0;
    run.forEachModelledCell([&](const Index3& cell) {
        const float value = run.at(cell);
        EXPECT_TRUE(isDef(value)) << cell.i << "," << cell.j << "," << cell.k;
        EXPECT_GE(value, 0.0f);
        EXPECT_LE(value, 0.5f);
        sum += value;
        ++count;
    });
    EXPECT_GE(sum / count, *std::min_element(data.begin(), data.end()));
    EXPECT_LE(sum / count, *std::max_element(data.begin(), data.end()));
    for (int k = 0; k < kFirst; ++k)
        for (int j = 0; j < kCells.j; ++j)
            for (int i = 0; i < kCells.i; ++i) EXPECT_EQ(run.at(Index3(i, j, k)), 7.0f);
}

INSTANTIATE_TEST_SUITE_P(Routes, ModellingRunSimulation,
                         ::testing::Values(SimulationRoute{8, true}, SimulationRoute{8, false},
                                           SimulationRoute{28, true}),
                         [](const ::testing::TestParamInfo<SimulationRoute>& info) {
                             return "Method" + std::to_string(info.param.method) +
                                    (info.param.inProcess ? "InProcess" : "External");
                         });

TEST(ModellingRunEndToEnd, IndicatorSimulationFillsTheZoneWithTheCodesInUse) {
    for (bool inProcess : {true, false}) {
        SCOPED_TRACE(inProcess ? "in process" : "external");
        FaciesEndToEnd run(10);
        fixtures::EngineRoute route(inProcess);
        run.settings->useMedianIK(true);
        // Trusted proportions that do not sum to 1: the run scales them into a distribution, which the
        // programs require.
        for (int code : {1, 2}) {
            DsFraction& fraction = run.settings->getByFaciesCode(code, true)->getFraction();
            fraction.getGlobalFraction().set(30.0);
            fraction.trustFraction(true);
        }
        run.runAndExpectTheCodesInUse();
    }
}

}  // namespace
