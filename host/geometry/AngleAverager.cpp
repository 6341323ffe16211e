#include "host/geometry/AngleAverager.h"

#include <cmath>

void AngleAverager::addValue(const Angle& angle, double weight) {
    if (!angle.isDef() || !std::isfinite(angle.getRadians()) || !std::isfinite(weight) || weight <= 0.0) return;
    sumSin_ += weight * std::sin(angle.getRadians());
    sumCos_ += weight * std::cos(angle.getRadians());
    sumWeights_ += weight;
    ++count_;
}

double AngleAverager::getAverage() const {
    // A resultant this short against the summed weights is cancellation noise, not a direction.
    const double length = std::hypot(sumSin_, sumCos_);
    if (count_ == 0 || !(length > 1e-12 * sumWeights_)) return UNDEF_FLOAT;
    double degrees = Angle::radToDeg(std::atan2(sumSin_, sumCos_));
    if (degrees < 0.0) degrees += 360.0;
    return degrees >= 360.0 ? 0.0 : degrees;
}
