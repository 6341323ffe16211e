/*
 * Finds which cell of a pillar grid holds a point and what property value applies there: the
 * cell's own value or, with interpolation on, a blend over the tetrahedron of the cell that holds
 * the point. Lookups start from the sort grid's candidate columns. Each column is narrowed by
 * halving its range of active layers on elevation, and a single cell is settled by splitting it
 * into tetrahedra and solving for barycentric weights. Corner values average the defined values of
 * the cells around a corner, found by index or, near inactive cells, by geometry. Vertical traces
 * and per-cell averaging of point values reuse the same cell search.
 */
#include "celloria/properties/PropertyCellIntepolator.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "celloria/properties/CellValues.h"
#include "celloria/properties/VirtualProperty.h"
#include "celloria/welldata/LogInCells.h"
#include "host/geometry/Cell3.h"
#include "host/geometry/Window3.h"
#include "host/grid2d/SortPosGrid2.h"
#include "host/math/Undef.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/pillargrid/PolygonInCells.h"
#include "host/shapes/Function2.h"
#include "host/shapes/Points3.h"
#include "host/shapes/Polygon3.h"

namespace {

// Bounds on the barycentric weights; the slack below 0 and above 1 lets points on or just beyond a
// tetrahedron face count as inside.
constexpr double LOWER_TOLERANCE = -1e-05;
constexpr double UPPER_TOLERANCE = 1.00001;

// Axis-aligned box around a cell's eight corners.
Window3 boxOf(const Vertex3 (&corners)[Cell3::NO_CORNERS]) {
    Window3 box = makeWindow3(corners[0]);
    for (int c = 1; c < Cell3::NO_CORNERS; ++c) growWindow3(box, corners[c]);
    return box;
}

Vertex3 clampInto(const Vertex3& p, const Window3& box) {
    return Vertex3(std::clamp(p.x, box.lo.x, box.hi.x), std::clamp(p.y, box.lo.y, box.hi.y),
                   std::clamp(p.z, box.lo.z, box.hi.z));
}

// The quadrant (di, dj) of the cells around each corner node.
constexpr int CORNER_DI[Cell3::NO_CORNERS] = {-1, -1, 1, 1, -1, -1, 1, 1};
// Corners 0 to 3 and 4 to 7 use the same four quadrants; calculateCornerValue pairs the first set
// with layer k + 1 and the second with layer k - 1.
constexpr int CORNER_DJ[Cell3::NO_CORNERS] = {-1, 1, 1, -1, -1, 1, 1, -1};

}  // namespace

PropertyCellIntepolator::PropertyCellIntepolator(const PillarGrid2* grid, const VirtualProperty* property,
                                                 bool interpolate)
    : interpolate_(interpolate), grid_(grid), property_(property) {}

// Inactive when the cell is outside the grid or its linear index falls outside 0..INT32_MAX, the
// range simIsCellActive takes.
bool PropertyCellIntepolator::isActive(const Index3& cell) const {
    if (!grid_ || !grid_->isCellInside3(cell)) return false;
    const int64_t index = cellIndex(grid_->getNoCellsI(), grid_->getNoCellsJ(), cell);
    return index >= 0 && index <= INT32_MAX && grid_->simIsCellActive(static_cast<int>(index));
}

// UNDEF_DOUBLE without a property, for a cell outside it, or where the stored value is undefined.
double PropertyCellIntepolator::cellValue(const Index3& cell) const {
    if (!property_ || !property_->isCellInside(cell)) return UNDEF_DOUBLE;
    const float v = property_->getAtCell(cell);
    return ::isDef(v) ? double(v) : UNDEF_DOUBLE;
}

