/*
 * Supplies the base behaviour of the property family: archiving the lattice size, info lines,
 * filter-driven writes and scans, and factories. Writes and scans go through forEachFilterCell
 * with getVirtualAt and setVirtualAt. A subclass that supplies per-cell access therefore gets
 * assign, unaryOperation, limits, counts and mask building. Integer properties come from a
 * DiscreteKind table of creators installed with setDiscreteKind; until one is installed, each
 * discrete factory returns an empty pointer. Float properties are created directly through
 * FloatProperty.
 */
#include "celloria/properties/Property.h"

#include <cstdint>

#include "celloria/properties/CellValues.h"
#include "celloria/properties/FilterWalk.h"
#include "celloria/properties/FloatProperty.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/HistogramDesc.h"
#include "host/math/StatDesc.h"
#include "host/util/Bools.h"
#include "host/util/Str.h"
#include "platform/mfc/CException.h"

IMPLEMENT_DYNAMIC(Property, MemorySaver)
CELLORIA_IDENTITY_ID(Property, "Property")

namespace {

// Constant-initialised, so the integer kind may register from its own static initialiser in any order.
Property::DiscreteKind discreteKind;

}  // namespace

// The whole table is replaced, so a later call overwrites every creator set earlier.
void Property::setDiscreteKind(const DiscreteKind& kind) { discreteKind = kind; }

const Property::DiscreteKind& Property::getDiscreteKind() { return discreteKind; }

void Property::Serialize(CArchive& ar) {
    // The code below branches on the returned version: an archive of version 0 needs its buffer
    // rebuilt once the size is known.
    const int version = Storable::serializeVersion(ar, 1);
    Numbers::Serialize(ar);
    if (ar.IsStoring()) {
        const Index3 cells = getCell3Size();
        // The cell counts follow the Numbers record as three int32 values in i, j, k order.
        ar << int32_t(cells.i) << int32_t(cells.j) << int32_t(cells.k);
        return;
    }
    int32_t ni = 0, nj = 0, nk = 0;
    // Negative counts, a total above INT32_MAX, or a size setCellSize refuses all raise badIndex.
    // For example, 50000 x 50000 x 1 fails because i times j is 2.5e9.
    ar >> ni >> nj >> nk;
    // One layer first: with it inside the int range, the cell count cannot overflow 64 bits.
    if (ni < 0 || nj < 0 || nk < 0 || int64_t(ni) * nj > INT32_MAX || int64_t(ni) * nj * nk > INT32_MAX ||
        !setCellSize(Index3(ni, nj, nk)))
        AfxThrowArchiveException(CArchiveException::badIndex, ar.fileName());
    if (version == 0) {
        // Version-0 buffers were stored without their size: they hold one value per cell. Each value takes at
        // least a byte, which bounds the allocation by the archive's length.
        ar.checkCount(static_cast<uint64_t>(getNoCells()), 1);
        // The old buffer is dropped and replaced by one sized for the cell count just set.
        deleteBuffer();
        allocateBuffer(true);
    }
}

void Property::findInfo(StringVector& lines, bool names) const {
    // An empty first line separates this block, and both branches push four lines, so each name
    // pairs with its value.
    lines.push_back(CString());
    if (names) {
        lines.push_back("Cells (nI x nJ x nK)");
        lines.push_back("Total number of cells");
        lines.push_back("Property resolution");
        lines.push_back("Compressed by");
    } else {
        lines.push_back(getCellSizeText());
        lines.push_back(str::get(getNoCells(), 0));
        lines.push_back(getResolutionText());
        CString percent = str::get(getCompressedPercent(), 2, 0);
        percent += "%";
        percent += " of cell size";
        lines.push_back(percent);
    }
    Numbers::findInfo(lines, names);
}

bool Property::findStatDesc(StatDesc& stats) const {
    // Routes through the filtered form, so a subclass that overrides only that form also defines
    // whole-property statistics.
    return findStatDescForFilter(stats, PropertyFilter::null(), static_cast<const PillarGrid2*>(nullptr), 1.0);
}

