/*
 * Creates and copies node value grids. create checks the node counts, fills every node with the
 * undefined value, and records the window and rotation.
 */
#include "host/grid3d/RegValGrid3.h"

#include "host/util/AllocationGuard.h"

#include <cstdint>

CELLORIA_IDENTITY_ID(RegValGrid3, "RegValGrid3")

shared::Ptr<RegValGrid3> RegValGrid3::create(const Index3& nodeCounts, const Window3& window, const Angle& rotation) {
    if (!nodeCounts.isDef() || nodeCounts.i < 1 || nodeCounts.j < 1 || nodeCounts.k < 1) return {};
    // The product is taken in 64 bits so the limit check sees the true count: 2000 x 2000 x 1000
    // nodes is 4e9, above INT32_MAX, and gives an empty handle.
    const int64_t count = int64_t(nodeCounts.i) * nodeCounts.j * nodeCounts.k;
    if (count > INT32_MAX) return {};
    shared::Ptr<RegValGrid3> grid(sys::guardedAllocation([] { return new RegValGrid3; }));
    // The values are allocated before the counts are set; if the allocation throws, the handle
    // releases the unfinished grid.
    sys::guardedAllocation([&] { grid->values_.assign(static_cast<size_t>(count), UNDEF_DOUBLE); });
    grid->counts_ = nodeCounts;
    grid->window_ = window;
    grid->rotation_ = rotation;
    return grid;
}

shared::Ptr<RegValGrid3> RegValGrid3::duplicate(const Shared* object) {
    return shared::duplicateAs<RegValGrid3>(object);
}

Shared* RegValGrid3::duplicate() const {
    return sys::guardedAllocation([this] { return new RegValGrid3(*this); });
}
