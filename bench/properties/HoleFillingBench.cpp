// Hole filling (Property::ensureValues) of a 200 x 200 x 50 float property whose holes are 1, 5 and 20
// rings deep: four bands of 2d - 1 undefined columns across the grid, in every layer. The filled volume
// grows linearly with the depth d, and so must the time: every pass beyond the first looks only at the
// cells next to those filled in the pass before. items_per_second counts filled cells.
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/PropertyFilter.h"
#include "host/math/Averager.h"

#include <benchmark/benchmark.h>

namespace {

const Index3 SIZE(200, 200, 50);
constexpr int BANDS = 4;

// The defined values, and the same with the holes of one depth.
shared::Ptr<FloatProperty> makeHoled(int depth, int* holeCells) {
    shared::Ptr<FloatProperty> property = FloatProperty::createByCellSize(SIZE);
    *holeCells = 0;
    for (int k = 0; k < SIZE.k; ++k)
        for (int j = 0; j < SIZE.j; ++j)
            for (int i = 0; i < SIZE.i; ++i) {
                const int centre = (i / (SIZE.i / BANDS)) * (SIZE.i / BANDS) + SIZE.i / (2 * BANDS);
                const bool hole = i > centre - depth && i < centre + depth;
                const Index3 cell(i, j, k);
                property->setAtCell(cell, hole ? UNDEF_FLOAT : float((i * 7 + j * 3 + k) % 101));
                *holeCells += hole;
            }
    return property;
}

void ensureValues(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    const bool lateralOnly = state.range(1) != 0;
    int holeCells = 0;
    const shared::Ptr<FloatProperty> holed = makeHoled(depth, &holeCells);
    shared::Ptr<FloatProperty> property = FloatProperty::createByCellSize(SIZE);
    for (auto _ : state) {
        state.PauseTiming();
        property->assign(holed.get(), PropertyFilter::null(), true);
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            property->ensureValues(PropertyFilter::null(), mathEnums::AVERAGE_BY_KIND, lateralOnly, 0));
    }
    state.SetItemsProcessed(state.iterations() * holeCells);
    state.counters["holeCells"] = holeCells;
}

}  // namespace

BENCHMARK(ensureValues)
    ->ArgNames({"depth", "lateralOnly"})
    ->ArgsProduct({{1, 5, 20}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
