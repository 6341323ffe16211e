/*
 * Implements the regular grid: node (i, j) lies at origin + (i * dx, j * dy), so each lookup turns
 * a map point into fractional lattice coordinates by subtracting the origin and dividing by the
 * spacing. Gridding, extrapolation, elimination and the arithmetic passes work on the base's node
 * values and flags. update recomputes limit_, the box of the defined nodes' positions and values.
 */
#include "host/grid2d/PosGrid2.h"

#include <algorithm>
#include <cmath>

#include "host/math/StatDesc.h"
#include "host/shapes/Points3.h"
#include "host/grid2d/ValGrid2.h"
#include "host/grid2d/WellAdjust.h"
#include "host/util/AllocationGuard.h"

#include <nanoflann.hpp>
#include <vector>

CELLORIA_IDENTITY_ID(PosGrid2, "PosGrid2")

shared::Ptr<PosGrid2> PosGrid2::create(const Index2& nodeCounts, const Vertex2& origin, double dx, double dy) {
    if (nodeCounts.i < 2 || nodeCounts.j < 2 || !isIntDef(nodeCounts.i) || !isIntDef(nodeCounts.j)) return {};
    if (!(dx > 0.0) || !(dy > 0.0) || !std::isfinite(dx) || !std::isfinite(dy)) return {};
    if (!isDef(origin.x) || !isDef(origin.y)) return {};
    shared::Ptr<PosGrid2> grid(sys::guardedAllocation([] { return new PosGrid2; }));
    if (!grid->setNodeCounts(nodeCounts)) return {};
    grid->origin_ = origin;
    grid->dx_ = dx;
    grid->dy_ = dy;
    grid->update();
    return grid;
}

shared::Ptr<PosGrid2> PosGrid2::duplicate(const Shared* object) { return shared::duplicateAs<PosGrid2>(object); }

Shared* PosGrid2::duplicate() const {
    return sys::guardedAllocation([this] { return new PosGrid2(*this); });
}

Vertex2 PosGrid2::getNodePosition(const Index2& node) const {
    if (!isNodeInside(node)) return Vertex2();
    return Vertex2(origin_.x + node.i * dx_, origin_.y + node.j * dy_);
}

// Gives the inclusive range of nodes whose positions fall inside box: ceil of the lower and floor
// of the upper lattice coordinate, clamped to the lattice. E.g. origin x 0, dx 10 and box x from
// 15 to 42 give 1.5 and 4.2, so i runs from 2 to 4. False when no node lies inside.
bool PosGrid2::findNodeRange(const Window2& box, Index2& lo, Index2& hi) const {
    if (!isDef(box.lo.x) || !isDef(box.lo.y) || !isDef(box.hi.x) || !isDef(box.hi.y)) return false;
    const Index2 nodes = getNode2Size();
    if (nodes.i < 1 || nodes.j < 1) return false;
    const double fi0 = std::ceil((box.lo.x - origin_.x) / dx_), fi1 = std::floor((box.hi.x - origin_.x) / dx_);
    const double fj0 = std::ceil((box.lo.y - origin_.y) / dy_), fj1 = std::floor((box.hi.y - origin_.y) / dy_);
    const double i0 = std::max(fi0, 0.0), i1 = std::min(fi1, double(nodes.i - 1));
    const double j0 = std::max(fj0, 0.0), j1 = std::min(fj1, double(nodes.j - 1));
    if (!(i0 <= i1) || !(j0 <= j1)) return false;
    lo = Index2(int(i0), int(j0));
    hi = Index2(int(i1), int(j1));
    return true;
}

// Bilinear interpolation between the four corner nodes of the column holding the point. The
// outputs are reset first, so an early return leaves node undefined and inside false.
double PosGrid2::interpolate(const Vertex2& point, Index2* node, bool* inside) const {
    if (node) *node = Index2();
    if (inside) *inside = false;
    const Index2 nodes = getNode2Size();
    if (nodes.i < 2 || nodes.j < 2 || !isDef(point.x) || !isDef(point.y)) return UNDEF_DOUBLE;
    const double u = (point.x - origin_.x) / dx_;
    const double v = (point.y - origin_.y) / dy_;
    if (!(u >= 0.0 && v >= 0.0 && u <= nodes.i - 1 && v <= nodes.j - 1)) return UNDEF_DOUBLE;
    if (inside) *inside = true;
    // Lower-left node of the cell; a point on the last row or column uses the cell before it.
    const int i = std::min(static_cast<int>(u), nodes.i - 2);
    const int j = std::min(static_cast<int>(v), nodes.j - 2);
    if (node) *node = Index2(i, j);
    const double s = u - i, t = v - j;
    const double z00 = getDefValueAt(Index2(i, j)), z10 = getDefValueAt(Index2(i + 1, j));
    const double z01 = getDefValueAt(Index2(i, j + 1)), z11 = getDefValueAt(Index2(i + 1, j + 1));
    // One undefined corner makes the result undefined; the other corners are not used alone.
    if (!isDef(z00) || !isDef(z10) || !isDef(z01) || !isDef(z11)) return UNDEF_DOUBLE;
    const double z = (1 - s) * (1 - t) * z00 + s * (1 - t) * z10 + (1 - s) * t * z01 + s * t * z11;
    return isDef(z) ? z : UNDEF_DOUBLE;
}

