#pragma once
// FunctionTransformer3D: removal of a vertical trend as a straight line value = slope * trend + intercept,
// and its restoration on the output. The trend of a cell is getY(getTrendDepth(cell)):
//
//   type | trend coordinate getTrendDepth (d = PillarGrid2::getCellCenterDepth, the centre's z, z up)
//   0    | the cell's layer k
//   1    | d(cell, false)
//   2    | d(i, j, top layer, true) - d(cell, false): the distance below the top layer's centre
//   3    | d(cell, false) - d(i, j, base layer, true): the distance above the base layer's centre
//   else | undefined (also types 1 to 3 without a grid or with an undefined depth)
//
// getY(x, cell): x itself without a function; for type 0 the layer value of layer k - top layer (the
// function sampled at base - top + 1 equally spaced positions, ends included; undefined outside them);
// otherwise the function at x (undefined outside its points). The function and the grid are not owned.
// See Transformer3D for the walks.
#include "celloria/Export.h"
#include "celloria/modelling/Cell3Info.h"
#include "celloria/modelling/Transformer3D.h"
#include "celloria/properties/PropEnums.h"
#include "host/util/Vectors.h"

class Function2;
class PillarGrid2;

class CELLORIA_API FunctionTransformer3D : public Transformer3D {
public:
    // Stores the inputs; for type 0 with a function, samples the layer values. With fit, or whenever there
    // is no function, fits the line over the records with a defined value and trend; else slope 1 and
    // intercept 0. Sets used and returns true. False, unused: a failed fit, or type 0 with a function and a
    // top or base layer of UNDEF_INT or a base above the top (no layer values could be read).
    bool initialize(const Cell3InfoArray& records, const Function2* function, propEnums::TrendType type, int topLayer,
                    int baseLayer, const PillarGrid2* grid, bool fit);
    // When used: every value v becomes v - slope * trend - intercept; a record without a value or without a
    // trend is removed.
    void transform(Cell3InfoArray& records, const PillarGrid2* grid);
    // When used, for every filter cell: a defined variance w becomes w / slope; a defined output y becomes
    // slope * trend + y + intercept, undefined where the trend is.
    void backTransform(Property* output, const PropertyFilter& filter, const PillarGrid2* grid,
                       Property* variance) const;

    double getSlope() const { return slope_; }
    double getIntercept() const { return intercept_; }
    const FloatVector& getLayerValues() const { return layerValues_; }

    // The trend coordinate of the cell and its trend value (see above).
    double getTrendDepth(const Index3& cell, const PillarGrid2* grid) const;
    double getY(double x, const Index3& cell) const;

private:
    float trendAt(const Index3& cell, const PillarGrid2* grid) const;

    double slope_ = 1.0;
    double intercept_ = 0.0;
    int topLayer_ = 0;
    int baseLayer_ = 0;
    propEnums::TrendType type_ = propEnums::TREND_LAYER;
    const Function2* function_ = nullptr;
    FloatVector layerValues_;
};
