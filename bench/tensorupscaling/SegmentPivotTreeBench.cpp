// Distance from every cell centre of a 100 x 100 x 10 grid to 100 polylines refined to about 10^4 segments:
// the scan of Polygons3::getClosest3 against the SegmentPivotTree route (tree built per run). The two must
// give equal distances to 1e-9; the counter ns_per_cell gives the time per cell.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "celloria/tensorupscaling/SegmentPivotTree.h"
#include "host/shapes/Polygons3.h"
#include "tests/fixtures/GridFixtures.h"

namespace {

// The grid is a 100 x 100 x 10 box of 10 x 10 x 2 cells. The 100 polylines have four random
// vertices each inside the grid's box.
struct SegmentBenchData {
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(Index3(100, 100, 10), Vertex3(10, 10, 2));
    shared::Ptr<Polygons3> polygons = Polygons3::create();
    std::vector<Vertex3> centres;
    int segments = 0;
    SegmentBenchData() {
        std::mt19937_64 rng(11);
        const Window3 box = grid->getLimit();
        std::uniform_real_distribution<double> ux(box.lo.x, box.hi.x), uy(box.lo.y, box.hi.y), uz(box.lo.z, box.hi.z);
        for (int n = 0; n < 100; ++n) {
            shared::Ptr<Polygon3> polygon = Polygon3::create();
            for (int p = 0; p < 4; ++p) polygon->push_back(Vertex3(ux(rng), uy(rng), uz(rng)));
            // Even-numbered polylines (0, 2, 4, ...) are closed and the odd-numbered ones stay
            // open.
            polygon->setClosed(n % 2 == 0);
            polygons->add(polygon);
        }
        // A step that gives about 10^4 segments over all polylines.
        double total = 0.0;
        // Sums every polyline's getLength and adds the edge from the last vertex back to the first
        // for each closed one.
        for (int n = 0; n < polygons->getSize(); ++n) {
            const shared::Ptr<Polygon3> p = polygons->getAt(n);
            total += p->getLength() + (p->isClosed() ? distance(p->getAt(0), p->getAt(p->getSize() - 1)) : 0.0);
        }
        // The refine step is the total length over 10^4. For example, a total of 50,000 gives a
        // step of 5, so there are about 10^4 segments over all polylines.
        for (int n = 0; n < polygons->getSize(); ++n) polygons->getAt(n)->refine(total / 1e4, true);
        // Counts the edges that collectEdges returns, which are the same edges the tree is built
        // from; the count is reported as the "segments" counter.
        segments = static_cast<int>(SegmentPivotTree::collectEdges(*polygons).size());
        // Stores the centres in cell-index order (100,000 of them), so position n in each distance
        // vector belongs to cell n.
        for (int n = 0; n < grid->getNoCells3(); ++n)
            centres.push_back(grid->getCellCenter(grid->getGrid3().getCellFromCellIndex(n)));
    }
};

// Built once on the first call and shared by both benchmarks. The construction happens before each
// timed loop.
const SegmentBenchData& segmentData() {
    static const SegmentBenchData data;
    return data;
}

std::vector<double> scanDistances(const SegmentBenchData& data) {
    std::vector<double> d;
    d.reserve(data.centres.size());
    for (const Vertex3& c : data.centres) d.push_back(distance(c, data.polygons->getClosest3(c, nullptr, nullptr)));
    return d;
}

// Collects the edges and builds the tree inside this call, so every timed run includes building
// the tree as well as querying it.
std::vector<double> treeDistances(const SegmentBenchData& data) {
    const std::vector<Line3> edges = SegmentPivotTree::collectEdges(*data.polygons);
    SegmentPivotTree tree;
    tree.insertAll(edges);
    std::vector<double> d;
    d.reserve(data.centres.size());
    for (const Vertex3& c : data.centres) d.push_back(tree.getDistanceToNearest(c));
    return d;
}

// The rate is cells x 1e-9 x iterations over seconds, and kInvert flips it to nanoseconds per
// cell. For example, 100,000 cells at 0.05 s per run gives 1e-4 / 0.05 = 0.002, inverted to 500
// ns.
void setPerCell(benchmark::State& state, size_t cells, int segments) {
    state.counters["ns_per_cell"] = benchmark::Counter(
        double(cells) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["segments"] = segments;
}

void BM_GetClosest3Scan(benchmark::State& state) {
    const SegmentBenchData& data = segmentData();
    for (auto _ : state) benchmark::DoNotOptimize(scanDistances(data));
    setPerCell(state, data.centres.size(), data.segments);
}

void BM_SegmentPivotTree(benchmark::State& state) {
    const SegmentBenchData& data = segmentData();
    // The reference distances are computed before the timed loop, and only the last run's result
    // is compared with them.
    const std::vector<double> expected = scanDistances(data);
    std::vector<double> got;
    for (auto _ : state) {
        got = treeDistances(data);
        benchmark::DoNotOptimize(got);
    }
    for (size_t n = 0; n < got.size(); ++n)
        if (!(std::fabs(got[n] - expected[n]) <= 1e-9)) {
            state.SkipWithError("the tree's distance differs from the scan's");
            break;
        }
    setPerCell(state, data.centres.size(), data.segments);
}

// Fixed iteration counts: one scan run and two tree runs. ns_per_cell is per iteration, so the two
// rows compare directly.
BENCHMARK(BM_GetClosest3Scan)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SegmentPivotTree)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
