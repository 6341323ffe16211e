// 10 million reads through a LocalInheritedProperty against the same reads of its parent directly. The
// local grid refines each parent cell 2 x 2 x 2; the figure to read is the ratio of the two rows: a read
// through the link adds the parent query's virtual call and the parent's virtual read.
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/LocalInheritedProperty.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kReads = 10'000'000;
const Index3 kParentCells(100, 100, 50);
const Index3 kLocalCells(200, 200, 100);

// Local cell (i, j, k) lies in parent cell (i / 2, j / 2, k / 2).
struct Refinement : Qmk::Trov::SimGrid::ISimParentQuery, Qmk::Trov::SimGrid::ISimHolder {
    int getParentCellIndex(int n) const override {
        const int i = n % kLocalCells.i, j = (n / kLocalCells.i) % kLocalCells.j,
                  k = n / (kLocalCells.i * kLocalCells.j);
        return ((k / 2) * kParentCells.j + j / 2) * kParentCells.i + i / 2;
    }
    int getNoSourceCells(int) const override { return 0; }
    int getSourceCellIndex(int, int) const override { return -1; }
    void addRef() override {}
    void release() override {}
};

shared::Ptr<FloatProperty> makeParent() {
    shared::Ptr<FloatProperty> parent = FloatProperty::createByCellSize(kParentCells);
    for (int n = 0; n < parent->getNoCells(); ++n) parent->setFloatAt(n, float(n % 997));
    return parent;
}

void BM_LocalInheritedReads(benchmark::State& state) {
    shared::Ptr<FloatProperty> parent = makeParent();
    Refinement refinement;
    shared::Ptr<LocalInheritedProperty> local = LocalInheritedProperty::create(kLocalCells);
    local->setParentProperty(LocalInheritedProperty::ParentQuery(&refinement, &refinement), parent.get());
    const int cells = local->getNoCells();
    for (auto _ : state) {
        double sum = 0.0;
        for (int r = 0, n = 0; r < kReads; ++r, n = n + 1 == cells ? 0 : n + 1) sum += local->getVirtualAt(n);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kReads));
}
BENCHMARK(BM_LocalInheritedReads)->Unit(benchmark::kMillisecond);

void BM_ParentReads(benchmark::State& state) {
    shared::Ptr<FloatProperty> parent = makeParent();
    const Refinement refinement;
    const int cells = kLocalCells.i * kLocalCells.j * kLocalCells.k;
    // The same parent cells in the same order, their indices computed up front.
    std::vector<int> parents(static_cast<size_t>(cells));
    for (int n = 0; n < cells; ++n) parents[size_t(n)] = refinement.getParentCellIndex(n);
    const VirtualProperty& direct = *parent;
    for (auto _ : state) {
        double sum = 0.0;
        for (int r = 0, n = 0; r < kReads; ++r, n = n + 1 == cells ? 0 : n + 1)
            sum += direct.getVirtualAt(parents[size_t(n)]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kReads));
}
BENCHMARK(BM_ParentReads)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
