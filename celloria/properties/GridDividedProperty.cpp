/*
 * Implements a property whose values live in a table with one double for each segment and zone
 * pair, not for each cell. The entry for a cell is s + z * segments_: s is the tag that
 * segmentGrid_ gives for the cell's column, and z is zonation_ at the cell's layer k. A dimension
 * with a count of 1 collapses to 0, so a one-entry table gives every cell the same value. Writing
 * through a cell index changes the shared entry, and with it every cell of that pair. initialize
 * sizes the table from the largest tag and zone number; makeSizeConsistent rebuilds it after a
 * grid change, and Serialize reads two layouts.
 */
#include "celloria/properties/GridDividedProperty.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "celloria/dataanalysis/ArchiveRecords.h"
#include "celloria/properties/CellValues.h"
#include "celloria/properties/FilterWalk.h"
#include "host/math/HistogramDesc.h"
#include "host/math/StatDesc.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/pillargrid/PillarGridChangedDesc.h"
#include "host/pillargrid/SegmentGrid2.h"
#include "host/util/AllocationGuard.h"
#include "host/util/Messages.h"
#include "platform/mfc/CException.h"

IMPLEMENT_SERIAL(GridDividedProperty, Storable, 1)
CELLORIA_IDENTITY_ID(GridDividedProperty, "GridDividedProperty")

namespace {

// The count a table distinguishes for a largest tag or zone number: that + 1, or 1 when it is undefined.
int32_t countFromLargest(int32_t largest) {
    // For example, a largest value of 4 gives 5 entries, for numbers 0 to 4. An undefined or
    // negative largest value collapses the dimension to 1.
    if (largest == UNDEF_INT || largest < 0) return 1;
    return largest + 1;
}

int32_t largestOf(const IntVector& values) {
    // An empty vector yields INT32_MIN, which countFromLargest turns into a count of 1.
    int32_t largest = INT32_MIN;
    for (int v : values) largest = math::Max(largest, int32_t(v));
    return largest;
}

}  // namespace

// The segment grid is copied as a reference, so the copy reads segments from the same grid as the
// original.
GridDividedProperty::GridDividedProperty(const GridDividedProperty& other)
    : Property(other),
      values_(other.values_),
      zonation_(other.zonation_),
      segments_(other.segments_),
      zones_(other.zones_),
      discrete_(other.discrete_),
      segmentGrid_(other.segmentGrid_) {}

GridDividedProperty::~GridDividedProperty() = default;

shared::Ptr<GridDividedProperty> GridDividedProperty::create(bool discrete) {
    return shared::Ptr<GridDividedProperty>(sys::guardedAllocation([&] { return new GridDividedProperty(discrete); }));
}

shared::Ptr<GridDividedProperty> GridDividedProperty::createByCellSize(const Index3& cellCounts, bool discrete) {
    shared::Ptr<GridDividedProperty> property = create(discrete);
    // Only the cell counts are set here; the value table stays as the constructor left it until
    // initialize runs.
    property->setCellSize(cellCounts);
    return property;
}

shared::Ptr<GridDividedProperty> GridDividedProperty::duplicate(const Shared* object) {
    return shared::duplicateAs<GridDividedProperty>(object);
}

Shared* GridDividedProperty::duplicate() const {
    try {
        return sys::guardedAllocation([&] { return new GridDividedProperty(*this); });
    } catch (CMemoryException* e) {
        // The memory exception is deleted and the caller sees null instead of an exception.
        e->Delete();
        return nullptr;
    }
}

