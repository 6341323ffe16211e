/*
 * Builds regular, possibly rotated value lattices and maps between map points and lattice
 * coordinates. A point's offset from origin_ is projected onto the unit axes axisI_ and axisJ_ and
 * divided by dx_ and dy_ to give lattice coordinates (u, v); getNodePosition does the reverse.
 * findCellFast and interpolate share that projection, so origin_, the axes and the spacings must
 * always change together. A process-wide recorder, set through setPostProcessRecorder, observes
 * postProcess calls.
 */
#include "host/grid2d/RegValGrid2.h"

#include <algorithm>
#include <cmath>

#include "host/util/AllocationGuard.h"

CELLORIA_IDENTITY_ID(RegValGrid2, "RegValGrid2")

shared::Ptr<RegValGrid2> RegValGrid2::create(const Index2& nodeCounts, const Window2& window, const Angle& rotation) {
    if (!isDef(window.lo.x) || !isDef(window.lo.y) || !isDef(window.hi.x) || !isDef(window.hi.y) || !rotation.isDef())
        return {};
    if (nodeCounts.i < 2 || nodeCounts.j < 2 || !isIntDef(nodeCounts.i) || !isIntDef(nodeCounts.j)) return {};
    // The first node sits at the window's lower corner and the last at its upper one, so the
    // extent is divided by the number of gaps: x from 0 to 10 with 5 nodes gives dx 2.5.
    const double dx = (window.hi.x - window.lo.x) / (nodeCounts.i - 1);
    const double dy = (window.hi.y - window.lo.y) / (nodeCounts.j - 1);
    // The negated tests also reject a NaN spacing, and together they reject a lo above hi or a
    // zero extent.
    if (!(dx > 0.0) || !(dy > 0.0) || !std::isfinite(dx) || !std::isfinite(dy)) return {};
    shared::Ptr<RegValGrid2> grid(sys::guardedAllocation([] { return new RegValGrid2; }));
    if (!grid->setNodeCounts(nodeCounts)) return {};
    grid->origin_ = window.lo;
    grid->dx_ = dx;
    grid->dy_ = dy;
    // A compass angle turns clockwise, so its radians are negated to get the counter-clockwise
    // angle the axis vectors are built from.
    const double a = rotation.getConvention() == Angle::MATH ? rotation.getRadians() : -rotation.getRadians();
    grid->axisI_ = Vertex2(std::cos(a), std::sin(a));
    grid->axisJ_ = Vertex2(-std::sin(a), std::cos(a));
    return grid;
}

shared::Ptr<RegValGrid2> RegValGrid2::createMatrix(const Index2& nodeCounts) {
    if (nodeCounts.i < 2 || nodeCounts.j < 2 || !isIntDef(nodeCounts.i) || !isIntDef(nodeCounts.j)) return {};
    shared::Ptr<RegValGrid2> grid(sys::guardedAllocation([] { return new RegValGrid2; }));
    if (!grid->setNodeCounts(nodeCounts)) return {};
    return grid;
}

shared::Ptr<RegValGrid2> RegValGrid2::duplicate(const Shared* object) {
    return shared::duplicateAs<RegValGrid2>(object);
}

Shared* RegValGrid2::duplicate() const {
    return sys::guardedAllocation([this] { return new RegValGrid2(*this); });
}

Vertex2 RegValGrid2::getNodePosition(const Index2& node) const {
    if (!isNodeInside(node)) return Vertex2();
    // Lattice offsets are laid along the rotated unit axes: a 90-degree mathematical rotation
    // makes axisI_ about (0, 1), so node (1, 0) with dx 2 lies about 2 above the origin.
    const double u = node.i * dx_, v = node.j * dy_;
    return Vertex2(origin_.x + u * axisI_.x + v * axisJ_.x, origin_.y + u * axisI_.y + v * axisJ_.y);
}

bool RegValGrid2::findCellFast(double x, double y, Index2& cell) const {
    const Index2 nodes = getNode2Size();
    if (nodes.i < 2 || nodes.j < 2 || !isDef(x) || !isDef(y)) return false;
    const double px = x - origin_.x, py = y - origin_.y;
    // Projection onto each unit axis, then division by its spacing: unrotated, origin (0, 0), dx
    // 2.5, a point at x 6.25 gives u 2.5, inside cell 2.
    const double u = (px * axisI_.x + py * axisI_.y) / dx_;
    const double v = (px * axisJ_.x + py * axisJ_.y) / dy_;
    // Written as a negated test so that a NaN coordinate counts as outside.
    if (!(u >= 0.0 && v >= 0.0 && u <= nodes.i - 1 && v <= nodes.j - 1)) return false;
    // A point on the last node column, u = ni - 1, would truncate one past the last cell; min
    // pulls it back, so u 4 with 5 nodes gives cell 3.
    cell = Index2(std::min(static_cast<int>(u), nodes.i - 2), std::min(static_cast<int>(v), nodes.j - 2));
    return true;
}

void RegValGrid2::translate(const Vertex3& shift) {
    if (!isDef(shift.x) || !isDef(shift.y) || !isDef(shift.z)) return;
    origin_ = Vertex2(origin_.x + shift.x, origin_.y + shift.y);
    // The rotation and spacings stay, so every node moves by the same (x, y).
    if (shift.z != 0.0) calculateByConstant(oper::ADD, shift.z);
}

namespace {
// Shared by every RegValGrid2; null means postProcess reports nothing.
RegValGrid2::PostProcessRecorder postProcessRecorder = nullptr;
}

void RegValGrid2::postProcess(int mode, bool flag1, bool flag2) {
    if (postProcessRecorder) postProcessRecorder(this, mode, flag1, flag2);
}

RegValGrid2::PostProcessRecorder RegValGrid2::setPostProcessRecorder(PostProcessRecorder recorder) {
    const PostProcessRecorder old = postProcessRecorder;
    postProcessRecorder = recorder;
    return old;
}

double RegValGrid2::interpolate(const Vertex2& point) const {
    Index2 cell;
    if (!findCellFast(point.x, point.y, cell)) return UNDEF_DOUBLE;
    const double px = point.x - origin_.x, py = point.y - origin_.y;
    // Subtracting the cell index leaves the point's fraction across its cell, in [0, 1].
    const double u = (px * axisI_.x + py * axisI_.y) / dx_ - cell.i;
    const double v = (px * axisJ_.x + py * axisJ_.y) / dy_ - cell.j;
    const double z00 = getDefValueAt(cell), z10 = getDefValueAt(Index2(cell.i + 1, cell.j));
    const double z01 = getDefValueAt(Index2(cell.i, cell.j + 1)), z11 = getDefValueAt(Index2(cell.i + 1, cell.j + 1));
    if (!isDef(z00) || !isDef(z10) || !isDef(z01) || !isDef(z11)) return UNDEF_DOUBLE;
    return (1.0 - v) * ((1.0 - u) * z00 + u * z10) + v * ((1.0 - u) * z01 + u * z11);
}
