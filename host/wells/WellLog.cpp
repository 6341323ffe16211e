/*
 * WellLog keeps mds_ and values_ as parallel arrays that addSample keeps sorted by md. Every
 * lookup binary-searches mds_. Both findLogValues forms share visitSamples and differ only in what
 * they collect per kept sample. Interval coding reads samples as codes holding down to the next
 * sample, and findMostOfCode picks the longest. IntWellLog reuses the sample storage but overrides
 * getAtMd with a step reading instead of interpolation.
 */
#include "host/wells/WellLog.h"

#include "host/wells/IntWellLog.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(WellLog, Shape)
CELLORIA_IDENTITY_ID(WellLog, "WellLog")
IMPLEMENT_DYNAMIC(IntWellLog, WellLog)
CELLORIA_IDENTITY_ID(IntWellLog, "IntWellLog")

shared::Ptr<WellLog> WellLog::create() { return shared::Ptr<WellLog>(new WellLog()); }

bool WellLog::addSample(double md, float value) {
    // The strict comparison keeps mds_ strictly increasing, which the binary searches and the
    // interpolation divisor rely on. For example, a second sample at md 10 after md 10 is refused.
    if (!isDef(md) || (!mds_.empty() && !(md > mds_.back()))) return false;
    mds_.push_back(md);
    values_.push_back(value);
    return true;
}

double WellLog::getMdAt(int i) const {
    return i >= 0 && i < static_cast<int>(mds_.size()) ? mds_[static_cast<size_t>(i)] : UNDEF_DOUBLE;
}

float WellLog::getValueAt(int i) const {
    return i >= 0 && i < static_cast<int>(values_.size()) ? values_[static_cast<size_t>(i)] : UNDEF_FLOAT;
}

bool WellLog::setValueAt(int i, float value) {
    if (i < 0 || i >= static_cast<int>(values_.size())) return false;
    values_[static_cast<size_t>(i)] = value;
    return true;
}

int WellLog::getIndexAtOrAfter(double md, bool) const {
    if (!isDef(md)) return UNDEF_INT;
    // lower_bound gives the first md not below the query. With mds {1, 2, 3}, md 2.5 gives index
    // 2, and md 4 runs off the end and gives UNDEF_INT.
    const auto it = std::lower_bound(mds_.begin(), mds_.end(), md);
    return it == mds_.end() ? UNDEF_INT : static_cast<int>(it - mds_.begin());
}

int WellLog::getIndexAtOrBefore(double md, bool) const {
    if (!isDef(md)) return UNDEF_INT;
    const auto it = std::upper_bound(mds_.begin(), mds_.end(), md);
    // upper_bound gives the first md above the query, and the index before it is the answer. With
    // mds {1, 2, 3}, md 2 gives 1, and md 0.5 stops at begin and gives UNDEF_INT.
    return it == mds_.begin() ? UNDEF_INT : static_cast<int>(it - mds_.begin()) - 1;
}

float WellLog::getAtMd(double md, bool) const {
    const int a = getIndexAtOrBefore(md, true);
    if (a == UNDEF_INT) return UNDEF_FLOAT;
    const size_t n = static_cast<size_t>(a);
    // An exact hit returns the sample's own value, even at the last sample or when that value is
    // undefined.
    if (mds_[n] == md) return values_[n];
    // The query lies past the last sample's md, where there is no second sample to interpolate
    // toward.
    if (n + 1 >= mds_.size()) return UNDEF_FLOAT;
    const float va = values_[n], vb = values_[n + 1];
    if (!isDef(va) || !isDef(vb)) return UNDEF_FLOAT;
    // For example, mds 10 and 20 with values 1 and 3 at md 15 give f = 0.5 and a result of 2.
    const double f = (md - mds_[n]) / (mds_[n + 1] - mds_[n]);
    return static_cast<float>(va + f * (static_cast<double>(vb) - va));
}

float WellLog::getAtMdConsequtively(double md) const { return getAtMd(md, false); }

namespace {

// A value read as a code: truncated toward zero; UNDEF_INT for an undefined value or one beyond the int range.
int truncatedCode(float value) {
    // The open bounds keep static_cast<int> inside the int range, and the negated comparison also
    // rejects NaN.
    if (!isDef(value) || !(value > -2147483904.0f && value < 2147483648.0f)) return UNDEF_INT;
    return static_cast<int>(value);
}

}  // namespace

