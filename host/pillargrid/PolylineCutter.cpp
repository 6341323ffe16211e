/*
 * Cuts a polyline into per-cell pieces of a pillar grid, working in coordinates relative to the
 * grid's lower limit with a tolerance scaled to the grid. cut checks the input and runs a Cutter.
 * For each segment longer than the tolerance, cutSegment finds candidate columns through a
 * SortPosGrid2 and clips the segment against the tetrahedra of each candidate cell. cellGeometry
 * builds and caches those tetrahedra on first use. Near-equal parameters are snapped together and
 * each part of the segment goes to one cell. run joins stretches of one cell across segments into
 * runs and turns each run into a PolygonInCell.
 */
#include "host/pillargrid/PolylineCutter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "host/geometry/Compass.h"
#include "host/geometry/Window1.h"
#include "host/grid2d/SortPosGrid2.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/simgrid/ISimDomain.h"

namespace polylinecut {

namespace {

// Scaled by the grid's diagonal in run: a diagonal of 1000 gives 1e-7; diagonals under 1e-3 count
// as 1e-3.
constexpr double RELATIVE_TOLERANCE = 1e-10;

// Tetrahedra of a cell, each as (base; b, c, a).
constexpr const auto& TETRAS = Cell3::POINT_TETRAS;
// The two triangles of each cell side (compass::CellSide order) as the tetrahedra split it.
constexpr int SIDE_TRIANGLES[compass::NO_CELL_SIDES][2][3] = {
    {{0, 3, 7}, {0, 7, 4}}, {{1, 2, 6}, {1, 6, 5}}, {{3, 2, 7}, {2, 6, 7}},
    {{0, 1, 4}, {1, 5, 4}}, {{4, 5, 7}, {5, 6, 7}}, {{0, 1, 3}, {1, 2, 3}},
};
// Pairs j- with j+, i+ with i- and above with below, following the PolygonInCell side codes.
constexpr int OPPOSITE_SIDE[compass::NO_CELL_SIDES] = {1, 0, 3, 2, 5, 4};

// Strict order by x, then y, then z; makeFace sorts with it.
bool lexLess(const Vertex3& a, const Vertex3& b) {
    if (a.x != b.x) return a.x < b.x;
    if (a.y != b.y) return a.y < b.y;
    return a.z < b.z;
}

// Half-space of a tetrahedron: normal . (X - origin) >= 0 inside; the normal has unit length.
struct Face {
    // Unit normal pointing into the tetrahedron.
    Vertex3 normal;
    // The smallest of the face triangle's points in lexLess order.
    Vertex3 origin;
};

struct Tetra {
    // A point is inside the tetrahedron when it is inside all four half-spaces.
    Face faces[4];
};

struct CellGeometry {
    Index3 cell;
    bool usable = false;                 // geometry defined and the cell is to be cut
    bool trace = false;                  // active with volume
    Vertex3 corners[Cell3::NO_CORNERS];  // local coordinates
    std::vector<Tetra> tetras;           // the non-degenerate ones
};

// The plane through three points, oriented towards q. The points are ordered by their coordinates first,
// so every cell that has this triangle computes the same plane. False for a degenerate triangle or a q
// closer to the plane than the tolerance.
bool makeFace(Vertex3 a, Vertex3 b, Vertex3 c, const Vertex3& q, double tolerance, Face& face) {
    // Three compare-and-swaps sort a, b, c. Two cells sharing this triangle then form the cross
    // product from the same operands in the same order, getting the same plane and leaving no gap
    // or overlap between them.
    if (lexLess(b, a)) std::swap(a, b);
    if (lexLess(c, b)) std::swap(b, c);
    if (lexLess(b, a)) std::swap(a, b);
    const Vertex3 n = cross(b - a, c - a);
    const double length = std::sqrt(dot(n, n));
    // Rejects a zero, NaN or overflowing normal.
    if (!(length > 0.0) || !std::isfinite(length)) return false;
    Vertex3 unit = n / length;
    const double height = dot(unit, q - a);
    // The negated test also rejects a NaN height. A flat tetrahedron fails here and is left out of
    // its cell.
    if (!(std::fabs(height) > tolerance)) return false;
    // Flipped so that q, the vertex off the face, lies on the positive side.
    if (height < 0.0) unit = Vertex3(-unit.x, -unit.y, -unit.z);
    face = Face{unit, a};
    return true;
}

// The parameter range [lo, hi] of segment a-b inside a tetrahedron; false when it is empty or a point.
bool clipTetra(const Tetra& tetra, const Vertex3& a, const Vertex3& b, double tolerance, double& lo, double& hi) {
    // The range starts as the whole segment and each face can only shrink it.
    lo = 0.0;
    hi = 1.0;
    for (const Face& face : tetra.faces) {
        double fa = dot(face.normal, a - face.origin);
        double fb = dot(face.normal, b - face.origin);
        // Ends within the tolerance of a plane count as on it, so a segment running in a face
        // stays inside that face's half-space.
        if (std::fabs(fa) <= tolerance) fa = 0.0;
        if (std::fabs(fb) <= tolerance) fb = 0.0;
        // Both ends inside or on this face, so the face does not cut the range.
        if (fa >= 0.0 && fb >= 0.0) continue;
        // Both ends outside, or one outside and one on the plane, so nothing of the segment is
        // inside.
        if (fa <= 0.0 && fb <= 0.0) return false;
        // fa / (fa - fb) is the same number for the plane seen from the other side (both signs flipped).
        const double t = fa / (fa - fb);
        if (fa > 0.0)
            hi = std::min(hi, t);
        else
            lo = std::max(lo, t);
        // Strict, so a range that shrinks to a point, as when the segment touches an edge or
        // corner, counts as empty.
        if (!(lo < hi)) return false;
    }
    return true;
}

// Squared distance from p to triangle (a, b, c).
double distance2ToTriangle(const Vertex3& p, const Vertex3& a, const Vertex3& b, const Vertex3& c) {
    // Picks the closest point by the region p projects into: a vertex, an edge or the interior,
    // tested in that order through the dot products d1 .. d6.
    const Vertex3 ab = b - a, ac = c - a, ap = p - a;
    const double d1 = dot(ab, ap), d2 = dot(ac, ap);
    auto d2to = [&](const Vertex3& q) { return dot(p - q, p - q); };
    if (d1 <= 0.0 && d2 <= 0.0) return d2to(a);
    const Vertex3 bp = p - b;
    const double d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0.0 && d4 <= d3) return d2to(b);
    const double vc = d1 * d4 - d3 * d2;
    // p lies beyond edge ab, and the closest point is its projection onto that edge.
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) return d2to(a + ab * (d1 / (d1 - d3)));
    const Vertex3 cp = p - c;
    const double d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0.0 && d5 <= d6) return d2to(c);
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) return d2to(a + ac * (d2 / (d2 - d6)));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0.0 && (d4 - d3) >= 0.0 && (d5 - d6) >= 0.0)
        return d2to(b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6))));
    const double denominator = va + vb + vc;
    // A zero-area triangle has no interior, so the nearest corner stands in.
    if (!(denominator != 0.0)) return std::min({d2to(a), d2to(b), d2to(c)});
    const double v = vb / denominator, w = vc / denominator;
    // Interior case: v and w are the barycentric weights of the projection.
    return d2to(a + ab * v + ac * w);
}

