#include "celloria/facies/RandomDrift.h"

#include "celloria/facies/DistValue.h"
#include "host/grid2d/UncertaintyInfo.h"
#include "host/math/StatsLib.h"
#include "host/math/Undef.h"
#include "host/shapes/Function2.h"
#include "host/shapes/Surface.h"
#include "host/util/Color.h"

#include <algorithm>
#include <cmath>

RandomDrift::RandomDrift(const RandomDrift& other)
    : curve_(std::move(other.curve_)),
      curveIndex_(other.curveIndex_),
      curveSize_(other.curveSize_),
      exponent_(other.exponent_),
      surface_(other.surface_),
      hurst_(other.hurst_),
      value_(other.value_),
      drift_(other.drift_) {}

RandomDrift& RandomDrift::operator=(const RandomDrift& other) {
    if (this == &other) return *this;
    curve_ = std::move(other.curve_);
    curveIndex_ = other.curveIndex_;
    curveSize_ = other.curveSize_;
    exponent_ = other.exponent_;
    surface_ = other.surface_;
    hurst_ = other.hurst_;
    value_ = other.value_;
    drift_ = other.drift_;
    return *this;
}

void RandomDrift::setExponent(int exponent) {
    exponent_ = exponent;
    curveSize_ = static_cast<int>(std::pow(2.0, exponent) + 1.0);
    curve_.reset();
    curveIndex_ = -1;
}

bool RandomDrift::setValue(double value) {
    if (value == value_) return false;
    value_ = value;
    return true;
}

bool RandomDrift::setDrift(double drift) {
    if (drift == drift_) return false;
    drift_ = drift;
    return true;
}

bool RandomDrift::setHurst(double hurst) {
    if (hurst == hurst_) return false;
    hurst_ = hurst;
    return true;
}

void RandomDrift::initAbs(double value, double drift) {
    value_ = value;
    drift_ = drift;
    curveIndex_ = -1;
    curve_.reset();
}

void RandomDrift::initRel(double value, double fraction) { initAbs(value, value * fraction); }

void RandomDrift::initDist(double value, const DistValue& dist) {
    surface_ = dist.getSurface();
    const double fraction = dist.getDriftFraction().get();
    if (surface_)
        initAbs(1.0, fraction);
    else
        initRel(value, fraction);
}

void RandomDrift::initAngle(double value, const DistValue& dist, double scale) {
    surface_ = dist.getSurface();
    const double fraction = dist.getDriftFraction().get();
    if (surface_)
        initAbs(1.0, fraction);
    else
        initAbs(value, fraction * scale);
}

void RandomDrift::generate() const {
    const int n = curveSize_;
    float* curve = curve_.get();
    const float base = static_cast<float>(value_);
    if (n <= 2) {
        std::fill(curve, curve + std::max(n, 0), base);
        return;
    }
    std::fill(curve, curve + n, 0.0f);
    int length = n;
    int segments = 1;
    for (int level = 0; length > 2; ++level) {
        const double sigma = std::pow(2.0, -level * hurst_);
        for (int m = 0, s = 0; m < segments; ++m, s += length - 1) {
            const int e = s + length - 1;
            if (e >= n) break;
            const int mid = s + length / 2;
            curve[mid] =
                static_cast<float>((double(curve[s]) + curve[e]) / 2.0 + statsLib::getRandomNormal(0.0, sigma));
        }
        length = length / 2 + 1;
        segments *= 2;
    }
    const auto [lo, hi] = std::minmax_element(curve, curve + n);
    const double a = std::max(std::abs(double(*lo)), std::abs(double(*hi)));
    const double low = value_ - drift_, high = value_ + drift_;
    for (int i = 0; i < n; ++i)
        curve[i] = a > 0.0 && std::isfinite(a)
                       ? static_cast<float>((low + high) / 2.0 + curve[i] * (high - low) / (2.0 * a))
                       : base;
}

double RandomDrift::getRandom() const {
    if (drift_ == 0.0) return value_;
    ++curveIndex_;
    if (!curve_ || curveIndex_ >= curveSize_) {
        if (curveIndex_ >= curveSize_) curveIndex_ = 0;
        if (curveSize_ < 1) return value_;
        if (!curve_) curve_ = std::make_unique<float[]>(static_cast<size_t>(curveSize_));
        generate();
    }
    return curve_[static_cast<size_t>(curveIndex_)];
}

double RandomDrift::getRandom(int type) const {
    if (drift_ == 0.0) return value_;
    switch (type) {
    case 1: return value_ + drift_ / 2.0;
    case 2: return value_ - drift_ / 2.0;
    case 3: return value_ + drift_;
    case 4: return value_ - drift_;
    case 5: return value_;
    default: return getRandom();
    }
}

double RandomDrift::getRandom(int type, const Vertex2& position) const {
    if (!surface_) return getRandom(type);
    double s = UNDEF_DOUBLE;
    if (isDef(position.x) || isDef(position.y)) {
        s = surface_->interpolateClosest(position, true, nullptr, nullptr);
    } else {
        const Window3 box = surface_->getLimit();
        if (isDef(box.lo.z) && isDef(box.hi.z)) s = (box.lo.z + box.hi.z) / 2.0;
    }
    if (!isDef(s)) return UNDEF_DOUBLE;
    return getRandom(type) * s;
}

void RandomDrift::testMe() {
    RandomDrift drift;
    drift.initRel(1000.0, 0.1);
    const shared::Ptr<Function2> function = Function2::create();
    for (int i = 0; i < 150; ++i) function->addPoint(i, drift.getRandom());
    function->setLinear();
    iconizer::iconize(function.get(), CString("Fractal curve"), Color::undef);
}