// Tests p against each tetrahedron of Cell3::POINT_TETRAS in turn. The edge vectors from the
// tetrahedron's first corner form a matrix whose inverse turns p - base into weights l. p is
// inside when every weight and their sum lie within the tolerances. Degenerate tetrahedra (no
// inverse) are skipped, and the first hit wins.
bool PropertyCellIntepolator::containsWithCorners(const Index3& cell, const Vertex3& p, const Vertex3* corners,
                                                  double* value) const {
    if (value) *value = UNDEF_DOUBLE;
    const int* found = nullptr;
    double lambda[3] = {0, 0, 0};
    for (const auto& tetra : Cell3::POINT_TETRAS) {
        const Vertex3& base = corners[tetra[0]];
        double m[3][3];
        for (int col = 0; col < 3; ++col) {
            const Vertex3& q = corners[tetra[col + 1]];
            m[0][col] = q.x - base.x;
            m[1][col] = q.y - base.y;
            m[2][col] = q.z - base.z;
        }
        if (!invertMatrix3x3(m)) continue;
        const double d[3] = {p.x - base.x, p.y - base.y, p.z - base.z};
        double l[3];
        for (int r = 0; r < 3; ++r) l[r] = m[r][0] * d[0] + m[r][1] * d[1] + m[r][2] * d[2];
        bool inside = l[0] + l[1] + l[2] <= UPPER_TOLERANCE;
        for (double li : l) inside = inside && li >= LOWER_TOLERANCE && li <= UPPER_TOLERANCE;
        if (inside) {
            found = tetra;
            std::copy(l, l + 3, lambda);
            break;
        }
    }
    // No tetrahedron holds p, so the value stays undefined.
    if (!found) return false;
    if (!value) return true;
    *value = cellValue(cell);
    if (!interpolate_ || !::isDef(*value)) return true;
    // The base corner's weight uses the sum before clamping. Example: weights 0.2, 0.3, 0.1 give s
    // = 0.6 and the blend 0.4 v0 + 0.2 v1 + 0.3 v2 + 0.1 v3.
    const double s = lambda[0] + lambda[1] + lambda[2];
    for (double& l : lambda) l = std::clamp(l, 0.0, 1.0);
    double v[4];
    for (int n = 0; n < 4; ++n) {
        v[n] = calculateCornerValue(cell, found[n], corners[found[n]]);
        // A corner without a defined mean takes the cell's own value rather than the undefined marker.
        if (!::isDef(v[n])) v[n] = *value;
    }
    *value = (1.0 - s) * v[0] + lambda[0] * v[1] + lambda[1] * v[2] + lambda[2] * v[3];
    return true;
}

// faceValueOf asks for corner values by corner number; the cell's corners are fetched once, on the
// first request, and reused.
double PropertyCellIntepolator::calculateFaceValue(const Index3& cell, compass::CellSide side) const {
    Vertex3 corners[Cell3::NO_CORNERS];
    bool haveCorners = false;
    return faceValueOf(side, [&](int corner) {
        // The corner value reads both grid and property; without either every corner is undefined.
        if (!grid_ || !property_) return UNDEF_DOUBLE;
        // The corner points matter only where a corner's cells are found by geometry; undefined without them.
        if (!haveCorners) {
            if (!grid_->findVerticesInCellAt(cell, corners))
                for (Vertex3& v : corners) v = Vertex3(UNDEF_DOUBLE, UNDEF_DOUBLE, UNDEF_DOUBLE);
            haveCorners = true;
        }
        return calculateCornerValue(cell, corner, corners[corner]);
    });
}

