#pragma once
// The walks over the cells of a PropertyFilter, in one place for every consumer.
//
// forEachFilterCell (filter, grid, inside, fn): the filter walk.
//   1. When the filter does not have the grid's size (hasSameSize), nothing is visited: returns false.
//   2. With a cell list: the list from its last entry to its first. An entry is visited when it lies inside
//      the grid (its linear index from the lattice's getCellIndex), then inside the layer range, then its
//      mask flag (bit of its linear index) equals `inside`, tested in that order. An entry listed twice is
//      visited twice.
//   3. Without a list: every linear index of the filter's cell index limits (findCellIndexLimit), in
//      increasing order, whose mask flag equals `inside`. The layer range acts through the limits.
//   With inside = false an operation acts on the cells of the list or index range that the mask rejects;
//   without a mask that is none of them.
//
// forEachFilterIndex (filter, grid, inside, fn): the index-limit walk, step 3 alone: the cell list is
//   ignored and the size is not checked (a consumer that must check it calls hasSameSize first). A mask
//   shorter than the grid rejects the cells past its end.
//
// fn is called as fn(n) or fn(n, cell) with the linear index n and the cell (i, j, k) of the grid, whichever
// it accepts (the cell costs a division per visit in step 3). When fn returns bool, false stops the walk.
// Both walks return true when they ran to the end.
//
// The filter's state (mask bits, list, layer values and limits) is read once, through its operations, when
// the walk starts; per cell the walk reads the mask bits directly, 64 at a time, which gives the answers of
// isFilterDef. The filter must not be changed while a walk over it runs (a ThreadPropertyFilter too); the
// walk itself holds no lock and allocates nothing.
#include "celloria/properties/PropertyFilter.h"
#include "host/geometry/Grid3.h"
#include "host/util/Bools.h"

#include <bit>
#include <cstdint>
#include <type_traits>

namespace filterwalk::detail {

template <class Fn>
bool visit(Fn& fn, int n, const Grid3& grid) {
    if constexpr (std::is_invocable_v<Fn&, int, const Index3&>) {
        if constexpr (std::is_same_v<std::invoke_result_t<Fn&, int, const Index3&>, bool>)
            return fn(n, grid.getCellFromCellIndex(n));
        else
            fn(n, grid.getCellFromCellIndex(n));
    } else {
        static_assert(std::is_invocable_v<Fn&, int>, "the walk's function takes (int) or (int, const Index3&)");
        if constexpr (std::is_same_v<std::invoke_result_t<Fn&, int>, bool>)
            return fn(n);
        else
            fn(n);
    }
    return true;
}

// 64 mask bits starting at bit `base` (a multiple of 64); bits past the array read 0.
inline uint64_t loadWord(const uint8_t* bytes, int64_t byteCount, int64_t base) {
    const int64_t at = base >> 3;
    if (at + 8 <= byteCount) {
        uint64_t word = 0;
        for (int b = 0; b < 8; ++b) word |= uint64_t(bytes[at + b]) << (8 * b);
        return word;
    }
    uint64_t word = 0;
    for (int64_t b = at; b < byteCount; ++b) word |= uint64_t(bytes[b]) << (8 * (b - at));
    return word;
}

// Visits every n in [first, last] whose bit in `bits` equals `inside` (every n when bits is null and
// inside is true, none when inside is false).
template <class Fn>
bool walkRange(const Bools* bits, const Grid3& grid, int first, int last, bool inside, Fn& fn) {
    if (first < 0) first = 0;
    if (last >= grid.getNoCells()) last = grid.getNoCells() - 1;
    if (first > last) return true;
    if (!bits) {
        if (!inside) return true;
        for (int n = first; n <= last; ++n)
            if (!visit(fn, n, grid)) return false;
        return true;
    }
    const uint8_t* bytes = bits->data();
    const int64_t byteCount = bits->byteCount();
    const int64_t lastBit = last;
    for (int64_t base = int64_t(first) & ~int64_t(63); base <= lastBit; base += 64) {
        uint64_t word = loadWord(bytes, byteCount, base);
        if (!inside) word = ~word;
        if (base < first) word &= ~uint64_t(0) << (first - base);
        if (lastBit - base < 63) word &= (uint64_t(2) << (lastBit - base)) - 1;
        while (word) {
            const int n = static_cast<int>(base + std::countr_zero(word));
            word &= word - 1;
            if (!visit(fn, n, grid)) return false;
        }
    }
    return true;
}

}  // namespace filterwalk::detail

template <class Fn>
bool forEachFilterIndex(const PropertyFilter& filter, const Grid3& grid, bool inside, Fn&& fn) {
    int first = 0, last = -1;
    filter.findCellIndexLimit(&grid, &first, &last, nullptr);
    return filterwalk::detail::walkRange(filter.getCellDefs(), grid, first, last, inside, fn);
}

template <class Fn>
bool forEachFilterCell(const PropertyFilter& filter, const Grid3& grid, bool inside, Fn&& fn) {
    if (!filter.hasSameSize(&grid)) return false;
    if (!filter.useCells()) return forEachFilterIndex(filter, grid, inside, fn);

    const Index3Vector* list = filter.getCellsArray();
    const Bools* bits = filter.getCellDefs();
    const bool zones = filter.useZones();
    const int minK = filter.getMinK(), maxK = filter.getMaxK();
    for (size_t e = list ? list->size() : 0; e-- > 0;) {
        const Index3& cell = (*list)[e];
        const int n = grid.getCellIndex(cell);
        if (n < 0) continue;
        if (zones && (cell.k < minK || cell.k > maxK)) continue;
        if ((!bits || bits->get(n)) != inside) continue;
        if constexpr (std::is_invocable_v<Fn&, int, const Index3&>) {
            if constexpr (std::is_same_v<std::invoke_result_t<Fn&, int, const Index3&>, bool>) {
                if (!fn(n, cell)) return false;
            } else {
                fn(n, cell);
            }
        } else if (!filterwalk::detail::visit(fn, n, grid)) {
            return false;
        }
    }
    return true;
}
