#pragma once
// VirtualProperty: the abstract value per cell of an ni x nj x nk grid that every property shares, stored
// or computed. It carries the grid size (the Grid3 base, set once by the subclass), answers the
// simulation-grid size query, samples itself at points, filters cell masks by value and offers tools that
// work on any property: the normal-score transform of a value array, the correlation coefficient of two
// properties over a cell list, and the sampling of the property along a horizon.
//
// Cells are addressed by Index3 or by the linear index (nj * k + j) * ni + i. Values are floats;
// undefined is 3.4028235e38 or any non-finite value (host/math/Undef.h).
//
// Failures are reported by the documented result (false, undefined, an empty pointer); the point
// createSurface's value grid is a PosGrid2 of ni x nj nodes over the pillar grid's XY window, filled by
// PosGrid2::gridding from the points sampled at its nodes on the horizon.
// Thread-safety: const members are safe to call concurrently when the subclass's getAtCell is; the
// statics hold no shared state.
#include "celloria/Export.h"
#include "celloria/properties/DynamicHugeVector.h"
#include "celloria/properties/SimProperty.h"
#include "host/geometry/Grid3.h"
#include "host/geometry/Index3Vector.h"
#include "host/geometry/Vertex2.h"
#include "host/geometry/Vertex3.h"
#include "host/grid2d/PosGrid2.h"
#include "host/util/Vectors.h"

class DefGrid3;
class Function2;
class IntProperty;
class NumberFilterStyle;
class PillarGrid2;
class PropertyFilter;
class StatDesc;
namespace Qmk::Trov::SimGrid {
class ISimCellGeomQuery;
}

class CELLORIA_API VirtualProperty : public SimProperty, public Grid3 {
    CELLORIA_IDENTITY(VirtualProperty, SimProperty)
public:
    // A deep copy of an object that is a VirtualProperty; empty otherwise or when the copy fails.
    static shared::Ptr<VirtualProperty> duplicate(const Shared* object);
    using Shared::duplicate;

    // The number of cells ni * nj * nk.
    int getSize() const override { return getNoCells(); }
    int simGetNumPropValues() const override { return getNoCells(); }

    // Point samplers (grid: the PillarGrid2 the property lives on), answered by PropertyCellIntepolator.
    // They answer 3.4028234663852886e38 (calculateTrace: false) for a missing grid or one that is no
    // PillarGrid2.
    virtual double interpolate(const Vertex3& point, const MemorySaver* grid, bool interpolate) const;
    virtual bool calculateTrace(const Vertex2& xy, const DoubleVector& depths, const MemorySaver* grid,
                                Function2* trace, bool interpolate) const;
    virtual double interpolateClosest(const Vertex3& point, const MemorySaver* grid, bool interpolate) const;

    // The value of a cell; undefined outside the grid.
    virtual float getAtCell(const Index3& cell) const = 0;
    // getAtCell gives a defined value.
    virtual bool isCellDefAt(const Index3& cell) const;

    // Statistics of the filter's cells, weighted by cell volume when the record asks for weights (the
    // geometry query's volume of the linear index, or PillarGrid2::getCellVolume(cell, volumeArgument)).
    // The record's discrete flag is cleared. False only for a filter of another grid size.
    virtual bool findStatDescForFilter(StatDesc& stats, const PropertyFilter& filter,
                                       const Qmk::Trov::SimGrid::ISimCellGeomQuery& geometry) const = 0;
    virtual bool findStatDescForFilter(StatDesc& stats, const PropertyFilter& filter, const PillarGrid2* grid,
                                       double volumeArgument) const = 0;

    // The property sampled along a horizon into a value grid of the pillar grid's lateral size. Empty for
    // a null grid or horizon, a grid of fewer than 2 x 2 columns, or no sampled point.
    shared::Ptr<PosGrid2> createSurface(const PillarGrid2* grid, const PosGrid2* horizon, bool interpolate) const;

    // Normal scores of the defined values: the value of rank r (ascending; ties broken by the sort, and
    // runs of 30 or more equal values shuffled by a private generator seeded with 1911) gets
    // invCumNormal((r + 0.5) / n); undefined values get the undefined float. A shorter `scores` is grown to
    // the length of `values` first. False, scores untouched, for no values; false with every score
    // undefined for no defined value; ms::outOfMemory() when the work arrays cannot be made. The same input
    // gives the same scores on every call, whatever other code draws random numbers.
    static bool normalScore(const DynamicHugeVector<float>& values, DynamicHugeVector<float>& scores);

    // Correlation coefficient of a and b over the listed cells, in list order. With codes given and code
    // not UNDEF_INT only the cells whose code equals `code` count. logA takes ln of a's defined values
    // (ln(0.0001) for values at or below 0); normalScoreA / normalScoreB replace the values by their
    // normal scores first. False (coefficient untouched) for a failed normal score, a failed correlation or
    // an undefined coefficient, and for a code filter while the integer kind is not registered.
    static bool findCorrCoeff(double* coefficient, const VirtualProperty& a, const VirtualProperty& b,
                              const Index3Vector& cells, const IntProperty* codes, int code, bool normalScoreA,
                              bool normalScoreB, bool logA);

protected:
    VirtualProperty() = default;
    VirtualProperty(const VirtualProperty& other) : SimProperty(other), Grid3(other) {}
    ~VirtualProperty() override = default;

    // Remove from the mask the cells whose value fails the number filter; true when a cell was removed.
    // Nothing (false) for inactive settings or a mask of other cell counts. The float form keeps defined
    // values inside [min, max] (outside with invert); the integer form keeps the selected codes (the
    // unselected with invert) and always removes undefined, negative and out-of-selection codes.
    bool filterCellsFloat(DefGrid3* mask, const NumberFilterStyle* settings) const;
    bool filterCellsInt(DefGrid3* mask, const NumberFilterStyle* settings) const;
};
