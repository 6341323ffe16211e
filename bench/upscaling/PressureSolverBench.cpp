// The local pressure solvers on one coarse cell of n × n × n lognormal fine cells (σ of ln k = 1), no skin: the
// diagonal and the full tensor, harmonic averaging (method 0) and finite differences (method 1), against the
// plain banded Gaussian elimination (no pivoting, half-width ni·nj + 1, the band stored) of the same three systems.
// Counters: seconds per fine cell (secPerFineCell) and the peak heap per local cell (bytesPerLocalCell), counted
// by this program's own malloc so that the sparse solver's storage is seen too. The tensor solvers read the grid's
// cells without volume from a record found once beforehand, as the drivers hand one to every solve of their run.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "celloria/properties/FloatProperty.h"
#include "celloria/upscaling/CellsWithoutVolume.h"
#include "celloria/upscaling/PressureSolverDiagonalTensor.h"
#include "celloria/upscaling/PressureSolverFullTensor.h"
#include "celloria/upscaling/PropertyUpscalingStyle.h"
#include "tests/fixtures/GridFixtures.h"

extern "C" {
// These are glibc's own allocator entry points; the replacements below call them, so counting
// never recurses into itself.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);
}

namespace solverheap {
// Usable bytes currently held through the functions below.
std::atomic<int64_t> live{0};
// Highest value of live since a benchmark last reset it to live.
std::atomic<int64_t> peak{0};
// Counts malloc_usable_size, which can exceed the bytes asked for, so all figures are usable
// sizes; fetch_add returns the old total, hence the size is added again to get now.
inline void* counted(void* p) {
    if (!p) return p;
    const int64_t now =
        live.fetch_add(int64_t(malloc_usable_size(p)), std::memory_order_relaxed) + int64_t(malloc_usable_size(p));
    int64_t seen = peak.load(std::memory_order_relaxed);
    // Raises peak to now only if higher: with peak 100 and now 150 it stores 150, but if another
    // thread has meanwhile stored 200, the failed compare_exchange_weak reloads seen and the loop
    // ends.
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {}
    return p;
}
inline void uncount(void* p) {
    if (p) live.fetch_sub(int64_t(malloc_usable_size(p)), std::memory_order_relaxed);
}
}  // namespace solverheap

extern "C" {
void* malloc(size_t n) { return solverheap::counted(__libc_malloc(n)); }
void* calloc(size_t n, size_t size) { return solverheap::counted(__libc_calloc(n, size)); }
// The old block leaves the count before the call and the new one enters after it.
void* realloc(void* p, size_t n) {
    solverheap::uncount(p);
    return solverheap::counted(__libc_realloc(p, n));
}
void free(void* p) {
    solverheap::uncount(p);
    __libc_free(p);
}
void* memalign(size_t alignment, size_t n) { return solverheap::counted(__libc_memalign(alignment, n)); }
void* aligned_alloc(size_t alignment, size_t n) { return solverheap::counted(__libc_memalign(alignment, n)); }
int posix_memalign(void** out, size_t alignment, size_t n) {
    *out = solverheap::counted(__libc_memalign(alignment, n));
    return *out ? 0 : 12;
}
}

