#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "host/math/Round.h"
#include "host/math/Undef.h"

namespace {

constexpr float kInfF = std::numeric_limits<float>::infinity();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr float kNanF = std::numeric_limits<float>::quiet_NaN();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

TEST(Undef, MarkersMatchTheLimitsOfTheirTypes) {
    EXPECT_EQ(UNDEF_FLOAT, FLT_MAX);
    EXPECT_EQ(UNDEF_DOUBLE, 3.4028234663852886e38);
    EXPECT_EQ(UNDEF_INT, INT_MAX);
}

TEST(Undef, FloatDefinedness) {
    struct Case {
        float value;
        bool defined;
    };
    const Case cases[] = {
        {kNanF, false},         {kInfF, false}, {-kInfF, false}, {3.4028235e38f, false},
        {-3.4028235e38f, true}, {0.0f, true},   {-1.5f, true},   {std::nextafter(FLT_MAX, 0.0f), true},
    };
    for (const Case& c : cases) EXPECT_EQ(isDef(c.value), c.defined) << c.value;
}

TEST(Undef, DoubleDefinedness) {
    struct Case {
        double value;
        bool defined;
    };
    const Case cases[] = {
        {kNan, false},
        {kInf, false},
        {-kInf, false},
        {3.4028234663852886e38, false},
        {-3.4028234663852886e38, true},
        {1e300, true},
        {std::nextafter(UNDEF_DOUBLE, kInf), true},
    };
    for (const Case& c : cases) EXPECT_EQ(isDef(c.value), c.defined) << c.value;
}

TEST(Undef, IntDefinedness) {
    EXPECT_FALSE(isIntDef(INT_MAX));
    EXPECT_TRUE(isIntDef(INT_MIN));
    EXPECT_TRUE(isIntDef(INT_MAX - 1));
}

TEST(Round, NearestWithHalvesAwayFromZero) {
    struct Case {
        double value;
        int32_t expected;
    };
    const Case cases[] = {
        {2.6, 3},
        {2.5, 3},
        {2.4, 2},
        {-2.5, -3},
        {-2.4, -2},
        {0.5, 1},
        {-0.5, -1},
        {-0.0, 0},
        {2147483646.4, 2147483646},
        {-2147483648.4, INT_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(math::round(c.value), c.expected) << c.value;
    EXPECT_EQ(math::round(2.5f), 3);
    EXPECT_EQ(math::round(-1.5f), -2);
}

// Each of these would be undefined behaviour in a plain cast; the sanitizer build checks that.
TEST(Round, UnrepresentableValuesGiveTheUndefinedInt) {
    const double cases[] = {1e10,         -1e10,        double(INT32_MAX) + 0.5, -2147483648.5, kNan, kInf, -kInf,
                            UNDEF_DOUBLE, -UNDEF_DOUBLE};
    for (double value : cases) EXPECT_EQ(math::round(value), INT_MAX) << value;
    EXPECT_EQ(math::round(FLT_MAX), INT_MAX);
    EXPECT_EQ(math::round(kNanF), INT_MAX);
    EXPECT_EQ(math::round(-kInfF), INT_MAX);
}

TEST(Undef, ConversionsKeepUndefinedValuesUndefined) {
    EXPECT_EQ(intToFloat(INT_MAX), FLT_MAX);
    EXPECT_EQ(floatToInt(FLT_MAX), INT_MAX);
    EXPECT_EQ(floatToInt(intToFloat(INT_MAX)), INT_MAX);
    EXPECT_EQ(floatToInt(kNanF), INT_MAX);
    EXPECT_EQ(floatToInt(1e10f), INT_MAX);
    EXPECT_EQ(floatToInt(2.6f), 3);
    EXPECT_EQ(floatToInt(-2.5f), -3);
    EXPECT_EQ(intToFloat(-7), -7.0f);

    EXPECT_EQ(doubleToInt(UNDEF_DOUBLE), INT_MAX);
    EXPECT_EQ(doubleToInt(-1e10), INT_MAX);
    EXPECT_EQ(doubleToInt(-2.6), -3);

    EXPECT_EQ(doubleToFloat(UNDEF_DOUBLE), FLT_MAX);
    EXPECT_EQ(doubleToFloat(kNan), FLT_MAX);
    EXPECT_EQ(doubleToFloat(-kInf), FLT_MAX);
    EXPECT_EQ(doubleToFloat(1e39), FLT_MAX);  // beyond float range: no float value
    EXPECT_EQ(doubleToFloat(-1e39), FLT_MAX);
    EXPECT_EQ(doubleToFloat(-3.4028234663852886e38), -FLT_MAX);
    EXPECT_EQ(doubleToFloat(0.1), 0.1f);
}

TEST(Round, MinAndMax) {
    EXPECT_EQ(math::Min(3, -2), -2);
    EXPECT_EQ(math::Max(3.5, -2.0), 3.5);
}

}  // namespace

TEST(RoundToStep, NearestMultipleOfTheStep) {
    constexpr double kHundredth = 1e-12;  // representation error of a multiple of 0.01
    EXPECT_NEAR(math::round(100.0 / 3.0, 0.01), 33.33, kHundredth);
    EXPECT_NEAR(math::round(2.675, 0.5), 2.5, kHundredth);
    EXPECT_NEAR(math::round(-0.125, 0.25), -0.25, kHundredth);  // halves away from zero
    EXPECT_EQ(math::round(1e6 + 0.4, 1.0), 1e6);
    // Steps that have no multiples, and values that are not finite, come back unchanged.
    for (double step : {0.0, -0.01, kNan, kInf}) EXPECT_EQ(math::round(1.234, step), 1.234) << step;
    EXPECT_TRUE(std::isnan(math::round(kNan, 0.01)));
    EXPECT_EQ(math::round(kInf, 0.01), kInf);
    EXPECT_EQ(math::round(1e308, 1e-10), 1e308);  // too many steps to count
}

TEST(GetSum, SumsCountsWithoutOverflow) {
    EXPECT_EQ(math::getSum(std::vector<int>{}), 0.0);
    EXPECT_EQ(math::getSum(std::vector<int>{1, 2, 3}), 6.0);
    EXPECT_EQ(math::getSum(std::vector<int>{INT_MAX, INT_MAX}), 2.0 * INT_MAX);
}
