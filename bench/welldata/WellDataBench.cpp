// Well data: cutting deviated wells into the cells of a large faulted grid, the unique-cell search over
// the upscaled records, and loading upscaled records from an archive.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "celloria/properties/PropertyFilter.h"
#include "celloria/welldata/LogsInCells.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/pillargrid/PolylineCutter.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CFile.h"

namespace {

constexpr double DX = 50.0, DY = 50.0, DZ = 2.0, X0 = 4.5e5, Y0 = 6.7e6, Z0 = -2000.0;
constexpr int FAULT_I = 100;
constexpr double THROW = 15.0;

// 200 x 200 x 100 cells of 50 x 50 x 2 on vertical pillars, far from the origin, dipping 1 % along I, a
// fault along pillar row 100 dropping the eastern half by 15, and 10 % of the cells inactive.
shared::Ptr<PillarGrid2> makeFaultedGrid() {
    const Index3 n(200, 200, 100);
    auto grid = PillarGrid2::create();
    grid->initialize(n);
    auto topZ = [&](int pi) { return Z0 - 0.01 * pi * DX; };
    for (int pj = 0; pj <= n.j; ++pj)
        for (int pi = 0; pi <= n.i; ++pi)
            grid->setPillar(Index2(pi, pj), Vertex3(X0 + pi * DX, Y0 + pj * DY, topZ(pi) + 1.0),
                            Vertex3(X0 + pi * DX, Y0 + pj * DY, topZ(pi) - n.k * DZ - THROW - 1.0));
    for (int k = 0; k < n.k; ++k)
        for (int j = 0; j < n.j; ++j)
            for (int i = 0; i < n.i; ++i) {
                const double shift = i >= FAULT_I ? -THROW : 0.0;
                double z[Cell3::NO_CORNERS];
                for (int c = 0; c < 4; ++c) {
                    const Index2 node = Grid2::getNode(Index2(i, j), c);
                    z[c] = topZ(node.i) - (k + 1) * DZ + shift;
                    z[c + 4] = topZ(node.i) - k * DZ + shift;
                }
                grid->setCellCorners(Index3(i, j, k), z);
            }
    std::mt19937 random(7);
    std::uniform_int_distribution<int> ui(0, n.i - 1), uj(0, n.j - 1), uk(0, n.k - 1);
    for (int m = 0; m < grid->getNoCells3() / 10; ++m)
        grid->setCellActive(Index3(ui(random), uj(random), uk(random)), false);
    grid->createSortGrid();
    return grid;
}

const PillarGrid2& faultedGrid() {
    static const shared::Ptr<PillarGrid2> grid = makeFaultedGrid();
    return *grid;
}

// Deviated wells: vertical from above the grid to a kick-off point, then nearly horizontal, undulating
// through the layers, so that each crosses some 300 cells.
std::vector<std::vector<Vertex3>> makeWells(int count) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> ux(X0 + 2500.0, X0 + 7500.0), uy(Y0 + 2500.0, Y0 + 7500.0),
        angle(0.0, 6.283185307179586);
    std::vector<std::vector<Vertex3>> wells;
    for (int w = 0; w < count; ++w) {
        const double x = ux(random), y = uy(random), a = angle(random);
        const double cx = std::cos(a), cy = std::sin(a);
        std::vector<Vertex3> path;
        path.emplace_back(x, y, Z0 + 100.0);
        path.emplace_back(x, y, Z0 - 150.0);
        // About 2.5 km along the layers, undulating through some 40 of them.
        for (int s = 1; s <= 25; ++s) {
            const double along = 100.0 * s;
            path.emplace_back(x + cx * along, y + cy * along, Z0 - 150.0 - 0.01 * along - 40.0 * std::sin(0.8 * s));
        }
        wells.push_back(std::move(path));
    }
    return wells;
}

