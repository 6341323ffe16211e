// The kriging driver around the engine, on a 100 x 100 x 20 zone (200,000 cells) with 500 conditioning cells:
// - DriverOverhead: Kt3DAlg::execute in process (method 16, no engine files) against the bare engine
//   (core::krigeGrid on the same block and data), one core. Counters: driver_us and engine_us per node, and
//   their ratio (goal: under 1.3).
// - ExternalPhases: the external route by phase, as the driver runs it: files (run folder, set-up, well,
//   keyout and parameter files), program (kt3d.exe from <build>/GsLib) and read-back (debug check and result
//   read into the output), in ms per run.
// - NormalScoreStore: InputNSPropertyData mode 2 over 10 million cells: time per run and the peak heap of the
//   store beyond its input, in floats per cell (design: about two).
#include "bench/HeapPeak.h"
#include "bench/geostat/GeostatBenchZone.h"
#include "celloria/geostat/GeoEASKit.h"
#include "celloria/geostat/GsLibStrings.h"
#include "celloria/geostat/Kt3DAlg.h"
#include "celloria/geostat/PropertyData.h"
#include "celloria/modelling/DsKriging.h"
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

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace {

const Index3 kBenchCells(100, 100, 20);
constexpr int kBenchData = 500;


// The zone with 500 data cells drawn once and the settings of method 16.
struct KrigingZone : geostatbench::Zone {
    KrigingZone() : Zone(kBenchCells, Vertex3(50.0, 50.0, 2.0), kBenchData, 11) {
        style->setMethod(geoEnums::GlobalInterpType(16));
        style->getVariogram().setRange(Vertex3(1000.0, 1000.0, 20.0));
        style->getKriging().setKrigingType(DsKriging::ORDINARY);
    }
};

void BM_DriverOverhead(benchmark::State& state) {
    KrigingZone zone;
    geostatbench::driverAgainstEngine<Kt3DAlg>(
        state, zone, [](const Qmk::Geostat::GsLibParams& p, const Qmk::Geostat::core::RunInput& in) {
            Qmk::Geostat::core::KrigingOutput out;
            std::string error;
            benchmark::DoNotOptimize(Qmk::Geostat::core::krigeGrid(p, in, false, out, error));
        });
}

void BM_ExternalPhases(benchmark::State& state) {
    KrigingZone zone;
    geostatbench::externalPhases(
        state, zone, CString(BUILD_DIR), [&zone](GeoEASKit& kit, GsLibStrings& run, Cell3InfoArray& records) {
            run.initializeVariogram(*zone.style);
            run.initializeSearchRadius(*zone.style);
            run.initializeKriging(*zone.style);
            run.initializeExpert(*zone.style);
            const Qmk::Geostat::GsLibParams& p = run.params;
            bool any = false;
            return kit.saveWells(p.datafl, &records, Vertex3(p.xinc, p.yinc, p.zinc), false, true, nullptr, nullptr) &&
                   kit.saveKeyout(p.keyoutfl, &any) && Kt3DAlg::saveParameters(run.parFile, run, false);
        });
}

void BM_NormalScoreStore(benchmark::State& state) {
    const Index3 cells(500, 500, 40);  // 10 million cells
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(cells, Vertex3(10.0, 10.0, 1.0));
    shared::Ptr<FloatProperty> input = FloatProperty::createByCellSize(cells);
    rnd::Generator g(3);
    for (int n = 0; n < input->getNoCells(); ++n) input->setFloatAt(n, float(g.getUnitDraw()));
    PropertyFilter filter;
    filter.setInsideZone(0, cells.k - 1);
    double floatsPerCell = 0.0;
    for (auto _ : state) {
        const int64_t before = heap::live.load();
        heap::peak.store(before);
        shared::Ptr<InputNSPropertyData> scores = InputNSPropertyData::create();
        scores->set(grid.get(), &filter, input.get());
        if (!scores->initialize(2, nullptr)) {
            state.SkipWithError("the normal scores failed");
            break;
        }
        floatsPerCell = double(heap::peak.load() - before) / sizeof(float) / input->getNoCells();
    }
    state.counters["peak_floats_per_cell"] = floatsPerCell;
}

}  // namespace

BENCHMARK(BM_DriverOverhead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExternalPhases)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NormalScoreStore)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_MAIN();
