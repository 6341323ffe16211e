// Walking a cell filter over 20 million cells (400 x 500 x 100), against plain loops over the same bits.
// Mask: about 70 % of the cells defined, in a fixed pseudo-random pattern.
#include "celloria/properties/FilterWalk.h"
#include "celloria/properties/PropertyFilter.h"
#include "host/geometry/Grid3.h"
#include "host/grid3d/DefGrid3.h"
#include "host/grid3d/Grid3IndexMap.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

namespace {

// The grid has 400 x 500 x 100 = 20,000,000 cells, and each k layer holds 400 * 500 = 200,000 of
// them.
const Index3 SIZE(400, 500, 100);

// Setup is built once through setup() and shared by every benchmark, so building the mask and the
// list always happens before any timed loop.
struct Setup {
    Grid3 grid{SIZE};
    shared::Ptr<DefGrid3> mask = DefGrid3::create(SIZE);
    Index3Vector list;  // 2 million cells in random order

    Setup() {
        // The fixed seed gives the same mask and list on every run. A draw of 70 to 99 (30 of the
        // 100 values) clears the cell's definition bit.
        std::mt19937 random(12345);
        std::uniform_int_distribution<int> percent(0, 99);
        for (int n = 0; n < grid.getNoCells(); ++n)
            if (percent(random) >= 70) mask->setCellDefAt(n, false);
        // The list's draws come from the same generator, after the mask loop's draws. Cells are
        // drawn with replacement, so the list can hold the same cell more than once.
        std::uniform_int_distribution<int> cell(0, grid.getNoCells() - 1);
        list.resize(2'000'000);
        for (Index3& c : list) c = grid.getCellFromCellIndex(cell(random));
    }
};

// The function-local static is built on the first call and reused afterwards. Every caller calls
// it before its timing loop starts.
const Setup& setup() {
    static const Setup instance;
    return instance;
}

// The plain loop: every index of the range, one bit read per cell from the raw bytes.
void plainLoop(benchmark::State& state, int kFirst, int kLast) {
    const Setup& s = setup();
    // The mask is read directly from its bytes: cell n is bit n & 7 of byte n >> 3.
    const uint8_t* bytes = s.mask->getCellDefs()->data();
    // The range covers the inclusive layers kFirst..kLast as the linear cells [layer * kFirst,
    // layer * (kLast + 1)). For 25..74 that is 5,000,000 to 15,000,000, which is half the grid.
    const int64_t layer = int64_t(SIZE.i) * SIZE.j;
    for (auto _ : state) {
        // Summing indices up to 2e7 over millions of cells goes past the int range, so the sum is
        // kept in 64 bits.
        int64_t sum = 0;
        for (int64_t n = layer * kFirst; n < layer * (kLast + 1); ++n)
            if ((bytes[n >> 3] >> (n & 7)) & 1) sum += n;
        benchmark::DoNotOptimize(sum);
    }
    // Items are the cells scanned, not the defined ones, so the rates compare with the walk rows,
    // which pass the same counts.
    state.SetItemsProcessed(state.iterations() * layer * (kLast - kFirst + 1));
}

// cells is only the item count the caller reports. It is not counted from the callbacks.
void walk(benchmark::State& state, const PropertyFilter& filter, bool inside, int64_t cells) {
    const Setup& s = setup();
    for (auto _ : state) {
        int64_t sum = 0;
        forEachFilterCell(filter, s.grid, inside, [&](int n) { sum += n; });
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * cells);
}

void BM_PlainLoopMask(benchmark::State& state) { plainLoop(state, 0, SIZE.k - 1); }
BENCHMARK(BM_PlainLoopMask)->Unit(benchmark::kMillisecond);

void BM_WalkMask(benchmark::State& state) {
    walk(state, PropertyFilter(setup().mask.get()), true, setup().grid.getNoCells());
}
BENCHMARK(BM_WalkMask)->Unit(benchmark::kMillisecond);

void BM_WalkMaskOutside(benchmark::State& state) {
    walk(state, PropertyFilter(setup().mask.get()), false, setup().grid.getNoCells());
}
BENCHMARK(BM_WalkMaskOutside)->Unit(benchmark::kMillisecond);

// Layers 25..74 are 50 of the 100 layers. This matches the getNoCells() / 2 item count of
// BM_WalkMaskLayers.
void BM_PlainLoopMaskLayers(benchmark::State& state) { plainLoop(state, 25, 74); }
BENCHMARK(BM_PlainLoopMaskLayers)->Unit(benchmark::kMillisecond);

void BM_WalkMaskLayers(benchmark::State& state) {
    PropertyFilter filter(setup().mask.get());
    filter.setInsideZone(25, 74);
    walk(state, filter, true, setup().grid.getNoCells() / 2);
}
BENCHMARK(BM_WalkMaskLayers)->Unit(benchmark::kMillisecond);

// A default-constructed filter has no mask, but items are still counted as every cell.
void BM_WalkNoMask(benchmark::State& state) { walk(state, PropertyFilter(), true, setup().grid.getNoCells()); }
BENCHMARK(BM_WalkNoMask)->Unit(benchmark::kMillisecond);

// Per-cell virtual isFilterDef, as a consumer without the walk would call it.
void BM_VirtualIsFilterDef(benchmark::State& state) {
    const Setup& s = setup();
    const PropertyFilter filter(s.mask.get());
    const PropertyFilter& ref = filter;
    for (auto _ : state) {
        int64_t sum = 0;
        for (int n = 0; n < s.grid.getNoCells(); ++n)
            if (ref.isFilterDef(n)) sum += n;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * s.grid.getNoCells());
}
BENCHMARK(BM_VirtualIsFilterDef)->Unit(benchmark::kMillisecond);

void BM_PlainLoopList(benchmark::State& state) {
    const Setup& s = setup();
    const uint8_t* bytes = s.mask->getCellDefs()->data();
    for (auto _ : state) {
        int64_t sum = 0;
        // e-- > 0 tests e before decrementing, so the loop visits size - 1 down to 0 and stops
        // without the unsigned value wrapping.
        for (size_t e = s.list.size(); e-- > 0;) {
            const Index3& c = s.list[e];
            // The linear index runs with i fastest, then j, then k. For example, (1, 2, 3) gives
            // (500 * 3 + 2) * 400 + 1 = 600,801.
            const int64_t n = (int64_t(SIZE.j) * c.k + c.j) * SIZE.i + c.i;
            if ((bytes[n >> 3] >> (n & 7)) & 1) sum += n;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.list.size()));
}
BENCHMARK(BM_PlainLoopList)->Unit(benchmark::kMillisecond);

void BM_WalkList(benchmark::State& state) {
    PropertyFilter filter(setup().mask.get());
    // The filter keeps a pointer to the list. The list lives in the static Setup, so it outlives
    // the filter.
    filter.setCells(&setup().list);
    walk(state, filter, true, static_cast<int64_t>(setup().list.size()));
}
BENCHMARK(BM_WalkList)->Unit(benchmark::kMillisecond);

void BM_WalkListLayers(benchmark::State& state) {
    PropertyFilter filter(setup().mask.get());
    filter.setCells(&setup().list);
    filter.setInsideZone(25, 74);
    // The item count stays at the full list size even with the layer zone set.
    walk(state, filter, true, static_cast<int64_t>(setup().list.size()));
}
BENCHMARK(BM_WalkListLayers)->Unit(benchmark::kMillisecond);

// Compressed storage order: slot of every cell through the index map (1.5 bits per cell).
void BM_IndexMapLookup(benchmark::State& state) {
    const Setup& s = setup();
    // The map is built from the mask once per benchmark, outside the timing loop.
    const auto map = Grid3IndexMap::create(*s.mask);
    // The counter is the fixed 1.5 bits per cell expressed in bytes (0.1875). It is not measured.
    state.counters["bytes_per_cell"] = 1.5 / 8;
    for (auto _ : state) {
        int64_t sum = 0;
        for (int n = 0; n < map->getSize(); ++n) sum += map->getBufferIndexAt(n);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * s.grid.getNoCells());
}
BENCHMARK(BM_IndexMapLookup)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