double distance2ToSide(const CellGeometry& geometry, int side, const Vertex3& p) {
    // Each side is measured as the two triangles SIDE_TRIANGLES lists for it, and the nearer one
    // counts.
    double best = UNDEF_DOUBLE;
    for (const auto& triangle : SIDE_TRIANGLES[side])
        best = std::min(best, distance2ToTriangle(p, geometry.corners[triangle[0]], geometry.corners[triangle[1]],
                                                  geometry.corners[triangle[2]]));
    return best;
}

// The side of the cell nearest to p among the allowed ones (the first of equally near sides).
int nearestSide(const CellGeometry& geometry, const Vertex3& p, const bool (&allowed)[compass::NO_CELL_SIDES]) {
    // Strict < keeps the first of equally near sides; NO_SIDE comes back when no side is allowed.
    int best = PolygonInCell::NO_SIDE;
    double bestDistance2 = 0.0;
    for (int side = 0; side < compass::NO_CELL_SIDES; ++side) {
        if (!allowed[side]) continue;
        const double d2 = distance2ToSide(geometry, side, p);
        if (best == PolygonInCell::NO_SIDE || d2 < bestDistance2) {
            best = side;
            bestDistance2 = d2;
        }
    }
    return best;
}

int nearestSide(const CellGeometry& geometry, const Vertex3& p) {
    const bool all[compass::NO_CELL_SIDES] = {true, true, true, true, true, true};
    return nearestSide(geometry, p, all);
}

