// Log upscaling.
// - BM_ExecuteByLogs/N: ScaleUpLogAlg::executeByLogs (averaging every cell, then building the upscaled data)
//   for N deviated wells of about 300 pieces with about 10 log samples a piece, neighbours on; against
//   BM_PlainGather/N, which gathers every piece's own and neighbour samples once and averages them. The
//   figure is the ratio at each N: it stays flat as the wells double (passes are indexed by cell).
// - BM_AverageWithFaciesWeights against BM_AverageWithoutWeights: calculateAverage ("most of") of 1,000 cells
//   of 20 samples each, with facies weights over 1,000 records (50 zones x 20 codes) and without.
#include "celloria/welldata/LogsInCells.h"
#include "celloria/welldata/ScaleUpLogAlg.h"
#include "celloria/welldata/ScaleUpLogStyle.h"
#include "celloria/welldata/UpscaledCell.h"
#include "celloria/welldata/WellInCells.h"
#include "host/math/Averager.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/simgrid/ISimDomain.h"
#include "host/wells/WellLog.h"
#include "host/wells/WellTrace3.h"
#include "tests/fixtures/GridFixtures.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

// The grid has 150 x 150 x 40 cells of 20 x 20 x 2, covering 3,000 x 3,000 x 80. The wells'
// horizontal legs sit at Z0 - 40, which is the middle of the 80 of layers.
const Index3 kCells(150, 150, 40);
const Vertex3 kCellSize(20.0, 20.0, 2.0);
constexpr double X0 = 4.5e5, Y0 = 6.7e6, Z0 = -2000.0;
const wellEnums::DepthType Z = wellEnums::DEPTH_Z;

// Reports the grid's own cell counts and every cell as active, so no cell is left out of the
// upscaling for inactivity.
class AllActive : public Qmk::Trov::SimGrid::ISimDomain {
public:
    Index3 getCellCounts() const override { return kCells; }
    bool isCellActive(int) const override { return true; }
};

// The function-local static builds the box grid once, on first use, and every benchmark and every
// Wells shares it.
const PillarGrid2& grid() {
    static const shared::Ptr<PillarGrid2> g = fixtures::makeBoxGrid(kCells, kCellSize, Vertex3(X0, Y0, Z0));
    return *g;
}

// Wells: vertical from above the grid to the middle of its layers, then about 2 km along the layers,
// undulating through some of them.
struct Wells {
    std::vector<shared::Ptr<WellTrace3>> traces;
    std::vector<shared::Ptr<WellLog>> logs;
    int pieces = 0;

    // The fixed seed and the fixed order of draws (x, y, angle, then the log values) make well w
    // the same at every N. The first 100 wells of the 200 run are therefore the wells of the 100
    // run.
    explicit Wells(int count) {
        std::mt19937 random(17);
        std::uniform_real_distribution<double> ux(X0 + 500.0, X0 + 2500.0), uy(Y0 + 500.0, Y0 + 2500.0),
            angle(0.0, 6.283185307179586);
        for (int w = 0; w < count; ++w) {
            const double x = ux(random), y = uy(random), a = angle(random);
            // Two vertical stations 60 apart, then 20 stations 100 apart along angle a. Their z
            // swings up to 30 (15 layers of 2) above and below Z0 - 40.
            std::vector<Vertex3> path{Vertex3(x, y, Z0 + 20.0), Vertex3(x, y, Z0 - 40.0)};
            for (int s = 1; s <= 20; ++s) {
                const double along = 100.0 * s;
                path.emplace_back(x + std::cos(a) * along, y + std::sin(a) * along,
                                  Z0 - 40.0 - 30.0 * std::sin(1.5 * s));
            }
            auto trace = WellTrace3::create();
            // The measured depth is the running 3-D length of the path, so the first segment gives
            // md 60.
            double md = 0.0;
            for (size_t n = 0; n < path.size(); ++n) {
                if (n > 0) {
                    const Vertex3 e = path[n] - path[n - 1];
                    md += std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);
                }
                trace->addStation(path[n], md);
            }
            // About 10 samples a piece.
            auto cut = WellInCells::create();
            // The cut is made here only to count pieces, which sets the log's sample spacing and
            // the items-processed figure.
            cut->makeWellInCells(&grid(), trace.get(), Z, true);
            pieces += cut->getSize();
            // A step of md / (10 x pieces) gives about 10 samples a piece; for example, md 2,400
            // and 300 pieces give a step of 0.8. The max(1, ...) keeps a well with no pieces from
            // dividing by zero.
            const double step = md / (10.0 * std::max(1, cut->getSize()));
            auto log = WellLog::create();
            std::uniform_real_distribution<double> uv(0.0, 1.0);
            // Samples run from md 0 up to md, with values drawn uniformly in 0 .. 1. Adding the
            // step repeatedly in floating point may drop or keep the last sample at md.
            for (double m = 0.0; m <= md; m += step) log->addSample(m, float(uv(random)));
            traces.push_back(trace);
            logs.push_back(log);
        }
    }
};

