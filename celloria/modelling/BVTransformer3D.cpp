/*
 * Builds and applies a bivariate normal-score transform. initialize pairs each primary value with
 * a secondary value, taken either from the records and a secondary property or from cross-plot
 * points, sets class limits over the secondary values, and fits one distribution per class to the
 * primary values in that class. transform and backTransform read the secondary value at each cell,
 * find its class by binary search over the limits and pass the value through that class's
 * distribution. The limits, cut count and distributions are state that initialize resets and the
 * later calls only read; with a cut count of 0 both calls do nothing.
 */
#include "celloria/modelling/BVTransformer3D.h"

#include "celloria/modelling/LogTransform3D.h"
#include "celloria/properties/FilterWalk.h"
#include "celloria/properties/Property.h"
#include "host/grid2d/DsDistribution.h"
#include "host/util/Messages.h"
#include "host/util/Str.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace {

// Fewer defined pairs than this stop initialize with the shortage message.
constexpr int minimumPairs = 10;
constexpr int maximumCuts = 100;
// Classes of a cross plot whose cuts all fall into empty intervals.
constexpr int defaultCutCount = 10;

// Picks singular or plural wording: n = 1 gives "There is only 1 defined value", n = 0 gives
// "There are no defined values", n = 7 gives "There are only 7 defined values". Returns whatever
// ms::error answers.
bool reportShortage(int n, bool fromCrossPlot) {
    CString text = "There ";
    text += n == 1 ? "is " : "are ";
    if (n >= 1) {
        text += "only ";
        text += str::get(n);
    } else {
        text += "no";
    }
    text += " defined value";
    if (n != 1) text += "s";
    text += fromCrossPlot ? " in the crossplot.\n" : " in the upscaled cells.\n";
    return ms::error(text);
}

}  // namespace

// Any class number outside 0 .. size - 1 gives null, and so does a class whose slot was left empty
// because it had no pairs or its distribution failed to initialise.
const NumericDistribution2* BVTransformer3D::getDistribution(int c) const {
    if (c < 0 || c >= static_cast<int>(distributions_.size())) return nullptr;
    return distributions_[static_cast<size_t>(c)].get();
}

// Sorts pair indices by secondary value (stable, so ties keep input order) and takes cut count + 2
// limits at evenly spaced ranks from smallest to largest. Example: n = 21 and cut count 4 give
// ranks j * 20 / 5 = 0, 4, 8, 12, 16, 20. At least one value is needed, and initialize calls this
// only after 10 or more pairs.
void BVTransformer3D::makeEqualCountLimits(const std::vector<double>& secondary) {
    std::vector<size_t> order(secondary.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return secondary[a] < secondary[b]; });
    const int64_t n = static_cast<int64_t>(secondary.size());
    limits_.clear();
    for (int64_t j = 0; j <= int64_t(cutCount_) + 1; ++j) {
        // 64-bit arithmetic keeps j * (n - 1) from overflowing int when there are many pairs.
        const int64_t at = j * (n - 1) / (int64_t(cutCount_) + 1);
        limits_.push_back(secondary[order[static_cast<size_t>(at)]]);
    }
}

