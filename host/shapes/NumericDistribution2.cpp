/*
 * Builds the points of an empirical cumulative distribution (x ascending, probability from 0 to 1)
 * from samples or from a piecewise-linear density, or else stores the parameters of a truncated
 * normal whose transforms are worked out in closed form. Each init call first empties both forms
 * and fills points_ only at its end, so a failed call leaves nothing. The gaussian_.use flag picks
 * the path of the transform methods: set, they apply the Phi formulas here; unset, they defer to
 * Distribution2 over points_.
 */
#include "host/shapes/NumericDistribution2.h"

#include <algorithm>
#include <cmath>
#include <vector>

IMPLEMENT_DYNAMIC(NumericDistribution2, Distribution2)
CELLORIA_IDENTITY_ID(NumericDistribution2, "NumericDistribution2")

namespace {

// Each segment of a density function is sampled this many times when it is integrated, so the
// piecewise-linear distribution follows the exact (quadratic) one closely.
constexpr int densitySubdivisions = 16;

// Probabilities are held this far from 0 and 1, as the points-based transforms hold them.
constexpr double scoreProbabilityMargin = 1e-10;

// A number here: the largest double is a valid (open) tail end.
bool isNumber(double v) { return std::isfinite(v); }

}  // namespace

shared::Ptr<NumericDistribution2> NumericDistribution2::create() {
    return shared::Ptr<NumericDistribution2>(new NumericDistribution2());
}

shared::Ptr<NumericDistribution2> NumericDistribution2::duplicate(const Shared* object) {
    return shared::duplicateAs<NumericDistribution2>(object);
}

bool NumericDistribution2::initGeneral(const double* values, int count, bool sorted, double lo, double hi,
                                       bool skipUndefined, bool despike, bool requireTails, int maxPoints) {
    points_.clear();
    gaussian_ = TruncGaussian();
    if (count < 0 || (count > 0 && !values)) return false;
    std::vector<double> data;
    data.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // An undefined sample is either dropped or fails the whole call; when every sample is
        // dropped, the empty check below fails.
        if (isDef(values[i]))
            data.push_back(values[i]);
        else if (!skipUndefined)
            return false;
    }
    if (data.empty()) return false;
    // A wrong sorted flag costs a sort rather than giving a wrong distribution, because the order
    // is checked before the sort is skipped.
    if (!sorted || !std::is_sorted(data.begin(), data.end())) std::sort(data.begin(), data.end());

    const double first = data.front();
    const double last = data.back();
    // An undefined end, or one inside the data, moves to the extreme sample unless requireTails
    // rejects a defined one; e.g. lo 5 with smallest sample 3 fails with requireTails, else lo
    // becomes 3.
    if (!isDef(lo) || lo > first) {
        if (isDef(lo) && requireTails) return false;
        lo = first;
    }
    if (!isDef(hi) || hi < last) {
        if (isDef(hi) && requireTails) return false;
        hi = last;
    }

    const double n = static_cast<double>(data.size());
    std::vector<Vertex2> samples;
    for (size_t a = 0; a < data.size();) {
        size_t b = a + 1;
        while (b < data.size() && data[b] == data[a]) ++b;
        // Each run of equal values spans ranks a to b - 1. With data 1, 2, 2, 3 (n 4) the run of 2
        // has a 1 and b 3: despike gives the single point (2, 0.5), else the vertical step (2,
        // 0.375) to (2, 0.625); a lone value gets (i + 0.5) / n from both branches.
        if (despike || b - a == 1) {
            samples.emplace_back(data[a], 0.5 * static_cast<double>(a + b) / n);
        } else {
            samples.emplace_back(data[a], (static_cast<double>(a) + 0.5) / n);
            samples.emplace_back(data[a], (static_cast<double>(b - 1) + 0.5) / n);
        }
        a = b;
    }
    if (maxPoints > 0 && samples.size() > static_cast<size_t>(maxPoints)) {
        std::vector<Vertex2> thinned;
        const size_t m = static_cast<size_t>(maxPoints);
        if (m == 1) {
            thinned.push_back(samples[samples.size() / 2]);
        } else {
            // The first and last sample are kept, with evenly spread ranks between them; e.g. 10
            // samples thinned to 4 keep indices 0, 3, 6 and 9.
            for (size_t i = 0; i < m; ++i) thinned.push_back(samples[i * (samples.size() - 1) / (m - 1)]);
        }
        samples.swap(thinned);
    }

    points_.reserve(samples.size() + 2);
    // Without a tail, lo equals the first sample, so the first segment is vertical from
    // probability 0.
    points_.emplace_back(lo, 0.0);
    points_.insert(points_.end(), samples.begin(), samples.end());
    points_.emplace_back(hi, 1.0);
    return true;
}

