// Reading a patch text file of 100 patches of 5,000 vertices from memory: the element reader in MB/s
// against a plain split of the same text into lines, and the whole file into fault patches (orientation
// and smoothing included).
#include "celloria/patches/FaultPatches.h"
#include "celloria/patches/PatchFileReader.h"
#include "host/util/Messages.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string patchFile() {
    // The text is a header line, then 100 blocks of key lines, each ending in three
    // comma-separated lists of 5,000 integers.
    std::string text = "Version=1\n";
    for (int p = 0; p < 100; ++p) {
        std::string z, y, x;
        for (int n = 0; n < 5000; ++n) {
            // i runs 0 to 49 and j runs 0 to 99 over the 5,000 vertices, giving a 50 × 100 lattice
            // per patch.
            const int i = n / 100;
            const int j = n % 100;
            // There is no separator before the first value, so for n = 0 to 2 the lists begin
            // "0,0,0" for z and "0,1,2" for y.
            const char* sep = n ? "," : "";
            z += sep + std::to_string(i);
            y += sep + std::to_string(j);
            x += sep + std::to_string(i + j + p);
        }
        text +=
            "\nType=FaultPatch\nAzimuth=1\nDip=0.5\nInlineMinMax=0,150\nCrosslineMinMax=0,99\nTimeMinMax=0,49\n"
            "MeanInput=0.2\nNAgents=3\nSurfSize=100\nTraceValue=9\nCoordinates=5000\nZZCoordZ=" +
            z + "\nZZCoordY=" + y + "\nZZCoordX=" + x + "\n";
    }
    return text;
}

const std::string& text() {
    // A function-local static is built once on first call, so all three benchmarks parse exactly
    // the same bytes.
    static const std::string t = patchFile();
    return t;
}

void bytesRate(benchmark::State& state) {
    // Each iteration consumes the whole text, so bytes per second equals iterations × text size
    // over time.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text().size()));
}

void BM_PlainLineSplit(benchmark::State& state) {
    for (auto _ : state) {
        // A fresh memory file each iteration makes every pass read from the first byte.
        CStdioMemFile file(text());
        CString line;
        size_t lines = 0;
        while (file.ReadString(line)) ++lines;
        benchmark::DoNotOptimize(lines);
    }
    bytesRate(state);
}

void BM_ElementReader(benchmark::State& state) {
    for (auto _ : state) {
        CStdioMemFile file(text());
        // One element object is reused for every read.
        patchfile::SgeElement element;
        int elements = 0;
        while (patchfile::readPatchElement(file, element)) ++elements;
        benchmark::DoNotOptimize(elements);
    }
    bytesRate(state);
}

void BM_WholeFileWithSmoothing(benchmark::State& state) {
    for (auto _ : state) {
        CStdioMemFile file(text());
        auto patches = FaultPatches::createFromFile(file);
        benchmark::DoNotOptimize(patches.get());
    }
    bytesRate(state);
}

}  // namespace

BENCHMARK(BM_PlainLineSplit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ElementReader)->Unit(benchmark::kMillisecond);
// Iterations(1) makes this figure come from a single pass of the whole-file parse.
BENCHMARK(BM_WholeFileWithSmoothing)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