void GridDividedProperty::initialize(const Index3& cellCounts, const IntVector& zonation, const SegmentGrid2* segments,
                                     bool segmentsEqual, bool zonesEqual) {
    int32_t zones = 1, segmentCount = 1;
    // For example, zonation {0, 0, 1, 2} gives a largest zone of 2, and so 3 zones. Setting the
    // "equal" flag, or passing no data, keeps the count at 1.
    if (!zonesEqual && !zonation.empty()) zones = countFromLargest(largestOf(zonation));
    if (!segmentsEqual && segments) segmentCount = countFromLargest(segments->getMaxSegmentTag().value());
    // The new table is made first, so that a failed allocation leaves the property as it was.
    DoubleVector values;
    // The product is formed in 64 bits, so two large counts cannot overflow int before allocation.
    sys::guardedAllocation([&] { values.assign(static_cast<size_t>(int64_t(segmentCount) * zones), UNDEF_DOUBLE); });
    setCellSize(cellCounts);
    segments_ = segmentCount;
    zones_ = zones;
    // The grid is kept only when segments are divided; with one segment, every cell uses s = 0 and
    // the grid is never consulted.
    segmentGrid_ = segments_ > 1 ? segments : nullptr;
    if (zones_ > 1)
        zonation_ = zonation;
    else
        zonation_.clear();
    // The swap is the last step, so the old table goes out with the local vector and every member
    // now describes the new layout.
    values_.swap(values);
    setChanged();
}

// A collapsed dimension ignores its argument. For example, with 3 segments and 2 zones, segment 2
// in zone 1 maps to 2 + 1 * 3 = 5.
int GridDividedProperty::getBufferIndex(const KidTag& segment, int zone) const {
    int64_t s = 0;
    if (segments_ > 1) {
        if (!segment.isDef() || segment.value() < 0 || segment.value() >= segments_) return -1;
        s = segment.value();
    }
    int64_t z = 0;
    if (zones_ > 1) {
        if (zone < 0 || zone >= zones_) return -1;
        z = zone;
    }
    const int64_t index = s + z * segments_;
    return index < int64_t(values_.size()) ? static_cast<int>(index) : -1;
}

// This returns false, leaving index untouched, for a cell outside the grid, a column outside the
// segment grid or without a defined tag, a layer beyond the zonation, or a zone number out of
// range. It also returns false when segments are divided but no segment grid is bound.
bool GridDividedProperty::findBufferIndex(const Index3& cell, int& index) const {
    if (!isCellInside(cell)) return false;
    int64_t s = 0;
    if (segments_ > 1) {
        if (!segmentGrid_) return false;
        const Index2 column(cell.i, cell.j);
        if (!segmentGrid_->isCellInside(column)) return false;
        const KidTag tag = segmentGrid_->getSegmentAt(column);
        if (!tag.isDef() || tag.value() < 0 || tag.value() >= segments_) return false;
        s = tag.value();
    }
    int64_t z = 0;
    if (zones_ > 1) {
        if (cell.k < 0 || cell.k >= int(zonation_.size())) return false;
        z = zonation_[static_cast<size_t>(cell.k)];
        if (z < 0 || z >= zones_) return false;
    }
    const int64_t entry = s + z * segments_;
    if (entry >= int64_t(values_.size())) return false;
    index = static_cast<int>(entry);
    return true;
}

int GridDividedProperty::entryOfCell(const Index3& cell) const {
    int index = -1;
    return findBufferIndex(cell, index) ? index : -1;
}

int GridDividedProperty::entryOfIndex(int n) const {
    if (n < 0 || n >= getNoCells()) return -1;
    return entryOfCell(getCellFromCellIndex(n));
}

// This returns the first layer that carries the zone number, or UNDEF_INT when no layer does.
// convertEntries uses it to test a zone against the filter.
int GridDividedProperty::getK(int zone) const {
    for (size_t k = 0; k < zonation_.size(); ++k)
        if (zonation_[k] == zone) return static_cast<int>(k);
    return UNDEF_INT;
}

double GridDividedProperty::getDoubleAt(int n) const {
    const int e = entryOfIndex(n);
    return e >= 0 ? values_[static_cast<size_t>(e)] : UNDEF_DOUBLE;
}

double GridDividedProperty::getDoubleAt(const Index3& cell) const {
    const int e = entryOfCell(cell);
    return e >= 0 ? values_[static_cast<size_t>(e)] : UNDEF_DOUBLE;
}

double GridDividedProperty::getDoubleAt(const KidTag& segment, int zone) const {
    const int e = getBufferIndex(segment, zone);
    return e >= 0 ? values_[static_cast<size_t>(e)] : UNDEF_DOUBLE;
}

