/*
 * Tests the kriging engine through kt3d, fastKriging, krigingByLayer and krigeGrid, and DataSearch
 * and KrigingSolver directly. Output grids hold the estimate in attribute 0 and the variance in
 * attribute 1, with −999 where a node gets no estimate. Checks cover exactness at data, weight
 * sums, limiting cases, collocated cokriging, singular systems and keyout masks. They also cover
 * refusals, independence of thread count and concurrency, cancellation and progress, and the
 * engine hooks. The search tests pin down octant and radius rules and the order of found data,
 * including data exactly on an anisotropic radius at large map coordinates.
 */
#include "host/geostat/GeostatCore.h"
#include "host/geostat/GeostatEngine.h"
#include "host/math/Random.h"
#include "host/util/RecordingSink.h"
#include "tests/fixtures/GeostatFixtures.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>
#include <tuple>

using fixtures::ArrayGridData;
using fixtures::ArrayPointData;
using Qmk::Geostat::GsLibParams;
using namespace Qmk::Geostat::core;

namespace {

// KMAX = 2 + 10 − 1 = 11, so the grid has 40·30·10 = 12,000 nodes, the count the progress test
// expects.
constexpr int NI = 40, NJ = 30, NK = 10, KMIN = 2, KMAX = KMIN + NK - 1;

struct Cell {
    int i, j, k;
    float value;
};

// Draws distinct cells reproducibly from the seed, rejecting repeats through the set, with values
// 10 ± 1.5. The loop ends only once count distinct cells exist, so count must not exceed the
// 12,000 cells.
std::vector<Cell> randomCells(int count, uint64_t seed) {
    rnd::Generator g(seed);
    std::set<std::tuple<int, int, int>> used;
    std::vector<Cell> cells;
    while (static_cast<int>(cells.size()) < count) {
        const int i = g.getUniformInt(0, NI - 1), j = g.getUniformInt(0, NJ - 1), k = g.getUniformInt(KMIN, KMAX);
        if (!used.insert({i, j, k}).second) continue;
        cells.push_back({i, j, k, static_cast<float>(10.0 + 3.0 * (g.getUnitDraw() - 0.5))});
    }
    return cells;
}

// Ranges 12 / 6 / 3 at azimuth 35 and dip −10, searched by an ellipsoid with the same angles and
// radii 40 / 30 / 10. The simple-kriging mean 10 is the centre of the randomCells values.
GsLibParams anisotropic(double nugget) {
    GsLibParams p = fixtures::makeParams(NI, NJ, NK, 12.0, nugget);
    p.variogram.a_hmin[0] = 6.0;
    p.variogram.a_vert[0] = 3.0;
    p.variogram.ang1[0] = 35.0;
    p.variogram.ang2[0] = -10.0;
    p.sang1 = 35.0;
    p.sang2 = -10.0;
    p.radius = 40.0;
    p.radius1 = 30.0;
    p.radius2 = 10.0;
    p.skmean = 10.0;
    return p;
}

struct KrigingRun {
    ArrayGridData output{NI, NJ, KMIN, KMAX, 2};
    ArrayPointData wells{KMAX, 1.0, 1.0, 1.0};
    ArrayGridData secondary{NI, NJ, KMIN, KMAX, 1};
};

class ExactAtData : public ::testing::TestWithParam<std::tuple<double, int>> {};

// Each nugget/type pair must reproduce every datum at its node and give a variance near 0 there.
// Type 2 reads the secondary grid, filled with 9.5; the other types get none.
TEST_P(ExactAtData, KrigingReturnsTheDatumWithZeroVarianceAtEveryDataNode) {
    const auto [nugget, ktype] = GetParam();
    GsLibParams p = anisotropic(nugget);
    p.ktype = ktype;
    KrigingRun run;
    run.secondary.fill(0, 9.5f);
    const std::vector<Cell> cells = randomCells(60, 7);
    for (const Cell& c : cells) run.wells.add(c.i, c.j, c.k, c.value);
    ASSERT_TRUE(kt3d(p, &run.wells, nullptr, ktype == 2 ? &run.secondary : nullptr, &run.output));
    // Sill of the model, used to scale the variance tolerance.
    const double c0 = 1.0;
    for (const Cell& c : cells) {
        EXPECT_NEAR(run.output.getFloatValueAt(c.i, c.j, c.k, 0), c.value, 1e-6 * std::fabs(c.value));
        EXPECT_LT(run.output.getFloatValueAt(c.i, c.j, c.k, 1), 1e-9 * c0);
    }
}

std::string exactCaseName(const ::testing::TestParamInfo<std::tuple<double, int>>& info) {
    static const char* const kinds[] = {"Simple", "Ordinary", "LocalMean"};
    // Names each case from the kriging type and whether the nugget is positive, e.g.
    // OrdinaryNugget.
    return std::string(kinds[std::get<1>(info.param)]) + (std::get<0>(info.param) > 0 ? "Nugget" : "NoNugget");
}

INSTANTIATE_TEST_SUITE_P(Kriging, ExactAtData,
                         ::testing::Combine(::testing::Values(0.0, 0.3), ::testing::Values(0, 1, 2)), exactCaseName);

TEST(Kriging, OrdinaryWeightsSumToOneWithClusteredDataAndOctants) {
    const GsLibParams p = anisotropic(0.3);
    rnd::Generator g(11);
    std::vector<Datum> data;
    for (int n = 0; n < 60; ++n) {
        Datum d;
        // Two tight clusters and a scatter.
        const double cx = n < 20 ? 5.0 : (n < 40 ? 30.0 : 40.0 * g.getUnitDraw());
        const double cy = n < 20 ? 5.0 : (n < 40 ? 20.0 : 30.0 * g.getUnitDraw());
        const double spread = n < 40 ? 1.5 : 0.0;
        d.x = cx + spread * g.getUnitDraw();
        d.y = cy + spread * g.getUnitDraw();
        d.z = 10.0 * g.getUnitDraw();
        d.value = g.getUnitDraw();
        data.push_back(d);
    }
    data = mergeColocated(data);
    const Covariance cov(p.variogram);
    // noct 0 leaves octants unlimited, while 2 allows at most two data per octant.
    for (int noct : {0, 2}) {
        DataSearch search;
        search.build(data, SearchMetric::fromParams(p), false);
        KrigingSolver solver;
        std::vector<int> found;
        int solved = 0;
        for (int t = 0; t < 1000; ++t) {
            KrigingPoint target;
            target.p[0] = 40.0 * g.getUnitDraw();
            target.p[1] = 30.0 * g.getUnitDraw();
            target.p[2] = 10.0 * g.getUnitDraw();
            // At most 16 data are taken; −1 is passed as the second argument in every call in this
            // file.
            search.find(target.p, -1, 16, noct, found);
            if (noct > 0) {
                int perOctant[8] = {};
                for (int id : found) {
                    const Datum& d = data[size_t(id)];
                    // Counts the found data per octant, indexed by whether each offset coordinate
                    // is non-negative.
                    ++perOctant[(d.x >= target.p[0]) + 2 * (d.y >= target.p[1]) + 4 * (d.z >= target.p[2])];
                }
                for (int o : perOctant) ASSERT_LE(o, noct);
            }
            std::vector<KrigingPoint> points;
            for (int id : found) {
                KrigingPoint q;
                q.p[0] = data[size_t(id)].x;
                q.p[1] = data[size_t(id)].y;
                q.p[2] = data[size_t(id)].z;
                q.value = data[size_t(id)].value;
                points.push_back(q);
            }
            KrigingSolver::Result r;
            // Type 1 is ordinary kriging; targets with no data or an unsolvable system are skipped
            // rather than failed.
            if (points.empty() || !solver.solve(cov, nullptr, points, target, 1, 0, 0, r)) continue;
            ++solved;
            ASSERT_NEAR(r.weightSum, 1.0, 1e-12);
            ASSERT_GE(r.variance, 0.0);
        }
        // At least 900 of the 1000 random targets must have been solved for each octant setting.
        EXPECT_GT(solved, 900) << "noct " << noct;
    }
}

TEST(Kriging, BeyondTheRangeSimpleKrigingGivesTheMeanAndTheSill) {
    GsLibParams p = fixtures::makeParams(NI, NJ, NK, 5.0, 0.2);
    p.skmean = 4.25;
    KrigingRun run;
    run.wells.add(0, 0, KMAX, 9.0f);
    run.wells.add(1, 0, KMAX, 8.0f);
    ASSERT_TRUE(kt3d(p, &run.wells, nullptr, nullptr, &run.output));
    // The node at (30, 20) lies far beyond range and radius, so simple kriging falls back to
    // skmean with the full sill as variance.
    EXPECT_FLOAT_EQ(run.output.getFloatValueAt(30, 20, KMIN, 0), 4.25f);
    EXPECT_FLOAT_EQ(run.output.getFloatValueAt(30, 20, KMIN, 1), 1.0f);
}

TEST(Kriging, OrdinaryKrigingOfAConstantFieldGivesTheConstant) {
    GsLibParams p = anisotropic(0.3);
    p.ktype = 1;
    KrigingRun run;
    for (const Cell& c : randomCells(40, 3)) run.wells.add(c.i, c.j, c.k, 7.5f);
    ASSERT_TRUE(kt3d(p, &run.wells, nullptr, nullptr, &run.output));
    for (int k = KMIN; k <= KMAX; ++k)
        for (int j = 0; j < NJ; j += 3)
            for (int i = 0; i < NI; i += 3) {
                const float v = run.output.getFloatValueAt(i, j, k, 0);
                // Nodes left at −999 have no data in reach and are skipped. Every estimated node
                // must give 7.5, because ordinary weights sum to one.
                if (v != -999.0f) { ASSERT_NEAR(v, 7.5f, 1e-5); }
            }
}

TEST(Kriging, CollocatedWithZeroCorrelationEqualsSimpleKriging) {
    GsLibParams p = anisotropic(0.1);
    KrigingRun sk, colc;
    for (int k = KMIN; k <= KMAX; ++k)
        for (int j = 0; j < NJ; ++j)
            for (int i = 0; i < NI; ++i) colc.secondary.setFloatValueAt(i, j, k, 0, float((i * 7 + j * 3 + k) % 11));
    for (const Cell& c : randomCells(60, 5)) {
        sk.wells.add(c.i, c.j, c.k, c.value);
        colc.wells.add(c.i, c.j, c.k, c.value);
    }
    ASSERT_TRUE(kt3d(p, &sk.wells, nullptr, nullptr, &sk.output));
    p.ktype = 4;
    p.rho = 0.0;
    p.secMean = 5.0;
    p.secVariance = 10.0;
    // With rho 0 the secondary gets no weight, so collocated cokriging (type 4) must give simple
    // kriging's values bit for bit. secMean and secVariance then have no effect.
    ASSERT_TRUE(kt3d(p, &colc.wells, nullptr, &colc.secondary, &colc.output));
    for (int k = KMIN; k <= KMAX; ++k)
        for (int j = 0; j < NJ; ++j)
            for (int i = 0; i < NI; ++i) {
                ASSERT_EQ(sk.output.getFloatValueAt(i, j, k, 0), colc.output.getFloatValueAt(i, j, k, 0));
                ASSERT_EQ(sk.output.getFloatValueAt(i, j, k, 1), colc.output.getFloatValueAt(i, j, k, 1));
            }
}

TEST(Kriging, SingularSystemLeavesTheNodeUnestimatedWithAWarning) {
    // Two data 2e-5 apart under a Gaussian model without nugget: their rows are equal to machine precision.
    GsLibParams p = fixtures::makeParams(3, 1, 1, 100.0);
    // Type 3 is gaussian, whose smoothness at short lags makes rows of near-coincident data almost
    // equal.
    p.variogram.it[0] = 3;
    class Close : public ArrayPointData {
    public:
        Close() : ArrayPointData(0, 1.0, 1.0, 1.0) {
            add(1, 0, 0, 1.0f);
            add(1, 0, 0, 2.0f);
        }
        // Both wells lie in cell (1, 0, 0), and overriding x spreads them to 0.6 and 0.60002.
        double getUnitX(int n) const override { return n == 0 ? 0.6 : 0.60002; }
    } wells;
    ArrayGridData output(3, 1, 0, 0, 2);
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    ASSERT_TRUE(kt3d(p, &wells, nullptr, nullptr, &output));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(output.getFloatValueAt(i, 0, 0, 0), -999.0f);
        EXPECT_EQ(output.getFloatValueAt(i, 0, 0, 1), -999.0f);
    }
    // Exactly one warning is expected for the run, containing WARNING.
    ASSERT_EQ(sink.count("warningLog"), 1);
    EXPECT_NE(sink.texts("warningLog")[0].find("WARNING"), std::string::npos);
}

