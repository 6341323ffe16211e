#pragma once
// The straight-line trend shared by the surface, property and function trend transformers: fitting
// value = slope * trend + intercept over the records, removing it from the records and restoring it on the
// output. Internal to the modelling subsystem.
#include "celloria/modelling/Cell3Info.h"
#include "celloria/modelling/Transformer3D.h"
#include "celloria/properties/FilterWalk.h"
#include "celloria/properties/Property.h"
#include "host/math/Curve1DegFit.h"

namespace trendsupport {

// With fit: the weighted (1 per record) least-squares line over the records with a defined value and a
// defined trend; false when the fit fails. Without: slope 1, intercept 0.
template <class TrendOf>
bool fitLine(const Cell3InfoArray& records, bool fit, TrendOf trendOf, double& slope, double& intercept) {
    if (!fit) {
        slope = 1.0;
        intercept = 0.0;
        return true;
    }
    Curve1DegFit line;
    for (const Cell3Info& record : records) {
        const float v = record.getFloatValue();
        if (!isDef(v)) continue;
        const float t = trendOf(record);
        if (isDef(t)) line.addValue(t, v, 1.0);
    }
    return line.findCoeff(slope, intercept);
}

// Every record value v becomes v - slope * trend - intercept (float); a record without a trend is removed,
// and so is one without a value when removeUndefined is set (an undefined value otherwise stays undefined).
template <class TrendOf>
void removeTrend(Cell3InfoArray& records, double slope, double intercept, bool removeUndefined, TrendOf trendOf) {
    for (int r = records.getSize() - 1; r >= 0; --r) {
        Cell3Info& record = records[static_cast<size_t>(r)];
        const float v = record.getFloatValue();
        if (!isDef(v) && removeUndefined) {
            records.eraseAt(r);
            continue;
        }
        const float t = trendOf(record);
        if (!isDef(t)) {
            records.eraseAt(r);
            continue;
        }
        if (isDef(v)) record.setFloatValue(doubleToFloat(v - slope * t - intercept));
    }
}

// For every filter cell: a defined variance w becomes w / slope; a defined output y becomes
// slope * trend + y + intercept, or undefined without a trend there.
template <class TrendAt>
void restoreTrend(Property* output, const PropertyFilter& filter, Property* variance, double slope, double intercept,
                  TrendAt trendAt) {
    if (!output) return;
    forEachFilterIndex(filter, *output, true, [&](int n, const Index3& cell) {
        const float w = Transformer3D::valueAt(variance, n);
        if (isDef(w)) Transformer3D::setValueAt(variance, n, doubleToFloat(w / slope));
        const float y = output->getVirtualAt(n);
        if (!isDef(y)) return;
        const float t = trendAt(n, cell);
        output->setVirtualAt(n, isDef(t) ? doubleToFloat(slope * t + y + intercept) : UNDEF_FLOAT);
    });
}

}  // namespace trendsupport
