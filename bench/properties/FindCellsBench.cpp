// Point data averaged into cells: PropertyCellIntepolator::findCells of 1e6 random points into a grid of
// 200 x 200 x 50 cells (BM_FindCells), against 1e6 bare findCell calls on the same points
// (BM_FindCellOnly). The difference is the cost of grouping the points by cell and averaging them.
#include "celloria/properties/PropertyCellIntepolator.h"
#include "celloria/welldata/LogInCells.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Points3.h"
#include "tests/fixtures/GridFixtures.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

// The grid has 200 * 200 * 50 = 2,000,000 cells of 50 x 50 x 2. Together with kOrigin, this spans
// x and y from 1e6 to 1.01e6 and z from -2100 to -2000.
const Index3 kCells(200, 200, 50);
const Vertex3 kCellSize(50.0, 50.0, 2.0);
const Vertex3 kOrigin(1e6, 1e6, -2000.0);
constexpr int kPoints = 1000000;

struct Setup {
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(kCells, kCellSize, kOrigin);
    shared::Ptr<Points3> points = Points3::create();
    // Members are initialized in declaration order, so points exists before addAttribute is called
    // on it. value holds the attribute's returned handle.
    int value = points->addAttribute("value");

    Setup() {
        std::mt19937 random(5);
        // The ranges are the box extents derived from kOrigin, kCells and kCellSize. z runs
        // downward from kOrigin.z by kCells.k * kCellSize.z = 100.
        std::uniform_real_distribution<double> ux(kOrigin.x, kOrigin.x + kCells.i * kCellSize.x),
            uy(kOrigin.y, kOrigin.y + kCells.j * kCellSize.y), uz(kOrigin.z - kCells.k * kCellSize.z, kOrigin.z),
            uv(0.0, 1.0);
        for (int n = 0; n < kPoints; ++n) {
            points->push_back(Vertex3(ux(random), uy(random), uz(random)));
            // push_back has already added row n, so setAt writes the value of that new point.
            points->setAt(value, n, uv(random));
        }
    }
};

const Setup& setup() {
    static const Setup s;
    return s;
}

void BM_FindCells(benchmark::State& state) {
    const Setup& s = setup();
    // Both benchmarks build the sampler with the same arguments, so the difference between the
    // rows is only the grouping and averaging.
    const PropertyCellIntepolator sampler(s.grid.get(), nullptr, true);
    for (auto _ : state) {
        // A fresh LogInCells is created in each iteration, so results never build up across
        // iterations, and its creation is timed as well.
        shared::Ptr<LogInCells> out = LogInCells::create();
        benchmark::DoNotOptimize(
            sampler.findCells(s.points.get(), Points3::ATTR_Z, s.value, mathEnums::AVERAGE_ARITHMETIC, out.get()));
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_FindCells)->Unit(benchmark::kMillisecond);

void BM_FindCellOnly(benchmark::State& state) {
    const Setup& s = setup();
    const PropertyCellIntepolator sampler(s.grid.get(), nullptr, true);
    for (auto _ : state) {
        int found = 0;
        Index3 cell;
        // Each point adds findCell's result to found, and cell is overwritten on every call.
        for (int n = 0; n < kPoints; ++n) found += sampler.findCell(s.points->getAt(n), cell);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_FindCellOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
