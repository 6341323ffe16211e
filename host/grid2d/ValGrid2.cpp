/*
 * Implements the ValGrid2 members that work on any value grid: copying from a position grid, node
 * points, tracing outlines, arithmetic against another grid or a surface, well ties, the value box
 * and the flow-line direction field. Node loops run j outer and i inner, which is the node index
 * order i + ni * j. Node positions come only from the subclass's getNodePosition. Interpolation
 * and cell lookup are available only when the grid is a RegValGrid2, so adjustInsideRadius and
 * getGridLineAngle yield nothing on other grids.
 */
#include "host/grid2d/ValGrid2.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "host/grid2d/PointValGrid2.h"
#include "host/grid2d/PosGrid2.h"
#include "host/grid2d/RegValGrid2.h"
#include "host/shapes/Polygon3.h"
#include "host/shapes/Polygons3.h"
#include "host/grid2d/WellAdjust.h"
#include "host/shapes/Points3.h"
#include "host/shapes/Surface.h"
#include "host/util/AllocationGuard.h"

CELLORIA_IDENTITY_ID(ValGrid2, "ValGrid2")

shared::Ptr<ValGrid2> ValGrid2::create(const PosGrid2* grid) {
    if (!grid) return {};
    const Index2 nodes = grid->getNodeCounts();
    const Vertex2 first = grid->getNodePosition(Index2(0, 0));
    // The copy is a regular, unrotated lattice spanning from node (0, 0)'s position to the last
    // node's position; the nodes between lie on that lattice.
    const Vertex2 last = grid->getNodePosition(Index2(nodes.i - 1, nodes.j - 1));
    shared::Ptr<RegValGrid2> copy = RegValGrid2::create(nodes, Window2(first, last), Angle::null());
    if (!copy) return {};
    // Values are copied for undefined nodes too, and the flags separately, so the copy keeps both.
    for (int j = 0; j < nodes.j; ++j)
        for (int i = 0; i < nodes.i; ++i) {
            const Index2 node(i, j);
            copy->setValueAt(node, grid->getValueAt(node));
            copy->setNodeDefAt(node, grid->isNodeDefAt(node));
        }
    return copy;
}

shared::Ptr<ValGrid2> ValGrid2::create(const Index2& nodeCounts) { return PointValGrid2::create(nodeCounts); }

Vertex3 ValGrid2::getNodePoint(const Index2& node) const {
    if (!isNodeInside(node)) return Vertex3();
    const Vertex2 p = getNodePosition(node);
    return Vertex3(p.x, p.y, getValueAt(node));
}

// Only the value is stored here; grids whose nodes carry their own positions override this to take
// x and y as well.
void ValGrid2::setNodePoint(const Index2& node, const Vertex3& point) { setValueAt(node, point.z); }

