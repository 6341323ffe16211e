// Fault patch triangulation of 1,000, 10,000 and 100,000 vertices at survey offsets (1e6) against the bare
// Qhull Delaunay call on the same plane coordinates. The figure is the counter "ratio": the patch's time
// (vertices, plane fit, projection, Delaunay with edges and markers, trimming, vertex normals) over the bare
// call's (qh_new_qhull and freeing, nothing read back).
#include "celloria/patches/FaultPatch.h"
#include "host/geometry/PlaneTransformation.h"

#include <benchmark/benchmark.h>
#include <libqhull_r/qhull_ra.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// A gently curved fault surface, index triples on a jittered lattice in a survey frame at 1e6 offsets.
shared::Ptr<FaultPatch> makePatch(int count) {
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    std::mt19937 random(11);
    std::uniform_int_distribution<int> jitter(0, 1);
    BaseVector<Index3> indexes;
    for (int n = 0; n < count; ++n) {
        const int i = (n / side) * 2 + jitter(random), j = (n % side) * 2 + jitter(random);
        indexes.push_back(Index3(i, j, static_cast<int>(0.5 * j + 4.0 * std::sin(i * 0.01))));
    }
    shared::Ptr<FaultPatch> p = FaultPatch::create();
    p->setSpan(Span3(Vertex3(1e6, 2e6, 1e3), Vertex3(0, 0, -1), Vertex3(0.6, 0.8, 0), Vertex3(-0.8, 0.6, 0),
                     Vertex3(4, 12.5, 12.5)));
    p->setVerticeIndexes(indexes);
    return p;
}

double bareQhull(const std::vector<double>& uv) {
    const auto start = std::chrono::steady_clock::now();
    qhT context;
    qhT* qh = &context;
    qh_zero(qh, nullptr);
    char options[] = "qhull d Qt Qbb Qc Qz";
    std::vector<double> coords(uv);
    const int exitCode =
        qh_new_qhull(qh, 2, static_cast<int>(coords.size() / 2), coords.data(), False, options, nullptr, nullptr);
    benchmark::DoNotOptimize(exitCode);
    int curlong = 0, totlong = 0;
    qh_freeqhull(qh, !qh_ALL);
    qh_memfreeshort(qh, &curlong, &totlong);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_PatchTriangulationVsBareQhull(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    shared::Ptr<FaultPatch> patch = makePatch(count);
    const BaseVector<Index3> indexes = patch->getVerticeIndexes();
    // The plane coordinates the patch feeds to the triangulator.
    const Vertex3 normal = patch->getSurfaceNormal();
    const PlaneTransformation plane(normal, patch->getCenter());
    std::vector<double> uv;
    for (int v = 0; v < patch->getVertexSize(); ++v) {
        Vertex2 q;
        plane.findCoordinates(patch->getVertex(v), &q);
        uv.push_back(q.x);
        uv.push_back(q.y);
    }
    double patchSeconds = 0.0, bareSeconds = 0.0;
    int triangles = 0;
    for (auto _ : state) {
        patch->setVerticeIndexes(indexes);  // a touch: the next query triangulates again
        const auto start = std::chrono::steady_clock::now();
        triangles = patch->getTrianglesSize();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        patchSeconds += seconds;
        bareSeconds += bareQhull(uv);
    }
    state.counters["triangles"] = triangles;
    state.counters["ratio"] = bareSeconds > 0 ? patchSeconds / bareSeconds : 0.0;
}
BENCHMARK(BM_PatchTriangulationVsBareQhull)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