TEST(Kriging, KeyoutZeroNodesAreNotWrittenAndTooFewDataLeaveMinus999) {
    GsLibParams p = fixtures::makeParams(4, 3, 2, 3.0, 0.0, 2.5);
    p.ndmin = 1;
    // Keyout grid over the same 4 × 3 × 2 cells, all 1 except node (1, 0, 1), which is set to 0.
    ArrayGridData keyout(4, 3, 0, 1, 1, true);
    keyout.fill(0, 1.0f);
    keyout.setFloatValueAt(1, 0, 1, 0, 0.0f);
    ArrayGridData output(4, 3, 0, 1, 2);
    output.fill(0, 5.0f);
    ArrayPointData wells(1, 1.0, 1.0, 1.0);
    wells.add(0, 0, 1, 2.0f);
    ASSERT_TRUE(kt3d(p, &wells, &keyout, nullptr, &output));
    EXPECT_EQ(output.getFloatValueAt(1, 0, 1, 0), 5.0f);  // keyed out: untouched
    // Of the 24 nodes one is keyed out, and each other node writes both attributes: 2·23 = 46
    // writes.
    EXPECT_EQ(output.writes, 2 * (24 - 1));
    EXPECT_FLOAT_EQ(output.getFloatValueAt(0, 0, 1, 0), 2.0f);
    // This node is √(9 + 4 + 1) ≈ 3.7 cells from the only datum, beyond radius 2.5, so it is
    // written as −999.
    EXPECT_EQ(output.getFloatValueAt(3, 2, 0, 0), -999.0f);  // beyond the search radius
}

