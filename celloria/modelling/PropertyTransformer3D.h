#pragma once
// PropertyTransformer3D: removal of a three-dimensional trend, a trend property's value at a record's cell
// (ln of it with the log-trend flag, <= 0 as 0.0001), as a straight line value = slope * trend + intercept,
// and its restoration on the output, where the trend is read at the output's linear cell index. A trend
// property of another grid reads undefined outside its own cells. The property is not owned. See
// Transformer3D for the walks.
#include "celloria/Export.h"
#include "celloria/modelling/Cell3Info.h"
#include "celloria/modelling/Transformer3D.h"

class CELLORIA_API PropertyTransformer3D : public Transformer3D {
public:
    // Stores the trend and the flag; with fit, fits the line over the records with a defined value and trend
    // (false, unused, when the fit fails), else slope 1 and intercept 0; sets used and returns true.
    bool initialize(const Cell3InfoArray& records, const VirtualProperty* trend, bool logTrend, bool fit);
    // When used: every value v becomes v - slope * trend - intercept; a record without a trend is removed.
    void transform(Cell3InfoArray& records);
    // When used, for every filter cell: a defined variance w becomes w / slope; a defined output y becomes
    // slope * trend + y + intercept, undefined where the trend is.
    void backTransform(Property* output, const PropertyFilter& filter, Property* variance) const;

    double getSlope() const { return slope_; }
    double getIntercept() const { return intercept_; }

private:
    float trendOf(float t) const;

    double slope_ = 1.0;
    double intercept_ = 0.0;
    const VirtualProperty* trend_ = nullptr;
    bool logTrend_ = false;
};
