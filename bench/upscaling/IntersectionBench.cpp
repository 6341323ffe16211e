// Shared volumes of cell pairs, by the intersection engine and by the host's fallback, and the search for
// the fine cells intersecting each coarse cell: the work of every volume-weighted scale-up.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "celloria/upscaling/NewIntersectionAlg.h"
#include "tests/fixtures/CountingNew.h"
#include "host/pillargrid/PillarGrid2.h"


namespace {

// 10^5 overlapping pairs of unit cells with corners moved by up to 0.15, far from the origin.
const std::vector<std::pair<Cell3, Cell3>>& cellPairs() {
    // Built once, on the first call, by the immediately invoked lambda; every later call returns
    // the same vector, so every benchmark here sees identical pairs.
    static const std::vector<std::pair<Cell3, Cell3>> pairs = [] {
        // Fixed seed: the pairs, and so the summed volumes, are the same on every run.
        std::mt19937 random(1);
        // Each corner moves independently by up to 0.15 per axis, and the second cell of a pair is
        // offset from the first by up to 0.7 per axis, less than one cell width.
        std::uniform_real_distribution<double> noise(-0.15, 0.15), shift(-0.7, 0.7);
        std::bernoulli_distribution flag(0.5);
        // Corners of the unit cube: the four at z = 0, then the four at z = 1, each four in the
        // same order around their face.
        const Vertex3 unit[8] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0},
                                 {0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}};
        // Shares the engine by reference, so every call advances the one sequence of draws.
        auto cell = [&](const Vertex3& at) {
            Vertex3 corners[8];
            for (int c = 0; c < 8; ++c)
                corners[c] = at + unit[c] + Vertex3(noise(random), noise(random), noise(random));
            return Cell3(corners, flag(random));
        };
        std::vector<std::pair<Cell3, Cell3>> result;
        // Every pair sits at this large offset, so coordinates around 6.7e6 carry cells only about
        // one unit across.
        const Vertex3 origin(4.5e5, 6.7e6, -2500.0);
        for (int n = 0; n < 100000; ++n) {
            const Cell3 a = cell(origin);
            result.emplace_back(a, cell(origin + Vertex3(shift(random), shift(random), shift(random))));
        }
        return result;
    }();
    return pairs;
}

// Times one full pass over the 10^5 pairs per iteration; the sum is only kept alive, and the
// counters report pairs per second and heap allocations per pair.
template <class Volume>
void runPairs(benchmark::State& state, Volume&& volume) {
    const auto& pairs = cellPairs();
    long allocations = 0;
    for (auto _ : state) {
        const long before = countAllocations();
        double sum = 0.0;
        for (const auto& [a, b] : pairs) sum += volume(a, b);
        allocations += countAllocations() - before;
        benchmark::DoNotOptimize(sum);
    }
    // Total pairs over all iterations, e.g. 20 iterations give 2 × 10^6; kIsRate divides this by
    // the elapsed time.
    const double noPairs = double(state.iterations()) * double(pairs.size());
    state.counters["pairsPerSecond"] = benchmark::Counter(noPairs, benchmark::Counter::kIsRate);
    state.counters["allocationsPerPair"] = double(allocations) / noPairs;
}

void BM_getIntersectionVolumeFullTetras(benchmark::State& state) {
    cellPairs();
    NewIntersectionAlg engine(512, 512, true);
    // Passed by reference to each call; the benchmark never reads them.
    int maxTetras, maxVertices;
    runPairs(state, [&](const Cell3& a, const Cell3& b) {
        return engine.getIntersectionVolumeFullTetras(a, b, maxTetras, maxVertices);
    });
}
BENCHMARK(BM_getIntersectionVolumeFullTetras)->Unit(benchmark::kMillisecond);

void BM_Cell3GetIntersectionVolume(benchmark::State& state) {
    cellPairs();
    // Same pairs through the static Cell3 path, so its pairsPerSecond compares directly with the
    // engine's.
    runPairs(state, [](const Cell3& a, const Cell3& b) { return Cell3::getIntersectionVolume(a, b); });
}
BENCHMARK(BM_Cell3GetIntersectionVolume)->Unit(benchmark::kMillisecond);