bool Property::findHistogram(HistogramDesc& histogram) const {
    return findHistogramForFilter(histogram, PropertyFilter::null(), PropertyFilter::null(),
                                  static_cast<const PillarGrid2*>(nullptr), 1.0);
}

CString Property::getResolutionText() const {
    switch (getResolution()) {
    case PER_CELL: return "Per cell";
    case PER_SEGMENT_AND_ZONE: return "Per segment and zone";
    case PER_SEGMENT: return "Per segment";
    case PER_ZONE: return "Per zone";
    case ONE_SINGLE_VALUE: return "One single value";
    }
    // A resolution outside the five known values falls through to this text.
    return "Undefined resolution";
}

void Property::setAtCell(const Index3&, float) {}

bool Property::makeSizeConsistent(const PillarGridChangedDesc&) { return false; }

bool Property::assign(const VirtualProperty* source, const PropertyFilter& filter, bool inside) {
    // Sizes are compared as cell triples, so a linear index n names the same cell in both
    // properties.
    if (!source || !(source->getCell3Size() == getCell3Size())) return false;
    bool written = false;
    forEachFilterCell(filter, *this, inside, [&](int n) {
        setVirtualAt(n, source->getVirtualAt(n));
        // written records whether any cell was visited; if the filter selects no cells, the result
        // is false.
        written = true;
    });
    return written;
}

bool Property::assign(float value, const PropertyFilter& filter, bool inside) {
    bool written = false;
    forEachFilterCell(filter, *this, inside, [&](int n) {
        setVirtualAt(n, value);
        written = true;
    });
    return written;
}

bool Property::unaryOperation(float (*fn)(float), const PropertyFilter& filter, bool inside) {
    if (!fn) return false;
    bool written = false;
    forEachFilterCell(filter, *this, inside, [&](int n) {
        // fn also receives undefined values and decides itself what to return for them.
        setVirtualAt(n, fn(getVirtualAt(n)));
        written = true;
    });
    return written;
}

bool Property::forceUndefFor(float value) {
    // An undefined value is refused up front, with the answer false.
    if (!::isDef(value)) return false;
    bool changed = false;
    // Every value is scanned, ignoring any filter: asking for 0 turns each exact 0 into
    // UNDEF_FLOAT.
    for (int n = 0, size = getSize(); n < size; ++n)
        if (getVirtualAt(n) == value) {
            setVirtualAt(n, UNDEF_FLOAT);
            changed = true;
        }
    return changed;
}

void Property::swapCell(const Index3& a, const Index3& b) {
    const int na = getCellIndex(a), nb = getCellIndex(b);
    // A cell off the lattice makes the swap a no-op.
    if (na < 0 || nb < 0) return;
    const float va = getVirtualAt(na), vb = getVirtualAt(nb);
    setVirtualAt(nb, va);
    setVirtualAt(na, vb);
}

bool Property::flip(TinyIndices<3>::Index axis) {
    if (axis != TinyIndices<3>::I && axis != TinyIndices<3>::J && axis != TinyIndices<3>::K) return false;
    const Index3 size = getCell3Size();
    const int along = size[axis];
    for (int k = 0; k < size.k; ++k)
        for (int j = 0; j < size.j; ++j)
            for (int i = 0; i < size.i; ++i) {
                const Index3 cell(i, j, k);
                // Only the lower half is visited, so each pair swaps once: with 5 cells along the
                // axis, 0 and 4 swap, 1 and 3 swap, and cell 2 stays.
                if (cell[axis] >= along / 2) continue;
                Index3 mirror = cell;
                mirror[axis] = along - 1 - cell[axis];
                swapCell(cell, mirror);
            }
    return true;
}

