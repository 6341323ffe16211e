// The multi-property scale-up from a dipping fine grid to a coarse one (4 x 4 x 4 fine cells per coarse
// cell): one property, five properties (the shared volumes make five cost far less than five times one),
// and five weighted by source volume instead of exact shared volumes. Argument 0 is the number of coarse
// columns along I and J; the fine grid has four times as many, and half as many layers as columns.
#include <benchmark/benchmark.h>

#include <vector>

#include "celloria/properties/FloatProperty.h"
#include "celloria/upscaling/ScaleUpPropAlg.h"
#include "celloria/upscaling/ScaleUpPropStyle.h"
#include "tests/fixtures/GridFixtures.h"

namespace {

struct Grids {
    shared::Ptr<PillarGrid2> fine;
    shared::Ptr<PillarGrid2> coarse;
    std::vector<shared::Ptr<FloatProperty>> sources;
};

const Grids& grids(int n) {
    static std::vector<std::pair<int, Grids>> made;
    for (const auto& entry : made)
        if (entry.first == n) return entry.second;
    const Vertex3 origin(4.5e5, 6.7e6, -2000.0);
    const double dip = -0.05;
    Grids g;
    g.fine = fixtures::makeBoxGrid(Index3(4 * n, 4 * n, 2 * n), Vertex3(25.0, 25.0, 2.0), origin, dip);
    g.coarse = fixtures::makeBoxGrid(Index3(n, n, n / 2), Vertex3(100.0, 100.0, 8.0), origin, dip);
    for (int p = 0; p < 5; ++p) {
        shared::Ptr<FloatProperty> values = FloatProperty::createByCellSize(g.fine->getCell3Size());
        for (int c = 0; c < values->getSize(); ++c) values->setFloatAt(c, static_cast<float>((c * 13 + p) % 97));
        g.sources.push_back(values);
    }
    made.emplace_back(n, std::move(g));
    return made.back().second;
}

void runScaleUp(benchmark::State& state, int properties, bool volumeWeighting) {
    const int n = static_cast<int>(state.range(0));
    const Grids& g = grids(n);
    shared::Ptr<ScaleUpPropStyle> settings = ScaleUpPropStyle::create();
    settings->useVolumeWeighting(volumeWeighting);
    settings->doEnsureValues(false);
    shared::Ptr<ScaleUpPropStyle> style = ScaleUpPropStyle::create();
    style->setAverageMethod(mathEnums::AVERAGE_ARITHMETIC);
    ScaleUpPropAlg alg(g.coarse.get(), g.fine.get(), nullptr, settings.get(), nullptr);
    IntVector first, end;
    for (int k = 0; k < n / 2; ++k) {
        first.push_back(4 * k);
        end.push_back(4 * k + 4);
    }
    alg.setZoneMap(first, end);
    alg.setTopBaseZoneIndices(IntVector{0}, IntVector{n / 2 - 1});
    std::vector<shared::Ptr<FloatProperty>> targets;
    BaseVector<Property*> t;
    BaseVector<const Property*> s;
    BaseVector<const ScaleUpPropStyle*> st;
    for (int p = 0; p < properties; ++p) {
        targets.push_back(FloatProperty::createByCellSize(g.coarse->getCell3Size()));
        t.push_back(targets.back().get());
        s.push_back(g.sources[static_cast<size_t>(p)].get());
        st.push_back(style.get());
    }
    BaseVector<BaseVector<const Property*>> weights(static_cast<size_t>(properties));
    BoolVector write(static_cast<size_t>(properties), ByteBool(true));
    for (auto _ : state) benchmark::DoNotOptimize(alg.execute2(t, s, st, weights, false, write));
    state.counters["coarseCells"] = static_cast<double>(g.coarse->getNoCells3());
}

void BM_ScaleUpOneProperty(benchmark::State& state) { runScaleUp(state, 1, false); }
void BM_ScaleUpFiveProperties(benchmark::State& state) { runScaleUp(state, 5, false); }
void BM_ScaleUpFivePropertiesByVolume(benchmark::State& state) { runScaleUp(state, 5, true); }

// 12 is a quick size; 50 is 200 x 200 x 100 fine cells onto 50 x 50 x 25.
BENCHMARK(BM_ScaleUpOneProperty)->Arg(12)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ScaleUpFiveProperties)->Arg(12)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ScaleUpFivePropertiesByVolume)->Arg(12)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