bool ValGrid2::findBoundary(Polygons3& polygons, bool closed) const {
    const Index2 nodes = getNode2Size();
    const Index2 cells = getCell2Size();
    // Fewer than 2 nodes along an axis means there is no cell, so there is nothing to trace.
    if (nodes.i < 2 || nodes.j < 2) return false;
    auto usable = [&](int i, int j) {
        if (!isNodeDefAt(Index2(i, j))) return false;
        const Vertex2 p = getNodePosition(Index2(i, j));
        return isDef(p.x) && isDef(p.y);
    };
    // Usability is computed once per node, because each node is tested by up to four cells.
    std::vector<char> nodeOk(size_t(nodes.i) * size_t(nodes.j));
    for (int j = 0; j < nodes.j; ++j)
        for (int i = 0; i < nodes.i; ++i) nodeOk[size_t(i) + size_t(nodes.i) * j] = usable(i, j);
    auto nodeAt = [&](int i, int j) { return nodeOk[size_t(i) + size_t(nodes.i) * j] != 0; };
    // Indices off the lattice count as outside the region, so lattice-border sides of region cells
    // become boundary edges.
    auto inRegion = [&](int i, int j) {
        return i >= 0 && j >= 0 && i < cells.i && j < cells.j && nodeAt(i, j) && nodeAt(i + 1, j) &&
               nodeAt(i + 1, j + 1) && nodeAt(i, j + 1);
    };

    // Directed lattice edges between a region cell and a cell outside it, the region on the left.
    struct Edge {
        Index2 from, to;
        bool used;
    };
    std::vector<Edge> edges;
    std::multimap<int, size_t> leaving;  // node index -> edges that start there
    auto addEdge = [&](Index2 a, Index2 b) {
        leaving.emplace(a.i + nodes.i * a.j, edges.size());
        edges.push_back(Edge{a, b, false});
    };
    // Each side of a region cell that faces a non-region cell gives one edge, running
    // counterclockwise around the cell in (i, j). Cell (0, 0) alone gives
    // (0,0)->(1,0)->(1,1)->(0,1)->(0,0). A side shared by two region cells gives no edge.
    for (int j = 0; j < cells.j; ++j)
        for (int i = 0; i < cells.i; ++i) {
            if (!inRegion(i, j)) continue;
            if (!inRegion(i, j - 1)) addEdge(Index2(i, j), Index2(i + 1, j));
            if (!inRegion(i + 1, j)) addEdge(Index2(i + 1, j), Index2(i + 1, j + 1));
            if (!inRegion(i, j + 1)) addEdge(Index2(i + 1, j + 1), Index2(i, j + 1));
            if (!inRegion(i - 1, j)) addEdge(Index2(i, j + 1), Index2(i, j));
        }

    // Follows the edges into loops. Where two edges leave one node (cells touching at a corner) the sharpest
    // left turn is taken, which keeps to the cell just walked along and parts the two outlines.
    bool added = false;
    // Each edge not yet walked starts a new outline.
    for (size_t first = 0; first < edges.size(); ++first) {
        if (edges[first].used) continue;
        shared::Ptr<Polygon3> outline = Polygon3::create();
        size_t e = first;
        while (true) {
            edges[e].used = true;
            // Only each edge's start point is pushed, so the start is not repeated when the loop
            // returns to it.
            outline->push_back(getNodePoint(edges[e].from));
            const Index2 at = edges[e].to;
            const int dx = at.i - edges[e].from.i, dy = at.j - edges[e].from.j;
            size_t next = edges.size();
            int bestTurn = 3;
            auto range = leaving.equal_range(at.i + nodes.i * at.j);
            for (auto it = range.first; it != range.second; ++it) {
                const Edge& candidate = edges[it->second];
                // Edges already walked are skipped, except the first one, so the walk can return
                // to it and close the loop.
                if (candidate.used && it->second != first) continue;
                const int cx = candidate.to.i - at.i, cy = candidate.to.j - at.j;
                // 0 left, 1 straight, 2 right
                const int turn = (dx * cy - dy * cx) > 0 ? 0 : (dx * cx + dy * cy) > 0 ? 1 : 2;
                if (turn < bestTurn) {
                    bestTurn = turn;
                    next = it->second;
                }
            }
            // The walk ends when the next edge would be the first one or no edge leaves the node.
            if (next == edges.size() || next == first) break;
            e = next;
        }
        // An open outline repeats its first point so that it ends where it starts.
        if (closed)
            outline->setClosed(true);
        else
            outline->push_back(getNodePoint(edges[first].from));
        polygons.add(outline);
        added = true;
    }
    return added;
}

bool ValGrid2::findNodePoints(std::vector<Vertex3>& points) const {
    points.clear();
    const Index2 nodes = getNode2Size();
    sys::guardedAllocation([&] { points.reserve(size_t(getNoNodes())); });
    for (int j = 0; j < nodes.j; ++j)
        for (int i = 0; i < nodes.i; ++i) {
            const Vertex2 p = getNodePosition(Index2(i, j));
            points.emplace_back(p.x, p.y, getDefValueAt(Index2(i, j)));
        }
    return !points.empty();
}

