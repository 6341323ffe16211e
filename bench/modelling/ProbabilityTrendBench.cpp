// ProbabilityTrend::getAtCell of an areal-and-vertical trend (type 4) over every cell of a 4-million-cell
// grid, against reading the same cells of a FloatProperty (ns per cell).
#include "celloria/modelling/ProbabilityTrend.h"
#include "celloria/properties/FloatProperty.h"
#include "host/grid2d/RegValGrid2.h"
#include "host/shapes/Function2.h"
#include "host/shapes/Surface.h"

#include <benchmark/benchmark.h>

namespace {

// 200 x 200 x 100 cells: 4 million.
const Index3 gridCells(200, 200, 100);
// 200 × 200 × 100 = 4,000,000 cells. This fits in an int and is the fixed per-iteration count that
// every per-cell figure below is scaled by.
const int noCells = gridCells.i * gridCells.j * gridCells.k;

void reportPerCell(benchmark::State& state) {
    // kIsIterationInvariantRate multiplies noCells by the iteration count and divides by elapsed
    // time, giving cells per second. kInvert then turns that into seconds per cell. For example,
    // 4e6 cells in 20 ms per iteration gives 2e8 cells/s, shown as 5 ns per cell.
    state.counters["time_per_cell"] = benchmark::Counter(
        static_cast<double>(noCells), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ProbabilityTrendType4(benchmark::State& state) {
    shared::Ptr<RegValGrid2> centers = RegValGrid2::createMatrix(Index2(gridCells.i, gridCells.j));
    shared::Ptr<Surface> surface = Surface::create(Vertex2(0.0, 0.0), 1.0, 1.0, gridCells.i, gridCells.j);
    for (int j = 0; j < gridCells.j; ++j)
        for (int i = 0; i < gridCells.i; ++i) surface->setAt(i, j, 0.2 + 0.6 * i / gridCells.i);
    shared::Ptr<Function2> curve = Function2::create();
    curve->addPoint(0.0, 0.3);
    curve->addPoint(1.0, 0.9);
    shared::Ptr<ProbabilityTrend> trend =
        ProbabilityTrend::create(Index3(gridCells.i + 1, gridCells.j + 1, gridCells.k + 1));
    trend->initHorizontal(surface.get(), centers.get());
    // The vertical curve is attached over layers 0 to 99, so all layers read in the loop are
    // covered.
    trend->initVertical(curve.get(), 0, gridCells.k - 1);
    for (auto _ : state) {
        // Summing every value and passing the sum to DoNotOptimize keeps the 4 million getAtCell
        // calls from being optimised away.
        double sum = 0.0;
        for (int k = 0; k < gridCells.k; ++k)
            for (int j = 0; j < gridCells.j; ++j)
                for (int i = 0; i < gridCells.i; ++i) sum += trend->getAtCell(Index3(i, j, k));
        benchmark::DoNotOptimize(sum);
    }
    reportPerCell(state);
}
BENCHMARK(BM_ProbabilityTrendType4)->Unit(benchmark::kMillisecond);

void BM_FloatPropertyRead(benchmark::State& state) {
    shared::Ptr<FloatProperty> property = FloatProperty::createByCellSize(gridCells);
    // Every cell is filled once by flat index before timing. The timed loop reads through
    // getAtCell with an Index3, so both benchmarks use the same k-j-i order and access form.
    for (int n = 0; n < noCells; ++n) property->setFloatAt(n, 0.5f);
    for (auto _ : state) {
        double sum = 0.0;
        for (int k = 0; k < gridCells.k; ++k)
            for (int j = 0; j < gridCells.j; ++j)
                for (int i = 0; i < gridCells.i; ++i) sum += property->getAtCell(Index3(i, j, k));
        benchmark::DoNotOptimize(sum);
    }
    reportPerCell(state);
}
BENCHMARK(BM_FloatPropertyRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
