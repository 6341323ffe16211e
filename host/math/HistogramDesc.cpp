/*
 * Holds a histogram's layout and bin weights, built in one of two ways. The init functions build
 * it directly. Alternatively, prepare stores a layout, setLimitIfNeeded fills undefined ends from
 * the data, and initialize then builds the bins. Each init first resets to a default record, which
 * also clears the weighted flag.
 */
#include "host/math/HistogramDesc.h"
#include "host/math/Undef.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

bool HistogramDesc::initContinuous(double min, double max, int32_t nBins, bool useLog, int32_t nSeries) {
    *this = HistogramDesc();
    if (!isDef(min) || !isDef(max) || max < min || nBins < 1 || nBins > kMaxBins || nSeries < 0) return false;
    // Example: 4 bins over [0, 10] have width 2.5; min == max gives width 0.
    const double binWidth = (max - min) / nBins;
    if (!isDef(binWidth)) return false;
    nBins_ = nBins;
    min_ = min;
    max_ = max;
    binWidth_ = binWidth;
    log_ = useLog;
    setNSeries(nSeries);
    return true;
}

bool HistogramDesc::initDiscrete(int32_t minCode, int32_t maxCode, int32_t nSeries) {
    *this = HistogramDesc();
    if (!isIntDef(minCode) || !isIntDef(maxCode) || maxCode < minCode || nSeries < 0) return false;
    // The count is computed in 64 bits so that a range spanning all int32 values cannot overflow.
    // Codes 3..7 give 5 bins.
    const int64_t nBins = int64_t(maxCode) - minCode + 1;
    if (nBins > kMaxBins) return false;
    discrete_ = true;
    nBins_ = static_cast<int32_t>(nBins);
    minCode_ = minCode;
    maxCode_ = maxCode;
    min_ = minCode;
    max_ = maxCode;
    binWidth_ = 1.0;
    setNSeries(nSeries);
    return true;
}

void HistogramDesc::setNSeries(int32_t nSeries) {
    wantedSeries_ = std::max(nSeries, int32_t(0));
    // Existing rows keep their weights; added rows get nBins_ zeros.
    bins_.resize(nSeries > 0 ? static_cast<size_t>(nSeries) : 0, std::vector<double>(static_cast<size_t>(nBins_), 0.0));
}

void HistogramDesc::reset() {
    for (std::vector<double>& series : bins_) series.assign(series.size(), 0.0);
}

bool HistogramDesc::addToBin(int32_t series, int32_t bin, double weight) {
    if (series < 0 || series >= getNSeries() || bin < 0 || bin >= nBins_) return false;
    bins_[static_cast<size_t>(series)][static_cast<size_t>(bin)] += weight;
    return true;
}

const std::vector<double>& HistogramDesc::getBins(int32_t series) const {
    static const std::vector<double> kNone;
    if (series < 0 || series >= getNSeries()) return kNone;
    return bins_[static_cast<size_t>(series)];
}

void HistogramDesc::prepare(double min, double max, int32_t nBins, bool useLog, int32_t nSeries) {
    *this = HistogramDesc();
    min_ = min;
    max_ = max;
    nBins_ = nBins;
    log_ = useLog;
    wantedSeries_ = nSeries;
}

void HistogramDesc::setLimitIfNeeded(double min, double max, bool inDataUnits) {
    const auto units = [&](double v) {
        if (!inDataUnits || !log_ || !isDef(v)) return v;
        // Example: a data end of 100 becomes 2 in log units; an end at or below 0 becomes -4.
        return v > 0.0 ? std::log10(v) : -4.0;
    };
    // Only undefined ends are filled, so a limit given to prepare wins over the data limits.
    if (!isDef(min_)) min_ = units(min);
    if (!isDef(max_)) max_ = units(max);
}

bool HistogramDesc::initialize(bool discrete) {
    // A copy is taken because the init functions wipe *this, and a failure must restore the
    // original layout.
    const HistogramDesc layout = *this;
    const int32_t nSeries = std::max(layout.wantedSeries_, int32_t(1));
    bool ok = false;
    if (discrete) {
        const auto code = [](double v) {
            const double r = std::floor(v + 0.5);
            // This rounds half up (2.5 to 3, -2.5 to -2). An undefined or out-of-range end becomes
            // UNDEF_INT, so initDiscrete fails.
            return isDef(v) && r >= double(INT32_MIN) && r < double(INT32_MAX) ? static_cast<int32_t>(r) : UNDEF_INT;
        };
        ok = initDiscrete(code(layout.min_), code(layout.max_), nSeries);
    } else {
        ok = initContinuous(layout.min_, layout.max_, layout.nBins_, layout.log_, nSeries);
    }
    // On failure the record keeps its layout without bins, so the limits can be set again and
    // initialize retried.
    if (!ok) prepare(layout.min_, layout.max_, layout.nBins_, layout.log_, layout.wantedSeries_);
    // Whether or not the init succeeded, the series count kept for the next initialize is at least
    // 1, so a prepared 0 becomes 1.
    wantedSeries_ = nSeries;
    return ok;
}