void GridDividedProperty::setDoubleAt(const KidTag& segment, int zone, double value) {
    const int e = getBufferIndex(segment, zone);
    if (e < 0) return;
    values_[static_cast<size_t>(e)] = value;
    setChanged();
}

void GridDividedProperty::setDoubleAt(int n, double value) {
    const int e = entryOfIndex(n);
    if (e < 0) return;
    values_[static_cast<size_t>(e)] = value;
    setChanged();
}

void GridDividedProperty::setDoubleAt(const Index3& cell, double value) {
    const int e = entryOfCell(cell);
    if (e < 0) return;
    values_[static_cast<size_t>(e)] = value;
    setChanged();
}

float GridDividedProperty::getVirtualAt(int n) const { return toFloatOrUndef(getDoubleAt(n)); }

float GridDividedProperty::getAtCell(const Index3& cell) const { return toFloatOrUndef(getDoubleAt(cell)); }

void GridDividedProperty::setVirtualIntAt(int n, int value) {
    // An undefined integer is stored as UNDEF_DOUBLE, not as its raw int value converted to a
    // double.
    setDoubleAt(n, isIntDef(value) ? double(value) : UNDEF_DOUBLE);
}

void GridDividedProperty::simSetIntPropValue(int n, int value) {
    setDoubleAt(n, isIntDef(value) ? double(value) : UNDEF_DOUBLE);
}

bool GridDividedProperty::simGetFloatPropValue(int n, double& value) const {
    const double v = getDoubleAt(n);
    const bool def = ::isDef(v);
    value = def ? v : 0.0;
    return def;
}

bool GridDividedProperty::simGetIntPropValue(int n, int& value) const {
    const double v = getDoubleAt(n);
    if (!::isDef(v)) {
        value = 0;
        return false;
    }
    // The value is truncated toward zero, so 7.8 gives 7. Results below INT32_MIN, or at UNDEF_INT
    // and above, give 0 and false, so the integer undefined marker never comes back as a defined
    // value.
    const double t = std::trunc(v);
    if (t < double(INT32_MIN) || t >= double(UNDEF_INT)) {
        value = 0;
        return false;
    }
    value = static_cast<int>(t);
    return true;
}

void GridDividedProperty::clear() {
    // The table keeps its size; only the values become undefined.
    std::fill(values_.begin(), values_.end(), UNDEF_DOUBLE);
    setChanged();
}

Property::Resolution GridDividedProperty::getResolution() const {
    // The resolution follows from which dimensions are divided, that is, which counts are above 1.
    if (segments_ > 1) return zones_ > 1 ? PER_SEGMENT_AND_ZONE : PER_SEGMENT;
    return zones_ > 1 ? PER_ZONE : ONE_SINGLE_VALUE;
}

float GridDividedProperty::getCompressedPercent() const {
    const int cells = getNoCells();
    if (cells <= 0) return 0.0f;
    // The table size is given as a percentage of cells. For example, 4 entries over 1000 cells
    // give 0.4.
    return static_cast<float>(100.0 * double(values_.size()) / double(cells));
}

bool GridDividedProperty::findStatDescForFilter(StatDesc& stats, const PropertyFilter& filter,
                                                const Qmk::Trov::SimGrid::ISimCellGeomQuery&) const {
    // Cell volume plays no part here: both overloads add each selected cell's value once, with no
    // weight.
    return findStatDescForFilter(stats, filter, nullptr, 1.0);
}

bool GridDividedProperty::findStatDescForFilter(StatDesc& stats, const PropertyFilter& filter, const PillarGrid2*,
                                                double) const {
    if (!filter.hasSameSize(this)) return false;
    if (stats.isDiscrete()) stats.setDiscrete(false);
    // Each selected cell adds its pair's value, so an entry shared by many selected cells is
    // counted once per cell.
    forEachFilterCell(filter, *this, true, [&](int, const Index3& cell) { addToStatDesc(stats, getDoubleAt(cell)); });
    return true;
}

