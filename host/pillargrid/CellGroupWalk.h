#pragma once
// The face-connected group of cells around a seed, as the upscaling's searches grow it: a cell that holds rock
// joins the group when it is a member (the caller's rule), else it stops the walk; a cell that holds no rock
// connects the cells beside it when it lies inside the coarse cell (the caller's rule) and joins no group, else it
// stops the walk. A step crosses a face only where PillarGrid2::sameSideOfBoundaries (type) admits it.
//
// The three rules are the caller's callables, each asked at most once per cell and walk, in the order holdsRock,
// then isMember (cells with rock) or isInside (cells without), for one cell at a time: a caller may keep what the
// first found of the cell for the second. Cells outside the grid or its layers [k0, k1) stop the walk. Allocates
// the walk's sets; not thread-safe only as far as the callables are not.
#include "host/geometry/Compass.h"
#include "host/geometry/GeoEnums.h"
#include "host/geometry/Index3.h"
#include "host/math/Undef.h"
#include "host/pillargrid/PillarGrid2.h"

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace cellgroup {

enum class Step : uint8_t { join, pass, wall };

// How the walk takes a cell, by the rule above.
template <typename HoldsRock, typename IsMember, typename IsInside>
Step stepOf(const Index3& cell, HoldsRock& holdsRock, IsMember& isMember, IsInside& isInside) {
    if (holdsRock(cell)) return isMember(cell) ? Step::join : Step::wall;
    return isInside(cell) ? Step::pass : Step::wall;
}

// Grows the group from the seed and hands each member to join (the seed first when it is one). False, nothing
// joined, when the seed itself stops the walk.
template <typename HoldsRock, typename IsMember, typename IsInside, typename Join>
bool walk(const PillarGrid2& grid, const Index3& seed, geoEnums::FlowBoundaryType type, int k0, int k1,
          HoldsRock&& holdsRock, IsMember&& isMember, IsInside&& isInside, Join&& join) {
    auto inLayers = [&](const Index3& c) { return grid.isCellInside3(c) && c.k >= k0 && c.k < k1; };
    if (!inLayers(seed)) return false;
    const Step first = stepOf(seed, holdsRock, isMember, isInside);
    if (first == Step::wall) return false;
    // Each cell's step, found once; `queued` marks those already on the stack.
    struct Known {
        Step step;
        bool queued;
    };
    std::unordered_map<int, Known> known{{grid.getCellIndex(seed), Known{first, true}}};
    std::vector<std::pair<Index3, Step>> stack{{seed, first}};
    while (!stack.empty()) {
        const auto [cell, step] = stack.back();
        stack.pop_back();
        if (step == Step::join) join(cell);
        for (int s = 0; s < compass::NO_CELL_SIDES; ++s) {
            const auto side = static_cast<compass::CellSide>(s);
            const Index3 next = getNextTo(cell, side);
            if (!inLayers(next)) continue;
            auto [at, added] = known.try_emplace(grid.getCellIndex(next), Known{Step::wall, false});
            if (added) at->second.step = stepOf(next, holdsRock, isMember, isInside);
            if (at->second.step == Step::wall || at->second.queued ||
                !grid.sameSideOfBoundaries(cell, side, type, UNDEF_INT, UNDEF_INT))
                continue;
            at->second.queued = true;
            stack.emplace_back(next, at->second.step);
        }
    }
    return true;
}

}  // namespace cellgroup
