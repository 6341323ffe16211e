/*
 * Tests BrentsMethod as a one-dimensional minimiser. initializeBrackets sets an interval, then
 * solveMinimum refines x inside it and returns the function value there. A counting function
 * wrapper lets the tests bound how many evaluations the solver uses. The cases cover smooth,
 * kinked, end-point, offset and partly undefined functions, plus the failure paths where a bad
 * bracket or an everywhere-undefined function leaves x untouched and returns UNDEF_DOUBLE.
 */
#include "host/math/BrentsMethod.h"
#include "tests/fixtures/CaseNames.h"

#include "host/math/Undef.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Wraps a lambda as an IFunction2, counting each value evaluation and reporting no derivative
// (UNDEF_DOUBLE).
struct Fn : IFunction2 {
    std::function<double(double)> fn;
    // mutable, so the const getValue can still count calls.
    mutable int calls = 0;
    explicit Fn(std::function<double(double)> f) : fn(std::move(f)) {}
    double getValue(double x) const override {
        ++calls;
        return fn(x);
    }
    double getDerivative(double) const override { return UNDEF_DOUBLE; }
};

// Absolute tolerance applied to both the minimiser and the minimum.
constexpr double kTolerance = 1e-6;

struct MinimumCase {
    const char* name;
    std::function<double(double)> fn;
    // The bracket [lower, upper], the x where the minimum lies, and the function value there.
    double lower, upper, minimiser, minimum;
};

using fixtures::PrintTo;

class BrentsMethodMinimum : public testing::TestWithParam<MinimumCase> {};

TEST_P(BrentsMethodMinimum, FindsTheMinimumInTheBracket) {
    const MinimumCase& c = GetParam();
    const Fn f(c.fn);
    BrentsMethod solver(SolutionOfNonlinearEquationsBase::MINIMUM);
    ASSERT_TRUE(solver.initializeBrackets(f, c.lower, c.upper, false, nullptr, false));
    // The search starts from the middle of the bracket.
    double x = 0.5 * (c.lower + c.upper);
    const double minimum = solver.solveMinimum(f, &x, nullptr, true);
    EXPECT_NEAR(x, c.minimiser, kTolerance);
    EXPECT_NEAR(minimum, c.minimum, kTolerance);
    // The evaluation count must stay within maxIterations + 1.
    EXPECT_LE(solver.getNoEvaluations(), BrentsMethod::maxIterations + 1);
}

// "Kink" has no derivative at its minimum. "AtTheLowerEnd" is increasing, so the minimum is at the
// bracket end 1. "FarFromTheOrigin" needs 1e-6 accuracy at a magnitude of 1e6. The last case is
// undefined outside (-1, 1) but must still reach 0.
INSTANTIATE_TEST_SUITE_P(
    Functions, BrentsMethodMinimum,
    testing::Values(MinimumCase{"Parabola", [](double x) { return (x - 2.0) * (x - 2.0) + 1.0; }, 0.0, 5.0, 2.0, 1.0},
                    MinimumCase{"Kink", [](double x) { return std::fabs(x - 1.25); }, 0.0, 3.0, 1.25, 0.0},
                    MinimumCase{"Cosine", [](double x) { return std::cos(x); }, 2.0, 4.5, M_PI, -1.0},
                    MinimumCase{"AtTheLowerEnd", [](double x) { return x; }, 1.0, 3.0, 1.0, 1.0},
                    MinimumCase{"FarFromTheOrigin", [](double x) { return (x - 1.0e6 - 0.3) * (x - 1.0e6 - 0.3); },
                                1.0e6 - 10.0, 1.0e6 + 10.0, 1.0e6 + 0.3, 0.0},
                    MinimumCase{"UndefinedOutsideAValley",
                                [](double x) { return std::fabs(x) < 1.0 ? x * x : UNDEF_DOUBLE; }, -3.0, 4.0, 0.0,
                                0.0}),
    [](const testing::TestParamInfo<MinimumCase>& info) { return info.param.name; });

TEST(BrentsMethod, ParabolicStepsConvergeFasterThanGoldenSections) {
    // Golden sections alone need about 45 evaluations to shrink [0, 10] to 1e-8; a smooth function lets
    // the parabolic steps finish in a handful.
    const Fn f([](double x) { return std::exp(x - 3.0) - x; });  // minimum at x = 3
    BrentsMethod solver;
    ASSERT_TRUE(solver.initializeBrackets(f, 0.0, 10.0, false, nullptr, false));
    double x = 0.0;
    solver.solveMinimum(f, &x, nullptr, false);
    EXPECT_NEAR(x, 3.0, 1e-6);
    // Fewer than 20 evaluations, against the roughly 45 that golden sections would need.
    EXPECT_LT(solver.getNoEvaluations(), 20);
}

TEST(BrentsMethod, RefusesBadBrackets) {
    const Fn f([](double x) { return x * x; });
    BrentsMethod solver;
    std::vector<double> points;
    // Brackets of zero width or with an undefined or NaN end are refused.
    EXPECT_FALSE(solver.initializeBrackets(f, 2.0, 2.0, false, nullptr, false));  // zero width
    EXPECT_FALSE(solver.initializeBrackets(f, UNDEF_DOUBLE, 2.0, false, nullptr, false));
    EXPECT_FALSE(solver.initializeBrackets(f, NAN, 2.0, false, nullptr, false));
    const Fn undefinedEnd([](double x) { return x > 1.0 ? UNDEF_DOUBLE : x; });
    // With the last argument true, an end where the function is undefined (f(2)) makes the bracket
    // fail.
    EXPECT_FALSE(solver.initializeBrackets(undefinedEnd, 0.0, 2.0, false, nullptr, true));
    // After these failures the solver holds no bracket.
    EXPECT_FALSE(solver.hasBrackets());
    double x = 7.0;
    // Without a bracket, solveMinimum returns UNDEF_DOUBLE and leaves x at 7.
    EXPECT_EQ(solver.solveMinimum(f, &x, nullptr, true), UNDEF_DOUBLE);
    EXPECT_EQ(x, 7.0);

    // Ends in either order; the list receives them.
    ASSERT_TRUE(solver.initializeBrackets(f, 3.0, -1.0, false, &points, false));
    // The ends come back in ascending order even though they were given as 3, -1.
    EXPECT_EQ(points, (std::vector<double>{-1.0, 3.0}));
    EXPECT_NEAR(solver.solveMinimum(f, &x, &points, false), 0.0, 1e-12);
    EXPECT_NEAR(x, 0.0, 1e-6);
    // After solving, the list holds two points that enclose the found x.
    ASSERT_EQ(points.size(), 2u);
    EXPECT_LE(points[0], x);
    EXPECT_GE(points[1], x);

    const Fn nowhere([](double) { return UNDEF_DOUBLE; });
    // With the last argument false, the bracket is accepted although the function is undefined
    // everywhere, so the failure only shows when solving.
    ASSERT_TRUE(solver.initializeBrackets(nowhere, 0.0, 1.0, false, nullptr, false));
    x = 7.0;
    EXPECT_EQ(solver.solveMinimum(nowhere, &x, nullptr, false), UNDEF_DOUBLE);
    EXPECT_EQ(x, 7.0);
}

}  // namespace
