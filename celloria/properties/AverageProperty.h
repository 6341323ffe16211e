#pragma once
// velocityModel::Adjust::AverageProperty: an input property of a pillar grid (an average velocity), adjusted
// below a top surface to honour correction surfaces and well tops, computed cell by cell on demand.
//
// Cells whose centre lies above the top surface keep the input value; so does the first cell below them when
// the top surface passes through it. Below the top, a column is computed on the first read of one of its
// uncomputed cells: each corrected cell takes its additive correction C, the cells between it and the previous
// corrected cell of the column are scaled by a factor tapered linearly in depth from 1 (at the previous one)
// to 1 + C / value (at this one), and the cells below the last correction by that full factor. The cell read,
// when it holds well tops, is then fitted (Brent's minimiser) so that the property interpolated at its tops
// comes closest to their targets in the least-squares sense. The adjusted interval runs from the smallest Z of
// the grid's limits up to the top surface (both ends included); the base surface is kept and unused.
//
// Every computed or pre-filled value is cached in a result buffer, a copy of the input property; a cached cell
// keeps its value until preBuildResult. Only the cell read is fitted: a cell whose column was computed for
// another cell keeps its column value even when it holds well tops. A fit reads neighbouring cells, which may
// compute (and fit) their columns in turn; fits nested deeper than maxNestedFits keep their column value, so
// that dense well tops cannot exhaust the stack.
//
// Undefined (3.4028235e38): without input, grid or top surface, outside the input's lattice, for a cell with an
// undefined centre or an undefined input value. Without a result buffer (the input could not be copied) every
// read gives the input value and nothing is cached. The surfaces, the grid and the input belong to the caller
// and must outlive the property.
//
// Not thread-safe: reads write the result buffer, which copies share; read from one thread at a time.
#include "celloria/Export.h"
#include "celloria/properties/VirtualFloatProperty.h"
#include "host/geometry/Index3.h"
#include "host/geometry/Vertex3.h"
#include "host/math/IFunction2.h"
#include "host/util/BaseVector.h"
#include "host/wells/VelocityModel.h"

#include <map>

class PillarGrid2;
class Points3;
class Property;
class Surface;

namespace velocityModel::Adjust {

class CELLORIA_API AverageProperty : public VirtualFloatProperty {
    CELLORIA_IDENTITY(AverageProperty, VirtualFloatProperty)
public:
    // One well top: x and y of the top, as z the value of its depth attribute (an elevation), and the target.
    struct Data {
        Vertex3 point;
        double value = UNDEF_DOUBLE;
    };
    using DataVector = BaseVector<Data>;

    // Fits of cells read while another fit runs nest; deeper ones keep their column value.
    static constexpr int maxNestedFits = 16;

    // The property on the input's lattice (no cells without input), its cache built at once (preBuildResult).
    static shared::Ptr<AverageProperty> create(const Property* input, const PillarGrid2* grid, const Surface* top,
                                               const Surface* base, DomainType first, DomainType second);
    // Copies every setting and both maps; shares the source's result buffer (one cache for both).
    AverageProperty(const AverageProperty& other);
    // Null unless the object is an AverageProperty; then the virtual Shared::duplicate's copy, which this
    // class leaves to the host's default (null).
    static shared::Ptr<AverageProperty> duplicate(const Shared* object);
    using Shared::duplicate;

    // Corrections from a value grid: every defined node of `correction` (inside its definition, value defined
    // and finite) is placed at the depth surface's value under it, and the cell holding that point is
    // corrected by the correction grid's value at the cell centre's XY (replacing an earlier one of that cell).
    // Corrections accumulate over calls and change only cells not computed yet. False, nothing added, for a
    // missing surface or grid or a correction surface that is no PosGrid2.
    bool addCorrections(const Surface* depth, const Surface* correction);
    // Appends every top (x, y, the depth attribute as z, the value attribute as target) whose values are defined
    // and which lies in a cell to that cell's list. With clear the lists are emptied first, also without tops.
    // False for no tops (null or empty).
    bool addWellTops(const Points3* tops, int depthAttribute, int valueAttribute, bool clear);
    // Starts over: a new result buffer (a copy of the input with every value undefined), then preBuildResultTop.
    void preBuildResult();
    // Caches the input value of every cell above the top surface and of the first cell below it when the top
    // surface passes through that cell. Nothing without a top surface, grid, input or result buffer.
    void preBuildResultTop();

    float getAtCell(const Index3& cell) const override;
    // Fits `value` (in: the start value; out: the minimiser) to the tops of the cell. False, value untouched,
    // when no bracket can be made around the targets, the solver refuses it or finds no defined minimum.
    bool calculateCellValue(const Index3& cell, const DataVector& tops, double& value) const;

protected:
    ~AverageProperty() override = default;

private:
    // Cells ordered by (k, j, i).
    struct CellOrder {
        bool operator()(const Index3& a, const Index3& b) const {
            if (a.k != b.k) return a.k < b.k;
            if (a.j != b.j) return a.j < b.j;
            return a.i < b.i;
        }
    };

    AverageProperty(const Property* input, const PillarGrid2* grid, const Surface* top, const Surface* base,
                    DomainType first, DomainType second);

    float inputAt(const Index3& cell) const;
    bool isCached(const Index3& cell) const;
    float computeColumn(const Index3& cell) const;

    DomainType firstDomain_;
    DomainType secondDomain_;
    const Surface* top_;
    const Surface* base_;
    const Property* input_;
    const PillarGrid2* grid_;
    std::map<Index3, double, CellOrder> corrections_;
    std::map<Index3, DataVector, CellOrder> wellTops_;
    shared::Ptr<Property> result_;
    // Fits running on this object (reads nest through the error function); never copied.
    mutable int nestedFits_ = 0;
};

// The misfit of a cell's value to its well tops: the sum of the squared differences between the property
// interpolated at each top lying in the cell and the top's target, with the trial value written into the result
// buffer first. 0 when no top contributes. No derivative (getDerivative answers 3.4028235e38).
class CELLORIA_API ErrorFunc : public IFunction2 {
public:
    ErrorFunc(const AverageProperty::DataVector& tops, const Index3& cell, const PillarGrid2& grid,
              const VirtualProperty& property, Property& result);
    ~ErrorFunc() override;

    double getValue(double x) const override;
    double getDerivative(double x) const override;

private:
    const AverageProperty::DataVector& tops_;
    const Index3& cell_;
    const PillarGrid2& grid_;
    const VirtualProperty& property_;
    Property& result_;
};

}  // namespace velocityModel::Adjust
