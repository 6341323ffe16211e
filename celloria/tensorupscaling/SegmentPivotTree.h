#pragma once
// SegmentPivotTree: the two-pivot metric tree of PivotTree.h over segments (Line3), for the stored segment
// nearest to a query segment, typically the refined edges of polygons queried with the degenerate segment
// (c, c) at a cell centre. Distance: Line3::getDistance3, the exact distance between two segments.
//
// The segment distance does not obey the triangle inequality, so a side's radius is not the largest distance
// from the pivot to the stored segments: it is the largest distance from the pivot to their end points.
// The distance to the pivot is convex along a segment, so every point of a stored segment lies within that
// radius of the pivot, and distance(query, pivot) - radius stays a lower bound of distance(query, segment).
//
// Segments are stored by pointer (they must stay in place while the tree lives). Not thread-safe for inserts;
// concurrent searches on an unchanged tree are.
#include <algorithm>
#include <vector>

#include "celloria/Export.h"

#include "celloria/calculators/PivotTree.h"
#include "host/geometry/Line3.h"

namespace pivottree {

struct SegmentMetric {
    static double distance(const Line3& a, const Line3& b) { return Line3::getDistance3(a, b, 0); }
    static double reach(const Line3& pivot, const Line3& item) {
        return std::max(Line3::getDistance3(pivot, item.getStart()), Line3::getDistance3(pivot, item.getEnd()));
    }
};

}  // namespace pivottree

using SegmentPivotTreeNode = BasicPivotTreeNode<Line3, pivottree::SegmentMetric>;

class Polygons3;

class CELLORIA_API SegmentPivotTree {
public:
    // The edges of every polyline (from the first vertex on, plus the closing edge of a closed one), the
    // polylines taken from the last to the first; edges with an undefined end are left out. Refine the
    // polylines first (Polygon3::refine) for short edges.
    static std::vector<Line3> collectEdges(const Polygons3& polygons);

    void insert(const Line3& segment) { root_.insert(segment); }
    // Inserts every segment of the list, from the last to the first; the list must outlive the tree.
    void insertAll(const std::vector<Line3>& segments) {
        for (size_t n = segments.size(); n-- > 0;) insert(segments[n]);
    }
    // The distance from a point to the nearest stored segment (searched with the segment (p, p));
    // UNDEF_DOUBLE for an empty tree or an undefined point.
    double getDistanceToNearest(const Vertex3& point) const {
        if (!allDef(point)) return UNDEF_DOUBLE;
        const Line3* nearest = findNearest(Line3(point, point));
        return nearest ? Line3::getDistance3(*nearest, point) : UNDEF_DOUBLE;
    }
    // The nearest stored segment to the query and its distance; null (distance NO_DISTANCE) for an empty tree.
    const Line3* findNearest(const Line3& query, double* distance = nullptr) const {
        PivotTreeSearch<Line3> search(query);
        root_.findNearest(search);
        if (distance) *distance = search.best;
        return search.found;
    }
    const SegmentPivotTreeNode& getRoot() const { return root_; }

private:
    SegmentPivotTreeNode root_;
};
