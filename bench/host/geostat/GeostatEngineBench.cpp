// The engine's two hot loops on a 100 x 100 x 100 grid: ordinary kriging from 1,000 data (ndmax 16) and
// unconditional sequential Gaussian simulation (ncnode 12 and 16, 3 multiple grids), time per node on one core and
// on all, each beside a plain reference loop (neighbours by brute force, covariances computed directly,
// Eigen's LDLT per node) run on a smaller block of the same grid. Sequential simulation keeps its path order
// and runs on one core whatever the thread count.
#include <benchmark/benchmark.h>

#include "host/geostat/GeostatCore.h"
#include "host/math/Random.h"
#include "host/math/StatsLib.h"

#include <Eigen/Dense>
#include <omp.h>

#include <algorithm>
#include <cmath>

using Qmk::Geostat::GsLibParams;
using namespace Qmk::Geostat::core;

namespace {

// Edge length of the cubic grid, 100 × 100 × 100 = 1,000,000 nodes.
constexpr int N = 100;

// Builds parameters for a unit-spaced block. nx | 1 makes each context size odd; for example, 100
// | 1 = 101 and 40 | 1 = 41. A nugget of 0.1 plus one structure of 0.9 gives a sill of 1.0, with
// the vertical range half the horizontal one.
GsLibParams blockParams(int nx, int ny, int nz, double range, double radius) {
    GsLibParams p;
    p.nx = nx;
    p.ny = ny;
    p.nz = nz;
    p.xinc = p.yinc = p.zinc = 1.0;
    p.nxctx = nx | 1;
    p.nyctx = ny | 1;
    p.nzctx = nz | 1;
    p.tmin = -1e21f;
    p.tmax = 1e21f;
    p.variogram.c0 = 0.1;
    p.variogram.it[0] = 1;
    p.variogram.cc[0] = 0.9;
    p.variogram.a_hmax[0] = range;
    p.variogram.a_hmin[0] = range;
    p.variogram.a_vert[0] = range / 2;
    // The primary search radius is also used as radius1, while radius2 is half of it, matching the
    // halved vertical range.
    p.radius = p.radius1 = radius;
    p.radius2 = radius / 2;
    p.ndmax = 16;
    p.ncnode = 12;
    p.sstrat = 1;
    p.mults = 1;
    p.nmult = 3;
    p.seed = 69069;
    return p;
}

// Places 1,000 data at random integer nodes, with a fixed seed so every run sees the same set.
// Each datum carries its flattened node index, and two data may land on the same node.
RunInput krigingInput(int nx, int ny, int nz) {
    RunInput in;
    in.grid.nx = nx;
    in.grid.ny = ny;
    in.grid.nz = nz;
    rnd::Generator g(1);
    for (int n = 0; n < 1000; ++n) {
        Datum d;
        d.x = g.getUniformInt(0, nx - 1);
        d.y = g.getUniformInt(0, ny - 1);
        d.z = g.getUniformInt(0, nz - 1);
        d.node = static_cast<long long>(in.grid.index(int(d.x), int(d.y), int(d.z)));
        d.value = g.getUnitDraw();
        in.data.push_back(d);
    }
    return in;
}

// The counter is iterations × nodes divided by time, then inverted, so it reports seconds per
// node. For example, 1,000,000 nodes in 2 s gives 2 µs.
void perNode(benchmark::State& state, double nodes) {
    state.counters["per_node"] =
        benchmark::Counter(nodes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_OrdinaryKriging(benchmark::State& state) {
    // The thread count comes from the benchmark argument: 1, or all processors.
    omp_set_num_threads(static_cast<int>(state.range(0)));
    GsLibParams p = blockParams(N, N, N, 20.0, 40.0);
    p.ktype = 1;
    const RunInput in = krigingInput(N, N, N);
    for (auto _ : state) {
        KrigingOutput out;
        std::string error;
        // Only the time matters; the estimate and the error text are discarded.
        benchmark::DoNotOptimize(krigeGrid(p, in, false, out, error));
    }
    perNode(state, double(in.grid.size()));
}

// Reference: every datum tested per node, the nearest ndmax inside the radius, covariances computed directly,
// the system [C 1; 1' 0] solved through Eigen's LDLT of C with two right-hand sides.
void BM_OrdinaryKrigingReference(benchmark::State& state) {
    omp_set_num_threads(static_cast<int>(state.range(0)));
    // Only the first 10 layers are estimated (100 × 100 × 10 = 100,000 nodes), while the data
    // still come from the full grid.
    const int nz = 10;
    const GsLibParams p = blockParams(N, N, N, 20.0, 40.0);
    const RunInput in = krigingInput(N, N, N);
    const Covariance cov(p.variogram);
    const SearchMetric metric = SearchMetric::fromParams(p);
    const long long nodes = static_cast<long long>(N) * N * nz;
    std::vector<float> estimate(size_t(nodes), 0.0f);
    for (auto _ : state) {
#pragma omp parallel for schedule(dynamic, 64)
        for (long long n = 0; n < nodes; ++n) {
            // Decodes the flattened index with x fastest. For example, n = 12345 gives x = 45, y =
            // 23 and z = 1.
            const double x = double(n % N), y = double((n / N) % N), z = double(n / (N * N));
            std::vector<std::pair<double, int>> near;
            for (size_t d = 0; d < in.data.size(); ++d) {
                const Datum& e = in.data[d];
                const double h2 = metric.distance2(e.x - x, e.y - y, e.z - z);
                if (h2 <= p.radius * p.radius) near.emplace_back(h2, int(d));
            }
            const size_t m = std::min<size_t>(near.size(), size_t(p.ndmax));
            // Ordering pairs by squared distance brings the m nearest data to the front without
            // sorting the rest.
            std::partial_sort(near.begin(), near.begin() + long(m), near.end());
            // Nodes with no datum inside the radius keep the estimate 0.
            if (m == 0) continue;
            Eigen::MatrixXd c(m, m);
            Eigen::MatrixXd rhs(m, 2);
            for (size_t a = 0; a < m; ++a) {
                const Datum& da = in.data[size_t(near[a].second)];
                for (size_t b = 0; b < m; ++b) {
                    const Datum& db = in.data[size_t(near[b].second)];
                    c(long(a), long(b)) = cov(db.x - da.x, db.y - da.y, db.z - da.z);
                }
                rhs(long(a), 0) = cov(x - da.x, y - da.y, z - da.z);
                rhs(long(a), 1) = 1.0;
            }
            const Eigen::MatrixXd sol = c.ldlt().solve(rhs);
            // Solving C·[λ μ] = [c 1] and taking ν = (Σλ − 1)/Σμ makes the weights λ − νμ sum to
            // Σλ − νΣμ = 1, which is the ordinary kriging constraint.
            const double nu = (sol.col(0).sum() - 1.0) / sol.col(1).sum();
            double v = 0.0;
            for (size_t a = 0; a < m; ++a)
                v += (sol(long(a), 0) - nu * sol(long(a), 1)) * in.data[size_t(near[a].second)].value;
            estimate[size_t(n)] = float(v);
        }
        benchmark::DoNotOptimize(estimate.data());
    }
    perNode(state, double(nodes));
}

void BM_SequentialGaussianSimulation(benchmark::State& state) {
    GsLibParams p = blockParams(N, N, N, 10.0, 10.0);
    // The benchmark argument sets the number of previously simulated nodes used per node, 12 or
    // 16.
    p.ncnode = static_cast<int>(state.range(0));
    RunInput in;
    // No data are given, so the simulation is unconditional over the full grid.
    in.grid.nx = in.grid.ny = in.grid.nz = N;
    for (auto _ : state) {
        SimulationOutput out;
        std::string error;
        benchmark::DoNotOptimize(simulateGaussian(p, in, false, out, error));
    }
    perNode(state, double(in.grid.size()));
}

// Reference: a random path over a 40 x 40 x 10 block; per node every node of the search box is tested, the
// ncnode simulated ones of largest covariance (computed directly) kept, Eigen's LDLT per node.
void BM_SequentialGaussianSimulationReference(benchmark::State& state) {
    // reach is the half-width of the search box in nodes, on a block of 40 × 40 × 10 = 16,000
    // nodes.
    const int nx = 40, ny = 40, nz = 10, reach = 10;
    const GsLibParams p = blockParams(nx, ny, nz, 10.0, 10.0);
    const Covariance cov(p.variogram);
    const SearchMetric metric = SearchMetric::fromParams(p);
    const size_t nodes = size_t(nx) * ny * nz;
    for (auto _ : state) {
        // Reseeding each iteration repeats the same path and the same draws.
        rnd::Generator g(7);
        std::vector<size_t> path(nodes);
        for (size_t n = 0; n < nodes; ++n) path[n] = n;
        // Fisher–Yates shuffle: each position swaps with a uniformly chosen index at or below it.
        for (size_t n = nodes; n > 1; --n) std::swap(path[n - 1], path[size_t(g.getUniformInt(0, int(n - 1)))]);
        std::vector<double> value(nodes, 0.0);
        std::vector<char> done(nodes, 0);
        for (size_t n : path) {
            const int i = int(n % nx), j = int((n / nx) % ny), k = int(n / (size_t(nx) * ny));
            std::vector<std::pair<double, size_t>> near;
            for (int kk = std::max(0, k - reach); kk <= std::min(nz - 1, k + reach); ++kk)
                for (int jj = std::max(0, j - reach); jj <= std::min(ny - 1, j + reach); ++jj)
                    for (int ii = std::max(0, i - reach); ii <= std::min(nx - 1, i + reach); ++ii) {
                        const size_t m = (size_t(kk) * ny + jj) * nx + ii;
                        // Only nodes already simulated on this path can condition the current one.
                        if (!done[m]) continue;
                        if (metric.distance2(ii - i, jj - j, kk - k) > p.radius * p.radius) continue;
                        // The covariance is stored negated so that the ascending partial sort puts
                        // the largest covariances first.
                        near.emplace_back(-cov(ii - i, jj - j, kk - k), m);
                    }
            const size_t count = std::min<size_t>(near.size(), size_t(p.ncnode));
            std::partial_sort(near.begin(), near.begin() + long(count), near.end());
            // With no neighbours, the node is drawn with mean 0 and the full sill as its variance.
            double mean = 0.0, variance = cov.sill();
            if (count > 0) {
                Eigen::MatrixXd c(count, count);
                Eigen::VectorXd rhs(count);
                auto at = [&](size_t m, double out[3]) {
                    out[0] = double(m % nx);
                    out[1] = double((m / nx) % ny);
                    out[2] = double(m / (size_t(nx) * ny));
                };
                for (size_t a = 0; a < count; ++a) {
                    double pa[3];
                    at(near[a].second, pa);
                    for (size_t b = 0; b < count; ++b) {
                        double pb[3];
                        at(near[b].second, pb);
                        c(long(a), long(b)) = cov(pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]);
                    }
                    // Negating again restores the positive covariance to the node as the
                    // right-hand side.
                    rhs(long(a)) = -near[a].first;
                }
                const Eigen::VectorXd w = c.ldlt().solve(rhs);
                for (size_t a = 0; a < count; ++a) mean += w(long(a)) * value[near[a].second];
                // Simple kriging variance: the sill minus w·rhs. It is clamped at 0 before the
                // square root, in case rounding makes it negative.
                variance -= w.dot(rhs);
            }
            // The uniform draw is mapped through the inverse standard normal, then scaled by the
            // kriging standard deviation and shifted by the mean.
            value[n] =
                mean + std::sqrt(std::max(variance, 0.0)) * statsLib::getInvCumNormal(g.getOpenUnitDraw(), 0.0, 1.0);
            done[n] = 1;
        }
        benchmark::DoNotOptimize(value.data());
    }
    perNode(state, double(nodes));
}

// Registers one thread, and also the processor count when there is more than one processor.
void threadCounts(benchmark::internal::Benchmark* b) {
    b->Arg(1);
    if (omp_get_num_procs() > 1) b->Arg(omp_get_num_procs());
}

}  // namespace

// Real time is used because OpenMP threads would otherwise have their CPU times summed.
BENCHMARK(BM_OrdinaryKriging)->Apply(threadCounts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_OrdinaryKrigingReference)
    ->Apply(threadCounts)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
// No thread argument is registered here; the only arguments are the two values of ncnode.
BENCHMARK(BM_SequentialGaussianSimulation)
    ->Arg(12)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_SequentialGaussianSimulationReference)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_MAIN();