// Averages the defined values of up to eight cells around a corner: the cell and its i, j and
// diagonal neighbours in the corner's quadrant, in layer k and the adjacent layer. Example: corner
// 0 of cell (5, 5, 2) takes columns (5,5), (4,4), (5,4) and (4,5) in layers 2 and 3, keeping those
// inside the grid. Expects grid and property to be set.
double PropertyCellIntepolator::calculateCornerValue(const Index3& cell, int corner, const Vertex3& q) const {
    const int di = CORNER_DI[corner], dj = CORNER_DJ[corner];
    const int k2 = corner < 4 ? cell.k + 1 : cell.k - 1;
    Index3 around[8];
    int n = 0;
    for (int k : {cell.k, k2}) {
        around[n++] = Index3(cell.i, cell.j, k);
        around[n++] = Index3(cell.i + di, cell.j + dj, k);
        around[n++] = Index3(cell.i, cell.j + dj, k);
        around[n++] = Index3(cell.i + di, cell.j, k);
    }
    Index3Vector cells;
    bool allActive = true;
    for (const Index3& c : around) {
        if (!grid_->isCellInside3(c)) continue;
        cells.push_back(c);
        allActive = allActive && isActive(c);
    }
    // One inactive cell among them replaces the whole list with a geometric search from q for as
    // many cells as were inside the grid; the search may find fewer.
    if (!allActive) {
        const int count = static_cast<int>(cells.size());
        cells.clear();
        findCornerCellsByGeometry(q, count, cells);
    }
    double sum = 0;
    int defined = 0;
    for (const Index3& c : cells) {
        const double v = cellValue(c);
        if (!::isDef(v)) continue;
        sum += v;
        ++defined;
    }
    // Undefined when no gathered cell has a defined value, including when the geometric search
    // found none.
    return defined > 0 ? sum / defined : UNDEF_DOUBLE;
}

// Candidate column indices decode as i = index % ni and j = index / ni. Each inside, defined
// column adds the cells that contain q to the shared list, until count cells are collected. A
// count below 1 or no candidates leaves the list empty.
void PropertyCellIntepolator::findCornerCellsByGeometry(const Vertex3& q, int count, Index3Vector& cells) const {
    const SortPosGrid2* sort = grid_->getSortGrid();
    IntVector candidates;
    if (count < 1 || !sort || !sort->getIndices(q.x, q.y, candidates)) return;
    const int ni = grid_->getNoCellsI();
    const int nk = property_->getNoCellsK();
    for (int index : candidates) {
        const Index2 ij(index % ni, index / ni);
        if (!grid_->isCellInside(ij) || !grid_->isCellDefAt(ij)) continue;
        if (findCells(count, nk, ij, q, cells, nullptr, nullptr)) return;
    }
}

// The bounding-box test comes first. Only a cell whose box is fully defined and holds p is
// recorded in tested and goes on to the tetrahedron test.
bool PropertyCellIntepolator::contains(const Index3& cell, const Vertex3& p, double* value,
                                       BaseVector<Index3>* tested) const {
    if (value) *value = UNDEF_DOUBLE;
    if (!grid_) return false;
    Vertex3 corners[Cell3::NO_CORNERS];
    if (!grid_->findVerticesInCellAt(cell, corners)) return false;
    const Window3 box = boxOf(corners);
    if (!isAllDef(box.lo) || !isAllDef(box.hi) || !::contains(box, p)) return false;
    if (tested) tested->push_back(cell);
    // Without a property there is no value to give; the location alone is answered.
    return containsWithCorners(cell, p, corners, property_ ? value : nullptr);
}

// A single layer gets the exact cell test. A wider range only checks whether p.z lies between the
// smallest and largest of the eight elevations from hasCellVolume, and sets neither value nor
// tested.
bool PropertyCellIntepolator::containsStack(const Index2& ij, int k0, int k1, const Vertex3& p, double* value,
                                            BaseVector<Index3>* tested) const {
    if (k1 == k0 + 1) return contains(Index3(ij.i, ij.j, k0), p, value, tested);
    double z[Cell3::NO_CORNERS];
    if (!grid_->hasCellVolume(ij, k0, k1, z, false)) return false;
    const double lo = *std::min_element(z, z + Cell3::NO_CORNERS);
    const double hi = *std::max_element(z, z + Cell3::NO_CORNERS);
    return ::isDef(lo) && ::isDef(hi) && lo <= p.z && p.z <= hi;
}

// Only active layers take part; a column without any returns false and leaves cells unchanged.
bool PropertyCellIntepolator::findCells(int max, int nk, const Index2& ij, const Vertex3& p, Index3Vector& cells,
                                        DoubleVector* values, BaseVector<Index3>* tested) const {
    IntVector active;
    for (int k = 0; k < nk; ++k)
        if (isActive(Index3(ij.i, ij.j, k))) active.push_back(k);
    if (active.empty()) return false;
    return findCells(max, ij, active, p, 0, static_cast<int>(active.size()) - 1, cells, values, tested);
}

