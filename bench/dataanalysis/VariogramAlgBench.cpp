// Experimental variograms: points through the bucket index against a plain all-pairs loop with the same
// rules, a surface against the same nodes as points (sample variogram and map), and a property with the
// three kinds of z influence. Counters: pairs used, and the time per pair.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "celloria/dataanalysis/VariogramAlg.h"
#include "celloria/dataanalysis/VariogramStyle.h"
#include "celloria/properties/FloatProperty.h"
#include "host/grid2d/PosGrid2.h"
#include "host/shapes/Points3.h"
#include "tests/fixtures/GridFixtures.h"

namespace {

// Side of the square, in metres, over which random points are spread.
constexpr double EXTENT = 10000.0;

// x and y are uniform over [1e6, 1e6 + EXTENT) and [2e6, 2e6 + EXTENT); z holds the sampled value
// in [0, 10). A fixed seed makes each set repeatable.
shared::Ptr<Points3> randomPoints(int n, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> position(0.0, EXTENT), value(0.0, 10.0);
    shared::Ptr<Points3> points = Points3::create();
    for (int i = 0; i < n; ++i)
        points->push_back(Vertex3(1e6 + position(random), 2e6 + position(random), value(random)));
    return points;
}

// Sets the same range in x and y, giving an isotropic search.
shared::Ptr<VariogramStyle> sampleSettings(double range, bool map) {
    shared::Ptr<VariogramStyle> s = VariogramStyle::create();
    s->setRangeX(range);
    s->setRangeY(range);
    s->makeVariogramMap(map);
    return s;
}

// Sums the bin counts left by the algorithm's last run.
uint64_t pairsOf(const VariogramAlg& alg) {
    uint64_t pairs = 0;
    for (int b = 0; b < alg.getNumberOfBins(); ++b) pairs += alg.getBinCount(b);
    return pairs;
}

void setCounters(benchmark::State& state, double pairs) {
    state.counters["pairs"] = pairs;
    state.counters["time_per_pair"] =
        benchmark::Counter(pairs, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// 100,000 random points, range 10% of the extent.
void BM_Points(benchmark::State& state) {
    // Static, so the points are built once and not counted in the timing.
    static const shared::Ptr<Points3> points = randomPoints(100000, 1);
    const shared::Ptr<VariogramStyle> s = sampleSettings(0.1 * EXTENT, false);
    VariogramAlg alg(s.get());
    for (auto _ : state) {
        shared::Ptr<Shape> result;
        benchmark::DoNotOptimize(alg.executeForPoints(points.get(), result));
    }
    setCounters(state, static_cast<double>(pairsOf(alg)));
}
// One real-time iteration, since a single run already takes seconds.
BENCHMARK(BM_Points)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// The plain O(n^2) loop over 10,000 points with the same rules (isotropic half plane, bins).
void BM_PointsAllPairs(benchmark::State& state) {
    static const shared::Ptr<Points3> points = randomPoints(10000, 2);
    // With 10 lags the lag width is 1000 / 20 = 50 m and the reach is 1050 m, giving 21 bins. A
    // pair 1025 m apart gives bin 20.5 and lands in bin 20; one 1050 m apart gives 21 and is
    // skipped.
    const double range = 0.1 * EXTENT;
    const int lags = 10;
    const double lagWidth = range / (2.0 * lags), reach = range + lagWidth;
    const int bins = 2 * lags + 1;
    std::vector<double> sums(bins);
    std::vector<uint32_t> counts(bins);
    uint64_t pairs = 0;
    for (auto _ : state) {
        // The sums and counts are cleared on each pass, so the counts reported are those of the
        // last pass.
        std::fill(sums.begin(), sums.end(), 0.0);
        std::fill(counts.begin(), counts.end(), 0U);
        const int n = points->getSize();
        for (int i = 0; i < n; ++i) {
            const Vertex3 p = points->getAt(i);
            for (int j = 0; j < n; ++j) {
                if (j == i) continue;
                const Vertex3 q = points->getAt(j);
                const double hx = q.x - p.x, hy = q.y - p.y;
                // Only pairs with hy >= 0 are kept, so each pair with hy > 0 is counted once,
                // while a pair with hy == 0 passes in both directions. The box test rejects most
                // pairs before the square root.
                if (hy < 0.0 || hy > reach || std::fabs(hx) > reach) continue;
                const double bin = std::sqrt(hx * hx + hy * hy) / lagWidth;
                if (bin >= bins) continue;
                const double d = p.z - q.z;
                sums[static_cast<size_t>(bin)] += d * d;
                ++counts[static_cast<size_t>(bin)];
            }
        }
        benchmark::DoNotOptimize(sums.data());
    }
    for (const uint32_t c : counts) pairs += c;
    setCounters(state, static_cast<double>(pairs));
}
BENCHMARK(BM_PointsAllPairs)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// A 500 x 500 surface, range 50 nodes: as a surface (arg 0) or its nodes as points (arg 1), sample variogram
// or map.
struct SurfaceSetup {
    // 500 x 500 nodes spaced 10 m cover 5000 m, so a range of 500 m is 50 nodes. The nodes hold
    // the same values as the surface, stored in z.
    SurfaceSetup()
        : surface(PosGrid2::create(Index2(500, 500), Vertex2(1e6, 2e6), 10.0, 10.0)), nodes(Points3::create()) {
        std::mt19937 random(3);
        std::uniform_real_distribution<double> value(0.0, 10.0);
        for (int j = 0; j < 500; ++j)
            for (int i = 0; i < 500; ++i) {
                const double v = value(random);
                surface->setValueAt(Index2(i, j), v);
                const Vertex2 p = surface->getNodePosition(Index2(i, j));
                nodes->push_back(Vertex3(p.x, p.y, v));
            }
    }
    shared::Ptr<PosGrid2> surface;
    shared::Ptr<Points3> nodes;
};

void BM_Surface(benchmark::State& state) {
    // Static, so all four argument combinations share one setup.
    static const SurfaceSetup setup;
    const bool asPoints = state.range(0) == 1, map = state.range(1) == 1;
    const shared::Ptr<VariogramStyle> s = sampleSettings(500.0, map);
    VariogramAlg alg(s.get());
    for (auto _ : state) {
        shared::Ptr<Shape> result;
        benchmark::DoNotOptimize(asPoints ? alg.executeForPoints(setup.nodes.get(), result)
                                          : alg.executeForSurface(setup.surface.get(), result));
    }
    // The pair counter is set only for the sample variogram, not for the map.
    if (!map) setCounters(state, static_cast<double>(pairsOf(alg)));
}
// The product gives four runs: surface or points, each with a sample variogram or a map.
BENCHMARK(BM_Surface)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"points", "map"})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// A 100 x 100 x 50 property of 10 x 10 x 1 cells, range 10 columns; z influence 0, 1 (3 cells) or 2 (a
// vertical distance of 2).
void BM_Property(benchmark::State& state) {
    static const shared::Ptr<PillarGrid2> grid =
        fixtures::makeBoxGrid(Index3(100, 100, 50), Vertex3(10.0, 10.0, 1.0), Vertex3(1e6, 2e6, -1000.0));
    static const shared::Ptr<FloatProperty> property = [] {
        shared::Ptr<FloatProperty> p = FloatProperty::createByCellSize(grid->getCell3Size());
        for (int n = 0; n < grid->getNoCells3(); ++n) p->setVirtualAt(n, static_cast<float>((n * 7919) % 101) / 10.0f);
        return p;
    }();
    shared::Ptr<VariogramStyle> s = sampleSettings(100.0, false);
    s->setInputType(static_cast<propEnums::FilterType>(0));
    s->setZInfluence(static_cast<VariogramStyle::ZInfluence>(state.range(0)));
    s->setZInfluenceCells(3);
    s->setZInfluenceDistance(2.0);
    s->useInsideZone(false);
    VariogramAlg alg(s.get(), grid.get(), property.get(), nullptr, nullptr);
    // One zone entry of 0 for each of the 50 layers.
    const IntVector zones(50, 0);
    for (auto _ : state) {
        shared::Ptr<Shape> result;
        benchmark::DoNotOptimize(alg.executeForProperty(result, zones));
    }
    setCounters(state, static_cast<double>(pairsOf(alg)));
}
// Three runs, one for each z-influence value 0, 1 and 2.
BENCHMARK(BM_Property)->DenseRange(0, 2)->ArgName("zinfluence")->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
