// The searches and measures of PillarGrid2 that the upscaling uses: cells by plan outline, by shared
// volume and by point, and the grid's mean cell size, trend and fault faces. Candidates come from the sort
// grid (columns whose box overlaps the target's), so a search touches only the columns near its target.
// Geometry is computed relative to a local origin so that map coordinates keep their precision.
#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "host/geometry/Angle.h"
#include "host/grid2d/SortPosGrid2.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/pillargrid/CellGroupWalk.h"

namespace {

// A shared volume counts when it exceeds this fraction of the smaller cell's volume.
constexpr double SHARED_FRACTION = 1e-9;

double cross2(const Vertex2& a, const Vertex2& b) { return a.x * b.y - a.y * b.x; }
Vertex2 minus2(const Vertex2& a, const Vertex2& b) { return Vertex2(a.x - b.x, a.y - b.y); }

// ---- points in cells ----

// Faces included; a flat tetrahedron holds nothing.
bool insideTetra(const Vertex3& p, const Vertex3& a, const Vertex3& b, const Vertex3& c, const Vertex3& d) {
    const Vertex3 o = Vertex3::null(), pa = a - p, pb = b - p, pc = c - p, pd = d - p;
    const double volume = Cell3::getTetraVolume(pa, pb, pc, pd);
    if (!(volume != 0.0) || !std::isfinite(volume)) return false;
    const double parts[4] = {Cell3::getTetraVolume(o, pb, pc, pd), Cell3::getTetraVolume(pa, o, pc, pd),
                             Cell3::getTetraVolume(pa, pb, o, pd), Cell3::getTetraVolume(pa, pb, pc, o)};
    for (double part : parts)
        if (volume > 0.0 ? part < 0.0 : part > 0.0) return false;
    return true;
}

// In one of the cell's five tetrahedra, faces included.
bool insideCell(const Cell3& cell, const Vertex3& p) {
    const Window3 box = cell.getLimit();
    if (!isDef(box.lo.x) || p.x < box.lo.x || p.x > box.hi.x || p.y < box.lo.y || p.y > box.hi.y || p.z < box.lo.z ||
        p.z > box.hi.z)
        return false;
    const Vertex3* c = cell.getCorners();
    for (int t = 0; t < Cell3::NO_TETRAS; ++t) {
        const int* v = cell.getTetra(t);
        if (insideTetra(p, c[v[0]], c[v[1]], c[v[2]], c[v[3]])) return true;
    }
    return false;
}

// ---- plan outlines ----

using Quad = Vertex2[4];

// Mid-points of the four pillar edges, relative to `origin`.
void outlineOf(const Cell3& cell, const Vertex2& origin, Quad& quad) {
    for (int c = 0; c < 4; ++c) {
        const Vertex3 bottom = cell.getCorner(c), top = cell.getCorner(c + 4);
        quad[c] = Vertex2(0.5 * ((bottom.x - origin.x) + (top.x - origin.x)),
                          0.5 * ((bottom.y - origin.y) + (top.y - origin.y)));
    }
}

bool onSegment(const Vertex2& a, const Vertex2& b, const Vertex2& p) {
    return cross2(minus2(b, a), minus2(p, a)) == 0.0 && p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) &&
           p.y >= std::min(a.y, b.y) && p.y <= std::max(a.y, b.y);
}

// In or on the quadrilateral (even-odd rule inside, edges included).
bool insideQuad(const Quad& quad, const Vertex2& p) {
    bool inside = false;
    for (int e = 0; e < 4; ++e) {
        const Vertex2& a = quad[e];
        const Vertex2& b = quad[(e + 1) % 4];
        if (onSegment(a, b, p)) return true;
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
    }
    return inside;
}

struct Triangle2 {
    Vertex2 p[3];
};

double areaOf(const Vertex2* p, int count) {
    double twice = 0.0;
    for (int n = 0; n < count; ++n) twice += cross2(p[n], p[(n + 1) % count]);
    return 0.5 * twice;
}

