/*
 * Implements two interpolators on a shared base. Inverse-distance weighting is fed point by point
 * through start, add and calculate; simple kriging takes all its points in load and then answers
 * any target through interpolate. The base versions of load and interpolate give false and
 * undefined. The ByCheck wrappers turn any result that isDef rejects into UNDEF_DOUBLE and report
 * no variance for an undefined estimate.
 */
#include "host/geometry/Interpolator2.h"

#include <Eigen/Cholesky>
#include <Eigen/Core>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Squared distances below this count as one place: the target's own value, the full sill.
constexpr double COINCIDENT2 = 1e-20;
// A covariance matrix whose reciprocal condition estimate falls below this is refused as singular.
constexpr double MIN_RCOND = 1e-12;

bool isDefPoint(const Vertex3& p) { return isDef(p.x) && isDef(p.y) && isDef(p.z); }

double definedOrUndef(double value) { return isDef(value) ? value : UNDEF_DOUBLE; }

}  // namespace

// ---- Interpolator2 ----

double Interpolator2::calculateByCheck() const { return definedOrUndef(calculate()); }

bool Interpolator2::load(const Vertex3*, int, const float*) { return false; }

double Interpolator2::interpolateByCheck(const Vertex3& target, double* variance) const {
    double v = UNDEF_DOUBLE;
    const double estimate = definedOrUndef(interpolate(target, &v));
    if (variance) *variance = isDef(estimate) ? definedOrUndef(v) : UNDEF_DOUBLE;
    return estimate;
}

double Interpolator2::interpolate(const Vertex3&, double* variance) const {
    if (variance) *variance = UNDEF_DOUBLE;
    return UNDEF_DOUBLE;
}

// ---- InverseDistanceInterpolator2 ----

void InverseDistanceInterpolator2::start(const Vertex3& target) {
    target_ = target;
    // Call start before each target: it clears the sums left from the last one.
    weightSum_ = valueSum_ = coincidentSum_ = 0.0;
    coincident_ = 0;
}

void InverseDistanceInterpolator2::add(const Vertex3& point, float value) {
    if (!isDefPoint(target_) || !isDefPoint(point) || !isDef(value)) return;
    const Vertex3 d = point - target_;
    const double d2 = d.x * d.x + d.y * d.y + d.z * d.z;
    // A point at the target would weigh 1/0; such points are averaged on their own, and in
    // calculate they take precedence over all other points.
    if (d2 < COINCIDENT2) {
        coincidentSum_ += value;
        ++coincident_;
        return;
    }
    // The weight is the inverse squared distance; e.g. points at distance 1 and 2 weigh 1 and
    // 0.25.
    const double w = 1.0 / d2;
    weightSum_ += w;
    valueSum_ += w * value;
}

double InverseDistanceInterpolator2::calculate() const {
    if (coincident_ > 0) return coincidentSum_ / coincident_;
    // The negated comparison also catches a NaN sum; with no point added the result is undefined.
    if (!(weightSum_ > 0.0)) return UNDEF_DOUBLE;
    return valueSum_ / weightSum_;
}

// ---- SimpleKrigingInterpolator2 ----

struct SimpleKrigingInterpolator2::System {
    Eigen::LLT<Eigen::MatrixXd> factor;
};

SimpleKrigingInterpolator2::SimpleKrigingInterpolator2(const Model& model) : model_(model) {}

SimpleKrigingInterpolator2::~SimpleKrigingInterpolator2() = default;

