// Directional averaging of 10^5 target cells, each with 64 listed source cells: boxes as large as the listed
// cells (argument 1) and boxes ten times as large (argument 10: the listed cells spread over ten times the
// layers, so every pass reads ten times as many cells). The algorithm reuses one value buffer from cell to cell;
// the reference below makes a new buffer and new averagers for every direction, as the plain reading of the
// method does. Both give identical results (counter "identical").
#include <benchmark/benchmark.h>

#include <vector>

#include "celloria/properties/FloatProperty.h"
#include "celloria/upscaling/DirectionalAveragingAlgorithm.h"
#include "celloria/upscaling/IAverager.h"
#include "celloria/upscaling/PropertyUpscalingStyle.h"
#include "host/math/Undef.h"

namespace {

constexpr int kDirTargets = 100000;

struct DirBenchInput {
    shared::Ptr<FloatProperty> source;
    std::vector<Index3Vector> lists;  // a few distinct lists, used in turn
};

const DirBenchInput& dirBenchInput(int spread) {
    static std::vector<std::pair<int, DirBenchInput>> made;
    for (const auto& entry : made)
        if (entry.first == spread) return entry.second;
    DirBenchInput in;
    const Index3 cells(16, 16, 4 * spread);
    in.source = FloatProperty::createByCellSize(cells);
    for (int c = 0; c < in.source->getSize(); ++c) in.source->setFloatAt(c, 1.0f + static_cast<float>((c * 7) % 50));
    for (int b = 0; b < 16; ++b) {
        const int i0 = (b % 4) * 4;
        const int j0 = (b / 4) * 4;
        Index3Vector list;
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) list.push_back(Index3(i0 + i, j0 + j, k * (4 * spread - 1) / 3));
        in.lists.push_back(list);
    }
    made.emplace_back(spread, std::move(in));
    return made.back().second;
}

// The method as plainly read: a new value vector and new averagers for every direction.
float dirReferenceValue(const VirtualProperty& source, const Index3Vector& sources, int method, double power,
                        int direction) {
    StandardAverager a(mathEnums::AVERAGE_ARITHMETIC);
    StandardAverager h(mathEnums::AVERAGE_HARMONIC);
    PowerAverager p(power);
    IAverager* passes[2] = {&a, &h};
    if (method == 1) passes[0] = &h, passes[1] = &a;
    if (method == 2) passes[1] = &p;
    if (method == 3) passes[0] = &p, passes[1] = &a;
    Index3 lo = sources[0], hi = sources[0];
    for (const Index3& c : sources)
        for (int d = 0; d < 3; ++d) lo[d] = std::min(lo[d], c[d]), hi[d] = std::max(hi[d], c[d]);
    const Index3 n(hi.i - lo.i + 1, hi.j - lo.j + 1, hi.k - lo.k + 1);
    auto turn = [direction](const Index3& o) {
        return direction == 0 ? Index3(o.j, o.k, o.i) : direction == 1 ? Index3(o.i, o.k, o.j) : o;
    };
    const Index3 m = turn(n);
    std::vector<float> values(static_cast<size_t>(m.i) * m.j * m.k, 0.0f);
    for (int k = 0; k < n.k; ++k)
        for (int j = 0; j < n.j; ++j)
            for (int i = 0; i < n.i; ++i) {
                const Index3 t = turn(Index3(i, j, k));
                values[(static_cast<size_t>(t.k) * m.j + t.j) * m.i + t.i] =
                    source.getAtCell(Index3(lo.i + i, lo.j + j, lo.k + k));
            }
    for (IAverager* x : passes) {
        const bool planes = x == &a;
        const int runs = planes ? m.k : m.i * m.j;
        const int length = planes ? m.i * m.j : m.k;
        const int stride = planes ? 1 : m.i * m.j;
        for (int r = 0; r < runs; ++r) {
            float* first = values.data() + (planes ? static_cast<size_t>(r) * m.i * m.j : static_cast<size_t>(r));
            x->clear();
            for (int q = 0; q < length; ++q) x->addValue(first[q * stride], 1.0);
            const float average = doubleToFloat(x->getAverage());
            for (int q = 0; q < length; ++q) first[q * stride] = average;
        }
    }
    return values[0];
}

void runDirectional(benchmark::State& state, bool reference) {
    const int spread = static_cast<int>(state.range(0));
    const DirBenchInput& in = dirBenchInput(spread);
    shared::Ptr<DirectionalAveragingStyle> settings = DirectionalAveragingStyle::create();
    shared::Ptr<FloatProperty> out[3] = {FloatProperty::createByCellSize(Index3(kDirTargets, 1, 1)),
                                         FloatProperty::createByCellSize(Index3(kDirTargets, 1, 1)),
                                         FloatProperty::createByCellSize(Index3(kDirTargets, 1, 1))};
    DirectionalAveragingAlgorithm alg(nullptr, in.source.get(), in.source.get(), in.source.get(), out[0].get(),
                                      out[1].get(), out[2].get(), settings.get());
    for (auto _ : state) {
        for (int t = 0; t < kDirTargets; ++t) {
            const Index3Vector& list = in.lists[static_cast<size_t>(t) % in.lists.size()];
            if (reference) {
                for (int d = 0; d < 3; ++d)
                    out[d]->setAtCell(Index3(t, 0, 0), dirReferenceValue(*in.source, list, 0, 1.0, d));
            } else {
                alg.upscaleToCell(Index3(t, 0, 0), list);
            }
        }
        benchmark::ClobberMemory();
    }
    // Both forms over the same lists, compared value by value.
    bool identical = true;
    for (size_t l = 0; l < in.lists.size(); ++l) {
        alg.upscaleToCell(Index3(0, 0, 0), in.lists[l]);
        for (int d = 0; d < 3; ++d)
            identical = identical &&
                        out[d]->getAtCell(Index3(0, 0, 0)) == dirReferenceValue(*in.source, in.lists[l], 0, 1.0, d);
    }
    state.counters["identical"] = identical ? 1.0 : 0.0;
    state.counters["targets"] = kDirTargets;
}

void BM_DirectionalReusedBuffer(benchmark::State& state) { runDirectional(state, false); }
void BM_DirectionalNewBufferPerDirection(benchmark::State& state) { runDirectional(state, true); }

BENCHMARK(BM_DirectionalReusedBuffer)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DirectionalNewBufferPerDirection)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