// The quadrilateral as two counter-clockwise triangles, split along the diagonal that lies inside it.
void splitQuad(const Quad& q, Triangle2 (&triangles)[2]) {
    const Vertex2 d = minus2(q[2], q[0]);
    const bool diagonal02 = cross2(d, minus2(q[1], q[0])) * cross2(d, minus2(q[3], q[0])) <= 0.0;
    if (diagonal02) {
        triangles[0] = Triangle2{{q[0], q[1], q[2]}};
        triangles[1] = Triangle2{{q[0], q[2], q[3]}};
    } else {
        triangles[0] = Triangle2{{q[1], q[2], q[3]}};
        triangles[1] = Triangle2{{q[1], q[3], q[0]}};
    }
    for (Triangle2& t : triangles)
        if (areaOf(t.p, 3) < 0.0) std::swap(t.p[1], t.p[2]);
}

// Area of the overlap of two counter-clockwise triangles (the first clipped by the second's edges).
double overlapArea(const Triangle2& subject, const Triangle2& clip) {
    Vertex2 polygon[9], next[9];
    int count = 3;
    std::copy(subject.p, subject.p + 3, polygon);
    for (int e = 0; e < 3 && count > 0; ++e) {
        const Vertex2& a = clip.p[e];
        const Vertex2 edge = minus2(clip.p[(e + 1) % 3], a);
        int made = 0;
        for (int n = 0; n < count; ++n) {
            const Vertex2& p = polygon[n];
            const Vertex2& q = polygon[(n + 1) % count];
            const double dp = cross2(edge, minus2(p, a)), dq = cross2(edge, minus2(q, a));
            if (dp >= 0.0) next[made++] = p;
            if ((dp >= 0.0) != (dq >= 0.0)) {
                const double s = dp / (dp - dq);
                next[made++] = Vertex2(p.x + s * (q.x - p.x), p.y + s * (q.y - p.y));
            }
        }
        count = made;
        std::copy(next, next + count, polygon);
    }
    return count >= 3 ? std::fabs(areaOf(polygon, count)) : 0.0;
}

double overlapArea(const Quad& a, const Quad& b) {
    Triangle2 ta[2], tb[2];
    splitQuad(a, ta);
    splitQuad(b, tb);
    double area = 0.0;
    for (const Triangle2& s : ta)
        for (const Triangle2& t : tb) area += overlapArea(s, t);
    return area;
}

double splitQuadArea(const Quad& q) {
    Triangle2 t[2];
    splitQuad(q, t);
    return areaOf(t[0].p, 3) + areaOf(t[1].p, 3);
}

// ---- candidates ----

int clampLayer(int k, int nk) { return k < 0 ? 0 : k > nk ? nk : k; }

// Elevation range of a cell from its corner elevations; false when one is undefined.
bool zRangeOf(const PillarGrid2& grid, const Index3& cell, double& lo, double& hi) {
    lo = hi = grid.getCornerZ(cell, 0);
    for (int c = 0; c < Cell3::NO_CORNERS; ++c) {
        const double z = grid.getCornerZ(cell, c);
        if (!isDef(z)) return false;
        lo = std::min(lo, z);
        hi = std::max(hi, z);
    }
    return true;
}

// Visits the active cells of layers [top, base) in the columns whose box overlaps the box in plan, in
// increasing linear index; stops when visit returns false.
template <class Visit>
void forCandidates(const PillarGrid2& grid, double xLo, double yLo, double xHi, double yHi, int top, int base,
                   Visit&& visit) {
    const SortPosGrid2* sortGrid = grid.getSortGrid();
    IntVector columns;
    if (!sortGrid || !sortGrid->getIndices(Window2(Vertex2(xLo, yLo), Vertex2(xHi, yHi)), columns)) return;
    const int nk = grid.getNoCellsK();
    const int k1 = clampLayer(base, nk);
    for (int k = clampLayer(top, nk); k < k1; ++k)
        for (int column : columns) {
            const Index2 ij = grid.getCellFromCellIndex(column);
            const Index3 cell(ij.i, ij.j, k);
            if (grid.isCellActive(cell) && !visit(cell)) return;
        }
}