bool NumericDistribution2::initFromDistributionFunction(const Function2* density) {
    points_.clear();
    gaussian_ = TruncGaussian();
    if (!density || density->getNoPoints() < 2) return false;
    const std::vector<Vertex2>& f = density->getPoints();
    for (size_t i = 0; i < f.size(); ++i) {
        if (!isDef(f[i].x) || !isDef(f[i].y) || f[i].y < 0.0) return false;
        // Equal x values are allowed; the zero-width segment they form is skipped below.
        if (i > 0 && f[i].x < f[i - 1].x) return false;
    }

    // Cumulative mass at sub-points of every segment: for density y0 + (y1 - y0) t over x0 + (x1 - x0) t,
    // the mass up to t is (x1 - x0) (y0 t + (y1 - y0) t^2 / 2).
    std::vector<Vertex2> cumulative;
    double mass = 0.0;
    cumulative.emplace_back(f.front().x, 0.0);
    for (size_t i = 1; i < f.size(); ++i) {
        const Vertex2& a = f[i - 1];
        const Vertex2& b = f[i];
        const double width = b.x - a.x;
        if (width <= 0.0) continue;
        double before = 0.0;
        for (int s = 1; s <= densitySubdivisions; ++s) {
            const double t = static_cast<double>(s) / densitySubdivisions;
            const double upTo = width * (a.y * t + 0.5 * (b.y - a.y) * t * t);
            // Sub-points where the mass did not grow (zero density) are dropped, so x rises only
            // where mass rises; the segment's last sub-point is kept whatever its mass.
            if (upTo > before || s == densitySubdivisions) cumulative.emplace_back(a.x + width * t, mass + upTo);
            before = upTo;
        }
        mass += width * 0.5 * (a.y + b.y);
        // The segment end is reset to the trapezoid mass, which is the exact integral, so rounding
        // in the sub-point values does not carry into later segments; e.g. density 0 to 2 over x
        // 0..2 gives 2.
        cumulative.back().y = mass;
    }
    // An all-zero density gives mass 0 and fails; the negated test also rejects NaN.
    if (!(mass > 0.0) || !isDef(mass)) return false;
    // The min and the forced final 1 keep rounding in the division from pushing any probability
    // above 1 or leaving the top short of it.
    for (Vertex2& p : cumulative) p.y = std::min(1.0, p.y / mass);
    cumulative.back().y = 1.0;
    points_.swap(cumulative);
    return true;
}

bool NumericDistribution2::initTruncGaussian(double mean, double sd, double lo, double hi) {
    points_.clear();
    gaussian_ = TruncGaussian();
    // The ends and sd must be finite numbers, while the mean need only be defined.
    if (!isDef(mean) || !isNumber(sd) || !(sd > 0.0) || !isNumber(lo) || !isNumber(hi) || !(lo < hi)) return false;
    // (lo - mean) / sd may overflow to an infinity for the largest doubles: Phi of it is then exactly 0 or 1.
    const double pLo = normalCdf((lo - mean) / sd);
    const double pHi = normalCdf((hi - mean) / sd);
    // Both Phi values round to the same number when the interval lies far out in one tail.
    if (!(pHi > pLo)) return false;
    gaussian_ = TruncGaussian{true, mean, sd, lo, hi, pLo, pHi};
    return true;
}

double NumericDistribution2::gaussianScore(double x) const {
    const TruncGaussian& g = gaussian_;
    const double lowScore = normalQuantile(scoreProbabilityMargin);
    const double highScore = normalQuantile(1.0 - scoreProbabilityMargin);
    x = std::clamp(x, g.lo, g.hi);
    const double z = (x - g.mean) / g.sd;
    // Without truncation the formula reduces to the plain z, used directly and held inside the
    // same score range.
    if (g.pLo == 0.0 && g.pHi == 1.0) return std::clamp(z, lowScore, highScore);
    // Example: mean 0, sd 1, lo 0, hi the largest double: pLo 0.5, pHi 1; x 0 gives p 0, held at
    // the margin and so at lowScore.
    const double p = (normalCdf(z) - g.pLo) / (g.pHi - g.pLo);
    return normalQuantile(std::clamp(p, scoreProbabilityMargin, 1.0 - scoreProbabilityMargin));
}

double NumericDistribution2::transform(double x) const {
    if (!gaussian_.use) return Distribution2::transform(x);
    if (!isDef(x)) return UNDEF_DOUBLE;
    const double y = gaussianScore(x);
    return isDef(y) ? y : UNDEF_DOUBLE;
}

double NumericDistribution2::backTransform(double y) const {
    if (!gaussian_.use) return Distribution2::backTransform(y);
    if (!isDef(y)) return UNDEF_DOUBLE;
    const TruncGaussian& g = gaussian_;
    double x;
    // The inverse of gaussianScore: Phi(y) is spread over [pLo, pHi] and taken back through
    // Phi^-1, and the clamp keeps x inside [lo, hi].
    if (g.pLo == 0.0 && g.pHi == 1.0)
        x = g.mean + g.sd * y;
    else
        x = g.mean + g.sd * normalQuantile(g.pLo + normalCdf(y) * (g.pHi - g.pLo));
    x = std::clamp(x, g.lo, g.hi);
    return isDef(x) ? x : UNDEF_DOUBLE;
}

double NumericDistribution2::backTransformDeltaAt(double delta, double y, double factor) const {
    if (!gaussian_.use) return Distribution2::backTransformDeltaAt(delta, y, factor);
    if (!isDef(delta) || !isDef(y) || !isDef(factor)) return UNDEF_DOUBLE;
    const TruncGaussian& g = gaussian_;
    double slope = g.sd;
    if (!(g.pLo == 0.0 && g.pHi == 1.0)) {
        // x = mean + sd * Phi^-1(u), u = Phi(a) + Phi(y) (Phi(b) - Phi(a)): dx/dy = sd * (Phi(b) - Phi(a)) *
        // phi(y) / phi(Phi^-1(u)).
        const double z = normalQuantile(g.pLo + normalCdf(y) * (g.pHi - g.pLo));
        const double density = normalDensity(z);
        // A zero density at the quantile (u at 0 or 1) would divide by zero, so the slope is
        // undefined there.
        if (!(density > 0.0)) return UNDEF_DOUBLE;
        slope = g.sd * (g.pHi - g.pLo) * normalDensity(y) / density;
    }
    const double result = delta * factor * slope;
    return isDef(result) ? result : UNDEF_DOUBLE;
}
