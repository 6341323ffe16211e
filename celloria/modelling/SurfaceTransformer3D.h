#pragma once
// SurfaceTransformer3D: removal of an areal trend, the surface's value at a record's (or cell centre's) x
// and y, as a straight line value = slope * trend + intercept, and its restoration on the output. The
// surface is not owned and must outlive the transformer's use. See Transformer3D for the walks.
#include "celloria/Export.h"
#include "celloria/modelling/Cell3Info.h"
#include "celloria/modelling/Transformer3D.h"

class PillarGrid2;
class Surface;

class CELLORIA_API SurfaceTransformer3D : public Transformer3D {
public:
    // Stores the surface; with fit, fits the line over the records with a defined value and trend (false,
    // unused, when the fit fails), else slope 1 and intercept 0; sets used and returns true.
    bool initialize(const Cell3InfoArray& records, const Surface* surface, bool fit);
    // When used: every value v becomes v - slope * trend - intercept; a record without a trend is removed.
    void transform(Cell3InfoArray& records);
    // When used, for every filter cell: a defined variance w becomes w / slope; a defined output y becomes
    // slope * trend + y + intercept, undefined where the cell centre or the surface there is undefined.
    void backTransform(Property* output, const PropertyFilter& filter, const PillarGrid2* grid,
                       Property* variance) const;

    double getSlope() const { return slope_; }
    double getIntercept() const { return intercept_; }

private:
    float trendAt(const Vertex3& point) const;

    double slope_ = 1.0;
    double intercept_ = 0.0;
    const Surface* surface_ = nullptr;
};
