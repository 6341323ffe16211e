#pragma once
// GridDividedProperty: a stored property of a pillar grid holding one value per pair (fault segment, zone)
// instead of one per cell. A cell reads the entry of the segment its column lies in and of the zone its
// layer belongs to; entry index = segment + segment count x zone. It serves values that are constant per
// segment, per zone, per segment and zone, or over the whole grid (8 bytes per pair, nothing per cell).
//
// A cell has no entry (reads undefined, ignores writes, skipped by flip and the logarithm conversions)
// when it lies outside the lattice, when the property varies by segment and there is no segment grid, the
// column lies outside it or its tag is undefined or not below the segment count, when the property varies
// by zone and the layer lies beyond the zonation or its zone is negative or not below the zone count, or
// when the entry index is not below the table's length. The pair accessors answer the same way for a tag
// or zone outside the table. The segment grid is never stored: a loaded property with several segments
// reads undefined until makeSizeConsistent or initialize gives it one.
//
// Undefined entry: 3.4028234663852886e38 (the float maximum widened) or non-finite. Reads by float give
// 3.4028235e38 for it and for values beyond the float range; reads by integer give UNDEF_INT for it and
// for values beyond the int range, the simulation-grid getters 0 and false. Statistics are never
// weighted. Every write, clear, initialize, logarithm conversion, load, and a flip or forceUndefFor that
// changes an entry, marks the property changed.
//
// Failures: makeSizeConsistent returns ms::outOfMemory() when its copy cannot be made (property
// unchanged); loading throws CArchiveException* for a record that does not fit and
// sys::NewerVersionException* for a newer version. Not thread-safe for writes; concurrent reads are safe.
#include "celloria/Export.h"
#include "celloria/properties/Property.h"
#include "host/util/Tags.h"

class SegmentGrid2;

class CELLORIA_API GridDividedProperty : public Property {
    DECLARE_SERIAL(GridDividedProperty)
    CELLORIA_IDENTITY(GridDividedProperty, Property)
public:
    static shared::Ptr<GridDividedProperty> create(bool discrete);
    // A property on a lattice of the given cell counts, with an empty table until initialize.
    static shared::Ptr<GridDividedProperty> createByCellSize(const Index3& cellCounts, bool discrete);
    static shared::Ptr<GridDividedProperty> duplicate(const Shared* object);
    // A deep copy sharing the segment grid; null when memory runs out.
    Shared* duplicate() const override;

    // Sizes the lattice to cellCounts and the table to (largest segment tag + 1) x (largest zone + 1),
    // every entry undefined. segmentsEqual / zonesEqual (or no segments / an empty zonation) give a count
    // of 1; a largest tag or zone of UNDEF_INT does too. The segment grid is kept (one reference) only
    // while the segment count is above 1, the zonation only while the zone count is.
    void initialize(const Index3& cellCounts, const IntVector& zonation, const SegmentGrid2* segments,
                    bool segmentsEqual, bool zonesEqual);

    void setDiscrete(bool discrete) { discrete_ = discrete; }
    bool isDiscrete() const override { return discrete_; }
    bool isSegmentsEqual() const { return segments_ < 2; }
    bool isZonesEqual() const { return zones_ < 2; }
    int getNoSegments() const { return segments_; }
    int getNoZones() const { return zones_; }
    IntVector getZonation() const { return zonation_; }
    int getBufferSize() const { return static_cast<int>(values_.size()); }

    // The cell's entry; 3.4028234663852886e38 for a cell without entry.
    double getDoubleAt(int n) const;
    double getDoubleAt(const Index3& cell) const;
    // The entry of a pair; the tag counts only while the property varies by segment, the zone only while
    // it varies by zone (so KidTag::null() and zone 0 address a one-value property).
    double getDoubleAt(const KidTag& segment, int zone) const;
    void setDoubleAt(const KidTag& segment, int zone, double value);
    // Writes the cell's entry; nothing for a cell without entry.
    void setDoubleAt(int n, double value);
    void setDoubleAt(const Index3& cell, double value);
    // UNDEF_INT for an undefined or out-of-range entry, else math::round of it.
    int getIntAt(int n) const { return doubleToInt(getDoubleAt(n)); }
    int getIntAt(const Index3& cell) const { return doubleToInt(getDoubleAt(cell)); }

    float getVirtualAt(int n) const override;
    int getVirtualIntAt(int n) const override { return getIntAt(n); }
    void setVirtualAt(int n, float value) override { setDoubleAt(n, double(value)); }
    // UNDEF_INT stores the undefined entry.
    void setVirtualIntAt(int n, int value) override;
    bool isDefAt(int n) const override { return ::isDef(getDoubleAt(n)); }
    void clear() override;

