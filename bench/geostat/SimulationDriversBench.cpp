// The sequential Gaussian simulation driver around the engine, on a 100 x 100 x 100 zone (1,000,000 cells) with
// 200 conditioning cells:
// - DriverOverhead: SgSimAlg::execute in process (method 8, no engine files) against the bare engine
//   (core::simulateGaussian on the same block and data), one core. Counters: driver_us and engine_us per node
//   and their ratio (goal: under 1.3).
// - ExternalPhases: the external route by phase, as the driver runs it: files (run folder, set-up, well, keyout
//   and parameter files), program (sgsim.exe from <build>/GsLib) and read-back (debug check and result read
//   into the output), in ms per run.
// - AverageAzimuth: the average of an azimuth property over 10 million cells (findAverageAzimuthFromLVA)
//   against a plain loop summing sines and cosines. Counters: ns per cell of both and their ratio.
// - IndicatorPriorMean: SiSimAlg::execute with 4 facies and a prior mean from fraction properties on 1,000,000
//   cells, in process with the engine files kept, and the prior-mean file alone (GeoEASKit::savePdf from the
//   same trends). Counters: run_ms, savepdf_ms and the share of savePdf in the run.
#include "bench/QuietSink.h"
#include "bench/geostat/GeostatBenchZone.h"
#include "celloria/geostat/GeoEASKit.h"
#include "celloria/geostat/GsLibStrings.h"
#include "celloria/geostat/SgSimAlg.h"
#include "celloria/geostat/SiSimAlg.h"
#include "celloria/modelling/DsFraction.h"
#include "celloria/modelling/DsKriging.h"
#include "celloria/modelling/Interpolate3Styles.h"
#include "celloria/modelling/ProbabilityTrend.h"
#include "celloria/properties/IntProperty.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/welldata/LogsInCells.h"
#include "host/geostat/GeostatCore.h"
#include "host/geostat/GeostatEngine.h"
#include "host/math/Random.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/util/ApplicationFolder.h"
#include "host/util/Messages.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/fixtures/WorkFolder.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

// The private azimuth average of the driver.
struct SimDriversTestAccess {
    // Forwards to findAverageAzimuthFromLVA for BM_AverageAzimuth.
    static bool averageAzimuth(const SgSimAlg& alg, const Interpolate3Style& settings) {
        return alg.findAverageAzimuthFromLVA(settings);
    }
};

