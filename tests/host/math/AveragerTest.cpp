/*
 * Checks Averager for each averaging method against a table of weighted offers and expected
 * results. Every case feeds its offers through addValue with a third argument of 1.0 and compares
 * with a mostly relative tolerance. A separate test checks that an averager with no accepted
 * offers since construction or clear() reports UNDEF_DOUBLE.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "host/math/Averager.h"
#include "host/math/Undef.h"
#include "tests/fixtures/CaseNames.h"

namespace {

// One offered value with the weight it carries.
struct Offer {
    double value;
    double weight;
};

// A named method, its offers in order, and the average they must give.
struct AverageCase {
    const char* name;
    mathEnums::AverageMethod method;
    std::vector<Offer> offers;
    double expected;
};

using fixtures::PrintTo;

// Each AverageCase runs as its own test and is named by its name field.
class AveragerMethods : public testing::TestWithParam<AverageCase> {};

TEST_P(AveragerMethods, CombinesValuesAndWeights) {
    const AverageCase& c = GetParam();
    Averager averager(c.method);
    // Offers are added in table order, which matters for the tie rule in "mostOfTieTakesFirst".
    for (const Offer& offer : c.offers) averager.addValue(offer.value, offer.weight, 1.0);
    // The 1e-15 floor keeps a nonzero tolerance when the expected result is 0.
    EXPECT_NEAR(averager.getAverage(), c.expected, 1e-12 * std::fabs(c.expected) + 1e-15);
}

// Arithmetic: (2*1 + 6*3) / 4 = 5. Harmonic: (1 + 2) / (1/1 + 2/4) = 3 / 1.5 = 2, and a zero value
// forces 0. Geometric: sqrt(1 * 100) = 10. Sum: 2*1 + 6*3 = 20.
INSTANTIATE_TEST_SUITE_P(
    Averager, AveragerMethods,
    testing::Values(AverageCase{"arithmetic", mathEnums::AVERAGE_ARITHMETIC, {{2.0, 1.0}, {6.0, 3.0}}, 5.0},
                    AverageCase{"harmonic", mathEnums::AVERAGE_HARMONIC, {{1.0, 1.0}, {4.0, 2.0}}, 3.0 / 1.5},
                    AverageCase{"harmonicZero", mathEnums::AVERAGE_HARMONIC, {{1.0, 1.0}, {0.0, 1.0}}, 0.0},
                    AverageCase{"geometric", mathEnums::AVERAGE_GEOMETRIC, {{1.0, 1.0}, {100.0, 1.0}}, 10.0},
                    AverageCase{"sum", mathEnums::AVERAGE_SUM, {{2.0, 1.0}, {6.0, 3.0}}, 20.0},
                    // 3 weighs 2, 5 weighs 1 + 2 = 3.
                    AverageCase{"mostOf", mathEnums::AVERAGE_MOST_OF, {{3.0, 2.0}, {5.0, 1.0}, {5.0, 2.0}}, 5.0},
                    AverageCase{"mostOfTieTakesFirst", mathEnums::AVERAGE_MOST_OF, {{7.0, 1.0}, {2.0, 1.0}}, 7.0},
                    // The older and the facies "most of" codes average as 6; the mid-interval code arithmetically.
                    AverageCase{"oldMostOf", mathEnums::AVERAGE_MOST_OF_OLD, {{3.0, 2.0}, {5.0, 1.0}, {5.0, 2.0}}, 5.0},
                    AverageCase{"faciesMostOf", mathEnums::AVERAGE_FACIES_MOST_OF, {{7.0, 1.0}, {2.0, 1.0}}, 7.0},
                    AverageCase{"midInterval", mathEnums::AVERAGE_MID_INTERVAL, {{2.0, 1.0}, {6.0, 3.0}}, 5.0},
                    // Undefined values and non-positive weights are not offers.
                    AverageCase{"skipsUndefinedAndZeroWeight",
                                mathEnums::AVERAGE_ARITHMETIC,
                                {{4.0, 1.0}, {UNDEF_DOUBLE, 5.0}, {NAN, 1.0}, {100.0, 0.0}, {100.0, -1.0}},
                                4.0}),
    [](const testing::TestParamInfo<AverageCase>& info) { return std::string(info.param.name); });

TEST(Averager, NothingOfferedSinceClearIsUndefined) {
    Averager averager(mathEnums::AVERAGE_ARITHMETIC);
    // A new averager with no offers reports UNDEF_DOUBLE rather than 0.
    EXPECT_EQ(averager.getAverage(), UNDEF_DOUBLE);
    averager.addValue(3.0, 1.0, 1.0);
    EXPECT_EQ(averager.getAverage(), 3.0);
    averager.clear();
    // clear() drops the count of offers as well as the running result.
    EXPECT_EQ(averager.getNoValues(), 0);
    EXPECT_EQ(averager.getAverage(), UNDEF_DOUBLE);
    // An undefined value is not an offer, so the average stays undefined after clear().
    averager.addValue(UNDEF_DOUBLE, 1.0, 1.0);
    EXPECT_EQ(averager.getAverage(), UNDEF_DOUBLE);
}

}  // namespace
