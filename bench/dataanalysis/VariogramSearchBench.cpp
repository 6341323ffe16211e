// Variogram pair search: the small centre buffer against the large-grid cache, several searches on
// threads against the same runs one after another, and the well search against a plain all-pairs loop.
// Points given as one-sample well records: the raw-log search against VariogramAlg on the same points
// (ratio of their times per pair, one core), and N searches on N threads against one alone (ratio of
// wall times).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "celloria/dataanalysis/DAVariogramAlg.h"
#include "celloria/dataanalysis/DAVariogramAlgWells.h"
#include "celloria/dataanalysis/DAVariogramSearchBody.h"
#include "celloria/dataanalysis/VariogramAlg.h"
#include "celloria/dataanalysis/VariogramStyle.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/PropertyFilter.h"
#include "celloria/welldata/LogsInCells.h"
#include "host/geostat/VariogramFinder.h"
#include "host/shapes/Points3.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/fixtures/WellFixtures.h"

namespace {

DAVariogramSearchBody makeBody(double bandWidth, double range, double directionDeg, double toleranceDeg,
                               double thickness) {
    constexpr double deg = 3.14159265358979323846 / 180.0;
    DAVariogramSearchBody body;
    body.initialize(bandWidth, range, Angle(directionDeg * deg), Angle(0.0), Angle(toleranceDeg * deg), thickness);
    return body;
}

shared::Ptr<FloatProperty> makeProperty(const PillarGrid2& grid) {
    shared::Ptr<FloatProperty> property = FloatProperty::createByCellSize(grid.getCell3Size());
    for (int n = 0; n < grid.getNoCells3(); ++n)
        property->setVirtualAt(n, static_cast<float>((n * 7919) % 101) / 10.0f);
    return property;
}

double dist(const Vertex3& a, const Vertex3& b) {
    const Vertex3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// A record of n samples evenly from just after `from` to `to`.
LogInCell makeRecord(const Index3& cell, const Vertex3& from, const Vertex3& to, int n, float v0) {
    LogInCell record;
    auto trace = fixtures::makeTrace({from, to});
    const double length = dist(from, to);
    std::vector<std::pair<double, float>> samples;
    for (int s = 0; s < n; ++s) samples.emplace_back(length * (s + 1) / n, v0 + static_cast<float>(s));
    auto log = fixtures::makeLog(samples);
    record.setLogValues(0.0, length, log.get(), trace.get(), wellEnums::DEPTH_Z);
    record.setCell(cell);
    return record;
}

// Cells of 10 x 10 x 1; a thin body: range 5 cells, band width half a cell. The searched layers are limited
// to the top two so that one run stays short; the buffer still serves the whole grid.
struct PropertySetup {
    explicit PropertySetup(const Index3& cells)
        : grid(fixtures::makeBoxGrid(cells, Vertex3(10.0, 10.0, 1.0))),
          property(makeProperty(*grid)),
          body(makeBody(5.0, 50.0, 30.0, 45.0, 0.5)) {
        filter.setInsideZone(0, 1);
        zones.assign(static_cast<size_t>(cells.k), 0);
    }
    shared::Ptr<PillarGrid2> grid;
    shared::Ptr<FloatProperty> property;
    PropertyFilter filter;
    IntVector zones;
    DAVariogramSearchBody body;
};

const PropertySetup& setupOf(const Index3& cells) {
    static const PropertySetup cache(Index3(100, 100, 100));
    static const PropertySetup small(Index3(99, 101, 100));
    return cells.i == 100 ? cache : small;
}

void runProperty(benchmark::State& state, const Index3& cells) {
    const PropertySetup& s = setupOf(cells);
    size_t pairs = 0;
    for (auto _ : state) {
        RecordingVariogramFinder finder;
        DAVariogramAlg_Property alg(&finder, &s.body, s.property.get(), &s.filter, s.grid.get(), s.zones, false);
        CCriticalSection lock;
        bool cancel = false;
        benchmark::DoNotOptimize(alg.execute(&lock, &cancel));
        pairs += finder.getPairs().size();
    }
    state.counters["pairs/s"] = benchmark::Counter(static_cast<double>(pairs), benchmark::Counter::kIsRate);
}

void BM_PropertyCache(benchmark::State& state) { runProperty(state, Index3(100, 100, 100)); }
void BM_PropertySmallBuffer(benchmark::State& state) { runProperty(state, Index3(99, 101, 100)); }
BENCHMARK(BM_PropertyCache)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PropertySmallBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

// state.range(0) searches over one 1-million-cell property; range(1) 1: on threads, 0: one after another.
void BM_PropertyObjects(benchmark::State& state) {
    const PropertySetup& s = setupOf(Index3(100, 100, 100));
    const int objects = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<RecordingVariogramFinder> finders(static_cast<size_t>(objects));
        std::vector<std::unique_ptr<DAVariogramAlg>> algs;
        for (auto& f : finders)
            algs.push_back(std::make_unique<DAVariogramAlg_Property>(&f, &s.body, s.property.get(), &s.filter,
                                                                     s.grid.get(), s.zones, false));
        CCriticalSection lock;
        bool cancel = false;
        if (state.range(1)) {
            std::vector<std::thread> threads;
            for (auto& alg : algs) threads.emplace_back([&] { alg->execute(&lock, &cancel); });
            for (auto& t : threads) t.join();
        } else {
            for (auto& alg : algs) alg->execute(&lock, &cancel);
        }
    }
}
BENCHMARK(BM_PropertyObjects)
    ->ArgsProduct({{1, 2, 4}, {0, 1}})
    ->ArgNames({"objects", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// 50 vertical wells through 100 layers, nine samples per cell: 45,000 samples.
struct WellSetup {
    WellSetup()
        : grid(fixtures::makeBoxGrid(Index3(10, 5, 100), Vertex3(100.0, 100.0, 1.0))),
          property(makeProperty(*grid)),
          logs(LogsInCells::create()),
          body(makeBody(20.0, 300.0, 0.0, 45.0, 0.5)) {
        zones.assign(100, 0);
        for (int w = 0; w < 50; ++w) {
            shared::Ptr<LogInCells> well = LogInCells::create();
            const Index3 column(w % 10, w / 10, 0);
            for (int k = 0; k < 100; ++k) {
                const Index3 cell(column.i, column.j, k);
                const Vertex3 c = grid->getCellCenter(cell);
                well->push_back(makeRecord(cell, c + Vertex3(0, 0, 0.5), c - Vertex3(0, 0, 0.45), 9,
                                           static_cast<float>((w * 7 + k) % 13)));
            }
            logs->push_back(well.get());
        }
    }
    shared::Ptr<PillarGrid2> grid;
    shared::Ptr<FloatProperty> property;
    shared::Ptr<LogsInCells> logs;
    PropertyFilter filter;
    IntVector zones;
    DAVariogramSearchBody body;
};

const WellSetup& wellSetup() {
    static const WellSetup setup;
    return setup;
}

void BM_LogsSearch(benchmark::State& state) {
    const WellSetup& s = wellSetup();
    for (auto _ : state) {
        RecordingVariogramFinder finder;
        DAVariogramAlg_Logs alg(&finder, &s.body, &s.filter, s.property.get(), s.logs.get(), s.grid.get(), s.zones,
                                false);
        CCriticalSection lock;
        bool cancel = false;
        benchmark::DoNotOptimize(alg.execute(&lock, &cancel));
        state.counters["pairs"] = static_cast<double>(finder.getPairs().size());
    }
}
BENCHMARK(BM_LogsSearch)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LogsAllPairs(benchmark::State& state) {
    const WellSetup& s = wellSetup();
    std::vector<std::pair<Vertex3, float>> samples;
    for (int w = 0; w < s.logs->getSize(); ++w)
        for (int r = 0; r < s.logs->getAt(w)->getSize(); ++r) {
            const LogInCell& record = s.logs->getAt(w)->getAt(r);
            for (int n = 0; n < record.getSize(); ++n)
                samples.emplace_back(record.getVertexAt(n), record.getValueAt(n));
        }
    for (auto _ : state) {
        size_t pairs = 0;
        for (const auto& a : samples)
            for (const auto& b : samples)
                if (s.body.contains(b.first, a.first) && dist(a.first, b.first) != 0.0) ++pairs;
        state.counters["pairs"] = static_cast<double>(pairs);
    }
}
BENCHMARK(BM_LogsAllPairs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);


// ---- points as one-sample records ----

// Bins the pairs by distance as a host's finder would, without keeping them. Cache-line aligned, so that
// finders side by side on several threads share no line.
class alignas(64) BinningVariogramFinder : public VariogramFinder {
public:
    explicit BinningVariogramFinder(double lagWidth) : lagWidth_(lagWidth) { clear(); }
    void clear() override {
        sums_.fill(0.0);
        counts_.fill(0);
    }
    void addValue(float) override {}
    void addPair(float found, float current, const double* distance) override {
        const size_t bin = std::min(static_cast<size_t>(*distance / lagWidth_), sums_.size() - 1);
        const double d = static_cast<double>(found) - current;
        sums_[bin] += d * d;
        ++counts_[bin];
    }
    uint64_t pairs() const {
        uint64_t n = 0;
        for (const uint64_t c : counts_) n += c;
        return n;
    }

private:
    double lagWidth_;
    std::array<double, 64> sums_;
    std::array<uint64_t, 64> counts_;
};

// 20,000 random points over 10 km at a 1e6 offset, each one well of one record of one sample in its cell
// of a 100 x 100 x 1 grid. VariogramAlg: isotropic, range 1000 in 10 lags (pairs to 1050 m); the pair
// search: the half space y >= 0 (direction north, tolerance 90) to the same distance.
struct PointsSetup {
    static constexpr int POINTS = 20000;
    static constexpr double EXTENT = 10000.0;
    PointsSetup()
        : grid(fixtures::makeBoxGrid(Index3(100, 100, 1), Vertex3(100.0, 100.0, 10.0), Vertex3(1e6, 2e6, -1000.0))),
          property(makeProperty(*grid)),
          logs(LogsInCells::create()),
          points(Points3::create()),
          settings(VariogramStyle::create()),
          body(makeBody(1050.0, 1050.0, 90.0, 90.0, 1.0)) {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> position(0.0, EXTENT), value(0.0, 10.0);
        for (int n = 0; n < POINTS; ++n) {
            const double x = position(random), y = position(random);
            const float v = static_cast<float>(value(random));
            const Vertex3 p(1e6 + x, 2e6 + y, -995.0);
            points->push_back(Vertex3(p.x, p.y, v));
            LogInCell record;
            record.setLogValuesOld(p, FloatVector{v});
            record.setCell(
                Index3(std::min(static_cast<int>(x / 100.0), 99), std::min(static_cast<int>(y / 100.0), 99), 0));
            shared::Ptr<LogInCells> well = LogInCells::create();
            well->push_back(record);
            logs->push_back(well.get());
        }
        zones.assign(1, 0);
        settings->setRangeX(1000.0);
        settings->setLagsX(10);
        settings->useStandardize(false);
    }
    shared::Ptr<PillarGrid2> grid;
    shared::Ptr<FloatProperty> property;
    shared::Ptr<LogsInCells> logs;
    shared::Ptr<Points3> points;
    shared::Ptr<VariogramStyle> settings;
    PropertyFilter filter;
    IntVector zones;
    DAVariogramSearchBody body;
};

const PointsSetup& pointsSetup() {
    static const PointsSetup setup;
    return setup;
}

// Seconds of one raw-log search over the points; its pair count to pairs.
double runPointsSearch(const PointsSetup& s, uint64_t& pairs) {
    BinningVariogramFinder finder(50.0);
    DAVariogramAlg_Logs alg(&finder, &s.body, &s.filter, s.property.get(), s.logs.get(), s.grid.get(), s.zones, false);
    CCriticalSection lock;
    bool cancel = false;
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(alg.execute(&lock, &cancel));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    pairs = finder.pairs();
    return took.count();
}

// Times per pair of the raw-log search and of VariogramAlg on the same points, and their ratio.
void BM_PointsAsRecordsAgainstVariogramAlg(benchmark::State& state) {
    const PointsSetup& s = pointsSetup();
    double searchSeconds = 0.0, algSeconds = 0.0;
    uint64_t searchPairs = 0, algPairs = 0;
    for (auto _ : state) {
        uint64_t pairs = 0;
        searchSeconds += runPointsSearch(s, pairs);
        searchPairs += pairs;
        VariogramAlg alg(s.settings.get());
        shared::Ptr<Shape> result;
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(alg.executeForPoints(s.points.get(), result));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        algSeconds += took.count();
        for (int b = 0; b < alg.getNumberOfBins(); ++b) algPairs += alg.getBinCount(b);
    }
    const double searchNs = 1e9 * searchSeconds / static_cast<double>(searchPairs);
    const double algNs = 1e9 * algSeconds / static_cast<double>(algPairs);
    state.counters["pairs"] = static_cast<double>(searchPairs) / static_cast<double>(state.iterations());
    state.counters["alg_pairs"] = static_cast<double>(algPairs) / static_cast<double>(state.iterations());
    state.counters["search_ns_per_pair"] = searchNs;
    state.counters["alg_ns_per_pair"] = algNs;
    state.counters["ratio"] = searchNs / algNs;
}
BENCHMARK(BM_PointsAsRecordsAgainstVariogramAlg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Seconds of one VariogramAlg run over the points.
double runPointsAlg(const PointsSetup& s) {
    VariogramAlg alg(s.settings.get());
    shared::Ptr<Shape> result;
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(alg.executeForPoints(s.points.get(), result));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

// Seconds of `objects` calls of run, each on its own thread.
template <class Run>
double onThreads(int objects, Run run) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int n = 0; n < objects; ++n) threads.emplace_back(run);
    for (auto& t : threads) t.join();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

// state.range(0) searches over the points on as many threads against one search alone: the wall-time
// ratio. The same for VariogramAlg runs, which share nothing, as the machine's own figure (alg_ratio).
void BM_PointsAsRecordsThreads(benchmark::State& state) {
    const PointsSetup& s = pointsSetup();
    const int objects = static_cast<int>(state.range(0));
    double alone = 0.0, together = 0.0, algAlone = 0.0, algTogether = 0.0;
    for (auto _ : state) {
        uint64_t pairs = 0;
        alone += runPointsSearch(s, pairs);
        // One host cancel flag and lock shared by every search, as the host runs them.
        CCriticalSection lock;
        bool cancel = false;
        together += onThreads(objects, [&] {
            BinningVariogramFinder finder(50.0);
            DAVariogramAlg_Logs alg(&finder, &s.body, &s.filter, s.property.get(), s.logs.get(), s.grid.get(), s.zones,
                                    false);
            alg.execute(&lock, &cancel);
        });
        algAlone += runPointsAlg(s);
        algTogether += onThreads(objects, [&] { runPointsAlg(s); });
    }
    state.counters["alone_ms"] = 1e3 * alone / static_cast<double>(state.iterations());
    state.counters["together_ms"] = 1e3 * together / static_cast<double>(state.iterations());
    state.counters["ratio"] = together / alone;
    state.counters["alg_ratio"] = algTogether / algAlone;
}
BENCHMARK(BM_PointsAsRecordsThreads)
    ->Arg(2)
    ->Arg(4)
    ->ArgNames({"objects"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
