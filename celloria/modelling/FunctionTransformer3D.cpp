/*
 * Removes a vertical trend from data records and restores it on output properties. The trend comes
 * from a function of the layer index or of a cell-centre depth. initialize must succeed first: it
 * stores the function, type and layer range, samples the function per layer for the layer type,
 * fits the line through trendsupport::fitLine and marks the transformer used. Until then transform
 * and backTransform do nothing. Both evaluate the trend per cell through trendAt, which passes
 * getTrendDepth's coordinate to getY.
 */
#include "celloria/modelling/FunctionTransformer3D.h"

#include "celloria/modelling/TrendSupport.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Function2.h"

#include <cstdint>

double FunctionTransformer3D::getTrendDepth(const Index3& cell, const PillarGrid2* grid) const {
    // The layer type needs no grid, so it is answered before the grid check.
    if (type_ == propEnums::TREND_LAYER) return cell.k;
    if (!grid) return UNDEF_DOUBLE;
    switch (type_) {
    case propEnums::TREND_DEPTH: return grid->getCellCenterDepth(cell, false);
    case propEnums::TREND_BELOW_TOP: {
        // Example: a top-layer centre at z -1000 and a cell centre at z -1020 give a trend
        // coordinate of 20.
        const double top = grid->getCellCenterDepth(Index3(cell.i, cell.j, topLayer_), true);
        const double here = grid->getCellCenterDepth(cell, false);
        return isDef(top) && isDef(here) ? top - here : UNDEF_DOUBLE;
    }
    case propEnums::TREND_ABOVE_BASE: {
        const double here = grid->getCellCenterDepth(cell, false);
        const double base = grid->getCellCenterDepth(Index3(cell.i, cell.j, baseLayer_), true);
        return isDef(here) && isDef(base) ? here - base : UNDEF_DOUBLE;
    }
    default: return UNDEF_DOUBLE;
    }
}

double FunctionTransformer3D::getY(double x, const Index3& cell) const {
    if (!isDef(x)) return UNDEF_DOUBLE;
    if (!function_) return x;
    if (type_ == propEnums::TREND_LAYER) {
        // Computed in 64 bits so that a k far from the top layer cannot wrap. Example: top 5 and
        // base 9 give five layer values; k = 7 reads layerValues_[2], while k = 4 gives m = -1 and
        // an undefined trend.
        const int64_t m = int64_t(cell.k) - int64_t(topLayer_);
        if (m < 0 || m >= int64_t(layerValues_.size())) return UNDEF_DOUBLE;
        const float v = layerValues_[static_cast<size_t>(m)];
        return isDef(v) ? double(v) : UNDEF_DOUBLE;
    }
    // Every other type evaluates the function at the trend coordinate.
    return function_->interpolate(x);
}

float FunctionTransformer3D::trendAt(const Index3& cell, const PillarGrid2* grid) const {
    // The double trend is narrowed to float for the trendsupport helpers.
    return doubleToFloat(getY(getTrendDepth(cell, grid), cell));
}

bool FunctionTransformer3D::initialize(const Cell3InfoArray& records, const Function2* function,
                                       propEnums::TrendType type, int topLayer, int baseLayer, const PillarGrid2* grid,
                                       bool fit) {
    function_ = function;
    type_ = type;
    topLayer_ = topLayer;
    baseLayer_ = baseLayer;
    // The old samples and the used flag are cleared first, so every early return leaves the
    // transformer unused.
    layerValues_.clear();
    isUsed(false);
    if (type_ == propEnums::TREND_LAYER && function_) {
        // Without a layer range no cell could find its layer value and the whole output would be undefined.
        if (topLayer == UNDEF_INT || baseLayer == UNDEF_INT || baseLayer < topLayer) return false;
        // Counted in 64 bits because base - top + 1 can exceed the int range, which the next check
        // rejects.
        const int64_t count = int64_t(baseLayer) - int64_t(topLayer) + 1;
        if (count > INT32_MAX) return false;
        function_->findEqualSpacedYvalues(layerValues_, static_cast<int>(count), true);
    }
    const auto recordTrend = [&](const Cell3Info& record) { return trendAt(record.getCell(), grid); };
    // fitLine is asked to fit when fit is set or there is no function; slope_ and intercept_
    // receive the line.
    if (!trendsupport::fitLine(records, fit || !function_, recordTrend, slope_, intercept_)) return false;
    isUsed(true);
    return true;
}

void FunctionTransformer3D::transform(Cell3InfoArray& records, const PillarGrid2* grid) {
    if (!isUsed()) return;
    // Each record's trend is recomputed from its cell and the grid given here.
    trendsupport::removeTrend(records, slope_, intercept_, true,
                              [&](const Cell3Info& record) { return trendAt(record.getCell(), grid); });
}

void FunctionTransformer3D::backTransform(Property* output, const PropertyFilter& filter, const PillarGrid2* grid,
                                          Property* variance) const {
    if (!isUsed()) return;
    trendsupport::restoreTrend(output, filter, variance, slope_, intercept_,
                               [&](int, const Index3& cell) { return trendAt(cell, grid); });
}