// The side through which a path leaves `from` into `to` at p: by the index step where it names one side,
// else the nearest of the sides the step allows (a step through an edge or a corner).
int sideTowards(const CellGeometry& from, const Index3& to, const Vertex3& p) {
    const Index3& c = from.cell;
    const int di = to.i - c.i, dj = to.j - c.j, dk = to.k - c.k;
    // dk > 0 leaves through the side below; any other purely vertical step leaves through the side
    // above.
    if (di == 0 && dj == 0) return dk > 0 ? compass::SIDE_BELOW : compass::SIDE_ABOVE;
    // Lateral sides open by sign: dj < 0 gives j-, dj > 0 gives j+, di > 0 gives i+, di < 0 gives
    // i-.
    bool allowed[compass::NO_CELL_SIDES] = {dj<0, dj> 0, di > 0, di < 0, false, false};
    // A single lateral step allows exactly one side, which nearestSide then returns.
    if (std::abs(di) + std::abs(dj) == 1) return nearestSide(from, p, allowed);
    // A step across a column edge may also have gone through the top or bottom first.
    allowed[compass::SIDE_ABOVE] = dk < 0;
    // Example: di 1, dj 1 and dk -1 allow i+, j+ and above; the side nearest the exit point wins.
    allowed[compass::SIDE_BELOW] = dk > 0;
    return nearestSide(from, p, allowed);
}

// A stretch of one segment in one cell, as segment parameters.
struct Stretch {
    int cell = -1;  // linear index
    // column * nk + k; the smaller value wins an interval covered by several cells.
    int64_t priority = 0;
    // Segment parameters, 0 at the segment's first point and 1 at its second.
    double t0 = 0.0;
    double t1 = 0.0;
};

// A piece under construction: from (s0, t0) to (s1, t1), s the segment and t the parameter on it.
struct Run {
    // Linear cell index; (s0, t0) and (s1, t1) may lie on different segments.
    int cell = -1;
    int s0 = 0;
    double t0 = 0.0;
    int s1 = 0;
    double t1 = 0.0;
};

class Cutter {
public:
    Cutter(const PillarGrid2& grid, const std::vector<Vertex3>& points, const Options& options)
        : grid_(grid), points_(points), options_(options), counts_(grid.getCell3Size()) {}

    bool run(std::vector<PolygonInCell>& pieces);

private:
    const CellGeometry& cellGeometry(int linear);
    const std::vector<Window1>& columnDepths(int column);
    void cutSegment(int s, std::vector<Stretch>& out);
    Vertex3 pointAt(int s, double t) const {
        // Exact polyline points at t 0 and 1, so equality tests between pieces and polyline points
        // hold.
        if (t == 0.0) return points_[static_cast<size_t>(s)];
        if (t == 1.0) return points_[static_cast<size_t>(s) + 1];
        const Vertex3& a = points_[static_cast<size_t>(s)];
        return a + (points_[static_cast<size_t>(s) + 1] - a) * t;
    }
    // Relative to the grid's lower limit, which keeps coordinates small for the plane and clip
    // tests.
    Vertex3 local(const Vertex3& p) const { return p - origin_; }
    // Non-negligible segments strictly between segments a and b.
    int realBetween(int a, int b) const { return b - a > 1 ? realBefore_[b] - realBefore_[a + 1] : 0; }
    // Continues a run that ended at the same parameter on the same segment, or one that reached a
    // segment's end when this stretch starts at 0 with only negligible segments between.
    bool joins(const Run& before, int s, double t) const {
        if (before.s1 == s) return before.t1 == t;
        return before.t1 == 1.0 && t == 0.0 && realBetween(before.s1, s) == 0;
    }