TEST(Kriging, RefusesDriftRunsWithoutDataAndMismatchedGrids) {
    KrigingRun run;
    for (const Cell& c : randomCells(5, 1)) run.wells.add(c.i, c.j, c.k, c.value);
    std::string error;
    GsLibParams p = anisotropic(0.0);
    p.ktype = 3;
    // Type 3 is refused with a not supported message.
    EXPECT_FALSE(Qmk::Geostat::fastKriging(p, &run.wells, nullptr, nullptr, nullptr, &run.output, error));
    EXPECT_NE(error.find("not supported"), std::string::npos);
    p.ktype = 0;
    ArrayPointData none(KMAX, 1, 1, 1);
    // An empty well set is refused, and a null one is refused with the exact message No
    // conditioning data.
    EXPECT_FALSE(kt3d(p, &none, nullptr, nullptr, &run.output));
    EXPECT_FALSE(Qmk::Geostat::fastKriging(p, nullptr, nullptr, nullptr, nullptr, &run.output, error));
    EXPECT_EQ(error, "No conditioning data");
    p.nx = NI + 1;
    EXPECT_FALSE(Qmk::Geostat::fastKriging(p, &run.wells, nullptr, nullptr, nullptr, &run.output, error));
    // A grid size in the parameters that differs from the output grid is refused. None of these
    // refusals writes to the output.
    EXPECT_NE(error.find("differs from the output grid"), std::string::npos);
    EXPECT_EQ(run.output.writes, 0);
}