// The flag is dropped; the work is done node by node by calculateByNodes.
bool ValGrid2::calculateBySurface(oper::AriOp op, const ValGrid2* other, bool) { return calculateByNodes(op, other); }

Window3 ValGrid2::getLimit() const {
    Window3 box;
    bool any = false;
    const Index2 nodes = getNode2Size();
    for (int j = 0; j < nodes.j; ++j)
        for (int i = 0; i < nodes.i; ++i) {
            const double v = getDefValueAt(Index2(i, j));
            const Vertex2 p = getNodePosition(Index2(i, j));
            if (!isDef(v) || !isDef(p.x) || !isDef(p.y)) continue;
            const Vertex3 q(p.x, p.y, v);
            // The first usable node sets up the box; without any usable node the box stays
            // default-constructed.
            if (!any) {
                box = Window3(q, q);
                any = true;
                continue;
            }
            box.lo = Vertex3(std::min(box.lo.x, q.x), std::min(box.lo.y, q.y), std::min(box.lo.z, q.z));
            box.hi = Vertex3(std::max(box.hi.x, q.x), std::max(box.hi.y, q.y), std::max(box.hi.z, q.z));
        }
    return box;
}

bool ValGrid2::calculateBySurface(oper::AriOp op, const Surface* surface, bool) {
    if (!surface) return false;
    const Index2 nodes = getNodeCounts();
    for (int j = 0; j < nodes.j; ++j)
        for (int i = 0; i < nodes.i; ++i) {
            const Index2 node(i, j);
            if (!isNodeDefAt(node)) continue;
            // A node where the surface gives no value keeps its own value; undefined nodes are
            // skipped.
            const double other = surface->interpolate(getNodePosition(node), nullptr, nullptr);
            if (!isDef(other)) continue;
            setValueAt(node, oper::getResult(other, op, getValueAt(node)));
        }
    return true;
}

bool ValGrid2::adjustInsideRadius(const Points3* points, double radius) {
    const RegValGrid2* regular = RegValGrid2::narrow(this);
    // When the grid is not a RegValGrid2, every point's value is UNDEF_DOUBLE. No residual is then
    // kept, and tieNodes returns false without changing anything.
    return wellTie::tieNodes(*this, points, radius, [regular](const Vertex2& at) {
        return regular ? regular->interpolate(at) : UNDEF_DOUBLE;
    });
}

namespace {

// One flow line as map points, oriented.
using FlowLine2 = std::vector<Vertex2>;

// Distance from p to the line and the unit direction of the nearest segment.
double flowLineDistance(const FlowLine2& line, const Vertex2& p, Vertex2& direction) {
    double best = UNDEF_DOUBLE;
    for (size_t s = 0; s + 1 < line.size(); ++s) {
        const Vertex2& a = line[s];
        const Vertex2& b = line[s + 1];
        const double ex = b.x - a.x, ey = b.y - a.y;
        const double len2 = ex * ex + ey * ey;
        // Segments of zero length have no direction and are skipped.
        if (!(len2 > 0.0)) continue;
        // The projection is clamped to the segment. Example: a = (0, 0), b = (2, 0), p = (3, 1)
        // gives t = 6 / 4 = 1.5, clamped to 1. The nearest point is then (2, 0) and d is about
        // 1.414.
        const double t = std::clamp(((p.x - a.x) * ex + (p.y - a.y) * ey) / len2, 0.0, 1.0);
        const double d = std::hypot(p.x - (a.x + t * ex), p.y - (a.y + t * ey));
        if (!isDef(best) || d < best) {
            best = d;
            const double len = std::sqrt(len2);
            direction = Vertex2(ex / len, ey / len);
        }
    }
    // The result is UNDEF_DOUBLE when the line has no segment of positive length.
    return best;
}

}  // namespace

