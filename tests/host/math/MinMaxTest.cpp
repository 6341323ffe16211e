// The position of the largest value of an array.
#include "host/math/MinMax.h"
#include "host/math/MathFunctions.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

// maxIndex returns the first position of the largest defined value, skips UNDEF and NaN, and
// returns -1 when nothing qualifies.
TEST(MinMax, MaxIndexTakesTheFirstOfEqualMaximaAndSkipsUndefinedValues) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::vector<float> values;
        int index;
    };
    // For example, {1, 3, 3, 2} gives 1 because a tie keeps the first maximum.
    const Case cases[] = {
        {{0.2f, 0.3f, 0.5f}, 2},  {{1.0f, 3.0f, 3.0f, 2.0f}, 1}, {{UNDEF_FLOAT, -2.0f}, 1},
        {{nan, -1.0f, -1.0f}, 1}, {{UNDEF_FLOAT, nan}, -1},      {{}, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(math::maxIndex(c.values.data(), static_cast<int>(c.values.size())), c.index);
    // A null pointer gives -1 even with a count of 3.
    EXPECT_EQ(math::maxIndex(static_cast<const float*>(nullptr), 3), -1);
    const double doubles[] = {-5.0, -1.0, UNDEF_DOUBLE, -1.0};
    EXPECT_EQ(math::maxIndex(doubles, 4), 1);
    // A count of 1 looks only at the first element.
    EXPECT_EQ(math::maxIndex(doubles, 1), 0);
}

TEST(MathFunctions, AssignZero) {
    std::vector<float> values{1.0f, 2.0f};
    // assignZero resizes to the given count and sets every element to zero.
    math::assignZero(values, 3);
    EXPECT_EQ(values, (std::vector<float>{0, 0, 0}));
    // A negative count leaves the vector empty.
    math::assignZero(values, -2);
    EXPECT_TRUE(values.empty());
}

}  // namespace
