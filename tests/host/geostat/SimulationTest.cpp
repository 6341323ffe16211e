#include "host/geostat/GeostatCore.h"
#include "host/geostat/GeostatEngine.h"
#include "host/math/Random.h"
#include "host/math/StatsLib.h"
#include "tests/fixtures/GeostatFixtures.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>

using fixtures::ArrayGridData;
using fixtures::ArrayPointData;
using Qmk::Geostat::GsLibParams;

namespace {

constexpr int N = 100;

GsLibParams unconditionalParams() {
    GsLibParams p = fixtures::makeParams(N, N, 1, 10.0, 0.0, 15.0);
    p.ncnode = 24;
    p.sstrat = 1;
    p.mults = 1;
    p.nmult = 3;
    p.ndmax = 0;
    return p;
}

std::vector<float> values(const ArrayGridData& grid, int ni, int nj, int k = 0) {
    std::vector<float> v;
    for (int j = 0; j < nj; ++j)
        for (int i = 0; i < ni; ++i) v.push_back(grid.getFloatValueAt(i, j, k, 0));
    return v;
}

TEST(Sgsim, UnconditionalRealisationsReproduceTheNormalDistributionAndTheVariogram) {
    GsLibParams p = unconditionalParams();
    const Qmk::Geostat::core::Covariance cov(p.variogram);
    const int lags[] = {1, 2, 5, 10, 20};
    double gammaX[5] = {}, gammaY[5] = {};
    std::vector<double> pooled;
    const int realisations = 50;
    for (int r = 0; r < realisations; ++r) {
        p.seed = 1001 + 2 * r;
        ArrayGridData output(N, N, 0, 0, 1);
        ASSERT_TRUE(sgsim(p, nullptr, nullptr, nullptr, nullptr, nullptr, &output));
        const std::vector<float> v = values(output, N, N);
        pooled.insert(pooled.end(), v.begin(), v.end());
        for (int l = 0; l < 5; ++l) {
            const int h = lags[l];
            double sx = 0, sy = 0;
            long cx = 0, cy = 0;
            for (int j = 0; j < N; ++j)
                for (int i = 0; i + h < N; ++i) {
                    const double dx = v[size_t(j * N + i)] - v[size_t(j * N + i + h)];
                    const double dy = v[size_t(i * N + j)] - v[size_t((i + h) * N + j)];
                    sx += dx * dx;
                    sy += dy * dy;
                    ++cx;
                    ++cy;
                }
            gammaX[l] += 0.5 * sx / cx / realisations;
            gammaY[l] += 0.5 * sy / cy / realisations;
        }
    }
    double mean = 0, variance = 0;
    for (double v : pooled) mean += v;
    mean /= pooled.size();
    for (double v : pooled) variance += (v - mean) * (v - mean);
    variance /= pooled.size();
    EXPECT_NEAR(mean, 0.0, 0.05);
    EXPECT_GE(variance, 0.9);
    EXPECT_LE(variance, 1.05);
    std::sort(pooled.begin(), pooled.end());
    for (double q : {0.05, 0.25, 0.5, 0.75, 0.95}) {
        const double empirical = pooled[size_t(q * (pooled.size() - 1))];
        EXPECT_NEAR(empirical, statsLib::getInvCumNormal(q, 0, 1), 0.08) << "quantile " << q;
    }
    for (int l = 0; l < 5; ++l) {
        const double model = cov.sill() - cov(lags[l], 0, 0);
        EXPECT_NEAR(gammaX[l], model, 0.1) << "x lag " << lags[l];
        EXPECT_NEAR(gammaY[l], model, 0.1) << "y lag " << lags[l];
    }
}

TEST(Sgsim, EveryDataNodeHoldsItsDatumInEveryRealisation) {
    GsLibParams p = unconditionalParams();
    p.itrans = 1;
    p.tailMin = -5.0;
    p.tailMax = 25.0;
    ArrayPointData wells(0, 1.0, 1.0, 1.0);
    rnd::Generator g(5);
    for (int n = 0; n < 30; ++n)
        wells.add(g.getUniformInt(0, N - 1), g.getUniformInt(0, N - 1), 0, float(10.0 + 4.0 * g.getUnitDraw()));
    for (int r = 0; r < 10; ++r) {
        p.seed = 77 + r;
        ArrayGridData output(N, N, 0, 0, 1);
        ASSERT_TRUE(sgsim(p, &wells, nullptr, nullptr, nullptr, nullptr, &output));
        for (int n = 0; n < wells.getNoData(); ++n)
            ASSERT_EQ(output.getFloatValueAt(wells.getI(n), wells.getJ(n), 0, 0), wells.getFloatValue(n, 0));
        const std::vector<float> v = values(output, N, N);
        EXPECT_GE(*std::min_element(v.begin(), v.end()), -5.0f);
        EXPECT_LE(*std::max_element(v.begin(), v.end()), 25.0f);
    }
}

// With the data assigned to nodes (sstrat 1) sgsim searches no datum, yet an ndmax of 300 was refused as making the
// kriging system too large: only the previously simulated nodes count then, and they still meet the maximum.
TEST(Sgsim, DataAssignedToNodesDoNotCountTowardTheKrigingSystemMaximum) {
    GsLibParams p = fixtures::makeParams(20, 20, 1, 6.0, 0.0, 10.0);
    p.sstrat = 1;
    p.ncnode = 12;
    p.ndmax = 8;
    p.seed = 91;
    ArrayPointData wells(0, 1.0, 1.0, 1.0);
    for (int n = 0; n < 6; ++n) wells.add(3 * n, 19 - 2 * n, 0, float(n % 3) - 1.0f);
    ArrayGridData few(20, 20, 0, 0, 1), many(20, 20, 0, 0, 1), huge(20, 20, 0, 0, 1);
    ASSERT_TRUE(sgsim(p, &wells, nullptr, nullptr, nullptr, nullptr, &few));
    p.ndmax = 300;
    ASSERT_TRUE(sgsim(p, &wells, nullptr, nullptr, nullptr, nullptr, &many));
    EXPECT_EQ(values(many, 20, 20), values(few, 20, 20));

    // The previously simulated nodes still count; searching the data again, so does ndmax.
    Qmk::Geostat::core::RunInput input;
    input.grid.nx = input.grid.ny = 20;
    input.grid.nz = 1;
    Qmk::Geostat::core::SimulationOutput out;
    std::string error;
    p.ncnode = Qmk::Geostat::core::MAX_KRIGING_POINTS + 1;
    EXPECT_FALSE(Qmk::Geostat::core::simulateGaussian(p, input, false, out, error));
    EXPECT_EQ(error,
              "The search is out of range: a kriging system holds at most 256 data and previously simulated nodes, "
              "not 257 (ncnode 257; the data are assigned to nodes)");
    p.ncnode = 12;
    p.sstrat = 0;
    EXPECT_FALSE(Qmk::Geostat::core::simulateGaussian(p, input, false, out, error));
    EXPECT_NE(error.find("not 312 (ndmax 300, ncnode 12)"), std::string::npos) << error;
}

TEST(Sgsim, KeyoutZeroNodesAreNotWritten) {
    GsLibParams p = fixtures::makeParams(4, 3, 2, 3.0);
    ArrayGridData keyout(4, 3, 0, 1, 1, true);
    keyout.fill(0, 1.0f);
    keyout.setFloatValueAt(1, 0, 1, 0, 0.0f);
    ArrayGridData output(4, 3, 0, 1, 1);
    output.fill(0, 42.0f);
    ASSERT_TRUE(sgsim(p, nullptr, nullptr, nullptr, &keyout, nullptr, &output));
    EXPECT_EQ(output.getFloatValueAt(1, 0, 1, 0), 42.0f);
    EXPECT_EQ(output.writes, 23);
}

TEST(Sisim, RealisationsReproduceTheGlobalProportions) {
    GsLibParams p = fixtures::makeParams(60, 60, 1, 10.0, 0.0, 15.0);
    p.ncnode = 16;
    p.sstrat = 1;
    p.mults = 1;
    p.nmult = 2;
    p.ndmax = 0;
    p.ncat = 3;
    p.categories = {2, 5, 9};
    p.globalPdf = {0.2f, 0.3f, 0.5f};
    Qmk::Geostat::GsLibVariogram v = p.variogram;
    p.variograms = {v, v, v};
    for (size_t c = 0; c < 3; ++c) {
        const double g = p.globalPdf[c];
        p.variograms[c].cc[0] = g * (1 - g);
    }
    double counts[3] = {};
    const int realisations = 50;
    for (int r = 0; r < realisations; ++r) {
        p.seed = 3 + r;
        ArrayGridData output(60, 60, 0, 0, 1);
        ASSERT_TRUE(sisim(p, nullptr, nullptr, nullptr, nullptr, &output));
        for (float code : values(output, 60, 60)) {
            const int c = code == 2.0f ? 0 : code == 5.0f ? 1 : code == 9.0f ? 2 : -1;
            ASSERT_GE(c, 0) << code;
            counts[c] += 1.0 / (60.0 * 60.0 * realisations);
        }
    }
    EXPECT_NEAR(counts[0], 0.2, 0.03);
    EXPECT_NEAR(counts[1], 0.3, 0.03);
    EXPECT_NEAR(counts[2], 0.5, 0.03);
}

TEST(Ik3d, ProbabilitiesAreValidEvenWhereWeightsGoNegative) {
    // A Gaussian model without nugget behind a screen of close data gives negative kriging weights.
    GsLibParams p = fixtures::makeParams(30, 1, 1, 12.0, 0.001, 30.0);
    p.variogram.it[0] = 3;
    p.ncat = 3;
    p.mik = 1;
    p.categories = {0, 1, 2};
    p.globalPdf = {0.3f, 0.3f, 0.4f};
    p.ndmax = 8;
    ArrayPointData wells(0, 1.0, 1.0, 1.0);
    const int codes[] = {0, 0, 1, 2, 2, 1, 0, 2};
    for (int n = 0; n < 8; ++n) wells.add(3 * n + 1, 0, 0, float(codes[n]));
    ArrayGridData output(30, 1, 0, 0, 3);
    ASSERT_TRUE(ik3d(p, &wells, nullptr, &output));
    bool sawRawOutside = false;
    {
        // The raw estimate of category 0 next to the screen leaves [0, 1].
        const Qmk::Geostat::core::Covariance cov(p.variogram);
        Qmk::Geostat::core::KrigingSolver solver;
        std::vector<Qmk::Geostat::core::KrigingPoint> points;
        for (int n = 0; n < 8; ++n) {
            Qmk::Geostat::core::KrigingPoint q;
            q.p[0] = 3 * n + 1;
            q.value = codes[n] == 0 ? 1.0 : 0.0;
            q.mean = 0.3;
            points.push_back(q);
        }
        for (int i = 0; i < 30; ++i) {
            Qmk::Geostat::core::KrigingPoint t;
            t.p[0] = i;
            t.mean = 0.3;
            Qmk::Geostat::core::KrigingSolver::Result r;
            if (solver.solve(cov, nullptr, points, t, 0, 0, 0, r) && (r.estimate < 0 || r.estimate > 1))
                sawRawOutside = true;
        }
    }
    EXPECT_TRUE(sawRawOutside);
    for (int i = 0; i < 30; ++i) {
        double sum = 0;
        for (int c = 0; c < 3; ++c) {
            const float prob = output.getFloatValueAt(i, 0, 0, c);
            ASSERT_GE(prob, 0.0f);
            ASSERT_LE(prob, 1.0f);
            sum += prob;
        }
        EXPECT_NEAR(sum, 1.0, 1e-6);
    }
}

TEST(Ik3d, OrdinaryIndicatorKrigingHonoursDataAndTooFewDataLeaveMinus999) {
    GsLibParams p = fixtures::makeParams(10, 1, 1, 5.0, 0.0, 4.0);
    p.ktype = 1;
    p.ncat = 2;
    p.categories = {3, 8};
    p.globalPdf = {0.5f, 0.5f};
    p.variograms = {p.variogram, p.variogram};
    p.ndmin = 2;
    ArrayPointData wells(0, 1.0, 1.0, 1.0);
    wells.add(1, 0, 0, 3.0f);
    wells.add(3, 0, 0, 8.0f);
    ArrayGridData output(10, 1, 0, 0, 2);
    ASSERT_TRUE(ik3d(p, &wells, nullptr, &output));
    EXPECT_NEAR(output.getFloatValueAt(1, 0, 0, 0), 1.0f, 1e-6);
    EXPECT_NEAR(output.getFloatValueAt(3, 0, 0, 1), 1.0f, 1e-6);
    for (int c = 0; c < 2; ++c) EXPECT_EQ(output.getFloatValueAt(9, 0, 0, c), -999.0f);  // one datum in reach
    ArrayPointData none(0, 1.0, 1.0, 1.0);
    EXPECT_FALSE(ik3d(p, &none, nullptr, &output));
}

// The same seed gives the same realisation bit for bit whatever the number of threads.
TEST(Simulation, SameSeedSameRealisationWithOneTwoAndFourThreads) {
    GsLibParams p = fixtures::makeParams(40, 30, 3, 8.0, 0.1, 12.0);
    p.ktype = 4;
    p.rho = 0.6;
    p.secVariance = 2.0;
    p.ncat = 2;
    p.categories = {0, 1};
    p.globalPdf = {0.4f, 0.6f};
    p.variograms = {p.variogram, p.variogram};
    ArrayPointData wells(2, 1.0, 1.0, 1.0);
    rnd::Generator g(3);
    for (int n = 0; n < 25; ++n)
        wells.add(g.getUniformInt(0, 39), g.getUniformInt(0, 29), g.getUniformInt(0, 2), float(g.getUniformInt(0, 1)));
    ArrayGridData secondary(40, 30, 0, 2, 1);
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 30; ++j)
            for (int i = 0; i < 40; ++i) secondary.setFloatValueAt(i, j, k, 0, float((i * j + k) % 7) - 3.0f);
    Qmk::Geostat::IGridData* secondaries[5] = {nullptr, &secondary, nullptr, nullptr, nullptr};
    std::vector<std::vector<float>> first;
    for (int threads : {1, 2, 4}) {
        omp_set_num_threads(threads);
        ArrayGridData a(40, 30, 0, 2, 1), b(40, 30, 0, 2, 1), c(40, 30, 0, 2, 1), working(40, 30, 0, 2, 4);
        std::string error;
        ASSERT_TRUE(sgsim(p, &wells, nullptr, nullptr, nullptr, secondaries, &a));
        ASSERT_TRUE(Qmk::Geostat::GRFSim(p, &wells, nullptr, secondaries, &working, &b, error)) << error;
        ASSERT_TRUE(sisim(p, &wells, nullptr, nullptr, nullptr, &c));
        std::vector<std::vector<float>> now;
        for (const ArrayGridData* grid : {&a, &b, &c})
            for (int k = 0; k < 3; ++k) now.push_back(values(*grid, 40, 30, k));
        if (first.empty())
            first = now;
        else
            ASSERT_EQ(now, first) << threads << " threads";
    }
    omp_set_num_threads(omp_get_num_procs());
}

