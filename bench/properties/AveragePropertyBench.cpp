// The average velocity property on a box grid of 100 x 100 x 100 cells, one correction per column (in layer 50)
// and well tops in 1% of the cells (one per column, in the top layer, so that a read in cell order fits each).
// - BM_AverageFirstRead: every cell read once after the cache was emptied: each column computed, each top
//   cell fitted (a fit reads its neighbours, which computes their columns early).
// - BM_AverageCachedRead against BM_FloatPropertyRead: every cell read again from the cache, against the same
//   reads of a plain float property; the figure is the ratio.
#include "celloria/properties/AverageProperty.h"
#include "celloria/properties/FloatProperty.h"
#include "host/grid2d/PosGrid2.h"
#include "host/shapes/Points3.h"
#include "host/shapes/Surface.h"
#include "tests/fixtures/GridFixtures.h"

#include <benchmark/benchmark.h>

using velocityModel::Adjust::AverageProperty;

namespace {

const Index3 kCells(100, 100, 100);
const Vertex3 kCellSize(50.0, 50.0, 2.0);
const Vertex3 kOrigin(0.0, 0.0, -1000.0);

struct Scene {
    Scene() {
        grid = fixtures::makeBoxGrid(kCells, kCellSize, kOrigin);
        input = FloatProperty::createByCellSize(kCells);
        for (int n = 0; n < input->getNoCells(); ++n) input->setFloatAt(n, 2000.0f + float(n % 17));
        const Vertex2 lo(kOrigin.x - kCellSize.x, kOrigin.y - kCellSize.y);
        const double width = kCellSize.x * (kCells.i + 2);
        top = Surface::create(lo, width, width, 2, 2);
        depth = Surface::create(lo, width, width, 2, 2);
        const double middle = grid->getCellCenter(Index3(0, 0, kCells.k / 2)).z;
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) {
                top->setAt(i, j, kOrigin.z + 100.0);
                depth->setAt(i, j, middle);
            }
        // One correction node at the centre of every column.
        corrections = PosGrid2::create(Index2(kCells.i, kCells.j), Vertex2(kCellSize.x / 2, kCellSize.y / 2),
                                       kCellSize.x, kCellSize.y);
        corrections->calculateByConstant(oper::SET, 150.0);
        tops = Points3::create();
        const int depthAttribute = tops->addAttribute("depth");
        const int targetAttribute = tops->addAttribute("target");
        for (int j = 0; j < kCells.j; ++j)
            for (int i = 0; i < kCells.i; ++i) {
                const Vertex3 at = grid->getCellCenter(Index3(i, j, 0)) + Vertex3(5.0, -5.0, 0.5);
                tops->push_back(Vertex3(at.x, at.y, 0.0));
                tops->setAt(depthAttribute, tops->getSize() - 1, at.z);
                tops->setAt(targetAttribute, tops->getSize() - 1, 2200.0 + (i + j) % 50);
            }
        property = AverageProperty::create(input.get(), grid.get(), top.get(), nullptr, velocityModel::DOMAIN_DEPTH,
                                           velocityModel::DOMAIN_TIME);
        property->addCorrections(depth.get(), corrections.get());
        property->addWellTops(tops.get(), depthAttribute, targetAttribute, false);
    }

    shared::Ptr<PillarGrid2> grid;
    shared::Ptr<FloatProperty> input;
    shared::Ptr<Surface> top;
    shared::Ptr<Surface> depth;
    shared::Ptr<PosGrid2> corrections;
    shared::Ptr<Points3> tops;
    shared::Ptr<AverageProperty> property;
};

Scene& scene() {
    static Scene s;
    return s;
}

double readAll(const VirtualProperty& p) {
    double total = 0.0;
    for (int n = 0; n < p.getNoCells(); ++n) total += p.getVirtualAt(n);
    return total;
}

void BM_AverageFirstRead(benchmark::State& state) {
    AverageProperty& p = *scene().property;
    for (auto _ : state) {
        state.PauseTiming();
        p.preBuildResult();
        state.ResumeTiming();
        benchmark::DoNotOptimize(readAll(p));
    }
    state.SetItemsProcessed(state.iterations() * p.getNoCells());
}
BENCHMARK(BM_AverageFirstRead)->Unit(benchmark::kMillisecond);

void BM_AverageCachedRead(benchmark::State& state) {
    AverageProperty& p = *scene().property;
    p.preBuildResult();
    readAll(p);
    for (auto _ : state) benchmark::DoNotOptimize(readAll(p));
    state.SetItemsProcessed(state.iterations() * p.getNoCells());
}
BENCHMARK(BM_AverageCachedRead)->Unit(benchmark::kMillisecond);

void BM_FloatPropertyRead(benchmark::State& state) {
    const FloatProperty& p = *scene().input;
    for (auto _ : state) benchmark::DoNotOptimize(readAll(p));
    state.SetItemsProcessed(state.iterations() * p.getNoCells());
}
BENCHMARK(BM_FloatPropertyRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
