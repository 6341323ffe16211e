/*
 * Sets up the bracket for the solver base and minimises with Brent's method. initializeBrackets
 * must succeed first: it stores an ordered interval of positive width and sets hasBrackets_, which
 * solveMinimum requires. solveMinimum shrinks [a, b] around the best point. It keeps the three
 * lowest values seen for a parabolic step and falls back to golden-section steps.
 */
#include "host/math/BrentsMethod.h"

#include <cmath>
#include <limits>
#include <utility>

#include "host/math/Undef.h"

bool SolutionOfNonlinearEquationsBase::initializeBrackets(const IFunction2& function, double lower, double upper,
                                                          bool /*expand*/, std::vector<double>* points,
                                                          bool checkValues) {
    // The flag is cleared first, so any failed call leaves the solver without a bracket, even
    // after an earlier success.
    hasBrackets_ = false;
    if (!isDef(lower) || !isDef(upper)) return false;
    // Reversed ends are accepted: (3, 1) becomes [1, 3]. Equal ends fail the width test. The
    // expand flag is not used.
    if (lower > upper) std::swap(lower, upper);
    if (!(upper - lower > 0.0)) return false;
    if (checkValues && (!isDef(function.getValue(lower)) || !isDef(function.getValue(upper)))) return false;
    lower_ = lower;
    upper_ = upper;
    hasBrackets_ = true;
    if (points) *points = std::vector<double>{lower, upper};
    return true;
}

double BrentsMethod::solveMinimum(const IFunction2& function, double* x, std::vector<double>* points, bool useStart) {
    evaluations_ = 0;
    if (!x || !hasBrackets_ || type_ != MINIMUM) return UNDEF_DOUBLE;
    constexpr double golden = 0.3819660112501051;  // (3 - sqrt(5)) / 2
    const auto f = [&](double at) {
        ++evaluations_;
        const double v = function.getValue(at);
        // Because undefined points become +infinity, they lose every comparison and the search
        // moves away from them.
        return isDef(v) ? v : std::numeric_limits<double>::infinity();
    };

    double a = lower_, b = upper_;
    // A start exactly on a bracket end is refused. Without a start, [0, 10] begins at 3.82.
    double best = (useStart && *x > a && *x < b) ? *x : a + golden * (b - a);
    double second = best, third = best;  // w and v: the second and third best points
    double fBest = f(best);
    double fSecond = fBest, fThird = fBest;
    double step = 0.0, previousStep = 0.0;  // d and e

    for (int iteration = 0; iteration < maxIterations; ++iteration) {
        const double middle = 0.5 * (a + b);
        const double tol1 = relativeTolerance * std::fabs(best) + absoluteTolerance;
        const double tol2 = 2.0 * tol1;
        // For a bracket of width L, best must lie within 2·tol1 − L/2 of the midpoint. That is
        // possible only once L ≤ 4·tol1.
        if (std::fabs(best - middle) <= tol2 - 0.5 * (b - a)) break;

        bool parabolic = false;
        if (std::fabs(previousStep) > tol1) {
            // Parabola through the three best points.
            double r = (best - second) * (fBest - fThird);
            double q = (best - third) * (fBest - fSecond);
            double p = (best - third) * q - (best - second) * r;
            q = 2.0 * (q - r);
            if (q > 0.0) p = -p;
            q = std::fabs(q);
            const double older = previousStep;
            // The parabola's vertex is used only if it lies strictly inside the bracket and the
            // step is shorter than half the step before last.
            if (std::isfinite(p) && std::isfinite(q) && std::fabs(p) < std::fabs(0.5 * q * older) &&
                p > q * (a - best) && p < q * (b - best)) {
                previousStep = step;
                step = p / q;
                const double u = best + step;
                // A trial point within tol2 of a bracket end is replaced by a step of tol1 toward
                // the midpoint.
                if (u - a < tol2 || b - u < tol2) step = middle > best ? tol1 : -tol1;
                parabolic = true;
            }
        }
        if (!parabolic) {
            // The golden-section step goes into the larger part of the bracket: best = 2 in [0,
            // 10] steps 0.382 × 8 ≈ 3.06 toward 10.
            previousStep = best >= middle ? a - best : b - best;
            step = golden * previousStep;
        }
        // Steps shorter than tol1 are lengthened to tol1, so each evaluation differs measurably
        // from best.
        const double u = std::fabs(step) >= tol1 ? best + step : best + (step > 0.0 ? tol1 : -tol1);
        const double fu = f(u);
        if (fu <= fBest) {
            (u >= best ? a : b) = best;
            third = second;
            fThird = fSecond;
            second = best;
            fSecond = fBest;
            best = u;
            fBest = fu;
        } else {
            (u < best ? a : b) = u;
            // The trial point replaces second or third when it is lower, or while those still
            // equal best from the start.
            if (fu <= fSecond || second == best) {
                third = second;
                fThird = fSecond;
                second = u;
                fSecond = fu;
            } else if (fu <= fThird || third == best || third == second) {
                third = u;
                fThird = fu;
            }
        }
    }
    if (points) *points = std::vector<double>{a, b};
    // fBest stays infinite only when every evaluated point was undefined. *x then keeps its value.
    if (!std::isfinite(fBest)) return UNDEF_DOUBLE;
    *x = best;
    return fBest;
}