shared::Ptr<ValGrid2> ValGrid2::createBetweenPolygons(const Index2& nodeCounts, const Window2& window,
                                                      const Polygons3& lines, const Vertex2& source) {
    std::vector<FlowLine2> flows;
    for (int p = 0; p < lines.getSize(); ++p) {
        const shared::Ptr<Polygon3> polygon = lines.getAt(p);
        if (!polygon) continue;
        FlowLine2 line;
        for (int i = 0; i < polygon->getSize(); ++i) {
            const Vertex3 v = polygon->getAt(i);
            if (isDef(v.x) && isDef(v.y)) line.emplace_back(v.x, v.y);
        }
        bool hasSegment = false;
        // A line with no two distinct consecutive points gives no direction and is dropped.
        for (size_t i = 0; i + 1 < line.size(); ++i) hasSegment = hasSegment || !(line[i] == line[i + 1]);
        if (!hasSegment) continue;
        if (isDef(source.x) && isDef(source.y)) {
            const double first = std::hypot(line.front().x - source.x, line.front().y - source.y);
            const double last = std::hypot(line.back().x - source.x, line.back().y - source.y);
            // The line is reversed so that it runs away from the source.
            if (last < first) std::reverse(line.begin(), line.end());
        }
        flows.push_back(std::move(line));
    }
    if (flows.empty()) return nullptr;
    shared::Ptr<RegValGrid2> grid = RegValGrid2::create(nodeCounts, window, Angle::null());
    if (!grid || grid->getNoNodes() == 0) return nullptr;
    for (int j = 0; j < nodeCounts.j; ++j)
        for (int i = 0; i < nodeCounts.i; ++i) {
            const Index2 node(i, j);
            const Vertex2 p = grid->getNodePosition(node);
            double d1 = UNDEF_DOUBLE, d2 = UNDEF_DOUBLE;
            Vertex2 v1, v2;
            for (const FlowLine2& line : flows) {
                Vertex2 v;
                const double d = flowLineDistance(line, p, v);
                if (!isDef(d)) continue;
                // A new nearest line pushes the previous nearest one into second place, so both
                // distances and directions stay sorted.
                if (!isDef(d1) || d < d1) {
                    d2 = d1;
                    v2 = v1;
                    d1 = d;
                    v1 = v;
                } else if (!isDef(d2) || d < d2) {
                    d2 = d;
                    v2 = v;
                }
            }
            Vertex2 blend = v1;
            // The unit directions are weighted by inverse distance. Example: d1 = 1 with v1 = (1,
            // 0) and d2 = 3 with v2 = (0, 1) gives (1, 1/3), about 0.32 rad. A node lying on a
            // line (d1 = 0) takes v1 alone.
            if (isDef(d2) && d1 > 0.0) blend = Vertex2(v1.x / d1 + v2.x / d2, v1.y / d1 + v2.y / d2);
            // Opposite directions at equal distance cancel to zero, which has no angle, so v1 is
            // used instead.
            if (blend.x == 0.0 && blend.y == 0.0) blend = v1;
            grid->setValueAt(node, std::atan2(blend.y, blend.x));
        }
    return grid;
}

double ValGrid2::getGridLineAngle(const Vertex2& point, int axis) const {
    const auto* regular = dynamic_cast<const RegValGrid2*>(this);
    Index2 cell;
    if (!regular || !regular->findCellFast(point.x, point.y, cell)) return UNDEF_DOUBLE;
    double best = UNDEF_DOUBLE, value = UNDEF_DOUBLE;
    for (int c = 0; c < 4; ++c) {
        // The low bit of c steps i and the high bit steps j, giving the four corners (i,j),
        // (i+1,j), (i,j+1) and (i+1,j+1).
        const Index2 node(cell.i + (c & 1), cell.j + (c >> 1));
        const double v = getDefValueAt(node);
        if (!isDef(v)) continue;
        const Vertex2 q = getNodePosition(node);
        const double d = std::hypot(q.x - point.x, q.y - point.y);
        if (!isDef(best) || d < best) {
            best = d;
            value = v;
        }
    }
    if (!isDef(value)) return UNDEF_DOUBLE;
    // Any axis other than 0 adds a quarter turn.
    return axis == 0 ? value : value + 3.141592653589793 / 2.0;
}
