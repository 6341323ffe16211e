#pragma once
// ChannelBranch: one branch of a fluvial channel (or a whole channel once its branches are joined): the
// centre-line positions in order and one drift curve per channel parameter, so that the parameters vary
// smoothly along the branch. The operations below grow a branch step by step from a start centre, test and
// insert its cross-sections through the run's FaciesHelper, and move, age and reverse it.
//
// Growth failures are not reported: growBranch answers false. Not thread-safe (draws use the process
// generator; the helper's mutable state changes).
#include "celloria/Export.h"
#include "celloria/facies/ChannelCenter.h"
#include "celloria/facies/RandomDrift.h"

#include <vector>

class FaciesBodyStyle;
class FaciesHelper;

namespace fluvial {

struct ChannelBranch {
    std::vector<ChannelCenter> centres;
    RandomDrift directionDrift;
    RandomDrift amplitudeDrift;
    RandomDrift waveLengthDrift;
    RandomDrift widthDrift;
    RandomDrift thicknessDrift;
    RandomDrift leveeWidthDrift;
    RandomDrift leveeThicknessDrift;
};

// Grows an empty branch from `start` (not appended) forward or backward. Each depth offers at most five
// continuations (the next curve value, then ± half the drift, ± the drift); a depth without one is undone.
// True when the branch leaves the lattice widened by the amplitude in cells, reaches the helper's target, or
// (with a flow grid) starts outside the lattice; false when the branch holds centres already, when no
// continuation is left, or after 1000 attempts (the branch is then emptied).
CELLORIA_API bool growBranch(const FaciesBodyStyle* style, const ChannelCenter& start, ChannelBranch& branch,
                             const FaciesHelper& helper, bool forward);
// Channel profiles of every centre (one per cell), then levee profiles where the whole levee may be written,
// then completeAzimuths.
CELLORIA_API void insertBranch(ChannelBranch& branch, const FaciesHelper& helper);
// Gives every centre without an azimuth the direction between its neighbours (compass degrees in [0, 180)).
CELLORIA_API void completeAzimuths(ChannelBranch& branch, const FaciesHelper& helper);
// Whether every centre's channel profile may be written (and, with a flow grid, its column has a defined node).
CELLORIA_API bool canInsertBranch(const ChannelBranch& branch, const FaciesHelper& helper);
CELLORIA_API void translateBranch(ChannelBranch& branch, const Vertex3& offset);
CELLORIA_API void setBranchAge(int age, ChannelBranch& branch);
CELLORIA_API void reverseBranch(ChannelBranch& branch);
// The cell of one of the style's source points: the closest to the reference cell's position when the style
// asks for it and the reference cell is defined, else a random one; undefined without points, when the
// reference has no position, or for a point in no column.
CELLORIA_API Index2 getSourceStartCell(const FaciesBodyStyle* style, const FaciesHelper& helper,
                                       const Index2& referenceCell);

}  // namespace fluvial
