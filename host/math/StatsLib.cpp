/*
 * Normal quantile and CDF, and normal, truncated-normal and triangular draws. Each draw first
 * returns a scripted value if one waits, then pushes at most one uniform from rnd::getUnitDraw
 * through an inverse CDF, so seeding and key scopes carry over unchanged.
 */
#include "host/math/StatsLib.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <numbers>

#include "host/math/Random.h"
#include "host/math/Undef.h"

namespace {

// Standard normal quantile by P. J. Acklam's rational approximation (relative error below 1.2e-9).
double approximateQuantile(double p) {
    static const double a[] = {-3.969683028665376e+01, 2.209460984245205e+02,  -2.759285104469687e+02,
                               1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
    static const double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                               6.680131188771972e+01, -1.328068155288572e+01};
    static const double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                               -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
    static const double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                               3.754408661907416e+00};
    const double low = 0.02425;
    // Tails below 0.02425 and above 1 - 0.02425 use q = sqrt(-2 ln p), the upper one mirrored with
    // log1p(-p) to keep precision near 1; the middle uses a ratio of polynomials in r = (p -
    // 0.5)².
    if (p < low) {
        const double q = std::sqrt(-2.0 * std::log(p));
        return (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
               ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1.0);
    }
    if (p > 1.0 - low) {
        const double q = std::sqrt(-2.0 * std::log1p(-p));
        return -(((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
               ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1.0);
    }
    const double q = p - 0.5;
    const double r = q * q;
    return (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
           (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1.0);
}

}  // namespace

double statsLib::getInvCumNormal(double p, double mean, double std) {
    // A standard deviation of 0 passes and gives the mean.
    if (!(p > 0.0 && p < 1.0) || !std::isfinite(mean) || !std::isfinite(std) || std < 0.0) return UNDEF_DOUBLE;
    // Exact at the median: skips the refinement and its rounding.
    if (p == 0.5) return mean;
    double x = approximateQuantile(p);
    // One Halley step on Phi(x) - p, with Phi from erfc for accuracy in both tails.
    const double e = 0.5 * std::erfc(-x / std::sqrt(2.0)) - p;
    const double u = e * std::sqrt(2.0 * std::numbers::pi) * std::exp(0.5 * x * x);
    x = x - u / (1.0 + 0.5 * x * u);
    return mean + std * x;
}

double statsLib::getCumNormal(double x, double mean, double std) {
    if (!std::isfinite(x) || !std::isfinite(mean) || !(std > 0.0) || !std::isfinite(std)) return UNDEF_DOUBLE;
    // The erfc form keeps precision in the lower tail, where 1 + erf would cancel.
    return 0.5 * std::erfc(-(x - mean) / (std * std::sqrt(2.0)));
}

namespace {

// A uniform draw in the open interval (0, 1): the 53-bit draw moved by half a step off 0.
double openUnitDraw() { return rnd::getUnitDraw() + 0x1.0p-54; }

}  // namespace

double statsLib::getRandomNormal(double mean, double std) {
    double scripted = 0.0;
    if (rnd::takeScriptedDraw(scripted)) return scripted;
    if (!std::isfinite(mean) || !std::isfinite(std)) return UNDEF_DOUBLE;
    if (!(std > 0.0)) return mean;
    return getInvCumNormal(openUnitDraw(), mean, std);
}

double statsLib::getRandomNormal(double mean, double std, double min, double max) {
    double scripted = 0.0;
    if (rnd::takeScriptedDraw(scripted)) return scripted;
    if (!std::isfinite(mean) || !std::isfinite(std) || std::isnan(min) || std::isnan(max)) return UNDEF_DOUBLE;
    if (max < min) std::swap(min, max);
    if (!(std > 0.0)) return std::clamp(mean, min, max);
    // getCumNormal rejects infinities, so an open side is given probability 0 or 1 directly.
    const double pLo = std::isinf(min) ? 0.0 : getCumNormal(min, mean, std);
    const double pHi = std::isinf(max) ? 1.0 : getCumNormal(max, mean, std);
    // p lies between the two CDF values: mean 0, std 1, bounds [0, inf) give pLo 0.5 and pHi 1; u
    // = 0.5 gives p 0.75, x about 0.674.
    const double p = pLo + (pHi - pLo) * openUnitDraw();
    // With both bounds far in one tail p can round to 0 or 1, where the quantile is undefined; the
    // bound is returned instead.
    if (!(p > 0.0)) return min;
    if (!(p < 1.0)) return max;
    const double x = getInvCumNormal(p, mean, std);
    // The clamp keeps a quantile just outside a bound, from rounding, inside [min, max].
    return isDef(x) ? std::clamp(x, min, max) : std::clamp(mean, min, max);
}

double statsLib::getRandomTriangular(double min, double mode, double max) {
    double scripted = 0.0;
    if (rnd::takeScriptedDraw(scripted)) return scripted;
    if (!std::isfinite(min) || !std::isfinite(mode) || !std::isfinite(max)) return UNDEF_DOUBLE;
    if (max < min) std::swap(min, max);
    mode = std::clamp(mode, min, max);
    const double span = max - min;
    if (!(span > 0.0)) return min;
    const double u = rnd::getUnitDraw();
    // split is the CDF at the mode: min 0, mode 1, max 4 give 0.25; u = 0.1 gives sqrt(0.1·4·1) =
    // 0.632, u = 0.5 gives 4 - sqrt(0.5·4·3) = 1.551.
    const double split = (mode - min) / span;
    const double x =
        u < split ? min + std::sqrt(u * span * (mode - min)) : max - std::sqrt((1.0 - u) * span * (max - mode));
    return std::clamp(x, min, max);
}
