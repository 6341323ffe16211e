// Cost of the run driver's facies loop: a zone of 2 million cells with 10 facies codes, each facies assigned
// a constant through its own settings (one masked assignment per code), against one assignment of the whole
// zone. Expect roughly one pass over the cells per code for the mask, plus the assignment itself.
//
// The holes a facies' run leaves are filled per facies: BM_FaciesLoopFillingNoHole runs each facies by a method
// whose holes are filled (an algorithm that writes a constant) with nothing left to fill, which costs one pass over
// the facies' cells per code for finding that out; BM_FaciesLoopFillingTopLayers leaves the top 10 of the 50 layers
// without values, which each facies fills from its own cells below.
//
// BM_FaciesHoles/<layout>/<codes>: 10^6 cells (100 x 100 x 100) modelled facies by facies in the same way, with the
// holes of a layout; each iteration also runs the same zone without holes. The time is that of the run with holes;
// the counters give the run without (no_holes_ms), the ratio of the two (ratio, goal: 2.0 for pockets, else 3.0),
// and the heap's peak during each run, the zone's data included (peak_MiB, no_holes_peak_MiB, peak_ratio). The
// facies are bodies of 10 x 10 columns, code (column block) mod codes, except in salt-and-pepper. Layouts:
//   0 top fifth: the top fifth of the layers as holes, which each facies fills from its own cells below;
//   1 pockets: those, and per facies one cell of it amid the body of another facies, a hole;
//   2 salt-and-pepper: code (i + 3j + 7k) mod codes, so that no cell has a face neighbour of its facies; the top fifth;
//   3 far cell: the top fifth, and one cell of facies 0 in the corner farthest from its bodies, a hole;
//   4 cut-off group: the top fifth, and per facies a block of 8 x 8 x 40 cells of it amid another facies' body, all
//     holes (a part of a body that its method gave no value).
// With the argument --large, pockets also run on 10^7 cells (200 x 250 x 200; goals 2.0 and a peak of 1.10): some
// 1.5 GB of heap and a minute, not in CI.
#include "celloria/modelling/DsAssign.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/modelling/MainPropModAlg.h"
#include "celloria/modelling/PropModAlgRegistry.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "bench/HeapPeak.h"
#include "host/math/Undef.h"
#include "host/pillargrid/PillarGrid2.h"
#include "tests/fixtures/GridFixtures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

const Index3 CELLS(200, 200, 50);
constexpr int CODES = 10;

struct Zone {
    shared::Ptr<PillarGrid2> grid;
    shared::Ptr<FloatProperty> output;
    shared::Ptr<IntProperty> facies;
    shared::Ptr<Interpolate3Style> settings = Interpolate3Style::create();
    shared::Ptr<MainPropModAlg> driver = MainPropModAlg::create();

    explicit Zone(bool byFacies, const Index3& cells = CELLS, int codes = CODES)
        : grid(fixtures::makeBoxGrid(cells, Vertex3(50.0, 50.0, 1.0), Vertex3(0.0, 0.0, 0.0))),
          output(FloatProperty::createByCellSize(cells)),
          facies(IntProperty::createByCellSize(cells)) {
        for (int n = 0; n < facies->getNoCells(); ++n) facies->setIntAt(n, n % codes);
        driver->setPillarGrid(grid.get(), nullptr);
        driver->setNewProperty(output.get());
        driver->setZone(0, cells.k - 1, false);
        driver->setExtZoneName("Z");
        assignConstant(*settings, 100.0f);
        settings->doCalculate(true);
        if (!byFacies) return;
        settings->getFacies().use(true);
        settings->getFacies().setFacies(facies.get());
        for (int c = 0; c < codes; ++c) assignConstant(*settings->getByHierarchyCode(c, true), float(c));
    }
    static void assignConstant(Interpolate3Style& style, float value) {
        style.setMethod(geoEnums::GlobalInterpType(13));
        style.getAssign().setInputType(mathEnums::INPUT_CONSTANT);
        style.getAssign().getConstant().set(value);
    }
    void clearOutput() {
        for (int n = 0; n < output->getNoCells(); ++n) output->setFloatAt(n, UNDEF_FLOAT);
    }
};

