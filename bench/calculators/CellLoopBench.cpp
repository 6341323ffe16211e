// The per-cell calculators' cell loop on a 200 x 200 x 50 dipping grid at 1, 2, 4 and 8 threads, with and
// without "noprogress.lock": Constant and Volume reported as speed-up over the serial loop (marker file) and as
// a ratio to a plain OpenMP loop writing the same values, and the cost of progress reports and the speed-up
// with them on as ratios of interleaved runs; Zones with segments into an integer property (every
// store takes the property family's one lock); and 10^7 uniform draws per thread count, keyed against the
// process generator behind its mutex.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "celloria/calculators/MakePropertyAlg_ValueConstant.h"
#include "celloria/calculators/MakePropertyAlg_ValueVolume.h"
#include "celloria/calculators/MakePropertyAlg_ValueZones.h"
#include "celloria/calculators/MakePropertyStyle.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "host/math/Random.h"
#include "host/util/ApplicationFolder.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/fixtures/WorkFolder.h"

namespace {

using Clock = std::chrono::steady_clock;

const PillarGrid2& benchGrid() {
    static const shared::Ptr<PillarGrid2> grid = [] {
        fixtures::GridSpec spec;
        spec.cells = Index3(200, 200, 50);
        spec.cellSize = Vertex3(50.0, 50.0, 2.0);
        spec.dipI = -0.05;
        spec.dipJ = 0.02;
        spec.faultI = 100;
        spec.faultThrow = 10.0;
        spec.zoneLayers = {20, 30};
        return fixtures::makeGrid(spec);
    }();
    return *grid;
}

// The application folder with the marker files of a run.
class Markers {
public:
    Markers() { sys::setApplicationFolder(CString(folder_.path().string().c_str())); }
    ~Markers() { sys::setApplicationFolder(CString()); }
    void set(const std::string& name, bool present) {
        if (present)
            std::ofstream(folder_.file(name)) << "x";
        else
            std::remove(folder_.file(name).c_str());
    }

private:
    WorkFolder folder_;
};

Markers& markers() {
    static Markers instance;
    return instance;
}

enum Calc { CONSTANT = 0, VOLUME = 1 };

std::unique_ptr<MakePropertyAlgValue> makeCalc(int calc) {
    if (calc == CONSTANT) return std::make_unique<MakePropertyAlg_ValueConstant>(benchGrid());
    return std::make_unique<MakePropertyAlg_ValueVolume>(benchGrid());
}

const char* markerOf(int calc) { return calc == CONSTANT ? "VALUE_CONSTANT.lock" : "VALUE_VOLUME.lock"; }

double secondsOf(const std::function<void()>& work) {
    const Clock::time_point start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Serial loop (marker file) and plain OpenMP loop at a thread count, timed once each and kept.
double serialSeconds(int calc) {
    static std::map<int, double> cache;
    auto it = cache.find(calc);
    if (it != cache.end()) return it->second;
    auto settings = MakePropertyStyle::create();
    auto property = FloatProperty::createByCellSize(benchGrid().getCell3Size());
    auto alg = makeCalc(calc);
    MakePropertyAlg& base = *alg;
    markers().set(markerOf(calc), true);
    const double s = secondsOf([&] { base.execute(settings.get(), property.get()); });
    markers().set(markerOf(calc), false);
    return cache[calc] = s;
}

double plainSeconds(int calc, int threads) {
    static std::map<std::pair<int, int>, double> cache;
    auto it = cache.find({calc, threads});
    if (it != cache.end()) return it->second;
    auto property = FloatProperty::createByCellSize(benchGrid().getCell3Size());
    const PillarGrid2& grid = benchGrid();
    const int n = property->getSize();
    omp_set_num_threads(threads);
    const double s = secondsOf([&] {
#pragma omp parallel for schedule(static)
        for (int i = 0; i < n; ++i) {
            const Index3 cell = property->getCellFromCellIndex(i);
            if (calc == CONSTANT) {
                property->setAtCell(cell, 0.0f);
            } else {
                Cell3 geometry;
                if (grid.findCell3(cell, geometry, false))
                    property->setAtCell(cell, static_cast<float>(geometry.getVolume()));
            }
        }
    });
    return cache[{calc, threads}] = s;
}

// Args: calculator, threads, noprogress marker.
void BM_CellLoop(benchmark::State& state) {
    const int calc = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    const bool noProgress = state.range(2) != 0;
    const double serial = serialSeconds(calc);
    const double plain = plainSeconds(calc, threads);
    auto settings = MakePropertyStyle::create();
    auto property = FloatProperty::createByCellSize(benchGrid().getCell3Size());
    auto alg = makeCalc(calc);
    MakePropertyAlg& base = *alg;
    markers().set("noprogress.lock", noProgress);
    omp_set_num_threads(threads);
    double total = 0.0;
    for (auto _ : state)
        total += secondsOf([&] { benchmark::DoNotOptimize(base.execute(settings.get(), property.get())); });
    markers().set("noprogress.lock", false);
    const double mean = total / static_cast<double>(state.iterations());
    state.counters["speedup_vs_serial"] = serial / mean;
    state.counters["ratio_to_plain_omp"] = mean / plain;
    state.SetItemsProcessed(state.iterations() * int64_t(property->getSize()));
}

void cellLoopArgs(benchmark::internal::Benchmark* b) {
    for (int calc : {CONSTANT, VOLUME})
        for (int threads : {1, 2, 4, 8})
            for (int noProgress : {0, 1}) b->Args({calc, threads, noProgress});
    b->ArgNames({"volume", "threads", "noprogress"})->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_CellLoop)->Apply(cellLoopArgs);

// The processor time of the whole process so far (every thread), in seconds.
double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The two figures of the progress reports, in one row per calculator: every iteration runs the loop with progress
// on and off at 1, 2, 4 and 8 threads in turn, and each counter uses the fastest run of its case, so that load
// from other processes, which comes and goes, weighs little. The first run after a change of the thread count
// pays for waking the threads that joined the team (on a busy machine up to a time slice each), so an untimed
// run comes first, and the two timed ones change places every iteration, so that neither case always follows
// the other. on_vs_off_tN: progress on over off at N threads;
// speedup_on_tN: progress on at 1 thread over progress on at N threads; cpu_on_vs_off_tN: the same as
// on_vs_off_tN in processor time of all threads, which time slices lost to other processes do not inflate.
void BM_CellLoopProgressRatios(benchmark::State& state) {
    const int calc = static_cast<int>(state.range(0));
    constexpr int THREADS[] = {1, 2, 4, 8};
    auto settings = MakePropertyStyle::create();
    auto property = FloatProperty::createByCellSize(benchGrid().getCell3Size());
    auto alg = makeCalc(calc);
    MakePropertyAlg& base = *alg;
    std::map<std::pair<int, bool>, double> fastest, leastCpu;
    const auto keepLeast = [](std::map<std::pair<int, bool>, double>& kept, std::pair<int, bool> key, double v) {
        auto [it, added] = kept.emplace(key, v);
        if (!added) it->second = std::min(it->second, v);
    };
    bool offFirst = false;
    for (auto _ : state) {
        for (int threads : THREADS) {
            omp_set_num_threads(threads);
            benchmark::DoNotOptimize(base.execute(settings.get(), property.get()));
            for (bool second : {false, true}) {
                const bool noProgress = second != offFirst;
                markers().set("noprogress.lock", noProgress);
                const double cpuBefore = processCpuSeconds();
                const double s =
                    secondsOf([&] { benchmark::DoNotOptimize(base.execute(settings.get(), property.get())); });
                keepLeast(fastest, {threads, noProgress}, s);
                keepLeast(leastCpu, {threads, noProgress}, processCpuSeconds() - cpuBefore);
            }
        }
        offFirst = !offFirst;
    }
    markers().set("noprogress.lock", false);
    for (int threads : THREADS) {
        const std::string t = std::to_string(threads);
        state.counters["on_vs_off_t" + t] = fastest[{threads, false}] / fastest[{threads, true}];
        state.counters["cpu_on_vs_off_t" + t] = leastCpu[{threads, false}] / leastCpu[{threads, true}];
        if (threads > 1) state.counters["speedup_on_t" + t] = fastest[{1, false}] / fastest[{threads, false}];
    }
    state.counters["on_ms_t1"] = fastest[{1, false}] * 1e3;
}
// Rounds of all eight cases: the constant loop is short, so it takes more rounds to find its fastest runs.
BENCHMARK(BM_CellLoopProgressRatios)->ArgName("volume")->Arg(CONSTANT)->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellLoopProgressRatios)->ArgName("volume")->Arg(VOLUME)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_ZonesWithSegmentsIntoIntProperty(benchmark::State& state) {
    const IntVector zones = benchGrid().findZonation();
    MakePropertyAlg_ValueZones alg(benchGrid(), true, zones);
    MakePropertyAlg& base = alg;
    auto property = IntProperty::createByCellSize(benchGrid().getCell3Size());
    omp_set_num_threads(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(base.execute(nullptr, property.get()));
    state.SetItemsProcessed(state.iterations() * int64_t(property->getSize()));
}
BENCHMARK(BM_ZonesWithSegmentsIntoIntProperty)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

constexpr int DRAWS = 10000000;

// Args: threads, keyed.
void BM_UniformDraws(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    const bool keyed = state.range(1) != 0;
    omp_set_num_threads(threads);
    for (auto _ : state) {
        const uint64_t key = rnd::newRunKey();
        double sum = 0.0;
#pragma omp parallel for schedule(static) reduction(+ : sum)
        for (int i = 0; i < DRAWS; ++i) {
            if (keyed) {
                const rnd::KeyScope scope(key, static_cast<uint64_t>(i));
                sum += rnd::getUniformFloat(0.0f, 1.0f);
            } else {
                sum += rnd::getUniformFloat(0.0f, 1.0f);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(DRAWS));
}
BENCHMARK(BM_UniformDraws)
    ->ArgsProduct({{1, 2, 4, 8}, {0, 1}})
    ->ArgNames({"threads", "keyed"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