TEST(GRFSim, CokrigingOnlyRecombinesTheKeptDeviates) {
    GsLibParams p = fixtures::makeParams(30, 20, 1, 6.0, 0.0, 10.0);
    p.ktype = 4;
    p.rho = 0.8;
    p.secVariance = 1.0;
    ArrayGridData secondary(30, 20, 0, 0, 1);
    for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 30; ++i) secondary.setFloatValueAt(i, j, 0, 0, float(i - 15) / 8.0f);
    Qmk::Geostat::IGridData* secondaries[5] = {nullptr, &secondary, nullptr, nullptr, nullptr};
    ArrayGridData full(30, 20, 0, 0, 1), again(30, 20, 0, 0, 1), working(30, 20, 0, 0, 4);
    std::string error;
    ASSERT_TRUE(Qmk::Geostat::GRFSim(p, nullptr, nullptr, secondaries, &working, &full, error)) << error;
    p.cokrigingOnly = true;
    ASSERT_TRUE(Qmk::Geostat::GRFSim(p, nullptr, nullptr, secondaries, &working, &again, error)) << error;
    EXPECT_EQ(values(full, 30, 20), values(again, 30, 20));
    // The secondary pulls the field: the correlation between the two is strong.
    const std::vector<float> v = values(full, 30, 20), s = values(secondary, 30, 20);
    double sv = 0, ss = 0, vv = 0, mv = 0, ms = 0;
    for (size_t n = 0; n < v.size(); ++n) {
        mv += v[n] / v.size();
        ms += s[n] / s.size();
    }
    for (size_t n = 0; n < v.size(); ++n) {
        sv += (v[n] - mv) * (s[n] - ms);
        ss += (s[n] - ms) * (s[n] - ms);
        vv += (v[n] - mv) * (v[n] - mv);
    }
    EXPECT_GT(sv / std::sqrt(ss * vv), 0.5);
}

}  // namespace