// The cells the method of code 7 leaves without a value (1), per linear index; null: none.
const std::vector<uint8_t>* leftOpen = nullptr;
class LeavesHolesAlg : public BasePropModAlg {
public:
    Shared* duplicate() const override { return new LeavesHolesAlg(*this); }
    bool execute(const Interpolate3Style&) override {
        Property* output = getOutput();
        for (int n = 0; n < output->getNoCells(); ++n)
            if (getFilter().isFilterDef(n))
                output->setVirtualAt(n, leftOpen && (*leftOpen)[size_t(n)] ? UNDEF_FLOAT : 1.0f);
        return true;
    }
};
shared::Ptr<BasePropModAlg> makeLeavesHoles() { return shared::Ptr<BasePropModAlg>(new LeavesHolesAlg()); }

// Every facies of the zone runs by LeavesHolesAlg (as code 7) while this lives.
class EachFaciesLeavesHoles {
public:
    EachFaciesLeavesHoles(Zone& zone, int codes) : old_(PropModAlgRegistry::add(7, &makeLeavesHoles)) {
        for (int c = 0; c < codes; ++c)
            zone.settings->getByHierarchyCode(c, true)->setMethod(geoEnums::GlobalInterpType(7));
    }
    ~EachFaciesLeavesHoles() { PropModAlgRegistry::add(7, old_); }
    EachFaciesLeavesHoles(const EachFaciesLeavesHoles&) = delete;
    EachFaciesLeavesHoles& operator=(const EachFaciesLeavesHoles&) = delete;

private:
    PropModAlgRegistry::Creator old_;
};

void run(benchmark::State& state, bool byFacies, bool fillHoles = false) {
    Zone zone(byFacies);
    for (auto _ : state) {
        bool ok = zone.driver->mainExecute(zone.settings.get(), fillHoles);
        benchmark::DoNotOptimize(ok);
        if (!ok) state.SkipWithError("the run failed");
    }
    state.SetItemsProcessed(state.iterations() * int64_t(zone.output->getNoCells()));
    state.SetLabel("cells/s");
}

// Each facies by the method of code 7, which leaves the layers above `layersLeft` open; the output made undefined
// before each run.
void runFilling(benchmark::State& state, int layersLeft) {
    Zone zone(true);
    const EachFaciesLeavesHoles method(zone, CODES);
    std::vector<uint8_t> open(size_t(zone.output->getNoCells()));
    for (int n = 0; n < zone.output->getNoCells(); ++n) open[size_t(n)] = n / (CELLS.i * CELLS.j) < layersLeft;
    leftOpen = &open;
    for (auto _ : state) {
        state.PauseTiming();
        zone.clearOutput();
        state.ResumeTiming();
        bool ok = zone.driver->mainExecute(zone.settings.get(), true);
        benchmark::DoNotOptimize(ok);
        if (!ok) state.SkipWithError("the run failed");
    }
    leftOpen = nullptr;
    state.SetItemsProcessed(state.iterations() * int64_t(zone.output->getNoCells()));
    state.SetLabel("cells/s");
}

enum Layout : int { TOP_FIFTH, POCKETS, SALT_AND_PEPPER, FAR_CELL, CUT_OFF_GROUP };
const Index3 MILLION(100, 100, 100);
const Index3 TEN_MILLION(200, 250, 200);

// Gives the zone the facies of `layout` and returns the cells its method leaves open. Bodies are the blocks of a
// 10 x 10 division of the columns, full height.
std::vector<uint8_t> drawLayout(Zone& zone, Layout layout, int codes) {
    const Index3 cells = zone.output->getCell3Size();
    const int bi = cells.i / 10, bj = cells.j / 10;
    std::vector<uint8_t> open(size_t(zone.output->getNoCells()));
    for (int k = 0; k < cells.k; ++k)
        for (int j = 0; j < cells.j; ++j)
            for (int i = 0; i < cells.i; ++i) {
                const int n = zone.output->getCellIndex(Index3(i, j, k));
                const int code =
                    layout == SALT_AND_PEPPER ? (i + 3 * j + 7 * k) % codes : (i / bi + 10 * (j / bj)) % codes;
                zone.facies->setIntAt(n, code);
                open[size_t(n)] = k < cells.k / 5;
            }
    // Cells of facies `code` left open: the block [from, to) of the first body of the facies half the codes on.
    auto amidAnother = [&](int code, Index3 from, Index3 to) {
        const int other = (code + codes / 2) % codes;
        int block = 0;
        while (block % codes != other) ++block;
        const Index3 origin((block % 10) * bi, (block / 10) * bj, 0);
        for (int k = from.k; k < to.k; ++k)
            for (int j = origin.j + from.j; j < origin.j + to.j; ++j)
                for (int i = origin.i + from.i; i < origin.i + to.i; ++i) {
                    const int n = zone.output->getCellIndex(Index3(i, j, k));
                    zone.facies->setIntAt(n, code);
                    open[size_t(n)] = 1;
                }
    };
    const int mid = cells.k * 3 / 5;
    for (int c = 0; c < codes; ++c) {
        if (layout == POCKETS) amidAnother(c, Index3(bi / 2, bj / 2, mid), Index3(bi / 2 + 1, bj / 2 + 1, mid + 1));
        if (layout == CUT_OFF_GROUP)
            amidAnother(c, Index3(1, 1, cells.k * 3 / 10), Index3(bi - 1, bj - 1, cells.k * 7 / 10));
    }
    if (layout == FAR_CELL) {
        const int n = zone.output->getCellIndex(Index3(cells.i - 1, cells.j - 1, cells.k - 1));
        zone.facies->setIntAt(n, 0);
        open[size_t(n)] = 1;
    }
    return open;
}

