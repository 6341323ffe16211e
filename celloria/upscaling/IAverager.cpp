/*
 * Keeps PowerAverager's running sums of w * v^p and w; getAverage returns (sum / weightSum)^(1/p),
 * or 0.0 before any value since the last clear.
 */
#include "celloria/upscaling/IAverager.h"

#include <cmath>

IAverager::~IAverager() = default;

void PowerAverager::clear() {
    sum_ = 0.0;
    weightSum_ = 0.0;
    empty_ = true;
}

void PowerAverager::addValue(double value, double weight) {
    sum_ += std::pow(value, exponent_) * weight;
    weightSum_ += weight;
    empty_ = false;
}

double PowerAverager::getAverage() const { return empty_ ? 0.0 : std::pow(sum_ / weightSum_, 1.0 / exponent_); }