namespace {

// One fine block per size: the grid, three independent permeability fields, an all-1.0 property
// passed for two arguments, the identity cell map and the cells without volume found once.
struct SolverBenchBlock {
    shared::Ptr<PillarGrid2> grid;
    shared::Ptr<FloatProperty> perm[3];
    shared::Ptr<FloatProperty> one;
    PressureSolverPsk::CellMap cells;
    std::shared_ptr<const CellsWithoutVolume> noVolume;
};

// Built on the first request for each n and found by linear search afterwards; n is 10 or 20 here.
const SolverBenchBlock& solverBenchBlock(int n) {
    static std::vector<std::pair<int, SolverBenchBlock>> made;
    for (const auto& entry : made)
        if (entry.first == n) return entry.second;
    SolverBenchBlock b;
    const Index3 counts(n, n, n);
    b.grid = fixtures::makeBoxGrid(counts, Vertex3(10.0, 10.0, 1.0), Vertex3(4.5e5, 6.7e6, -2000.0));
    std::mt19937 random(1234);
    std::normal_distribution<double> normal(0.0, 1.0);
    for (auto& p : b.perm) {
        p = FloatProperty::createByCellSize(counts);
        // Lognormal with median 100: ln k is ln 100 plus a standard normal draw, e.g. a draw of 1
        // gives about 271.8; the three fields draw in turn from one seeded engine.
        for (int c = 0; c < p->getSize(); ++c) p->setFloatAt(c, float(100.0 * std::exp(normal(random))));
    }
    b.one = FloatProperty::createByCellSize(counts);
    for (int c = 0; c < b.one->getSize(); ++c) b.one->setFloatAt(c, 1.0f);
    // Local cell c is grid cell c, covering all n³ cells.
    for (int c = 0; c < n * n * n; ++c) b.cells[c] = c;
    b.noVolume = CellsWithoutVolume::ofEveryCell(*b.grid);
    made.emplace_back(n, std::move(b));
    return made.back().second;
}

shared::Ptr<PropertyUpscalingStyle> solverBenchStyle(int method) {
    shared::Ptr<PropertyUpscalingStyle> style = PropertyUpscalingStyle::create();
    shared::Ptr<FlowSimUpscalingStyle> flow = FlowSimUpscalingStyle::create();
    flow->simulationAlgorithm_ = FlowSimUpscalingStyle::SimulationAlgorithm(method);
    flow->boundaryType_ = FlowSimUpscalingStyle::BoundaryType(1);
    style->upscalingAlgorithm_ = flow.get();
    return style;
}

// Args: n, method (0 harmonic, 1 finite differences).
template <class Solver>
void BM_PressureSolverTensor(benchmark::State& state) {
    const int n = int(state.range(0));
    const SolverBenchBlock& b = solverBenchBlock(n);
    const auto style = solverBenchStyle(int(state.range(1)));
    Solver solver;
    solver.setStyle(style.get());
    solver.setCellsWithoutVolume(b.noVolume.get());
    numeric::Matrix3x3 k;
    k.clear();
    int64_t peakBytes = 0;
    for (auto _ : state) {
        // Resetting peak to the current live total makes peakBytes the extra heap of one solve,
        // e.g. 5 MB held and 7 MB at the peak give 2 MB.
        const int64_t base = solverheap::live.load();
        solverheap::peak.store(base);
        const bool ok = solver.findRotatedPermeabilities(b.grid.get(), b.cells, b.perm[0].get(), b.perm[1].get(),
                                                         b.perm[2].get(), b.one.get(), b.one.get(), 0, n - 1,
                                                         unitsKit::DEPTH_METER, unitsKit::DEPTH_METER, k, 1.0f, 1.0f);
        // Reports the run as an error instead of a time.
        if (!ok) state.SkipWithError("solve failed");
        peakBytes = std::max(peakBytes, solverheap::peak.load() - base);
        const double kxx = k(0, 0);
        benchmark::DoNotOptimize(kxx);
    }
    const double cells = double(n) * n * n;
    // Rate over iterations and time, inverted: seconds per fine cell, e.g. 1000 cells solved in 2
    // ms give 2e-6.
    state.counters["secPerFineCell"] =
        benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["bytesPerLocalCell"] = double(peakBytes) / cells;
    // The last kxx, so the results of the two solvers can be checked against each other.
    state.counters["kxx"] = k(0, 0);
}

// The baseline: the same three systems by banded elimination, the band of half-width ni·nj + 1 stored row by row.
void BM_PressureSolverBandedBaseline(benchmark::State& state) {
    const int n = int(state.range(0));
    const SolverBenchBlock& b = solverBenchBlock(n);
    const auto style = solverBenchStyle(int(state.range(1)));
    PressureSolverDiagonalTensor solver;
    solver.setStyle(style.get());
    int64_t peakBytes = 0;
    double pressureSum = 0.0;
    for (auto _ : state) {
        const int64_t base = solverheap::live.load();
        solverheap::peak.store(base);
        // One system per direction, three per iteration, matching the work of the tensor solvers.
        for (int d = 0; d < 3; ++d) {
            solver.addCells(b.grid.get(), b.cells, b.perm[0].get(), b.perm[1].get(), b.perm[2].get(), b.one.get(),
                            b.one.get(), 0, n - 1, d, unitsKit::DEPTH_METER, unitsKit::DEPTH_METER);
            std::vector<PressureSolverPsk::MatrixEntry> entries;
            std::vector<double> load;
            solver.assembleSystem(d, entries, load);
            const int rows = solver.getNoDof();
            const Index3 c = solver.getLocalCellCounts();
            // Row r needs columns within ni·nj of r; with local counts 10 × 10 × 10, band is 101
            // and width 201, so 1000 rows store 201000 doubles.
            const int band = c.i * c.j + 1, width = 2 * band - 1;
            // Row r holds columns r − band + 1 .. r + band − 1.
            std::vector<double> a(size_t(rows) * width, 0.0);
            // Column col of row r sits at offset col − r + band − 1, so the diagonal is at band −
            // 1; every assembled entry must fall inside the band.
            auto at = [&](int r, int col) -> double& { return a[size_t(r) * width + (col - r + band - 1)]; };
            for (const auto& e : entries) at(e.row, e.column) += e.value;
            // Forward elimination without pivoting, touching only the rows below j that reach into
            // column j.
            for (int j = 0; j < rows - 1; ++j)
                for (int r = j + 1; r < std::min(j + band, rows); ++r) {
                    const double pivot = at(j, j);
                    // A zero pivot leaves the row alone instead of dividing by zero.
                    const double f = pivot == 0.0 ? 0.0 : at(r, j) / pivot;
                    if (f == 0.0) continue;
                    // Row j holds nothing past column j + band − 1, so the update stops there.
                    for (int col = j + 1; col < std::min(j + band, rows); ++col) at(r, col) -= f * at(j, col);
                    load[size_t(r)] -= f * load[size_t(j)];
                }
            std::vector<double> p(size_t(rows), 0.0);
            // Back substitution over the upper band; a zero diagonal gives pressure 0.
            for (int r = rows - 1; r >= 0; --r) {
                double s = 0.0;
                for (int col = r + 1; col < std::min(r + band, rows); ++col) s += at(r, col) * p[size_t(col)];
                p[size_t(r)] = at(r, r) == 0.0 ? 0.0 : (load[size_t(r)] - s) / at(r, r);
            }
            // Summed only to keep the solves from being optimized away.
            pressureSum += p[0];
        }
        peakBytes = std::max(peakBytes, solverheap::peak.load() - base);
    }
    benchmark::DoNotOptimize(pressureSum);
    const double cells = double(n) * n * n;
    state.counters["secPerFineCell"] =
        benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["bytesPerLocalCell"] = double(peakBytes) / cells;
}

// Four runs per benchmark: n = 10 and 20 (1000 and 8000 fine cells) with methods 0 and 1.
void solverBenchArgs(benchmark::internal::Benchmark* b) {
    for (int n : {10, 20})
        for (int method : {0, 1}) b->Args({n, method});
    b->ArgNames({"n", "method"})->Unit(benchmark::kMillisecond);
}

BENCHMARK_TEMPLATE(BM_PressureSolverTensor, PressureSolverDiagonalTensor)->Apply(solverBenchArgs);
BENCHMARK_TEMPLATE(BM_PressureSolverTensor, PressureSolverFullTensor)->Apply(solverBenchArgs);
BENCHMARK(BM_PressureSolverBandedBaseline)->Apply(solverBenchArgs);

}  // namespace

BENCHMARK_MAIN();
