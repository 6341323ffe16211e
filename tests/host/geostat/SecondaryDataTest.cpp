// Simulation with secondary data: classes of the bivariate transform, locally varying means, prior
// probabilities of indicator simulation, and runs in real coordinates far from the origin.
#include "host/geostat/GeostatEngine.h"
#include "host/math/Random.h"
#include "host/math/Undef.h"
#include "host/util/RecordingSink.h"
#include "tests/fixtures/GeostatFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <map>

using fixtures::ArrayGridData;
using fixtures::ArrayPointData;
using Qmk::Geostat::GsLibParams;
using Qmk::Geostat::IGridData;

namespace {

constexpr int SEC_NI = 30, SEC_NJ = 20;

// Reference pairs (secondary, primary) as a distribution adapter.
class Pairs : public Qmk::Geostat::IBaseData {
public:
    Pairs() { setNoAttr(2); }
    void add(float secondary, float primary) { rows_.push_back({secondary, primary}); }
    int getNoData() const override { return static_cast<int>(rows_.size()); }
    float getFloatValue(int n, int attr) const override {
        return n >= 0 && n < getNoData() && attr >= 0 && attr < 2 ? rows_[size_t(n)][size_t(attr)] : 0.0f;
    }

private:
    std::vector<std::array<float, 2>> rows_;
};

// Left half (i < SEC_NI / 2) `left`, right half `right`.
void halves(ArrayGridData& grid, int attr, float left, float right) {
    for (int j = 0; j < SEC_NJ; ++j)
        for (int i = 0; i < SEC_NI; ++i) grid.setFloatValueAt(i, j, 0, attr, i < SEC_NI / 2 ? left : right);
}

double halfMean(const ArrayGridData& grid, bool left) {
    double sum = 0;
    int count = 0;
    for (int j = 0; j < SEC_NJ; ++j)
        for (int i = 0; i < SEC_NI; ++i)
            if ((i < SEC_NI / 2) == left) {
                sum += grid.getFloatValueAt(i, j, 0, 0);
                ++count;
            }
    return sum / count;
}

GsLibParams params() {
    GsLibParams p = fixtures::makeParams(SEC_NI, SEC_NJ, 1, 6.0, 0.0, 10.0);
    p.sstrat = 1;
    p.ndmax = 0;
    return p;
}

TEST(SecondaryData, BivariateTransformBackTransformsEachNodeWithItsSecondaryClass) {
    GsLibParams p = params();
    p.itrans = 2;
    p.ismooth = 1;
    p.icolvr = 2;
    p.icolwt = 1;
    p.cutsFromFile = 1;
    p.tailMin = 0.0;
    p.tailMax = 11.0;
    Pairs pairs;
    for (int n = 0; n < 50; ++n) {
        pairs.add(-1.0f, 0.02f * n);         // low class: 0 .. 1
        pairs.add(1.0f, 10.0f + 0.02f * n);  // high class: 10 .. 11
    }
    fixtures::ArrayPointData none(0, 1, 1, 1);
    Qmk::Geostat::IBaseData cuts;  // no cut values: classes by quantiles of the pairs' secondary
    p.cutsFromFile = 0;
    p.ncuts = 2;
    ArrayGridData bt(SEC_NI, SEC_NJ, 0, 0, 1), output(SEC_NI, SEC_NJ, 0, 0, 1);
    halves(bt, 0, -1.0f, 1.0f);
    IGridData* secondaries[5] = {&bt, nullptr, nullptr, nullptr, nullptr};
    ASSERT_TRUE(sgsim(p, &none, &pairs, &cuts, nullptr, secondaries, &output));
    EXPECT_LT(halfMean(output, true), 2.0);
    EXPECT_GT(halfMean(output, false), 9.0);
    for (int j = 0; j < SEC_NJ; ++j)
        for (int i = 0; i < SEC_NI; ++i) {
            const float v = output.getFloatValueAt(i, j, 0, 0);
            ASSERT_GE(v, 0.0f);
            ASSERT_LE(v, 11.0f);
        }
}

// A mean undefined over part of the grid leaves those nodes around skmean: the run says how many (it said nothing).
TEST(SecondaryData, LocallyVaryingMeanShiftsTheRealisationAndItsHolesAreCounted) {
    GsLibParams p = params();
    p.ktype = 2;
    for (const bool holes : {false, true}) {
        SCOPED_TRACE(holes);
        ArrayGridData mean(SEC_NI, SEC_NJ, 0, 0, 1), output(SEC_NI, SEC_NJ, 0, 0, 1);
        halves(mean, 0, holes ? UNDEF_FLOAT : -3.0f, 3.0f);
        IGridData* secondaries[5] = {nullptr, &mean, nullptr, nullptr, nullptr};
        ms::RecordingSink sink;
        {
            ms::ScopedSink scoped(sink);
            ASSERT_TRUE(sgsim(p, nullptr, nullptr, nullptr, nullptr, secondaries, &output));
        }
        EXPECT_NEAR(halfMean(output, true), holes ? 0.0 : -3.0, 1.0);
        EXPECT_NEAR(halfMean(output, false), 3.0, 1.0);
        EXPECT_EQ(sink.texts("warningLog"),
                  holes
                      ? std::vector<std::string>{"WARNING: sgsim: the locally varying mean has no value at 300 of the "
                                                 "600 nodes simulated: they are simulated by simple kriging with "
                                                 "skmean 0.0"}
                      : std::vector<std::string>{});
    }
}

TEST(SecondaryData, IndicatorPriorAsLocalMeanDecidesWhereNoDataSpeak) {
    GsLibParams p = params();
    p.ncnode = 8;
    p.ncat = 2;
    p.categories = {4, 7};
    p.globalPdf = {0.5f, 0.5f};
    p.variograms = {p.variogram, p.variogram};
    p.variograms[0].cc[0] = p.variograms[1].cc[0] = 0.25;
    p.rhos = {-9999.0, -9999.0};
    ArrayGridData prior(SEC_NI, SEC_NJ, 0, 0, 2), output(SEC_NI, SEC_NJ, 0, 0, 1);
    halves(prior, 0, 1.0f, 0.0f);
    halves(prior, 1, 0.0f, 1.0f);
    std::vector<IGridData*> secondaries(10, nullptr);
    secondaries[1] = &prior;
    ASSERT_TRUE(sisim(p, nullptr, nullptr, nullptr, secondaries.data(), &output));
    for (int j = 0; j < SEC_NJ; ++j)
        for (int i = 0; i < SEC_NI; ++i) ASSERT_EQ(output.getFloatValueAt(i, j, 0, 0), i < SEC_NI / 2 ? 4.0f : 7.0f);
}

TEST(SecondaryData, SisimHonoursItsDataAndWritesCodes) {
    GsLibParams p = params();
    p.ncat = 3;
    p.categories = {1, 2, 3};
    p.globalPdf = {0.3f, 0.3f, 0.4f};
    p.mik = 1;
    ArrayPointData wells(0, 1.0, 1.0, 1.0);
    rnd::Generator g(21);
    for (int n = 0; n < 40; ++n)
        wells.add(g.getUniformInt(0, SEC_NI - 1), g.getUniformInt(0, SEC_NJ - 1), 0, float(1 + n % 3));
    wells.add(0, 0, 0, 8.0f);  // not a category: ignored
    for (int seed : {1, 2, 3}) {
        p.seed = seed;
        ArrayGridData output(SEC_NI, SEC_NJ, 0, 0, 1);
        ASSERT_TRUE(sisim(p, &wells, nullptr, nullptr, nullptr, &output));
        // The last datum at a node wins only when closer; on the node all are at distance 0: the first stays.
        std::map<std::pair<int, int>, float> first;
        for (int n = 0; n < wells.getNoData() - 1; ++n)
            first.emplace(std::make_pair(wells.getI(n), wells.getJ(n)), wells.getFloatValue(n, 0));
        for (const auto& [node, code] : first) ASSERT_EQ(output.getFloatValueAt(node.first, node.second, 0, 0), code);
    }
}

TEST(SecondaryData, RealCoordinatesFarFromTheOriginKrigeLikeTheUnitFrame) {
    GsLibParams p = fixtures::makeParams(SEC_NI, SEC_NJ, 3, 8.0, 0.1, 20.0);
    p.xinc = p.yinc = 25.0;
    p.zinc = 2.0;
    p.variogram.a_hmax[0] = p.variogram.a_hmin[0] = 200.0;
    p.variogram.a_vert[0] = 16.0;
    p.radius = p.radius1 = 500.0;
    p.radius2 = 40.0;
    ArrayPointData wells(2, 25.0, 25.0, 2.0);
    wells.originX = 6.5e5;
    wells.originY = 7.2e6;
    wells.originZ = -1800.0;
    rnd::Generator g(2);
    for (int n = 0; n < 25; ++n)
        wells.add(g.getUniformInt(0, SEC_NI - 1), g.getUniformInt(0, SEC_NJ - 1), g.getUniformInt(0, 2),
                  float(g.getUnitDraw()));
    ArrayGridData unit(SEC_NI, SEC_NJ, 0, 2, 2), real(SEC_NI, SEC_NJ, 0, 2, 2);
    real.originX = wells.originX;
    real.originY = wells.originY;
    real.originZ = wells.originZ;
    real.xinc = real.yinc = 25.0;
    real.zinc = 2.0;
    ASSERT_TRUE(kt3d(p, &wells, nullptr, nullptr, &unit));
    p.useXYZ = true;
    ASSERT_TRUE(kt3d(p, &wells, nullptr, nullptr, &real));
    for (int k = 0; k <= 2; ++k)
        for (int j = 0; j < SEC_NJ; ++j)
            for (int i = 0; i < SEC_NI; ++i)
                for (int a = 0; a < 2; ++a)
                    ASSERT_NEAR(real.getFloatValueAt(i, j, k, a), unit.getFloatValueAt(i, j, k, a), 1e-5);
}

}  // namespace
