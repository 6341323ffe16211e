/*
 * Implements the cell mask: building and copying it, resizing its lattice together with its bit
 * array, setting and querying flags, intersecting two masks, and reading and writing its archive
 * record. The bit array is optional: while hasBits_ is false every lattice cell counts as defined,
 * and the setters make an array only when a cell must become undefined. Lattice changes go through
 * takeLattice, which builds the new array before the Grid3 base is replaced. The scans over the
 * array read its raw bytes, eight cells per byte.
 */
#include "host/grid3d/DefGrid3.h"

#include "host/util/AllocationGuard.h"
#include "platform/mfc/CException.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

IMPLEMENT_SERIAL(DefGrid3, Storable, 1)
CELLORIA_IDENTITY_ID(DefGrid3, "DefGrid3")

DefGrid3::DefGrid3(const DefGrid3& other) : Storable(other), Grid3(other), hasBits_(other.hasBits_) {
    sys::guardedAllocation([&] { cellDefs_ = other.cellDefs_; });
}

shared::Ptr<DefGrid3> DefGrid3::create(const Index3& cellCounts) {
    shared::Ptr<DefGrid3> grid(sys::guardedAllocation([] { return new DefGrid3; }));
    if (!grid->setCellSize(cellCounts)) return {};
    // Unlike the default constructor, create always ends with a bit array of defined cells.
    grid->ensureBits();
    return grid;
}

shared::Ptr<DefGrid3> DefGrid3::duplicate(const Shared* object) { return shared::duplicateAs<DefGrid3>(object); }

Shared* DefGrid3::duplicate() const {
    return sys::guardedAllocation([&] { return new DefGrid3(*this); });
}

bool DefGrid3::setCellSize(const Index3& cellCounts) {
    // The counts are checked on a scratch lattice. On failure that lattice is empty and is still
    // taken, so the mask ends up empty, with any bit array emptied too.
    Grid3 lattice;
    const bool ok = lattice.setCellSize(cellCounts);
    takeLattice(lattice);
    return ok;
}

bool DefGrid3::setNodeSize(const Index3& nodeCounts) {
    Grid3 lattice;
    const bool ok = lattice.setNodeSize(nodeCounts);
    takeLattice(lattice);
    return ok;
}

// The new bit array is made before the lattice changes, so that an allocation failure leaves the mask
// as it was (never a lattice longer than its bits).
void DefGrid3::takeLattice(const Grid3& lattice) {
    Bools bits;
    // Every cell of the new size starts defined; the old flags are not carried over.
    if (hasBits_) bits.resize(lattice.getNoCells(), true);
    Grid3::operator=(lattice);
    // The old flags end up in `bits` and are freed on return.
    if (hasBits_) std::swap(cellDefs_, bits);
}

void DefGrid3::deleteCellDefs() {
    // The Bools object stays, so its address does not change; only its length drops to zero.
    cellDefs_.resize(0);
    hasBits_ = false;
}

void DefGrid3::ensureBits() {
    if (hasBits_) return;
    // The new cells are filled as defined, which is what a mask without an array already meant.
    cellDefs_.resize(getNoCells());
    cellDefs_.setAll(true);
    hasBits_ = true;
}

void DefGrid3::setCellDefAt(const Index3& cell, bool defined) { setCellDefAt(getCellIndex(cell), defined); }

void DefGrid3::setCellDefAt(int n, bool defined) {
    if (n < 0 || n >= getNoCells()) return;
    if (!hasBits_) {
        // Setting a cell defined on a mask without an array changes nothing, so only an undefined
        // flag forces an array.
        if (defined) return;
        ensureBits();
    }
    cellDefs_.set(n, defined);
}

void DefGrid3::setAllCellDefs(bool defined) {
    if (!hasBits_) {
        if (defined) return;
        ensureBits();
    }
    cellDefs_.setAll(defined);
}

// Without an array every cell counts: a 4 x 3 x 2 lattice gives 24.
int DefGrid3::getNoDefCells() const { return hasBits_ ? cellDefs_.count() : getNoCells(); }

namespace {

// Whether any bit in [from, to] (inclusive, inside the array) is set, a byte at a time.
bool anyBitSet(const Bools& bits, int from, int to) {
    if (from > to) return false;
    const uint8_t* bytes = bits.data();
    const int firstByte = from >> 3, lastByte = to >> 3;
    for (int b = firstByte; b <= lastByte; ++b) {
        uint8_t byte = bytes[b];
        // Clears the bits below `from` in the first byte: from = 11 keeps bits 3..7 of byte 1
        // (mask 0xF8).
        if (b == firstByte) byte &= static_cast<uint8_t>(0xFFu << (from & 7));
        // Clears the bits above `to` in the last byte: to = 13 keeps bits 0..5 of byte 1 (mask
        // 0x3F). With from = 11 both masks apply, leaving bits 3..5.
        if (b == lastByte) byte &= static_cast<uint8_t>(0xFFu >> (7 - (to & 7)));
        if (byte) return true;
    }
    return false;
}

}  // namespace