namespace {

Qmk::Geostat::core::GridDef unitSpacedGrid(int nx, int ny, int nz) {
    Qmk::Geostat::core::GridDef g;
    g.nx = nx;
    g.ny = ny;
    g.nz = nz;
    return g;
}

GsLibParams fourCategoryParams(int ni, int nj) {
    GsLibParams p = fixtures::makeParams(ni, nj, 1, 6.0, 0.0, 4.0);
    p.ncnode = 12;
    p.sstrat = 1;
    p.ndmax = 0;
    p.ncat = 4;
    p.categories = {1, 2, 3, 4};
    p.globalPdf = {0.25f, 0.25f, 0.25f, 0.25f};
    Qmk::Geostat::GsLibVariogram v = p.variogram;
    v.cc[0] = 0.1875;
    p.variograms = {v, v, v, v};
    return p;
}

}  // namespace

TEST(Sisim, LookupTemplateFollowsTheCovarianceOfTheMiddleCategory) {
    // Category 1 continuous along y (azimuth 0), category 2 along x (azimuth 90).
    GsLibParams p = fourCategoryParams(15, 15);
    p.variograms[0].a_hmin[0] = 1.0;
    p.variograms[1].a_hmin[0] = 1.0;
    p.variograms[1].ang1[0] = 90.0;
    const Qmk::Geostat::core::GridDef grid = unitSpacedGrid(15, 15, 1);
    for (int ncat : {2, 3, 4, 5}) {
        p.ncat = ncat;
        p.variograms.resize(size_t(ncat), p.variograms[2]);
        p.categories.resize(size_t(ncat), 9);
        p.globalPdf.assign(size_t(ncat), 1.0f / float(ncat));
        const auto offsets = Qmk::Geostat::core::indicatorLookupTemplate(p, grid);
        ASSERT_GE(offsets.size(), 2u);
        const int along = ncat >= 4 ? 0 : 1;  // axis of the ordering category's major range
        for (size_t n = 0; n < 2; ++n) {
            EXPECT_EQ(std::abs(offsets[n][size_t(along)]), 1) << "ncat " << ncat;
            EXPECT_EQ(offsets[n][size_t(1 - along)], 0) << "ncat " << ncat;
        }
    }
}

