// updateVisible with three property windows and two angle windows, and sortByAttribute, on 10^4 and 10^5
// patches; the figure is the time per patch ("per_patch").
#include "celloria/patches/FaultPatch.h"
#include "celloria/patches/FaultPatches.h"

#include <benchmark/benchmark.h>

#include <numeric>
#include <random>
#include <vector>

namespace {

shared::Ptr<FaultPatches> collection(int count) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> angle(0.f, 1.5f);
    std::uniform_real_distribution<float> value(0.f, 100.f);
    auto patches = FaultPatches::create();
    for (int n = 0; n < count; ++n) {
        auto p = FaultPatch::create();
        // The fixed seed gives the same patches on every run: the first value spans 0 to 6, the
        // second 0 to 1.5 and the last three 0 to 100.
        p->setValues(angle(random) * 4.f, angle(random), value(random), value(random), value(random));
        patches->addPatch(p.get());
    }
    return patches;
}

void perPatch(benchmark::State& state) {
    // Rate with inversion gives seconds per patch: 10^4 patches times 100 iterations in 1 s is
    // 10^6 per second, shown as 1 microsecond per patch.
    state.counters["per_patch"] =
        benchmark::Counter(static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_UpdateVisible(benchmark::State& state) {
    auto patches = collection(static_cast<int>(state.range(0)));
    // All five windows are set before the timed loop, so each iteration times updateVisible alone.
    patches->setPropertyFilter(-2, {Window1(10.0, 20.0)});
    patches->setPropertyFilter(-3, {Window1(0.0, 5.0)});
    patches->setPropertyFilter(patches->getMeanInputAttrIndex(), {Window1(90.0, 95.0)});
    patches->getAngleFilterRef() = {Window2(Vertex2(0.0, 0.0), Vertex2(1.0, 0.2)),
                                    Window2(Vertex2(3.0, 0.5), Vertex2(4.0, 0.7))};
    for (auto _ : state) patches->updateVisible();
    perPatch(state);
}

void BM_SortByAttribute(benchmark::State& state) {
    auto patches = collection(static_cast<int>(state.range(0)));
    IntVector order(static_cast<size_t>(patches->getSize()));
    for (auto _ : state) {
        // The order is reset to 0, 1, 2, … before every sort, so no iteration starts from the
        // previous iteration's sorted output.
        std::iota(order.begin(), order.end(), 0);
        patches->sortByAttribute(patches->getTraceValueAttrIndex(), true, &order);
        benchmark::DoNotOptimize(order.data());
    }
    perPatch(state);
}

}  // namespace

BENCHMARK(BM_UpdateVisible)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByAttribute)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