bool GridDividedProperty::findHistogramForFilter(HistogramDesc& histogram, const PropertyFilter& filter,
                                                 const PropertyFilter& second,
                                                 const Qmk::Trov::SimGrid::ISimCellGeomQuery&) const {
    return findHistogramForFilter(histogram, filter, second, nullptr, 1.0);
}

bool GridDividedProperty::findHistogramForFilter(HistogramDesc& histogram, const PropertyFilter& filter,
                                                 const PropertyFilter& second, const PillarGrid2*, double) const {
    // Without a second filter, every cell goes into series 0. With one, the cells it leaves
    // undefined go into series 1.
    const bool allSecond = second.isNull();
    if (!filter.hasSameSize(this) || (!allSecond && !second.hasSameSize(this))) return false;
    forEachFilterCell(filter, *this, true, [&](int n, const Index3& cell) {
        const int series = allSecond || second.isFilterDef(n) ? 0 : 1;
        addToHistogram(histogram, series, getDoubleAt(cell));
    });
    return true;
}

bool GridDividedProperty::makeSizeConsistent(const PillarGridChangedDesc& change) {
    if (!change.isSizeChanged()) {
        // When the size is unchanged, only the segment grid pointer is rebound, and the table
        // stays as it is.
        segmentGrid_ = segments_ > 1 ? static_cast<const SegmentGrid2*>(change.getGrid()) : nullptr;
        return true;
    }
    // A snapshot is taken first, because initialize replaces the table that the old values are
    // read from below.
    shared::Ptr<GridDividedProperty> old = duplicate(this);
    if (!old) return ms::outOfMemory();
    try {
        // A dimension that was collapsed stays collapsed, whatever the new grid or zonation holds.
        initialize(change.getNewCellSize(), change.getNewZonation(), change.getGrid(), old->segments_ < 2,
                   old->zones_ < 2);
    } catch (CMemoryException* e) {
        e->Delete();
        return ms::outOfMemory();
    }
    const int cells = old->getNoCells();
    // Each old cell writes its value to the entry of its new index. When several old cells map to
    // the same new pair, the highest old index wins; old cells that map to a negative index are
    // dropped.
    for (int n = 0; n < cells; ++n) {
        const int moved = change.transformCellIndex(n);
        if (moved >= 0) setDoubleAt(moved, old->getDoubleAt(n));
    }
    return true;
}

bool GridDividedProperty::filterCells(DefGrid3* mask, const NumberFilterStyle* style) const {
    // The discrete flag set at construction or load chooses between the integer filter and the
    // float filter.
    return discrete_ ? filterCellsInt(mask, style) : filterCellsFloat(mask, style);
}

template <class Fn>
bool GridDividedProperty::convertEntries(const PropertyFilter& filter, Fn fn) {
    if (!filter.hasSameSize(this)) return false;
    // Table entries are walked, not cells, so the filter takes part only through its zone test on
    // each zone's first layer. With a single zone, every entry is converted.
    for (int z = 0; z < zones_; ++z) {
        if (zones_ >= 2 && !filter.isInsideZone(getK(z))) continue;
        for (int s = 0; s < segments_; ++s) {
            const int64_t e = int64_t(s) + int64_t(z) * segments_;
            if (e >= int64_t(values_.size())) continue;
            double& v = values_[static_cast<size_t>(e)];
            if (::isDef(v)) v = fn(v);
        }
    }
    // The property is marked changed even when no entry was defined.
    setChanged();
    return true;
}

bool GridDividedProperty::convertFromLogarithm(const PropertyFilter& filter) {
    return convertEntries(filter, [](double v) { return std::exp(v); });
}

bool GridDividedProperty::convertToLogarithm(const PropertyFilter& filter) {
    // Values at or below zero are clamped first; for example, -1 becomes ln(0.0001).
    return convertEntries(filter, [](double v) { return std::log(v <= 0.0 ? 0.0001 : v); });
}

bool GridDividedProperty::forceUndefFor(float value) {
    const double target = double(value);
    bool changed = false;
    for (double& v : values_)
        if (v == target && v != UNDEF_DOUBLE) {
            v = UNDEF_DOUBLE;
            changed = true;
        }
    if (changed) setChanged();
    return true;
}

