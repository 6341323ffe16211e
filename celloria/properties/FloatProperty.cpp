/*
 * Implements the property that keeps one float per buffer slot in a paged HugeVector. The
 * factories build an empty instance with a guarded allocation and size it with initialize;
 * createByVirtual then copies every value from a virtual source. duplicate makes a deep copy and
 * turns it down when its buffer comes out a different length. Serialize writes the
 * CellBasedProperty record and then the buffer, filling with the undefined float when the buffer
 * does not match the stored count, and it reads both the current layout and the version-0 layout.
 * Statistics and histograms hand value and volume callbacks to the propertystats helpers, and the
 * logarithm and truncation operations share transformValues.
 */
#include "celloria/properties/FloatProperty.h"

#include <cmath>
#include <cstdint>

#include "celloria/properties/FilterStatistics.h"
#include "celloria/properties/FilterWalk.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/simgrid/ISimCellGeomQuery.h"
#include "host/util/AdaptiveProgressScope.h"
#include "host/util/AllocationGuard.h"
#include "host/util/Messages.h"
#include "platform/mfc/CException.h"

IMPLEMENT_SERIAL(FloatProperty, CellBasedProperty, 1)
CELLORIA_IDENTITY_ID(FloatProperty, "FloatProperty")

FloatProperty::FloatProperty(const FloatProperty& other) : CellBasedProperty(other), values_(other.values_) {}

shared::Ptr<FloatProperty> FloatProperty::create() {
    // The pointer from the guarded allocation goes straight into a shared::Ptr, so no raw owner is
    // left behind.
    return shared::Ptr<FloatProperty>(sys::guardedAllocation([] { return new FloatProperty; }));
}

shared::Ptr<FloatProperty> FloatProperty::createByCellSize(const Index3& cellCounts, const Grid3IndexMap* map) {
    shared::Ptr<FloatProperty> property = create();
    // When initialize fails, an empty pointer is returned, and the half-built property is released
    // with the local pointer.
    if (!property->initialize(cellCounts, map)) return {};
    return property;
}

shared::Ptr<FloatProperty> FloatProperty::createBySameSize(const Property* other) {
    if (!other) return {};
    // narrow gives null for a property that is not cell based, and the new property is then sized
    // without a map.
    const CellBasedProperty* cellBased = CellBasedProperty::narrow(other);
    return createByCellSize(other->getCell3Size(), cellBased ? cellBased->getIndexMap() : nullptr);
}

shared::Ptr<FloatProperty> FloatProperty::createByVirtual(const VirtualProperty* source, const Grid3IndexMap* map,
                                                          bool withProgress) {
    if (!source) return {};
    // The source's own map is taken only when the caller passes none and the source is cell based.
    if (!map)
        if (const CellBasedProperty* cellBased = CellBasedProperty::narrow(source)) map = cellBased->getIndexMap();
    shared::Ptr<FloatProperty> property = createByCellSize(source->getCell3Size(), map);
    if (!property) return {};
    const int cells = source->getNoCells();
    if (!withProgress) {
        // Each index writes only its own slot, so copying from last to first gives the same result
        // as copying forwards.
        for (int n = cells - 1; n >= 0; --n) property->setVirtualAt(n, source->getVirtualAt(n));
        return property;
    }
    ms::CursorScope cursor(ms::WAIT);
    AdaptiveProgressScope progress(cells, 0.2, 2.0, true, "Creating property....");
    for (int n = 0; n < cells; ++n) {
        property->setVirtualAt(n, source->getVirtualAt(n));
        // A false from progress() means the user cancelled. The remaining cells are not copied,
        // and the partly filled property is still returned.
        if (!progress.progress()) break;
    }
    return property;
}

shared::Ptr<FloatProperty> FloatProperty::duplicate(const Shared* object) {
    return shared::duplicateAs<FloatProperty>(object);
}

Shared* FloatProperty::duplicate() const {
    FloatProperty* copy = nullptr;
    try {
        copy = sys::guardedAllocation([&] { return new FloatProperty(*this); });
    } catch (CMemoryException* e) {
        e->Delete();
        return nullptr;
    }
    // A copy whose buffer length differs from this one's counts as a failed copy. It is handed to
    // a shared::Ptr so that it is released, and null is returned.
    if (copy->values_.size() != values_.size()) {
        shared::Ptr<FloatProperty> discard(copy);
        return nullptr;
    }
    return copy;
}

