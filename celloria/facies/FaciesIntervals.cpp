/*
 * Groups a well's conditioning records into facies intervals and cuts them to size.
 * FaciesIntervals::build scans the records once in array order. It grows the last interval while a
 * record continues the run and starts a new one otherwise, then calls split, and only then sets
 * each interval's horizontal centre from its first and last records. FaciesInterval only
 * accumulates a box, a record count, codes and a record index range. split and getTopCodeThickness
 * re-read records by those indices, so they need the same array build used.
 */
#include "celloria/facies/FaciesIntervals.h"

#include "celloria/modelling/Cell3Info.h"
#include "celloria/properties/IntProperty.h"
#include "celloria/properties/VirtualProperty.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/Random.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace {

// The split value at a cell: the property's value truncated; undefined, negative or UNDEF_INT values are 0.
int faciesSplitValueAt(const VirtualProperty* property, const Index3& cell) {
    if (!property) return 0;
    const float value = property->getAtCell(cell);
    // The bound at INT32_MAX keeps the float-to-int cast in range; a value such as 3.9 becomes 3.
    if (!isDef(value) || value < 0.0f || value >= float(INT32_MAX)) return 0;
    return static_cast<int>(value);
}

// The property's value at a cell truncated to an integer; UNDEF_INT for an undefined one.
int faciesTruncatedValueAt(const VirtualProperty* property, const Index3& cell) {
    // The property must not be null: unlike faciesSplitValueAt, this reads it without a check.
    const float value = property->getAtCell(cell);
    if (!isDef(value) || value >= float(INT32_MAX) || value <= float(INT32_MIN)) return UNDEF_INT;
    return static_cast<int>(value);
}

}  // namespace

FaciesInterval::FaciesInterval(const Index3& cell, int code, bool isFirstCode, int recordIndex)
    : firstCode_(isFirstCode ? code : UNDEF_INT),
      secondCode_(isFirstCode ? UNDEF_INT : code),
      noCells_(1),
      minIndex_(recordIndex),
      maxIndex_(recordIndex) {
    cellLimit_.lo = cellLimit_.hi = cell;
}

void FaciesInterval::grow(const Index3& cell, int code, bool isFirstCode, int recordIndex) {
    for (int axis = 0; axis < 3; ++axis) {
        if (cell[axis] < cellLimit_.lo[axis])
            cellLimit_.lo[axis] = cell[axis];
        else if (cell[axis] > cellLimit_.hi[axis])
            cellLimit_.hi[axis] = cell[axis];
    }
    ++noCells_;
    (isFirstCode ? firstCode_ : secondCode_) = code;
    // Min and max, not the last index, so split can revisit every record between them.
    minIndex_ = std::min(minIndex_, recordIndex);
    maxIndex_ = std::max(maxIndex_, recordIndex);
}

Index3 FaciesInterval::getDiff() const {
    return Index3(cellLimit_.hi.i - cellLimit_.lo.i, cellLimit_.hi.j - cellLimit_.lo.j,
                  cellLimit_.hi.k - cellLimit_.lo.k);
}

Index3 FaciesInterval::getTopCenter() const {
    return Index3((cellLimit_.hi.i + cellLimit_.lo.i) / 2, (cellLimit_.hi.j + cellLimit_.lo.j) / 2, cellLimit_.lo.k);
}

int FaciesInterval::getTopCodeThickness(const Cell3InfoArray& records, const IntProperty* property) const {
    if (!property) return 0;
    int kMin = INT32_MAX, kMax = INT32_MIN;
    // Stops at the first record whose code differs, so first-code layers below a second-code
    // record are not counted.
    for (int r = std::max(minIndex_, 0); r <= maxIndex_ && r < records.getSize(); ++r) {
        const Index3& cell = records[r].getCell();
        if (faciesTruncatedValueAt(property, cell) != firstCode_) break;
        kMin = std::min(kMin, cell.k);
        kMax = std::max(kMax, cell.k);
    }
    // With no matching record kMin stays above kMax and the result is 0; records at k 4, 5 and 5
    // give 2.
    return kMin > kMax ? 0 : kMax - kMin + 1;
}

