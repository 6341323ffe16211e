/*
 * Restricts the work to the common box of the grid and the surface, triangulates the surface
 * inside that box and indexes the triangles in a 2D sort grid. Each active cell is then visited
 * once. It first gets the outside value, then its box is tested against the common box. Finally
 * its twelve face triangles are tested against the surface triangles whose xy extents the sort
 * grid reports near each face.
 */
#include "celloria/calculators/MakePropertyAlg_ValueCellsCutBySurface.h"

#include <algorithm>

#include "celloria/calculators/AssignObjectRule.h"
#include "host/grid2d/PosGrid2.h"
#include "host/grid2d/SimpleTriangles.h"
#include "host/grid3d/AllCellItr3.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/util/Messages.h"

namespace {

bool isBoxAllDef(const Window3& w) { return allDef(w.lo) && allDef(w.hi); }

// The intersection of two boxes; the undefined box when they are apart on an axis (touching boxes meet).
Window3 intersectBoxes(const Window3& a, const Window3& b) {
    // Example: x ranges 0..10 and 10..20 meet at 10..10 and are kept; 0..10 and 11..20 give the
    // undefined box.
    const Window3 w(Vertex3(std::max(a.lo.x, b.lo.x), std::max(a.lo.y, b.lo.y), std::max(a.lo.z, b.lo.z)),
                    Vertex3(std::min(a.hi.x, b.hi.x), std::min(a.hi.y, b.hi.y), std::min(a.hi.z, b.hi.z)));
    if (!isBoxAllDef(a) || !isBoxAllDef(b) || w.hi.x < w.lo.x || w.hi.y < w.lo.y || w.hi.z < w.lo.z)
        return Window3::undef();
    return w;
}

}  // namespace

MakePropertyAlg_ValueCellsCutBySurface::~MakePropertyAlg_ValueCellsCutBySurface() = default;

bool MakePropertyAlg_ValueCellsCutBySurface::execute(const MakePropertyStyle* settings, Property* property) {
    if (!settings || !property) return false;
    const PosGrid2* surface = PosGrid2::narrow(settings->getObject());
    if (!surface) return false;
    const PillarGrid2& grid = getGrid();
    const Window3 w = intersectBoxes(grid.getLimit(), surface->getLimit());
    if (!isBoxAllDef(w)) return false;
    shared::Ptr<SimpleTriangles> triangles = SimpleTriangles::create();
    surface->findTriangles(*triangles, w);
    const SortPosGrid2* sortGrid = triangles->getSortGrid();
    const DefGrid3* cells = grid.getDefCellGrid();
    if (!sortGrid || !cells) return false;

    const MakePropertyStyle::AssignObjectType insideType = settings->getObjectInsideType();
    const MakePropertyStyle::AssignObjectType outsideType = settings->getObjectOutsideType();
    const double insideValue = insideType == MakePropertyStyle::ASSIGN_VALUE ? settings->insideValue.get() : 0.0;
    const double outsideValue = outsideType == MakePropertyStyle::ASSIGN_VALUE ? settings->outsideValue.get() : 0.0;
    const int n = cells->getNoDefCells();
    const int step = getProgressInc(n);
    bool result = false;
    int counter = 0;
    IntVector near;
    Index3 cell;
    for (AllCellItr3 it(cells, true); it.next(cell);) {
        // The cancel check and progress report come every step cells; for 1000 active cells step
        // is 15.
        if (++counter % step == 0) {
            if (ms::isCancelRequested()) return false;
            ms::progress(counter, n);
        }
        // Writing the outside value first lets a cut cell be overwritten below; cells skipped for
        // missing corners, boxes or faces keep the outside value.
        if (outsideType != MakePropertyStyle::ASSIGN_NOTHING)
            assignrule::write(*property, cell, outsideType, outsideValue);
        Vertex3 corners[Cell3::NO_CORNERS];
        if (!grid.findVerticesInCellAt(cell, corners)) continue;
        const Window3 box = grid.getCellLimit(cell, &corners);
        // A cell whose box lies outside the common box can meet no surface triangle.
        if (!isBoxAllDef(box) || !isBoxAllDef(intersectBoxes(box, w))) continue;
        Triangle3 faces[12];
        if (!grid.findRightHandTriangles(cell, faces)) continue;
        bool cut = false;
        for (const Triangle3& face : faces) {
            if (!isAllDef(face)) continue;
            sortGrid->findIndices(face.getLimit2(), near, nullptr, true);
            for (const int t : near) {
                Line3 line;
                bool coplanar = false;
                // A coplanar meeting is ignored, and the next surface triangle is tried.
                if (Triangle3::findIntersection(face, triangles->getAt(t), line, coplanar) && !coplanar) {
                    cut = true;
                    break;
                }
            }
            if (cut) break;
        }
        if (!cut) continue;
        assignrule::write(*property, cell, insideType, insideValue);
        result = true;
    }
    // True only when at least one cell was cut.
    return result;
}