// A huge ncnode ran sisim for minutes: an ncnode beyond the template's nodes (or an ndmax beyond the data) runs with
// the bound and a warning, and a search beyond the most a kriging system may hold is refused before the run.
TEST(Sisim, NcnodeBeyondTheTemplateIsBoundedAndAHugeSearchIsRefused) {
    GsLibParams p = fourCategoryParams(12, 12);
    const Qmk::Geostat::core::GridDef grid = unitSpacedGrid(12, 12, 1);
    const size_t bound = Qmk::Geostat::core::indicatorLookupTemplate(p, grid).size();
    ASSERT_GT(bound, 20u);
    ASSERT_LT(bound, 150u);
    Qmk::Geostat::core::RunInput input;
    input.grid = grid;
    for (int n = 0; n < 6; ++n) {
        Qmk::Geostat::core::Datum d;
        d.x = 1.5 + 1.7 * n;
        d.y = 10.0 - 1.3 * n;
        d.value = 1 + n % 4;
        input.data.push_back(d);
    }
    p.sstrat = 0;  // the data stay off the nodes, for the search
    p.ndmax = 6;
    p.ncnode = static_cast<int>(bound);
    Qmk::Geostat::core::IndicatorOutput atBound, beyond, huge;
    std::string error;
    ASSERT_TRUE(Qmk::Geostat::core::simulateIndicators(p, input, atBound, error)) << error;
    EXPECT_TRUE(atBound.warnings.empty());
    p.ndmax = 100;
    p.ncnode = Qmk::Geostat::core::MAX_KRIGING_POINTS - p.ndmax;
    ASSERT_TRUE(Qmk::Geostat::core::simulateIndicators(p, input, beyond, error)) << error;
    EXPECT_EQ(beyond.codes, atBound.codes);
    ASSERT_EQ(beyond.warnings.size(), 2u);
    EXPECT_NE(beyond.warnings[0].find("ncnode 156"), std::string::npos) << beyond.warnings[0];
    EXPECT_NE(beyond.warnings[1].find("ndmax 100"), std::string::npos) << beyond.warnings[1];

    p.ncnode = 100000;
    p.ndmax = 100000;
    EXPECT_FALSE(Qmk::Geostat::core::simulateIndicators(p, input, huge, error));
    EXPECT_EQ(error,
              "The search is out of range: a kriging system holds at most 256 data and previously simulated "
              "nodes, not 200000 (ndmax 100000, ncnode 100000)");
    EXPECT_TRUE(huge.codes.empty());
}

