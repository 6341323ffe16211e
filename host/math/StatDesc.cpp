/*
 * Gathers a StatDesc by offer and derives mean, variance and deviation from its running sums.
 * reset and init both rebuild from a default record, so min, max and the smallest positive value
 * return to UNDEF_DOUBLE.
 */
#include "host/math/StatDesc.h"

#include <cmath>

StatDesc::StatDesc(bool useLog, bool discrete, bool weighted) { init(useLog, discrete, weighted); }

void StatDesc::reset() {
    const bool useLog = log_;
    const bool discrete = discrete_;
    const bool weighted = weighted_;
    *this = StatDesc();
    log_ = useLog;
    discrete_ = discrete;
    weighted_ = weighted;
}

void StatDesc::init(bool useLog, bool discrete, bool weighted) {
    *this = StatDesc();
    log_ = useLog;
    discrete_ = discrete;
    weighted_ = weighted;
}

void StatDesc::offer(bool defined, double value, bool weighted, double weight) {
    static const double lnFloor = std::log(0.0001);
    offeredCount_ += weighted ? weight : 1.0;
    // Adds the defined count as it stood before this offer: three defined offers leave 0 + 1 + 2 =
    // 3.
    runningTotal_ += defCount_;
    if (!defined) return;

    // A value at or below 0 becomes ln(0.0001), about -9.21.
    if (log_) value = value > 0.0 ? std::log(value) : lnFloor;

    // The first defined value sets both ends; later values can move only one end, so the else-if
    // chain is enough.
    if (defCount_ == 0) {
        min_ = value;
        max_ = value;
    } else if (value < min_) {
        min_ = value;
    } else if (value > max_) {
        max_ = value;
    }
    // minPositive starts at UNDEF_DOUBLE (about 3.4e38), so the first positive value below that
    // replaces it.
    if (value > 0.0 && value < minPositive_) minPositive_ = value;

    if (weighted) {
        sum_ += weight * value;
        sumSquares_ += weight * value * value;
        defWeight_ += weight;
        if (weight > 0.0) ++positiveWeightCount_;
    } else {
        sum_ += value;
        sumSquares_ += value * value;
        defWeight_ += 1.0;
    }
    ++defCount_;
}

double StatDesc::getMean() const {
    if (defCount_ < 1 || !(defWeight_ > 0.0)) return UNDEF_DOUBLE;
    const double mean = sum_ / defWeight_;
    return isDef(mean) ? mean : UNDEF_DOUBLE;
}

double StatDesc::getVariance(bool population) const {
    const double mean = getMean();
    if (!isDef(mean)) return UNDEF_DOUBLE;
    // E[v²] - mean²: values 1 and 3 give 10/2 - 4 = 1, and the sample form below gives 2.
    double variance = sumSquares_ / defWeight_ - mean * mean;
    if (!isDef(variance)) return UNDEF_DOUBLE;
    if (variance < 0.0) variance = 0.0;  // rounding can leave a tiny negative
    if (!population) {
        if (defCount_ < 2) return UNDEF_DOUBLE;
        // n is the count of defined values, not their weight, even for weighted data.
        variance *= static_cast<double>(defCount_) / (defCount_ - 1);
    }
    return isDef(variance) ? variance : UNDEF_DOUBLE;
}

double StatDesc::getStd(bool population) const {
    const double variance = getVariance(population);
    return isDef(variance) ? std::sqrt(variance) : UNDEF_DOUBLE;
}