shared::Ptr<Property> Property::duplicateEx(const PillarGridChangedDesc& change) const {
    // makeSizeConsistent adapts the copy to the grid change. The base version does nothing and
    // returns false, and its result is ignored here.
    shared::Ptr<Property> copy = Property::duplicate(this);
    if (copy) copy->makeSizeConsistent(change);
    return copy;
}

int Property::findNumDefCellsForFilter(const PropertyFilter& filter) const {
    int count = 0;
    forEachFilterCell(filter, *this, true, [&](int n) {
        if (isDefAt(n)) ++count;
    });
    return count;
}

bool Property::findLimit(Window1& limit, const PropertyFilter& filter, bool positiveOnly) const {
    limit = Window1(UNDEF_DOUBLE, UNDEF_DOUBLE);
    if (!filter.hasSameSize(this)) return false;
    // With all cells selected, the stored extremes are used instead of a scan, and positiveOnly
    // applies to the minimum only.
    if (filter.useAllCells()) {
        limit = makeWindow1(getMin(positiveOnly), getMax());
        return true;
    }
    bool found = false;
    float lo = UNDEF_FLOAT, hi = UNDEF_FLOAT;
    forEachFilterCell(filter, *this, true, [&](int n) {
        const float v = getVirtualAt(n);
        // Undefined values are skipped, and so are values not above zero when positiveOnly is set.
        // found makes the first kept value set both lo and hi.
        if (!::isDef(v) || (positiveOnly && v <= 0.0f)) return;
        if (!found || v < lo) lo = v;
        if (!found || v > hi) hi = v;
        found = true;
    });
    if (found) limit = Window1(lo, hi);
    return found;
}

shared::Ptr<DefGrid3> Property::createCellDefsGrid(const PropertyFilter& filter, const DefGrid3* mask) const {
    if (mask && !(mask->getCell3Size() == getCell3Size())) return {};
    if (!filter.hasSameSize(this)) return {};
    shared::Ptr<DefGrid3> cells = DefGrid3::create(getCell3Size());
    if (!cells) return {};
    // The grid starts all false so that only the filter's cells become defined before it is
    // combined with the mask.
    cells->setAllCellDefs(false);
    forEachFilterCell(filter, *this, true, [&](int n) { cells->setCellDefAt(n, true); });
    if (mask) cells->makeCommonCellDefs(*mask);
    return cells;
}

// A null set matches any size, and isTrue treats it as all true, so null stands for every cell.
bool Property::hasSameSize(const Bools* set) const { return !set || set->size() == getNoCells(); }

bool Property::isTrue(const Bools* set, int n) { return !set || set->get(n); }

shared::Ptr<Property> Property::duplicate(const Shared* object) { return shared::duplicateAs<Property>(object); }

shared::Ptr<Property> Property::create(bool discrete) {
    // Returns an empty pointer when no integer kind has installed its creator.
    if (discrete) return discreteKind.create ? discreteKind.create() : shared::Ptr<Property>();
    return FloatProperty::create();
}

shared::Ptr<Property> Property::createByCellSize(const Index3& cellCounts, bool discrete, const Grid3IndexMap* map) {
    if (discrete)
        return discreteKind.createByCellSize ? discreteKind.createByCellSize(cellCounts, map) : shared::Ptr<Property>();
    return FloatProperty::createByCellSize(cellCounts, map);
}

shared::Ptr<Property> Property::createBySameSize(const Property* other, bool discrete) {
    if (discrete) return discreteKind.createBySameSize ? discreteKind.createBySameSize(other) : shared::Ptr<Property>();
    return FloatProperty::createBySameSize(other);
}

shared::Ptr<Property> Property::createByVirtual(const VirtualProperty* source, const Grid3IndexMap* map) {
    // A null source yields an empty pointer; otherwise the source's own discreteness picks the
    // kind created.
    if (!source) return {};
    if (source->isDiscrete())
        return discreteKind.createByVirtual ? discreteKind.createByVirtual(source, map) : shared::Ptr<Property>();
    return FloatProperty::createByVirtual(source, map, false);
}
