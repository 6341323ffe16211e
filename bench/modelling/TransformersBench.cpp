// Back transforms of a run's output over a 4-million-cell property with a variance property (ns per cell),
// each against a plain loop of the same formulas over float arrays ("ratio" = transformer / plain loop), and
// the bivariate transformer's set-up and forward transform on 100,000 records with 20 classes.
#include "celloria/modelling/BVTransformer3D.h"
#include "celloria/modelling/LogTransform3D.h"
#include "celloria/modelling/NormalTransformer3D.h"
#include "celloria/modelling/PropertyTransformer3D.h"
#include "celloria/modelling/ShiftScaleTransformer3D.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/PropertyFilter.h"
#include "host/grid2d/DsDistribution.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace {

// 200 x 200 x 100 cells: 4 million.
const Index3 gridCells(200, 200, 100);
// 4,000,000 cells. noRecords is well below this, so the bivariate records fit on distinct cells.
const int noCells = gridCells.i * gridCells.j * gridCells.k;
constexpr int noRecords = 100000;
constexpr int noClasses = 20;

// The fixed seed makes each call with the same seed and range return the same array. The
// transformer and its plain loop therefore start from identical values.
std::vector<float> randomValues(unsigned seed, float lo, float hi) {
    std::vector<float> values(static_cast<size_t>(noCells));
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(lo, hi);
    for (float& v : values) v = uniform(random);
    return values;
}

shared::Ptr<FloatProperty> propertyOf(const std::vector<float>& values) {
    shared::Ptr<FloatProperty> p = FloatProperty::createByCellSize(gridCells);
    for (int n = 0; n < noCells; ++n) p->setFloatAt(n, values[static_cast<size_t>(n)]);
    return p;
}

void copyInto(FloatProperty& p, const std::vector<float>& values) {
    for (int n = 0; n < noCells; ++n) p.setFloatAt(n, values[static_cast<size_t>(n)]);
}

