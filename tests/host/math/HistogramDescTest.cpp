/*
 * Tests HistogramDesc, which describes histogram bins and holds one vector of bin contents per
 * series. A layout is either continuous, with equal-width bins between two limits, or discrete,
 * with one bin per integer code. It can be set directly by initContinuous or initDiscrete, or in
 * stages: prepare records limits that may be undefined, setLimitIfNeeded fills in the missing ones
 * from data, and initialize builds the bins. Any failed setup leaves no bins, so addToBin refuses.
 */
#include <gtest/gtest.h>

#include "host/math/HistogramDesc.h"

namespace {

TEST(HistogramDesc, ContinuousLayout) {
    HistogramDesc desc;
    // (10 - 0) / 4 = 2.5 wide bins, 2 series, all starting at zero.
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
    // Codes -1 through 3 give 5 bins, and a single series by default.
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
    // The width would be 2e308, beyond the range of double.
    EXPECT_FALSE(desc.initContinuous(-1e308, 1e308, 1, false));  // width overflows
    EXPECT_FALSE(desc.initDiscrete(5, 2));
    EXPECT_FALSE(desc.initDiscrete(0, UNDEF_INT));
    // About 4e9 codes would be needed.
    EXPECT_FALSE(desc.initDiscrete(-2000000000, 2000000000));  // far beyond kMaxBins
    // After only failed setups there are no bins at all.
    EXPECT_EQ(desc.getNBins(), 0);
    EXPECT_FALSE(desc.addToBin(0, 0, 1.0));
}

TEST(HistogramDesc, AddToBinChecksIndicesAndResetKeepsLayout) {
    HistogramDesc desc;
    // Codes 0..2 give 3 bins in each of 2 series.
    ASSERT_TRUE(desc.initDiscrete(0, 2, 2));
    // The arguments are series, then bin, then the amount to add.
    EXPECT_TRUE(desc.addToBin(1, 2, 0.5));
    EXPECT_FALSE(desc.addToBin(2, 0, 1.0));
    EXPECT_FALSE(desc.addToBin(0, 3, 1.0));
    EXPECT_FALSE(desc.addToBin(-1, 0, 1.0));
    EXPECT_EQ(desc.getBins(1), (std::vector<double>{0.0, 0.0, 0.5}));
    // A series that does not exist yields an empty vector.
    EXPECT_TRUE(desc.getBins(5).empty());
    desc.reset();
    // reset() zeroes the contents but keeps the layout.
    EXPECT_EQ(desc.getBins(1), std::vector<double>(3, 0.0));
}

}  // namespace

namespace {

TEST(HistogramDesc, PreparedLayoutTakesMissingLimitsFromTheData) {
    HistogramDesc desc;
    // A minimum of 2, an undefined maximum, 4 bins, no log scale and 2 series, but no bins until
    // initialize.
    desc.prepare(2.0, UNDEF_DOUBLE, 4, false, 2);
    EXPECT_TRUE(desc.needMinOrMax());
    EXPECT_EQ(desc.getNSeries(), 0);  // no bins before initialize
    EXPECT_FALSE(desc.addToBin(0, 0, 1.0));
    struct {
        double lo, hi;
    } window{-5.0, 10.0};
    // Limits can come from any object with lo and hi members, and only the missing maximum is
    // taken (10).
    desc.setLimitIfNeeded(window, true);
    EXPECT_FALSE(desc.needMinOrMax());
    EXPECT_EQ(desc.getMin(), 2.0);  // a given end stays
    EXPECT_EQ(desc.getMax(), 10.0);
    ASSERT_TRUE(desc.initialize(false));
    EXPECT_EQ(desc.getNBins(), 4);
    // (10 - 2) / 4 = 2.
    EXPECT_DOUBLE_EQ(desc.getBinWidth(), 2.0);
    EXPECT_EQ(desc.getNSeries(), 2);
}

TEST(HistogramDesc, LogRecordTakesDataLimitsAsLogarithms) {
    HistogramDesc desc;
    desc.prepare(UNDEF_DOUBLE, UNDEF_DOUBLE, 5, true);
    // On a log record, the data limit 1000 becomes 3 and 0 becomes -4.
    desc.setLimitIfNeeded(0.0, 1000.0, true);
    EXPECT_EQ(desc.getMin(), -4.0);
    EXPECT_DOUBLE_EQ(desc.getMax(), 3.0);
    HistogramDesc raw;
    raw.prepare(UNDEF_DOUBLE, UNDEF_DOUBLE, 5, true);
    // With false, the limits are taken as they stand.
    raw.setLimitIfNeeded(-4.0, 3.0, false);
    EXPECT_EQ(raw.getMin(), -4.0);
    EXPECT_EQ(raw.getMax(), 3.0);
}

TEST(HistogramDesc, InitializeDiscreteRoundsTheLimitsToCodes) {
    HistogramDesc desc;
    desc.prepare(0.6, 3.4, 0, false);
    // The limits 0.6 and 3.4 become codes 1 and 3.
    ASSERT_TRUE(desc.initialize(true));
    EXPECT_TRUE(desc.isDiscrete());
    EXPECT_EQ(desc.getMinCode(), 1);
    EXPECT_EQ(desc.getMaxCode(), 3);
    EXPECT_EQ(desc.getNSeries(), 1);
}

TEST(HistogramDesc, FailedInitializeKeepsTheLayoutAndHasNoBins) {
    HistogramDesc desc;
    // A fresh descriptor has no limits yet.
    EXPECT_TRUE(desc.needMinOrMax());
    EXPECT_FALSE(desc.initialize(false));  // neither limits nor bins
    desc.prepare(0.0, 1.0, 0, false);
    // A continuous layout with zero bins fails but keeps the prepared limits.
    EXPECT_FALSE(desc.initialize(false));  // no bins asked for
    EXPECT_EQ(desc.getMin(), 0.0);
    EXPECT_EQ(desc.getMax(), 1.0);
    EXPECT_TRUE(desc.getBins(0).empty());
    desc.prepare(0.0, 3e9, 0, false);
    // The range 0..3e9 has too many codes for a discrete layout.
    EXPECT_FALSE(desc.initialize(true));  // too many codes
    EXPECT_TRUE(desc.getBins(0).empty());
}

}  // namespace
