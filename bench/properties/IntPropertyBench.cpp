// Integer property: the width changes of a large property (time, and the most memory held while the codes
// move: it should stay near n * the wider width plus a couple of pages, never both buffers in full), float
// stores from a parallel loop under the one float-store lock, and facies smoothing.
#include "celloria/properties/IntProperty.h"

#include "bench/HeapPeak.h"
#include "bench/QuietSink.h"
#include "celloria/properties/PropertyFilter.h"
#include "host/util/Messages.h"

#include <benchmark/benchmark.h>
#include <omp.h>

#include <random>

namespace {

constexpr double kMB = 1024.0 * 1024.0;

std::string widthOf(const IntProperty& property) {
    StringVector lines;
    property.findInfo(lines, false);
    return std::string(lines.at(0).GetString());
}

// 20 million cells: 8 -> 16 -> 32 bits through two stores, then back to 8 bits through saveMemory.
void BM_WidenAndNarrow(benchmark::State& state) {
    const Index3 cells(1000, 1000, 20);
    shared::Ptr<IntProperty> p = IntProperty::createByCellSize(cells);
    const int n = p->getNoCells();
    for (int i = 0; i < n; ++i) p->setIntAt(i, i % 200);
    double peakTo16 = 0.0, peakTo32 = 0.0, peakTo8 = 0.0;
    for (auto _ : state) {
        int64_t base = heap::startPeak();
        p->setIntAt(7, 300);
        peakTo16 = double(heap::peakAbove(base)) / kMB;
        base = heap::startPeak();
        p->setIntAt(7, 70000);
        peakTo32 = double(heap::peakAbove(base)) / kMB;
        p->setIntAt(7, 7);
        base = heap::startPeak();
        p->saveMemory();
        peakTo8 = double(heap::peakAbove(base)) / kMB;
        if (widthOf(*p) != "8 bits") state.SkipWithError("did not narrow back to 8 bits");
    }
    // Growth of the heap above the old buffer while moving: the new buffer (2n or 4n bytes) is the floor;
    // anything near the sum of both buffers would mean both existed in full.
    state.counters["peakTo16MB"] = peakTo16;
    state.counters["peakTo32MB"] = peakTo32;
    state.counters["peakTo8MB"] = peakTo8;
    state.counters["n*2MB"] = 2.0 * n / kMB;
    state.counters["n*4MB"] = 4.0 * n / kMB;
    state.SetItemsProcessed(int64_t(state.iterations()) * 3 * n);
}
BENCHMARK(BM_WidenAndNarrow)->Unit(benchmark::kMillisecond)->Iterations(3);

// Float stores of 5 million cells from a parallel loop; every store takes the one float-store lock.
void BM_ParallelFloatStores(benchmark::State& state) {
    const int threads = int(state.range(0));
    shared::Ptr<IntProperty> p = IntProperty::createByCellSize(Index3(500, 500, 20));
    const int n = p->getNoCells();
    for (auto _ : state) {
#pragma omp parallel for num_threads(threads) schedule(static)
        for (int i = 0; i < n; ++i) p->setFloatAt(i, float(i % 250));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_ParallelFloatStores)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Smoothing with a = 2, c = 1 (a 5 x 5 x 3 box) over 5 million cells holding 5 codes at random.
void BM_Smooth(benchmark::State& state) {
    bench::QuietSink quiet;
    ms::ScopedSink scoped(quiet);
    shared::Ptr<IntProperty> original = IntProperty::createByCellSize(Index3(250, 200, 100));
    std::mt19937 random(2024);
    for (int i = 0; i < original->getNoCells(); ++i) original->setIntAt(i, int(random() % 5));
    for (auto _ : state) {
        state.PauseTiming();
        shared::Ptr<IntProperty> p = IntProperty::duplicate(original.get());
        state.ResumeTiming();
        benchmark::DoNotOptimize(p->smooth(PropertyFilter::null(), 2, 1, 1.0, nullptr));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * original->getNoCells());
}
BENCHMARK(BM_Smooth)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
