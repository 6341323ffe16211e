// Number texts for files: str::get under GOOD_WITH_ZEROS against a bare std::to_chars into a stack buffer,
// 10^7 doubles and 10^7 floats per run. The ratio of the items-per-second figures is the cost of the CString
// and of the ".0" rule.
#include "host/util/Str.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>

namespace {

constexpr int64_t count = 10'000'000;

// Values of many magnitudes and digit counts, made on the fly so that no array competes for the cache.
template <class T>
T valueAt(uint64_t& state) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const double mantissa = static_cast<double>(state >> 11) / static_cast<double>(1ULL << 53);
    const int exponent = static_cast<int>((state >> 3) % 13) - 6;
    double value = mantissa;
    for (int e = 0; e < exponent; ++e) value *= 10.0;
    for (int e = 0; e > exponent; --e) value /= 10.0;
    if ((state & 7) == 0) value = static_cast<double>(static_cast<int64_t>(value * 1000));  // whole numbers too
    return static_cast<T>(value);
}

template <class T>
void BM_StrGetGoodWithZeros(benchmark::State& state) {
    for (auto _ : state) {
        uint64_t seed = 42;
        size_t length = 0;
        for (int64_t n = 0; n < count; ++n) length += str::get(valueAt<T>(seed), str::GOOD_WITH_ZEROS, 0).GetLength();
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

template <class T>
void BM_ToChars(benchmark::State& state) {
    for (auto _ : state) {
        uint64_t seed = 42;
        size_t length = 0;
        char buffer[64];
        for (int64_t n = 0; n < count; ++n) {
            const auto result = std::to_chars(buffer, buffer + sizeof(buffer), valueAt<T>(seed));
            length += static_cast<size_t>(result.ptr - buffer);
        }
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(BM_StrGetGoodWithZeros<double>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToChars<double>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrGetGoodWithZeros<float>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToChars<float>)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
