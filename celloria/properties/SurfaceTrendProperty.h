#pragma once
// SurfaceTrendProperty: the value of a surface at the map position (x, y) of each cell's centre, looked up
// at every read, so cells of one column on sloping pillars read the surface at slightly different places.
// A read without surface or grid, of a cell without geometry, or where the surface is undefined answers
// undefined. Neither the surface nor the grid is owned: the caller keeps both alive while the property is
// read. Thread-safe for reads when the surface and the grid are.
#include "celloria/Export.h"
#include "celloria/properties/VirtualFloatProperty.h"

class PillarGrid2;
class Surface;

class CELLORIA_API SurfaceTrendProperty : public VirtualFloatProperty {
    CELLORIA_IDENTITY(SurfaceTrendProperty, VirtualFloatProperty)
public:
    SurfaceTrendProperty(const SurfaceTrendProperty& other) = default;
    ~SurfaceTrendProperty() override = default;

    // Always built; the size is the grid's node size, or no cells without a grid.
    static shared::Ptr<SurfaceTrendProperty> create(const Surface* surface, const PillarGrid2* grid);
    static shared::Ptr<SurfaceTrendProperty> duplicate(const Shared* object);
    using Shared::duplicate;

    const Surface* getSurface() const { return surface_; }
    float getAtCell(const Index3& cell) const override;

private:
    SurfaceTrendProperty() = default;

    const Surface* surface_ = nullptr;
    const PillarGrid2* grid_ = nullptr;
};
