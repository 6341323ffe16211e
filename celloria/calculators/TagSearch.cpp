/*
 * Finds the last position of a tag or a cell by scanning backwards.
 */
#include "celloria/calculators/TagSearch.h"

int findLastIndexOf(const KidTagVector& tags, const KidTag& tag) {
    // For an empty vector i starts at -1, so the loop never runs.
    for (int i = static_cast<int>(tags.size()) - 1; i >= 0; --i)
        if (tags[static_cast<size_t>(i)] == tag) return i;
    return -1;
}

int findLastIndexOf(const Index3Vector& cells, const Index3& cell) {
    for (int i = static_cast<int>(cells.size()) - 1; i >= 0; --i)
        if (cells[static_cast<size_t>(i)] == cell) return i;
    return -1;
}
