#include "celloria/tensorupscaling/SegmentPivotTree.h"

#include "host/shapes/Polygons3.h"

std::vector<Line3> SegmentPivotTree::collectEdges(const Polygons3& polygons) {
    std::vector<Line3> edges;
    for (int n = polygons.getSize() - 1; n >= 0; --n) {
        const shared::Ptr<Polygon3> polygon = polygons.getAt(n);
        const int count = polygon->getSize();
        const int segments = polygon->isClosed() && count > 2 ? count : count - 1;
        for (int s = 0; s < segments; ++s) {
            const Vertex3 a = polygon->getAt(s), b = polygon->getAt((s + 1) % count);
            if (allDef(a) && allDef(b)) edges.emplace_back(a, b);
        }
    }
    return edges;
}
