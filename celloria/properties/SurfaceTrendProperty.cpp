/*
 * Evaluates the surface afresh at each read. create only stores the two pointers and the grid's
 * node size, and getAtCell interpolates the surface at the map position of the cell's centre.
 */
#include "celloria/properties/SurfaceTrendProperty.h"

#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Surface.h"

CELLORIA_IDENTITY_ID(SurfaceTrendProperty, "SurfaceTrendProperty")

shared::Ptr<SurfaceTrendProperty> SurfaceTrendProperty::create(const Surface* surface, const PillarGrid2* grid) {
    shared::Ptr<SurfaceTrendProperty> trend(new SurfaceTrendProperty());
    trend->surface_ = surface;
    trend->grid_ = grid;
    // Without a grid the node size stays as the default constructor left it.
    if (grid) trend->setNodeSize(grid->getNode3Size());
    return trend;
}

shared::Ptr<SurfaceTrendProperty> SurfaceTrendProperty::duplicate(const Shared* object) {
    return shared::duplicateAs<SurfaceTrendProperty>(object);
}

float SurfaceTrendProperty::getAtCell(const Index3& cell) const {
    // A missing surface or grid answers undefined instead of dereferencing a null pointer.
    if (!surface_ || !grid_) return UNDEF_FLOAT;
    const Vertex3 c = grid_->getCellCenter(cell);
    return doubleToFloat(surface_->interpolate(Vertex2(c.x, c.y), nullptr, nullptr));
}