    const PillarGrid2& grid_;
    // References to the caller's data; the Cutter lives only inside cut.
    const std::vector<Vertex3>& points_;
    const Options& options_;
    Index3 counts_;
    Vertex3 origin_;
    double tolerance_ = 0.0;
    // The grid's own sort grid, or ownSortGrid_ when the grid has none.
    const SortPosGrid2* sortGrid_ = nullptr;
    std::unique_ptr<SortPosGrid2> ownSortGrid_;
    std::vector<bool> negligible_;
    std::vector<int> realBefore_;  // entry s: non-negligible segments before segment s
    // Keyed by linear cell index. unordered_map keeps element references valid on insertion, so a
    // caller may hold one geometry while asking for another.
    std::unordered_map<int, CellGeometry> cells_;
    // Per-column layer depth ranges, filled on demand.
    std::unordered_map<int, std::vector<Window1>> columns_;
    // Candidate columns of the current segment, reused between segments.
    IntVector candidates_;
};

const CellGeometry& Cutter::cellGeometry(int linear) {
    auto found = cells_.find(linear);
    if (found != cells_.end()) return found->second;
    // Inserted before the checks, so a cell without geometry, or one excluded by activeOnly, is
    // cached as unusable and not tried again.
    CellGeometry& geometry = cells_[linear];
    const Index3 cell = grid_.getGrid3().getCellFromCellIndex(linear);
    geometry.cell = cell;
    Vertex3 corners[Cell3::NO_CORNERS];
    // Undefined corner positions leave the cell unusable, with trace false.
    if (!grid_.findVerticesInCellAt(cell, corners)) return geometry;
    double z[Cell3::NO_CORNERS];
    const bool volume = grid_.hasCellVolume(Index2(cell.i, cell.j), cell.k, cell.k + 1, z, false);
    // The domain's active test takes the place of the grid's; its linear index matches because cut
    // checks the counts.
    const bool active = options_.domain ? options_.domain->isCellActive(linear) : grid_.isCellActive(cell);
    geometry.trace = active && volume;
    // Excluded cells get no tetrahedra, so usable stays false.
    if (options_.activeOnly && !geometry.trace) return geometry;
    for (int c = 0; c < Cell3::NO_CORNERS; ++c) geometry.corners[c] = local(corners[c]);
    // Face f of each tetrahedron lies opposite vertex f and is oriented towards it, so inside all
    // four faces means inside the tetrahedron.
    for (const auto& vertices : TETRAS) {
        Tetra tetra;
        bool ok = true;
        for (int f = 0; f < 4 && ok; ++f) {
            const Vertex3& q = geometry.corners[vertices[f]];
            const Vertex3& a = geometry.corners[vertices[(f + 1) % 4]];
            const Vertex3& b = geometry.corners[vertices[(f + 2) % 4]];
            const Vertex3& c = geometry.corners[vertices[(f + 3) % 4]];
            ok = makeFace(a, b, c, q, tolerance_, tetra.faces[f]);
        }
        // A flat tetrahedron has no volume, so dropping it loses none.
        if (ok) geometry.tetras.push_back(tetra);
    }
    // A cell whose tetrahedra are all flat has nothing to clip against.
    geometry.usable = !geometry.tetras.empty();
    return geometry;
}

const std::vector<Window1>& Cutter::columnDepths(int column) {
    auto found = columns_.find(column);
    if (found != columns_.end()) return found->second;
    std::vector<Window1>& depths = columns_[column];
    // Columns are numbered j * ni + i: with ni 4, column 9 is i 1, j 2.
    const int i = column % counts_.i, j = column / counts_.i;
    depths.resize(static_cast<size_t>(counts_.k));
    for (int k = 0; k < counts_.k; ++k) {
        Window1 range(UNDEF_DOUBLE, -UNDEF_DOUBLE);
        bool defined = true;
        // Takes the cell's corner depths; the first undefined one stops the loop.
        for (int c = 0; c < Cell3::NO_CORNERS && defined; ++c) {
            const double z = grid_.getCornerZ(Index3(i, j, k), c);
            defined = isDef(z);
            range.lo = std::min(range.lo, z);
            range.hi = std::max(range.hi, z);
        }
        // Layers with an undefined corner depth get a default Window1 in place of the range.
        depths[static_cast<size_t>(k)] = defined ? range : Window1();
    }
    return depths;
}

