// Distance to 10^5 random points on a 100 x 100 x 100 grid: the calculator's PivotTree route against
// nanoflann's k-d tree over the same cell centres, and a brute-force scan of a 1 % sample of the cells.
// Reported as ns_per_cell.
#include <benchmark/benchmark.h>

#include <nanoflann.hpp>

#include <cmath>
#include <random>
#include <vector>

#include "bench/QuietSink.h"
#include "celloria/calculators/MakePropertyAlg_ValueDistanceToObject.h"
#include "celloria/calculators/MakePropertyStyle.h"
#include "celloria/properties/FloatProperty.h"
#include "host/shapes/Points3.h"
#include "tests/fixtures/GridFixtures.h"

namespace {

// The number of random points, also the length of the brute-force inner loop.
constexpr int POINTS = 100000;

// The shared input of all three benchmarks. The points are drawn uniformly inside the grid's limit
// box with a fixed seed, so every run queries the same cloud. Each of the 10^6 cells adds one
// centre, stored in cell-index order.
struct DistanceBenchData {
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(Index3(100, 100, 100), Vertex3(10, 10, 1));
    shared::Ptr<Points3> points = Points3::create();
    std::vector<Vertex3> centres;
    DistanceBenchData() {
        std::mt19937_64 rng(58);
        const Window3 box = grid->getLimit();
        std::uniform_real_distribution<double> ux(box.lo.x, box.hi.x), uy(box.lo.y, box.hi.y), uz(box.lo.z, box.hi.z);
        for (int n = 0; n < POINTS; ++n) points->push_back(Vertex3(ux(rng), uy(rng), uz(rng)));
        for (int n = 0; n < grid->getNoCells3(); ++n)
            centres.push_back(grid->getCellCenter(grid->getGrid3().getCellFromCellIndex(n)));
    }
};

// Built on first use and then kept, so the set-up stays out of every timed loop and all benchmarks
// measure against identical points.
const DistanceBenchData& distanceData() {
    static const DistanceBenchData data;
    return data;
}

// The dataset interface nanoflann expects over a Points3. It holds only a reference, so the points
// must outlive the adaptor and any tree built on it.
struct PointCloudAdaptor {
    const Points3& points;
    size_t kdtree_get_point_count() const { return static_cast<size_t>(points.getSize()); }
    // Maps dimension 0, 1 and 2 to x, y and z of point n.
    double kdtree_get_pt(size_t n, size_t dim) const {
        const Vertex3& p = points.getData()[n];
        return dim == 0 ? p.x : dim == 1 ? p.y : p.z;
    }
    template <class Box>
    bool kdtree_get_bbox(Box&) const {
        return false;
    }
};

void BM_PivotTreeCalculator(benchmark::State& state) {
    const DistanceBenchData& data = distanceData();
    bench::QuietSink sink;
    ms::ScopedSink installed(sink);
    auto settings = MakePropertyStyle::create();
    settings->setDistanceType(MakePropertyStyle::DISTANCE_TO_OBJECT);
    settings->setObject(data.points.get());
    auto property = FloatProperty::createByCellSize(data.grid->getCell3Size());
    MakePropertyAlg_ValueDistanceToObject alg(*data.grid);
    // Each iteration runs the whole calculator over every cell into the same property.
    for (auto _ : state) benchmark::DoNotOptimize(alg.execute(settings.get(), property.get()));
    // Iteration-invariant rate multiplies the value by the iterations and divides by the time, and
    // kInvert turns that into time per unit. For example, 10^6 cells give a value of 1e-3; at 0.5
    // s per iteration the rate is 2e-3 and its inverse is 500, which is 500 ns per cell.
    state.counters["ns_per_cell"] =
        benchmark::Counter(double(data.centres.size()) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_NanoflannKdTree(benchmark::State& state) {
    const DistanceBenchData& data = distanceData();
    using Tree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<double, PointCloudAdaptor>,
                                                     PointCloudAdaptor, 3>;
    PointCloudAdaptor cloud{*data.points};
    for (auto _ : state) {
        // The tree is rebuilt inside the loop, so its build cost is timed along with the queries.
        // The argument 10 is the leaf size.
        Tree tree(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
        double sum = 0.0;
        for (const Vertex3& c : data.centres) {
            const double q[3] = {c.x, c.y, c.z};
            unsigned index = 0;
            double d2 = 0.0;
            // One nearest neighbour. L2_Simple_Adaptor yields the squared distance, hence the
            // square root below.
            tree.knnSearch(q, 1, &index, &d2);
            sum += std::sqrt(d2);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["ns_per_cell"] =
        benchmark::Counter(double(data.centres.size()) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BruteForceSample(benchmark::State& state) {
    const DistanceBenchData& data = distanceData();
    const Vertex3* points = data.points->getData();
    size_t sampled = 0;
    for (auto _ : state) {
        double sum = 0.0;
        sampled = 0;
        // Only every 100th centre is scanned (10^4 of 10^6). `sampled` counts them so the counter
        // divides by the cells actually scanned.
        for (size_t n = 0; n < data.centres.size(); n += 100, ++sampled) {
            // Close to the largest float, so the first distance always replaces it.
            double best = 3.4e38;
            for (int p = 0; p < POINTS; ++p) best = std::min(best, distance(data.centres[n], points[p]));
            sum += best;
        }
        benchmark::DoNotOptimize(sum);
    }
    // Time per sampled cell, which makes it comparable per cell with the two tree routes.
    state.counters["ns_per_cell"] = benchmark::Counter(
        double(sampled) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_PivotTreeCalculator)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_NanoflannKdTree)->Unit(benchmark::kMillisecond)->Iterations(2);
// A single iteration: even the 1 % sample costs 10^9 distance evaluations.
BENCHMARK(BM_BruteForceSample)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
