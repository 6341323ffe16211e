/*
 * Collects weighted values and averages them by the method fixed at construction. addValue adds
 * each accepted offer to a running weight total, and then either to one method-dependent sum or to
 * the list of distinct values for the most-of rule. getAverage derives the result from that state
 * without changing it. rule maps the other most-of codes onto one branch so that both functions
 * agree. clear resets everything except the method.
 */
#include "host/math/Averager.h"

#include <cmath>

#include "host/math/Undef.h"

Averager::Averager(mathEnums::AverageMethod method) : method_(method) {}

mathEnums::AverageMethod Averager::rule(mathEnums::AverageMethod method) {
    switch (method) {
    case mathEnums::AVERAGE_MOST_OF_OLD:
    case mathEnums::AVERAGE_FACIES_MOST_OF: return mathEnums::AVERAGE_MOST_OF;
    default: return method;
    }
}

void Averager::clear() {
    count_ = 0;
    sumW_ = 0.0;
    sum_ = 0.0;
    zero_ = false;
    codes_.clear();
}

void Averager::addValue(double value, double weight, double factor) {
    const double w = weight * factor;
    // The check is on the product, so a weight of 2 with factor 0 drops the offer, and a NaN
    // product fails the w > 0 test. Only offers that pass are counted.
    if (!isDef(value) || !std::isfinite(w) || !(w > 0.0)) return;
    ++count_;
    sumW_ += w;
    switch (rule(method_)) {
    case mathEnums::AVERAGE_HARMONIC:
        // One value at or below 0 pins the result to 0, but its weight still enters sumW_. Later
        // offers keep adding to the sums, which the result then ignores.
        if (value <= 0.0)
            zero_ = true;
        else
            sum_ += w / value;
        break;
    case mathEnums::AVERAGE_GEOMETRIC:
        if (value <= 0.0)
            zero_ = true;
        else
            sum_ += w * std::log(value);
        break;
    case mathEnums::AVERAGE_MOST_OF: {
        for (Code& code : codes_) {
            // Values are grouped by exact equality, so 2 and 2.0000001 stay separate entries. The
            // early return is harmless because the count and weight total were already updated.
            if (code.value == value) {
                code.weight += w;
                return;
            }
        }
        codes_.push_back({value, w});
        break;
    }
    default: sum_ += w * value; break;
    }
}

double Averager::getAverage() const {
    if (count_ == 0) return UNDEF_DOUBLE;
    double result = UNDEF_DOUBLE;
    switch (rule(method_)) {
    // Example: values 2 and 4 with weight 1 give sum_ = 0.5 + 0.25 = 0.75 and sumW_ = 2, so the
    // mean is 2 / 0.75 ≈ 2.667.
    case mathEnums::AVERAGE_HARMONIC: result = zero_ ? 0.0 : sumW_ / sum_; break;
    case mathEnums::AVERAGE_GEOMETRIC: result = zero_ ? 0.0 : std::exp(sum_ / sumW_); break;
    case mathEnums::AVERAGE_SUM: result = sum_; break;
    case mathEnums::AVERAGE_MOST_OF: {
        // codes_ is non-empty here because count_ > 0, and every accepted offer under this method
        // adds or grows an entry. The strict > keeps the first-offered value on a tie.
        const Code* best = &codes_.front();
        for (const Code& code : codes_)
            if (code.weight > best->weight) best = &code;
        result = best->value;
        break;
    }
    default: result = sum_ / sumW_; break;
    }
    // A result of infinity or NaN (for example a geometric mean whose exp overflows) becomes
    // UNDEF_DOUBLE.
    return isDef(result) ? result : UNDEF_DOUBLE;
}

CString mathEnums::getString(AverageMethod method) {
    switch (method) {
    case AVERAGE_ARITHMETIC: return "Arithmetic";
    case AVERAGE_HARMONIC: return "Harmonic";
    case AVERAGE_GEOMETRIC: return "Geometric";
    case AVERAGE_SUM: return "Sum";
    case AVERAGE_MOST_OF: return "Most of";
    case AVERAGE_BY_KIND: return "By kind";
    default: break;
    }
    return CString();
}