// The target's outline relative to its corner 0, with its box in map coordinates.
struct Outline {
    Vertex2 origin;
    Quad quad;
    double xLo, yLo, xHi, yHi;
};

Outline outlineOf(const Cell3& target) {
    Outline outline;
    outline.origin = Vertex2(target.getCorner(0).x, target.getCorner(0).y);
    outlineOf(target, outline.origin, outline.quad);
    double lx = outline.quad[0].x, hx = lx, ly = outline.quad[0].y, hy = ly;
    for (const Vertex2& p : outline.quad) {
        lx = std::min(lx, p.x);
        hx = std::max(hx, p.x);
        ly = std::min(ly, p.y);
        hy = std::max(hy, p.y);
    }
    outline.xLo = outline.origin.x + lx;
    outline.xHi = outline.origin.x + hx;
    outline.yLo = outline.origin.y + ly;
    outline.yHi = outline.origin.y + hy;
    return outline;
}

}  // namespace

bool PillarGrid2::findCellsInsideXY(const Cell3& target, IntVector& cells, int top, int base) const {
    cells.clear();
    if (!target.isDef()) return false;
    const Outline outline = outlineOf(target);
    forCandidates(*this, outline.xLo, outline.yLo, outline.xHi, outline.yHi, top, base, [&](const Index3& cell) {
        const Vertex3 centre = getCellCenter(cell);
        if (allDef(centre) &&
            insideQuad(outline.quad, Vertex2(centre.x - outline.origin.x, centre.y - outline.origin.y)))
            cells.push_back(getCellIndex(cell));
        return true;
    });
    return !cells.empty();
}

bool PillarGrid2::findCellsInsideNewXY(const Cell3& target, IntVector& cells, int top, int base) const {
    cells.clear();
    if (!target.isDef()) return false;
    const Outline outline = outlineOf(target);
    const double targetArea = std::fabs(splitQuadArea(outline.quad));
    if (!(targetArea > 0.0)) return false;
    forCandidates(*this, outline.xLo, outline.yLo, outline.xHi, outline.yHi, top, base, [&](const Index3& cell) {
        Cell3 geometry;
        if (!findCell3(cell, geometry, false)) return true;
        Quad quad;
        outlineOf(geometry, outline.origin, quad);
        const double smaller = std::min(targetArea, std::fabs(splitQuadArea(quad)));
        const double shared = overlapArea(outline.quad, quad);
        if (shared > 0.0 && shared > SHARED_FRACTION * smaller) cells.push_back(getCellIndex(cell));
        return true;
    });
    return !cells.empty();
}

bool PillarGrid2::findCellsIntersecting(const Cell3& target, IntVector& cells, bool centresOnly, int top,
                                        int base) const {
    cells.clear();
    if (!target.isDef()) return false;
    const Window3 box = target.getLimit();
    const double targetVolume = std::fabs(target.getVolume());
    forCandidates(*this, box.lo.x, box.lo.y, box.hi.x, box.hi.y, top, base, [&](const Index3& cell) {
        double zLo, zHi;
        if (!zRangeOf(*this, cell, zLo, zHi) || zHi < box.lo.z || zLo > box.hi.z) return true;
        Cell3 geometry;
        if (!findCell3(cell, geometry, false)) return true;
        bool found;
        if (centresOnly) {
            found = insideCell(target, geometry.getCenter());
        } else {
            const double shared = Cell3::getIntersectionVolume(target, geometry);
            found = shared > SHARED_FRACTION * std::min(targetVolume, std::fabs(geometry.getVolume()));
        }
        if (found) cells.push_back(getCellIndex(cell));
        return true;
    });
    return !cells.empty();
}