// All setup (wells, style and logs) happens before the timed loop, so only executeByLogs is
// measured.
void BM_ExecuteByLogs(benchmark::State& state) {
    const Wells wells(static_cast<int>(state.range(0)));
    AllActive domain;
    auto style = ScaleUpLogStyle::create();
    style->setAverageMethod(mathEnums::AVERAGE_ARITHMETIC);
    style->setScaleUpMethod(ScaleUpLogStyle::SCALEUP_NEIGHBOURS);
    // One KidTag(0) for each of the 40 layers puts every layer in a single zone.
    KidTagVector zones(static_cast<size_t>(kCells.k), KidTag(0));
    ScaleUpLogAlg alg(&grid(), domain, style.get(), zones);
    // Each well gets tags UniqueTag(1, w + 1) and UniqueTag(2, w + 1), numbered from 1.
    for (size_t w = 0; w < wells.traces.size(); ++w)
        alg.addLog(wells.traces[w].get(), Z, wells.logs[w].get(), nullptr, UniqueTag(1, w + 1), UniqueTag(2, w + 1));
    for (auto _ : state) {
        // Each iteration starts from a fresh, empty LogsInCells.
        auto out = LogsInCells::create();
        benchmark::DoNotOptimize(alg.executeByLogs(Z, out.get(), nullptr));
    }
    // Items are pieces, so items per second compare directly with BM_PlainGather at the same N.
    state.SetItemsProcessed(state.iterations() * wells.pieces);
    state.counters["piecesPerWell"] = double(wells.pieces) / double(wells.traces.size());
}
BENCHMARK(BM_ExecuteByLogs)->Arg(100)->Arg(200)->Arg(400)->Arg(800)->Unit(benchmark::kMillisecond);

