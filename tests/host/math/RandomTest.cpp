// The process-wide random numbers: ranges, and seeds that repeat a sequence and restore the generator.
#include "host/math/Random.h"
#include "host/math/StatsLib.h"
#include "host/math/Undef.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace {

// Draws n values in [-2, 3) from the process generator.
std::vector<double> draw(int n) {
    std::vector<double> values;
    for (int i = 0; i < n; ++i) values.push_back(rnd::getUniformDouble(-2.0, 3.0));
    return values;
}

TEST(Random, SeedsRepeatSequencesAndRestoreTheGenerator) {
    std::vector<double> first, second, after, unseeded;
    {
        // The seed applies only while this object exists.
        RandomSeedSetter seed(42);
        first = draw(20);
    }
    // after and unseeded are successive pieces of the unseeded stream, so they should differ.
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
        // Even this very narrow range keeps its upper end excluded.
        const float f = rnd::getUniformFloat(1.0f, 1.0000001f);
        EXPECT_GE(f, 1.0f);
        EXPECT_LT(f, 1.0000001f);
    }
    // Empty, reversed or infinitely wide ranges return their lower end.
    EXPECT_EQ(rnd::getUniformDouble(5.0, 5.0), 5.0);
    EXPECT_EQ(rnd::getUniformDouble(5.0, 1.0), 5.0);
    EXPECT_EQ(rnd::getUniformFloat(0.0f, INFINITY), 0.0f);
}

TEST(Random, IntegersIncludeBothEndsAndAnEmptyRangeGivesItsLowerEnd) {
    std::set<int> seen;
    // 2000 draws from the inclusive range [-1, 2] hit all four values.
    for (int i = 0; i < 2000; ++i) seen.insert(rnd::getUniformInt(-1, 2));
    EXPECT_EQ(seen, (std::set<int>{-1, 0, 1, 2}));
    EXPECT_EQ(rnd::getUniformInt(4, 4), 4);
    EXPECT_EQ(rnd::getUniformInt(4, 1), 4);
    for (int i = 0; i < 100; ++i) {
        // The widest range must not overflow, and INT32_MAX is never reached.
        const int v = rnd::getUniformInt(INT32_MIN, INT32_MAX - 1);
        EXPECT_LT(v, INT32_MAX);
    }
}

TEST(Random, KeyedDrawsDependOnKeyAndItemOnly) {
    // KeyScope switches draws, for its lifetime, to a stream fixed by the key and item.
    auto drawsOf = [](uint64_t key, uint64_t item) {
        const rnd::KeyScope scope(key, item);
        return std::vector<double>{rnd::getUniformDouble(0, 1), rnd::getUniformDouble(0, 1), rnd::getUnitDraw()};
    };
    const std::vector<double> a = drawsOf(5, 1);
    const std::vector<double> b = drawsOf(5, 2);
    std::vector<double> expected, got;
    {
        RandomSeedSetter seed(3);
        // The reference is six draws with nothing in between.
        expected = draw(6);
    }
    {
        RandomSeedSetter seed(3);  // keyed draws leave the process generator alone
        // Three process draws, then keyed draws, then three more, must match the six-draw
        // reference.
        got = draw(3);
        EXPECT_EQ(drawsOf(5, 2), b);
        EXPECT_EQ(drawsOf(5, 1), a);
        const std::vector<double> rest = draw(3);
        got.insert(got.end(), rest.begin(), rest.end());
    }
    EXPECT_EQ(got, expected);
    // Different items, and also different keys, give different streams.
    EXPECT_NE(a, b);
    EXPECT_NE(drawsOf(6, 1), a);
    // Scopes nest and restore the outer stream.
    const rnd::KeyScope outer(9, 9);
    const double first = rnd::getUnitDraw();
    { const rnd::KeyScope inner(1, 1); }
    const double second = rnd::getUnitDraw();
    // Reopening the same key and item replays its stream from the start.
    const rnd::KeyScope replay(9, 9);
    EXPECT_EQ(rnd::getUnitDraw(), first);
    EXPECT_EQ(rnd::getUnitDraw(), second);
}

TEST(Random, ScriptedDrawsComeFirstWhateverTheArguments) {
    // Queued values are returned by the next draws whatever the range or distribution asked for,
    // so 7 comes out of [0, 3].
    rnd::scriptDraws({7.0, -2.5, 0.25});
    EXPECT_EQ(rnd::getUniformInt(0, 3), 7);
    EXPECT_EQ(statsLib::getRandomNormal(10.0, 2.0), -2.5);
    EXPECT_EQ(rnd::getUniformFloat(0.0f, 1.0f), 0.25f);
    // Once the queue is used up, ordinary draws resume.
    const double next = rnd::getUniformDouble(0.0, 1.0);
    EXPECT_TRUE(next >= 0.0 && next < 1.0);
    rnd::scriptDraws({1.0});
    // Clearing drops values not yet used.
    rnd::clearScriptedDraws();
    EXPECT_NE(rnd::getUniformDouble(5.0, 6.0), 1.0);
}