TEST(Kriging, ByLayerUsesOnlyTheDataOfEachLayer) {
    GsLibParams p = fixtures::makeParams(5, 5, 2, 4.0);
    p.skmean = 0.0;
    ArrayGridData output(5, 5, 0, 1, 1);
    ArrayPointData wells(1, 1.0, 1.0, 1.0);
    wells.add(2, 2, 0, 3.0f);  // top layer only
    std::string error;
    // Each layer is kriged from its own layer's data only.
    ASSERT_TRUE(Qmk::Geostat::krigingByLayer(p, &wells, &output, error)) << error;
    EXPECT_FLOAT_EQ(output.getFloatValueAt(2, 2, 0, 0), 3.0f);
    EXPECT_GT(output.getFloatValueAt(3, 2, 0, 0), 0.5f);
    // Layer 1 lies one cell below the datum, within range 4, yet gets the mean 0 because its own
    // layer has no data.
    EXPECT_FLOAT_EQ(output.getFloatValueAt(2, 2, 1, 0), 0.0f);  // no data in its layer: the mean
}

// With octant search and ordinary kriging, outputs for 1, 2 and 4 threads must be bit-identical.
TEST(Kriging, ResultDoesNotDependOnTheThreadCount) {
    GsLibParams p = anisotropic(0.2);
    p.ktype = 1;
    p.noct = 3;
    std::vector<float> reference;
    for (int threads : {1, 2, 4}) {
        omp_set_num_threads(threads);
        KrigingRun run;
        for (const Cell& c : randomCells(60, 9)) run.wells.add(c.i, c.j, c.k, c.value);
        ASSERT_TRUE(kt3d(p, &run.wells, nullptr, nullptr, &run.output));
        std::vector<float> values;
        for (int k = KMIN; k <= KMAX; ++k)
            for (int j = 0; j < NJ; ++j)
                for (int i = 0; i < NI; ++i) {
                    values.push_back(run.output.getFloatValueAt(i, j, k, 0));
                    values.push_back(run.output.getFloatValueAt(i, j, k, 1));
                }
        if (reference.empty())
            reference = values;
        else
            ASSERT_EQ(values, reference) << threads << " threads";
    }
    // Restores the thread count for later tests.
    omp_set_num_threads(omp_get_num_procs());
}

TEST(Kriging, CancelAfterSomeProgressReturnsFalseAndWritesNothing) {
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    // The sink asks for cancellation after a few progress steps, well before the run could finish.
    sink.cancelAfter(5);
    GsLibParams p = anisotropic(0.0);
    p.pushProgress = &ms::pushProgress;
    p.popProgress = [] { ms::popProgress(); };
    p.progress = [](int done, int total) { return ms::progress(done, total); };
    p.isCancelRequested = &ms::isCancelRequested;
    KrigingRun run;
    for (const Cell& c : randomCells(20, 2)) run.wells.add(c.i, c.j, c.k, c.value);
    std::string error;
    // A cancelled run returns false with error Cancelled and leaves the output untouched. Push and
    // pop of progress stay paired, and progress stops within one step of the cancel.
    EXPECT_FALSE(Qmk::Geostat::fastKriging(p, &run.wells, nullptr, nullptr, nullptr, &run.output, error));
    EXPECT_EQ(error, "Cancelled");
    EXPECT_EQ(run.output.writes, 0);
    EXPECT_TRUE(sink.isBalanced());
    EXPECT_LE(sink.count("progress"), 6);
}

