#pragma once
// A histogram with one row of bin weights per data series, either continuous (equal-width
// bins over [min, max], optionally over log10 of the values) or discrete (one bin per
// integer code from the smallest to the largest code). The accumulators that place a value
// into its bin live with the code that offers the values; this record holds the layout and
// the bin weights.
//
// A log histogram keeps min, max and bin width in log10 units. A discrete histogram keeps
// its codes also as min and max, with bin width 1. A record that is not initialised, or
// whose initialisation failed, has no bins. At most kMaxBins bins per series.
// Not thread-safe: fill one record from one thread.
#include <cstdint>
#include <vector>

#include "host/math/Undef.h"

class HistogramDesc {
public:
    static constexpr int32_t kMaxBins = 1 << 24;

    HistogramDesc() = default;

    // False, leaving an empty record, when min or max is undefined, max < min, the bin width
    // is not finite, nBins is not in 1..kMaxBins or nSeries < 0. min == max is allowed: a
    // zero-width range whose values all belong to bin 0.
    bool initContinuous(double min, double max, int32_t nBins, bool useLog, int32_t nSeries = 1);
    // False, leaving an empty record, when a code is undefined, maxCode < minCode or the range
    // needs more than kMaxBins bins, or nSeries < 0.
    bool initDiscrete(int32_t minCode, int32_t maxCode, int32_t nSeries = 1);

    // An empty record (no bins) holding the layout that initialize builds: limits (an undefined end is to be
    // found from the data), the bin count of a continuous layout, the log flag and the number of series.
    void prepare(double min, double max, int32_t nBins, bool useLog, int32_t nSeries = 1);
    // The minimum or the maximum is undefined.
    bool needMinOrMax() const { return !isDef(min_) || !isDef(max_); }
    // Fills the undefined ends from [min, max] (a defined end stays). With inDataUnits the ends are values
    // of the data, which a log record turns into log10 units first (an end at or below 0 as -4).
    void setLimitIfNeeded(double min, double max, bool inDataUnits);
    // The same from any interval with the ends lo and hi.
    template <class Window>
    void setLimitIfNeeded(const Window& limit, bool inDataUnits) {
        setLimitIfNeeded(limit.lo, limit.hi, inDataUnits);
    }
    // Builds the bins of the held layout: discrete, one bin per code from round(min) to round(max)
    // (initDiscrete); otherwise the bin count over [min, max] (initContinuous). At least one series.
    // False, leaving an empty record (no bins) that still holds the layout, when that initialisation fails.
    bool initialize(bool discrete);

    // Sets the number of series; each series has getNBins() bins, new ones start at 0.
    // A negative count is taken as 0.
    void setNSeries(int32_t nSeries);
    int32_t getNSeries() const { return static_cast<int32_t>(bins_.size()); }
    // Sets every bin of every series back to 0, keeping the layout.
    void reset();

    // Adds the weight to one bin; false, with nothing changed, for a series or bin out of range.
    bool addToBin(int32_t series, int32_t bin, double weight);
    // The bins of one series; an empty vector for a series out of range.
    const std::vector<double>& getBins(int32_t series) const;

    bool isDiscrete() const { return discrete_; }
    // Values are to be weighted (by cell volume, for grid properties). The init functions clear it: set it
    // after initialising.
    bool isWeighted() const { return weighted_; }
    void setWeighted(bool weighted) { weighted_ = weighted; }
    int32_t getNBins() const { return nBins_; }
    double getBinWidth() const { return binWidth_; }
    bool isLog() const { return log_; }
    double getMin() const { return min_; }
    double getMax() const { return max_; }
    int32_t getMinCode() const { return minCode_; }
    int32_t getMaxCode() const { return maxCode_; }

private:
    bool discrete_ = false;
    int32_t nBins_ = 0;
    double binWidth_ = 0.0;
    bool log_ = false;  // values taken as decimal logarithms
    bool weighted_ = false;
    double min_ = UNDEF_DOUBLE;
    double max_ = UNDEF_DOUBLE;
    int32_t minCode_ = UNDEF_INT;
    int32_t maxCode_ = UNDEF_INT;
    int32_t wantedSeries_ = 1;               // series that initialize builds
    std::vector<std::vector<double>> bins_;  // one row of nBins_ weights per series
};