template <class Visit>
bool WellLog::visitSamples(double first, double last, bool discrete, const WellLog* biasLog, int biasCode,
                           Visit visit) const {
    if (!isDef(first) || !isDef(last) || mds_.empty()) return false;
    const size_t n = mds_.size();
    // begin is the first md at or after first, and end is just past the last md at or before last,
    // so both bounds are included.
    const size_t begin = static_cast<size_t>(std::lower_bound(mds_.begin(), mds_.end(), first) - mds_.begin());
    const size_t end = static_cast<size_t>(std::upper_bound(mds_.begin(), mds_.end(), last) - mds_.begin());
    bool found = false;
    for (size_t i = begin; i < end; ++i) {
        if (!isDef(values_[i])) continue;
        double from = mds_[i], to = mds_[i];
        if (discrete) {
            // In discrete mode a sample covers the stretch down to the next sample. The last
            // sample keeps from == to, so its weight is 0 and it is dropped.
            if (i + 1 < n) to = mds_[i + 1];
        } else {
            // A continuous sample covers half-way to each neighbour. For example, with mds 0, 10,
            // 20 over [0, 20], sample 10 spans 5..15 for weight 10, and samples 0 and 20 get
            // weight 5 each.
            if (i > 0) from = 0.5 * (mds_[i - 1] + mds_[i]);
            if (i + 1 < n) to = 0.5 * (mds_[i] + mds_[i + 1]);
        }
        // The weight is the covered stretch clipped to [first, last]. A sample whose stretch lies
        // outside gives a weight of 0 or less.
        const double weight = std::min(to, last) - std::max(from, first);
        if (!(weight > 0.0)) continue;
        // With a bias code but no bias log, every sample is skipped. Otherwise the bias log is
        // read at the sample's md and converted with floatToInt.
        if (biasCode != UNDEF_INT && (!biasLog || floatToInt(biasLog->getAtMd(mds_[i], false)) != biasCode)) continue;
        visit(i, weight);
        found = true;
    }
    return found;
}

bool WellLog::findLogValues(double first, double last, FloatVector& values, FloatVector& weights, bool discrete,
                            const WellLog* biasLog, int biasCode) const {
    // The values and weights vectors grow in step, one entry each per kept sample.
    return visitSamples(first, last, discrete, biasLog, biasCode, [&](size_t i, double weight) {
        values.push_back(values_[i]);
        weights.push_back(static_cast<float>(weight));
    });
}

bool WellLog::findLogValues(double first, double last, FloatVector* values, BaseVector<Vertex2>* points,
                            DoubleVector* depths) const {
    // Each kept sample is appended only to the vectors that were passed in; null pointers are
    // skipped.
    return visitSamples(first, last, false, nullptr, UNDEF_INT, [&](size_t i, double) {
        if (values) values->push_back(values_[i]);
        if (points) points->push_back(Vertex2(mds_[i], values_[i]));
        if (depths) depths->push_back(mds_[i]);
    });
}

bool WellLog::findIntervalCoding(double first, double last, CodeIntervals& out, bool) const {
    // An empty or reversed interval is rejected before anything is appended.
    if (!isDef(first) || !isDef(last) || mds_.empty() || !(last > first)) return false;
    const size_t start = out.size();
    // From the last sample at or before `first` (its code holds into the interval) to the last before `last`.
    size_t i = static_cast<size_t>(std::upper_bound(mds_.begin(), mds_.end(), first) - mds_.begin());
    // The step back picks the last sample at or before first, whose code holds into the interval.
    // When every sample lies after first, i stays at 0.
    if (i > 0) --i;
    // The loop stops before the last sample, which has no next sample and so holds no stretch.
    for (; i + 1 < mds_.size() && mds_[i] < last; ++i) {
        // For example, mds 0, 10, 20 with codes 1 and 2 over [5, 15] give code 1 a length of 10 −
        // 5 = 5 and code 2 a length of 15 − 10 = 5.
        const double length = std::min(mds_[i + 1], last) - std::max(mds_[i], first);
        const int code = truncatedCode(values_[i]);
        if (!(length > 0.0) || code == UNDEF_INT) continue;
        // Only records appended by this call, from start onward, are searched, so records already
        // in out are never merged into.
        auto it = std::find_if(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(),
                               [code](const CodeInterval& r) { return r.code == code; });
        if (it != out.end())
            it->length += length;
        else
            out.push_back({length, code});
    }
    return out.size() > start;
}

int WellLog::findMostOfCode(const CodeIntervals& records) {
    const CodeInterval* best = nullptr;
    for (const CodeInterval& r : records)
        if (!best || r.length > best->length) best = &r;
    return best ? best->code : UNDEF_INT;
}
shared::Ptr<IntWellLog> IntWellLog::create() { return shared::Ptr<IntWellLog>(new IntWellLog()); }

// The code is stored through intToFloat, and getCodeAt reverses it with floatToInt.
bool IntWellLog::addCode(double md, int code) { return addSample(md, intToFloat(code)); }

int IntWellLog::getCodeAt(int i) const { return floatToInt(getValueAt(i)); }

float IntWellLog::getAtMd(double md, bool) const {
    const int a = getIndexAtOrBefore(md, true);
    // The UNDEF_INT test comes first, so mds_.back() is never reached on an empty log. Past the
    // last md the log has no value, and anywhere else the code of the sample at or before md is
    // returned without interpolation.
    if (a == UNDEF_INT || md > mds_.back()) return UNDEF_FLOAT;
    return values_[static_cast<size_t>(a)];
}