TEST(Kriging, ProgressEveryPercentOfTheNodes) {
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    // No isCancelRequested hook is set here, so the run goes to the end.
    GsLibParams p = anisotropic(0.0);
    p.pushProgress = &ms::pushProgress;
    p.popProgress = [] { ms::popProgress(); };
    p.progress = [](int done, int total) { return ms::progress(done, total); };
    KrigingRun run;
    run.wells.add(1, 1, KMAX, 1.0f);
    ASSERT_TRUE(kt3d(p, &run.wells, nullptr, nullptr, &run.output));
    EXPECT_EQ(sink.count("progress"), 100);  // 12,000 nodes in steps of 120
    EXPECT_EQ(sink.texts("progress").back(), "12000/12000");
}

TEST(FastKriging, CokrigingOnlyRecombinesTheKeptMomentsLikeAFullRun) {
    GsLibParams p = anisotropic(0.1);
    p.ktype = 4;
    p.rho = 0.7;
    p.secMean = 2.0;
    p.secVariance = 4.0;
    KrigingRun full, again;
    // Working grid with two attributes, in which fastKriging keeps per-node results between runs.
    ArrayGridData working(NI, NJ, KMIN, KMAX, 2);
    for (int k = KMIN; k <= KMAX; ++k)
        for (int j = 0; j < NJ; ++j)
            for (int i = 0; i < NI; ++i) full.secondary.setFloatValueAt(i, j, k, 0, float((i + 2 * j + k) % 5));
    for (const Cell& c : randomCells(30, 4)) full.wells.add(c.i, c.j, c.k, c.value);
    std::string error;
    ASSERT_TRUE(Qmk::Geostat::fastKriging(p, &full.wells, nullptr, &full.secondary, &working, &full.output, error))
        << error;
    p.cokrigingOnly = true;
    ArrayPointData none(KMAX, 1, 1, 1);
    // With cokrigingOnly set, no wells are needed. The run recombines what the working grid kept
    // with the secondary, and must equal the full run exactly.
    ASSERT_TRUE(Qmk::Geostat::fastKriging(p, &none, nullptr, &full.secondary, &working, &again.output, error)) << error;
    for (int k = KMIN; k <= KMAX; ++k)
        for (int j = 0; j < NJ; ++j)
            for (int i = 0; i < NI; ++i)
                ASSERT_EQ(full.output.getFloatValueAt(i, j, k, 0), again.output.getFloatValueAt(i, j, k, 0));
    // Without a secondary grid the run is refused, nothing written.
    p.cokrigingOnly = false;
    ArrayGridData untouched(NI, NJ, KMIN, KMAX, 2);
    // Without a secondary grid the non-cokrigingOnly run is refused and writes nothing.
    EXPECT_FALSE(Qmk::Geostat::fastKriging(p, &full.wells, nullptr, nullptr, &working, &untouched, error));
    EXPECT_EQ(untouched.writes, 0);
    p.cokrigingOnly = true;
    // A different correlation changes the result without a new search.
    p.rho = 0.0;
    ASSERT_TRUE(Qmk::Geostat::fastKriging(p, &none, nullptr, &full.secondary, &working, &again.output, error));
    // At rho 0 the recombined estimate equals attribute 0 of the working grid at that node.
    EXPECT_FLOAT_EQ(again.output.getFloatValueAt(0, 0, KMIN, 0), working.getFloatValueAt(0, 0, KMIN, 0));
}

TEST(EngineHooks, FailTheNextCallAndRecordTheLastOne) {
    // Clears any hook state left by earlier tests.
    Qmk::Geostat::engineHooks::clear();
    KrigingRun run;
    run.wells.add(0, 0, KMAX, 1.0f);
    GsLibParams p = anisotropic(0.0);
    p.seed = 4711;
    // The next engine call fails with this message before writing anything.
    Qmk::Geostat::engineHooks::failNextCall("engine down");
    std::string error;
    EXPECT_FALSE(Qmk::Geostat::fastKriging(p, &run.wells, nullptr, nullptr, nullptr, &run.output, error));
    EXPECT_EQ(error, "engine down");
    EXPECT_EQ(run.output.writes, 0);
    const auto record = Qmk::Geostat::engineHooks::lastCall();
    EXPECT_EQ(record.entry, "fastKriging");
    EXPECT_EQ(record.params.seed, 4711);
    // The record keeps the entry name, the parameters and five argument pointers, with wells first
    // and output last.
    ASSERT_EQ(record.slots.size(), 5u);
    EXPECT_EQ(record.slots[0], static_cast<const void*>(&run.wells));
    EXPECT_EQ(record.slots[4], static_cast<const void*>(&run.output));
    // The failure applies to one call only, so the same call now succeeds.
    EXPECT_TRUE(Qmk::Geostat::fastKriging(p, &run.wells, nullptr, nullptr, nullptr, &run.output, error));
}

}  // namespace

