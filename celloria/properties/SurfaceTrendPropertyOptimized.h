#pragma once
// SurfaceTrendPropertyOptimized: a surface sampled once per cell column into a value matrix when built,
// so that a read is a look-up by (i, j) and every cell of a column reads the same value. Column (i, j) is
// node (i, j) of the column grid given to create, sampled at that node's position; a column whose node is
// undefined there, or where the surface is undefined, holds 0.0. Later changes of the surface do not
// reach the property. A cell outside the matrix reads undefined. Holds one reference to its matrix;
// copies share it. Thread-safe for reads.
#include "celloria/Export.h"
#include "celloria/properties/VirtualFloatProperty.h"
#include "host/grid2d/RegValGrid2.h"

class Surface;
class ValGrid2;

class CELLORIA_API SurfaceTrendPropertyOptimized : public VirtualFloatProperty {
    CELLORIA_IDENTITY(SurfaceTrendPropertyOptimized, VirtualFloatProperty)
public:
    SurfaceTrendPropertyOptimized(const SurfaceTrendPropertyOptimized& other) = default;
    ~SurfaceTrendPropertyOptimized() override = default;

    // Size (ni + 1, nj + 1, layers + 1) for a column grid of ni x nj nodes: one cell column per node. Empty
    // for a null surface or column grid, a negative layer count or UNDEF_INT layers.
    static shared::Ptr<SurfaceTrendPropertyOptimized> create(const Surface* surface, const ValGrid2* columns,
                                                             int layers);
    static shared::Ptr<SurfaceTrendPropertyOptimized> duplicate(const Shared* object);
    using Shared::duplicate;

    shared::Ptr<RegValGrid2> getValues() { return values_; }
    shared::Ptr<const RegValGrid2> getValues() const { return shared::Ptr<const RegValGrid2>(values_.get()); }

    float getAtCell(const Index3& cell) const override;

private:
    SurfaceTrendPropertyOptimized(const Surface* surface, const ValGrid2* columns, int layers);

    shared::Ptr<RegValGrid2> values_;
};
