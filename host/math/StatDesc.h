#pragma once
// Descriptive statistics gathered one value at a time (the accumulators live with the
// code that offers the values). The record only keeps the running sums and flags; the
// getters turn them into mean, variance and standard deviation.
//
// Values are in the caller's units, or their natural logarithm when the log flag is set.
// With weights, sum and sum of squares hold w·v and w·v², and the defined weight holds
// the sum of weights; without weights every defined value counts 1.0, so the same getters
// serve both. Min, max and the smallest positive value start as UNDEF_DOUBLE, and the
// getters return UNDEF_DOUBLE when no defined value (or no positive total weight) was seen.
// Not thread-safe: fill one record from one thread.
#include <cstdint>

#include "host/math/Undef.h"

class StatDesc {
public:
    StatDesc() = default;
    StatDesc(bool useLog, bool discrete, bool weighted);

    // Clears the accumulated values and keeps the three flags.
    void reset();
    // Sets the flags and clears the accumulated values.
    void init(bool useLog, bool discrete, bool weighted);

    // Offers one value: the offered count (or weight) always grows; a defined value (with the log flag,
    // its natural logarithm, values at or below 0 taken as 0.0001) joins min, max and the sums. The
    // weight counts only when `weighted` is set.
    void offer(bool defined, double value, bool weighted, double weight);

    // Mean of the defined values (weighted mean when weights were used).
    double getMean() const;
    // population true: divides by the total (defined) weight. false: the sample estimate,
    // the population variance scaled by n / (n - 1) with n the number of defined values
    // (undefined for n < 2). Never negative.
    double getVariance(bool population) const;
    double getStd(bool population) const;

    double getOfferedCount() const { return offeredCount_; }
    void setOfferedCount(double count) { offeredCount_ = count; }
    double getRunningTotal() const { return runningTotal_; }
    void setRunningTotal(double total) { runningTotal_ = total; }
    bool isLog() const { return log_; }
    void setLog(bool useLog) { log_ = useLog; }
    double getMin() const { return min_; }
    void setMin(double value) { min_ = value; }
    double getMax() const { return max_; }
    void setMax(double value) { max_ = value; }
    double getMinPositive() const { return minPositive_; }
    void setMinPositive(double value) { minPositive_ = value; }
    double getSum() const { return sum_; }
    void setSum(double value) { sum_ = value; }
    double getSumSquares() const { return sumSquares_; }
    void setSumSquares(double value) { sumSquares_ = value; }
    int32_t getDefCount() const { return defCount_; }
    void setDefCount(int32_t count) { defCount_ = count; }
    double getDefWeight() const { return defWeight_; }
    void setDefWeight(double weight) { defWeight_ = weight; }
    int32_t getPositiveWeightCount() const { return positiveWeightCount_; }
    void setPositiveWeightCount(int32_t count) { positiveWeightCount_ = count; }
    bool isDiscrete() const { return discrete_; }
    void setDiscrete(bool discrete) { discrete_ = discrete; }
    bool isWeighted() const { return weighted_; }
    void setWeighted(bool weighted) { weighted_ = weighted; }

private:
    double offeredCount_ = 0.0;  // values offered, or their total weight
    double runningTotal_ = 0.0;  // grows by the defined count at every offer
    bool log_ = false;           // values taken as natural logarithms
    double min_ = UNDEF_DOUBLE;
    double max_ = UNDEF_DOUBLE;
    double minPositive_ = UNDEF_DOUBLE;
    double sum_ = 0.0;
    double sumSquares_ = 0.0;
    int32_t defCount_ = 0;    // number of defined values
    double defWeight_ = 0.0;  // defined values counted as 1.0 each, or their weights
    int32_t positiveWeightCount_ = 0;
    bool discrete_ = false;  // values are discrete codes
    bool weighted_ = false;  // values are to be weighted
};
