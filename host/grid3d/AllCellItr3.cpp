/*
 * Steps through a cell mask one linear index at a time, optionally skipping undefined cells.
 */
#include "host/grid3d/AllCellItr3.h"

#include "host/grid3d/DefGrid3.h"

AllCellItr3::AllCellItr3(const DefGrid3* mask, bool definedOnly) : mask_(mask), definedOnly_(definedOnly) {}

bool AllCellItr3::next(Index3& cell) {
    if (!mask_) return false;
    const int count = mask_->getNoCells();
    int n = current_ + 1;
    if (definedOnly_)
        while (n < count && !mask_->isCellDefAt(n)) ++n;
    // Past the end current_ stays at count, so later calls also return false.
    if (n >= count) {
        current_ = count;
        return false;
    }
    current_ = n;
    cell = mask_->getCellFromCellIndex(n);
    return true;
}
