/*
 * Keeps one segment tag per column of its lattice and caches the largest defined tag, so
 * getMaxSegmentTag needs no scan. setSegmentAt keeps the cache up to date, rescanning with
 * findMaxTag only when it overwrites the current maximum with a different tag.
 */
#include "host/pillargrid/SegmentGrid2.h"

#include "host/util/AllocationGuard.h"

IMPLEMENT_DYNAMIC(SegmentGrid2, Shape)
CELLORIA_IDENTITY_ID(SegmentGrid2, "SegmentGrid2")

SegmentGrid2::SegmentGrid2(const SegmentGrid2& other)
    : Shape(other), DefGrid2(other), segments_(other.segments_), maxTag_(other.maxTag_) {}

bool SegmentGrid2::setSegmentLattice(const Index2& columns) {
    // The tags are allocated before the lattice changes: an allocation failure leaves both as they were.
    Grid2 lattice;
    const bool valid = lattice.setCellSize(columns);
    KidTagVector segments;
    sys::guardedAllocation([&] { segments.assign(static_cast<size_t>(lattice.getNoCells2()), KidTag::null()); });
    segments_.swap(segments);
    // Every entry starts as the null tag, so that tag is also the maximum unless the lattice is
    // empty.
    maxTag_ = segments_.empty() ? KidTag::undef() : KidTag::null();
    setCellSize(lattice.getCell2Size());
    return valid;
}

KidTag SegmentGrid2::getSegmentAt(const Index2& column) const {
    const int index = getCellIndex(column);
    return index < 0 ? KidTag::undef() : segments_[static_cast<size_t>(index)];
}

void SegmentGrid2::setSegmentAt(const Index2& column, KidTag tag) {
    const int index = getCellIndex(column);
    if (index < 0) return;
    // Any negative value is stored as undefined, so it never becomes the maximum.
    if (tag.value() < 0) tag = KidTag::undef();
    KidTag& stored = segments_[static_cast<size_t>(index)];
    const KidTag old = stored;
    stored = tag;
    if (tag.isDef() && (!maxTag_.isDef() || maxTag_ < tag))
        maxTag_ = tag;
    else if (old == maxTag_ && tag != old)
        findMaxTag();
}

void SegmentGrid2::findMaxTag() {
    maxTag_ = KidTag::undef();
    for (KidTag tag : segments_)
        if (tag.isDef() && (!maxTag_.isDef() || maxTag_ < tag)) maxTag_ = tag;
}