namespace {

// A datum at a position, its value left at the default.
Datum searchDatumAt(double x, double y, double z) {
    Datum d;
    d.x = x;
    d.y = y;
    d.z = z;
    return d;
}

GsLibParams isotropicSearch(double radius, double azimuth) {
    // Search radius set through makeParams (range 5, no nugget) and the search azimuth through
    // sang1.
    GsLibParams p = fixtures::makeParams(10, 10, 10, 5.0, 0.0, radius);
    p.sang1 = azimuth;
    return p;
}

}  // namespace

TEST(DataSearch, OctantsSplitOffsetsOnPlanesThroughTheNodeByHalfOpenQuadrants) {
    struct OctantCase {
        double dx, dy, dz;
        int octant;
    };
    // Quadrants in the plane are half-open and turn around the node. Quadrant 0 takes dx ≤ 0 with
    // dy > 0, and 1 takes dx > 0 with dy ≥ 0. Quadrant 2 takes dx < 0 with dy ≤ 0, and 3 takes dx
    // ≥ 0 with dy < 0, plus the node itself. Negative dz adds 4, while dz = 0 counts as upper: for
    // example (0, 1, −1) gives 4 and (0, 0, 1) gives 3.
    const OctantCase cases[] = {
        {0, 0, 0, 3},   {0, 1, 0, 0},   {-1, 1, 0, 0}, {1, 0, 0, 1},  {1, 1, 0, 1},      {-1, 0, 0, 2},
        {-1, -1, 0, 2}, {0, -1, 0, 3},  {1, -1, 0, 3}, {0, 0, -1, 7}, {0, 1, -1, 4},     {1, 0, -2, 5},
        {-1, 0, -1, 6}, {0, -1, -1, 7}, {0, 0, 1, 3},  {2, 0, 1, 1},  {-2, -1e-9, 3, 2},
    };
    for (const OctantCase& c : cases)
        EXPECT_EQ(searchOctant(c.dx, c.dy, c.dz), c.octant) << c.dx << " " << c.dy << " " << c.dz;

    // Data on the node and its four neighbours in the plane: with one datum per octant the node itself and the
    // neighbour below it in y share an octant, the other three have one each.
    const std::vector<Datum> data = {searchDatumAt(5, 5, 5), searchDatumAt(5, 6, 5), searchDatumAt(6, 5, 5),
                                     searchDatumAt(5, 4, 5), searchDatumAt(4, 5, 5)};
    DataSearch search;
    search.build(data, SearchMetric::fromParams(isotropicSearch(3.0, 0.0)), false);
    const double node[3] = {5, 5, 5};
    std::vector<int> found;
    search.find(node, -1, 16, 1, found);
    std::sort(found.begin(), found.end());
    // Node and the datum below it in y both fall in octant 3. With one datum per octant, the
    // nearer one, index 0 at distance 0, is kept and index 3 dropped.
    EXPECT_EQ(found, (std::vector<int>{0, 1, 2, 4}));
}

TEST(DataSearch, DatumExactlyOnTheRadiusIsKeptUnderARotatedSearch) {
    // Offsets of length 5 in the plane and in space; the rotation rounds their squared lengths either way.
    const double offsets[][3] = {{3, 4, 0},  {4, 3, 0}, {-3, 4, 0}, {-4, -3, 0}, {5, 0, 0},
                                 {0, -5, 0}, {0, 3, 4}, {4, 0, -3}, {0, 0, 5},   {-3, 0, 4}};
    // Each case also uses dip −20 and plunge 10, so rotated squared lengths of exactly 25 may
    // round either side of the radius. All ten data must still be found with and without octants.
    for (double azimuth : {0.0, 17.0, 30.0, 45.0, 60.0, 123.0}) {
        std::vector<Datum> data;
        for (const auto& o : offsets) data.push_back(searchDatumAt(10 + o[0], 10 + o[1], 10 + o[2]));
        GsLibParams p = isotropicSearch(5.0, azimuth);
        p.sang2 = -20.0;
        p.sang3 = 10.0;
        DataSearch search;
        search.build(data, SearchMetric::fromParams(p), false);
        const double node[3] = {10, 10, 10};
        std::vector<int> found;
        for (int noct : {0, 8}) {
            search.find(node, -1, 64, noct, found);
            EXPECT_EQ(found.size(), data.size()) << "azimuth " << azimuth << " noct " << noct;
        }
    }
}