// Offers each defined node's value once, in row order; false when no node is defined.
bool PosGrid2::findStatDesc(StatDesc& stats) const {
    bool any = false;
    const Index2 nodes = getNode2Size();
    for (int j = 0; j < nodes.j; ++j)
        for (int i = 0; i < nodes.i; ++i) {
            const double v = getDefValueAt(Index2(i, j));
            if (!isDef(v)) continue;
            stats.offer(true, v, false, 1.0);
            any = true;
        }
    return any;
}

bool PosGrid2::calculateBySurface(oper::AriOp op, const PosGrid2* other) { return calculateByNodes(op, other); }

// Clears the flag of every defined node whose value passes the comparison with the constant; the
// values stay stored.
bool PosGrid2::eliminateByConstant(oper::LogOp op, double constant) {
    const Index2 nodes = getNode2Size();
    for (int j = 0; j < nodes.j; ++j)
        for (int i = 0; i < nodes.i; ++i) {
            const Index2 node(i, j);
            if (isNodeDefAt(node) && oper::compare(getValueAt(node), op, constant)) setNodeDefAt(node, false);
        }
    return true;
}

// Each pass fills every undefined node with the mean of the defined nodes in the square of
// half-width radius around it; the third argument is not used. True when any pass filled a node,
// so passes of 0 or less give false.
bool PosGrid2::extrapolate(int passes, int radius, int) {
    const Index2 nodes = getNode2Size();
    // A ring wider than the grid reaches no further node; the bound also keeps i + di inside int.
    radius = std::clamp(radius, 1, std::max({nodes.i, nodes.j, 1}));
    bool filled = false;
    for (int pass = 0; pass < passes; ++pass) {
        // Values filled in this pass count only from the next one, so each pass grows one ring.
        std::vector<std::pair<Index2, double>> fills;
        for (int j = 0; j < nodes.j; ++j)
            for (int i = 0; i < nodes.i; ++i) {
                const Index2 node(i, j);
                if (isNodeDefAt(node)) continue;
                double sum = 0.0;
                int count = 0;
                for (int dj = -radius; dj <= radius; ++dj)
                    for (int di = -radius; di <= radius; ++di) {
                        const Index2 next(i + di, j + dj);
                        if ((di == 0 && dj == 0) || !isNodeInside(next)) continue;
                        const double v = getDefValueAt(next);
                        if (!isDef(v)) continue;
                        sum += v;
                        ++count;
                    }
                // E.g. radius 1 with defined neighbours 2 and 4 gives 3.
                if (count > 0) fills.emplace_back(node, sum / count);
            }
        // A pass that fills nothing changes nothing, so later passes would fill nothing either.
        if (fills.empty()) break;
        for (const auto& [node, value] : fills) {
            setValueAt(node, value);
            setNodeDefAt(node, true);
        }
        filled = true;
    }
    return filled;
}

// Each ring is one pass with radius 1; the flag argument is not used.
bool PosGrid2::expandAndExtrapolate(int rings, bool) { return extrapolate(rings, 1, 0); }

// The box starts at the first defined node and widens with each further one; with no defined node
// the limit becomes undefined.
void PosGrid2::update() {
    Window3 box;
    bool any = false;
    const Index2 nodes = getNode2Size();
    for (int j = 0; j < nodes.j; ++j)
        for (int i = 0; i < nodes.i; ++i) {
            const Index2 node(i, j);
            const double v = getDefValueAt(node);
            if (!isDef(v)) continue;
            const Vertex2 p = getNodePosition(node);
            if (!any) {
                box = Window3(Vertex3(p.x, p.y, v), Vertex3(p.x, p.y, v));
                any = true;
                continue;
            }
            box.lo.x = std::min(box.lo.x, p.x);
            box.lo.y = std::min(box.lo.y, p.y);
            box.lo.z = std::min(box.lo.z, v);
            box.hi.x = std::max(box.hi.x, p.x);
            box.hi.y = std::max(box.hi.y, p.y);
            box.hi.z = std::max(box.hi.z, v);
        }
    limit_ = any ? box : Window3::undef();
}