TEST(RandomNormal, MomentsAndTruncation) {
    RandomSeedSetter seed(1);
    double sum = 0.0, squares = 0.0;
    const int n = 100000;
    for (int i = 0; i < n; ++i) {
        const double v = statsLib::getRandomNormal(10.0, 2.0);
        sum += v;
        squares += v * v;
    }
    const double mean = sum / n;
    // The standard error of the mean is 2 / sqrt(100000), about 0.006, well within 0.03.
    EXPECT_NEAR(mean, 10.0, 0.03);
    EXPECT_NEAR(std::sqrt(squares / n - mean * mean), 2.0, 0.03);
    for (int i = 0; i < 1000; ++i) {
        const double v = statsLib::getRandomNormal(0.0, 1.0, 2.0, -1.0);  // reversed bounds swapped
        ASSERT_TRUE(v >= -1.0 && v <= 2.0) << v;
        const double tail = statsLib::getRandomNormal(0.0, 1.0, 8.0, 9.0);  // far in the tail
        ASSERT_TRUE(tail >= 8.0 && tail <= 9.0) << tail;
    }
    // A standard deviation of zero returns the mean.
    EXPECT_EQ(statsLib::getRandomNormal(5.0, 0.0), 5.0);
    // The mean 5 lies outside [0, 3], so it is clamped to 3.
    EXPECT_EQ(statsLib::getRandomNormal(5.0, -1.0, 0.0, 3.0), 3.0);
    // Reversed bounds become [0, 3], and the mean -5 is clamped to 0.
    EXPECT_EQ(statsLib::getRandomNormal(-5.0, 0.0, 3.0, 0.0), 0.0);
    EXPECT_EQ(statsLib::getRandomNormal(NAN, 1.0), UNDEF_DOUBLE);
}

TEST(Random, UnitAndNonNegativeDrawsAndTheSeedHook) {
    // Starting empty means only this test's seeds are recorded.
    rnd::clearRecordedSeeds();
    {
        RandomSeedSetter a(12);
        RandomSeedSetter b(34);
        for (int i = 0; i < 1000; ++i) {
            const double u = rnd::getUnit();
            EXPECT_TRUE(u >= 0.0 && u < 1.0) << u;
            EXPECT_GE(rnd::getRandom(), 0);
        }
    }
    // Seeds are recorded in construction order.
    EXPECT_EQ(rnd::recordedSeeds(), (std::vector<unsigned>{12u, 34u}));
    rnd::clearRecordedSeeds();
    EXPECT_TRUE(rnd::recordedSeeds().empty());
}

TEST(RandomTriangular, InverseCdfWithinBoundsAndDegenerateArguments) {
    RandomSeedSetter seed(9);
    double sum = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        const double x = statsLib::getRandomTriangular(150, 300, 450);
        ASSERT_TRUE(x >= 150 && x <= 450) << x;
        sum += x;
    }
    // The standard deviation is about 61.2, so the standard error is about 0.43 and 2 is roughly
    // 4.6 of them.
    EXPECT_NEAR(sum / n, 300.0, 2.0);  // mean (min + mode + max) / 3
    // Reversed bounds are swapped; a mode outside is clamped (here to the maximum: every draw <= 10).
    for (int i = 0; i < 200; ++i) {
        const double x = statsLib::getRandomTriangular(10, 50, 0);
        EXPECT_TRUE(x >= 0 && x <= 10) << x;
    }
    EXPECT_EQ(statsLib::getRandomTriangular(4, 4, 4), 4.0);
    // A NaN mode gives an undefined result.
    EXPECT_FALSE(isDef(statsLib::getRandomTriangular(0, NAN, 1)));
    // A scripted value is returned as it stands.
    rnd::scriptDraws({7.5});
    EXPECT_EQ(statsLib::getRandomTriangular(0, 0, 1), 7.5);
}

}  // namespace

TEST(RandomGenerator, AnInstanceRepeatsItsStreamAndIgnoresTheProcessGenerator) {
    // Each Generator owns its stream, fixed by its seed.
    rnd::Generator a(2023), b(2023), c(2024);
    // Queued scripted values must not reach instance draws.
    rnd::scriptDraws({0.5, 0.5});
    std::vector<double> first, second;
    for (int n = 0; n < 100; ++n) {
        first.push_back(a.getUnitDraw());
        second.push_back(b.getUnitDraw());
    }
    // Clearing stops unused scripted values from leaking into later tests.
    rnd::clearScriptedDraws();
    EXPECT_EQ(first, second);
    EXPECT_NE(first[0], c.getUnitDraw());
    for (int n = 0; n < 1000; ++n) {
        // getOpenUnitDraw excludes both 0 and 1.
        const double u = a.getOpenUnitDraw();
        ASSERT_GT(u, 0.0);
        ASSERT_LT(u, 1.0);
        const int k = a.getUniformInt(-2, 3);
        ASSERT_GE(k, -2);
        ASSERT_LE(k, 3);
    }
    // A reversed range returns its lower end.
    EXPECT_EQ(a.getUniformInt(5, 4), 5);
    // Reseeding restarts the stream from its first value.
    a.seed(2023);
    EXPECT_EQ(a.getUnitDraw(), first[0]);
}