namespace {

// 100 x 100 x 100 gives the 1,000,000 cells used by the driver, phase and indicator benchmarks.
const Index3 kSimBenchCells(100, 100, 100);
constexpr int kSimBenchData = 200;

using SimBenchClock = geostatbench::Clock;
using geostatbench::secondsSince;

// The zone with 200 data cells drawn once and the settings of method 8.
struct SimulationZone : geostatbench::Zone {
    // The base zone receives the cell counts, the 50 x 50 x 2 cell size, the 200 data cells and 13
    // as its last argument. Method 8 is then set on its style.
    SimulationZone() : Zone(kSimBenchCells, Vertex3(50.0, 50.0, 2.0), kSimBenchData, 13) {
        style->setMethod(geoEnums::GlobalInterpType(8));
        // A range of 1000 x 1000 x 40 against 50 x 50 x 2 cells spans 20 cells in each direction.
        style->getVariogram().setRange(Vertex3(1000.0, 1000.0, 40.0));
        style->useAbsoluteMinimum(true);
        style->useAbsoluteMaximum(true);
        // With both absolute bounds on, the simulated values are held to the interval 0 to 1.
        style->getMinimum().set(0.0);
        style->getMaximum().set(1.0);
    }
};

// The lambda is the bare-engine side. It receives the same parameters and run input the driver
// builds and calls simulateGaussian directly. DoNotOptimize keeps the call's result from being
// discarded.
void BM_DriverOverhead(benchmark::State& state) {
    SimulationZone zone;
    geostatbench::driverAgainstEngine<SgSimAlg>(
        state, zone, [](const Qmk::Geostat::GsLibParams& p, const Qmk::Geostat::core::RunInput& in) {
            Qmk::Geostat::core::SimulationOutput out;
            std::string error;
            benchmark::DoNotOptimize(Qmk::Geostat::core::simulateGaussian(p, in, false, out, error));
        });
}

// BUILD_DIR is where the external program is looked up. The lambda is the files phase: it fills
// the set-up and writes the well, keyout and parameter files.
void BM_ExternalPhases(benchmark::State& state) {
    SimulationZone zone;
    geostatbench::externalPhases(
        state, zone, CString(BUILD_DIR), [&zone](GeoEASKit& kit, GsLibStrings& run, Cell3InfoArray& records) {
            run.initializeTransfTails(*zone.style, 0.0, 1.0);
            // Only the variogram initializer's result decides success; the results of the other
            // initializers are not checked.
            bool ok = run.initializeVariogram(*zone.style);
            run.initializeSearchRadius(*zone.style);
            run.initializeKriging(*zone.style);
            run.initializeExpert(*zone.style);
            run.initializeBT(*zone.style);
            const Qmk::Geostat::GsLibParams& p = run.params;
            bool any = false;
            int count = 0;
            return ok &&
                   kit.saveWells(p.datafl, &records, Vertex3(p.xinc, p.yinc, p.zinc), false, true, nullptr, &count) &&
                   kit.saveKeyout(p.keyoutfl, &any) && SgSimAlg::saveParameters(run.parFile, run, false, false, false);
        });
}

// Azimuth average over a 500 x 500 x 40 grid, compared with a plain sine and cosine loop over the
// same property.
void BM_AverageAzimuth(benchmark::State& state) {
    const Index3 cells(500, 500, 40);  // 10 million cells
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(cells, Vertex3(10.0, 10.0, 1.0));
    shared::Ptr<FloatProperty> lva = FloatProperty::createByCellSize(cells);
    shared::Ptr<FloatProperty> output = FloatProperty::createByCellSize(cells);
    rnd::Generator g(5);
    // Azimuths uniform in degrees over 0 to 360, from seed 5, so the mean resultant is near zero.
    for (int n = 0; n < lva->getNoCells(); ++n) lva->setFloatAt(n, float(360.0 * g.getUnitDraw()));
    shared::Ptr<Interpolate3Style> style = Interpolate3Style::create();
    style->setMethod(geoEnums::GlobalInterpType(8));
    style->getVariogram().setLvaMode(mathEnums::INPUT_PROPERTY);
    style->getVariogram().setLVAComposedProperty(lva.get());
    shared::Ptr<SgSimAlg> alg = SgSimAlg::create();
    alg->setPillarGrid(grid.get(), nullptr);
    alg->setNewProperty(output.get());
    alg->setZone(0, cells.k - 1, false);
    double driver = 0.0, plain = 0.0;
    for (auto _ : state) {
        SimBenchClock::time_point started = SimBenchClock::now();
        // The stored average is set back to UNDEF_DOUBLE before each timed call, so every
        // iteration starts from the same undefined value.
        style->getVariogram().setAverageLvaAzimuth(UNDEF_DOUBLE);
        if (!SimDriversTestAccess::averageAzimuth(*alg, *style)) {
            state.SkipWithError("the average failed");
            break;
        }
        driver += secondsSince(started);
        started = SimBenchClock::now();
        // Circular mean from sums of sines and cosines. For example, azimuths 350 and 10 give a
        // sine sum of 0 and atan2 gives 0 degrees, where the arithmetic mean would be 180.
        double s = 0.0, c = 0.0;
        for (int n = 0; n < lva->getNoCells(); ++n) {
            const double radians = lva->getFloatAt(n) * (3.141592653589793 / 180.0);
            s += std::sin(radians);
            c += std::cos(radians);
        }
        // Keeps the compiler from dropping the plain loop, whose result is otherwise unused.
        benchmark::DoNotOptimize(std::atan2(s, c));
        plain += secondsSince(started);
    }
    const double runs = double(state.iterations());
    const double n = double(lva->getNoCells());
    // Counters are set only after at least one run and a non-zero plain time, so none of the
    // divisions is by zero.
    if (runs > 0 && plain > 0.0) {
        // Nanoseconds per cell, 1e9 * seconds / runs / 10,000,000.
        state.counters["driver_ns"] = 1e9 * driver / runs / n;
        state.counters["plain_ns"] = 1e9 * plain / runs / n;
        state.counters["ratio"] = driver / plain;
    }
}

// Indicator simulation with a prior mean, run in process. The same trends are then written alone
// by savePdf to show what share of the run that file takes.
void BM_IndicatorPriorMean(benchmark::State& state) {
    // One thread, so run_ms and savepdf_ms are single-core times.
    omp_set_num_threads(1);
    const Index3& cells = kSimBenchCells;
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(cells, Vertex3(50.0, 50.0, 2.0));
    // old holds the facies codes at the data cells; codes receives the simulated result.
    shared::Ptr<IntProperty> old = IntProperty::createByCellSize(cells);
    shared::Ptr<IntProperty> codes = IntProperty::createByCellSize(cells);
    shared::Ptr<Interpolate3Style> style = Interpolate3Style::create();
    style->setMethod(geoEnums::GlobalInterpType(10));
    style->useMedianIK(true);
    style->getVariogram().setRange(Vertex3(1000.0, 1000.0, 40.0));
    std::vector<shared::Ptr<FloatProperty>> fractions;
    rnd::Generator g(17);
    for (int f = 0; f < 4; ++f) {
        shared::Ptr<FloatProperty> fraction = FloatProperty::createByCellSize(cells);
        // Each fraction is uniform in 0.1 to 0.5 per cell. The four facies also carry 25 percent
        // each as their global fraction.
        for (int n = 0; n < fraction->getNoCells(); ++n) fraction->setFloatAt(n, float(0.1 + 0.4 * g.getUnitDraw()));
        // The facies codes are 1 to 4, matching the codes drawn for the data cells.
        Interpolate3Style* facies = style->getByFaciesCode(f + 1, true);
        facies->getFraction().getGlobalFraction().set(25.0);
        facies->getKriging().useSecProperty(true);
        facies->getKriging().setSecProperty(fraction.get());
        fractions.push_back(fraction);
    }
    std::vector<Index3> dataCells;
    // Draws continue until there are 200 cells. A cell whose code is no longer UNDEF_INT was drawn
    // before and is skipped, so the data cells are distinct.
    while (int(dataCells.size()) < kSimBenchData) {
        const Index3 c(g.getUniformInt(0, cells.i - 1), g.getUniformInt(0, cells.j - 1),
                       g.getUniformInt(0, cells.k - 1));
        if (old->getIntAt(c) != UNDEF_INT) continue;
        old->setIntAt(c, g.getUniformInt(1, 4));
        dataCells.push_back(c);
    }
    shared::Ptr<LogsInCells> wells = LogsInCells::create();
    shared::Ptr<LogInCells> well = LogInCells::create();
    for (const Index3& c : dataCells) {
        // Each record carries only its cell. The codes come from the old property bound to the
        // driver.
        LogInCell record;
        record.setCell(c);
        well->push_back(record);
    }
    wells->push_back(well.get());
    geostatbench::InProcessEngine route;
    WorkFolder temp;
    // Engine temporary files go to this work folder. The setting is cleared with an empty CString
    // after the loop.
    GeoEASKit::setTempDir(CString(temp.path().string().c_str()));
    bench::QuietSink sink;
    ms::ScopedSink scope(sink);
    double run = 0.0, pdf = 0.0;
    for (auto _ : state) {
        SimBenchClock::time_point started = SimBenchClock::now();
        // The driver is created and bound inside the timed span, so run_ms includes that cost as
        // well as execute.
        shared::Ptr<SiSimAlg> alg = SiSimAlg::create();
        alg->setPillarGrid(grid.get(), nullptr);
        alg->setNewProperty(codes.get());
        alg->setOldProperty(old.get());
        alg->setLogsInCells(wells.get());
        alg->setZone(0, cells.k - 1, false);
        alg->setZoneName("Z");
        alg->setExtZoneName("Z");
        // false keeps the engine files, the prior-mean file among them.
        style->removeEngineFiles(false);  // the prior-mean file is written
        const bool ok = alg->execute(*style);
        run += secondsSince(started);
        if (!ok) {
            state.SkipWithError(("the run failed: " + sink.first()).c_str());
            break;
        }
        started = SimBenchClock::now();
        {
            // The kit lives in its own scope, so its destruction falls inside the savepdf timing.
            GeoEASKit kit(grid.get(), nullptr, "Z", 0, cells.k - 1);
            std::vector<shared::Ptr<ProbabilityTrend>> trends;
            std::vector<const ProbabilityTrend*> trendList;
            for (const shared::Ptr<FloatProperty>& fraction : fractions) {
                // Each trend is sized with one more than the cell count in each direction and
                // filled from one fraction property over all layers.
                trends.push_back(ProbabilityTrend::create(Index3(cells.i + 1, cells.j + 1, cells.k + 1)));
                trends.back()->initProperty(fraction.get(), 0, cells.k - 1);
                trendList.push_back(trends.back().get());
            }
            // All four flags are false for the four trends.
            const bool use[4] = {false, false, false, false};
            if (!kit.setTmpDirectory() ||
                !kit.savePdf(std::string("bench_pdf.dat"), {}, nullptr, trendList, use, 4, cells)) {
                state.SkipWithError("the prior-mean file failed");
                break;
            }
            std::remove("bench_pdf.dat");
        }
        pdf += secondsSince(started);
    }
    GeoEASKit::setTempDir(CString());
    const double runs = double(state.iterations());
    if (runs > 0 && run > 0.0) {
        state.counters["run_ms"] = 1e3 * run / runs;
        state.counters["savepdf_ms"] = 1e3 * pdf / runs;
        // The fraction of the indicator run that the prior-mean file alone would take.
        state.counters["share"] = pdf / run;
    }
}

}  // namespace

// Each benchmark runs a fixed number of iterations, because one iteration already takes from
// milliseconds to seconds.
BENCHMARK(BM_DriverOverhead)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExternalPhases)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AverageAzimuth)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_IndicatorPriorMean)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