bool PillarGrid2::findCellIntersecting(Index3& cell, const Cell3& target, bool, bool, bool, int top, int last) const {
    cell = Index3();
    if (!target.isDef()) return false;
    const Window3 box = target.getLimit();
    const double targetVolume = std::fabs(target.getVolume());
    const int base = last >= getNoCellsK() ? getNoCellsK() : last + 1;
    double largest = 0.0;
    forCandidates(*this, box.lo.x, box.lo.y, box.hi.x, box.hi.y, top, base, [&](const Index3& candidate) {
        double zLo, zHi;
        if (!zRangeOf(*this, candidate, zLo, zHi) || zHi < box.lo.z || zLo > box.hi.z) return true;
        Cell3 geometry;
        if (!findCell3(candidate, geometry, false)) return true;
        const double shared = Cell3::getIntersectionVolume(target, geometry);
        // Candidates come in increasing index: a tie (equal to rounding) keeps the lower one.
        if (shared > SHARED_FRACTION * std::min(targetVolume, std::fabs(geometry.getVolume())) &&
            shared > largest * (1.0 + SHARED_FRACTION)) {
            largest = shared;
            cell = candidate;
        }
        return true;
    });
    return isIntDef(cell.i);
}

// The first cell of layers [k0, k1), by layer and then by the sort grid's column order, that holds the point.
static bool findHoldingCell(const PillarGrid2& grid, const Vertex3& point, int k0, int k1, bool activeOnly,
                            Index3& cell) {
    cell = Index3();
    IntVector columns;
    const SortPosGrid2* sortGrid = grid.getSortGrid();
    if (!allDef(point) || !sortGrid || !sortGrid->getIndices(point.x, point.y, columns)) return false;
    for (int k = k0; k < k1; ++k)
        for (int column : columns) {
            const Index2 ij = grid.getCellFromCellIndex(column);
            const Index3 candidate(ij.i, ij.j, k);
            double zLo, zHi;
            Cell3 geometry;
            if ((activeOnly && !grid.isCellActive(candidate)) || !zRangeOf(grid, candidate, zLo, zHi) ||
                point.z < zLo || point.z > zHi || !grid.findCell3(candidate, geometry, false) ||
                !insideCell(geometry, point))
                continue;
            cell = candidate;
            return true;
        }
    return false;
}

bool PillarGrid2::findCell3(const Vertex3& point, Index3& cell, bool activeOnly) const {
    return findHoldingCell(*this, point, 0, getNoCellsK(), activeOnly, cell);
}

bool PillarGrid2::findCell3(Index3& found, const Cell3& target, const Index3& /*start*/, bool activeOnly, int first,
                            int last) const {
    found = Index3();
    if (!target.isDef() || !isIntDef(first) || !isIntDef(last)) return false;
    const int nk = getNoCellsK();
    const int base = last >= nk ? nk : last + 1;
    return findHoldingCell(*this, target.getCenter(), clampLayer(first, nk), clampLayer(base, nk), activeOnly, found);
}

bool PillarGrid2::findCellsIntersectingContinuousVolume(const Cell3& target, const Index3& start,
                                                        std::map<int, int>& cells, geoEnums::FlowBoundaryType type,
                                                        bool, bool, int top, int base) const {
    cells.clear();
    const int nk = getNoCellsK();
    const int k0 = clampLayer(top, nk), k1 = clampLayer(base, nk);
    if (!target.isDef() || !isCellInside3(start) || start.k < k0 || start.k >= k1) return false;
    const double targetVolume = std::fabs(target.getVolume());
    // Kept: active cells sharing volume with the target; passed through: cells without rock (active or not) whose
    // centre lies inside it, so that a pinched-out cell between two kept ones connects them. The geometry of the
    // cell the walk looks at is read once for its rules.
    Cell3 geometry;
    bool built = false;
    cellgroup::walk(
        *this, start, type, k0, k1,
        [&](const Index3& cell) {
            built = findCell3(cell, geometry, false);
            return built && geometry.holdsRock();
        },
        [&](const Index3& cell) {
            if (!isCellActive(cell)) return false;
            const double shared = Cell3::getIntersectionVolume(target, geometry);
            return shared > SHARED_FRACTION * std::min(targetVolume, std::fabs(geometry.getVolume()));
        },
        [&](const Index3&) { return built && insideCell(target, geometry.getCenter()); },
        [&](const Index3& cell) {
            const int index = getCellIndex(cell);
            cells[index] = index;
        });
    return !cells.empty();
}