// Halves the range of active layers, searching the first half before the second and pruning any
// range whose elevation span misses p. Example: active layers {0, 1, 2, 4} test the stack 0..5,
// then {0, 1} (stack 0..2) and {2, 4} (stack 2..5), then single cells. Returns true once cells
// holds max entries, which stops the search.
bool PropertyCellIntepolator::findCells(int max, const Index2& ij, const IntVector& activeLayers, const Vertex3& p,
                                        int lo, int hi, Index3Vector& cells, DoubleVector* values,
                                        BaseVector<Index3>* tested) const {
    const std::size_t l = static_cast<std::size_t>(lo), h = static_cast<std::size_t>(hi);
    double value = UNDEF_DOUBLE;
    if (!containsStack(ij, activeLayers[l], activeLayers[h] + 1, p, values ? &value : nullptr, tested)) return false;
    if (lo != hi) {
        const int mid = (lo + hi) / 2;
        return findCells(max, ij, activeLayers, p, lo, mid, cells, values, tested) ||
               findCells(max, ij, activeLayers, p, mid + 1, hi, cells, values, tested);
    }
    // This leaf passed the exact cell test; its value, or UNDEF_DOUBLE when values are not wanted,
    // is stored next to it.
    cells.push_back(Index3(ij.i, ij.j, activeLayers[l]));
    if (values) values->push_back(value);
    return static_cast<int>(cells.size()) >= max;
}

// Takes the first cell found, in candidate order, inside a defined column whose box holds p. Its
// value is returned even when undefined, and later candidates are not tried.
double PropertyCellIntepolator::interpolate(const Vertex3& p, BaseVector<Index3>* tested) const {
    if (!grid_ || !property_) return UNDEF_DOUBLE;
    const Window3 limit = grid_->getLimit();
    if (!isAllDef(limit.lo) || !isAllDef(limit.hi) || !::contains(limit, p)) return UNDEF_DOUBLE;
    const SortPosGrid2* sort = grid_->getSortGrid();
    IntVector candidates;
    if (!sort || !sort->getIndices(p.x, p.y, candidates)) return UNDEF_DOUBLE;
    const int ni = grid_->getNoCellsI();
    const int nk = property_->getNoCellsK();
    for (int index : candidates) {
        const Index2 ij(index % ni, index / ni);
        if (!grid_->isCellInsideDef(ij)) continue;
        const Window3 box = grid_->getLimitForCell(ij, true);
        if (!::contains(box, p)) continue;
        Index3Vector cells;
        DoubleVector values;
        if (findCells(1, nk, ij, p, cells, &values, tested)) return values.front();
    }
    return UNDEF_DOUBLE;
}

// With a property, only active layers up to the grid's layer count are searched; without one,
// every layer of each defined column gets the exact test. On failure, cell may hold the last layer
// tried.
bool PropertyCellIntepolator::findCell(const Vertex3& p, Index3& cell) const {
    if (!grid_) return false;
    const Window3 limit = grid_->getLimit();
    if (!isAllDef(limit.lo) || !isAllDef(limit.hi) || !::contains(limit, p)) return false;
    const SortPosGrid2* sort = grid_->getSortGrid();
    IntVector candidates;
    if (!sort || !sort->getIndices(p.x, p.y, candidates)) return false;
    const int ni = grid_->getNoCellsI();
    const int nk = grid_->getNoCellsK();
    for (int index : candidates) {
        const Index2 ij(index % ni, index / ni);
        if (property_) {
            if (!grid_->isCellInside(ij) || !grid_->isCellDefAt(ij)) continue;
            if (!::contains(grid_->getLimitForCell(ij, true), p)) continue;
            Index3Vector cells;
            if (findCells(1, nk, ij, p, cells, nullptr, nullptr)) {
                cell = cells.front();
                return true;
            }
        } else {
            if (!grid_->isCellInsideDef(ij) || !::contains(grid_->getLimitForCell(ij, true), p)) continue;
            for (int k = 0; k < nk; ++k) {
                cell = Index3(ij.i, ij.j, k);
                if (contains(cell, p, nullptr, nullptr)) return true;
            }
        }
    }
    return false;
}

