// The index filter on a 500 x 500 x 100 cell mask (25 million cells): ranges on I and J and a width-skip
// pattern on I, J and K, against a plain triple loop that clears the same cells.
#include "celloria/properties/PropertyFilterStyle.h"
#include "host/grid3d/DefGrid3.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

const Index3 INDEX_FILTER_SIZE(500, 500, 100);

shared::Ptr<PropertyFilterStyle> indexFilterSettings() {
    auto style = PropertyFilterStyle::create();
    style->useIndexFilter(true);
    style->useI(true);
    style->useJ(true);
    style->useK(true);
    style->useAndJ(true);
    style->useAndK(false);
    style->useMin(true);
    style->useMax(true);
    style->getMin() = Index3(10, 20, 0);
    style->getMax() = Index3(480, 470, 99);
    style->useWidthSkip(true);
    style->getStart() = Index3(1, 2, 0);
    style->getWidth() = Index3(3, 4, 2);
    style->getSkip() = Index3(2, 5, 8);
    return style;
}

// The same cells, removed by a loop written for these settings alone.
bool indexFilterFails(int i, int j, int k) {
    if (i < 10 || i > 480 || j < 20 || j > 470) return true;
    const bool inI = i >= 1 && (i - 1) % 5 < 3, inJ = j >= 2 && (j - 2) % 9 < 4, inK = k % 10 < 2;
    return !((inI && inJ) || inK);
}

void BM_FilterCells(benchmark::State& state) {
    auto style = indexFilterSettings();
    auto mask = DefGrid3::create(INDEX_FILTER_SIZE);
    for (auto _ : state) {
        mask->setAllCellDefs(true);
        benchmark::DoNotOptimize(style->filterCells(mask.get()));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(mask->getNoCells()));
}
BENCHMARK(BM_FilterCells)->Unit(benchmark::kMillisecond);

void BM_PlainTripleLoop(benchmark::State& state) {
    auto mask = DefGrid3::create(INDEX_FILTER_SIZE);
    for (auto _ : state) {
        mask->setAllCellDefs(true);
        bool removed = false;
        for (int i = 0; i < INDEX_FILTER_SIZE.i; ++i)
            for (int j = 0; j < INDEX_FILTER_SIZE.j; ++j)
                for (int k = 0; k < INDEX_FILTER_SIZE.k; ++k)
                    if (indexFilterFails(i, j, k)) {
                        mask->setCellDefAt(Index3(i, j, k), false);
                        removed = true;
                    }
        benchmark::DoNotOptimize(removed);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(mask->getNoCells()));
}
BENCHMARK(BM_PlainTripleLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