// The flag and the output pointers are not used. A point off the lattice takes the nearest edge
// node: fi = -3 clamps to 0, while fi = 2.5 rounds up to 3.
double PosGrid2::interpolateClosest(const Vertex2& point, bool, Index2*, bool*) const {
    const Index2 nodes = getNode2Size();
    if (!isDef(point.x) || !isDef(point.y) || nodes.i < 1 || nodes.j < 1) return UNDEF_DOUBLE;
    // On a regular lattice the nearest node is the rounded lattice position, clamped into the lattice.
    const double fi = std::clamp((point.x - origin_.x) / dx_, 0.0, double(nodes.i - 1));
    const double fj = std::clamp((point.y - origin_.y) / dy_, 0.0, double(nodes.j - 1));
    const Index2 node(static_cast<int>(std::floor(fi + 0.5)), static_cast<int>(std::floor(fj + 0.5)));
    return getDefValueAt(node);
}

namespace {

// The defined points as a nanoflann point cloud in the map plane.
struct MapCloud {
    std::vector<Vertex3> points;
    size_t kdtree_get_point_count() const { return points.size(); }
    double kdtree_get_pt(size_t index, size_t dim) const { return dim == 0 ? points[index].x : points[index].y; }
    template <class Box>
    bool kdtree_get_bbox(Box&) const {
        return false;
    }
};

}  // namespace

// Each node gets the inverse-squared-distance mean of its 8 nearest fully defined points, and a
// node with none becomes undefined. The second argument is not used. False, with the grid
// unchanged, for a null pointer or no defined point.
bool PosGrid2::gridding(const Points3* points, int) {
    if (!points) return false;
    MapCloud cloud;
    for (int n = 0; n < points->getSize(); ++n) {
        const Vertex3 p = points->getAt(n);
        if (isDef(p.x) && isDef(p.y) && isDef(p.z)) cloud.points.push_back(p);
    }
    if (cloud.points.empty()) return false;
    using Tree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<double, MapCloud>, MapCloud, 2>;
    Tree tree(2, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    constexpr size_t NEAREST = 8;
    const Index2 nodes = getNode2Size();
    for (int j = 0; j < nodes.j; ++j)
        for (int i = 0; i < nodes.i; ++i) {
            const Index2 node(i, j);
            const Vertex2 at = getNodePosition(node);
            const double query[2] = {at.x, at.y};
            unsigned int found[NEAREST];
            double squared[NEAREST];
            const size_t count = tree.knnSearch(query, NEAREST, found, squared);
            double sum = 0, weights = 0, value = UNDEF_DOUBLE;
            for (size_t n = 0; n < count; ++n) {
                // A zero distance would divide by zero, so the coincident point's z is taken as it
                // is.
                if (squared[n] == 0.0) {
                    value = cloud.points[found[n]].z;
                    break;
                }
                sum += cloud.points[found[n]].z / squared[n];
                weights += 1.0 / squared[n];
            }
            // E.g. points at squared distances 1 and 4 with z 10 and 20 give (10 + 5) / 1.25 = 12.
            if (!isDef(value) && weights > 0) value = sum / weights;
            setValueAt(node, value);
            setNodeDefAt(node, isDef(value));
        }
    return true;
}

// Unlike the PosGrid2 overload, a node the other grid leaves undefined keeps its own value and
// flag, and a result is stored without touching the flag. The flag argument is not used, and the
// limits are recomputed afterwards.
bool PosGrid2::calculateBySurface(oper::AriOp op, const ValGrid2* other, bool) {
    if (!other || other->getNodeCounts() != getNodeCounts()) return false;
    const Index2 nodes = getNodeCounts();
    for (int j = 0; j < nodes.j; ++j)
        for (int i = 0; i < nodes.i; ++i) {
            const Index2 node(i, j);
            const double value = other->getDefValueAt(node);
            if (!isNodeDefAt(node) || !isDef(value)) continue;
            setValueAt(node, oper::getResult(value, op, getValueAt(node)));
        }
    update();
    return true;
}

// The sampler handed to wellTie::tieNodes reads this grid by bilinear interpolation; the limits
// are recomputed only when tieNodes reports true.
bool PosGrid2::adjustInsideRadius(const Points3* points, double radius) {
    const bool tied = wellTie::tieNodes(*this, points, radius,
                                        [this](const Vertex2& at) { return interpolate(at, nullptr, nullptr); });
    if (tied) update();
    return tied;
}
