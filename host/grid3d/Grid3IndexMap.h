#pragma once
// Grid3IndexMap: the compressed storage order of a cell lattice. Some cells of the lattice own a slot of a
// value buffer (in practice the cells with volume); the slots are numbered 0, 1, 2, ... in linear cell
// order, and every other cell has none. Built once from a DefGrid3 and never changed afterwards.
//
// Every map has a stamp, a process-wide number given when the map is built (a duplicate keeps it, as it
// holds the same slots), so that a buffer made for one map can tell whether another map is the same one.
// Stamps are never UNDEF_INT, the "no map" value of the buffers.
//
// Memory: 1.5 bits per cell (one bit per cell and a 32-bit slot count per 64 cells); getBufferIndexAt is
// constant time. Shared and reference counted; immutable, so any thread may read it.
#include "host/base/SharedPtr.h"
#include "host/geometry/Grid3.h"
#include "host/math/Undef.h"

#include <cstdint>
#include <vector>

class DefGrid3;

class Grid3IndexMap : public Shared, public Grid3 {
    CELLORIA_IDENTITY(Grid3IndexMap, Shared)

public:
    // A map of the mask's lattice with a slot for every defined cell (every cell for a mask without bit
    // array). Allocation failure throws CMemoryException*.
    static shared::Ptr<Grid3IndexMap> create(const DefGrid3& cells);
    static shared::Ptr<Grid3IndexMap> duplicate(const Shared* object);
    Shared* duplicate() const override;

    // Number of cells of the lattice.
    int getSize() const { return getNoCells(); }
    // Number of slots.
    int getBufferSize() const { return slots_; }
    int getStamp() const { return stamp_; }

    // The slot of linear cell index n; -1 for a cell without slot and for n outside the lattice.
    int getBufferIndexAt(int n) const {
        if (n < 0 || n >= getNoCells()) return -1;
        const uint64_t word = words_[static_cast<size_t>(n) >> 6];
        const uint64_t bit = uint64_t(1) << (n & 63);
        const int slot = static_cast<int>(before_[static_cast<size_t>(n) >> 6]) + bitCount(word & (bit - 1));
        return (word & bit) ? slot : -1;  // no branch on the (often random) bit
    }
    bool hasBufferIndexAt(int n) const { return getBufferIndexAt(n) >= 0; }

    // The mask has this map's cell counts and defines exactly the cells that own a slot. A null mask, or
    // one without bit array, stands for every cell.
    bool isConsistent(const DefGrid3* cells) const;
    // Makes the mask define exactly the cells that own a slot. False, and nothing changed, when the mask's
    // cell counts differ from the map's.
    bool findDefGrid(DefGrid3* cells) const;

protected:
    Grid3IndexMap() = default;
    Grid3IndexMap(const Grid3IndexMap& other) = default;
    ~Grid3IndexMap() override = default;

private:
    static int nextStamp();
    // Set bits of a word, inline (std::popcount becomes a library call without a popcount instruction).
    static int bitCount(uint64_t w) {
        w = w - ((w >> 1) & 0x5555555555555555ull);
        w = (w & 0x3333333333333333ull) + ((w >> 2) & 0x3333333333333333ull);
        w = (w + (w >> 4)) & 0x0F0F0F0F0F0F0F0Full;
        return static_cast<int>((w * 0x0101010101010101ull) >> 56);
    }

    std::vector<uint64_t> words_;   // bit n: cell n owns a slot
    std::vector<uint32_t> before_;  // slots owned by the cells before each word
    int slots_ = 0;
    int stamp_ = UNDEF_INT;
};