void cutWells(benchmark::State& state, bool useDepthRanges) {
    const PillarGrid2& grid = faultedGrid();
    const auto wells = makeWells(static_cast<int>(state.range(0)));
    polylinecut::Options options;
    options.useDepthRanges = useDepthRanges;
    std::vector<PolygonInCell> pieces;
    int64_t total = 0;
    for (auto _ : state) {
        total = 0;
        for (const auto& path : wells) {
            polylinecut::cut(grid, path, options, pieces);
            total += static_cast<int64_t>(pieces.size());
        }
    }
    state.SetItemsProcessed(state.iterations() * total);
    state.counters["piecesPerWell"] = double(total) / double(wells.size());
}

// The cutter: candidate columns from the sort grid, layers by their depth ranges.
void BM_CutDeviatedWells(benchmark::State& state) { cutWells(state, true); }
BENCHMARK(BM_CutDeviatedWells)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The plain method: every cell of every candidate column clipped (fewer wells: it is slow).
void BM_CutDeviatedWellsEveryLayer(benchmark::State& state) { cutWells(state, false); }
BENCHMARK(BM_CutDeviatedWellsEveryLayer)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);

// Upscaled data of 1000 wells with 1000 records each, cells drawn from a 200 x 200 x 100 grid with
// repeats between wells.
shared::Ptr<LogsInCells> makeRecords(int wells, int perWell, double undefinedShare) {
    std::mt19937 random(3);
    std::uniform_int_distribution<int> ui(0, 199), uk(0, 99);
    std::uniform_real_distribution<double> share(0.0, 1.0);
    auto logs = LogsInCells::create();
    for (int w = 0; w < wells; ++w) {
        auto well = LogInCells::create(UniqueTag(1, static_cast<uint64_t>(w) + 1), UniqueTag(2, 2));
        for (int r = 0; r < perWell; ++r) {
            LogInCell record;
            record.setCell(share(random) < undefinedShare ? Index3() : Index3(ui(random), ui(random) / 4, uk(random)));
            record.setPointValue(Vertex3(X0, Y0, Z0), float(r));
            well->push_back(record);
        }
        logs->push_back(well.get());
    }
    return logs;
}

void BM_FindUniqueCells(benchmark::State& state) {
    const auto logs = makeRecords(1000, 1000, 0.0);
    const PropertyFilter all;
    Index3Vector cells;
    IntVector wells;
    for (auto _ : state) {
        logs->findUniqueCells(cells, all, nullptr, &wells);
        benchmark::DoNotOptimize(cells.data());
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
    state.counters["uniqueCells"] = double(cells.size());
}
BENCHMARK(BM_FindUniqueCells)->Unit(benchmark::kMillisecond);

// The same cells gathered, then a plain sort and unique of the cells alone.
void BM_PlainSortUnique(benchmark::State& state) {
    const auto logs = makeRecords(1000, 1000, 0.0);
    const PropertyFilter all;
    Index3Vector cells;
    for (auto _ : state) {
        logs->findAllCells(cells, all, nullptr, nullptr);
        std::sort(cells.begin(), cells.end(), [](const Index3& a, const Index3& b) {
            return a.k != b.k ? a.k < b.k : a.j != b.j ? a.j < b.j : a.i < b.i;
        });
        cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
        benchmark::DoNotOptimize(cells.data());
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_PlainSortUnique)->Unit(benchmark::kMillisecond);

// Loading one well's records, half of them with an undefined cell (dropped while loading, in one pass).
// The larger run also pays for the first touch of the fresh memory its records take.
void BM_LoadRecords(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const auto logs = makeRecords(1, count, 0.5);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        logs->getAt(0)->Serialize(ar);
        ar.Close();
    }
    const std::vector<BYTE> bytes = file.bytes();
    int kept = 0;
    for (auto _ : state) {
        // The archive's file is a copy of the bytes: made outside the measured time.
        state.PauseTiming();
        auto in = std::make_unique<CMemFile>(bytes.data(), static_cast<UINT>(bytes.size()));
        auto well = LogInCells::create();
        state.ResumeTiming();
        CArchive ar(in.get(), CArchive::load);
        well->Serialize(ar);
        ar.Close();
        kept = well->getSize();
        state.PauseTiming();
        well.reset();
        in.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["kept"] = kept;
}
BENCHMARK(BM_LoadRecords)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
