// FloatProperty of 20 million cells, filled and read by linear index and by cell, uncompressed and
// compressed (four cells of five own a slot), against a plain array of floats. The figures to read are the
// ratios to the plain-array rows: the accessors add a slot lookup (and for the compressed property the
// index map's bit count) to every access. Memory: 4 bytes per slot, plus 1.5 bits per cell for the map.
// BM_MoveValues reshapes the property after a layer is added on top, with values moving: its counter
// peak_extra_MiB is the most heap it held beyond what it started with, which stays near one page (0.5 MiB)
// plus the new layer, not a second buffer (76 MiB).
#include "celloria/properties/FloatProperty.h"

#include "bench/HeapPeak.h"
#include "host/grid3d/DefGrid3.h"
#include "host/grid3d/Grid3IndexMap.h"
#include "host/pillargrid/PillarGridChangedDesc.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

const Index3 kCells(400, 500, 100);  // 20,000,000 cells
const int kCount = 400 * 500 * 100;

const Grid3IndexMap* fourOfFive() {
    static shared::Ptr<Grid3IndexMap> map = [] {
        shared::Ptr<DefGrid3> cells = DefGrid3::create(kCells);
        for (int n = 0; n < kCount; n += 5) cells->setCellDefAt(n, false);
        return Grid3IndexMap::create(*cells);
    }();
    return map.get();
}

FloatProperty& property(bool compressed) {
    static shared::Ptr<FloatProperty> plain = FloatProperty::createByCellSize(kCells);
    static shared::Ptr<FloatProperty> packed = FloatProperty::createByCellSize(kCells, fourOfFive());
    return compressed ? *packed : *plain;
}

std::vector<float>& plainArray() {
    static std::vector<float> values(static_cast<size_t>(kCount), UNDEF_FLOAT);
    return values;
}

void BM_PlainArrayFill(benchmark::State& state) {
    std::vector<float>& values = plainArray();
    for (auto _ : state) {
        for (int n = 0; n < kCount; ++n) values[size_t(n)] = float(n & 1023);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

void BM_PlainArrayRead(benchmark::State& state) {
    const std::vector<float>& values = plainArray();
    for (auto _ : state) {
        float sum = 0.0f;
        for (int n = 0; n < kCount; ++n) sum += values[size_t(n)];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

void BM_FillByIndex(benchmark::State& state) {
    FloatProperty& p = property(state.range(0) != 0);
    for (auto _ : state) {
        for (int n = 0; n < kCount; ++n) p.setFloatAt(n, float(n & 1023));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

void BM_ReadByIndex(benchmark::State& state) {
    const FloatProperty& p = property(state.range(0) != 0);
    for (auto _ : state) {
        float sum = 0.0f;
        for (int n = 0; n < kCount; ++n) sum += p.getFloatAt(n);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

// Through the virtual accessor every property kind shares.
void BM_ReadVirtualByIndex(benchmark::State& state) {
    const Property& p = property(state.range(0) != 0);
    for (auto _ : state) {
        float sum = 0.0f;
        for (int n = 0; n < kCount; ++n) sum += p.getVirtualAt(n);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

void BM_FillByCell(benchmark::State& state) {
    FloatProperty& p = property(state.range(0) != 0);
    for (auto _ : state) {
        for (int k = 0; k < kCells.k; ++k)
            for (int j = 0; j < kCells.j; ++j)
                for (int i = 0; i < kCells.i; ++i) p.setAtCell(Index3(i, j, k), float(i + j));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

void BM_ReadByCell(benchmark::State& state) {
    const FloatProperty& p = property(state.range(0) != 0);
    for (auto _ : state) {
        float sum = 0.0f;
        for (int k = 0; k < kCells.k; ++k)
            for (int j = 0; j < kCells.j; ++j)
                for (int i = 0; i < kCells.i; ++i) sum += p.getAtCell(Index3(i, j, k));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

void BM_MoveValues(benchmark::State& state) {
    const Index3 to(kCells.i, kCells.j, kCells.k + 1);
    IntVector layers;
    for (int k = 0; k < kCells.k; ++k) layers.push_back(k + 1);
    PillarGridChangedDesc change(kCells, to);
    change.setAxisMap(2, layers);
    double peakExtra = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        shared::Ptr<FloatProperty> p = FloatProperty::createByCellSize(kCells);
        for (int n = 0; n < kCount; ++n) p->setFloatAt(n, float(n & 1023));
        const int64_t before = heap::startPeak();
        state.ResumeTiming();
        benchmark::DoNotOptimize(p->makeSizeConsistent(change));
        state.PauseTiming();
        peakExtra = double(heap::peakAbove(before)) / (1024.0 * 1024.0);
        p.reset();
        state.ResumeTiming();
    }
    state.counters["peak_extra_MiB"] = peakExtra;
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}

BENCHMARK(BM_PlainArrayFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainArrayRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillByIndex)->ArgName("compressed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadByIndex)->ArgName("compressed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadVirtualByIndex)->ArgName("compressed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillByCell)->ArgName("compressed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadByCell)->ArgName("compressed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveValues)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
