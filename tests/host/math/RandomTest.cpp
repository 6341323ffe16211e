// The process-wide random numbers: ranges, and seeds that repeat a sequence and restore the generator.
#include "host/math/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<double> draw(int n) {
    std::vector<double> values;
    for (int i = 0; i < n; ++i) values.push_back(rnd::getUniformDouble(-2.0, 3.0));
    return values;
}

TEST(Random, SeedsRepeatSequencesAndRestoreTheGenerator) {
    std::vector<double> first, second, after, unseeded;
    {
        RandomSeedSetter seed(42);
        first = draw(20);
    }
    after = draw(5);
    {
        RandomSeedSetter seed(42);
        second = draw(20);
    }
    unseeded = draw(5);
    EXPECT_EQ(first, second);
    // The generator continues where it was before each seeded run.
    EXPECT_NE(after, unseeded);
    for (double v : first) {
        EXPECT_GE(v, -2.0);
        EXPECT_LT(v, 3.0);
    }
    for (int i = 0; i < 1000; ++i) {
        const float f = rnd::getUniformFloat(1.0f, 1.0000001f);
        EXPECT_GE(f, 1.0f);
        EXPECT_LT(f, 1.0000001f);
    }
    EXPECT_EQ(rnd::getUniformDouble(5.0, 5.0), 5.0);
    EXPECT_EQ(rnd::getUniformDouble(5.0, 1.0), 5.0);
    EXPECT_EQ(rnd::getUniformFloat(0.0f, INFINITY), 0.0f);
}

}  // namespace
