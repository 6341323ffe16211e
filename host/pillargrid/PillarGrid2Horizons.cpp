// Horizons of a pillar grid: node layer h, seen as the corner points of every column at that layer (the top
// corners of layer h and the base corners of layer h - 1, which a fault may set apart).
#include "host/pillargrid/PillarGrid2.h"

#include "host/grid2d/Grid2.h"
#include "host/grid2d/RegValGrid2.h"
#include "host/math/Undef.h"

#include <algorithm>

namespace {

// Calls f(cell, corner) for every stored corner elevation of node layer h: corner c + 4 of cell (i, j, h) when
// h < nk and corner c of cell (i, j, h - 1) when h > 0.
template <class F>
void forEachHorizonCorner(const Index3& cells, int h, F&& f) {
    for (int j = 0; j < cells.j; ++j)
        for (int i = 0; i < cells.i; ++i)
            for (int c = 0; c < 4; ++c) {
                if (h < cells.k) f(Index3(i, j, h), c + 4, c);
                if (h > 0) f(Index3(i, j, h - 1), c, c);
            }
}

}  // namespace

bool PillarGrid2::isHorizonIndex(int horizon) const {
    const Index3 cells = getCell3Size();
    return horizon >= 0 && horizon <= cells.k && cells.i > 0 && cells.j > 0;
}

Vertex3 PillarGrid2::getHorizonPointAt(const Index3& cell, int corner, int columnCorner) const {
    const Pillar* pillar = getPillarAt(Grid2::getNode(Index2(cell.i, cell.j), columnCorner));
    const double z = getCornerZ(cell, corner);
    if (!pillar || !isDef(z)) return Vertex3();
    return pillar->getVertex3(z);
}

Window3 PillarGrid2::getLimitForHorizon(int horizon) const {
    if (!isHorizonIndex(horizon)) return Window3::undef();
    Window3 box;
    bool any = false;
    bool complete = true;
    forEachHorizonCorner(getCell3Size(), horizon, [&](const Index3& cell, int corner, int columnCorner) {
        const Vertex3 p = getHorizonPointAt(cell, corner, columnCorner);
        if (!isDef(p.x) || !isDef(p.y) || !isDef(p.z)) {
            complete = false;
            return;
        }
        if (!any) {
            box = Window3(p, p);
            any = true;
            return;
        }
        box.lo = Vertex3(std::min(box.lo.x, p.x), std::min(box.lo.y, p.y), std::min(box.lo.z, p.z));
        box.hi = Vertex3(std::max(box.hi.x, p.x), std::max(box.hi.y, p.y), std::max(box.hi.z, p.z));
    });
    // A horizon with an undefined corner has no box of its own: its lower corner is left undefined.
    if (any && !complete) box.lo = Vertex3();
    return any ? box : Window3::undef();
}

bool PillarGrid2::calculateHorizonAt(int horizon, bool, const RegValGrid2* field, geoEnums::HeightAlong along,
                                     const std::vector<Vertex3>*, const std::vector<Vertex3>*, int) {
    if (!field || along != geoEnums::HEIGHT_ALONG_Z || !isHorizonIndex(horizon)) return false;
    const Index3 cells = getCell3Size();
    // The new elevations are found first, so that every corner reads the field at its place before the move.
    std::vector<double> moved;
    moved.reserve(static_cast<size_t>(cells.i) * cells.j * 8);
    forEachHorizonCorner(cells, horizon, [&](const Index3& cell, int corner, int columnCorner) {
        const Vertex3 p = getHorizonPointAt(cell, corner, columnCorner);
        const double add = isDef(p.z) ? field->interpolate(Vertex2(p.x, p.y)) : UNDEF_DOUBLE;
        moved.push_back(isDef(add) ? p.z + add : getCornerZ(cell, corner));
    });
    return setHorizonCorners(horizon, moved);
}

bool PillarGrid2::setHorizonCorners(int horizon, const std::vector<double>& z) {
    if (!isHorizonIndex(horizon)) return false;
    size_t n = 0;
    bool ok = true;
    forEachHorizonCorner(getCell3Size(), horizon, [&](const Index3& cell, int corner, int) {
        if (n >= z.size()) return;
        double corners[Cell3::NO_CORNERS];
        for (int c = 0; c < Cell3::NO_CORNERS; ++c) corners[c] = getCornerZ(cell, c);
        corners[corner] = z[n++];
        ok = setCellCorners(cell, corners) && ok;
    });
    return ok && n == z.size();
}

bool PillarGrid2::findHorizonPoints(int horizon, std::vector<Vertex3>& points) const {
    points.clear();
    if (!isHorizonIndex(horizon)) return false;
    forEachHorizonCorner(getCell3Size(), horizon, [&](const Index3& cell, int corner, int columnCorner) {
        points.push_back(getHorizonPointAt(cell, corner, columnCorner));
    });
    return true;
}