TEST(DataSearch, EquidistantDataAtTheNdmaxCutAreTakenInTheOrderGiven) {
    // Six data one unit from the node along the axes, one nearer datum last.
    const std::vector<Datum> data = {searchDatumAt(1, 0, 0),  searchDatumAt(0, -1, 0), searchDatumAt(0, 0, 1),
                                     searchDatumAt(-1, 0, 0), searchDatumAt(0, 1, 0),  searchDatumAt(0, 0, -1),
                                     searchDatumAt(0.5, 0, 0)};
    // Search radius 2 around the origin.
    DataSearch search;
    search.build(data, SearchMetric::fromParams(isotropicSearch(2.0, 0.0)), false);
    const double node[3] = {0, 0, 0};
    std::vector<int> found;
    for (int noct : {0, 8}) {
        search.find(node, -1, 4, noct, found);
        // The nearer datum comes first. The three places left among six data at equal distance go
        // to the first three in input order, with or without octants.
        EXPECT_EQ(found, (std::vector<int>{6, 0, 1, 2})) << "noct " << noct;
        search.find(node, -1, 1, noct, found);
        EXPECT_EQ(found, (std::vector<int>{6})) << "noct " << noct;
    }
    // Without the nearer datum the cut falls among the six.
    const std::vector<Datum> six(data.begin(), data.end() - 1);
    search.build(six, SearchMetric::fromParams(isotropicSearch(2.0, 0.0)), false);
    for (int ndmax : {1, 3, 5}) {
        search.find(node, -1, ndmax, 0, found);
        std::vector<int> first(static_cast<size_t>(ndmax));
        std::iota(first.begin(), first.end(), 0);
        // Without the nearer datum, the cut at ndmax takes indices 0..ndmax−1.
        EXPECT_EQ(found, first) << "ndmax " << ndmax;
    }
}

namespace {

// A lattice of data 10 m apart along x and y and 5 m along z with its first datum at `origin`, 31 x 31 x 5 data,
// index (k·31 + j)·31 + i.
constexpr int kLatticeN = 31, kLatticeNz = 5;
constexpr double kLatticeStep[3] = {10.0, 10.0, 5.0};

// Builds the lattice in the index order (k·31 + j)·31 + i, so a datum's index follows from its
// lattice position.
std::vector<Datum> latticeData(const double origin[3]) {
    std::vector<Datum> data;
    for (int k = 0; k < kLatticeNz; ++k)
        for (int j = 0; j < kLatticeN; ++j)
            for (int i = 0; i < kLatticeN; ++i)
                data.push_back(searchDatumAt(origin[0] + i * kLatticeStep[0], origin[1] + j * kLatticeStep[1],
                                             origin[2] + k * kLatticeStep[2]));
    return data;
}

}  // namespace

