// GeoEAS property files of a 200 x 200 x 250 zone (10,000,000 cells). A float property written by the kit
// (saveProperty) and read back (loadProperty) through files, time per value and the most heap each holds,
// beside the same locale-free formatter and parser run over one memory buffer: the floor for the text work
// alone, without the file, the line reads and the kit's per-cell filter and property calls. Then the
// normalized fill of the zone (saveSecondaryCOLC with normal scores, one cell in ten undefined and drawn),
// whose design memory is two floats per cell in paged storage (values and scores); peak_bytes_per_cell
// shows what it holds at its peak, the normal-score transform's sort keys included.
//
// Counters: per_value / per_cell are seconds per value (read "52n" as 52 ns); peak_heap is the most heap (bytes,
// binary prefixes) held above what the case started with.
#include "bench/QuietSink.h"
#include "bench/HeapPeak.h"

#include "celloria/geostat/GeoEASKit.h"
#include "celloria/properties/FloatProperty.h"
#include "host/math/Random.h"
#include "host/math/Undef.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/util/Messages.h"
#include "host/util/NumberText.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/fixtures/WorkFolder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

const Index3 kCells(200, 200, 250);
constexpr int kCount = 200 * 200 * 250;

// Porosity-like values in [0.05, 0.30), every cell defined, scattered over about a million levels so that
// the texts vary and the normal-score sort meets few ties, as with a measured property.
float valueAt(int n) {
    const long long i = n % kCells.i, j = (n / kCells.i) % kCells.j, k = n / (kCells.i * kCells.j);
    const long long level = (i * 7919 + j * 104729 + k * 1299709) % 1000003;
    return static_cast<float>(0.05 + 0.25 * static_cast<double>(level) / 1000003.0);
}

struct Zone {
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(kCells, Vertex3(50.0, 50.0, 0.5));
    shared::Ptr<FloatProperty> property = FloatProperty::createByCellSize(kCells);
    std::vector<float> values;
    Zone() {
        values.resize(kCount);
        for (int n = 0; n < kCount; ++n) {
            values[size_t(n)] = valueAt(n);
            property->setFloatAt(n, values[size_t(n)]);
        }
    }
    GeoEASKit kit() { return GeoEASKit(grid.get(), nullptr, "Z1", 0, kCells.k - 1); }
};

Zone& zone() {
    static Zone z;
    return z;
}

// One folder for the whole program; the property file is written once and read by the read cases.
WorkFolder& folder() {
    static WorkFolder f;
    return f;
}

benchmark::Counter heapBytes(int64_t bytes) {
    return benchmark::Counter(double(bytes), benchmark::Counter::kDefaults, benchmark::Counter::OneK::kIs1024);
}

