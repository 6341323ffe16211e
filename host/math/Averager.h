#pragma once
// The host's weighted averager: values are offered one at a time with a weight, and getAverage combines
// them by the averaging method chosen at construction.
//
// Methods (mathEnums::AverageMethod):
//   0 arithmetic  sum(w*v) / sum(w)
//   1 harmonic    sum(w) / sum(w/v); a value at or below 0 makes the mean 0
//   2 geometric   exp(sum(w*ln v) / sum(w)); a value at or below 0 makes the mean 0
//   3 sum         sum(w*v)
//   6 most of     the value with the largest total weight, the first offered on a tie (codes)
//   10, 15        the older and the facies "most of" codes: averaged as 6
//   any other code averages as 0. Code 7 ("by kind") is meant to be resolved by the caller first, and code
//   16 (the log value at the middle of an interval) is answered before an averager is asked.
//
// Each offer's weight is weight * factor. Undefined values (host/math/Undef.h) and weights that are not
// positive and finite are ignored. getAverage gives UNDEF_DOUBLE when nothing was offered since the last
// clear (or the result is not finite). Not thread-safe: one averager per thread.
#include "platform/mfc/CString.h"

#include <cstdint>
#include <vector>

namespace mathEnums {
enum AverageMethod : int32_t {
    AVERAGE_ARITHMETIC = 0,
    AVERAGE_HARMONIC = 1,
    AVERAGE_GEOMETRIC = 2,
    AVERAGE_SUM = 3,
    AVERAGE_MOST_OF = 6,
    AVERAGE_BY_KIND = 7,
    AVERAGE_MOST_OF_OLD = 10,
    AVERAGE_FACIES_MOST_OF = 15,
    AVERAGE_MID_INTERVAL = 16,
};
// The method's name ("Arithmetic", "Harmonic", "Geometric", "Sum", "Most of", "By kind"); "" for others.
CString getString(AverageMethod method);
}  // namespace mathEnums

class Averager {
public:
    explicit Averager(mathEnums::AverageMethod method = mathEnums::AVERAGE_ARITHMETIC);

    mathEnums::AverageMethod getMethod() const { return method_; }
    // Forgets every offered value; the method stays.
    void clear();
    void addValue(double value, double weight, double factor);
    // Number of values taken since the last clear.
    int getNoValues() const { return count_; }
    double getAverage() const;
    // Whether the weights of addValue take part; every method of this averager weighs its values.
    bool useWeight() const { return true; }

private:
    // The method as the sums treat it: the "most of" codes as 6.
    static mathEnums::AverageMethod rule(mathEnums::AverageMethod method);

    struct Code {
        double value;
        double weight;
    };

    mathEnums::AverageMethod method_;
    int count_ = 0;
    double sumW_ = 0.0;
    double sum_ = 0.0;   // w*v, w/v or w*ln v by method
    bool zero_ = false;  // harmonic or geometric saw a value at or below 0
    std::vector<Code> codes_;
};
