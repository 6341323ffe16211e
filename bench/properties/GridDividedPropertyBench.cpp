// getAtCell over 200 x 200 x 250 cells of a GridDividedProperty of 10 segments x 20 zones, against a
// FloatProperty of the same grid. The figure to read is the ratio of the two rows: the divided property
// pays a segment-grid lookup and a zonation lookup per read, and holds 200 doubles (1.6 KB) where the
// float property holds 40 MB.
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/GridDividedProperty.h"
#include "host/pillargrid/SegmentGrid2.h"

#include <benchmark/benchmark.h>

namespace {

const Index3 kCells(200, 200, 250);

void BM_GridDividedGetAtCell(benchmark::State& state) {
    shared::Ptr<SegmentGrid2> segments(new SegmentGrid2);
    segments->setSegmentLattice(Index2(kCells.i, kCells.j));
    for (int i = 0; i < kCells.i; ++i)
        for (int j = 0; j < kCells.j; ++j) segments->setSegmentAt(Index2(i, j), KidTag(i / 20));
    IntVector zonation;
    for (int k = 0; k < kCells.k; ++k) zonation.push_back(k * 20 / kCells.k);
    shared::Ptr<GridDividedProperty> p = GridDividedProperty::create(false);
    p->initialize(kCells, zonation, segments.get(), false, false);
    for (int z = 0; z < 20; ++z)
        for (int s = 0; s < 10; ++s) p->setDoubleAt(KidTag(s), z, 100.0 * z + s);
    for (auto _ : state) {
        double sum = 0.0;
        for (int k = 0; k < kCells.k; ++k)
            for (int j = 0; j < kCells.j; ++j)
                for (int i = 0; i < kCells.i; ++i) sum += p->getAtCell(Index3(i, j, k));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(p->getNoCells()));
}
BENCHMARK(BM_GridDividedGetAtCell)->Unit(benchmark::kMillisecond);

void BM_FloatPropertyGetAtCell(benchmark::State& state) {
    shared::Ptr<FloatProperty> p = FloatProperty::createByCellSize(kCells);
    for (int n = 0; n < p->getNoCells(); ++n) p->setFloatAt(n, float(n % 1000));
    for (auto _ : state) {
        double sum = 0.0;
        for (int k = 0; k < kCells.k; ++k)
            for (int j = 0; j < kCells.j; ++j)
                for (int i = 0; i < kCells.i; ++i) sum += p->getAtCell(Index3(i, j, k));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(p->getNoCells()));
}
BENCHMARK(BM_FloatPropertyGetAtCell)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