bool PillarGrid2::findDownScaleCell(const Vertex3 (&)[3], int top, int base, const Vertex3& point, Index3& cell,
                                    Cell3& geometry) const {
    const Index3 start = cell;
    cell = Index3();
    geometry = Cell3();
    const SortPosGrid2* sortGrid = getSortGrid();
    if (!allDef(point) || !sortGrid) return false;
    const int k0 = clampLayer(top, getNoCellsK()), k1 = clampLayer(base, getNoCellsK());
    auto holds = [&](const Index3& candidate) {
        double zLo, zHi;
        Cell3 candidateGeometry;
        if (!isCellActive(candidate) || !zRangeOf(*this, candidate, zLo, zHi) || point.z < zLo || point.z > zHi ||
            !findCell3(candidate, candidateGeometry, true) || !insideCell(candidateGeometry, point))
            return false;
        cell = candidate;
        geometry = candidateGeometry;
        return true;
    };
    if (isCellInside(Index2(start.i, start.j)))
        for (int k = k0; k < k1; ++k)
            if (holds(Index3(start.i, start.j, k))) return true;
    IntVector columns;
    if (!sortGrid->getIndices(point.x, point.y, columns)) return false;
    for (int k = k0; k < k1; ++k)
        for (int column : columns) {
            const Index2 ij = getCellFromCellIndex(column);
            if (holds(Index3(ij.i, ij.j, k))) return true;
        }
    return false;
}

Vertex3 PillarGrid2::getAverageXYZInc() const {
    double sumI = 0.0, sumJ = 0.0, sumZ = 0.0;
    long count = 0;
    const Index3 n = getCell3Size();
    for (int k = 0; k < n.k; ++k)
        for (int j = 0; j < n.j; ++j)
            for (int i = 0; i < n.i; ++i) {
                const Index3 cell(i, j, k);
                Vertex3 p[Cell3::NO_CORNERS];
                if (!volumeCells_->isCellDefAt(cell) || !findVerticesInCellAt(cell, p)) continue;
                auto length = [&](int a, int b) {
                    const Vertex3 d = p[b] - p[a];
                    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                };
                sumI += 0.25 * (length(0, 3) + length(1, 2) + length(4, 7) + length(5, 6));
                sumJ += 0.25 * (length(0, 1) + length(3, 2) + length(4, 5) + length(7, 6));
                sumZ += 0.25 * ((p[4].z - p[0].z) + (p[5].z - p[1].z) + (p[6].z - p[2].z) + (p[7].z - p[3].z));
                ++count;
            }
    if (count == 0) return Vertex3();
    return Vertex3(sumI / count, sumJ / count, sumZ / count);
}