void FloatProperty::Serialize(CArchive& ar) {
    const int version = Storable::serializeVersion(ar, 1);
    if (ar.IsStoring()) {
        CellBasedProperty::Serialize(ar);
        // This is the count that loading checks against the cell record, so the stored value count
        // must equal it.
        const int expected = getStoredCount();
        if (values_.size() == expected) {
            values_.serialize(ar, true);
            return;
        }
        // A buffer that was deleted (or lost to a failed move) does not match the record's cells: exactly
        // the count that loading expects is stored, the missing values undefined, so the record loads again.
        ar << int32_t(expected);
        for (int b = 0; b < expected; ++b) {
            // b >> pageShift is the page that holds slot b. A slot past the buffer end, or on a
            // page that was never allocated, is written as UNDEF_FLOAT. For example, an emptied
            // buffer with expected 10 stores the count 10 followed by ten undefined floats.
            const bool held = b < values_.size() && values_.isPageAllocated(b >> HugeVector<float>::pageShift);
            ar << (held ? values_[b] : UNDEF_FLOAT);
        }
        return;
    }
    if (version >= 1) {
        CellBasedProperty::Serialize(ar);
        int32_t count = 0;
        ar >> count;
        // The count is checked against the cell record that was just read, and then against the
        // float element size, before any memory is resized.
        checkLoadedCount(ar, count);
        ar.checkCount(static_cast<uint64_t>(count), sizeof(float));
        values_.resize(count, false);
        values_.serialize(ar, false);
    } else {
        // The old record holds no compression: the buffer is one value per cell, sized by the Property
        // record's version-0 rule.
        resetCompression();
        Property::Serialize(ar);
        if (values_.size() != getNoCells()) {
            // A version-1 Property record inside leaves the buffer as it was: size it from the cells here.
            ar.checkCount(static_cast<uint64_t>(getNoCells()), sizeof(float));
            values_.resize(getNoCells(), false);
        }
        values_.serialize(ar, false);
    }
    // Both load paths end here, so every successful load marks the property changed.
    setChanged();
}

bool FloatProperty::allocateBuffer(bool undefine) {
    // When the resize fails, false is returned and nothing is marked changed.
    if (!values_.resize(getBufferSize(), false)) return false;
    if (undefine) values_.setUndef();
    setChanged();
    return true;
}

void FloatProperty::deleteBuffer() {
    // After this, slotOf finds no slot for any cell, so every read is undefined and every write is
    // ignored until allocateBuffer runs again.
    values_.clear();
    setChanged();
}

void FloatProperty::clear() {
    // Unlike deleteBuffer, this keeps the buffer size and sets every held value to undefined.
    values_.setUndef();
    setChanged();
}

bool FloatProperty::findStatDescForFilter(StatDesc& stats, const PropertyFilter& filter,
                                          const Qmk::Trov::SimGrid::ISimCellGeomQuery& geometry) const {
    // Cells are weighed by the volume the geometry query gives for their linear index.
    return propertystats::statDescForFilter(
        stats, filter, *this, [&](int n, const Index3&) { return getFloatAt(n); },
        [&](int n, const Index3&) { return geometry.getCellVolume(n); });
}

bool FloatProperty::findStatDescForFilter(StatDesc& stats, const PropertyFilter& filter, const PillarGrid2* grid,
                                          double volumeArgument) const {
    // Without a pillar grid, each selected cell weighs 1.0.
    return propertystats::statDescForFilter(
        stats, filter, *this, [&](int n, const Index3&) { return getFloatAt(n); },
        [&](int, const Index3& cell) { return grid ? grid->getCellVolume(cell, volumeArgument) : 1.0; });
}

bool FloatProperty::findHistogramForFilter(HistogramDesc& histogram, const PropertyFilter& filter,
                                           const PropertyFilter& second,
                                           const Qmk::Trov::SimGrid::ISimCellGeomQuery& geometry) const {
    return propertystats::histogramForFilter(
        histogram, filter, second, *this, [&](int n, const Index3&) { return getFloatAt(n); },
        [&](int n, const Index3&) { return geometry.getCellVolume(n); });
}