void Cutter::cutSegment(int s, std::vector<Stretch>& out) {
    // Out holds the segment's stretches in increasing parameter order, each interval given to at
    // most one cell, and stays empty when no usable cell is crossed.
    out.clear();
    const Vertex3& pa = points_[static_cast<size_t>(s)];
    const Vertex3& pb = points_[static_cast<size_t>(s) + 1];
    // The segment's plan box, widened by the tolerance so a segment on a column boundary finds the
    // columns on both sides.
    const Window2 box(Vertex2(std::min(pa.x, pb.x) - tolerance_, std::min(pa.y, pb.y) - tolerance_),
                      Vertex2(std::max(pa.x, pb.x) + tolerance_, std::max(pa.y, pb.y) + tolerance_));
    // A failed lookup gives no columns and no stretches.
    if (!sortGrid_->getIndices(box, candidates_)) return;
    const Vertex3 a = local(pa), b = local(pb);
    // Depth window in local z; layers whose corner depths lie wholly outside it are skipped.
    const double zLo = std::min(a.z, b.z) - tolerance_, zHi = std::max(a.z, b.z) + tolerance_;
    const double length = std::sqrt(dot(b - a, b - a));
    // run skips segments no longer than the tolerance, so length is positive here and tTolerance
    // is below 1.
    const double tTolerance = tolerance_ / length;

    std::vector<Stretch> raw;
    std::vector<std::pair<double, double>> ranges;
    for (const int column : candidates_) {
        // Depth pruning is optional; without it every layer of a candidate column is clipped.
        const std::vector<Window1>* depths = options_.useDepthRanges ? &columnDepths(column) : nullptr;
        for (int k = 0; k < counts_.k; ++k) {
            if (depths) {
                const Window1& range = (*depths)[static_cast<size_t>(k)];
                if (!isDef(range.lo) || range.lo - origin_.z > zHi || range.hi - origin_.z < zLo) continue;
            }
            // k * ni * nj + column: with ni 4, nj 3, k 2 and column 9 this is 33.
            const int linear = (counts_.j * k) * counts_.i + column;
            const CellGeometry& geometry = cellGeometry(linear);
            if (!geometry.usable) continue;
            ranges.clear();
            for (const Tetra& tetra : geometry.tetras) {
                double lo, hi;
                if (clipTetra(tetra, a, b, tolerance_, lo, hi)) ranges.emplace_back(lo, hi);
            }
            if (ranges.empty()) continue;
            // The tetrahedra of one cell meet at shared planes: touching ranges join.
            std::sort(ranges.begin(), ranges.end());
            // Example: column 5, layer 3 with nk 10 gives 53. Lower wins, so the smaller column
            // index comes first, then the smaller k.
            const int64_t priority = static_cast<int64_t>(column) * counts_.k + k;
            Stretch current{linear, priority, ranges[0].first, ranges[0].second};
            for (size_t n = 1; n < ranges.size(); ++n) {
                // Ranges that meet within the tolerance, such as tetrahedra touching at a shared
                // plane, join; a real gap starts a second stretch in the same cell.
                if (ranges[n].first <= current.t1 + tTolerance) {
                    current.t1 = std::max(current.t1, ranges[n].second);
                    continue;
                }
                raw.push_back(current);
                current = Stretch{linear, priority, ranges[n].first, ranges[n].second};
            }
            raw.push_back(current);
        }
    }
    if (raw.empty()) return;

    // Parameters closer than the tolerance become one: a crossing seen from two cells, a segment end on a
    // face. Clusters holding 0 or 1 snap there, so pieces meet exactly at polyline points.
    std::vector<double> values{0.0, 1.0};
    // The list holds 0 and 1 as well, so clusters near the segment ends snap onto them.
    for (const Stretch& stretch : raw) {
        values.push_back(stretch.t0);
        values.push_back(stretch.t1);
    }
    std::sort(values.begin(), values.end());
    std::vector<double> snapped(values.size());
    for (size_t start = 0; start < values.size();) {
        size_t end = start + 1;
        while (end < values.size() && values[end] - values[end - 1] <= tTolerance) ++end;
        double representative = values[start];
        // Otherwise the cluster keeps its smallest value; 1 is checked last and wins. Example with
        // tTolerance 1e-9: 0.3 and 0.3 + 5e-10 become 0.3; 1 - 5e-10 becomes 1.
        if (values[start] <= 0.0) representative = 0.0;
        if (values[end - 1] >= 1.0) representative = 1.0;
        for (size_t n = start; n < end; ++n) snapped[n] = representative;
        start = end;
    }
    auto snap = [&](double t) {
        // Every stretch parameter is in values, so lower_bound lands on an equal entry, and equal
        // entries share one representative.
        return snapped[static_cast<size_t>(std::lower_bound(values.begin(), values.end(), t) - values.begin())];
    };
    std::vector<double> breaks;
    for (Stretch& stretch : raw) {
        stretch.t0 = snap(stretch.t0);
        stretch.t1 = snap(stretch.t1);
        // A stretch that collapses to a point after snapping adds no breaks and covers no
        // interval.
        if (stretch.t0 < stretch.t1) {
            breaks.push_back(stretch.t0);
            breaks.push_back(stretch.t1);
        }
    }
    std::sort(breaks.begin(), breaks.end());
    // The distinct sorted breaks split the segment into elementary intervals.
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());

    // Each elementary interval goes to the cell of highest priority that covers it.
    for (size_t n = 0; n + 1 < breaks.size(); ++n) {
        const double lo = breaks[n], hi = breaks[n + 1];
        const Stretch* best = nullptr;
        for (const Stretch& stretch : raw)
            if (stretch.t0 <= lo && stretch.t1 >= hi && (!best || stretch.priority < best->priority)) best = &stretch;
        // No cover: this part of the segment lies in no usable cell and gives nothing.
        if (!best) continue;
        // Touching intervals of the same cell merge, giving one stretch per continuous stay.
        if (!out.empty() && out.back().cell == best->cell && out.back().t1 == lo)
            out.back().t1 = hi;
        else
            out.push_back(Stretch{best->cell, best->priority, lo, hi});
    }
}

