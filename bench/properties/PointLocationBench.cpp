// Point location in a corner-point grid of 100 x 100 x 200 cells with 10 % of the cells inactive, for 1e5
// random points inside the grid's box.
// - BM_Interpolate/0 (cell value), BM_Interpolate/1 (blended) and BM_FindCell: candidate columns from the
//   sort grid and a bisection over the active layers of a column.
// - BM_ScanFindCell: the same question answered by testing every column's box and then every layer of the
//   columns whose box holds the point. It runs on the first 2,000 points only; compare items per second.
#include "celloria/properties/CellValues.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/PropertyCellIntepolator.h"
#include "host/pillargrid/PillarGrid2.h"
#include "tests/fixtures/GridFixtures.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

const Index3 kCells(100, 100, 200);
const Vertex3 kCellSize(50.0, 50.0, 2.0);
const Vertex3 kOrigin(1e6, 1e6, -2000.0);
constexpr int kPoints = 100000;
constexpr int kScanPoints = 2000;

struct Setup {
    shared::Ptr<PillarGrid2> grid;
    shared::Ptr<FloatProperty> property;
    std::vector<Vertex3> points;

    Setup() {
        fixtures::GridSpec spec;
        spec.cells = kCells;
        spec.cellSize = kCellSize;
        spec.origin = kOrigin;
        std::mt19937 random(3);
        std::uniform_int_distribution<int> ui(0, kCells.i - 1), uj(0, kCells.j - 1), uk(0, kCells.k - 1);
        for (int n = 0; n < kCells.i * kCells.j * kCells.k / 10; ++n)
            spec.inactive.emplace_back(ui(random), uj(random), uk(random));
        grid = fixtures::makeGrid(spec);
        property = FloatProperty::createByCellSize(kCells);
        for (int n = 0; n < property->getNoCells(); ++n) property->setVirtualAt(n, float(n % 977));
        std::uniform_real_distribution<double> ux(kOrigin.x, kOrigin.x + kCells.i * kCellSize.x),
            uy(kOrigin.y, kOrigin.y + kCells.j * kCellSize.y), uz(kOrigin.z - kCells.k * kCellSize.z, kOrigin.z);
        for (int n = 0; n < kPoints; ++n) points.emplace_back(ux(random), uy(random), uz(random));
    }
};

const Setup& setup() {
    static const Setup s;
    return s;
}

void BM_Interpolate(benchmark::State& state) {
    const Setup& s = setup();
    const PropertyCellIntepolator sampler(s.grid.get(), s.property.get(), state.range(0) != 0);
    for (auto _ : state) {
        double sum = 0.0;
        for (const Vertex3& p : s.points) sum += sampler.interpolate(p, nullptr);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(s.points.size()));
}
BENCHMARK(BM_Interpolate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FindCell(benchmark::State& state) {
    const Setup& s = setup();
    const PropertyCellIntepolator sampler(s.grid.get(), s.property.get(), false);
    for (auto _ : state) {
        int found = 0;
        Index3 cell;
        for (const Vertex3& p : s.points) found += sampler.findCell(p, cell);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(s.points.size()));
}
BENCHMARK(BM_FindCell)->Unit(benchmark::kMillisecond);

void BM_ScanFindCell(benchmark::State& state) {
    const Setup& s = setup();
    const PropertyCellIntepolator sampler(s.grid.get(), s.property.get(), false);
    for (auto _ : state) {
        int found = 0;
        for (int n = 0; n < kScanPoints; ++n) {
            const Vertex3& p = s.points[size_t(n)];
            bool done = false;
            for (int j = 0; j < kCells.j && !done; ++j)
                for (int i = 0; i < kCells.i && !done; ++i) {
                    if (!contains(s.grid->getLimitForCell(Index2(i, j), true), p)) continue;
                    for (int k = 0; k < kCells.k && !done; ++k) {
                        const Index3 cell(i, j, k);
                        done = s.grid->isCellActive(cell) && sampler.contains(cell, p, nullptr, nullptr);
                    }
                }
            found += done;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kScanPoints);
}
BENCHMARK(BM_ScanFindCell)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