// Falls back in stages when p lies in no cell. It looks for the defined cell whose centre is
// nearest p among the closest columns, then tries p clamped into that cell's box, then a shrinking
// box. The nearest cell's own value is the last answer.
double PropertyCellIntepolator::interpolateClosest(const Vertex3& p) const {
    const double direct = interpolate(p, nullptr);
    if (::isDef(direct)) return direct;
    if (!grid_ || !property_) return UNDEF_DOUBLE;
    const SortPosGrid2* sort = grid_->getSortGrid();
    IntVector candidates;
    if (!sort || !sort->findClosestIndices(p.x, p.y, candidates, true, -1)) return UNDEF_DOUBLE;
    const int ni = grid_->getNoCellsI();
    const int nk = property_->getNoCellsK();
    Index3 best;
    double bestValue = UNDEF_DOUBLE;
    double bestDistance = 0;
    for (int index : candidates) {
        const Index2 ij(index % ni, index / ni);
        if (!grid_->isCellInsideDef(ij)) continue;
        for (int k = 0; k < nk; ++k) {
            const Index3 cell(ij.i, ij.j, k);
            const double v = cellValue(cell);
            if (!::isDef(v)) continue;
            const Vertex3 centre = grid_->getCellCenter(cell);
            if (!isAllDef(centre)) continue;
            const double distance = squaredLength(centre - p);
            if (!::isDef(bestValue) || distance < bestDistance) {
                best = cell;
                bestValue = v;
                bestDistance = distance;
            }
        }
    }
    Vertex3 corners[Cell3::NO_CORNERS];
    if (!::isDef(bestValue) || !grid_->findVerticesInCellAt(best, corners)) return UNDEF_DOUBLE;
    Window3 box = boxOf(corners);
    // With undefined box coordinates nothing can be clamped, so the nearest value is returned as
    // it is.
    if (!isAllDef(box.lo) || !isAllDef(box.hi)) return bestValue;
    Vertex3 q = clampInto(p, box);
    BaseVector<Index3> tested;
    double v = interpolate(q, &tested);
    if (::isDef(v)) return v;
    // A twentieth of the box extent on each axis.
    const Vertex3 step((box.hi.x - box.lo.x) / 20, (box.hi.y - box.lo.y) / 20, (box.hi.z - box.lo.z) / 20);
    Window3 remembered;
    // Each pass recentres the box with the extent setMinDefined gives against the step and pulls q
    // into it. It then retries the cells recorded by the clamped interpolate, and stops when a
    // pass leaves the box unchanged.
    do {
        remembered = box;
        Vertex3 extent(box.hi.x - box.lo.x, box.hi.y - box.lo.y, box.hi.z - box.lo.z);
        setMinDefined(extent, step);
        const Vertex3 centre((box.lo.x + box.hi.x) / 2, (box.lo.y + box.hi.y) / 2, (box.lo.z + box.hi.z) / 2);
        const Vertex3 half(extent.x / 2, extent.y / 2, extent.z / 2);
        if (extent != Vertex3(box.hi.x - box.lo.x, box.hi.y - box.lo.y, box.hi.z - box.lo.z))
            box = Window3(centre - half, centre + half);
        q = clampInto(q, box);
        for (const Index3& cell : tested)
            if (contains(cell, q, &v, nullptr)) return v;
    } while (box != remembered);
    return bestValue;
}

