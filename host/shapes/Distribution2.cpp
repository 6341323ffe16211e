/*
 * Maps values to normal scores and back through a piecewise-linear cumulative distribution held as
 * points (x, p). transform reads F by a search on x in getProbability and feeds the clamped
 * probability to normalQuantile; backTransform goes the other way through normalCdf and
 * valueAtProbability, which searches on p with lowerBoundFrom, using p itself as the guess of the
 * position. backTransformDeltaAt reuses that search to find the segment whose slope carries a
 * spread into value space.
 */
#include "host/shapes/Distribution2.h"

#include <algorithm>
#include <cmath>
#include <numbers>

IMPLEMENT_DYNAMIC(Distribution2, Function2)
CELLORIA_IDENTITY_ID(Distribution2, "Distribution2")

namespace {

// Probabilities are held this far from 0 and 1, so every value has a finite score.
constexpr double probabilityMargin = 1e-10;

// The first point whose key is at or after `value` (as std::lower_bound; keys non-decreasing), searched
// outward from a guessed index and then by bisection inside the bracket found. A good guess, as the
// probability of an empirical distribution gives, touches only a few points of a large distribution.
template <class Key>
size_t lowerBoundFrom(const std::vector<Vertex2>& points, double value, double guessFraction, Key key) {
    // Callers pass a non-empty list; n - 1 scales the fraction to an index, so fraction 0.5 over
    // 11 points guesses index 5.
    const size_t n = points.size();
    const double g = std::clamp(guessFraction, 0.0, 1.0) * static_cast<double>(n - 1);
    size_t guess = std::isfinite(g) ? static_cast<size_t>(g) : 0;
    if (guess >= n) guess = n - 1;
    size_t lo = 0, hi = n;  // the answer lies in [lo, hi]
    // At or after value at the guess, the answer is at or before it, so steps of 1, 2, 4, ... go
    // back until a point below value bounds it from below. Example with p of 0, 0.1, ..., 1.0 and
    // value 0.32: guess 5 (0.5) gives hi 5, probe 4 (0.4) gives hi 4, probe 2 (0.2) gives lo 3,
    // and the bisection ends at 4.
    if (key(points[guess]) >= value) {
        hi = guess;
        for (size_t step = 1;; step *= 2) {
            if (hi < step) break;
            const size_t probe = hi - step;
            if (key(points[probe]) < value) {
                lo = probe + 1;
                break;
            }
            hi = probe;
        }
    } else {
        // Below value at the guess, the answer lies after it, so growing steps go forward until a
        // point at or after value is found; running off the end leaves hi at n, meaning no point
        // reaches value.
        lo = guess + 1;
        for (size_t step = 1;; step *= 2) {
            const size_t probe = lo + step - 1;
            if (probe >= n) break;
            if (key(points[probe]) >= value) {
                hi = probe;
                break;
            }
            lo = probe + 1;
        }
    }
    // Ordinary bisection inside [lo, hi], a bracket no wider than the last step taken above.
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (key(points[mid]) < value)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Probabilities are the y of the points; findProbability guesses fraction p because, for points
// spread evenly in probability, the point of probability p sits near fraction p of the list.
double keyP(const Vertex2& p) { return p.y; }

// The first point of probability at or after p.
size_t findProbability(const std::vector<Vertex2>& points, double p) { return lowerBoundFrom(points, p, p, keyP); }

}  // namespace

shared::Ptr<Distribution2> Distribution2::duplicate(const Shared* object) {
    return shared::duplicateAs<Distribution2>(object);
}

// erfc of the negated argument keeps precision far in the lower tail, where 1 + erf would lose it
// to cancellation.
double Distribution2::normalCdf(double y) { return 0.5 * std::erfc(-y / std::numbers::sqrt2); }

double Distribution2::normalDensity(double y) { return std::exp(-0.5 * y * y) / std::sqrt(2.0 * std::numbers::pi); }

double Distribution2::normalQuantile(double p) {
    // Written as negations so that a NaN also fails the test and gives -HUGE_VAL.
    if (!(p > 0.0)) return -HUGE_VAL;
    if (!(p < 1.0)) return HUGE_VAL;
    // Rational approximation (relative error below 1.2e-9), then one Halley step on the exact cdf.
    static constexpr double a[] = {-3.969683028665376e+01, 2.209460984245205e+02,  -2.759285104469687e+02,
                                   1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
    static constexpr double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                                   6.680131188771972e+01, -1.328068155288572e+01};
    static constexpr double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                                   -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
    static constexpr double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                                   3.754408661907416e+00};
    // Below low and above 1 - low the tail form in q = sqrt(-2 ln p) is used; between them the
    // central form in p - 0.5.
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
        // log1p(-p) keeps ln(1 - p) accurate for p close to 1; the sign flip uses the symmetry of
        // the normal distribution about 0.
        const double q = std::sqrt(-2.0 * std::log1p(-p));
        y = -(((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1.0);
    }
    // e is the cdf error at y and u is e divided by the density at y; the return is Halley's
    // correction y - u / (1 + y u / 2), which moves the approximation toward the exact inverse.
    const double e = normalCdf(y) - p;
    const double u = e * std::sqrt(2.0 * std::numbers::pi) * std::exp(0.5 * y * y);
    return y - u / (1.0 + 0.5 * y * u);
}

double Distribution2::getProbability(double x) const {
    if (!isDef(x) || points_.size() < 2) return UNDEF_DOUBLE;
    const double x0 = points_.front().x;
    const double x1 = points_.back().x;
    // Outside the points F is exactly 0 or 1 here; transform adds the margin.
    if (x < x0) return 0.0;
    if (x > x1) return 1.0;
    const size_t first = static_cast<size_t>(
        std::lower_bound(points_.begin(), points_.end(), x, [](const Vertex2& p, double v) { return p.x < v; }) -
        points_.begin());
    if (first == points_.size()) return UNDEF_DOUBLE;  // damaged points
    // Example with points (1, 0), (2, 0.4), (2, 0.6), (3, 1): x = 2 gives the middle of 0.4 and
    // 0.6, that is 0.5.
    if (points_[first].x == x) {                       // x held by one or more points
        size_t last = first;
        while (last + 1 < points_.size() && points_[last + 1].x == x) ++last;
        return 0.5 * (points_[first].y + points_[last].y);
    }
    if (first == 0) return UNDEF_DOUBLE;
    const Vertex2& a = points_[first - 1];
    const Vertex2& b = points_[first];
    // Same points, x = 2.5: the search stops at (3, 1) and interpolates from (2, 0.6), giving 0.6
    // + 0.5 * 0.4 = 0.8.
    return a.y + (x - a.x) / (b.x - a.x) * (b.y - a.y);
}

double Distribution2::valueAtProbability(double p) const {
    const size_t at = findProbability(points_, p);
    // at 0 means the first point already has probability at or above p, so its x is the answer; at
    // size means no point reaches p, so the last x.
    if (at == 0) return points_.front().x;
    if (at == points_.size()) return points_.back().x;
    const Vertex2& a = points_[at - 1];
    const Vertex2& b = points_[at];  // a.y < p <= b.y
    // Because at is the first point of probability at or above p, a flat run of equal
    // probabilities resolves to its first x, the smallest value of that probability.
    return a.x + (p - a.y) / (b.y - a.y) * (b.x - a.x);
}

double Distribution2::transform(double x) const {
    const double p = getProbability(x);
    if (!isDef(p)) return UNDEF_DOUBLE;
    // Clamping keeps p away from 0 and 1, where normalQuantile would answer an infinite score.
    return normalQuantile(std::clamp(p, probabilityMargin, 1.0 - probabilityMargin));
}

double Distribution2::backTransform(double y) const {
    if (!isDef(y) || points_.size() < 2) return UNDEF_DOUBLE;
    const double x = valueAtProbability(normalCdf(y));
    return isDef(x) ? x : UNDEF_DOUBLE;
}

double Distribution2::backTransformDeltaAt(double delta, double y, double factor) const {
    if (!isDef(delta) || !isDef(y) || !isDef(factor) || points_.size() < 2) return UNDEF_DOUBLE;
    // The slope dx/dp of the segment holding G(y); beyond the ends, of the first or last rising segment.
    size_t at = findProbability(points_, normalCdf(y));
    // Clamping to 1 .. size - 1 makes at the end of a segment with a point before it; the two
    // loops then look forward, and failing that backward, for a segment whose p rises, since a
    // flat segment has no finite slope dx/dp.
    if (at == 0) at = 1;
    if (at == points_.size()) at = points_.size() - 1;
    while (at + 1 < points_.size() && !(points_[at].y > points_[at - 1].y)) ++at;
    while (at > 1 && !(points_[at].y > points_[at - 1].y)) --at;
    const Vertex2& a = points_[at - 1];
    const Vertex2& b = points_[at];
    if (!(b.y > a.y)) return UNDEF_DOUBLE;
    // Chain rule: dx/dy = dx/dp * dp/dy, the segment slope times the normal density at y. Example
    // with points (0, 0), (10, 0.5), (20, 1) and y = 0: G(0) = 0.5 finds point 1, slope 10 / 0.5 =
    // 20, density about 0.399, so delta 1 and factor 1 give about 7.98.
    const double result = delta * factor * normalDensity(y) * (b.x - a.x) / (b.y - a.y);
    return isDef(result) ? result : UNDEF_DOUBLE;
}