bool Cutter::run(std::vector<PolygonInCell>& pieces) {
    const Window3 limit = grid_.getLimit();
    // A grid without a defined limit or with an empty axis gives no pieces but still succeeds.
    if (!allDef(limit.lo) || !allDef(limit.hi) || counts_.i < 1 || counts_.j < 1 || counts_.k < 1) return true;
    origin_ = limit.lo;
    const Vertex3 extent = limit.hi - limit.lo;
    tolerance_ = RELATIVE_TOLERANCE * std::max(std::sqrt(dot(extent, extent)), 1e-3);

    sortGrid_ = grid_.getSortGrid();
    if (!sortGrid_) {
        // Without the grid's own sort grid, one for this cut from the column boxes.
        std::vector<Window2> boxes(static_cast<size_t>(counts_.i) * static_cast<size_t>(counts_.j));
        for (int j = 0; j < counts_.j; ++j)
            for (int i = 0; i < counts_.i; ++i) {
                // Stored at j * ni + i, the column numbering cutSegment uses.
                const Window3 box = grid_.getLimitForCell(Index2(i, j), false);
                boxes[static_cast<size_t>(j) * counts_.i + i] =
                    Window2(Vertex2(box.lo.x, box.lo.y), Vertex2(box.hi.x, box.hi.y));
            }
        ownSortGrid_ = std::make_unique<SortPosGrid2>();
        // A sort grid that cannot be built also ends with success and no pieces.
        if (!ownSortGrid_->build(boxes)) return true;
        sortGrid_ = ownSortGrid_.get();
    }

    const int segments = static_cast<int>(points_.size()) - 1;
    negligible_.assign(static_cast<size_t>(segments), false);
    realBefore_.assign(static_cast<size_t>(segments) + 1, 0);
    for (int s = 0; s < segments; ++s) {
        const Vertex3 e = points_[static_cast<size_t>(s) + 1] - points_[static_cast<size_t>(s)];
        // Lengths not above the tolerance, NaN included, mark a segment negligible; it is never
        // cut and does not break joins.
        negligible_[static_cast<size_t>(s)] = !(std::sqrt(dot(e, e)) > tolerance_);
        // Prefix count: realBefore_[s] is the number of non-negligible segments among 0 .. s - 1.
        realBefore_[static_cast<size_t>(s) + 1] = realBefore_[static_cast<size_t>(s)] + (negligible_[s] ? 0 : 1);
    }

    std::vector<Run> runs;
    std::vector<Stretch> stretches;
    for (int s = 0; s < segments; ++s) {
        if (negligible_[static_cast<size_t>(s)]) continue;
        cutSegment(s, stretches);
        for (const Stretch& stretch : stretches) {
            // Same cell and continuing, so the last run is extended; otherwise a new run starts,
            // and a cell passed twice gives two runs.
            if (!runs.empty() && runs.back().cell == stretch.cell && joins(runs.back(), s, stretch.t0)) {
                runs.back().s1 = s;
                runs.back().t1 = stretch.t1;
                continue;
            }
            runs.push_back(Run{stretch.cell, s, stretch.t0, s, stretch.t1});
        }
    }

    const int lastPoint = static_cast<int>(points_.size()) - 1;
    // One piece per run, in polyline order, replacing anything held before.
    pieces.assign(runs.size(), PolygonInCell());
    for (size_t r = 0; r < runs.size(); ++r) {
        const Run& run = runs[r];
        // Every run's cell was already built in cutSegment, so this is a cache lookup.
        const CellGeometry& geometry = cellGeometry(run.cell);
        PolygonInCell& piece = pieces[r];
        piece.setCell(geometry.cell);
        piece.setTrace(geometry.trace);
        // The run starts at point 0, or after only negligible leading segments, so the polyline
        // starts in this cell and entry point and side stay undefined.
        const bool startsInside = run.t0 == 0.0 && realBefore_[static_cast<size_t>(run.s0)] == 0;
        const bool endsInside =
            run.t1 == 1.0 && realBefore_[static_cast<size_t>(segments)] - realBefore_[static_cast<size_t>(run.s1)] == 1;
        const bool joinsBefore = r > 0 && joins(runs[r - 1], run.s0, run.t0);
        const bool joinsAfter = r + 1 < runs.size() && joins(run, runs[r + 1].s0, runs[r + 1].t0);

        if (startsInside) {
            piece.setFirstPoint(0);
        } else {
            // The point is shared with the piece before when they meet.
            piece.setEntryPoint(joinsBefore ? pieces[r - 1].getExitPoint() : pointAt(run.s0, run.t0));
            // The opposite of the previous exit side names the same face from this cell;
            // nearestSide is used only after a gap.
            piece.setEntryFace(joinsBefore ? OPPOSITE_SIDE[pieces[r - 1].getExitFace()]
                                           : nearestSide(geometry, local(piece.getEntryPoint())));
            piece.setFirstPoint(run.s0 + 1);
        }
        if (endsInside) {
            piece.setLastPoint(lastPoint);
        } else {
            // Later copied as the next piece's entry point, so the two are bit-identical.
            piece.setExitPoint(pointAt(run.s1, run.t1));
            const Vertex3 exit = local(piece.getExitPoint());
            // When the next run follows on, the side comes from the index step to its cell;
            // otherwise it is the side nearest the exit point.
            piece.setExitFace(joinsAfter ? sideTowards(geometry, cellGeometry(runs[r + 1].cell).cell, exit)
                                         : nearestSide(geometry, exit));
            // An exit at t 1 is polyline point s1 + 1 itself, and it counts as inside.
            piece.setLastPoint(run.t1 == 1.0 ? run.s1 + 1 : run.s1);
        }
        // Example: a run inside segment 3 from t 0.2 to 0.7 gets first 4 and last 3; no polyline
        // point lies in the piece, so both become UNDEF_INT.
        if (piece.getFirstPoint() > piece.getLastPoint()) {
            piece.setFirstPoint(UNDEF_INT);
            piece.setLastPoint(UNDEF_INT);
        }
    }
    return true;
}

}  // namespace

bool cut(const PillarGrid2& grid, const std::vector<Vertex3>& points, const Options& options,
         std::vector<PolygonInCell>& pieces) {
    // Cleared up front, so every failing input returns no pieces.
    pieces.clear();
    if (points.size() < 2 || !std::all_of(points.begin(), points.end(), allDef)) return false;
    // The domain's active test is asked by the grid's linear index, so the counts must match.
    if (options.domain && !(options.domain->getCellCounts() == grid.getCell3Size())) return false;
    Cutter cutter(grid, points, options);
    return cutter.run(pieces);
}

}  // namespace polylinecut