int FaciesIntervals::build(int first, int second, const Cell3InfoArray& records, const DefGrid3* mask, int limit,
                           const VirtualProperty* splitProperty) {
    clear();
    // run counts the records of the current interval, and 0 forces the next record to start a new
    // one.
    Index3 previousCell(0, 0, 0);
    int previousWell = UNDEF_INT;
    int previousCode = 0;
    int run = 0;
    int previousSplit = 0;
    const bool useMask = mask && mask->getCellDefs();
    for (int r = 0; r < records.getSize(); ++r) {
        const Cell3Info& record = records[r];
        const Index3& cell = record.getCell();
        if (useMask && !mask->isCellDefAt(cell)) {
            run = 0;
            continue;
        }
        const int code = record.getIntValue();
        const int s = faciesSplitValueAt(splitProperty, cell);
        if (record.getWellIndex() != previousWell) run = 0;
        if (code == first) {
            // A first-code record continues only a first-code run. A non-zero split value that
            // differs from the last one seen starts a new interval, while split value 0 never
            // does.
            if (previousCode != first || (s != 0 && s != previousSplit)) run = 0;
        } else if (isIntDef(second) && code == second) {
            // A second-code record may follow either code, so the levee stays with the body above
            // it; after any other code it starts its own interval.
            if (previousCode != first && previousCode != second) run = 0;
        } else {
            run = 0;
            continue;
        }
        // Cells more than one step apart on any axis do not touch; 64-bit differences avoid
        // overflow.
        if (std::abs(int64_t(cell.i) - previousCell.i) > 1 || std::abs(int64_t(cell.j) - previousCell.j) > 1 ||
            std::abs(int64_t(cell.k) - previousCell.k) > 1)
            run = 0;
        if (run != 0 && !empty())
            back().grow(cell, code, code == first, r);
        else
            emplace_back(cell, code, code == first, r);
        ++run;
        previousCode = code;
        previousWell = record.getWellIndex();
        previousCell = cell;
        // Zero split values leave the last non-zero one in place, so split values 2, 0, 2 stay one
        // run while 2, 0, 3 break at the 3.
        if (s != 0) previousSplit = s;
    }
    // Split runs before the centres are set, because it rebuilds intervals and their centres.
    split(first, records, limit, splitProperty);
    for (FaciesInterval& interval : *this) {
        const Vertex3& a = records[interval.getMinIndex()].getCenter();
        const Vertex3& b = records[interval.getMaxIndex()].getCenter();
        interval.setCenter2(Vertex2((a.x + b.x) / 2.0, (a.y + b.y) / 2.0));
    }
    return getSize();
}

int FaciesIntervals::getMaxThickness() const {
    int thickest = 0;
    for (const FaciesInterval& interval : *this) thickest = std::max(thickest, interval.getThickness());
    return thickest;
}

void FaciesIntervals::moveRandomToFront() {
    if (size() < 2) return;
    const int r = rnd::getUniformInt(0, getSize() - 1);
    if (r != 0 && r < getSize()) std::swap((*this)[0], (*this)[r]);
}

void FaciesIntervals::split(int first, const Cell3InfoArray& records, int limit, const VirtualProperty* splitProperty) {
    if (getMaxThickness() <= limit) return;
    // Only the original intervals are visited; pieces appended below are not split again.
    const int count = getSize();
    for (int t = 0; t < count; ++t) {
        const int minIndex = (*this)[t].getMinIndex(), maxIndex = (*this)[t].getMaxIndex();
        std::vector<int> sizes;
        if (splitProperty) {
            int runLength = 0, previous = 0;
            for (int r = minIndex; r <= maxIndex; ++r) {
                const int value = faciesTruncatedValueAt(splitProperty, records[r].getCell());
                // Undefined or zero values close a piece only once it has reached the limit.
                if (!isIntDef(value) || value == 0) {
                    if (runLength >= limit) {
                        sizes.push_back(runLength);
                        runLength = 0;
                    }
                } else if (value != previous) {
                    if (runLength > 0) {
                        sizes.push_back(runLength);
                        runLength = 0;
                    }
                    previous = value;
                }
                ++runLength;
            }
            if (runLength > 0) sizes.push_back(runLength);
        } else {
            // A limit below 1 would divide by zero: such a limit splits as 1.
            const int m = std::max(limit, 1);
            const int thickness = (*this)[t].getThickness();
            if (thickness <= m) continue;
            // This makes ceil(thickness / m) pieces, filled round-robin: thickness 7 with limit 3
            // gives sizes 3, 2, 2.
            sizes.assign((thickness + m - 1) / m, 0);
            for (int l = 0; l < thickness; ++l) ++sizes[l % sizes.size()];
        }
        // Re-group the records into pieces of the target sizes.
        const Cell3Info& firstRecord = records[minIndex];
        (*this)[t] = FaciesInterval(firstRecord.getCell(), firstRecord.getIntValue(),
                                    firstRecord.getIntValue() == first, minIndex);
        // The interval restarts from its first record. Records then fill the active piece until
        // its layer count reaches the current size, and a record in a layer the piece already
        // holds always joins it.
        size_t current = 0;
        int piece = t;
        for (int r = minIndex + 1; r <= maxIndex; ++r) {
            const Cell3Info& record = records[r];
            const int code = record.getIntValue();
            FaciesInterval& active = (*this)[piece];
            if (current >= sizes.size() || active.getThickness() < sizes[current] ||
                active.contains(record.getCell().k)) {
                active.grow(record.getCell(), code, code == first, r);
                continue;
            }
            // Moves to the next size; past the last size, the remaining records join the active
            // piece.
            ++current;
            if (current >= sizes.size()) {
                active.grow(record.getCell(), code, code == first, r);
                continue;
            }
            emplace_back(record.getCell(), code, code == first, r);
            piece = getSize() - 1;
        }
    }
}
