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