// Cuts the vertical segment from zs.back() to zs.front() at xy into per-cell pieces. Each trace
// piece with a defined cell receives the elevations of zs that lie in it, as points (z, value),
// with undefined values written as 0.
bool PropertyCellIntepolator::calculateTrace(const Vertex2& xy, const DoubleVector& zs, Function2* out) const {
    if (!grid_ || !property_ || !out || zs.empty()) return false;
    auto polygon = Polygon3::create();
    polygon->push_back(Vertex3(xy.x, xy.y, zs.back()));
    polygon->push_back(Vertex3(xy.x, xy.y, zs.front()));
    auto pieces = PolygonInCells::create();
    if (!pieces->makePolygonInCell(grid_, polygon.get(), false)) return false;
    std::size_t position = 0;
    for (int n = pieces->getSize() - 1; n >= 0; --n) {
        const PolygonInCell* piece = pieces->getAt(n);
        if (!piece || !piece->isTrace() || !piece->getCell().isDef()) continue;
        Vertex3 corners[Cell3::NO_CORNERS];
        if (!grid_->findVerticesInCellAt(piece->getCell(), corners)) continue;
        const Window3 box = boxOf(corners);
        if (!isAllDef(box.lo) || !isAllDef(box.hi)) continue;
        bool gave = false;
        for (std::size_t z = position; z < zs.size(); ++z) {
            // zs is walked forward from the last written index. A z above the box ends this piece,
            // and so does a z below it once the piece has written a point.
            if (zs[z] > box.hi.z || (gave && zs[z] < box.lo.z)) break;
            const Vertex3 point(xy.x, xy.y, zs[z]);
            double value = UNDEF_DOUBLE;
            if (!::contains(box, point) || !containsWithCorners(piece->getCell(), point, corners, &value)) continue;
            out->add(Vertex2(zs[z], ::isDef(value) ? value : 0.0));
            gave = true;
            position = z;
        }
    }
    // True when out holds any point afterwards, counting points it already held.
    return out->getNoPoints() > 0;
}

// Places each point with a defined position and value into a cell by findCell, then writes one
// record per cell. The record holds the average of the cell's point values by method, each with
// weight 1, at the position of the point nearest the cell centre. Example: two points valued 2 and
// 4 under a mean method give 3.
bool PropertyCellIntepolator::findCells(const Points3* points, int positions, int valueAttribute,
                                        const mathEnums::AverageMethod& method, LogInCells* out) const {
    if (!points || !out || !grid_) return false;
    const int ni = grid_->getNoCellsI(), nj = grid_->getNoCellsJ();
    // (linear cell index, point) for every point placed in a cell; sorted by cell, points in their order.
    std::vector<std::pair<int64_t, int>> placed;
    for (int n = 0; n < points->getSize(); ++n) {
        const Vertex3 position = points->getVertex3At(positions, n);
        if (!isAllDef(position) || !::isDef(points->getAt(valueAttribute, n))) continue;
        Index3 cell;
        if (!findCell(position, cell)) continue;
        const int64_t index = cellIndex(ni, nj, cell);
        if (index >= 0) placed.emplace_back(index, n);
    }
    // A stable sort keeps each cell's points in input order, so a tie for nearest goes to the
    // earlier point.
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    bool appended = false;
    Averager averager(method);
    for (std::size_t first = 0, last = 0; first < placed.size(); first = last) {
        for (last = first + 1; last < placed.size() && placed[last].first == placed[first].first;) ++last;
        const Index3 cell = cellFromIndex(ni, nj, placed[first].first);
        const Vertex3 centre = grid_->getCellCenter(cell);
        // A cell whose centre has no defined coordinate gets no record.
        if (!isAnyDef(centre)) continue;
        averager.clear();
        int nearest = -1;
        double nearestDistance = 0;
        for (std::size_t m = first; m < last; ++m) {
            const int n = placed[m].second;
            averager.addValue(points->getAt(valueAttribute, n), 1.0, 1.0);
            const double distance = squaredLength(points->getVertex3At(positions, n) - centre);
            if (nearest < 0 || distance < nearestDistance) {
                nearest = n;
                nearestDistance = distance;
            }
        }
        LogInCell record;
        record.setCell(cell);
        record.setPointValue(points->getVertex3At(positions, nearest), toFloatOrUndef(averager.getAverage()));
        out->push_back(record);
        appended = true;
    }
    return appended;
}
