/*
 * Gives each cell the position of its column's segment tag in the caller's tag list, through
 * findLastIndexOf. InitValue only checks that the list pointer is set.
 */
#include "celloria/calculators/MakePropertyAlg_ValueSegments.h"

#include "celloria/calculators/TagSearch.h"
#include "host/pillargrid/PillarGrid2.h"

MakePropertyAlg_ValueSegments::~MakePropertyAlg_ValueSegments() = default;

bool MakePropertyAlg_ValueSegments::InitValue(const MakePropertyStyle*) { return tags_ != nullptr; }

float MakePropertyAlg_ValueSegments::FindValue(const Property*, const Index3& cell) const {
    // Only i and j are used, so every cell of a column gets the same value.
    const KidTag s = getGrid().getSegmentAt(Index2(cell.i, cell.j));
    if (!s.isDef()) return UNDEF_FLOAT;
    return static_cast<float>(findLastIndexOf(*tags_, s));
}

const char* MakePropertyAlg_ValueSegments::getLockFileName() const { return "VALUE_SEGMENTS.lock"; }
