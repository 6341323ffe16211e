// Values along vertical lines: PropertyCellIntepolator::calculateTrace of 10,000 lines of 200 z values each
// through a grid of 100 x 100 x 100 cells (BM_CalculateTrace, one cut of the line into cells per call),
// against 200 interpolate calls per line (BM_InterpolatePerZ, one point location per z).
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/PropertyCellIntepolator.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Function2.h"
#include "tests/fixtures/GridFixtures.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

const Index3 kCells(100, 100, 100);
const Vertex3 kCellSize(50.0, 50.0, 2.0);
const Vertex3 kOrigin(1e6, 1e6, -2000.0);
constexpr int kLines = 10000;
constexpr int kZs = 200;

struct Setup {
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(kCells, kCellSize, kOrigin, 0.01);
    shared::Ptr<FloatProperty> property = FloatProperty::createByCellSize(kCells);
    std::vector<Vertex2> lines;
    DoubleVector zs;

    Setup() {
        for (int n = 0; n < property->getNoCells(); ++n) property->setVirtualAt(n, float(n % 613));
        std::mt19937 random(9);
        std::uniform_real_distribution<double> ux(kOrigin.x, kOrigin.x + kCells.i * kCellSize.x),
            uy(kOrigin.y, kOrigin.y + kCells.j * kCellSize.y);
        for (int n = 0; n < kLines; ++n) lines.emplace_back(ux(random), uy(random));
        // Increasing z over the whole depth of the grid and a little beyond.
        const double bottom = kOrigin.z - kCells.k * kCellSize.z - 60.0, top = kOrigin.z + 10.0;
        for (int n = 0; n < kZs; ++n) zs.push_back(bottom + (top - bottom) * n / (kZs - 1));
    }
};

const Setup& setup() {
    static const Setup s;
    return s;
}

void BM_CalculateTrace(benchmark::State& state) {
    const Setup& s = setup();
    const PropertyCellIntepolator sampler(s.grid.get(), s.property.get(), false);
    for (auto _ : state) {
        int values = 0;
        for (const Vertex2& xy : s.lines) {
            shared::Ptr<Function2> out = Function2::create();
            sampler.calculateTrace(xy, s.zs, out.get());
            values += out->getNoPoints();
        }
        benchmark::DoNotOptimize(values);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_CalculateTrace)->Unit(benchmark::kMillisecond);

void BM_InterpolatePerZ(benchmark::State& state) {
    const Setup& s = setup();
    const PropertyCellIntepolator sampler(s.grid.get(), s.property.get(), false);
    for (auto _ : state) {
        double sum = 0.0;
        for (const Vertex2& xy : s.lines)
            for (double z : s.zs) sum += sampler.interpolate(Vertex3(xy.x, xy.y, z), nullptr);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_InterpolatePerZ)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