bool FloatProperty::findHistogramForFilter(HistogramDesc& histogram, const PropertyFilter& filter,
                                           const PropertyFilter& second, const PillarGrid2* grid,
                                           double volumeArgument) const {
    return propertystats::histogramForFilter(
        histogram, filter, second, *this, [&](int n, const Index3&) { return getFloatAt(n); },
        [&](int, const Index3& cell) { return grid ? grid->getCellVolume(cell, volumeArgument) : 1.0; });
}

bool FloatProperty::makeSizeConsistent(const PillarGridChangedDesc& change) {
    // The buffer is handed to the base class so that it can resize and move the values to match
    // the changed grid.
    return makeSizeConsistentInternal(change, &values_);
}

bool FloatProperty::filterCells(DefGrid3* mask, const NumberFilterStyle* style) const {
    return filterCellsFloat(mask, style);
}

namespace {

// Applies fn to every selected, defined value of the filter's cell index limits; whether one changed.
template <class Fn>
bool transformValues(const PropertyFilter& filter, const Grid3& grid, HugeVector<float>& values, Fn fn,
                     const CellBasedProperty& property) {
    bool changed = false;
    forEachFilterIndex(filter, grid, true, [&](int n) {
        int b = 0;
        // A cell without a buffer slot, or with a slot past the buffer end, is skipped.
        if (!property.findBufferIndex(n, b) || b >= values.size()) return;
        const float v = values[b];
        if (!isDef(v)) return;
        const float w = fn(v);
        // A value that maps to itself is not written and does not count as a change. For example,
        // 5 clamped to [0, 10] leaves `changed` false.
        if (w == v) return;
        values[b] = w;
        changed = true;
    });
    return changed;
}

}  // namespace

bool FloatProperty::convertFromLogarithm(const PropertyFilter& filter) {
    // A filter of another size leaves every value untouched and returns false.
    if (!filter.hasSameSize(this)) return false;
    // The property is marked changed only when some value really changed. Once the filter fits,
    // true is returned in either case.
    if (transformValues(
            filter, *this, values_, [](float v) { return std::exp(v); }, *this))
        setChanged();
    return true;
}

bool FloatProperty::convertToLogarithm(const PropertyFilter& filter) {
    if (!filter.hasSameSize(this)) return false;
    // Values at or below zero are clamped to 0.0001 first. For example, -3 and 0 both become
    // ln(0.0001), about -9.21.
    if (transformValues(
            filter, *this, values_, [](float v) { return std::log(v <= 0.0f ? 0.0001f : v); }, *this))
        setChanged();
    return true;
}

bool FloatProperty::trancateByLimits(const PropertyFilter& filter, float min, float max) {
    if (!filter.hasSameSize(this)) return false;
    // For example, with min 0 and max 1, a value of 1.5 becomes 1 and -0.2 becomes 0, while 0.5
    // stays.
    const bool changed = transformValues(
        filter, *this, values_, [&](float v) { return v < min   ? min
                                                      : v > max ? max
                                                                : v; }, *this);
    if (changed) setChanged();
    // Unlike the logarithm conversions, this returns whether anything changed, not whether the
    // filter fits.
    return changed;
}

bool FloatProperty::simGetFloatPropValue(int n, double& value) const {
    const float v = getFloatAt(n);
    // An undefined value is reported as 0 with false, so callers never see the undefined marker as
    // a number.
    value = ::isDef(v) ? double(v) : 0.0;
    return ::isDef(v);
}

bool FloatProperty::simGetIntPropValue(int n, int& value) const {
    // The value is truncated toward zero, so 2.9 reads as 2 and -2.9 reads as -2. The conversion
    // yields UNDEF_INT for undefined or out-of-range values, and those become 0 with false.
    const int v = truncateToInt(getFloatAt(n));
    value = v != UNDEF_INT ? v : 0;
    return v != UNDEF_INT;
}

// The double is narrowed with doubleToFloat before the write, so a cell without a slot ignores it
// like any other write.
void FloatProperty::simSetFloatPropValue(int n, double value) { setFloatAt(n, doubleToFloat(value)); }

void FloatProperty::simSetIntPropValue(int n, int value) { setFloatAt(n, intToFloat(value)); }