// Two data of different codes at one place: ik3d and sisim keep the first one given (GSLIB's system is singular
// there), on a node and between nodes, whether sisim puts data on nodes or searches them. A run with both data gives
// what a run with the first alone gives.
TEST(Indicators, ColocatedDataOfDifferentCodesKeepTheFirstOne) {
    const Qmk::Geostat::core::GridDef grid = unitSpacedGrid(12, 12, 1);
    auto datum = [](double x, double y, int code) {
        Qmk::Geostat::core::Datum d;
        d.x = x, d.y = y, d.value = code;
        return d;
    };
    // Some data elsewhere, then the pair.
    const std::vector<Qmk::Geostat::core::Datum> others = {datum(1, 1, 1), datum(9, 2, 4), datum(3, 9, 3)};
    for (const auto& [x, y] : {std::pair{5.0, 6.0}, std::pair{5.5, 6.25}})
        for (const auto& [first, second] : {std::pair{2, 4}, std::pair{4, 2}}) {
            Qmk::Geostat::core::RunInput both, alone;
            both.grid = alone.grid = grid;
            both.data = alone.data = others;
            both.data.push_back(datum(x, y, first));
            both.data.push_back(datum(x, y, second));
            alone.data.push_back(datum(x, y, first));
            const std::string where = std::to_string(x) + " first " + std::to_string(first);
            GsLibParams p = fourCategoryParams(12, 12);
            p.ndmax = 8;
            Qmk::Geostat::core::IndicatorOutput a, b;
            std::string error;
            ASSERT_TRUE(Qmk::Geostat::core::indicatorKrige(p, both, a, error)) << error;
            ASSERT_TRUE(Qmk::Geostat::core::indicatorKrige(p, alone, b, error)) << error;
            EXPECT_EQ(a.probabilities, b.probabilities) << where;
            if (x == 5.0) {
                EXPECT_FLOAT_EQ(a.probabilities[grid.index(5, 6, 0) * 4 + size_t(first - 1)], 1.0f) << where;
            }
            for (int sstrat : {0, 1}) {
                p.sstrat = sstrat;
                ASSERT_TRUE(Qmk::Geostat::core::simulateIndicators(p, both, a, error)) << error;
                ASSERT_TRUE(Qmk::Geostat::core::simulateIndicators(p, alone, b, error)) << error;
                EXPECT_EQ(a.codes, b.codes) << where << " sstrat " << sstrat;
                if (x == 5.0 || sstrat == 1) { EXPECT_EQ(a.codes[grid.index(5, 6, 0)], first) << where; }
            }
        }
}

