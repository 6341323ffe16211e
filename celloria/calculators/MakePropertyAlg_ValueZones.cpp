/*
 * Gives each cell a zone number from the caller's per-layer vector, optionally combined with the
 * column's segment tag. InitValue checks the vector's length against the layer count and fixes the
 * multiplier once; FindValue then looks the number up for each cell.
 */
#include "celloria/calculators/MakePropertyAlg_ValueZones.h"

#include "host/pillargrid/PillarGrid2.h"

MakePropertyAlg_ValueZones::~MakePropertyAlg_ValueZones() = default;

bool MakePropertyAlg_ValueZones::InitValue(const MakePropertyStyle*) {
    // The vector is read at every layer of the grid.
    if (!zones_ || static_cast<int64_t>(zones_->size()) < getGrid().getNoCellsK()) return false;
    firstZone_ = zones_->empty() ? UNDEF_INT : zones_->front();
    multiplier_ = 1;
    if (withSegments_) {
        const KidTag t = getGrid().getMaxSegmentTag();
        // The multiplier is the largest tag plus one, so segment tags never spill into the next
        // zone. With tags up to 4, zone 2 and segment 3 give 2 x 5 + 3 = 13.
        if (t.isDef()) multiplier_ = t.value() + 1;
    }
    return true;
}

float MakePropertyAlg_ValueZones::FindValue(const Property*, const Index3& cell) const {
    const int zone = (*zones_)[static_cast<size_t>(cell.k)];
    if (!isIntDef(zone)) return UNDEF_FLOAT;
    if (!withSegments_) return static_cast<float>(zone);
    const KidTag s = getGrid().getSegmentAt(Index2(cell.i, cell.j));
    if (!s.isDef()) return UNDEF_FLOAT;
    // The product is formed in 64 bits before the float conversion, so it cannot wrap as an int.
    return static_cast<float>(int64_t(zone) * multiplier_ + s.value());
}

const char* MakePropertyAlg_ValueZones::getLockFileName() const { return "VALUE_ZONES.lock"; }
