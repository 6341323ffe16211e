// Computed properties read over every cell of 10-million-cell grids.
// - BM_BinaryOpRead against BM_PlainArrayAdd: the figure is the ratio, the cost of reading a sum through
//   the virtual cell accessors of two float properties instead of adding two float arrays.
// - BM_LazyFirstPass, BM_LazySecondPass and BM_FloatPropertyPass: a LazyPropertyBuffer in front of a surface
//   trend of 500 x 500 x 40 cells, filling its cache, then reading it back, against a plain float property.
// - BM_SurfaceTrendRead against BM_SurfaceTrendOptimizedBuildAndRead: the surface looked up per cell centre
//   against one look-up per column at build time, then a table read.
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/LazyPropertyBuffer.h"
#include "celloria/properties/PropertyBinaryOp.h"
#include "celloria/properties/PropertyFilter.h"
#include "celloria/properties/SurfaceTrendProperty.h"
#include "celloria/properties/SurfaceTrendPropertyOptimized.h"
#include "host/grid2d/RegValGrid2.h"
#include "host/shapes/Surface.h"
#include "tests/fixtures/GridFixtures.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

const Index3 kSumCells(500, 500, 40);  // 10,000,000 cells
const Index3 kTrendCells(500, 500, 40);

shared::Ptr<FloatProperty> filled(const Index3& cells, float offset) {
    shared::Ptr<FloatProperty> p = FloatProperty::createByCellSize(cells);
    for (int n = 0; n < p->getNoCells(); ++n) p->setVirtualAt(n, offset + float(n % 1000));
    return p;
}

void BM_BinaryOpRead(benchmark::State& state) {
    static shared::Ptr<FloatProperty> a = filled(kSumCells, 1.0f);
    static shared::Ptr<FloatProperty> b = filled(kSumCells, 2.0f);
    shared::Ptr<PropertyBinaryOp> sum = PropertyBinaryOp::create(a.get(), b.get(), PropertyBinaryOp::ADD);
    const int count = sum->getNoCells();
    for (auto _ : state) {
        double total = 0.0;
        for (int n = 0; n < count; ++n) total += sum->getVirtualAt(n);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_BinaryOpRead)->Unit(benchmark::kMillisecond);

void BM_PlainArrayAdd(benchmark::State& state) {
    const size_t count = size_t(kSumCells.i) * kSumCells.j * kSumCells.k;
    std::vector<float> a(count), b(count);
    for (size_t n = 0; n < count; ++n) {
        a[n] = 1.0f + float(n % 1000);
        b[n] = 2.0f + float(n % 1000);
    }
    for (auto _ : state) {
        double total = 0.0;
        for (size_t n = 0; n < count; ++n) total += a[n] + b[n];
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(count));
}
BENCHMARK(BM_PlainArrayAdd)->Unit(benchmark::kMillisecond);

// The grid and a plane surface over it, built once (about 700 MB, most of it corner elevations).
struct TrendSetup {
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(kTrendCells, Vertex3(50.0, 50.0, 2.0));
    shared::Ptr<Surface> surface = [] {
        const int nodes = 101;
        shared::Ptr<Surface> s = Surface::create(Vertex2(-500.0, -500.0), 300.0, 300.0, nodes, nodes);
        for (int j = 0; j < nodes; ++j)
            for (int i = 0; i < nodes; ++i) s->setAt(i, j, 0.5 * (-500.0 + 300.0 * i) + 0.1 * (300.0 * j));
        return s;
    }();
    shared::Ptr<SurfaceTrendProperty> trend = SurfaceTrendProperty::create(surface.get(), grid.get());
};

TrendSetup& trendSetup() {
    static TrendSetup setup;
    return setup;
}

float readAll(const VirtualProperty& p) {
    float last = 0.0f;
    const int count = p.getNoCells();
    for (int n = 0; n < count; ++n) last = p.getVirtualAt(n);
    return last;
}

void BM_LazyFirstPass(benchmark::State& state) {
    TrendSetup& setup = trendSetup();
    shared::Ptr<FloatProperty> cache = FloatProperty::createByCellSize(kTrendCells);
    shared::Ptr<LazyPropertyBuffer> lazy = LazyPropertyBuffer::create(cache.get(), setup.trend.get());
    for (auto _ : state) {
        state.PauseTiming();
        lazy->resetAt(PropertyFilter::null());
        state.ResumeTiming();
        benchmark::DoNotOptimize(readAll(*lazy));
    }
    state.SetItemsProcessed(state.iterations() * lazy->getNoCells());
}
BENCHMARK(BM_LazyFirstPass)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_LazySecondPass(benchmark::State& state) {
    TrendSetup& setup = trendSetup();
    shared::Ptr<FloatProperty> cache = FloatProperty::createByCellSize(kTrendCells);
    shared::Ptr<LazyPropertyBuffer> lazy = LazyPropertyBuffer::create(cache.get(), setup.trend.get());
    readAll(*lazy);
    for (auto _ : state) benchmark::DoNotOptimize(readAll(*lazy));
    state.SetItemsProcessed(state.iterations() * lazy->getNoCells());
}
BENCHMARK(BM_LazySecondPass)->Unit(benchmark::kMillisecond);

void BM_FloatPropertyPass(benchmark::State& state) {
    shared::Ptr<FloatProperty> p = filled(kTrendCells, 0.0f);
    for (auto _ : state) benchmark::DoNotOptimize(readAll(*p));
    state.SetItemsProcessed(state.iterations() * p->getNoCells());
}
BENCHMARK(BM_FloatPropertyPass)->Unit(benchmark::kMillisecond);

void BM_SurfaceTrendRead(benchmark::State& state) {
    TrendSetup& setup = trendSetup();
    for (auto _ : state) benchmark::DoNotOptimize(readAll(*setup.trend));
    state.SetItemsProcessed(state.iterations() * setup.trend->getNoCells());
}
BENCHMARK(BM_SurfaceTrendRead)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SurfaceTrendOptimizedBuildAndRead(benchmark::State& state) {
    TrendSetup& setup = trendSetup();
    // One column node at each column centre of the box grid.
    const Window2 centres(Vertex2(25.0, 25.0),
                          Vertex2(25.0 + 50.0 * (kTrendCells.i - 1), 25.0 + 50.0 * (kTrendCells.j - 1)));
    shared::Ptr<RegValGrid2> columns =
        RegValGrid2::create(Index2(kTrendCells.i, kTrendCells.j), centres, Angle::null());
    int64_t cells = 0;
    for (auto _ : state) {
        shared::Ptr<SurfaceTrendPropertyOptimized> trend =
            SurfaceTrendPropertyOptimized::create(setup.surface.get(), columns.get(), kTrendCells.k);
        benchmark::DoNotOptimize(readAll(*trend));
        cells = trend->getNoCells();
    }
    state.SetItemsProcessed(state.iterations() * cells);
}
BENCHMARK(BM_SurfaceTrendOptimizedBuildAndRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
