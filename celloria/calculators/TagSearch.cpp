#include "celloria/calculators/TagSearch.h"

int findLastIndexOf(const KidTagVector& tags, const KidTag& tag) {
    for (int i = static_cast<int>(tags.size()) - 1; i >= 0; --i)
        if (tags[static_cast<size_t>(i)] == tag) return i;
    return -1;
}
