#include <cmath>

#include <gtest/gtest.h>

#include "host/math/StatDesc.h"

namespace {

TEST(StatDesc, NewRecordHasNoStatistics) {
    const StatDesc desc;
    EXPECT_EQ(desc.getDefCount(), 0);
    EXPECT_EQ(desc.getMin(), UNDEF_DOUBLE);
    EXPECT_EQ(desc.getMinPositive(), UNDEF_DOUBLE);
    EXPECT_EQ(desc.getMean(), UNDEF_DOUBLE);
    EXPECT_EQ(desc.getVariance(true), UNDEF_DOUBLE);
    EXPECT_EQ(desc.getStd(true), UNDEF_DOUBLE);
}

// Values 2, 4, 4, 4, 5, 5, 7, 9: mean 5, population variance 4, sample variance 32/7.
TEST(StatDesc, MeanVarianceAndStdFromTheSums) {
    StatDesc desc;
    desc.setSum(40.0);
    desc.setSumSquares(232.0);
    desc.setDefCount(8);
    desc.setDefWeight(8.0);
    EXPECT_DOUBLE_EQ(desc.getMean(), 5.0);
    EXPECT_DOUBLE_EQ(desc.getVariance(true), 4.0);
    EXPECT_DOUBLE_EQ(desc.getStd(true), 2.0);
    EXPECT_DOUBLE_EQ(desc.getVariance(false), 32.0 / 7.0);
}

// Weights 1 and 3 on values 2 and 6: weighted mean 5, weighted variance 3.
TEST(StatDesc, WeightedSumsGiveWeightedMoments) {
    StatDesc desc;
    desc.setSum(1 * 2.0 + 3 * 6.0);
    desc.setSumSquares(1 * 4.0 + 3 * 36.0);
    desc.setDefCount(2);
    desc.setDefWeight(4.0);
    EXPECT_DOUBLE_EQ(desc.getMean(), 5.0);
    EXPECT_DOUBLE_EQ(desc.getVariance(true), 3.0);
}

TEST(StatDesc, ZeroTotalWeightGivesUndefinedMoments) {
    StatDesc desc;
    desc.setSum(0.0);
    desc.setDefCount(2);
    desc.setDefWeight(0.0);
    EXPECT_EQ(desc.getMean(), UNDEF_DOUBLE);
    EXPECT_EQ(desc.getVariance(false), UNDEF_DOUBLE);
}

TEST(StatDesc, ResetKeepsTheFlagsAndInitSetsThem) {
    StatDesc desc(true, true, true);
    desc.setSum(3.0);
    desc.setDefCount(1);
    desc.setMin(1.0);
    desc.reset();
    EXPECT_TRUE(desc.isLog() && desc.isDiscrete() && desc.isWeighted());
    EXPECT_EQ(desc.getSum(), 0.0);
    EXPECT_EQ(desc.getDefCount(), 0);
    EXPECT_EQ(desc.getMin(), UNDEF_DOUBLE);
    desc.init(false, false, true);
    EXPECT_FALSE(desc.isLog() || desc.isDiscrete());
    EXPECT_TRUE(desc.isWeighted());
}

}  // namespace