    float getAtCell(const Index3& cell) const override;
    bool isCellDefAt(const Index3& cell) const override { return ::isDef(getDoubleAt(cell)); }
    void setAtCell(const Index3& cell, float value) override { setDoubleAt(cell, double(value)); }

    Resolution getResolution() const override;
    // 100 x table size / number of cells; 0 without cells.
    float getCompressedPercent() const override;
    bool isGridDivided() const override { return true; }

    // Statistics of the filter's cells, unweighted, the record's discrete flag cleared; the geometry
    // arguments are not used. False, record untouched, for a filter of another size.
    bool findStatDescForFilter(StatDesc& stats, const PropertyFilter& filter,
                               const Qmk::Trov::SimGrid::ISimCellGeomQuery& geometry) const override;
    bool findStatDescForFilter(StatDesc& stats, const PropertyFilter& filter, const PillarGrid2* grid,
                               double volumeArgument) const override;
    // Series 0 for the cells `second` selects (all for the null filter), series 1 for the others; weight 1.
    bool findHistogramForFilter(HistogramDesc& histogram, const PropertyFilter& filter, const PropertyFilter& second,
                                const Qmk::Trov::SimGrid::ISimCellGeomQuery& geometry) const override;
    bool findHistogramForFilter(HistogramDesc& histogram, const PropertyFilter& filter, const PropertyFilter& second,
                                const PillarGrid2* grid, double volumeArgument) const override;

    // Without a change of the cell layout the description's grid becomes the segment grid (table
    // untouched). Otherwise the property is re-initialised on the new lattice, zonation and grid (still
    // one segment / zone when it had one) and every pair that some old cell reaches takes that cell's old
    // value (the last in index order wins); the other pairs are undefined. True, or ms::outOfMemory().
    bool makeSizeConsistent(const PillarGridChangedDesc& change) override;
    // The integer filter for a discrete property, else the float filter.
    bool filterCells(DefGrid3* mask, const NumberFilterStyle* style) const override;
    // Each defined entry v of a zone whose first layer the filter's layer range accepts (every zone while
    // there is one): exp(v) / ln(v), ln(0.0001) for v at or below 0. False for a filter of another size.
    bool convertFromLogarithm(const PropertyFilter& filter) override;
    bool convertToLogarithm(const PropertyFilter& filter) override;
    // Entries equal to the value become undefined; true.
    bool forceUndefFor(float value) override;
    // Along K only, with more than one zone: zones z and count - 1 - z swap in every segment. False (nothing
    // changed) for another axis or one zone.
    bool flip(TinyIndices<3>::Index axis) override;

    // The defined entry and true; 0 and false otherwise (the integer form truncates toward zero and also
    // answers 0 and false beyond the int range).
    bool simGetFloatPropValue(int n, double& value) const override;
    bool simGetIntPropValue(int n, int& value) const override;
    void simSetFloatPropValue(int n, double value) override { setDoubleAt(n, value); }
    // UNDEF_INT stores the undefined entry.
    void simSetIntPropValue(int n, int value) override;

    // Archive, version 1: int32 1; the Property record; int32 n and n doubles (the table); int32 m and m
    // int32 (the zonation); int32 segment count; int32 zone count; the discrete flag as one byte. Version 0
    // (read only): the table and the zonation with MFC counts, int32 segment count, discrete byte,
    // segments-equal byte, zones-equal byte. A segment or zone count below 1, or a version-0 table that
    // would grow beyond the property's cells, throws CArchiveException*.
    void Serialize(CArchive& ar) override;

protected:
    explicit GridDividedProperty(bool discrete = false) : discrete_(discrete) {}
    GridDividedProperty(const GridDividedProperty& other);
    ~GridDividedProperty() override;

    // Whether the cell has an entry, and its index.
    bool findBufferIndex(const Index3& cell, int& index) const;
    // The pair's entry index; -1 for a tag or zone outside the table.
    int getBufferIndex(const KidTag& segment, int zone) const;
    // The first layer of the zone; UNDEF_INT when no layer has it.
    int getK(int zone) const;

private:
    int entryOfIndex(int n) const;
    int entryOfCell(const Index3& cell) const;
    template <class Fn>
    bool convertEntries(const PropertyFilter& filter, Fn fn);

    DoubleVector values_;
    IntVector zonation_;
    int32_t segments_ = 1;
    int32_t zones_ = 1;
    bool discrete_ = false;
    shared::Ptr<const SegmentGrid2> segmentGrid_;
};
