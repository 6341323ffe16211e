#include <gtest/gtest.h>

#include "host/math/HistogramDesc.h"

namespace {

TEST(HistogramDesc, ContinuousLayout) {
    HistogramDesc desc;
    ASSERT_TRUE(desc.initContinuous(0.0, 10.0, 4, false, 2));
    EXPECT_FALSE(desc.isDiscrete());
    EXPECT_EQ(desc.getNBins(), 4);
    EXPECT_DOUBLE_EQ(desc.getBinWidth(), 2.5);
    EXPECT_EQ(desc.getNSeries(), 2);
    EXPECT_EQ(desc.getBins(1), std::vector<double>(4, 0.0));
}

TEST(HistogramDesc, DiscreteLayoutHasOneBinPerCode) {
    HistogramDesc desc;
    ASSERT_TRUE(desc.initDiscrete(-1, 3));
    EXPECT_TRUE(desc.isDiscrete());
    EXPECT_EQ(desc.getNBins(), 5);
    EXPECT_EQ(desc.getMinCode(), -1);
    EXPECT_EQ(desc.getMaxCode(), 3);
    EXPECT_EQ(desc.getNSeries(), 1);
}

TEST(HistogramDesc, BadLayoutsAreRefusedAndLeaveNoBins) {
    HistogramDesc desc;
    EXPECT_FALSE(desc.initContinuous(10.0, 0.0, 4, false));
    EXPECT_FALSE(desc.initContinuous(0.0, UNDEF_DOUBLE, 4, false));
    EXPECT_FALSE(desc.initContinuous(0.0, 1.0, 0, false));
    EXPECT_FALSE(desc.initContinuous(-1e308, 1e308, 1, false));  // width overflows
    EXPECT_FALSE(desc.initDiscrete(5, 2));
    EXPECT_FALSE(desc.initDiscrete(0, UNDEF_INT));
    EXPECT_FALSE(desc.initDiscrete(-2000000000, 2000000000));  // far beyond kMaxBins
    EXPECT_EQ(desc.getNBins(), 0);
    EXPECT_FALSE(desc.addToBin(0, 0, 1.0));
}

TEST(HistogramDesc, AddToBinChecksIndicesAndResetKeepsLayout) {
    HistogramDesc desc;
    ASSERT_TRUE(desc.initDiscrete(0, 2, 2));
    EXPECT_TRUE(desc.addToBin(1, 2, 0.5));
    EXPECT_FALSE(desc.addToBin(2, 0, 1.0));
    EXPECT_FALSE(desc.addToBin(0, 3, 1.0));
    EXPECT_FALSE(desc.addToBin(-1, 0, 1.0));
    EXPECT_EQ(desc.getBins(1), (std::vector<double>{0.0, 0.0, 0.5}));
    EXPECT_TRUE(desc.getBins(5).empty());
    desc.reset();
    EXPECT_EQ(desc.getBins(1), std::vector<double>(3, 0.0));
}

}  // namespace
