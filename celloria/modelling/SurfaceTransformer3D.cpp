/*
 * Removes and restores a linear trend whose driver is a surface sampled at x/y positions, using
 * the shared trendsupport line fit and walks. Records sample the surface at their centre. On
 * back-transform, each filter cell samples it at its centre taken from the given grid.
 * `initialize` must succeed before `transform` or `backTransform` do anything.
 */
#include "celloria/modelling/SurfaceTransformer3D.h"

#include "celloria/modelling/TrendSupport.h"
#include "celloria/properties/CellValues.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Surface.h"

float SurfaceTransformer3D::trendAt(const Vertex3& point) const {
    // With no surface, or a point whose every coordinate is undefined, the trend is undefined and
    // the helpers treat that record or cell as having no trend.
    if (!surface_ || !isAnyDef(point)) return UNDEF_FLOAT;
    return doubleToFloat(surface_->interpolate(Vertex2(point.x, point.y), nullptr, nullptr));
}

bool SurfaceTransformer3D::initialize(const Cell3InfoArray& records, const Surface* surface, bool fit) {
    surface_ = surface;
    // Used is cleared before fitting, so a failed fit disables an earlier successful one.
    isUsed(false);
    const auto trendOf = [&](const Cell3Info& record) { return trendAt(record.getCenter()); };
    if (!trendsupport::fitLine(records, fit, trendOf, slope_, intercept_)) return false;
    isUsed(true);
    return true;
}

void SurfaceTransformer3D::transform(Cell3InfoArray& records) {
    if (!isUsed()) return;
    trendsupport::removeTrend(records, slope_, intercept_, false,
                              [&](const Cell3Info& record) { return trendAt(record.getCenter()); });
}

void SurfaceTransformer3D::backTransform(Property* output, const PropertyFilter& filter, const PillarGrid2* grid,
                                         Property* variance) const {
    if (!isUsed()) return;
    // Unlike the property variant, the trend is read at the cell's grid centre, not at a linear
    // index. Without a grid, every cell's trend is undefined.
    trendsupport::restoreTrend(output, filter, variance, slope_, intercept_, [&](int, const Index3& cell) {
        return grid ? trendAt(grid->getCellCenter(cell)) : UNDEF_FLOAT;
    });
}
