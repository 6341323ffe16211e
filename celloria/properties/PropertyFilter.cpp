/*
 * Implements a cell filter that combines up to three optional restrictions: a DefGrid3 mask's bit
 * array, a borrowed cell list and a layer range [minK_, maxK_] that counts only while useZones_ is
 * set. setFilterGrid caches the mask's bit array, and the per-cell tests read the mask or that
 * array at every call. findCellLimit clamps the layer range to a grid, and findCellIndexLimit
 * turns it into linear index bounds computed in 64 bits and saturated to int. null() gives one
 * unrestricted instance, which isNull recognises by address.
 */
#include "celloria/properties/PropertyFilter.h"

#include "host/geometry/Grid3.h"
#include "host/grid3d/DefGrid3.h"
#include "host/util/AllocationGuard.h"
#include "host/util/Bools.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// Marks a layer bound as unset; setInsideZone puts the range in force only when neither bound
// equals it.
constexpr int NOT_SET = INT_MAX;

// Clamps to the int range, so a product of 3,000,000,000 reads as INT_MAX instead of wrapping.
int saturate(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX)); }

}  // namespace

PropertyFilter::PropertyFilter(const DefGrid3* grid) {
    // Through the virtual table, as documented; in a constructor that is this class's own setter.
    setFilterGrid(grid);
    minK_ = NOT_SET;
    maxK_ = NOT_SET;
    useZones_ = false;
    cells_ = nullptr;
}

PropertyFilter::~PropertyFilter() = default;

int PropertyFilter::getNoCells() const { return cells_ ? static_cast<int>(cells_->size()) : 0; }

int PropertyFilter::getMinK() const { return minK_; }

int PropertyFilter::getMaxK() const { return maxK_; }

int PropertyFilter::getNoDefCells(const Grid3* grid) const {
    int first = 0, last = -1;
    findCellIndexLimit(grid, &first, &last, nullptr);
    int count = 0;
    // A 64-bit counter, so the loop also ends when last saturated to INT_MAX; for an empty range
    // (a null grid gives first 0, last -1) it runs zero times.
    for (int64_t n = first; n <= last; ++n)
        if (isFilterDef(static_cast<int>(n))) ++count;
    return count;
}

void PropertyFilter::setFilterGrid(const DefGrid3* grid) {
    filterGrid_ = grid;
    cellDefs_ = grid ? grid->getCellDefs() : nullptr;
}

void PropertyFilter::setInsideZone(int k1, int k2) {
    const bool bothSet = k1 != NOT_SET && k2 != NOT_SET;
    // Example: (5, 2) stores min 2 and max 5 with the range on; (NOT_SET, 3) stores both values
    // with the range off.
    if (bothSet && k1 > k2) std::swap(k1, k2);
    minK_ = k1;
    maxK_ = k2;
    useZones_ = bothSet;
}

void PropertyFilter::setCells(const Index3Vector* cells) { cells_ = cells; }

bool PropertyFilter::hasSameSize(const Grid3* grid) const {
    if (!cellDefs_) return true;
    return grid && grid->getNoCells() == cellDefs_->size();
}

bool PropertyFilter::useAllCells() const { return !cellDefs_ && !useZones_ && !cells_; }

bool PropertyFilter::useSomeCells() const {
    if (useCells()) {
        for (const Index3& cell : *cells_)
            if (isInsideZone(cell)) return true;
        return false;
    }
    if (!filterGrid_) return true;
    return useZones_ ? filterGrid_->hasCellDefsForZone(minK_, maxK_) : filterGrid_->hasCellDefs();
}

bool PropertyFilter::useCells() const { return cells_ != nullptr; }

bool PropertyFilter::useZones() const { return useZones_; }

bool PropertyFilter::isFilterDef(const Index3& cell) const { return !filterGrid_ || filterGrid_->isCellDefAt(cell); }

bool PropertyFilter::isFilterDef(int n) const { return !cellDefs_ || cellDefs_->get(n); }

bool PropertyFilter::isInsideZone(int k) const { return !useZones_ || (minK_ <= k && k <= maxK_); }

bool PropertyFilter::isInsideZone(const Index3& cell) const { return isInsideZone(cell.k); }

void PropertyFilter::findCellLimit(const Grid3* grid, int* ni, int* nj, int* kFirst, int* kLast, int* count) const {
    const Index3 size = grid ? grid->getCell3Size() : Index3(0, 0, 0);
    // Example: 10 layers and range [-2, 4] give kFirst 0 and kLast 4; range [12, 15] gives 12 and
    // 9, an empty span.
    const int first = useZones_ && minK_ != NOT_SET ? std::max(minK_, 0) : 0;
    const int last = useZones_ && maxK_ != NOT_SET ? std::min(maxK_, size.k - 1) : size.k - 1;
    if (ni) *ni = size.i;
    if (nj) *nj = size.j;
    if (kFirst) *kFirst = first;
    if (kLast) *kLast = last;
    if (count) *count = saturate((int64_t(last) - first + 1) * size.i * size.j);
}

void PropertyFilter::findCellIndexLimit(const Grid3* grid, int* first, int* last, int* count) const {
    int ni = 0, nj = 0, kFirst = 0, kLast = -1;
    findCellLimit(grid, &ni, &nj, &kFirst, &kLast, nullptr);
    // Example: ni 4, nj 3 and layers 2 to 5 give layer 12, first 24, last 71, count 48; kFirst 12
    // and kLast 9 give first 144 and last 119.
    const int64_t layer = int64_t(ni) * nj;
    const int64_t lo = layer * kFirst;
    const int64_t hi = layer * (int64_t(kLast) + 1) - 1;
    if (first) *first = saturate(lo);
    if (last) *last = saturate(hi);
    if (count) *count = saturate(hi - lo + 1);
}

bool PropertyFilter::isNull() const { return this == &null(); }

const Index3* PropertyFilter::getCells() const { return cells_ && !cells_->empty() ? cells_->data() : nullptr; }

const PropertyFilter& PropertyFilter::null() {
    // A function-local static, built once on the first call, without mask, range or list.
    static const PropertyFilter filter;
    return filter;
}

void PropertyFilter::and_(DefGrid3& out, const DefGrid3& in, const Index3Vector& cells) {
    if (!out.hasSameCellSize(in)) return;
    // Listed cells of the lattice, as one flag per cell; then each cell takes in's flag when listed.
    Bools listed;
    sys::guardedAllocation([&] { listed.resize(in.getNoCells(), false); });
    for (const Index3& cell : cells) listed.set(in.getCellIndex(cell), true);
    // Every cell of out is written, so a cell that out defined before but that is not listed ends
    // undefined.
    for (int n = 0; n < in.getNoCells(); ++n) out.setCellDefAt(n, listed.get(n) && in.isCellDefAt(n));
}
