#include "host/shapes/Distribution2.h"

#include <algorithm>
#include <cmath>
#include <numbers>

IMPLEMENT_DYNAMIC(Distribution2, Function2)
CELLORIA_IDENTITY_ID(Distribution2, "Distribution2")

namespace {

// Probabilities are held this far from 0 and 1, so every value has a finite score.
constexpr double probabilityMargin = 1e-10;

}  // namespace

shared::Ptr<Distribution2> Distribution2::duplicate(const Shared* object) {
    return shared::duplicateAs<Distribution2>(object);
}

double Distribution2::normalCdf(double y) { return 0.5 * std::erfc(-y / std::numbers::sqrt2); }

double Distribution2::normalDensity(double y) { return std::exp(-0.5 * y * y) / std::sqrt(2.0 * std::numbers::pi); }

double Distribution2::normalQuantile(double p) {
    if (!(p > 0.0)) return -HUGE_VAL;
    if (!(p < 1.0)) return HUGE_VAL;
    // Rational approximation (relative error below 1.2e-9), then one Halley step on the exact cdf.
    static constexpr double a[] = {-3.969683028665376e+01, 2.209460984245205e+02, -2.759285104469687e+02,
                                   1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
    static constexpr double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                                   6.680131188771972e+01,  -1.328068155288572e+01};
    static constexpr double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                                   -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
    static constexpr double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                                   3.754408661907416e+00};
    constexpr double low = 0.02425;
    double y;
    if (p < low) {
        const double q = std::sqrt(-2.0 * std::log(p));
        y = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1.0);
    } else if (p <= 1.0 - low) {
        const double q = p - 0.5;
        const double r = q * q;
        y = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
            (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1.0);
    } else {
        const double q = std::sqrt(-2.0 * std::log1p(-p));
        y = -(((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1.0);
    }
    const double e = normalCdf(y) - p;
    const double u = e * std::sqrt(2.0 * std::numbers::pi) * std::exp(0.5 * y * y);
    return y - u / (1.0 + 0.5 * y * u);
}

double Distribution2::getProbability(double x) const {
    if (!isDef(x) || points_.size() < 2) return UNDEF_DOUBLE;
    if (x < points_.front().x) return 0.0;
    if (x > points_.back().x) return 1.0;
    const auto first = std::lower_bound(points_.begin(), points_.end(), x,
                                        [](const Vertex2& p, double value) { return p.x < value; });
    const auto past = std::upper_bound(first, points_.end(), x,
                                       [](double value, const Vertex2& p) { return value < p.x; });
    if (first != past) return 0.5 * (first->y + (past - 1)->y);   // x held by one or more points
    if (first == points_.begin() || first == points_.end()) return UNDEF_DOUBLE;   // damaged points
    const Vertex2& a = *(first - 1);
    const Vertex2& b = *first;
    return a.y + (x - a.x) / (b.x - a.x) * (b.y - a.y);
}

double Distribution2::valueAtProbability(double p) const {
    const auto at = std::lower_bound(points_.begin(), points_.end(), p,
                                     [](const Vertex2& point, double value) { return point.y < value; });
    if (at == points_.begin()) return points_.front().x;
    if (at == points_.end()) return points_.back().x;
    const Vertex2& a = *(at - 1);
    const Vertex2& b = *at;   // a.y < p <= b.y
    return a.x + (p - a.y) / (b.y - a.y) * (b.x - a.x);
}

double Distribution2::transform(double x) const {
    const double p = getProbability(x);
    if (!isDef(p)) return UNDEF_DOUBLE;
    return normalQuantile(std::clamp(p, probabilityMargin, 1.0 - probabilityMargin));
}

double Distribution2::backTransform(double y) const {
    if (!isDef(y) || points_.size() < 2) return UNDEF_DOUBLE;
    const double x = valueAtProbability(normalCdf(y));
    return isDef(x) ? x : UNDEF_DOUBLE;
}

double Distribution2::backTransformDeltaAt(double delta, double y, double factor) const {
    if (!isDef(delta) || !isDef(y) || !isDef(factor) || points_.size() < 2) return UNDEF_DOUBLE;
    const double p = normalCdf(y);
    auto at = std::lower_bound(points_.begin(), points_.end(), p,
                               [](const Vertex2& point, double value) { return point.y < value; });
    // The slope dx/dp of the segment holding p; beyond the ends, of the first or last rising segment.
    if (at == points_.begin()) at = std::upper_bound(points_.begin(), points_.end(), points_.front().y,
                                                     [](double value, const Vertex2& point) { return value < point.y; });
    if (at == points_.end()) {
        at = points_.end() - 1;
        while (at != points_.begin() && (at - 1)->y >= at->y) --at;
    }
    if (at == points_.begin() || at == points_.end()) return UNDEF_DOUBLE;
    const Vertex2& a = *(at - 1);
    const Vertex2& b = *at;
    if (!(b.y > a.y)) return UNDEF_DOUBLE;
    const double result = delta * factor * normalDensity(y) * (b.x - a.x) / (b.y - a.y);
    return isDef(result) ? result : UNDEF_DOUBLE;
}