// A grid of n cells of the given size: vertical pillars, layers dipping 5 % along I and 2 % along J, far
// from the origin.
shared::Ptr<PillarGrid2> makeDippingGrid(const Index3& n, const Vertex3& size) {
    auto grid = PillarGrid2::create();
    grid->initialize(n);
    const double x0 = 4.5e5, y0 = 6.7e6, z0 = -2000.0;
    // Top surface plane: it falls 0.05 per unit of x and rises 0.02 per unit of y, e.g. at x = y =
    // 200 it is -2000 - 10 + 4 = -2006.
    auto topZ = [&](double x, double y) { return z0 - 0.05 * x + 0.02 * y; };
    // (n.i + 1) × (n.j + 1) vertical pillars, each reaching 1 above the top surface and 1 below
    // the base, so every corner depth lies inside its pillar's span.
    for (int pj = 0; pj <= n.j; ++pj)
        for (int pi = 0; pi <= n.i; ++pi) {
            const double x = pi * size.x, y = pj * size.y;
            grid->setPillar(Index2(pi, pj), Vertex3(x0 + x, y0 + y, topZ(x, y) + 1.0),
                            Vertex3(x0 + x, y0 + y, topZ(x, y) - n.k * size.z - 1.0));
        }
    for (int k = 0; k < n.k; ++k)
        for (int j = 0; j < n.j; ++j)
            for (int i = 0; i < n.i; ++i) {
                double z[Cell3::NO_CORNERS];
                for (int c = 0; c < 4; ++c) {
                    const Index2 node = Grid2::getNode(Index2(i, j), c);
                    // Layers count downward from the top surface: layer k's base is (k + 1)·size.z
                    // below it and its top k·size.z below, e.g. 2 and 0 for k = 0 with size.z = 2.
                    z[c] = topZ(node.i * size.x, node.j * size.y) - (k + 1) * size.z;
                    z[c + 4] = topZ(node.i * size.x, node.j * size.y) - k * size.z;
                }
                grid->setCellCorners(Index3(i, j, k), z);
            }
    // Built only after every corner is set; the search benchmark uses it, while the full scan does
    // without.
    grid->createSortGrid();
    return grid;
}

// 200 x 200 x 100 fine cells of 50 x 50 x 2 under 50 x 50 x 25 coarse cells of 4 x 4 x 4 fine cells.
const PillarGrid2& fineGrid() {
    // Both grids span 10000 × 10000 × 200 under the same dipping surface, so coarse layer k covers
    // exactly fine layers 4k to 4k + 3.
    static const shared::Ptr<PillarGrid2> grid = makeDippingGrid(Index3(200, 200, 100), Vertex3(50, 50, 2));
    return *grid;
}
const PillarGrid2& coarseGrid() {
    static const shared::Ptr<PillarGrid2> grid = makeDippingGrid(Index3(50, 50, 25), Vertex3(200, 200, 8));
    return *grid;
}

void BM_findCellsIntersectingPerCoarseCell(benchmark::State& state) {
    const PillarGrid2& fine = fineGrid();
    const PillarGrid2& coarse = coarseGrid();
    const int noCoarse = coarse.getNoCells3();
    const Grid3& lattice = coarse.getGrid3();
    IntVector cells;
    long found = 0;
    int n = 0;
    for (auto _ : state) {
        const Index3 c = lattice.getCellFromCellIndex(n);
        Cell3 target;
        coarse.findCell3(c, target, false);
        fine.findCellsIntersecting(target, cells, false, 4 * c.k, 4 * c.k + 4);
        found += static_cast<long>(cells.size());
        // Step 37 is coprime to the 62500 coarse cells, so the walk visits every one before
        // repeating, with successive cells far apart.
        n = (n + 37) % noCoarse;
    }
    state.counters["cellsPerCoarseCell"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_findCellsIntersectingPerCoarseCell)->Unit(benchmark::kMicrosecond);

// The search without the sort grid: every fine cell's box compared with the coarse cell's, for 100 coarse
// cells, then the same exact test on the cells whose boxes overlap.
void BM_scanAllFineBoxesPerCoarseCell(benchmark::State& state) {
    const PillarGrid2& fine = fineGrid();
    const PillarGrid2& coarse = coarseGrid();
    const Grid3& lattice = coarse.getGrid3();
    const Index3 nf = fine.getCell3Size();
    int n = 0;
    for (auto _ : state) {
        const Index3 c = lattice.getCellFromCellIndex(n);
        Cell3 target;
        coarse.findCell3(c, target, false);
        const Window3 box = target.getLimit();
        IntVector cells;
        for (int k = 4 * c.k; k < 4 * c.k + 4; ++k)
            for (int j = 0; j < nf.j; ++j)
                for (int i = 0; i < nf.i; ++i) {
                    Cell3 cell;
                    if (!fine.findCell3(Index3(i, j, k), cell, true)) continue;
                    const Window3 b = cell.getLimit();
                    // Boxes that only touch count as disjoint and are skipped before the exact
                    // volume.
                    if (b.hi.x <= box.lo.x || b.lo.x >= box.hi.x || b.hi.y <= box.lo.y || b.lo.y >= box.hi.y ||
                        b.hi.z <= box.lo.z || b.lo.z >= box.hi.z)
                        continue;
                    // Relative threshold that drops round-off overlaps: a 50 × 50 × 2 fine cell
                    // needs more than 5e-6 of shared volume.
                    if (Cell3::getIntersectionVolume(target, cell) > 1e-9 * cell.getVolume())
                        cells.push_back(fine.getCellIndex(Index3(i, j, k)));
                }
        benchmark::DoNotOptimize(cells.data());
        // gcd(23125, 62500) = 625, so this step cycles through 62500 / 625 = 100 coarse cells.
        n = (n + 37 * 625) % coarse.getNoCells3();
    }
}
// Fixed at 100 iterations, one cycle of the step above; each iteration walks 200 × 200 × 4 =
// 160000 fine cells.
BENCHMARK(BM_scanAllFineBoxesPerCoarseCell)->Unit(benchmark::kMicrosecond)->Iterations(100);

}  // namespace

BENCHMARK_MAIN();
