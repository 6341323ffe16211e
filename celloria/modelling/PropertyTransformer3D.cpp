/*
 * Removes and restores a linear trend driven by a trend property, delegating the line fit and the
 * per-record and per-cell walks to trendsupport helpers. `initialize` stores the property and the
 * log flag and marks the transformer used only when the fit succeeds. `transform` and
 * `backTransform` do nothing until then. Records read the trend at their cell, while the output
 * reads it at its linear index.
 */
#include "celloria/modelling/PropertyTransformer3D.h"

#include "celloria/modelling/LogTransform3D.h"
#include "celloria/modelling/TrendSupport.h"

float PropertyTransformer3D::trendOf(float t) const { return logTrend_ ? LogTransform3D::logOf(t) : t; }

bool PropertyTransformer3D::initialize(const Cell3InfoArray& records, const VirtualProperty* trend, bool logTrend,
                                       bool fit) {
    trend_ = trend;
    logTrend_ = logTrend;
    // Used is cleared first, so a failed fit leaves a previously used transformer inactive instead
    // of keeping the old slope and intercept.
    isUsed(false);
    // The same lambda shape feeds the fit here and the removal in `transform`, so both read the
    // trend at the same cells with the same log handling.
    const auto recordTrend = [&](const Cell3Info& record) { return trendOf(valueAtCell(trend_, record.getCell())); };
    if (!trendsupport::fitLine(records, fit, recordTrend, slope_, intercept_)) return false;
    isUsed(true);
    return true;
}

void PropertyTransformer3D::transform(Cell3InfoArray& records) {
    if (!isUsed()) return;
    trendsupport::removeTrend(records, slope_, intercept_, false,
                              [&](const Cell3Info& record) { return trendOf(valueAtCell(trend_, record.getCell())); });
}

void PropertyTransformer3D::backTransform(Property* output, const PropertyFilter& filter, Property* variance) const {
    if (!isUsed()) return;
    // The cell index is ignored: the trend is read at the output's linear index `n`, which relies
    // on the trend lining up with the output's cell numbering.
    trendsupport::restoreTrend(output, filter, variance, slope_, intercept_,
                               [&](int n, const Index3&) { return trendOf(valueAt(trend_, n)); });
}
