// The general property upscaling against the multi-property scale-up on the same grids and the same intersection
// work: all intersecting cells sampled, two volume-weighted averages and a summation through the coordinator,
// and execute2 of the scale-up with three properties. Argument 0 is the number of coarse columns along I and J;
// the fine grid has four times as many, and half as many layers as columns, dipping (4 x 4 x 4 fine cells per
// coarse cell). The ratio of the two at one size is the figure to watch.
// BM_CoordinatorTwentyFourAverages is the averaging work alone: 10^6 fine cells (100 x 100 x 100) onto 10 x 10 x 10
// by zone-mapped layers, four source properties each averaged arithmetically, geometrically and harmonically, with
// and without volume weighting: 24 averages in one run, every fine cell read by each.
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <vector>

#include "bench/QuietSink.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/upscaling/PropertyAveragingAlgorithm.h"
#include "celloria/upscaling/PropertyUpscalingCoordinator.h"
#include "celloria/upscaling/ScaleUpPropAlg.h"
#include "celloria/upscaling/ScaleUpPropStyle.h"
#include "tests/fixtures/GridFixtures.h"

namespace {

// Fine and coarse grids with their source properties and the zone map: coarse layer k takes fine
// layers tops[k] up to bases[k].
struct CoordinatorBenchGrids {
    shared::Ptr<PillarGrid2> fine;
    shared::Ptr<PillarGrid2> coarse;
    std::vector<shared::Ptr<FloatProperty>> sources;
    IntVector tops;
    IntVector bases;
};

// Built on the first request for each n and found by linear search afterwards, so both
// size-parameterised benchmarks share the same grids.
const CoordinatorBenchGrids& coordinatorBenchGrids(int n) {
    static std::vector<std::pair<int, CoordinatorBenchGrids>> made;
    for (const auto& entry : made)
        if (entry.first == n) return entry.second;
    const Vertex3 origin(4.5e5, 6.7e6, -2000.0);
    const double dip = -0.05;
    CoordinatorBenchGrids g;
    // Both grids have the same extent: 4n × 25 = n × 100 across, and 2n × 2 = (n / 2) × 8 deep for
    // even n; n = 12 gives 48 × 48 × 24 fine cells onto 12 × 12 × 6.
    g.fine = fixtures::makeBoxGrid(Index3(4 * n, 4 * n, 2 * n), Vertex3(25.0, 25.0, 2.0), origin, dip);
    g.coarse = fixtures::makeBoxGrid(Index3(n, n, n / 2), Vertex3(100.0, 100.0, 8.0), origin, dip);
    for (int p = 0; p < 3; ++p) {
        shared::Ptr<FloatProperty> values = FloatProperty::createByCellSize(g.fine->getCell3Size());
        // Values (13c + p) mod 97 lie in 0 to 96 and differ between the three sources.
        for (int c = 0; c < values->getSize(); ++c) values->setFloatAt(c, static_cast<float>((c * 13 + p) % 97));
        g.sources.push_back(values);
    }
    // Coarse layer k spans fine layers 4k to 4k + 3; for n = 12 the last entry is 20 to 24.
    for (int k = 0; k < n / 2; ++k) {
        g.tops.push_back(4 * k);
        g.bases.push_back(4 * k + 4);
    }
    made.emplace_back(n, std::move(g));
    return made.back().second;
}

void BM_CoordinatorTwoAveragesAndASum(benchmark::State& state) {
    bench::QuietSink sink;
    ms::ScopedSink scoped(sink);
    const int n = static_cast<int>(state.range(0));
    const CoordinatorBenchGrids& g = coordinatorBenchGrids(n);
    shared::Ptr<AveragingStyle> settings = AveragingStyle::create();
    std::vector<shared::Ptr<FloatProperty>> targets;
    for (int p = 0; p < 3; ++p) targets.push_back(FloatProperty::createByCellSize(g.coarse->getCell3Size()));
    for (auto _ : state) {
        // Built inside the loop, so each iteration times the coordinator's setup together with its
        // run.
        PropertyUpscalingCoordinator coordinator(g.fine.get(), g.coarse.get(), SAMPLE_ALL_INTERSECTING, g.tops, g.bases,
                                                 nullptr);
        // Empty: no weight properties for any upscale.
        const PropertyAveragingAlgorithm::WeightProperties none;
        coordinator.addUpscale(boost::make_shared<ContinuousPropertyAveragingAlgorithm>(
            g.sources[0].get(), targets[0].get(), none, settings.get()));
        coordinator.addUpscale(boost::make_shared<ContinuousPropertyAveragingAlgorithm>(
            g.sources[1].get(), targets[1].get(), none, settings.get()));
        // The third source is summed rather than averaged.
        coordinator.addUpscale(boost::make_shared<SummationAveragingAlgorithm>(g.sources[2].get(), targets[2].get(),
                                                                               none, settings.get()));
        coordinator.runAllUpscales(nullptr);
        // Reading one target cell keeps the results in use.
        benchmark::DoNotOptimize(targets[0]->getAtCell(Index3(0, 0, 0)));
    }
    state.counters["coarseCells"] = static_cast<double>(g.coarse->getNoCells3());
}

// The same grids, zone map and three sources as the coordinator benchmark, so the two times can be
// divided at one size.
void BM_ScaleUpExecute2ThreeProperties(benchmark::State& state) {
    bench::QuietSink sink;
    ms::ScopedSink scoped(sink);
    const int n = static_cast<int>(state.range(0));
    const CoordinatorBenchGrids& g = coordinatorBenchGrids(n);
    shared::Ptr<ScaleUpPropStyle> settings = ScaleUpPropStyle::create();
    settings->useVolumeWeighting(false);
    settings->doEnsureValues(false);
    shared::Ptr<ScaleUpPropStyle> style = ScaleUpPropStyle::create();
    style->setAverageMethod(mathEnums::AVERAGE_ARITHMETIC);
    ScaleUpPropAlg alg(g.coarse.get(), g.fine.get(), nullptr, settings.get(), nullptr);
    alg.setZoneMap(g.tops, g.bases);
    // 0 and n / 2 − 1 are the first and last entries of the zone map just set, e.g. 0 and 5 for n
    // = 12.
    alg.setTopBaseZoneIndices(IntVector{0}, IntVector{n / 2 - 1});
    std::vector<shared::Ptr<FloatProperty>> targets;
    BaseVector<Property*> t;
    BaseVector<const Property*> s;
    BaseVector<const ScaleUpPropStyle*> st;
    for (int p = 0; p < 3; ++p) {
        targets.push_back(FloatProperty::createByCellSize(g.coarse->getCell3Size()));
        t.push_back(targets.back().get());
        s.push_back(g.sources[static_cast<size_t>(p)].get());
        st.push_back(style.get());
    }
    // One empty weight list and one write flag per property.
    BaseVector<BaseVector<const Property*>> weights(3);
    BoolVector write(3, ByteBool(true));
    for (auto _ : state) benchmark::DoNotOptimize(alg.execute2(t, s, st, weights, false, write));
    state.counters["coarseCells"] = static_cast<double>(g.coarse->getNoCells3());
}

// Built once: 100 × 100 × 100 fine cells of 10 × 10 × 1 and 10 × 10 × 10 coarse cells of 100 × 100
// × 10, both spanning 1000 × 1000 × 100.
const CoordinatorBenchGrids& averagesBenchGrids() {
    static const CoordinatorBenchGrids grids = [] {
        const Vertex3 origin(4.5e5, 6.7e6, -2000.0);
        CoordinatorBenchGrids g;
        g.fine = fixtures::makeBoxGrid(Index3(100, 100, 100), Vertex3(10.0, 10.0, 1.0), origin, -0.05);
        g.coarse = fixtures::makeBoxGrid(Index3(10, 10, 10), Vertex3(100.0, 100.0, 10.0), origin, -0.05);
        for (int p = 0; p < 4; ++p) {
            shared::Ptr<FloatProperty> values = FloatProperty::createByCellSize(g.fine->getCell3Size());
            for (int c = 0; c < values->getSize(); ++c)
                values->setFloatAt(c, 1.0f + static_cast<float>((c * 13 + 7 * p) % 97));
            g.sources.push_back(values);
        }
        // Coarse layer k takes fine layers 10k to 10k + 9.
        for (int k = 0; k < 10; ++k) {
            g.tops.push_back(10 * k);
            g.bases.push_back(10 * k + 10);
        }
        return g;
    }();
    return grids;
}

void BM_CoordinatorTwentyFourAverages(benchmark::State& state) {
    bench::QuietSink sink;
    ms::ScopedSink scoped(sink);
    const CoordinatorBenchGrids& g = averagesBenchGrids();
    const mathEnums::AverageMethod methods[3] = {mathEnums::AVERAGE_ARITHMETIC, mathEnums::AVERAGE_GEOMETRIC,
                                                 mathEnums::AVERAGE_HARMONIC};
    std::vector<shared::Ptr<AveragingStyle>> settings;
    // Six styles: the three methods unweighted, then the same three volume-weighted.
    for (bool weighted : {false, true})
        for (mathEnums::AverageMethod method : methods) {
            settings.push_back(AveragingStyle::create());
            settings.back()->method_ = method;
            settings.back()->volumeWeighted_ = weighted;
        }
    std::vector<shared::Ptr<FloatProperty>> targets;
    // 4 sources × 6 styles = 24 targets; the loop below fills them in the same order, target n =
    // 6·source + style.
    for (size_t n = 0; n < g.sources.size() * settings.size(); ++n)
        targets.push_back(FloatProperty::createByCellSize(g.coarse->getCell3Size()));
    for (auto _ : state) {
        // Uses zone-mapped layers rather than every intersecting cell, which is how the other
        // coordinator benchmark samples.
        PropertyUpscalingCoordinator coordinator(g.fine.get(), g.coarse.get(), SAMPLE_ZONE_MAPPED_LAYERS, g.tops,
                                                 g.bases, nullptr);
        const PropertyAveragingAlgorithm::WeightProperties none;
        size_t n = 0;
        for (const shared::Ptr<FloatProperty>& source : g.sources)
            for (const shared::Ptr<AveragingStyle>& s : settings)
                coordinator.addUpscale(boost::make_shared<ContinuousPropertyAveragingAlgorithm>(
                    source.get(), targets[n++].get(), none, s.get()));
        coordinator.runAllUpscales(nullptr);
        benchmark::DoNotOptimize(targets[0]->getAtCell(Index3(0, 0, 0)));
    }
    // 24 averages over 10^6 fine cells.
    state.counters["averages"] = static_cast<double>(targets.size());
    state.counters["fineCells"] = static_cast<double>(g.fine->getNoCells3());
}

// 12 is a quick size; 50 is 200 x 200 x 100 fine cells onto 50 x 50 x 25.
BENCHMARK(BM_CoordinatorTwoAveragesAndASum)->Arg(12)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);
// One iteration per size: each reported time is a single run.
BENCHMARK(BM_ScaleUpExecute2ThreeProperties)->Arg(12)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CoordinatorTwentyFourAverages)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
