// Cell volume of every cell of a 200 x 200 x 100 dipping pillar grid, the per-cell geometry every
// volume-weighted statistic and upscaling run pays for.
#include <benchmark/benchmark.h>

#include "host/pillargrid/PillarGrid2.h"

namespace {

// Vertical pillars 50 x 50 apart, layers 2 thick, the whole stack dipping 5 % along I and 2 % along J,
// placed far from the origin as map coordinates are.
shared::Ptr<PillarGrid2> makeDippingGrid(const Index3& n) {
    auto grid = PillarGrid2::create();
    grid->initialize(n);
    const double dx = 50.0, dy = 50.0, dz = 2.0, x0 = 4.5e5, y0 = 6.7e6, z0 = -2000.0;
    auto topZ = [&](int pi, int pj) { return z0 - 0.05 * pi * dx + 0.02 * pj * dy; };
    for (int pj = 0; pj <= n.j; ++pj)
        for (int pi = 0; pi <= n.i; ++pi)
            grid->setPillar(Index2(pi, pj), Vertex3(x0 + pi * dx, y0 + pj * dy, topZ(pi, pj) + 1.0),
                            Vertex3(x0 + pi * dx, y0 + pj * dy, topZ(pi, pj) - n.k * dz - 1.0));
    for (int k = 0; k < n.k; ++k)
        for (int j = 0; j < n.j; ++j)
            for (int i = 0; i < n.i; ++i) {
                double z[Cell3::NO_CORNERS];
                for (int c = 0; c < 4; ++c) {
                    const Index2 node = Grid2::getNode(Index2(i, j), c);
                    z[c] = topZ(node.i, node.j) - (k + 1) * dz;
                    z[c + 4] = topZ(node.i, node.j) - k * dz;
                }
                grid->setCellCorners(Index3(i, j, k), z);
            }
    return grid;
}

const PillarGrid2& dippingGrid() {
    static const shared::Ptr<PillarGrid2> grid = makeDippingGrid(Index3(200, 200, 100));
    return *grid;
}

void BM_CellVolumeOfEveryCell(benchmark::State& state) {
    const PillarGrid2& grid = dippingGrid();
    const Index3 n = grid.getCell3Size();
    for (auto _ : state) {
        double total = 0.0;
        for (int k = 0; k < n.k; ++k)
            for (int j = 0; j < n.j; ++j)
                for (int i = 0; i < n.i; ++i) total += grid.getCellVolume(Index3(i, j, k), 1.0);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(grid.getNoCells3()));
    // Design number: corner elevations of one cell (8 doubles) plus two mask bits.
    state.counters["bytesPerCell"] = 8.0 * sizeof(double) + 2.0 / 8.0;
}
BENCHMARK(BM_CellVolumeOfEveryCell)->Unit(benchmark::kMillisecond);

// The same through findCell3 and Cell3::getVolume, the route of the upscaling's volume calculator.
void BM_Cell3VolumeOfEveryCell(benchmark::State& state) {
    const PillarGrid2& grid = dippingGrid();
    const Index3 n = grid.getCell3Size();
    for (auto _ : state) {
        double total = 0.0;
        Cell3 cell;
        for (int k = 0; k < n.k; ++k)
            for (int j = 0; j < n.j; ++j)
                for (int i = 0; i < n.i; ++i)
                    if (grid.findCell3(Index3(i, j, k), cell, true)) total += cell.getVolume();
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(grid.getNoCells3()));
}
BENCHMARK(BM_Cell3VolumeOfEveryCell)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
