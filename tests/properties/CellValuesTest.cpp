/*
 * Checks the value helpers that cells are built on. It covers which points, windows and intervals
 * count as defined, and how doubles become floats with FLT_MAX marking undefined. It also covers
 * tolerant comparison, bounding windows, grid index packing, and how StatDesc and HistogramDesc
 * take in weighted samples. Each test builds its own values and shares only the constants U and
 * kLnFloor. Expected numbers are traced by hand, so a changed rule in a helper shows up as one
 * specific wrong value.
 */
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "celloria/properties/CellValues.h"
#include "host/math/HistogramDesc.h"
#include "host/math/StatDesc.h"
#include "host/math/Undef.h"

namespace {

// Shorthand for the undefined double, used wherever a coordinate or interval end is meant to be
// missing.
constexpr double U = UNDEF_DOUBLE;
// Natural log of 0.0001, about -9.2103; the logarithm test expects values at or below zero to land
// here instead of at minus infinity.
const double kLnFloor = std::log(0.0001);

// isAnyDef needs at least one defined coordinate and isAllDef needs all three. Both UNDEF_DOUBLE
// and NaN count as undefined, while the negative of the largest float is still a defined value.
TEST(CellValues, PointDefinedness) {
    struct Case {
        Vertex3 point;
        bool any;
        bool all;
    };
    // A default Vertex3 has no defined coordinate, so both checks fail for it.
    const Case cases[] = {
        {Vertex3(), false, false},
        {Vertex3(U, 2.0, U), true, false},
        {Vertex3(1.0, std::nan(""), 3.0), true, false},
        {Vertex3(1.0, 2.0, -3.4028234663852886e38), true, true},
    };
    // The streamed coordinates identify the failing case in the test output.
    for (const Case& c : cases) {
        EXPECT_EQ(isAnyDef(c.point), c.any) << c.point.x << " " << c.point.y << " " << c.point.z;
        EXPECT_EQ(isAllDef(c.point), c.all) << c.point.x << " " << c.point.y << " " << c.point.z;
    }

    // In float arrays both FLT_MAX and infinity count as undefined, and a single finite
    // coordinate, even 0, is enough for isAnyDef.
    const float undefXyz[3] = {FLT_MAX, std::numeric_limits<float>::infinity(), FLT_MAX};
    const float zOnly[3] = {FLT_MAX, FLT_MAX, 0.0f};
    EXPECT_FALSE(isAnyDef(undefXyz));
    EXPECT_TRUE(isAnyDef(zOnly));
    // A null float pointer yields false, as does a default Vertex2; one defined coordinate in a
    // Vertex2 is enough.
    EXPECT_FALSE(isAnyDef(static_cast<const float*>(nullptr)));
    EXPECT_FALSE(isAnyDef(Vertex2()));
    EXPECT_TRUE(isAnyDef(Vertex2(U, 0.0)));

    // A window is defined only when both corners are fully defined; one undefined coordinate in
    // the upper corner fails it.
    EXPECT_FALSE(isDef(Window3()));
    EXPECT_FALSE(isDef(Window3(Vertex3(0, 0, 0), Vertex3(1, U, 1))));
    EXPECT_TRUE(isDef(Window3(Vertex3(0, 0, 0), Vertex3(1, 1, 1))));
}

// Values with no finite float form map to FLT_MAX: undefined, NaN, infinite, or beyond float range
// like 1e300. In-range values convert exactly, as 0.25 does.
TEST(CellValues, FloatOrUndef) {
    EXPECT_EQ(toFloatOrUndef(U), FLT_MAX);
    EXPECT_EQ(toFloatOrUndef(std::nan("")), FLT_MAX);
    EXPECT_EQ(toFloatOrUndef(-INFINITY), FLT_MAX);
    EXPECT_EQ(toFloatOrUndef(1e300), FLT_MAX);
    EXPECT_EQ(toFloatOrUndef(0.25), 0.25f);
}

// The tolerance acts as an absolute bound near zero and a relative bound for large values. 1000
// and 1000.5 differ by 0.5, which is 5e-4 of the magnitude and within 1e-3; a difference of 2 is
// 2e-3 and fails.
TEST(CellValues, IsAlmostEqualIsRelativeAboveTheTolerance) {
    struct Case {
        double a, b, tol;
        bool equal;
    };
    const Case cases[] = {
        {0.0, 1e-9, 1e-6, true},         // absolute
        {1000.0, 1000.5, 1e-3, true},    // relative: 5e-4
        {1000.0, 1002.0, 1e-3, false},   // relative: 2e-3
        {1e-7, 2e-6, 1e-6, false},       // absolute: 1.9e-6
        {-5e6, -5e6 - 1.0, 1e-6, true},  // far from the origin
    };
    // The last case differs by 1 at 5e6, a relative 2e-7, so it passes a 1e-6 tolerance that a
    // purely absolute test would fail.
    for (const Case& c : cases) EXPECT_EQ(isAlmostEqual(c.a, c.b, c.tol), c.equal) << c.a << " " << c.b;
}

// Windows keep lo as the per-coordinate minimum and hi as the maximum. Growing by b therefore
// takes lo.x from b and lo.y and lo.z from a, and hi.x from a and hi.y and hi.z from b.
TEST(CellValues, WindowsAndPointHelpers) {
    // Map coordinates far from the origin, as real data has them.
    const Vertex3 a(1e6 + 5.0, 2e6 - 1.0, -1500.0);
    const Vertex3 b(1e6 + 1.0, 2e6 + 3.0, -1400.0);

    // A window made from one point is degenerate, with both corners equal to that point.
    Window3 box = makeWindow3(a);
    EXPECT_EQ(box.lo, a);
    EXPECT_EQ(box.hi, a);
    growWindow3(box, b);
    EXPECT_EQ(box.lo, Vertex3(1e6 + 1.0, 2e6 - 1.0, -1500.0));
    EXPECT_EQ(box.hi, Vertex3(1e6 + 5.0, 2e6 + 3.0, -1400.0));
    // zWindow1 keeps only the z extent of the box, here -1500 to -1400.
    const Window1 z = zWindow1(box);
    EXPECT_EQ(z.lo, -1500.0);
    EXPECT_EQ(z.hi, -1400.0);

    // setMin and setMax work coordinate by coordinate, so they reproduce the grown box's corners.
    Vertex3 low = a;
    setMin(low, b);
    EXPECT_EQ(low, box.lo);
    Vertex3 high = a;
    setMax(high, b);
    EXPECT_EQ(high, box.hi);

    // makeWindow1 and makeWindow2 order their arguments, so 3 and -2 give lo -2 and hi 3, and the
    // two 2D points give corners (2,1) and (4,7).
    const Window1 w = makeWindow1(3.0, -2.0);
    EXPECT_EQ(w.lo, -2.0);
    EXPECT_EQ(w.hi, 3.0);
    const Window2 w2 = makeWindow2(Vertex2(4.0, 1.0), Vertex2(2.0, 7.0));
    EXPECT_TRUE(w2 == Window2(Vertex2(2.0, 1.0), Vertex2(4.0, 7.0)));
    EXPECT_FALSE(w2 == Window2(Vertex2(2.0, 1.0), Vertex2(4.0, 7.5)));

    // (1,2,3)×(4,5,6) = (2·6−3·5, 3·4−1·6, 1·5−2·4) = (−3, 6, −3); squaredLength of (1,2,−2) is
    // 1+4+4 = 9.
    EXPECT_EQ(crossProduct(Vertex3(1, 0, 0), Vertex3(0, 1, 0)), Vertex3(0, 0, 1));
    EXPECT_EQ(crossProduct(Vertex3(1, 2, 3), Vertex3(4, 5, 6)), Vertex3(-3, 6, -3));
    EXPECT_EQ(squaredLength(Vertex3(1, 2, -2)), 9.0);
    EXPECT_EQ(square(-3.0), 9.0);
    // The mean of corner points, as cell centres are found.
    EXPECT_EQ((Vertex3(0, 0, 0) + Vertex3(2, 4, 6)) * 0.5, Vertex3(1, 2, 3));
}

// An interval needs both ends defined; an undefined or NaN end, or Window1::undef(), makes it
// undefined.
TEST(CellValues, IntervalDefinedAtBothEnds) {
    EXPECT_TRUE(isDef(Window1(-1e6, 1e6)));
    EXPECT_FALSE(isDef(Window1(0.0, UNDEF_DOUBLE)));
    EXPECT_FALSE(isDef(Window1(std::nan(""), 1.0)));
    EXPECT_FALSE(isDef(Window1::undef()));
}

// reverseIntVector reverses in place and returns true only when there are at least two elements;
// one or none gives false.
TEST(CellValues, ReverseIntVectorNeedsTwoElements) {
    IntVector values{1, 2, 3};
    EXPECT_TRUE(reverseIntVector(values));
    EXPECT_EQ(values, (IntVector{3, 2, 1}));
    IntVector one{4};
    EXPECT_FALSE(reverseIntVector(one));
    IntVector none;
    EXPECT_FALSE(reverseIntVector(none));
}

// The index is (nj·k + j)·ni + i computed in 64 bits, so a 50000 × 50000 grid still packs and
// unpacks.
TEST(CellValues, CellIndexOfABigGridDoesNotOverflow) {
    const int32_t ni = 50000, nj = 50000;  // 2.5e9 cells per layer: beyond int32 already
    const int64_t n = cellIndex(ni, nj, 49999, 49999, 3);
    EXPECT_EQ(n, (int64_t(nj) * 3 + 49999) * ni + 49999);
    EXPECT_EQ(cellFromIndex(ni, nj, n), Index3(49999, 49999, 3));
    // In a 4 × 3 grid, cell (1,2,1) is (3·1+2)·4+1 = 21, and 21 decodes back to it.
    EXPECT_EQ(cellIndex(4, 3, Index3(1, 2, 1)), (3 * 1 + 2) * 4 + 1);
    EXPECT_EQ(cellFromIndex(4, 3, 21), Index3(1, 2, 1));
    // Dimensions near INT_MAX overflow even 64 bits, and the result is -1 rather than a wrapped
    // value.
    EXPECT_EQ(cellIndex(INT_MAX, INT_MAX, INT_MAX - 1, INT_MAX - 1, INT_MAX - 1), -1);
    // A zero ni or a negative index decodes to the default Index3.
    EXPECT_EQ(cellFromIndex(0, 3, 5), Index3());
    EXPECT_EQ(cellFromIndex(4, 3, -1), Index3());
}

// 1, undefined, 3 unweighted, then 2 with weight 0.5, followed step by step.
TEST(CellValues, StatDescAccumulation) {
    StatDesc desc;
    // Adds without a weight count with weight 1. After 1, FLT_MAX and 3 the offered count is 3,
    // but only 1 and 3 are defined, giving sum 4 and sum of squares 1 + 9 = 10.
    addToStatDesc(desc, 1.0f);
    addToStatDesc(desc, FLT_MAX);
    addToStatDesc(desc, 3.0f);
    EXPECT_EQ(desc.getOfferedCount(), 3.0);
    EXPECT_EQ(desc.getRunningTotal(), 0.0 + 1.0 + 1.0);
    EXPECT_EQ(desc.getDefCount(), 2);
    EXPECT_EQ(desc.getDefWeight(), 2.0);
    EXPECT_EQ(desc.getSum(), 4.0);
    EXPECT_EQ(desc.getSumSquares(), 10.0);

    // A weight of 0.5 scales each contribution: the sum grows by 2·0.5 to 5, the squares by 4·0.5
    // to 12, and the defined weight to 2.5. The mean is therefore 5 / 2.5 = 2. Of the four adds,
    // only this explicitly weighted one counts toward getPositiveWeightCount.
    addToStatDesc(desc, 2.0f, 0.5);
    EXPECT_EQ(desc.getOfferedCount(), 3.5);
    EXPECT_EQ(desc.getRunningTotal(), 2.0 + 2.0);
    EXPECT_EQ(desc.getDefCount(), 3);
    EXPECT_EQ(desc.getDefWeight(), 2.5);
    EXPECT_EQ(desc.getPositiveWeightCount(), 1);
    EXPECT_EQ(desc.getSum(), 5.0);
    EXPECT_EQ(desc.getSumSquares(), 12.0);
    EXPECT_EQ(desc.getMin(), 1.0);
    EXPECT_EQ(desc.getMax(), 3.0);
    EXPECT_EQ(desc.getMinPositive(), 1.0);
    EXPECT_DOUBLE_EQ(desc.getMean(), 2.0);
}

// NaN, INT_MAX passed as an integer, and infinity count only toward the offered count, with their
// weights 1+1+2+4 = 8. Min and max stay UNDEF_DOUBLE because nothing defined arrived.
TEST(CellValues, StatDescUndefinedValuesOnlyCountAsOffered) {
    StatDesc desc;
    addToStatDesc(desc, std::nan(""));
    addToStatDesc(desc, INT_MAX);
    addToStatDesc(desc, std::numeric_limits<float>::infinity(), 2.0);
    addToStatDesc(desc, INT_MAX, 4.0);
    EXPECT_EQ(desc.getOfferedCount(), 1.0 + 1.0 + 2.0 + 4.0);
    EXPECT_EQ(desc.getRunningTotal(), 0.0);
    EXPECT_EQ(desc.getDefCount(), 0);
    EXPECT_EQ(desc.getSum(), 0.0);
    EXPECT_EQ(desc.getMin(), UNDEF_DOUBLE);
    EXPECT_EQ(desc.getMax(), UNDEF_DOUBLE);
}

TEST(CellValues, StatDescFirstValueSetsMinAndMaxAndSmallestPositive) {
    StatDesc desc;
    // The first defined value sets both min and max, and a negative value leaves the smallest
    // positive undefined. The zero-weight 5 still raises the defined count and the max but adds no
    // weight, so three values give defined weight 2.
    addToStatDesc(desc, -2);
    EXPECT_EQ(desc.getMin(), -2.0);
    EXPECT_EQ(desc.getMax(), -2.0);
    EXPECT_EQ(desc.getMinPositive(), UNDEF_DOUBLE);
    addToStatDesc(desc, 5, 0.0);  // a zero weight still counts the value, not as positively weighted
    addToStatDesc(desc, 0.5);
    EXPECT_EQ(desc.getMax(), 5.0);
    EXPECT_EQ(desc.getMinPositive(), 0.5);
    EXPECT_EQ(desc.getDefCount(), 3);
    EXPECT_EQ(desc.getPositiveWeightCount(), 0);
    EXPECT_EQ(desc.getDefWeight(), 2.0);
}

// With the first constructor flag set, values enter as natural logarithms; getMax of 2 for e²
// shows this. Both 0 and -3 are floored to ln 0.0001, so min is kLnFloor and the sum is 2·kLnFloor
// + ln 1 + 2.
TEST(CellValues, StatDescLogarithmsFloorValuesAtOrBelowZero) {
    StatDesc desc(true, false, false);
    addToStatDesc(desc, 0.0f);
    addToStatDesc(desc, -3);
    addToStatDesc(desc, 1.0f, 0.0);  // ln 1 = 0, weight 0
    addToStatDesc(desc, std::exp(2.0));
    EXPECT_DOUBLE_EQ(desc.getMin(), kLnFloor);
    EXPECT_DOUBLE_EQ(desc.getMax(), 2.0);
    EXPECT_DOUBLE_EQ(desc.getSum(), 2 * kLnFloor + 0.0 + 2.0);
    EXPECT_NEAR(kLnFloor, -9.2103, 1e-4);
}

// Ten bins of width 1 cover [0,10], and the maximum itself falls in the last bin. 4.99 with weight
// 2.5 goes to bin 4, and the two 7s give bin 7 a total of 1 + 0.25. Bin 9 gets 2 from 10 and 9.5,
// while FLT_MAX and INT_MAX add nothing.
TEST(CellValues, ContinuousHistogramBins) {
    HistogramDesc desc;
    ASSERT_TRUE(desc.initContinuous(0.0, 10.0, 10, false));
    addToHistogram(desc, 0, 10.0f);       // maximum: last bin
    addToHistogram(desc, 0, 10.0001f);    // above the maximum: skipped
    addToHistogram(desc, 0, 0.0f);        // minimum: first bin
    addToHistogram(desc, 0, -0.0001f);    // below: skipped
    addToHistogram(desc, 0, 4.99f, 2.5);  // weighted
    addToHistogram(desc, 0, 7);           // integer code
    addToHistogram(desc, 0, 7, 0.25);
    addToHistogram(desc, 0, 9.5);  // double value
    addToHistogram(desc, 0, FLT_MAX);
    addToHistogram(desc, 0, INT_MAX);
    addToHistogram(desc, 3, 1.0f);  // no such series
    const std::vector<double> expected = {1, 0, 0, 0, 2.5, 0, 0, 1.25, 0, 2};
    EXPECT_EQ(desc.getBins(0), expected);
}

// With log binning, values go in as log10, and anything at or below zero is floored to -4. So 0,
// -5 with weight 2, and integer 0 put 4 in the first bin. 0.5 gives −0.30, which falls in bin 3
// covering [−1, 0).
TEST(CellValues, LogHistogramBinsDecimalLogarithms) {
    HistogramDesc desc;
    ASSERT_TRUE(desc.initContinuous(-4.0, 4.0, 8, true));  // bins of one decade
    addToHistogram(desc, 0, 0.0f);                         // log10(0.0001) = -4: first bin
    addToHistogram(desc, 0, -5.0f, 2.0);
    addToHistogram(desc, 0, 0);       // integer code at or below 0: -4 as well
    addToHistogram(desc, 0, 0.5f);    // -0.30: bin 3
    addToHistogram(desc, 0, 999);     // log10 2.9996 truncated toward zero: 2 -> bin 6
    addToHistogram(desc, 0, 999.0f);  // 2.9996 as float: bin 6 as well
    addToHistogram(desc, 0, 1000);    // 3 -> bin 7
    addToHistogram(desc, 0, 1e5f);    // 5: above the maximum
    const std::vector<double> expected = {4, 0, 0, 1, 0, 0, 2, 1};
    EXPECT_EQ(desc.getBins(0), expected);
}

// Bins hold one code each from 2 to 5, four in all, and series 0 and 1 both accept values. Floats
// round to the nearest code before binning.
TEST(CellValues, DiscreteHistogramBinsRoundedCodes) {
    HistogramDesc desc;
    ASSERT_TRUE(desc.initDiscrete(2, 5, 2));
    addToHistogram(desc, 0, 2.4f);   // code 2: bin 0
    addToHistogram(desc, 0, 1.0f);   // below the smallest code: skipped
    addToHistogram(desc, 0, 4.5f);   // rounds away from zero to 5: last bin
    addToHistogram(desc, 0, 5.5f);   // 6: skipped
    addToHistogram(desc, 0, 1e12f);  // no int value: skipped
    // Integer codes go straight to their bin: 3 with weights 1 and 0.5 gives bin 1 the value 1.5,
    // while 6 and INT_MAX fall outside.
    addToHistogram(desc, 1, 3);
    addToHistogram(desc, 1, 3, 0.5);
    addToHistogram(desc, 1, 6);
    addToHistogram(desc, 1, INT_MAX);
    EXPECT_EQ(desc.getBins(0), (std::vector<double>{1, 0, 0, 1}));
    EXPECT_EQ(desc.getBins(1), (std::vector<double>{0, 1.5, 0, 0}));
}

}  // namespace
