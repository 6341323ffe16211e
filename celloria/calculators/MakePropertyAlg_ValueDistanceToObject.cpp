/*
 * Measures, for every cell, the distance from its centre to a fault or to a shape chosen by the
 * settings. execute dispatches first by distance type and then by the kind of shape. The point and
 * fault paths load a PivotTree and share writeLayerDistances for the per-layer nearest-point
 * search. The polyline path asks a refined copy of the lines for the closest point, and the
 * surface path measures vertically. Every path walks layer by layer with progress reporting, and a
 * cancel returns false, leaving the layers already written in place.
 */
#include "celloria/calculators/MakePropertyAlg_ValueDistanceToObject.h"

#include <vector>

#include "celloria/calculators/MakePropertyStyle.h"
#include "celloria/calculators/PivotTree.h"
#include "celloria/properties/Property.h"
#include "host/grid2d/AllCellItr.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Points3.h"
#include "host/shapes/Polygons3.h"
#include "host/shapes/Surface.h"
#include "host/util/AdaptiveProgressScope.h"
#include "host/util/Messages.h"
#include "host/util/Str.h"

namespace {

// A centre counts as usable when any one coordinate is defined, so a partly defined centre is
// still measured.
bool isAnyCoordDef(const Vertex3& p) { return isDef(p.x) || isDef(p.y) || isDef(p.z); }

// Writes, for every cell of layer k, the distance from its centre to the nearest point of the tree.
bool writeLayerDistances(const PillarGrid2& grid, const PivotTree& tree, Property& property, int k) {
    // Reports to the caller whether this layer produced at least one distance; cells without one
    // are written as undefined.
    bool any = false;
    const Index3 size = grid.getCell3Size();
    for (int j = 0; j < size.j; ++j)
        for (int i = 0; i < size.i; ++i) {
            const Index3 cell(i, j, k);
            float value = UNDEF_FLOAT;
            const Vertex3 centre = grid.getCellCenter(cell);
            if (isAnyCoordDef(centre))
                if (const Vertex3* nearest = tree.findNearest(centre)) {
                    value = static_cast<float>(distance(centre, *nearest));
                    any = true;
                }
            property.setAtCell(cell, value);
        }
    return any;
}

}  // namespace

MakePropertyAlg_ValueDistanceToObject::~MakePropertyAlg_ValueDistanceToObject() = default;

bool MakePropertyAlg_ValueDistanceToObject::execute(const MakePropertyStyle* settings, Property* property) {
    if (!settings || !property) return false;
    // The fault distance needs no object, so it is checked before the object is fetched.
    if (settings->getDistanceType() == MakePropertyStyle::DISTANCE_TO_FAULTS) return makeDistanceToFaults(property);
    const Shape* object = settings->getObject();
    if (!object) return false;
    // The kinds are tried in this order; a shape of none of these kinds writes nothing and fails.
    if (const Points3* points = Points3::narrow(object)) return makeDistanceToPoints(property, *points);
    if (const Polygons3* polygons = Polygons3::narrow(object)) return makeDistanceToPolygons(property, *polygons);
    if (const Surface* surface = Surface::narrow(object)) return makeDistanceToSurface(property, *surface);
    return false;
}

bool MakePropertyAlg_ValueDistanceToObject::makeDistanceToPoints(Property* property, const Points3& points) const {
    ms::ProgressScope progressScope;
    PivotTree tree;
    // getData is called only when there are points; with none, the insert loop below does not run.
    const Vertex3* data = points.getSize() > 0 ? points.getData() : nullptr;
    for (int n = points.getSize() - 1; n >= 0; --n) tree.insert(data[n]);
    const int nk = getGrid().getNoCellsK();
    // Becomes true once any layer gets at least one distance, so a run in which no cell could be
    // measured fails.
    bool result = false;
    for (int k = 0; k < nk; ++k) {
        if (!ms::progress(k, nk)) return false;
        if (writeLayerDistances(getGrid(), tree, *property, k)) result = true;
    }
    return result;
}