TEST(Simulation, MultipleGridPathVisitsTheNodesOfCoarserGridsFirst) {
    // 24 × 24 nodes, three grids. Along an axis grid 1 holds the 1-based indices 4, 8, .. 24, grid 2 8, 16, 24,
    // grid 3 12, 24; a node's key is lowered by the sum of the grids it lies on.
    GsLibParams p = fixtures::makeParams(24, 24, 1, 6.0);
    p.mults = 1;
    p.nmult = 3;
    Qmk::Geostat::core::RunInput input;
    input.grid = unitSpacedGrid(24, 24, 1);
    const std::vector<uint8_t> fixed(input.grid.size(), 0);
    rnd::Generator generator(7);
    const std::vector<size_t> path = Qmk::Geostat::core::simulationPath(p, input, fixed, generator);
    ASSERT_EQ(path.size(), input.grid.size());
    std::vector<int> keys;
    for (size_t n : path) {
        int i, j, k;
        input.grid.ijk(n, i, j, k);
        // Grid m holds a node when it holds both its indices: the shared grids of the two axes count.
        int shared = 0;
        for (int m = 1; m <= 3; ++m)
            if ((i + 1) % (4 * m) == 0 && (j + 1) % (4 * m) == 0) shared += m;
        keys.push_back(shared);
    }
    // Node (24, 24) first (6), then (12, 12), (12, 24), (24, 12) (4), then the 8 nodes on grids 1 and 2 (3), then
    // the other 24 nodes of grid 1, then the rest.
    const std::vector<int> expectedCounts = {1, 3, 8, 24};
    const int levels[] = {6, 4, 3, 1};
    size_t at = 0;
    for (size_t g = 0; g < 4; ++g)
        for (int c = 0; c < expectedCounts[g]; ++c, ++at) ASSERT_EQ(keys[at], levels[g]) << "step " << at;
    for (; at < keys.size(); ++at) ASSERT_EQ(keys[at], 0) << "step " << at;

    // An axis shorter than 8m nodes holds only its first node on grid m: on 6 × 20 × 1 grid 1 is x index 1 and
    // y indices 4, 8, .. 20, grid 2 x index 1 and y indices 8, 16.
    input.grid = unitSpacedGrid(6, 20, 1);
    p.nmult = 2;
    const std::vector<size_t> narrow =
        Qmk::Geostat::core::simulationPath(p, input, std::vector<uint8_t>(input.grid.size(), 0), generator);
    const std::vector<int> firstJs = {7, 15, 3, 11, 19};  // 0-based: y indices 8, 16 (both grids) before 4, 12, 20
    for (size_t s = 0; s < firstJs.size(); ++s) {
        int i, j, k;
        input.grid.ijk(narrow[s], i, j, k);
        EXPECT_EQ(i, 0) << "step " << s;
        if (s < 2)
            EXPECT_TRUE(j == 7 || j == 15) << "step " << s << " j " << j;
        else
            EXPECT_TRUE(j == 3 || j == 11 || j == 19) << "step " << s << " j " << j;
    }
}

