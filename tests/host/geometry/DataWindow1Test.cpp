// The linear map between data windows that the tails of a normal-score run go through: plain and
// logarithmic axes, a source without extent, and unusable windows.
#include "host/geometry/DataWindow1.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double TOLERANCE = 1e-12;

TEST(DataWindow1, MapsLinearlyBetweenPlainWindows) {
    DataWindow1::Transformation map;
    ASSERT_TRUE(map.init(DataWindow1(0.0, 10.0), DataWindow1(100.0, 200.0), 0));
    EXPECT_NEAR(map.transform(5.0), 150.0, TOLERANCE);
    EXPECT_NEAR(map.transform(-10.0), 0.0, TOLERANCE);  // outside the window: extended
    EXPECT_EQ(map.transform(UNDEF_DOUBLE), UNDEF_DOUBLE);

    // A reversed target reverses the values.
    ASSERT_TRUE(map.init(DataWindow1(0.0, 10.0), DataWindow1(1.0, -1.0), 0));
    EXPECT_NEAR(map.transform(2.5), 0.5, TOLERANCE);
}

TEST(DataWindow1, LogarithmicWindowIsLinearInTheLogarithm) {
    // The raw range of data whose values were taken to their logarithm, onto the range of those logarithms:
    // every raw value lands on its own logarithm, inside or outside the range.
    DataWindow1::Transformation map;
    ASSERT_TRUE(map.init(DataWindow1(2.0, 100.0, true), DataWindow1(std::log(2.0), std::log(100.0)), 0));
    for (double v : {0.5, 2.0, 5.0, 100.0, 200.0}) EXPECT_NEAR(map.transform(v), std::log(v), TOLERANCE) << v;
    // A value that is not positive counts as 0.0001.
    EXPECT_NEAR(map.transform(0.0), std::log(0.0001), TOLERANCE);
    EXPECT_NEAR(map.transform(-3.0), std::log(0.0001), TOLERANCE);

    // A logarithmic target: the position on the plain axis becomes the same position on the log axis.
    ASSERT_TRUE(map.init(DataWindow1(0.0, 1.0), DataWindow1(1.0, 100.0, true), 1));
    EXPECT_NEAR(map.transform(0.5), 10.0, 1e-12);
    // A non-positive end of a logarithmic window counts as 0.0001 too.
    ASSERT_TRUE(map.init(DataWindow1(0.0, 1.0, true), DataWindow1(std::log(0.0001), 0.0), 0));
    EXPECT_NEAR(map.transform(1.0), 0.0, TOLERANCE);
    EXPECT_NEAR(map.transform(0.01), std::log(0.01), TOLERANCE);
}

TEST(DataWindow1, SourceWithoutExtentShifts) {
    // Data of one value: the map keeps differences, so the log of the value still lands on its logarithm.
    DataWindow1::Transformation map;
    ASSERT_TRUE(map.init(DataWindow1(5.0, 5.0, true), DataWindow1(std::log(5.0), std::log(5.0)), 0));
    EXPECT_NEAR(map.transform(0.5), std::log(0.5), TOLERANCE);
    ASSERT_TRUE(map.init(DataWindow1(5.0, 5.0), DataWindow1(1.0, 3.0), 0));
    EXPECT_NEAR(map.transform(7.0), 3.0, TOLERANCE);
}

TEST(DataWindow1, UnusableWindowsLeaveTheMapUnset) {
    DataWindow1::Transformation map;
    EXPECT_FALSE(map.isInitialized());
    EXPECT_EQ(map.transform(1.0), UNDEF_DOUBLE);
    ASSERT_TRUE(map.init(DataWindow1(0.0, 1.0), DataWindow1(0.0, 2.0), 0));
    // A failed init drops the earlier map.
    EXPECT_FALSE(map.init(DataWindow1(0.0, UNDEF_DOUBLE), DataWindow1(0.0, 2.0), 0));
    EXPECT_EQ(map.transform(1.0), UNDEF_DOUBLE);
    EXPECT_FALSE(map.init(DataWindow1(0.0, 1.0), DataWindow1(NAN, 2.0), 0));
    EXPECT_FALSE(map.init(DataWindow1(0.0, 1.0), DataWindow1(0.0, 2.0), 2));
    EXPECT_FALSE(map.isInitialized());
    EXPECT_FALSE(DataWindow1().isDefined());
    EXPECT_FALSE(DataWindow1(Window1(1.0, 2.0)).isLogarithmic());
}

}  // namespace
