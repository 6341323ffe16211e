#pragma once
// Property: the abstract stored property, a value for every cell of an ni x nj x nk grid that can be
// written as well as read. It adds to VirtualProperty a resolution, writing of the cells a filter selects,
// mirroring and swapping cells, value limits and counts over a filter, the info lines the host shows, a
// cell-definition grid from a filter, two-dimensional maps, hole filling and consistency with the grid,
// and factories that choose the integer or the float kind.
//
// Filters: every operation taking a PropertyFilter first checks that the filter has the property's size
// and fails (false, 0, nothing done) when it has not; it then walks the filter's cell list from the last
// cell to the first, or every linear index of its cell index limits (FilterWalk.h, forEachFilterCell).
// For assign and unaryOperation the bool `inside` chooses the selected cells (true) or the rejected cells
// of the list or index range (false).
//
// Undefined values: float 3.4028235e38 or non-finite, int UNDEF_INT. The changed flag (Numbers) is set
// by the stored kinds whenever they write. Failures are the documented results; findMap reports
// exhausted memory through ms::outOfMemory. Not thread-safe for writes; const members may run
// concurrently when the kind's reads do.
#include "celloria/Export.h"
#include "celloria/properties/PropEnums.h"
#include "celloria/properties/VirtualProperty.h"
#include "host/geometry/TinyIndices.h"
#include "host/geometry/Window1.h"
#include "host/math/Averager.h"
#include "host/math/Units.h"

class Bools;
class Grid3IndexMap;
class HistogramDesc;
class PillarGridChangedDesc;

class CELLORIA_API Property : public VirtualProperty {
    DECLARE_DYNAMIC(Property)
    CELLORIA_IDENTITY(Property, VirtualProperty)
public:
    enum Resolution : int {
        PER_CELL = 0,
        PER_SEGMENT_AND_ZONE = 1,
        PER_SEGMENT = 2,
        PER_ZONE = 3,
        ONE_SINGLE_VALUE = 4,
    };

    // How the integer kind (IntProperty) plugs into the factories and the code filter of findCorrCoeff.
    // It registers itself once when the library loads; until then the discrete branches answer null
    // (findCorrCoeff with an active code filter: false).
    struct DiscreteKind {
        shared::Ptr<Property> (*create)() = nullptr;
        shared::Ptr<Property> (*createByCellSize)(const Index3& cellCounts, const Grid3IndexMap* map) = nullptr;
        shared::Ptr<Property> (*createBySameSize)(const Property* other) = nullptr;
        shared::Ptr<Property> (*createByVirtual)(const VirtualProperty* source, const Grid3IndexMap* map) = nullptr;
        // The code of a cell (IntProperty::getIntAt of the cell).
        int (*getCodeAt)(const IntProperty& codes, const Index3& cell) = nullptr;
    };
    static void setDiscreteKind(const DiscreteKind& kind);
    static const DiscreteKind& getDiscreteKind();

    // Archive, version 1: int32 version; the Numbers record; ni, nj, nk as three int32. Loading sets the
    // cell counts (negative counts or more cells than an int32 holds throw CArchiveException*); a version-0
    // record re-creates the buffer at once with every cell undefined.
    void Serialize(CArchive& ar) override;

    // An empty line, then "Cells (nI x nJ x nK)", "Total number of cells", "Property resolution",
    // "Compressed by" (names) or their values, then the Numbers lines.
    void findInfo(StringVector& lines, bool names) const override;
    // findStatDescForFilter / findHistogramForFilter with the null filter, no grid and 1.0.
    bool findStatDesc(StatDesc& stats) const override;
    bool findHistogram(HistogramDesc& histogram) const override;