Vertex2 PillarGrid2::getAverageXYInc() const {
    const Index3 n = getCell3Size();
    const auto middle = [this](int i, int j, Vertex2& at) {
        const Pillar* pillar = getPillarAt(Index2(i, j));
        if (!pillar || !pillar->isDef()) return false;
        at = Vertex2(0.5 * (pillar->getTop().x + pillar->getBottom().x),
                     0.5 * (pillar->getTop().y + pillar->getBottom().y));
        return true;
    };
    double sumI = 0.0, sumJ = 0.0;
    long count = 0;
    for (int j = 0; j < n.j; ++j)
        for (int i = 0; i < n.i; ++i) {
            Vertex2 p00, p10, p01, p11;
            if (!isCellDefAt(Index2(i, j)) || !middle(i, j, p00) || !middle(i + 1, j, p10) || !middle(i, j + 1, p01) ||
                !middle(i + 1, j + 1, p11))
                continue;
            sumI += 0.5 * (std::hypot(p10.x - p00.x, p10.y - p00.y) + std::hypot(p11.x - p01.x, p11.y - p01.y));
            sumJ += 0.5 * (std::hypot(p01.x - p00.x, p01.y - p00.y) + std::hypot(p11.x - p10.x, p11.y - p10.y));
            ++count;
        }
    if (count == 0) return Vertex2();
    return Vertex2(sumI / count, sumJ / count);
}

double PillarGrid2::calculateAverageZinc(int k0, int k1) const {
    const Index3 n = getCell3Size();
    double sum = 0.0;
    long count = 0;
    for (int k = std::max(k0, 0); k < std::min(k1, n.k); ++k)
        for (int j = 0; j < n.j; ++j)
            for (int i = 0; i < n.i; ++i) {
                const Index3 cell(i, j, k);
                if (!volumeCells_->isCellDefAt(cell)) continue;
                double t = 0.0;
                for (int c = 0; c < 4; ++c) t += getCornerZ(cell, c + 4) - getCornerZ(cell, c);
                sum += 0.25 * t;
                ++count;
            }
    return count > 0 ? sum / count : UNDEF_DOUBLE;
}

Angle PillarGrid2::getTrendAngle() const {
    double x = 0.0, y = 0.0;
    const Index2 nodes = getNode2Size();
    for (int j = 0; j < nodes.j; ++j)
        for (int i = 0; i + 1 < nodes.i; ++i) {
            const Pillar* a = getPillarAt(Index2(i, j));
            const Pillar* b = getPillarAt(Index2(i + 1, j));
            if (!a->isDef() || !b->isDef()) continue;
            x += 0.5 * ((b->getTop().x - a->getTop().x) + (b->getBottom().x - a->getBottom().x));
            y += 0.5 * ((b->getTop().y - a->getTop().y) + (b->getBottom().y - a->getBottom().y));
        }
    if (x == 0.0 && y == 0.0) return Angle::undef();
    return Angle(std::atan2(y, x), Angle::MATH);
}

bool PillarGrid2::sameSideOfBoundaries(const Index3& cell, compass::CellSide side, geoEnums::FlowBoundaryType type, int,
                                       int) const {
    // Per side: the cell's face corners and the neighbour's corners at the same places.
    constexpr int FACE_PAIRS[compass::NO_CELL_SIDES][4][2] = {
        {{0, 1}, {3, 2}, {4, 5}, {7, 6}}, {{1, 0}, {2, 3}, {5, 4}, {6, 7}}, {{3, 0}, {2, 1}, {7, 4}, {6, 5}},
        {{0, 3}, {1, 2}, {4, 7}, {5, 6}}, {{4, 0}, {5, 1}, {6, 2}, {7, 3}}, {{0, 4}, {1, 5}, {2, 6}, {3, 7}},
    };
    if (!isCellInside3(cell)) return false;
    const Index3 next = getNextTo(cell, side);
    if (!isCellInside3(next)) return false;
    if (type != geoEnums::FLOW_BOUNDARY_FAULTS && type != geoEnums::FLOW_BOUNDARY_FAULTS_AND_SEGMENTS) return true;
    if (type == geoEnums::FLOW_BOUNDARY_FAULTS_AND_SEGMENTS &&
        getSegmentAt(Index2(cell.i, cell.j)) != getSegmentAt(Index2(next.i, next.j)))
        return false;
    for (const auto& pair : FACE_PAIRS[side]) {
        const double z = getCornerZ(cell, pair[0]);
        if (!isDef(z) || z != getCornerZ(next, pair[1])) return false;
    }
    return true;
}