bool BVTransformer3D::initialize(const Cell3InfoArray& records, double tailMin, double tailMax,
                                 const DsDistribution& settings, bool fromCrossPlot, bool useLog) {
    tailMin_ = tailMin;
    tailMax_ = tailMax;
    // State is reset before any early return, so a failed initialize leaves a cut count of 0 and
    // the transform calls do nothing.
    cutCount_ = 0;
    limits_.clear();
    distributions_.clear();
    const CrossPlot* crossPlot = settings.getCrossPlot();
    const bool onX = settings.isSecondaryOnX();
    const int axis = onX ? 0 : 1;
    const int cutsOnAxis = crossPlot ? crossPlot->getNoCuts(axis) : 0;

    std::vector<double> primary, secondary;
    if (!fromCrossPlot) {
        const VirtualProperty* property = VirtualProperty::narrow(settings.getSecProperty());
        for (const Cell3Info& record : records) {
            const float v = record.getFloatValue();
            // A record is dropped unless both its value and its secondary value are defined, which
            // keeps primary and secondary index-aligned.
            if (!isDef(v)) continue;
            const float s = valueAtCell(property, record.getCell());
            if (!isDef(s)) continue;
            primary.push_back(v);
            secondary.push_back(s);
        }
        const int n = static_cast<int>(primary.size());
        if (n < minimumPairs) return reportShortage(n, false);
        // Beyond n - 1 cuts the equal-count limits only repeat pair values: the classes that hold pairs stay
        // the same, so a huge number from a project file cannot make a huge table.
        cutCount_ = std::clamp(static_cast<int>(settings.getNoClasses()), 0, n - 1);
        makeEqualCountLimits(secondary);
    } else {
        if (cutsOnAxis > maximumCuts) {
            CString text = "The number of cut values in the crossplot can not exceed ";
            text += str::get(maximumCuts);
            text += ".";
            return ms::error(text);
        }
        // Both start undefined so the first kept point sets them; they become the outer limits
        // when cuts are used.
        double lowest = UNDEF_DOUBLE, highest = UNDEF_DOUBLE;
        const int points = crossPlot ? crossPlot->getNoPoints() : 0;
        for (int i = 0; i < points; ++i) {
            const Vertex2& point = crossPlot->getAt(i);
            const float x = doubleToFloat(point.x);
            const float y = doubleToFloat(point.y);
            float p = onX ? y : x;
            const float s = onX ? x : y;
            // The log is taken before the defined test, so a point whose log comes out undefined
            // is dropped.
            if (useLog) p = LogTransform3D::logOf(p);
            if (!isDef(p) || !isDef(s)) continue;
            primary.push_back(p);
            secondary.push_back(s);
            if (!isDef(lowest) || s < lowest) lowest = s;
            if (!isDef(highest) || s > highest) highest = s;
        }
        const int n = static_cast<int>(primary.size());
        if (n < minimumPairs) return reportShortage(n, true);
        DoubleVector cuts = crossPlot->getCuts(axis);
        crossPlot->removeEmptyIntervals(axis, cuts);
        // When every cut lies in an empty interval, equal-count classes are used instead.
        if (cuts.empty()) {
            cutCount_ = defaultCutCount;
            makeEqualCountLimits(secondary);
        } else {
            // Limits are lowest, each cut below highest, then highest; cuts at or above highest
            // are dropped. Example: secondary range 2 .. 9 with cuts 3, 5, 9 gives limits 2, 3, 5,
            // 9 and a cut count of 2.
            limits_.push_back(lowest);
            for (double cut : cuts)
                if (cut < highest) limits_.push_back(cut);
            limits_.push_back(highest);
            cutCount_ = static_cast<int>(limits_.size()) - 2;
        }
    }

    // One slot per class, left null for a class with no values or whose distribution fails to
    // initialise.
    distributions_.assign(static_cast<size_t>(cutCount_) + 1, nullptr);
    std::vector<double> values;
    for (int c = 0; c <= cutCount_; ++c) {
        values.clear();
        const double lower = limits_[static_cast<size_t>(c)];
        const double upper = limits_[static_cast<size_t>(c) + 1];
        for (size_t i = 0; i < primary.size(); ++i)
            if ((c == 0 || lower < secondary[i]) && secondary[i] <= upper) values.push_back(primary[i]);
        if (values.empty()) continue;
        std::sort(values.begin(), values.end());
        double minimum = tailMin_, maximum = tailMax_;
        const size_t m = values.size();
        // Each end is widened by half the gap to its neighbour and kept within the tail limits; a
        // single value uses the tail limits unchanged. Example: sorted 1.0, 1.4 … 7.0, 8.0 gives
        // minimum max(0.8, tailMin) and maximum min(8.5, tailMax).
        if (m >= 2) {
            const float lo = static_cast<float>(values[0]), lo2 = static_cast<float>(values[1]);
            const float hi = static_cast<float>(values[m - 1]), hi2 = static_cast<float>(values[m - 2]);
            minimum = std::max(double(lo - (lo2 - lo) / 2.0f), tailMin_);
            maximum = std::min(double(hi + (hi - hi2) / 2.0f), tailMax_);
        }
        shared::Ptr<NumericDistribution2> distribution = NumericDistribution2::create();
        if (distribution->initGeneral(values.data(), static_cast<int>(m), true, minimum, maximum, true, true, false, 0))
            distributions_[static_cast<size_t>(c)] = distribution;
    }
    return true;
}

// The end classes are tested first, then a bisection keeps limit lo < s and s <= limit hi until
// they are adjacent. Example: limits 2, 3, 5, 9 (cut count 2): s = 3 gives 0, s = 4 gives 1, s = 7
// gives 2.
int BVTransformer3D::findInterval(double s) const {
    if (cutCount_ <= 0 || limits_.size() < 2) return 0;
    if (s <= limits_[1]) return 0;
    if (s > limits_[static_cast<size_t>(cutCount_)]) return cutCount_;
    // limit lo < s <= limit hi, with lo = 1 and hi = cut count.
    int lo = 1, hi = cutCount_;
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        if (s > limits_[static_cast<size_t>(mid)])
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

const NumericDistribution2* BVTransformer3D::distributionFor(const VirtualProperty* secondary,
                                                             const Index3& cell) const {
    const float s = valueAtCell(secondary, cell);
    // An undefined secondary value has no class, so the caller writes undefined.
    if (!isDef(s)) return nullptr;
    return getDistribution(findInterval(s));
}

void BVTransformer3D::transform(Cell3InfoArray& records, const VirtualProperty* secondary) {
    // Marked used even when there are no classes; backTransform checks the cut count on its own.
    isUsed(true);
    if (cutCount_ <= 0) return;
    for (int r = records.getSize() - 1; r >= 0; --r) {
        Cell3Info& record = records[static_cast<size_t>(r)];
        const float v = record.getFloatValue();
        if (!isDef(v)) continue;
        const NumericDistribution2* d = distributionFor(secondary, record.getCell());
        // The value is clamped to the tail range before scoring, so values outside it score as the
        // nearest tail.
        const double clamped = std::max(tailMin_, std::min(double(v), tailMax_));
        // Without a distribution the record becomes undefined, so no unscored value stays among
        // the scores.
        record.setFloatValue(d ? doubleToFloat(d->transform(clamped)) : UNDEF_FLOAT);
    }
}

void BVTransformer3D::backTransform(Property* output, const PropertyFilter& filter, const VirtualProperty* secondary,
                                    Property* variance) const {
    if (!isUsed() || cutCount_ <= 0 || !output) return;
    forEachFilterIndex(filter, *output, true, [&](int n, const Index3& cell) {
        const float y = output->getVirtualAt(n);
        if (!isDef(y)) return;
        const NumericDistribution2* d = distributionFor(secondary, cell);
        output->setVirtualAt(n, d ? doubleToFloat(d->backTransform(y)) : UNDEF_FLOAT);
        // The variance is back transformed at y, the score read before the output cell was
        // overwritten, so it matches the output's own back transform.
        const float w = valueAt(variance, n);
        if (isDef(w)) setValueAt(variance, n, d ? doubleToFloat(d->backTransformDeltaAt(w, y, 1.0)) : UNDEF_FLOAT);
    });
}
