// Flow-based upscaling through the coordinator: a 40 × 40 × 20 fine grid of lognormal permeabilities under a
// 10 × 10 × 5 coarse grid (4 × 4 × 4 fine cells per coarse cell), minimum skin (1, 1, 1), finite differences,
// diagonal (argument 0) or full tensor (argument 1). Counter: coarse cells per second.
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <random>

#include "bench/QuietSink.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/upscaling/FlowSimAlgorithm.h"
#include "celloria/upscaling/PropertyUpscalingCoordinator.h"
#include "celloria/upscaling/PropertyUpscalingStyle.h"
#include "tests/fixtures/GridFixtures.h"

namespace {

// The grids, permeabilities and outputs are rebuilt on every invocation, outside the timed loop.
void BM_FlowSimThroughTheCoordinator(benchmark::State& state) {
    bench::QuietSink sink;
    ms::ScopedSink scoped(sink);
    const Vertex3 origin(4.5e5, 6.7e6, -2000.0);
    const Index3 fineCounts(40, 40, 20), coarseCounts(10, 10, 5);
    const auto fine = fixtures::makeBoxGrid(fineCounts, Vertex3(25.0, 25.0, 2.0), origin, -0.05);
    const auto coarse = fixtures::makeBoxGrid(coarseCounts, Vertex3(100.0, 100.0, 8.0), origin, -0.05);
    std::mt19937 random(99);
    std::normal_distribution<double> normal(0.0, 1.0);
    shared::Ptr<FloatProperty> perm[3];
    for (auto& p : perm) {
        p = FloatProperty::createByCellSize(fineCounts);
        // Each of the three permeabilities is filled with 100 x exp(N(0, 1)) from one shared
        // generator, so the three fields differ from each other.
        for (int c = 0; c < p->getSize(); ++c) p->setFloatAt(c, float(100.0 * std::exp(normal(random))));
    }
    // Six coarse outputs are made; the last three receive values only in the full-tensor case.
    shared::Ptr<FloatProperty> out[6];
    for (auto& o : out) o = FloatProperty::createByCellSize(coarseCounts);
    IntVector tops, bases;
    // Coarse layer k spans fine horizons 4k to 4k + 4, so the five coarse layers cover all 20 fine
    // layers.
    for (int k = 0; k < coarseCounts.k; ++k) {
        tops.push_back(4 * k);
        bases.push_back(4 * k + 4);
    }
    const bool full = state.range(0) != 0;
    shared::Ptr<PropertyUpscalingStyle> style = PropertyUpscalingStyle::create();
    shared::Ptr<FlowSimUpscalingStyle> flow = FlowSimUpscalingStyle::create();
    flow->simulationAlgorithm_ = FlowSimUpscalingStyle::SimulationAlgorithm(1);
    flow->minSkin_ = Index3(1, 1, 1);
    // Cross terms are requested only for a full tensor. Without them, the algorithm receives null
    // instead of out[3] to out[5].
    flow->outputCrossTerms_ = full;
    // The style holds a raw pointer to flow, so flow must stay alive for the whole loop.
    style->upscalingAlgorithm_ = flow.get();
    for (auto _ : state) {
        // A new coordinator and algorithm are made in each iteration, so every timed run includes
        // their construction as well as runAllUpscales.
        PropertyUpscalingCoordinator coordinator(fine.get(), coarse.get(), SAMPLE_ALL_INTERSECTING, tops, bases,
                                                 nullptr);
        coordinator.addUpscale(boost::make_shared<FlowSimAlgorithm>(
            fine.get(), coarse.get(), perm[0].get(), perm[1].get(), perm[2].get(), nullptr, nullptr, nullptr, nullptr,
            out[0].get(), out[1].get(), out[2].get(), full ? out[3].get() : nullptr, full ? out[4].get() : nullptr,
            full ? out[5].get() : nullptr, unitsKit::DEPTH_METER, unitsKit::DEPTH_METER, style.get(), tops, bases));
        coordinator.runAllUpscales(nullptr);
        benchmark::DoNotOptimize(out[0]->getAtCell(Index3(0, 0, 0)));
    }
    // The rate is 500 coarse cells x iterations over the elapsed seconds; for example, 0.25 s per
    // run gives 2,000 cells per second.
    state.counters["coarseCellsPerSec"] =
        benchmark::Counter(double(coarse->getNoCells3()), benchmark::Counter::kIsIterationInvariantRate);
}

// Two runs: a diagonal tensor (full = 0) and a full tensor with cross terms (full = 1).
BENCHMARK(BM_FlowSimThroughTheCoordinator)->Arg(0)->Arg(1)->ArgName("full")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