// The cuts are built outside the timed loop. Each iteration gathers, for every piece, its own
// samples and those of its previous and next neighbours, then takes their arithmetic average.
void BM_PlainGather(benchmark::State& state) {
    const Wells wells(static_cast<int>(state.range(0)));
    std::vector<shared::Ptr<WellInCells>> cuts;
    for (const auto& trace : wells.traces) {
        cuts.push_back(WellInCells::create());
        cuts.back()->makeWellInCells(&grid(), trace.get(), Z, true);
    }
    for (auto _ : state) {
        double sum = 0.0;
        // These buffers live outside the piece loop and are cleared for each piece, so their
        // capacity is reused.
        FloatVector values, weights;
        float mid = 0.0f;
        for (size_t w = 0; w < cuts.size(); ++w) {
            const WellInCells& cut = *cuts[w];
            for (int n = 0; n < cut.getSize(); ++n) {
                values.clear();
                weights.clear();
                // A piece with no previous or next neighbour returns null there, and that slot is
                // skipped.
                for (const PolygonInCell* p :
                     {cut.getAt(n), cut.getPrevNeighbour(cut.getAt(n)), cut.getNextNeighbour(cut.getAt(n))})
                    if (p)
                        UpscaledCell::findCellLogValues(wells.logs[w].get(), wells.traces[w].get(), Z, values, weights,
                                                        p->getFirstPoint(), p->getLastPoint(), p->getEntryPoint(),
                                                        p->getExitPoint(), false, nullptr, UNDEF_INT, mid);
                Averager averager(mathEnums::AVERAGE_ARITHMETIC);
                // Every gathered sample enters the average with its own weight.
                for (size_t s = 0; s < values.size(); ++s) averager.addValue(values[s], weights[s], 1.0);
                sum += averager.getAverage();
            }
        }
        // The summed averages keep the gathering from being optimised away.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * wells.pieces);
}
BENCHMARK(BM_PlainGather)->Arg(100)->Arg(200)->Arg(400)->Arg(800)->Unit(benchmark::kMillisecond);

// 1,000 cells in layers 0 .. 49 (one zone each), each with 20 samples of codes 0 .. 19.
struct Cells {
    std::vector<UpscaledCell> cells;
    KidTagVector zones;

    // The trace is vertical from 0 to -4096, so md equals the depth below 0. The log has one
    // sample per metre, with value m % 20.
    Cells() {
        auto trace = WellTrace3::create();
        trace->addStation(Vertex3(X0, Y0, 0.0), 0.0);
        trace->addStation(Vertex3(X0, Y0, -4096.0), 4096.0);
        auto log = WellLog::create();
        for (int m = 0; m <= 4096; ++m) log->addSample(m, float(m % 20));
        for (int z = 0; z < 50; ++z) zones.push_back(KidTag(z));
        // Piece n runs from depth 2n to 2n + 20, about 20 samples. The deepest piece (n = 999)
        // ends at 2,018, well inside the 4,096 of log.
        for (int n = 0; n < 1000; ++n) {
            PolygonInCell piece;
            piece.setEntryPoint(Vertex3(X0, Y0, -2.0 * n));
            piece.setExitPoint(Vertex3(X0, Y0, -2.0 * n - 20.0));
            UpscaledCell cell;
            // Layer n % 50 puts 20 cells in each of the 50 layers, and zones maps layer z to
            // KidTag(z).
            cell.clear(Index3(0, 0, n % 50));
            cell.addLogValues(&piece, log.get(), trace.get(), Z, true, nullptr, UNDEF_INT);
            cells.push_back(cell);
        }
    }
};

// The static setup is built once and shared by both benchmarks. The style is rebuilt on each call
// with the same weights, so the two runs differ only in useFaciesWeights.
void averageCells(benchmark::State& state, bool weighted) {
    static const Cells setup;
    auto style = ScaleUpLogStyle::create();
    style->setAverageMethod(mathEnums::AVERAGE_MOST_OF);
    style->isEqualZones(false);
    style->useFaciesWeights(weighted);
    for (int z = 0; z < 50; ++z)
        for (int code = 0; code < 20; ++code) style->setWeightAt(KidTag(z), code, 1.0 + 0.01 * ((z + code) % 7));
    for (auto _ : state) {
        double sum = 0.0;
        for (const UpscaledCell& cell : setup.cells) sum += cell.calculateAverage(style.get(), setup.zones);
        benchmark::DoNotOptimize(sum);
    }
    // Items are cells, 1,000 per iteration.
    state.SetItemsProcessed(state.iterations() * int64_t(setup.cells.size()));
}

void BM_AverageWithFaciesWeights(benchmark::State& state) { averageCells(state, true); }
BENCHMARK(BM_AverageWithFaciesWeights)->Unit(benchmark::kMicrosecond);

void BM_AverageWithoutWeights(benchmark::State& state) { averageCells(state, false); }
BENCHMARK(BM_AverageWithoutWeights)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
