/*
 * Builds a triangle list's search structure on demand and cuts a PosGrid2 into triangles.
 * getSortGrid indexes the triangles' map boxes in a SortPosGrid2 and caches it until add drops it;
 * findTriangles adds to the list cell by cell.
 */
#include "host/grid2d/SimpleTriangles.h"

#include "host/grid2d/PosGrid2.h"

CELLORIA_IDENTITY_ID(SimpleTriangles, "SimpleTriangles")

const SortPosGrid2* SimpleTriangles::getSortGrid() {
    if (sortGrid_) return sortGrid_.get();
    std::vector<Window2> boxes;
    boxes.reserve(triangles_.size());
    for (const Triangle3& t : triangles_) boxes.push_back(t.getLimit2());
    auto grid = std::make_shared<SortPosGrid2>();
    // build fails when no box is defined; nothing is cached then, so each later call tries again.
    if (!grid->build(boxes)) return nullptr;
    sortGrid_ = std::move(grid);
    return sortGrid_.get();
}

bool PosGrid2::findTriangles(SimpleTriangles& triangles, const Window3& box) const {
    const Index2 n = getNodeCounts();
    bool any = false;
    for (int j = 0; j + 1 < n.j; ++j)
        for (int i = 0; i + 1 < n.i; ++i) {
            Vertex3 corner[4];
            bool defined = true;
            const Index2 nodes[4] = {Index2(i, j), Index2(i + 1, j), Index2(i + 1, j + 1), Index2(i, j + 1)};
            for (int c = 0; c < 4 && defined; ++c) {
                const Vertex2 p = getNodePosition(nodes[c]);
                const double z = getDefValueAt(nodes[c]);
                defined = isDef(z);
                corner[c] = Vertex3(p.x, p.y, z);
            }
            if (!defined) continue;
            // An undefined lower x marks the whole box undefined, so every cell passes. Corner 0
            // holds the cell's lowest x and y and corner 2 its highest, since this lattice is
            // unrotated.
            if (isDef(box.lo.x) &&
                (corner[2].x < box.lo.x || corner[0].x > box.hi.x || corner[2].y < box.lo.y || corner[0].y > box.hi.y))
                continue;
            triangles.add(Triangle3(corner[0], corner[1], corner[2]));
            triangles.add(Triangle3(corner[0], corner[2], corner[3]));
            any = true;
        }
    return any;
}