// Wall-clock seconds from steady_clock, which is monotonic, so clock adjustments cannot make a run
// negative.
double secondsOf(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The fastest of three runs of the plain loop over fresh copies of the arrays.
double plainSeconds(const std::vector<float>& y0, const std::vector<float>& w0,
                    const std::function<void(std::vector<float>&, std::vector<float>&)>& loop) {
    // Starting at 1e30 ensures the first run always becomes the best.
    double best = 1e30;
    for (int run = 0; run < 3; ++run) {
        // Both loops overwrite y and w in place, so each run needs fresh copies. Reusing them
        // would, for example, take exp of already exponentiated values.
        std::vector<float> y = y0, w = w0;
        best = std::min(best, secondsOf([&] { loop(y, w); }));
        benchmark::DoNotOptimize(y.data());
        benchmark::DoNotOptimize(w.data());
    }
    return best;
}

// Runs `back` on fresh copies of the output and the variance every iteration (the copy is not timed) and
// reports the time per cell and the ratio to the plain loop.
void runBack(benchmark::State& state, const std::vector<float>& y0, const std::vector<float>& w0,
             const std::function<void(Property*, Property*)>& back,
             const std::function<void(std::vector<float>&, std::vector<float>&)>& loop) {
    // The plain loop is timed once, before and outside the benchmark's own timing.
    const double plain = plainSeconds(y0, w0, loop);
    shared::Ptr<FloatProperty> output = propertyOf(y0);
    shared::Ptr<FloatProperty> variance = propertyOf(w0);
    // total sums only the back-transform calls, measured by the local stopwatch, so the untimed
    // copies below never enter the ratio.
    double total = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        copyInto(*output, y0);
        copyInto(*variance, w0);
        state.ResumeTiming();
        total += secondsOf([&] { back(output.get(), variance.get()); });
    }
    state.counters["time_per_cell"] = benchmark::Counter(
        static_cast<double>(noCells), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Plain nanoseconds per cell: 0.008 s for 4e6 cells gives 2 ns.
    state.counters["plain_ns_per_cell"] = plain * 1e9 / noCells;
    // The ratio is the mean transformer seconds per iteration over the plain loop's best. For
    // example, a total of 0.1 s over 5 iterations is 0.02 s, and against 0.01 s plain the ratio is
    // 2. Zero iterations report 0 instead of dividing by zero.
    state.counters["ratio"] = state.iterations() > 0 ? total / double(state.iterations()) / plain : 0.0;
}

// A value counts only if it is not the UNDEF_FLOAT marker and is neither NaN nor infinite.
inline bool defined(float v) { return v != UNDEF_FLOAT && std::isfinite(v); }

void BM_LogBack(benchmark::State& state) {
    // Keeping y in [-3, 1] keeps exp(y) between about 0.05 and 2.72, so no value overflows a
    // float.
    const std::vector<float> y0 = randomValues(1, -3.0f, 1.0f), w0 = randomValues(2, 0.0f, 0.2f);
    LogTransform3D log;
    log.isUsed(true);
    runBack(
        state, y0, w0, [&](Property* y, Property* w) { log.backTransform(y, PropertyFilter::null(), w); },
        [](std::vector<float>& y, std::vector<float>& w) {
            for (size_t n = 0; n < y.size(); ++n) {
                // The variance is scaled by exp of the untransformed y, in double. It must come
                // before y is replaced on the next line, or it would use exp(exp(y)).
                if (defined(w[n]) && defined(y[n])) w[n] = float(w[n] * std::exp(double(y[n])));
                if (defined(y[n])) y[n] = std::exp(y[n]);
            }
        });
}
// UseRealTime reports wall-clock time, the same kind of time steady_clock gives the plain loop.
BENCHMARK(BM_LogBack)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PropertyTrendBack(benchmark::State& state) {
    const std::vector<float> y0 = randomValues(1, -1.0f, 1.0f), w0 = randomValues(2, 0.0f, 0.2f);
    // The trend values are all positive, so the clamp to 0.0001 in the plain loop is not taken
    // with these data.
    const std::vector<float> t = randomValues(3, 0.5f, 20.0f);
    shared::Ptr<FloatProperty> trend = propertyOf(t);
    PropertyTransformer3D p;
    p.initialize(Cell3InfoArray(), trend.get(), true, false);
    // The plain loop reuses the slope and intercept the transformer computed, so both apply the
    // same coefficients.
    const double slope = p.getSlope(), intercept = p.getIntercept();
    runBack(
        state, y0, w0, [&](Property* y, Property* w) { p.backTransform(y, PropertyFilter::null(), w); },
        [&](std::vector<float>& y, std::vector<float>& w) {
            for (size_t n = 0; n < y.size(); ++n) {
                if (defined(w[n])) w[n] = float(w[n] / slope);
                if (!defined(y[n])) continue;
                // The log of the trend value, e.g. t = 20 gives about 3.0. With slope 1, intercept
                // 0 and y = 0.5, the result would be 3.5.
                const float tn = std::log(t[n] <= 0.0f ? 0.0001f : t[n]);
                y[n] = float(slope * tn + y[n] + intercept);
            }
        });
}
BENCHMARK(BM_PropertyTrendBack)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NormalScoreBack(benchmark::State& state) {
    const std::vector<float> y0 = randomValues(1, -2.5f, 2.5f), w0 = randomValues(2, 0.0f, 1.0f);
    Cell3InfoArray records;
    std::mt19937 random(4);
    // The records are lognormal with median exp(-1.6) ≈ 0.2, giving the distribution a skewed,
    // positive shape.
    std::lognormal_distribution<float> porosityLike(-1.6f, 0.4f);
    for (int r = 0; r < 2000; ++r) {
        Cell3Info record;
        record.setValue(porosityLike(random));
        records.push_back(record);
    }
    NormalTransformer3D normal;
    normal.initializeNormalScore(records, 0.0, 1.0, 0);
    normal.isUsed(true);
    // The plain loop calls the same distribution object the transformer holds. normal stays in
    // scope until runBack returns, so the pointer remains valid.
    const NumericDistribution2* d = normal.getDistribution();
    runBack(
        state, y0, w0, [&](Property* y, Property* w) { normal.backTransform(y, PropertyFilter::null(), w); },
        [&](std::vector<float>& y, std::vector<float>& w) {
            for (size_t n = 0; n < y.size(); ++n) {
                if (!defined(y[n])) continue;
                // The original normal score is kept because the variance back transform is
                // evaluated at that score, not at the back-transformed value.
                const float before = y[n];
                y[n] = float(d->backTransform(before));
                // The variance is only transformed for cells whose output is defined; skipped
                // cells keep their variance unchanged.
                if (defined(w[n])) w[n] = float(d->backTransformDeltaAt(w[n], before, 1.0));
            }
        });
}
BENCHMARK(BM_NormalScoreBack)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShiftScaleBack(benchmark::State& state) {
    const std::vector<float> y0 = randomValues(1, -2.5f, 2.5f), w0 = randomValues(2, 0.0f, 1.0f);
    ShiftScaleTransformer3D s;
    s.initialize(0.2, 0.05);
    s.isUsed(true);
    runBack(
        state, y0, w0, [&](Property* y, Property* w) { s.backTransform(y, PropertyFilter::null(), w); },
        [](std::vector<float>& y, std::vector<float>& w) {
            for (size_t n = 0; n < y.size(); ++n) {
                // This mirrors initialize(0.2, 0.05): y = 2 becomes 2 × 0.05 + 0.2 = 0.3. The
                // variance is only scaled, not shifted.
                if (defined(y[n])) y[n] = float(y[n] * 0.05 + 0.2);
                if (defined(w[n])) w[n] = float(w[n] * 0.05);
            }
        });
}
BENCHMARK(BM_ShiftScaleBack)->Unit(benchmark::kMillisecond)->UseRealTime();

// Bivariate transformer: 100,000 records on distinct cells, the secondary value of a 4-million-cell
// property, 20 equal-count classes.
struct Bivariate {
    // A secondary value uniform in [0, 100] for each of the 4 million cells.
    shared::Ptr<FloatProperty> secondary = propertyOf(randomValues(5, 0.0f, 100.0f));
    Cell3InfoArray records;
    DsDistribution settings;
    Bivariate() {
        std::mt19937 random(6);
        std::normal_distribution<float> noise(0.0f, 2.0f);
        for (int r = 0; r < noRecords; ++r) {
            // Flat indices are r × 37. The largest is 99,999 × 37 = 3,699,963, below noCells, so
            // no index wraps and all records sit on distinct cells. For example, r = 2 lands on
            // cell 74.
            const int n = static_cast<int>((int64_t(r) * 37) % noCells);
            Cell3Info record;
            record.setCell(secondary->getCellFromCellIndex(n));
            // The primary is 0.1 × secondary plus noise with standard deviation 2. That is roughly
            // 0 to 10 plus noise, well inside the ±100 bounds passed to initialize.
            record.setValue(0.1f * secondary->getFloatAt(n) + noise(random));
            records.push_back(record);
        }
        settings.setSecProperty(secondary.get());
        settings.setNoClasses(noClasses);
    }
};

Bivariate& bivariate() {
    // A function-local static is built once on first use, with initialisation guaranteed
    // thread-safe. The three bivariate benchmarks share it instead of each rebuilding the
    // 4-million-cell property.
    static Bivariate b;
    return b;
}

void BM_BivariateInitialize(benchmark::State& state) {
    Bivariate& b = bivariate();
    for (auto _ : state) {
        // A new transformer each iteration means every initialize starts from an empty state.
        BVTransformer3D bv;
        benchmark::DoNotOptimize(bv.initialize(b.records, -100.0, 100.0, b.settings, false, false));
    }
    state.counters["records"] = noRecords;
}
BENCHMARK(BM_BivariateInitialize)->Unit(benchmark::kMillisecond);

void BM_BivariateTransform(benchmark::State& state) {
    Bivariate& b = bivariate();
    BVTransformer3D bv;
    bv.initialize(b.records, -100.0, 100.0, b.settings, false, false);
    for (auto _ : state) {
        state.PauseTiming();
        // transform receives a non-const array. The untimed copy gives every iteration the
        // original record values.
        Cell3InfoArray records = b.records;
        state.ResumeTiming();
        bv.transform(records, b.secondary.get());
        benchmark::DoNotOptimize(records.data());
    }
    state.counters["time_per_record"] = benchmark::Counter(
        static_cast<double>(noRecords), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BivariateTransform)->Unit(benchmark::kMillisecond);

void BM_BivariateBack(benchmark::State& state) {
    Bivariate& b = bivariate();
    BVTransformer3D bv;
    bv.initialize(b.records, -100.0, 100.0, b.settings, false, false);
    bv.isUsed(true);
    const std::vector<float> y0 = randomValues(1, -2.5f, 2.5f), w0 = randomValues(2, 0.0f, 1.0f);
    shared::Ptr<FloatProperty> output = propertyOf(y0);
    shared::Ptr<FloatProperty> variance = propertyOf(w0);
    for (auto _ : state) {
        state.PauseTiming();
        copyInto(*output, y0);
        copyInto(*variance, w0);
        state.ResumeTiming();
        // The secondary property is passed again because this back transform takes it as an
        // argument.
        bv.backTransform(output.get(), PropertyFilter::null(), b.secondary.get(), variance.get());
    }
    state.counters["time_per_cell"] = benchmark::Counter(
        static_cast<double>(noCells), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BivariateBack)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