// A datum exactly on an anisotropic search radius (30 m along x from the node under radii 30 / 30 / 10) was dropped
// at some nodes: node and datum were taken into the search frame one by one, and the rounding of their absolute
// coordinates exceeded the slack at the radius. Distances are taken on offsets now: the data found are those inside
// by exact arithmetic, in the same order whether the lattice lies at the origin or at map coordinates.
TEST(DataSearch, DatumOnAnAnisotropicRadiusIsKeptWhereverTheLatticeLies) {
    // Radius 30 horizontally and 10 vertically.
    GsLibParams p = isotropicSearch(30.0, 0.0);
    p.radius2 = 10.0;
    const double origins[][3] = {{0.0, 0.0, 0.0}, {4.6e5, 6.8e6, 0.0}, {4.6e5, 6.8e6, -2875.0}};
    std::vector<std::vector<int>> atOrigin;  // per node, what the lattice at the origin gives (at most 73 data)
    for (size_t o = 0; o < std::size(origins); ++o) {
        const double* origin = origins[o];
        const std::vector<Datum> data = latticeData(origin);
        DataSearch search;
        search.build(data, SearchMetric::fromParams(p), false);
        std::vector<int> found, sorted;
        size_t node = 0;
        // Nodes stay three steps from the lattice edges in i and j, so every horizontal neighbour
        // in reach exists. Only k needs a bounds check.
        for (int k = 0; k < kLatticeNz; ++k)
            for (int j = 3; j < kLatticeN - 3; ++j)
                for (int i = 3; i < kLatticeN - 3; ++i, ++node) {
                    // Inside: (dx / 30)² + (dy / 30)² + (dz / 10)² <= 1, in lattice steps 4 (di² + dj²) + 9 dk² <= 36.
                    std::vector<int> inside;
                    for (int dk = -2; dk <= 2; ++dk)
                        for (int dj = -3; dj <= 3; ++dj)
                            for (int di = -3; di <= 3; ++di)
                                if (k + dk >= 0 && k + dk < kLatticeNz && 4 * (di * di + dj * dj) + 9 * dk * dk <= 36)
                                    inside.push_back(((k + dk) * kLatticeN + j + dj) * kLatticeN + i + di);
                    std::sort(inside.begin(), inside.end());
                    const Datum& at = data[size_t((k * kLatticeN + j) * kLatticeN + i)];
                    const double position[3] = {at.x, at.y, at.z};
                    const std::string where = "origin " + std::to_string(origin[1]) + " node " + std::to_string(i) +
                                              "," + std::to_string(j) + "," + std::to_string(k);
                    // ndmax 80 exceeds the at most 73 data inside, so no cut applies and the whole
                    // found set is compared with the exact count.
                    search.find(position, -1, 80, 0, found);
                    sorted = found;
                    std::sort(sorted.begin(), sorted.end());
                    ASSERT_EQ(sorted, inside) << where;
                    // The lattice at the origin fixes the found order per node, and the shifted
                    // lattices must give the same order, not just the same set.
                    if (o == 0)
                        atOrigin.push_back(found);
                    else
                        EXPECT_EQ(found, atOrigin[node]) << where;
                    const std::vector<int> all = found;
                    // The octant path (at most 73 data lie inside, fewer than 100 in any octant) and cuts among data at
                    // equal distance.
                    search.find(position, -1, 80, 100, found);
                    EXPECT_EQ(found, all) << where;
                    for (int ndmax : {9, 22}) {
                        search.find(position, -1, ndmax, 0, found);
                        // A cut at ndmax must take a prefix of the full order, so ties in distance
                        // are broken the same way at every cut.
                        EXPECT_EQ(found, std::vector<int>(all.begin(), all.begin() + ndmax)) << where;
                    }
                }
    }
}

// Ordinary kriging on a grid of 10 m nodes over data 20 m apart (10 m vertically) under radii 30 / 30 / 10: the
// estimates are those of radii 30.001 / 30.001 / 10.001 (the data on the radius kept), wherever the grid lies.
TEST(Kriging, EstimatesKeepTheDataOnTheSearchRadiusWhereverTheGridLies) {
    // Kriges a 31 × 31 × 3 grid of 10 m × 10 m × 5 m nodes placed at (x0, y0). Data sit on nodes
    // with even i, j and k, 20 m apart horizontally and 10 m vertically. The search radii are 30 /
    // 30 / 10, each widened by widen.
    auto krige = [](double x0, double y0, double widen) {
        GsLibParams p = fixtures::makeParams(31, 31, 3, 60.0, 0.1, 30.0 + widen);
        p.variogram.a_vert[0] = 15.0;
        p.radius2 = 10.0 + widen;
        p.xinc = p.yinc = 10.0;
        p.zinc = 5.0;
        p.ktype = 1;
        p.ndmax = 64;
        RunInput input;
        GridDef& grid = input.grid;
        grid.nx = grid.ny = 31;
        grid.nz = 3;
        grid.xinc = grid.yinc = 10.0;
        grid.zinc = 5.0;
        grid.xmin = x0;
        grid.ymin = y0;
        for (size_t n = 0; n < grid.size(); ++n) {
            int i, j, k;
            grid.ijk(n, i, j, k);
            if (i % 2 || j % 2 || k % 2) continue;
            double at[3];
            grid.position(n, at);
            Datum d = searchDatumAt(at[0], at[1], at[2]);
            // An arbitrary mix of trends and a three-step pattern, so the estimates differ from
            // node to node.
            d.value = 1.0 + 0.01 * i * i - 0.03 * j + 0.2 * k + 0.5 * ((i + j) % 3);
            input.data.push_back(d);
        }
        KrigingOutput out;
        std::string error;
        EXPECT_TRUE(krigeGrid(p, input, false, out, error)) << error;
        return out.estimate;
    };
    // The reference widens the radii by 0.001 so data exactly on the radius are surely inside. At
    // the origin and at large map coordinates, the exact radii must reproduce it bit for bit.
    const std::vector<float> reference = krige(0.0, 0.0, 0.001);
    for (const auto& [x0, y0] : {std::pair{0.0, 0.0}, std::pair{4.6e5, 6.8e6}}) {
        const std::vector<float> estimate = krige(x0, y0, 0.0);
        ASSERT_EQ(estimate.size(), reference.size());
        for (size_t n = 0; n < estimate.size(); ++n)
            EXPECT_EQ(estimate[n], reference[n]) << "node " << n << " at " << y0;
    }
}
