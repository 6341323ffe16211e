/*
 * Builds the slot map from a cell mask. The mask's flags are packed into 64-bit words, and a
 * running count of set bits before each word gives any cell's slot in constant time. Each built
 * map gets a stamp from a process-wide counter, and copies keep the words, counts and stamp. A map
 * can be compared with a mask or written back into one.
 */
#include "host/grid3d/Grid3IndexMap.h"

#include "host/grid3d/DefGrid3.h"
#include "host/util/AllocationGuard.h"

#include <atomic>
#include <bit>
#include <climits>

CELLORIA_IDENTITY_ID(Grid3IndexMap, "Grid3IndexMap")

int Grid3IndexMap::nextStamp() {
    static std::atomic<uint32_t> counter{0};
    const uint32_t drawn = counter.fetch_add(1, std::memory_order_relaxed);
    // The counter wraps into 1 .. INT_MAX - 1: drawn 0 gives 1, drawn INT_MAX - 2 gives INT_MAX -
    // 1, and drawn INT_MAX - 1 gives 1 again.
    return static_cast<int>(drawn % uint32_t(INT_MAX - 1)) + 1;  // 1 .. INT_MAX - 1
}

shared::Ptr<Grid3IndexMap> Grid3IndexMap::create(const DefGrid3& cells) {
    shared::Ptr<Grid3IndexMap> map(sys::guardedAllocation([] { return new Grid3IndexMap; }));
    map->setCellSize(cells.getCell3Size());
    const int count = map->getNoCells();
    const size_t nWords = (static_cast<size_t>(count) + 63) / 64;
    sys::guardedAllocation([&] {
        map->words_.assign(nWords, 0);
        map->before_.assign(nWords, 0);
    });
    const Bools* bits = cells.getCellDefs();
    // When the array length matches the lattice, eight bytes fill one word: byte 9 lands in bits
    // 8..15 of word 1.
    if (bits && bits->size() == count) {
        const uint8_t* bytes = bits->data();
        for (int b = 0; b < bits->byteCount(); ++b)
            map->words_[static_cast<size_t>(b) >> 3] |= uint64_t(bytes[b]) << (8 * (b & 7));
    } else if (!bits) {
        // No array means every cell gets a slot.
        for (size_t w = 0; w < nWords; ++w) map->words_[w] = ~uint64_t(0);
    } else {
        // An array of another length is read bit by bit, up to the cell count.
        for (int n = 0; n < count; ++n)
            if (bits->get(n)) map->words_[static_cast<size_t>(n) >> 6] |= uint64_t(1) << (n & 63);
    }
    // Clears the bits past the last cell, which the all-ones fill sets: with 70 cells, only bits
    // 0..5 of word 1 are kept.
    if (count % 64) map->words_.back() &= (uint64_t(1) << (count % 64)) - 1;
    uint32_t slots = 0;
    // before_[w] counts the slots of all earlier words: words with 64, 10 and 3 set bits give
    // before_ values 0, 64 and 74.
    for (size_t w = 0; w < nWords; ++w) {
        map->before_[w] = slots;
        slots += static_cast<uint32_t>(std::popcount(map->words_[w]));
    }
    map->slots_ = static_cast<int>(slots);
    map->stamp_ = nextStamp();
    return map;
}

shared::Ptr<Grid3IndexMap> Grid3IndexMap::duplicate(const Shared* object) {
    return shared::duplicateAs<Grid3IndexMap>(object);
}

Shared* Grid3IndexMap::duplicate() const {
    return sys::guardedAllocation([&] { return new Grid3IndexMap(*this); });
}

bool Grid3IndexMap::isConsistent(const DefGrid3* cells) const {
    // A null mask stands for every cell, so the map must give every cell a slot.
    if (!cells) return slots_ == getNoCells();
    if (!cells->hasSameCellSize(*this)) return false;
    const Bools* bits = cells->getCellDefs();
    if (!bits) return slots_ == getNoCells();
    const uint8_t* bytes = bits->data();
    for (int b = 0; b < bits->byteCount(); ++b) {
        // Extracts byte b from the packed words, the reverse of the packing in create.
        const uint8_t mine = static_cast<uint8_t>(words_[static_cast<size_t>(b) >> 3] >> (8 * (b & 7)));
        if (bytes[b] != mine) return false;  // both keep the bits past the last cell at 0
    }
    return true;
}

bool Grid3IndexMap::findDefGrid(DefGrid3* cells) const {
    if (!cells || !cells->hasSameCellSize(*this)) return false;
    // Clearing first gives the mask a bit array, so setting only the slotted cells leaves the rest
    // undefined.
    cells->setAllCellDefs(false);
    for (int n = 0; n < getNoCells(); ++n)
        if (hasBufferIndexAt(n)) cells->setCellDefAt(n, true);
    return true;
}