// Runs the zone with the cells of `open` left by its method (null: none); its time in seconds and the heap's peak.
double runTimed(Zone& zone, const std::vector<uint8_t>* open, int64_t& peak, bool& ok) {
    zone.clearOutput();
    leftOpen = open;
    heap::startPeak();
    const auto start = std::chrono::steady_clock::now();
    ok = zone.driver->mainExecute(zone.settings.get(), true) && ok;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    peak = std::max(peak, heap::peakAbove(0));
    leftOpen = nullptr;
    return took.count();
}

void BM_FaciesHoles(benchmark::State& state) {
    const auto layout = Layout(state.range(0));
    const int codes = int(state.range(1));
    Zone zone(true, state.range(2) ? TEN_MILLION : MILLION, codes);
    const EachFaciesLeavesHoles method(zone, codes);
    const std::vector<uint8_t> open = drawLayout(zone, layout, codes);
    double with = 0.0, without = 0.0;
    int64_t peakWith = 0, peakWithout = 0;
    bool ok = true;
    for (auto _ : state) {
        without += runTimed(zone, nullptr, peakWithout, ok);
        const double took = runTimed(zone, &open, peakWith, ok);
        with += took;
        state.SetIterationTime(took);
    }
    if (!ok) state.SkipWithError("a run failed");
    const double runs = double(state.iterations());
    state.counters["no_holes_ms"] = 1e3 * without / runs;
    state.counters["ratio"] = with / without;
    state.counters["peak_MiB"] = double(peakWith) / (1024.0 * 1024.0);
    state.counters["no_holes_peak_MiB"] = double(peakWithout) / (1024.0 * 1024.0);
    state.counters["peak_ratio"] = double(peakWith) / double(peakWithout);
    state.SetItemsProcessed(state.iterations() * int64_t(zone.output->getNoCells()));
}

void BM_FaciesLoopTenCodes(benchmark::State& state) { run(state, true); }
void BM_OneAssignmentOfTheZone(benchmark::State& state) { run(state, false); }
void BM_FaciesLoopFillingNoHole(benchmark::State& state) { runFilling(state, 0); }
void BM_FaciesLoopFillingTopLayers(benchmark::State& state) { runFilling(state, 10); }

BENCHMARK(BM_FaciesLoopTenCodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneAssignmentOfTheZone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaciesLoopFillingNoHole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaciesLoopFillingTopLayers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaciesHoles)
    ->ArgNames({"layout", "codes", "large"})
    ->ArgsProduct({{TOP_FIFTH, POCKETS, SALT_AND_PEPPER, FAR_CELL, CUT_OFF_GROUP}, {10, 30}, {0}})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // --large: the pockets on 10^7 cells as well.
    const auto large =
        std::find_if(argv + 1, argv + argc, [](const char* arg) { return !std::strcmp(arg, "--large"); });
    if (large != argv + argc) {
        std::rotate(large, large + 1, argv + argc);
        --argc;
        benchmark::RegisterBenchmark("BM_FaciesHoles", BM_FaciesHoles)
            ->ArgNames({"layout", "codes", "large"})
            ->Args({POCKETS, 10, 1})
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
