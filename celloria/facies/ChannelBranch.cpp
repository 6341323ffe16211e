/*
 * Grows a channel branch as a chain of centres, by a random walk with backtracking, and inserts,
 * tests, moves, ages and reverses such branches. growBranch sets the drifts from the start centre
 * and the style. It then draws the work centre's parameters, steps the centre by makeNextPosition
 * and keeps it when it fits. counters holds, for each depth, the variant number passed to every
 * draw, at most five per centre. insertBranch writes the channel cells of each distinct
 * consecutive cell, then the levees, then fills in missing azimuths. canInsertBranch repeats the
 * channel checks without writing. getSourceStartCell turns a source point into a start column.
 */
#include "celloria/facies/ChannelBranch.h"

#include "celloria/facies/DistValue.h"
#include "celloria/facies/FaciesBodyStyle.h"
#include "celloria/facies/FaciesHelper.h"
#include "celloria/facies/IndexBoxes.h"
#include "celloria/properties/IntProperty.h"
#include "host/grid2d/RegValGrid2.h"
#include "host/math/Random.h"
#include "host/math/Round.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Points3.h"

#include <algorithm>
#include <cmath>

namespace fluvial {

namespace {

constexpr int kBranchAttemptLimit = 1000;
constexpr int kContinuationsPerDepth = 5;

// Without a facies property the lattice is empty, so with a flow direction the first cell already
// counts as outside and the walk ends.
Index3 branchLatticeSize(const FaciesHelper& helper) {
    return helper.faciesProperty ? helper.faciesProperty->getCell3Size() : Index3(0, 0, 0);
}

bool isBranchDrawDef(double v) { return isDef(v); }

}  // namespace

// Answers true when makeNextPosition reports the end, or when the walk leaves the lattice, which
// may be widened by the amplitude. Answers false for a null style, a non-empty branch, a walk that
// backtracks past its first centre, or more than 1000 attempts, which also clear the centres. The
// drifts are set before the emptiness check.
bool growBranch(const FaciesBodyStyle* style, const ChannelCenter& start, ChannelBranch& branch,
                const FaciesHelper& helper, bool forward) {
    if (!style) return false;
    branch.directionDrift.initAngle(start.direction, style->getDirection(), 180.0);
    branch.amplitudeDrift.initDist(start.amplitude, style->getAmplitude());
    branch.waveLengthDrift.initDist(start.waveLength, style->getWaveLength());
    branch.widthDrift.initDist(start.width, style->getWidth());
    branch.thicknessDrift.initDist(start.thickness, style->getThickness());
    if (helper.useLevee) {
        branch.leveeWidthDrift.initDist(start.leveeWidth, style->getLeveeWidth());
        branch.leveeThicknessDrift.initDist(start.leveeThickness, style->getLeveeThickness());
    }
    if (!branch.centres.empty()) return false;

    const Index3 lattice = branchLatticeSize(helper);
    ChannelCenter work = start;
    std::vector<int> counters{0};
    int attempts = 0;
    for (;;) {
        const int variant = counters.back();
        if (variant >= kContinuationsPerDepth) {
            // Undo the last centre; the start's other variants are not revisited.
            if (branch.centres.empty()) return false;
            branch.centres.pop_back();
            if (branch.centres.empty()) return false;
            work = branch.centres.back();
            counters.pop_back();
            continue;
        }
        counters.back() = variant + 1;
        // Every variant tried, at every depth, counts toward the one limit.
        if (++attempts > kBranchAttemptLimit) {
            branch.centres.clear();
            return false;
        }

        const Index2 cell = work.getCell2();
        const Vertex2 world = helper.getCellPosition2(cell);
        // A cell with no world position borrows the position of the closest cell that has one.
        const bool worldDef = isDef(world.x) || isDef(world.y);
        const Vertex2 position = worldDef ? world : helper.getCellPosition2Closest(cell);
        work.amplitude = branch.amplitudeDrift.getRandom(variant, position);
        work.waveLength = branch.waveLengthDrift.getRandom(variant, position);
        work.width = branch.widthDrift.getRandom(variant, position);
        work.thickness = branch.thicknessDrift.getRandom(variant, position);
        if (helper.useLevee) {
            work.leveeWidth = branch.leveeWidthDrift.getRandom(variant, position);
            work.leveeThickness = branch.leveeThicknessDrift.getRandom(variant, position);
        }
        work.forward = forward;

        if (helper.flowDirection) {
            // Leaving the lattice ends the branch successfully. An undefined flow value retries
            // the variant when the cell has a world position; otherwise the previous direction is
            // kept.
            if (cell.i < 0 || cell.j < 0 || cell.i >= lattice.i || cell.j >= lattice.j) return true;
            const Index2 nodes = helper.flowDirection->getNodeCounts();
            const bool inside = cell.i < nodes.i && cell.j < nodes.j;
            const double value = inside ? helper.flowDirection->getDefValueAt(cell) : UNDEF_DOUBLE;
            if (isDef(value))
                work.direction = value;
            else if (worldDef)
                continue;
        } else {
            work.direction = branch.directionDrift.getRandom(variant, position);
        }
        // A parameter drawn off its surface, or a wave length without a meander, refuses the attempt as an
        // undefined direction does.
        if (!isBranchDrawDef(work.direction) || !isBranchDrawDef(work.amplitude) || !isBranchDrawDef(work.waveLength) ||
            !(work.waveLength > 0.0) || !isBranchDrawDef(work.width) || !isBranchDrawDef(work.thickness))
            continue;
        if (helper.useLevee && (!isBranchDrawDef(work.leveeWidth) || !isBranchDrawDef(work.leveeThickness))) continue;

        if (work.makeNextPosition(helper)) return true;

        const Index2 next = work.getCell2();
        // The margin is the amplitude in cells. For example, amplitude 100 and cell size 50 let
        // the next cell range from i = -2 to lattice.i + 1 before the walk ends. An undefined
        // rounding result gives no margin.
        const int32_t marginI = math::round(work.amplitude / helper.cellSize.x);
        const int32_t marginJ = math::round(work.amplitude / helper.cellSize.y);
        const double mi = marginI == UNDEF_INT ? 0.0 : marginI, mj = marginJ == UNDEF_INT ? 0.0 : marginJ;
        if (next.i == UNDEF_INT || next.j == UNDEF_INT || next.i < -mi || next.j < -mj || next.i > lattice.i - 1 + mi ||
            next.j > lattice.j - 1 + mj)
            return true;
        // The fit is tested only with upscaled cells; without them every step is kept.
        if (helper.upscaledCells && !work.canInsertChannel(helper)) continue;
        branch.centres.push_back(work);
        counters.push_back(0);
    }
}

void insertBranch(ChannelBranch& branch, const FaciesHelper& helper) {
    // previous is read only when n > 0, after the first centre has set it.
    Index3 previous;
    for (size_t n = 0; n < branch.centres.size(); ++n) {
        const Index3 cell = branch.centres[n].getCell3();
        if (n > 0 && cell == previous) continue;
        branch.centres[n].insertChannel(helper);
        previous = cell;
    }
    // Levees go in only after every channel cell of the branch is written.
    if (helper.useLevee) {
        for (size_t n = 0; n < branch.centres.size(); ++n) {
            const Index3 cell = branch.centres[n].getCell3();
            if (n > 0 && cell == previous) continue;
            previous = cell;
            if (branch.centres[n].canInsertLevee(helper)) branch.centres[n].insertLevee(helper);
        }
    }
    completeAzimuths(branch, helper);
}

void completeAzimuths(ChannelBranch& branch, const FaciesHelper& helper) {
    std::vector<ChannelCenter>& centres = branch.centres;
    const auto hasDefCoordinate = [](const Vertex3& p) { return isDef(p.x) || isDef(p.y); };
    // Only undefined azimuths are filled. The direction is the sum of the backward step (previous
    // minus here) and the forward step (here minus next). For example, with previous (2, 0), here
    // (3, 0) and next (4, 0) it is (-2, 0), which is 180 degrees in math terms before the grid
    // rotation and compass conversion. A zero or non-finite sum leaves the azimuth undefined.
    for (size_t n = 0; n < centres.size(); ++n) {
        if (centres[n].azimuth.isDef()) continue;
        const Vertex3& here = centres[n].floatCell3;
        double dx = 0.0, dy = 0.0;
        if (n > 0 && hasDefCoordinate(centres[n - 1].floatCell3)) {
            dx += centres[n - 1].floatCell3.x - here.x;
            dy += centres[n - 1].floatCell3.y - here.y;
        }
        if (n + 1 < centres.size() && hasDefCoordinate(centres[n + 1].floatCell3)) {
            dx += here.x - centres[n + 1].floatCell3.x;
            dy += here.y - centres[n + 1].floatCell3.y;
        }
        if ((dx == 0.0 && dy == 0.0) || !std::isfinite(dx) || !std::isfinite(dy)) continue;
        Angle angle(Vertex2(1.0, 0.0).getAngle(Vertex2(dx, dy)), Angle::MATH);
        angle += helper.gridRotation;
        angle.convertToCompassAngle();
        double degrees = angle.getDegrees();
        // Wrapping into 0 .. 180 makes the azimuth an axis with no direction.
        wrapUpIntoWindow(degrees, 0.0, 180.0);
        wrapDownIntoWindow(degrees, 0.0, 180.0);
        angle.setDegrees(degrees);
        centres[n].azimuth = angle;
    }
}

// An empty branch answers true. Levees are not checked, and consecutive centres in the same cell
// are tested once.
bool canInsertBranch(const ChannelBranch& branch, const FaciesHelper& helper) {
    Index3 previous;
    for (size_t n = 0; n < branch.centres.size(); ++n) {
        const ChannelCenter& centre = branch.centres[n];
        const Index3 cell = centre.getCell3();
        if (n > 0 && cell == previous) continue;
        previous = cell;
        if (helper.flowDirection) {
            const Index2 nodes = helper.flowDirection->getNodeCounts();
            if (cell.i < 0 || cell.j < 0 || cell.i >= nodes.i || cell.j >= nodes.j) return false;
            if (!isDef(helper.flowDirection->getDefValueAt(Index2(cell.i, cell.j)))) return false;
        }
        if (!centre.canInsertChannel(helper)) return false;
    }
    return true;
}

// The offset is added to floatCell3, the centres' cell coordinates.
void translateBranch(ChannelBranch& branch, const Vertex3& offset) {
    for (ChannelCenter& centre : branch.centres) {
        centre.floatCell3.x += offset.x;
        centre.floatCell3.y += offset.y;
        centre.floatCell3.z += offset.z;
    }
}

void setBranchAge(int age, ChannelBranch& branch) {
    for (ChannelCenter& centre : branch.centres) centre.age = age;
}

void reverseBranch(ChannelBranch& branch) {
    if (branch.centres.size() > 1) std::reverse(branch.centres.begin(), branch.centres.end());
}

Index2 getSourceStartCell(const FaciesBodyStyle* style, const FaciesHelper& helper, const Index2& referenceCell) {
    const Points3* points = style ? style->getSourcePoints() : nullptr;
    // Every failure answers a default Index2: no source points, an undefined reference position,
    // no closest point, no grid, or a point outside the grid. A single point is used without a
    // draw.
    if (!points || points->getSize() == 0) return Index2();
    int index = 0;
    if (points->getSize() > 1) {
        // With a defined reference cell and the closest-source option, the nearest point is taken;
        // otherwise one is drawn uniformly.
        if (referenceCell.i != UNDEF_INT && referenceCell.j != UNDEF_INT && style->useClosestSource()) {
            const Vertex2 position = helper.getCellPosition2(referenceCell);
            if (!isDef(position.x) || !isDef(position.y)) return Index2();
            index = points->getClosestIndex2(position);
            if (index == UNDEF_INT) return Index2();
        } else {
            index = rnd::getUniformInt(0, points->getSize() - 1);
        }
    }
    const Vertex3 point = points->getAt(index);
    Index2 cell;
    if (!helper.grid || !helper.grid->findCell2(Vertex2(point.x, point.y), cell)) return Index2();
    return cell;
}

}  // namespace fluvial