double SimpleKrigingInterpolator2::getCovariance(const Vertex3& a, const Vertex3& b) const {
    const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    // Coincident points get the full sill, so the nugget only shows at zero lag, on the matrix
    // diagonal.
    if (dx * dx + dy * dy + dz * dz < COINCIDENT2) return model_.sill;
    const double azimuth = model_.azimuth * std::numbers::pi / 180.0;
    // The azimuth is in degrees clockwise from the y axis; e.g. 90 gives along = dx and across =
    // -dy.
    const double along = dx * std::sin(azimuth) + dy * std::cos(azimuth);
    const double across = dx * std::cos(azimuth) - dy * std::sin(azimuth);
    // A component over a range that is not positive lies beyond it (any distance there is "far").
    const auto reduced = [](double length, double range) {
        if (length == 0.0) return 0.0;
        return range > 0.0 ? length / range : std::numeric_limits<double>::infinity();
    };
    const double u = reduced(along, model_.rangeMajor);
    const double v = reduced(across, model_.rangeMinor);
    // A vertical range that is not positive ignores dz, unlike the lateral ranges, which push any
    // nonzero offset to infinity.
    const double w = model_.rangeVertical > 0.0 ? dz / model_.rangeVertical : 0.0;
    const double r = std::sqrt(u * u + v * v + w * w);
    double correlation = 0.0;  // 1 - g(r)
    // Type 2 is exponential, 3 Gaussian and any other code spherical. At r = 1 the first two fall
    // to about 5% and the spherical to 0; the spherical gives 0.3125 at r = 0.5.
    switch (model_.type) {
    case 2: correlation = std::exp(-3.0 * r); break;
    case 3: correlation = std::exp(-3.0 * r * r); break;
    default: correlation = r < 1.0 ? 1.0 - r * (1.5 - 0.5 * r * r) : 0.0; break;
    }
    return (model_.sill - model_.nugget) * correlation;
}

bool SimpleKrigingInterpolator2::load(const Vertex3* points, int count, const float* values) {
    // Old data is dropped first, so a failed load leaves no system and interpolate answers
    // undefined.
    system_.reset();
    points_.clear();
    residuals_.clear();
    if (!points || !values || count <= 0) return false;
    double sum = 0.0;
    for (int n = 0; n < count; ++n) {
        if (!isDefPoint(points[n]) || !isDef(values[n])) return false;
        sum += values[n];
    }
    // Simple kriging about the data mean: the system weighs residuals, and interpolate adds the
    // mean back.
    const double mean = sum / count;
    Eigen::MatrixXd c(count, count);
    for (int a = 0; a < count; ++a)
        for (int b = 0; b <= a; ++b) c(a, b) = c(b, a) = getCovariance(points[a], points[b]);
    auto system = std::make_unique<System>();
    system->factor.compute(c);
    // Refuses a failed Cholesky factor or a near-singular matrix, such as two points coinciding
    // within COINCIDENT2 with near-identical rows; the negated test also catches a NaN estimate.
    if (system->factor.info() != Eigen::Success || !(system->factor.rcond() >= MIN_RCOND)) return false;
    points_.assign(points, points + count);
    residuals_.resize(static_cast<size_t>(count));
    for (int n = 0; n < count; ++n) residuals_[static_cast<size_t>(n)] = values[n] - mean;
    mean_ = mean;
    system_ = std::move(system);
    return true;
}

double SimpleKrigingInterpolator2::calculate() const { return UNDEF_DOUBLE; }

double SimpleKrigingInterpolator2::interpolate(const Vertex3& target, double* variance) const {
    if (variance) *variance = UNDEF_DOUBLE;
    if (!system_ || !isDefPoint(target)) return UNDEF_DOUBLE;
    const Eigen::Index n = static_cast<Eigen::Index>(points_.size());
    Eigen::VectorXd rhs(n);
    for (Eigen::Index i = 0; i < n; ++i) rhs(i) = getCovariance(points_[static_cast<size_t>(i)], target);
    // The weights solve C w = c0, where c0 holds the covariances from each data point to the
    // target.
    const Eigen::VectorXd weights = system_->factor.solve(rhs);
    double estimate = mean_;
    for (Eigen::Index i = 0; i < n; ++i) estimate += weights(i) * residuals_[static_cast<size_t>(i)];
    // The variance is sill minus w·c0, clamped at 0 against rounding; at a data point, w selects
    // that point alone and the variance is 0.
    if (variance) *variance = std::max(0.0, model_.sill - weights.dot(rhs));
    return estimate;
}
