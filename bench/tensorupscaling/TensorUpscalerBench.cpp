// The tensor upscaling driver on a faulted 100 × 100 × 50 fine grid of lognormal permeabilities under a
// 25 × 25 × 10 coarse grid (4 × 4 × 5 fine cells per coarse cell), fixed skin (1, 1, 1). Arguments: full tensor
// (0 diagonal, 1 full), solution type (1 finite differences, 2 the analytic directional average) and OpenMP threads
// (0: all). Counters: coarse cells per second, time per fine cell (µs) and the speed-up over one thread of the same
// case (run first).
#include <benchmark/benchmark.h>
#include <omp.h>

#include <chrono>
#include <cmath>
#include <map>
#include <random>
#include <utility>

#include "bench/QuietSink.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/tensorupscaling/TensorUpscalerPsk.h"
#include "celloria/upscaling/ScaleUpPropStyle.h"
#include "host/grid3d/DefGrid3.h"
#include "tests/fixtures/GridFixtures.h"

namespace {

// One set of grids and properties is built once and shared by every argument combination. The fine
// and coarse grids are faulted and share the same origin.
struct TensorBenchGrids {
    shared::Ptr<PillarGrid2> fine, coarse;
    shared::Ptr<FloatProperty> perm[3], one[2];
    shared::Ptr<DefGrid3> mask;
    IntVector tops, bases, zones;

    TensorBenchGrids() {
        const Vertex3 origin(4.5e5, 6.7e6, -2000.0);
        const Index3 fineCounts(100, 100, 50), coarseCounts(25, 25, 10);
        fine = fixtures::makeFaultedGrid(fineCounts, Vertex3(25.0, 25.0, 2.0), 50, 7.0, origin);
        coarse = fixtures::makeFaultedGrid(coarseCounts, Vertex3(100.0, 100.0, 10.0), 12, 7.0, origin);
        std::mt19937 random(99);
        std::normal_distribution<double> normal(0.0, 1.0);
        // The three permeability properties are filled with 100 x exp(N(0, 1)), which is lognormal
        // with a median of 100.
        for (auto& p : perm) {
            p = FloatProperty::createByCellSize(fineCounts);
            for (int c = 0; c < p->getSize(); ++c) p->setFloatAt(c, float(100.0 * std::exp(normal(random))));
        }
        // one[0] is a unit property on the fine grid and one[1] on the coarse grid; initialize
        // receives each of them twice.
        one[0] = FloatProperty::createByCellSize(fineCounts);
        one[1] = FloatProperty::createByCellSize(coarseCounts);
        for (auto& p : one)
            for (int c = 0; c < p->getSize(); ++c) p->setFloatAt(c, 1.0f);
        mask = DefGrid3::create(coarseCounts);
        // Coarse layer k spans fine horizons 5k to 5k + 5; for example, k = 9 gives 45 to 50, so
        // the 10 layers cover all 50 fine layers. Zone k serves as both top and base zone.
        for (int k = 0; k < coarseCounts.k; ++k) {
            tops.push_back(5 * k);
            bases.push_back(5 * k + 5);
            zones.push_back(k);
        }
    }
};

const TensorBenchGrids& tensorBenchGrids() {
    static const TensorBenchGrids grids;
    return grids;
}

void BM_TensorUpscalerDriver(benchmark::State& state) {
    bench::QuietSink sink;
    ms::ScopedSink scoped(sink);
    const TensorBenchGrids& g = tensorBenchGrids();
    const bool full = state.range(0) != 0;
    const int type = int(state.range(1));
    // A thread argument of 0 means one thread per processor that OpenMP reports.
    const int threads = state.range(2) > 0 ? int(state.range(2)) : omp_get_num_procs();
    shared::Ptr<ScaleUpPropStyle> style = ScaleUpPropStyle::create();
    style->setSolutionType(ScaleUpPropStyle::TensorSolutionType(type));
    style->useSkin(true);
    style->doEnsureValues(false);
    // The current thread limit is saved here and restored after the loop, so later benchmarks in
    // the program run with their usual count.
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
    double seconds = 0.0;
    for (auto _ : state) {
        // Building and initializing the driver are not measured. Only findUpscaledPermeabilities
        // is clocked into seconds, and the counters are derived from that time.
        TensorUpscalerPsk driver(full);
        driver.initialize(g.fine.get(), g.coarse.get(), g.perm[0].get(), g.perm[1].get(), g.perm[2].get(),
                          g.one[0].get(), g.one[0].get(), g.one[1].get(), g.one[1].get(), g.mask.get());
        driver.setStyle(style.get());
        driver.setTopHorizonIndices(g.tops);
        driver.setBaseHorizonIndices(g.bases);
        driver.setTopBaseZoneIndices(g.zones, g.zones);
        const auto start = std::chrono::steady_clock::now();
        const bool ok = driver.findUpscaledPermeabilities(false);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Marks the run as failed when the upscaling returns false or produces no Kxx property.
        if (!ok || !driver.getKxx()) state.SkipWithError("the run failed");
        benchmark::DoNotOptimize(driver.getKxx()->getFloatAt(0));
    }
    omp_set_num_threads(before);
    const double perRun = seconds / double(state.iterations());
    // This map is static, so it survives across benchmark invocations. It is keyed by (full, type)
    // and holds the one-thread time per run. Speed-up is that time over this run's, for example 8
    // s / 2.5 s = 3.2.
    static std::map<std::pair<bool, int>, double> oneThread;
    if (threads == 1) oneThread[{full, type}] = perRun;
    state.counters["threads"] = threads;
    // The coarse grid has 6,250 cells and the fine grid 500,000. Both counters divide by the
    // clocked time per run.
    state.counters["coarseCellsPerSec"] = double(g.coarse->getNoCells3()) / perRun;
    state.counters["usPerFineCell"] = perRun * 1e6 / double(g.fine->getNoCells3());
    const auto found = oneThread.find({full, type});
    if (found != oneThread.end()) state.counters["speedupVs1Thread"] = found->second / perRun;
}

// 2 x 2 x 3 = 12 runs. The thread list starts with 1, so each case's one-thread time is stored
// before its other thread counts look it up.
BENCHMARK(BM_TensorUpscalerDriver)
    ->ArgsProduct({{0, 1}, {1, 2}, {1, 2, 0}})
    ->ArgNames({"full", "type", "threads"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