// A trend value beyond the wells' values goes to the normal score that the back transform takes back to it (the
// same tails as the data), and equal values of a trend's own scores share one score at the middle of their
// probability; an itrt the engine does not know fails a run with a locally varying mean.
TEST(Sgsim, TrendScoresFollowTheTailsTiesAndKnownOptions) {
    namespace core = Qmk::Geostat::core;
    core::ScoreTable wells;
    ASSERT_TRUE(wells.build({10.0, 20.0, 30.0, 40.0}, {}));
    for (double v : {2.0, 5.0, 9.0, 10.0, 25.0, 40.0, 45.0, 58.0})
        EXPECT_NEAR(wells.back(wells.forward(v, 0.0, 60.0), 0.0, 60.0), v, 1e-6) << v;
    EXPECT_LT(wells.forward(0.0, 0.0, 60.0), wells.forward(1.0, 0.0, 60.0));
    EXPECT_LT(wells.forward(-5.0, 0.0, 60.0), -3.0);
    EXPECT_TRUE(std::isfinite(wells.forward(-5.0, 0.0, 60.0)));
    EXPECT_DOUBLE_EQ(wells.forward(5.0, 10.0, 60.0), wells.forward(10.0));

    core::ScoreTable own;
    ASSERT_TRUE(own.build({1.0, 1.0, 1.0, 2.0}, {}, true));
    EXPECT_NEAR(own.forward(1.0), statsLib::getInvCumNormal(3.0 / 8.0, 0.0, 1.0), 1e-12);
    EXPECT_NEAR(own.forward(2.0), statsLib::getInvCumNormal(7.0 / 8.0, 0.0, 1.0), 1e-12);

    GsLibParams p = unconditionalParams();
    p.ktype = 2;
    core::RunInput input;
    input.grid.nx = N, input.grid.ny = N, input.grid.nz = 1;
    input.secondary.assign(size_t(N * N), 0.5f);
    core::SimulationOutput out;
    std::string error;
    for (int itrt : {0, 1, 2}) {
        p.itrt = itrt;
        EXPECT_TRUE(core::simulateGaussian(p, input, false, out, error)) << itrt << ": " << error;
    }
    p.itrt = 3;
    EXPECT_FALSE(core::simulateGaussian(p, input, false, out, error));
    EXPECT_EQ(error, "The trend transform option (itrt) must be 0, 1 or 2, not 3");
}