    virtual Resolution getResolution() const = 0;
    // "Per cell", "Per segment and zone", "Per segment", "Per zone", "One single value" or
    // "Undefined resolution".
    virtual CString getResolutionText() const;
    // Share of the cells that own a buffer slot, in percent; 0 here.
    virtual float getCompressedPercent() const { return 0.0f; }
    // Writes a cell; nothing here.
    virtual void setAtCell(const Index3& cell, float value);
    virtual bool isGridDivided() const = 0;
    // Histogram of the cells of `filter`: series 0 for the cells that `second` selects (or all when it is
    // the null filter), series 1 for the others; weighted by cell volume when the record is weighted.
    // False when a filter has another size.
    virtual bool findHistogramForFilter(HistogramDesc& histogram, const PropertyFilter& filter,
                                        const PropertyFilter& second,
                                        const Qmk::Trov::SimGrid::ISimCellGeomQuery& geometry) const = 0;
    virtual bool findHistogramForFilter(HistogramDesc& histogram, const PropertyFilter& filter,
                                        const PropertyFilter& second, const PillarGrid2* grid,
                                        double volumeArgument) const = 0;
    // Reshapes the storage after a grid edit; false here.
    virtual bool makeSizeConsistent(const PillarGridChangedDesc& change);
    // Each chosen cell gets the source's value of the same linear index. False for a null source, a filter
    // or a source of another size; otherwise whether a cell was written.
    virtual bool assign(const VirtualProperty* source, const PropertyFilter& filter, bool inside);
    // Each chosen cell gets the value. False for a filter of another size; otherwise whether a cell was
    // written.
    virtual bool assign(float value, const PropertyFilter& filter, bool inside);
    // Each chosen cell gets fn(its value), undefined values included. False for a null function or a filter
    // of another size; otherwise whether a cell was written.
    virtual bool unaryOperation(float (*fn)(float), const PropertyFilter& filter, bool inside);
    // Removes from the mask the cells whose value fails the number filter; true when one was removed.
    virtual bool filterCells(DefGrid3* mask, const NumberFilterStyle* style) const = 0;
    virtual bool convertFromLogarithm(const PropertyFilter& filter) = 0;
    virtual bool convertToLogarithm(const PropertyFilter& filter) = 0;
    // Every cell holding the (defined) value becomes undefined; whether any changed.
    virtual bool forceUndefFor(float value);
    // Exchanges the values of two cells.
    virtual void swapCell(const Index3& a, const Index3& b);
    // Mirrors the property along an axis (a middle layer stays); false for a value that is no axis.
    virtual bool flip(TinyIndices<3>::Index axis);
    // A copy reshaped by the grid edit (the copy whatever the reshaping reports); empty when the copy fails.
    virtual shared::Ptr<Property> duplicateEx(const PillarGridChangedDesc& change) const;

    // Selected cells with a defined value; 0 for a filter of another size.
    int findNumDefCellsForFilter(const PropertyFilter& filter) const;
    // Smallest and largest defined value of the selected cells (positiveOnly: values above 0), in float
    // precision; [FLT_MAX, FLT_MAX] and false when there is none. A filter that selects every cell takes
    // [Numbers::getMin(positiveOnly), Numbers::getMax] and gives true.
    bool findLimit(Window1& limit, const PropertyFilter& filter, bool positiveOnly) const;
    // A mask of the property's grid with the selected cells set (and, with a mask given, only those the
    // mask also has). Empty for a filter or a mask of another size.
    shared::Ptr<DefGrid3> createCellDefsGrid(const PropertyFilter& filter, const DefGrid3* mask) const;
    // No set, or a set of one flag per cell.
    bool hasSameSize(const Bools* set) const;
    // Flag n of the set; true for no set.
    static bool isTrue(const Bools* set, int n);

    // A two-dimensional map of the property over the cells of a pillar grid on the nodes of `map`: type 0
    // the thickness-weighted mean, 1 the amount per area (value per cell volume times thickness, in
    // valueUnit per areaUnit), 2 and from 6 on the sum of value times thickness, 3 / 4 the top / base
    // elevation of the cells holding `code`, 5 the elevation where offset + value lies in a cell. False for
    // a filter of another size, a null map or grid, or a cancel (node values written so far stay);
    // ms::outOfMemory() when the work buffers cannot be made.
    bool findMap(PosGrid2* map, const PillarGrid2* grid, const PropertyFilter& filter, propEnums::MapType type,
                 int code, bool keepDefinitions, int expand, unitsKit::DepthUnit depthUnit, const IUnit& valueUnit,
                 const IUnit& areaUnit, double offset) const;

    // Hole filling and consistency (per-cell properties only; others are left unchanged).
    // Fills undefined filter cells from their defined neighbours, one ring per pass, until a pass finds
    // nothing new or maxPasses passes ran (0 or INT32_MAX: no limit). Method 7 stands for 6 on a discrete
    // property and 0 otherwise. True when a filter cell was defined at the start.
    bool ensureValues(const PropertyFilter& filter, mathEnums::AverageMethod method, bool lateralOnly, int maxPasses);
    // Fills undefined filter cells of each column from the nearest defined cell above or below.
    bool ensureValuesVertical(const PropertyFilter& filter, mathEnums::AverageMethod method, int maxPasses);
    // Selected cells without volume become undefined; with fillUndefined, undefined cells with volume get
    // the value.
    void makeConsistent(const PillarGrid2* grid, const PropertyFilter& filter, bool fillUndefined, float value);

    // A deep copy of an object that is a Property; empty otherwise or when the copy fails.
    static shared::Ptr<Property> duplicate(const Shared* object);
    using Shared::duplicate;

    // Factories: the integer kind for discrete, else the float kind. Empty when the kind cannot be made.
    static shared::Ptr<Property> create(bool discrete);
    static shared::Ptr<Property> createByCellSize(const Index3& cellCounts, bool discrete, const Grid3IndexMap* map);
    static shared::Ptr<Property> createBySameSize(const Property* other, bool discrete);
    // The kind of the source (isDiscrete), with every cell copied.
    static shared::Ptr<Property> createByVirtual(const VirtualProperty* source, const Grid3IndexMap* map);

protected:
    Property() = default;
    Property(const Property& other) : VirtualProperty(other) {}
    ~Property() override = default;
};
