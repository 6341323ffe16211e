// Transformation chains over a grid-sized array of cell values, forward and back (ns per cell), and the
// normal-score step's fitting and transforms.
#include "celloria/dataanalysis/DTAlongVector.h"
#include "celloria/dataanalysis/DTLogarithmic.h"
#include "celloria/dataanalysis/DTNormalScore.h"
#include "celloria/dataanalysis/DTScaleShift.h"
#include "celloria/dataanalysis/DataTransformations.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/PropertyFilter.h"
#include "tests/fixtures/GridFixtures.h"

#include <benchmark/benchmark.h>

#include <climits>
#include <random>
#include <vector>

namespace {

// 200 x 200 x 100 cells: 4 million.
const Index3 gridCells(200, 200, 100);
// 200 * 200 * 100 = 4,000,000 cells, which fits in an int with room to spare, so every index below
// stays an int.
const int noCells = gridCells.i * gridCells.j * gridCells.k;

// The generator is seeded with a fixed value, so every call returns the same four million values.
// They are lognormal with log-mean -1.6, giving a median near exp(-1.6) ≈ 0.20, and every value is
// positive.
std::vector<float> cellValues() {
    std::vector<float> values(static_cast<size_t>(noCells));
    std::mt19937 random(3);
    std::lognormal_distribution<float> porosityLike(-1.6f, 0.4f);
    for (float& v : values) v = porosityLike(random);
    return values;
}

// kIsIterationInvariantRate multiplies the cell count by the iterations and divides by the elapsed
// time; kInvert turns that rate into seconds per cell. For example, 4,000,000 cells in 40 ms shows
// as 10 ns per cell.
void reportPerCell(benchmark::State& state, int cells) {
    state.counters["time_per_cell"] = benchmark::Counter(
        static_cast<double>(cells), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Cell indices run i fastest, then j, then k. For example, 40,201 with 40,000 cells per layer
// gives i = 40,201 % 200 = 1, j = 201 / 200 = 1 and k = 40,201 / 40,000 = 1.
Index3 cellOf(int index) {
    const int layer = gridCells.i * gridCells.j;
    return Index3(index % gridCells.i, (index % layer) / gridCells.i, index / layer);
}

// A box grid of the benchmark's cell counts, 50 x 50 x 1 cells, far from the origin.
const shared::Ptr<PillarGrid2>& benchGrid() {
    // Function-local static, so the grid is built on the first call and shared by every benchmark
    // that asks for it.
    static const shared::Ptr<PillarGrid2> grid =
        fixtures::makeBoxGrid(gridCells, Vertex3(50.0, 50.0, 1.0), Vertex3(4.5e5, 6.7e6, -2000.0));
    return grid;
}

// A 1D trend along z measured from the zone top: 0.25 at the top, 0.15 100 m below.
void pushZoneTopTrend(DataTransformations& chain) {
    shared::Ptr<DTAlongVector> trend = DTAlongVector::create();
    trend->setZSystem(DataTransformation::FROM_TOP);
    shared::Ptr<Function2> f = Function2::create();
    f->addPoint(0.0, 0.25);
    f->addPoint(100.0, 0.15);
    trend->copyFunctionFrom(f.get());
    chain.pushBack(trend.get());
}

// Arg 0 times the forward transform and arg 1 the back transform of every cell. The input always
// comes from source, never from values, so repeated passes transform the same numbers instead of
// compounding.
void BM_LogScaleChain(benchmark::State& state) {
    DataTransformations chain;
    chain.pushBack(DTLogarithmic::create().get());
    shared::Ptr<DTScaleShift> scale = DTScaleShift::create();
    scale->setScaleFactor(0.5);
    scale->setShift(-2.0);
    chain.pushBack(scale.get());
    const std::vector<float> source = cellValues();
    std::vector<float> values = source;
    // One zone covering all 100 layers.
    const IntVector horizons{0, gridCells.k};
    const bool forward = state.range(0) == 0;
    for (auto _ : state) {
        for (int i = 0; i < noCells; ++i) {
            float& v = values[static_cast<size_t>(i)];
            // The grid is null here, unlike the trend chains, which get benchGrid.
            v = forward
                    ? chain.transform(source[static_cast<size_t>(i)], nullptr, cellOf(i), horizons, INT_MAX, Vertex3())
                    : chain.backTransform(source[static_cast<size_t>(i)], nullptr, cellOf(i), horizons, Vertex3(),
                                          nullptr);
        }
        benchmark::DoNotOptimize(values.data());
    }
    reportPerCell(state, noCells);
}
BENCHMARK(BM_LogScaleChain)->ArgName("back")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// [1D trend along z measured from the zone top, normal score]: every cell's point comes from the grid.
void BM_TrendNormalScoreChain(benchmark::State& state) {
    // The normal-score step must be fitted before the timed loop. Its data are every 400th cell
    // (10,000 values) passed through the chain with 1 as the fifth argument, where the timed
    // forward pass uses INT_MAX.
    const shared::Ptr<PillarGrid2>& grid = benchGrid();
    DataTransformations chain;
    pushZoneTopTrend(chain);
    shared::Ptr<DTNormalScore> score = DTNormalScore::create();
    chain.pushBack(score.get());

    const std::vector<float> source = cellValues();
    const IntVector horizons{0, gridCells.k};
    DoubleVector data;
    for (int i = 0; i < noCells; i += 400)
        data.push_back(chain.transform(source[static_cast<size_t>(i)], grid.get(), cellOf(i), horizons, 1, Vertex3()));
    score->initialize(data);

    std::vector<float> values(source.size());
    const bool forward = state.range(0) == 0;
    for (auto _ : state) {
        for (int i = 0; i < noCells; ++i) {
            const float v = source[static_cast<size_t>(i)];
            values[static_cast<size_t>(i)] =
                forward ? chain.transform(v, grid.get(), cellOf(i), horizons, INT_MAX, Vertex3())
                        : chain.backTransform(v - 0.2f, grid.get(), cellOf(i), horizons, Vertex3(), nullptr);
        }
        benchmark::DoNotOptimize(values.data());
    }
    reportPerCell(state, noCells);
}
BENCHMARK(BM_TrendNormalScoreChain)->ArgName("back")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The back transform of a whole 4-million-cell property with its deltas (the modelled value and the
// kriging deviation of every cell), through [log, scale] (arg 0) or [1D trend, normal score] (arg 1).
void BM_PropertyBackTransform(benchmark::State& state) {
    // Arg 0 builds [log, scale with its defaults]; arg 1 builds [trend, normal score], fitted on
    // every 400th raw value less 0.2 rather than on chain output.
    const bool trendChain = state.range(0) == 1;
    DataTransformations chain;
    if (trendChain) {
        pushZoneTopTrend(chain);
        shared::Ptr<DTNormalScore> score = DTNormalScore::create();
        chain.pushBack(score.get());
        DoubleVector data;
        const std::vector<float> source = cellValues();
        for (int i = 0; i < noCells; i += 400) data.push_back(source[static_cast<size_t>(i)] - 0.2);
        score->initialize(data);
    } else {
        chain.pushBack(DTLogarithmic::create().get());
        chain.pushBack(DTScaleShift::create().get());
    }
    // Only the trend chain gets a grid; the log and scale chain gets null.
    const PillarGrid2* grid = trendChain ? benchGrid().get() : nullptr;
    IntVector horizons{0, gridCells.k};
    shared::Ptr<FloatProperty> values = FloatProperty::createByCellSize(gridCells);
    shared::Ptr<FloatProperty> deltas = FloatProperty::createByCellSize(gridCells);
    std::mt19937 random(13);
    std::normal_distribution<float> scores(0.0f, 1.0f);
    std::vector<float> modelled(static_cast<size_t>(noCells));
    // The modelled values use a fixed seed: they are standard normal for the trend chain, and have
    // mean -3 and standard deviation 0.5 for the log chain.
    for (float& v : modelled) v = trendChain ? scores(random) : -3.0f + 0.5f * scores(random);
    for (auto _ : state) {
        // The refill is untimed and runs before every pass, so each timed back transform starts
        // from the same modelled values and deltas of 0.3.
        state.PauseTiming();
        for (int n = 0; n < noCells; ++n) {
            values->setFloatAt(n, modelled[static_cast<size_t>(n)]);
            deltas->setFloatAt(n, 0.3f);
        }
        state.ResumeTiming();
        chain.backTransform(values.get(), PropertyFilter::null(), grid, horizons, deltas.get());
        // Reading the last cell keeps the whole back transform from being discarded.
        benchmark::DoNotOptimize(values->getFloatAt(noCells - 1));
    }
    reportPerCell(state, noCells);
}
BENCHMARK(BM_PropertyBackTransform)->ArgName("trend")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Fixed seed 5; the values are lognormal with median exp(3) ≈ 20, spread widely by a log-sd of
// 1.5.
DoubleVector millionValues() {
    DoubleVector data(1000000);
    std::mt19937 random(5);
    std::lognormal_distribution<double> permeabilityLike(3.0, 1.5);
    for (double& v : data) v = permeabilityLike(random);
    return data;
}

// Each iteration creates a fresh step, so the time covers creating it as well as fitting a million
// values.
void BM_NormalScoreFit(benchmark::State& state) {
    DoubleVector data = millionValues();
    for (auto _ : state) {
        shared::Ptr<DTNormalScore> score = DTNormalScore::create();
        score->initialize(data);
        benchmark::DoNotOptimize(score->isOk());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_NormalScoreFit)->Unit(benchmark::kMillisecond);

// Ten million transforms through a step fitted on a million values.
void BM_NormalScoreTransforms(benchmark::State& state) {
    DoubleVector data = millionValues();
    shared::Ptr<DTNormalScore> score = DTNormalScore::create();
    score->initialize(data);
    // 10 million floats, about 40 MB. Arg 0 draws them uniformly from [0.1, 400) for forward
    // transforms; arg 1 draws them from [-3, 3) for back transforms.
    std::vector<float> inputs(10000000);
    std::mt19937 random(9);
    std::uniform_real_distribution<float> uniform(state.range(0) == 0 ? 0.1f : -3.0f,
                                                  state.range(0) == 0 ? 400.0f : 3.0f);
    for (float& v : inputs) v = uniform(random);
    const bool forward = state.range(0) == 0;
    // The sum runs across all iterations and is kept live by DoNotOptimize, so no transform can be
    // dropped.
    double sum = 0.0;
    for (auto _ : state) {
        for (float v : inputs)
            sum += forward ? score->transform(v, Vertex3(), Index3()) : score->backTransform(v, Vertex3(), Index3());
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(inputs.size()));
    state.counters["time_per_value"] =
        benchmark::Counter(static_cast<double>(inputs.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NormalScoreTransforms)->ArgName("back")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
