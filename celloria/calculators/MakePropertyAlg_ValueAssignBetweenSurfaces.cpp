/*
 * Classifies each defined cell of the grid by its centre, first against the boundary polylines in
 * x and y, then against the surfaces' interpolated depths. Each cell is written through
 * assignrule::write with the inside or the outside type and value. The loop runs over i, j and k,
 * with k innermost, on the calling thread, and has no progress report or cancel.
 */
#include "celloria/calculators/MakePropertyAlg_ValueAssignBetweenSurfaces.h"

#include "celloria/calculators/AssignObjectRule.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Polygons3.h"
#include "host/shapes/Surface.h"

MakePropertyAlg_ValueAssignBetweenSurfaces::~MakePropertyAlg_ValueAssignBetweenSurfaces() = default;

bool MakePropertyAlg_ValueAssignBetweenSurfaces::execute(const MakePropertyStyle* settings, Property* property) {
    if (!settings || !property) return false;
    const Surface* top = settings->getTopSurface();
    const Surface* base = settings->getBaseSurface();
    const Polygons3* boundary = settings->getBoundary();
    if (!top && !base && !boundary) return false;
    const MakePropertyStyle::AssignObjectType insideType = settings->getObjectInsideType();
    const MakePropertyStyle::AssignObjectType outsideType = settings->getObjectOutsideType();
    // The values are read only for the value type; for any other type 0 is passed on to
    // assignrule::write.
    const double insideValue = insideType == MakePropertyStyle::ASSIGN_VALUE ? settings->insideValue.get() : 0.0;
    const double outsideValue = outsideType == MakePropertyStyle::ASSIGN_VALUE ? settings->outsideValue.get() : 0.0;

    const PillarGrid2& grid = getGrid();
    const Index3 size = grid.getCell3Size();
    bool written = false;
    for (int i = 0; i < size.i; ++i)
        for (int j = 0; j < size.j; ++j)
            for (int k = 0; k < size.k; ++k) {
                const Index3 cell(i, j, k);
                if (!grid.isCell3Def(cell)) continue;
                const Vertex3 c = grid.getCellCenter(cell);
                const Vertex2 xy(c.x, c.y);
                bool inside = !boundary || boundary->contains(xy);
                // With no surface the boundary alone decides. Example with a top only: when zTop
                // is -1000, a centre at z -1200 is inside and one at -900 is outside.
                if (inside && (top || base)) {
                    const double zTop = top ? top->interpolate(xy, nullptr, nullptr) : UNDEF_DOUBLE;
                    const double zBase = base ? base->interpolate(xy, nullptr, nullptr) : UNDEF_DOUBLE;
                    if (top && base)
                        inside = isDef(zTop) && isDef(zBase) && c.z >= zBase && c.z <= zTop;
                    else if (top)
                        inside = isDef(zTop) && c.z <= zTop;
                    else
                        inside = isDef(zBase) && c.z >= zBase;
                }
                const MakePropertyStyle::AssignObjectType type = inside ? insideType : outsideType;
                assignrule::write(*property, cell, type, inside ? insideValue : outsideValue);
                // Any type other than nothing counts as written, including one that writes
                // undefined.
                if (type != MakePropertyStyle::ASSIGN_NOTHING) written = true;
            }
    return written;
}