// With no layers the range is 0..-1. After the swap and clamp it is still empty, so the answer is
// false.
bool DefGrid3::hasCellDefs() const { return hasCellDefsForZone(0, getNoCellsK() - 1); }

bool DefGrid3::hasCellDefsForZone(int k1, int k2) const {
    if (k1 > k2) std::swap(k1, k2);
    k1 = std::max(k1, 0);
    k2 = std::min(k2, getNoCellsK() - 1);
    if (k1 > k2 || getNoCells() == 0) return false;
    if (!hasBits_) return true;
    const int layer = getNoCellsI() * getNoCellsJ();
    // Layers are contiguous runs of ni * nj bits: with ni = 4, nj = 3 and k1 = 1, k2 = 2, bits
    // 12..35 are tested.
    return anyBitSet(cellDefs_, k1 * layer, (k2 + 1) * layer - 1);
}

bool DefGrid3::makeCommonCellDefs(const DefGrid3& other) {
    if (!hasSameCellSize(other)) return false;
    // A mask without an array defines every cell, so intersecting with it changes nothing; the
    // same holds for the mask itself.
    if (&other == this || !other.hasBits_) return true;
    if (!hasBits_) {
        // This mask defined every cell, so the intersection is exactly other's flags.
        sys::guardedAllocation([&] { cellDefs_ = other.cellDefs_; });
        hasBits_ = true;
        return true;
    }
    uint8_t* mine = cellDefs_.data();
    const uint8_t* theirs = other.cellDefs_.data();
    // Equal cell counts give equal byte counts, so the two arrays can be ANDed byte by byte.
    for (int b = 0; b < cellDefs_.byteCount(); ++b) mine[b] &= theirs[b];
    return true;
}

bool DefGrid3::findDefCellLimit(Index3* first, Index3* last) const {
    const int count = getNoCells();
    if (count == 0) return false;
    int lo = -1, hi = -1;
    if (!hasBits_) {
        lo = 0;
        hi = count - 1;
    } else {
        const uint8_t* bytes = cellDefs_.data();
        const int nBytes = cellDefs_.byteCount();
        for (int b = 0; b < nBytes && lo < 0; ++b)
            if (bytes[b]) lo = b * 8 + std::countr_zero(bytes[b]);
        for (int b = nBytes - 1; b >= 0 && hi < 0; --b)
            if (bytes[b]) hi = b * 8 + 7 - std::countl_zero(bytes[b]);
        // When the forward scan finds no set byte, the backward scan finds none either, and first
        // and last are left untouched.
        if (lo < 0) return false;
    }
    if (first) *first = getCellFromCellIndex(lo);
    if (last) *last = getCellFromCellIndex(hi);
    return true;
}

void DefGrid3::Serialize(CArchive& ar) {
    serializeVersion(ar, 0);
    if (ar.IsStoring()) {
        const Index3 size = getCell3Size();
        ar << size.i << size.j << size.k;
        ar << static_cast<BYTE>(hasBits_ ? 1 : 0);
        // A mask of no cells has a flag but no bytes (and its empty array no storage to copy from).
        if (hasBits_ && cellDefs_.byteCount() > 0) ar.Write(cellDefs_.data(), static_cast<UINT>(cellDefs_.byteCount()));
        return;
    }

    Index3 size;
    ar >> size.i >> size.j >> size.k;
    BYTE withBits = 0;
    ar >> withBits;
    Grid3 lattice;
    // The size is checked on a scratch lattice, so a bad record throws while the mask is still
    // unchanged.
    if (!lattice.setCellSize(size)) AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
    Bools bits;
    if (withBits) {
        // The sum is computed in 64 bits because a cell count near INT32_MAX plus 7 would overflow
        // int. For example, 20 cells need 3 bytes.
        const int bytes = static_cast<int>((int64_t(lattice.getNoCells()) + 7) / 8);
        // The byte count is checked against the archive before anything is allocated.
        ar.checkCount(static_cast<ULONGLONG>(bytes), 1);
        sys::guardedAllocation([&] { bits.resize(lattice.getNoCells()); });
        ar.readExact(bits.data(), static_cast<size_t>(bytes));
        bits.resize(lattice.getNoCells());  // clears the pad bits of the last byte
    }
    // Only now is the mask changed. Grid3's own setter is used because the array was built
    // separately; without a stored array it becomes empty.
    Grid3::setCellSize(size);
    std::swap(cellDefs_, bits);
    hasBits_ = withBits != 0;
}