bool GridDividedProperty::flip(TinyIndices<3>::Index axis) {
    // Only a flip along K with divided zones is supported. Zone z swaps with zone zones_ - 1 - z
    // within each segment; for example, with 4 zones, 0 swaps with 3 and 1 with 2, and with an odd
    // count the middle zone stays.
    if (axis != TinyIndices<3>::K || zones_ < 2) return false;
    bool changed = false;
    const int64_t size = int64_t(values_.size());
    for (int z = 0; z < zones_ / 2; ++z)
        for (int s = 0; s < segments_; ++s) {
            const int64_t a = int64_t(s) + int64_t(z) * segments_;
            const int64_t b = int64_t(s) + int64_t(zones_ - 1 - z) * segments_;
            if (a >= size || b >= size) continue;
            double& va = values_[static_cast<size_t>(a)];
            double& vb = values_[static_cast<size_t>(b)];
            // The bytes are compared, so entries that are equal but not bitwise equal, or two
            // NaNs, are still judged exactly.
            if (std::memcmp(&va, &vb, sizeof(double)) != 0) changed = true;
            std::swap(va, vb);
        }
    if (changed) setChanged();
    return true;
}

void GridDividedProperty::Serialize(CArchive& ar) {
    const int version = Storable::serializeVersion(ar, 1);
    Property::Serialize(ar);
    if (ar.IsStoring()) {
        serializeVectorBuffer(ar, values_, false);
        serializeVectorBuffer(ar, zonation_, false);
        ar << int32_t(segments_) << int32_t(zones_);
        serializeValue(ar, discrete_);
        return;
    }
    // The values are read into locals and swapped in at the end, so a throw during loading leaves
    // this class's own members as they were.
    DoubleVector values;
    IntVector zonation;
    int32_t segments = 1, zones = 1;
    bool discrete = false;
    if (version >= 1) {
        serializeVectorBuffer(ar, values, false);
        serializeVectorBuffer(ar, zonation, false);
        ar >> segments >> zones;
        serializeValue(ar, discrete);
        // A stored count below 1 could not index any entry, so the load is rejected.
        if (segments < 1 || zones < 1) AfxThrowArchiveException(CArchiveException::badIndex, ar.fileName());
    } else {
        serializeVectorBuffer(ar, values, true);
        serializeVectorBuffer(ar, zonation, true);
        ar >> segments;
        bool segmentsEqual = false, zonesEqual = false;
        serializeValue(ar, discrete);
        serializeValue(ar, segmentsEqual);
        serializeValue(ar, zonesEqual);
        if (segments < 1) AfxThrowArchiveException(CArchiveException::badIndex, ar.fileName());
        // The old layout stored "equal" flags instead of counts. Here the counts are rebuilt the
        // same way initialize does, and the zonation is dropped when zones collapse.
        if (segmentsEqual) segments = 1;
        zones = 1;
        if (!zonesEqual && !zonation.empty()) zones = countFromLargest(largestOf(zonation));
        if (zones == 1) zonation.clear();
        // Segments are columns and zones groups of layers, so a sound record never has more pairs than
        // cells; a table grown beyond that comes from a damaged count.
        const int64_t entries = int64_t(segments) * zones;
        if (entries != int64_t(values.size())) {
            // For example, 50 entries against 20 cells and a 10-value table exceed the limit and
            // throw.
            if (entries > std::max<int64_t>({int64_t(getNoCells()), int64_t(values.size()), 1}))
                AfxThrowArchiveException(CArchiveException::badIndex, ar.fileName());
            // A shorter table is padded with undefined entries up to segments * zones.
            sys::guardedAllocation([&] { values.resize(static_cast<size_t>(entries), UNDEF_DOUBLE); });
        }
    }
    values_.swap(values);
    zonation_.swap(zonation);
    segments_ = segments;
    zones_ = zones;
    discrete_ = discrete;
    // A loaded property has no segment grid. Until makeSizeConsistent binds one, findBufferIndex
    // fails for every cell when segments are divided.
    segmentGrid_ = nullptr;
    setChanged();
}