bool MakePropertyAlg_ValueDistanceToObject::makeDistanceToPolygons(Property* property,
                                                                   const Polygons3& polygons) const {
    ms::ProgressScope progressScope;
    // The refinement step is the length of the mean cell increment vector, that is, the diagonal
    // of an average cell.
    const double step = length(getGrid().getAverageXYZInc());
    // A private copy is refined, so the user's polylines stay as they were and a second run measures the same.
    shared::Ptr<Polygons3> copy = Polygons3::create();
    for (int n = 0; n < polygons.getSize(); ++n) copy->add(Polygon3::duplicate(polygons.getAt(n).get()));
    for (int n = copy->getSize() - 1; n >= 0; --n) copy->getAt(n)->refine(step, true);

    ms::CursorScope cursor(ms::WAIT);
    const Index3 size = getGrid().getCell3Size();
    AdaptiveProgressScope scope(size.k, 0.2, 2.0, true, CString("Creating property...."), false, false);
    bool result = false;
    for (int k = 0; k < size.k; ++k) {
        if (!scope.progress(k)) return false;
        for (int j = 0; j < size.j; ++j)
            for (int i = 0; i < size.i; ++i) {
                const Index3 cell(i, j, k);
                float value = UNDEF_FLOAT;
                const Vertex3 centre = getGrid().getCellCenter(cell);
                // A closest point with no defined coordinate leaves the cell undefined and does
                // not count toward the result.
                const Vertex3 closest = copy->getClosest3(centre, nullptr, nullptr);
                if (isAnyCoordDef(closest)) {
                    value = static_cast<float>(distance(centre, closest));
                    result = true;
                }
                property->setAtCell(cell, value);
            }
    }
    return result;
}

bool MakePropertyAlg_ValueDistanceToObject::makeDistanceToSurface(Property* property, const Surface& surface) const {
    const Index3 size = getGrid().getCell3Size();
    bool result = false;
    for (int k = 0; k < size.k; ++k) {
        if (!ms::progress(k, size.k)) return false;
        for (int j = 0; j < size.j; ++j)
            for (int i = 0; i < size.i; ++i) {
                // Set for every visited cell, so this path returns true whenever the grid has
                // cells and no cancel occurred, even if every value is undefined.
                result = true;
                const Index3 cell(i, j, k);
                float value = UNDEF_FLOAT;
                const Vertex3 centre = getGrid().getCellCenter(cell);
                if (isAnyCoordDef(centre)) {
                    const double z = surface.interpolate(Vertex2(centre.x, centre.y), nullptr, nullptr);
                    // Only vertical distance counts: a centre at z = -1510 under a surface at
                    // -1500 gets 10.
                    if (isDef(z)) value = static_cast<float>(std::fabs(z - centre.z));
                }
                property->setAtCell(cell, value);
            }
    }
    return result;
}

bool MakePropertyAlg_ValueDistanceToObject::makeDistanceToFaults(Property* property) const {
    // Face corners (column corners) of the four lateral directions.
    constexpr int FACE_CORNERS[4][2] = {{3, 0}, {2, 1}, {3, 2}, {0, 1}};
    ms::ProgressScope progressScope;
    const PillarGrid2& grid = getGrid();
    const int nk = grid.getNoCellsK();
    AdaptiveProgressScope scope(nk, 0.1, 0.0, true, str::undef(), false, false);
    std::vector<Vertex3> faultPoints;
    for (int k = 0; k < nk; ++k) {
        if (!scope.progress()) return false;
        // Fault points are gathered anew for each layer, because a face's points are taken at that
        // layer's boundaries.
        faultPoints.clear();
        for (AllCellItr it(grid, false, true); it.more(); it.next()) {
            const Index2& column = it.getCell();
            for (int d = 0; d < 4; ++d) {
                if (!grid.hasCellFaultInDirection(column, d)) continue;
                const int c0 = FACE_CORNERS[d][0], c1 = FACE_CORNERS[d][1];
                const Pillar* p0 = grid.getPillarAt(Grid2::getNode(column, c0));
                const Pillar* p1 = grid.getPillarAt(Grid2::getNode(column, c1));
                if (!p0 || !p1) continue;
                // The pillar's corner code of the column that has it at column corner c.
                const int code0 = (c0 + 2) % 4, code1 = (c1 + 2) % 4;
                // These are the face's two points at layer boundary k and its two points at
                // boundary k + 1.
                const Vertex3 points[4] = {p0->getPointAt(k, code0, false), p1->getPointAt(k, code1, false),
                                           p0->getPointAt(k + 1, code0, false), p1->getPointAt(k + 1, code1, false)};
                Vertex3 sum(0.0, 0.0, 0.0);
                int count = 0;
                for (const Vertex3& p : points)
                    if (allDef(p)) {
                        sum += p;
                        ++count;
                    }
                // The face point is the mean of its defined points; three defined points are
                // summed and divided by 3, and a face with none adds no point.
                if (count > 0) faultPoints.push_back(sum / count);
            }
        }
        // A layer without fault points is left untouched rather than set to undefined.
        if (faultPoints.empty()) continue;
        PivotTree tree;
        for (size_t n = faultPoints.size(); n-- > 0;) tree.insert(faultPoints[n]);
        writeLayerDistances(grid, tree, *property, k);
    }
    // Returns true even when no layer had a fault.
    return true;
}