void perValue(benchmark::State& state, const char* name, double count) {
    state.counters[name] =
        benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_KitSaveProperty(benchmark::State& state) {
    Zone& z = zone();
    bench::QuietSink sink;
    ms::ScopedSink scope(sink);
    const std::string file = folder().file("property.dat");
    int64_t peak = 0;
    for (auto _ : state) {
        GeoEASKit kit = z.kit();
        const int64_t base = heap::startPeak();
        if (!kit.saveProperty(file, z.property.get(), false)) {
            state.SkipWithError(("saveProperty failed: " + sink.first()).c_str());
            break;
        }
        peak = std::max(peak, heap::peakAbove(base));
    }
    perValue(state, "per_value", kCount);
    state.counters["peak_heap"] = heapBytes(peak);
    std::error_code error;
    state.counters["file_MB"] = double(std::filesystem::file_size(file, error)) / 1e6;
}
BENCHMARK(BM_KitSaveProperty)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_KitLoadProperty(benchmark::State& state) {
    Zone& z = zone();
    bench::QuietSink sink;
    ms::ScopedSink scope(sink);
    const std::string file = folder().file("property.dat");
    if (!std::filesystem::exists(file) && !z.kit().saveProperty(file, z.property.get(), false)) {
        state.SkipWithError("cannot write the property file");
        return;
    }
    shared::Ptr<FloatProperty> target = FloatProperty::createByCellSize(kCells);
    int64_t peak = 0;
    for (auto _ : state) {
        GeoEASKit kit = z.kit();
        const int64_t base = heap::startPeak();
        if (!kit.loadProperty(file, target.get(), true)) {
            state.SkipWithError(("loadProperty failed: " + sink.first()).c_str());
            break;
        }
        peak = std::max(peak, heap::peakAbove(base));
    }
    for (int n = 0; n < kCount; n += 9973)
        if (std::abs(target->getFloatAt(n) - z.values[size_t(n)]) > 1e-6f) {
            state.SkipWithError("a value read back differs from the one written");
            break;
        }
    perValue(state, "per_value", kCount);
    state.counters["peak_heap"] = heapBytes(peak);
}
BENCHMARK(BM_KitLoadProperty)->Unit(benchmark::kMillisecond)->Iterations(2);

// The kit's text: the header, then "%f\n" per value, layers from the largest index down.
void formatAll(const std::vector<float>& values, std::string& out) {
    out.clear();
    out += "TARVIK: Property\n1\nValue\n";
    const int layer = kCells.i * kCells.j;
    for (int k = kCells.k - 1; k >= 0; --k)
        for (int n = k * layer, end = n + layer; n < end; ++n) {
            str::appendFixed(out, values[size_t(n)]);
            out += '\n';
        }
}

void BM_FormatterToMemory(benchmark::State& state) {
    const std::vector<float>& values = zone().values;
    std::string buffer;
    buffer.reserve(size_t(kCount) * 10);
    int64_t peak = 0;
    for (auto _ : state) {
        const int64_t base = heap::startPeak();
        formatAll(values, buffer);
        benchmark::DoNotOptimize(buffer.data());
        peak = std::max(peak, heap::peakAbove(base));
    }
    perValue(state, "per_value", kCount);
    state.counters["buffer"] = heapBytes(static_cast<int64_t>(buffer.capacity()));
    state.counters["peak_heap"] = heapBytes(peak);
}
BENCHMARK(BM_FormatterToMemory)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ParserFromMemory(benchmark::State& state) {
    std::string buffer;
    formatAll(zone().values, buffer);
    std::vector<float> parsed(static_cast<size_t>(kCount));
    int64_t peak = 0;
    for (auto _ : state) {
        const int64_t base = heap::startPeak();
        const std::string_view text(buffer);
        size_t at = 0;
        for (int line = 0; line < 3; ++line) at = text.find('\n', at) + 1;
        for (int n = 0; n < kCount; ++n) {
            const size_t end = text.find('\n', at);
            float value = UNDEF_FLOAT;
            if (!str::parseNumber(text.substr(at, end - at), value)) {
                state.SkipWithError("a record does not parse");
                break;
            }
            parsed[size_t(n)] = value;
            at = end + 1;
        }
        benchmark::DoNotOptimize(parsed.data());
        peak = std::max(peak, heap::peakAbove(base));
    }
    perValue(state, "per_value", kCount);
    state.counters["peak_heap"] = heapBytes(peak);
}
BENCHMARK(BM_ParserFromMemory)->Unit(benchmark::kMillisecond)->Iterations(2);

// saveSecondaryCOLC with normal scores and fill: every tenth cell undefined, drawn from N(0, 1).
void BM_NormalizedFill(benchmark::State& state) {
    Zone& z = zone();
    shared::Ptr<FloatProperty> secondary = FloatProperty::createByCellSize(kCells);
    for (int n = 0; n < kCount; ++n) secondary->setFloatAt(n, n % 10 == 0 ? UNDEF_FLOAT : z.values[size_t(n)]);
    bench::QuietSink sink;
    ms::ScopedSink scope(sink);
    const std::string file = folder().file("secondary.dat");
    int64_t peak = 0;
    for (auto _ : state) {
        RandomSeedSetter seed(17);
        GeoEASKit kit = z.kit();
        const int64_t base = heap::startPeak();
        if (!kit.saveSecondaryCOLC(file, secondary.get(), true, true)) {
            state.SkipWithError(("saveSecondaryCOLC failed: " + sink.first()).c_str());
            break;
        }
        peak = std::max(peak, heap::peakAbove(base));
    }
    perValue(state, "per_cell", kCount);
    state.counters["peak_heap"] = heapBytes(peak);
    state.counters["peak_bytes_per_cell"] = double(peak) / kCount;
}
BENCHMARK(BM_NormalizedFill)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
