// The well cutter: polylines cut into the cells of pillar grids, far from the origin. Every piece is
// checked against the polyline (entry and exit on the path, first and last point naming the segments that
// hold them), consecutive pieces against each other, and the whole cut against a brute-force location of
// points sampled along the path.
#include "host/pillargrid/PolygonInCells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "host/geometry/Compass.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/pillargrid/PolylineCutter.h"
#include "host/simgrid/ISimDomain.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/fixtures/WellFixtures.h"

namespace {

// Every box grid below is built at this origin, and the fault-crossing test checks an exit x
// against this origin plus 300, so at() coordinates and grid coordinates must share it.
const Vertex3 kOrigin = fixtures::faultedWellGrid::kOrigin;
// Multiplied by the expected length before use, so for a 500 m path the summed pieces may differ
// by up to 5e-7 m.
constexpr double kLengthTol = 1e-9;  // relative
// Used for entry and exit points lying on their path segment, and as the slack when checking that
// piece spans follow each other along the path.
constexpr double kPointTol = 1e-6;   // absolute, in metres

double dist(const Vertex3& a, const Vertex3& b) {
    const Vertex3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// A point counts as set only when all three coordinates pass isDef; pieces that start or end
// inside a cell carry an entry or exit point that fails this.
bool defined(const Vertex3& p) { return isDef(p.x) && isDef(p.y) && isDef(p.z); }

// Distance from p to segment a-b.
double distToSegment(const Vertex3& p, const Vertex3& a, const Vertex3& b) {
    // t is the parameter of p's projection onto the line through a and b, clamped to the segment.
    // For a=(0,0,0), b=(10,0,0), p=(15,3,0), t=1.5 is clamped to 1, and the distance to b is
    // sqrt(25+9)≈5.83.
    const Vertex3 e = b - a, d = p - a;
    const double l2 = e.x * e.x + e.y * e.y + e.z * e.z;
    // A segment of zero length, such as a repeated station, gives l2=0; t is then 0 and the result
    // is the distance to a.
    double t = l2 > 0.0 ? (d.x * e.x + d.y * e.y + d.z * e.z) / l2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return dist(p, a + e * t);
}

// ok holds makePolygonInCell's result. The path is kept beside the pieces because their first and
// last point numbers index into it.
struct Cut {
    bool ok = false;
    shared::Ptr<PolygonInCells> cells;
    std::vector<Vertex3> path;
};

// Each call builds a new PolygonInCells and polyline from the points, so cuts never share state.
// activeOnly is passed straight to the cut.
Cut cutPath(const PillarGrid2* grid, const std::vector<Vertex3>& path, bool activeOnly = true) {
    Cut cut;
    cut.cells = PolygonInCells::create();
    cut.path = path;
    auto polyline = fixtures::makePolyline(path);
    cut.ok = cut.cells->makePolygonInCell(grid, polyline.get(), activeOnly);
    return cut;
}

// The entry (exit) of a piece, the path's first (last) point when the piece starts (ends) inside.
Vertex3 entryOf(const Cut& cut, const PolygonInCell& piece) {
    return defined(piece.getEntryPoint()) ? piece.getEntryPoint() : cut.path.front();
}
Vertex3 exitOf(const Cut& cut, const PolygonInCell& piece) {
    return defined(piece.getExitPoint()) ? piece.getExitPoint() : cut.path.back();
}

// Length of a piece along the path, walked from the entry over its first .. last points to the exit.
double pieceLength(const Cut& cut, const PolygonInCell& piece) {
    // Example: entry on segment 0–1, first=1, last=2, exit on segment 2–3. The length is
    // |entry-p1| + |p1-p2| + |p2-exit|.
    const Vertex3 entry = entryOf(cut, piece), exit = exitOf(cut, piece);
    // A piece that holds no path point lies on one segment, so the straight distance between its
    // ends is its length.
    if (piece.getFirstPoint() == UNDEF_INT) return dist(entry, exit);
    const auto& p = cut.path;
    double length = dist(entry, p[static_cast<size_t>(piece.getFirstPoint())]);
    for (int v = piece.getFirstPoint(); v < piece.getLastPoint(); ++v)
        length += dist(p[static_cast<size_t>(v)], p[static_cast<size_t>(v) + 1]);
    return length + dist(p[static_cast<size_t>(piece.getLastPoint())], exit);
}

// This total is compared with the fixture's length of the path inside the grid, so a gap or
// overlap between pieces shows up as a length error.
double totalLength(const Cut& cut) {
    double length = 0.0;
    for (int n = 0; n < cut.cells->getSize(); ++n) length += pieceLength(cut, *cut.cells->getAt(n));
    return length;
}

// Per piece: the entry lies on the segment ending at the first point and the exit on the segment starting
// at the last point; a piece without points lies on one segment; starts and ends inside go with side 6.
void checkPieces(const Cut& cut) {
    const auto& p = cut.path;
    // This is the index of the path's last point. A piece that ends inside a cell must name it as
    // its last point.
    const int last = static_cast<int>(p.size()) - 1;
    for (int n = 0; n < cut.cells->getSize(); ++n) {
        SCOPED_TRACE(::testing::Message() << "piece " << n);
        const PolygonInCell& piece = *cut.cells->getAt(n);
        const int first = piece.getFirstPoint(), lastPoint = piece.getLastPoint();
        // First and last point are set together or not at all.
        EXPECT_EQ(first == UNDEF_INT, lastPoint == UNDEF_INT);
        // An entry point exists exactly when an entry side is named; NO_SIDE goes with starting
        // inside a cell.
        EXPECT_EQ(defined(piece.getEntryPoint()), piece.getEntryFace() != PolygonInCell::NO_SIDE);
        EXPECT_EQ(defined(piece.getExitPoint()), piece.getExitFace() != PolygonInCell::NO_SIDE);
        // A fresh cut leaves every piece unvisited, with no value set and the value at
        // UNDEF_FLOAT.
        EXPECT_FALSE(piece.isVisited());
        EXPECT_FALSE(piece.isValueSet());
        EXPECT_EQ(piece.getValue(), UNDEF_FLOAT);
        // A touch of zero length must never produce a piece.
        EXPECT_GT(pieceLength(cut, piece), 0.0);
        if (!defined(piece.getEntryPoint())) { EXPECT_EQ(first, 0); }
        if (!defined(piece.getExitPoint())) { EXPECT_EQ(lastPoint, last); }
        if (first == UNDEF_INT) continue;
        ASSERT_LE(first, lastPoint);
        if (defined(piece.getEntryPoint())) {
            // The entry lies on the segment before the first point, so first must be at least 1.
            // The ASSERT ends the whole check before p[first - 1] could be read out of range.
            ASSERT_GE(first, 1);
            EXPECT_LT(distToSegment(piece.getEntryPoint(), p[first - 1], p[first]), kPointTol);
        }
        if (defined(piece.getExitPoint())) {
            // Likewise, the exit lies on the segment after the last point, so lastPoint + 1 must
            // still be a path index.
            ASSERT_LT(lastPoint, last);
            EXPECT_LT(distToSegment(piece.getExitPoint(), p[lastPoint], p[lastPoint + 1]), kPointTol);
        }
    }
}

// Consecutive pieces that meet share the point exactly, with opposite sides, and are each other's
// neighbours; pieces that do not meet are not.
void checkChain(const Cut& cut) {
    const PolygonInCells& cells = *cut.cells;
    if (cells.getSize() > 0) {
        // The chain has open ends: the first piece has no previous neighbour and the last has no
        // next.
        EXPECT_EQ(cells.getPrevNeighbour(cells.getAt(0)), nullptr);
        EXPECT_EQ(cells.getNextNeighbour(cells.getAt(cells.getSize() - 1)), nullptr);
    }
    for (int n = 0; n + 1 < cells.getSize(); ++n) {
        SCOPED_TRACE(::testing::Message() << "pieces " << n << ", " << n + 1);
        const PolygonInCell& a = *cells.getAt(n);
        const PolygonInCell& b = *cells.getAt(n + 1);
        // Meeting is tested by exact equality of the exit and entry points, not within a
        // tolerance. The cutter must therefore hand both pieces the same point.
        const bool meet = defined(a.getExitPoint()) && a.getExitPoint() == b.getEntryPoint();
        // If two meeting pieces named the same cell, one stretch in one cell would have been split
        // in two.
        if (meet) { EXPECT_NE(a.getCell(), b.getCell()) << "a stretch in one cell is one piece"; }
        EXPECT_EQ(cells.getNextNeighbour(&a), meet ? &b : nullptr);
        EXPECT_EQ(cells.getPrevNeighbour(&b), meet ? &a : nullptr);
        if (!meet) {
            // Pieces that do not meet must leave a gap of positive length along the path, for
            // example across a skipped inactive cell.
            EXPECT_GT(dist(exitOf(cut, a), entryOf(cut, b)), 0.0);
            continue;
        }
        // Sides come in pairs whose numbers differ only in the lowest bit. An exit through side 4
        // must be entered through side 5 in the next cell, and 1 pairs with 0.
        const int exit = a.getExitFace(), entry = b.getEntryFace();
        ASSERT_GE(exit, 0);
        ASSERT_LT(exit, 6);
        EXPECT_EQ(entry, exit ^ 1) << "sides " << exit << " and " << entry;
    }
}

// ---- brute-force location: the six tetrahedra of every cell, by barycentric coordinates ----

constexpr int kTetras[6][4] = {{4, 7, 0, 1}, {3, 1, 0, 7}, {3, 2, 1, 7}, {5, 7, 4, 1}, {7, 5, 6, 1}, {7, 6, 2, 1}};

// Cramer's rule solves p = base + l1·u + l2·v + l3·w. The point is inside when each l is at least
// margin and their sum is at most 1 - margin. A positive margin demands a point clearly inside; a
// negative one also accepts points just outside. Example with base at 0 and unit axes:
// p=(0.2,0.3,0.1) gives l=(0.2,0.3,0.1), sum 0.6, so it is inside.
bool inTetra(const Vertex3& p, const Vertex3& base, const Vertex3& b, const Vertex3& c, const Vertex3& a,
             double margin) {
    const Vertex3 u = b - base, v = c - base, w = a - base, q = p - base;
    auto det = [](const Vertex3& x, const Vertex3& y, const Vertex3& z) {
        return x.x * (y.y * z.z - y.z * z.y) - y.x * (x.y * z.z - x.z * z.y) + z.x * (x.y * y.z - x.z * y.y);
    };
    const double d = det(u, v, w);
    // A flat tetrahedron, as in a pinched layer, holds nothing. Returning here also avoids
    // dividing by a near-zero determinant.
    if (std::fabs(d) < 1e-12) return false;
    const double l1 = det(q, v, w) / d, l2 = det(u, q, w) / d, l3 = det(u, v, q) / d;
    return l1 >= margin && l2 >= margin && l3 >= margin && l1 + l2 + l3 <= 1.0 - margin;
}

// Every cell is scanned, so each sample costs one pass over the grid. Inactive cells are skipped
// when activeOnly is set, as are cells whose corners findVerticesInCellAt does not give. A cell is
// listed once even if several of its tetrahedra hold the point.
std::vector<Index3> cellsAt(const PillarGrid2& grid, const Vertex3& p, double margin, bool activeOnly) {
    std::vector<Index3> found;
    const Index3 n = grid.getCell3Size();
    for (int k = 0; k < n.k; ++k)
        for (int j = 0; j < n.j; ++j)
            for (int i = 0; i < n.i; ++i) {
                const Index3 cell(i, j, k);
                if (activeOnly && !grid.isCellActive(cell)) continue;
                Vertex3 c[8];
                if (!grid.findVerticesInCellAt(cell, c)) continue;
                for (const auto& t : kTetras)
                    if (inTetra(p, c[t[0]], c[t[1]], c[t[2]], c[t[3]], margin)) {
                        found.push_back(cell);
                        break;
                    }
            }
    return found;
}

// Arc-length position of a point on the path.
double positionOf(const Cut& cut, const Vertex3& p) {
    // The result is the arc length to the start of the nearest segment plus the distance from that
    // start to p; ties go to the earlier segment. Example: path (0,0,0)-(10,0,0)-(10,10,0) and
    // p=(10,4,0). Segment 0 is 4 away and segment 1 is 0 away, so the result is 10+4=14.
    double best = 1e300, at = 0.0, walked = 0.0;
    for (size_t s = 0; s + 1 < cut.path.size(); ++s) {
        const Vertex3 &a = cut.path[s], &b = cut.path[s + 1];
        const double d = distToSegment(p, a, b);
        if (d < best) {
            best = d;
            at = walked + dist(a, p);
        }
        walked += dist(a, b);
    }
    return at;
}

// Samples along the path: where one cell holds the point clearly, the piece over that position is in
// that cell; where no cell holds it, no piece covers it.
void checkAgainstBruteForce(const PillarGrid2& grid, const Cut& cut, bool activeOnly, int samples) {
    struct Span {
        double u0, u1;
        Index3 cell;
    };
    std::vector<Span> spans;
    double total = 0.0;
    // This is the full path length, including parts outside the grid, so sample positions cover
    // the whole path.
    for (size_t s = 0; s + 1 < cut.path.size(); ++s) total += dist(cut.path[s], cut.path[s + 1]);
    for (int n = 0; n < cut.cells->getSize(); ++n) {
        const PolygonInCell& piece = *cut.cells->getAt(n);
        // A piece without an entry starts at 0 and one without an exit ends at the path's total
        // length, matching entryOf and exitOf.
        const double u0 = defined(piece.getEntryPoint()) ? positionOf(cut, piece.getEntryPoint()) : 0.0;
        const double u1 = defined(piece.getExitPoint()) ? positionOf(cut, piece.getExitPoint()) : total;
        if (!spans.empty()) { EXPECT_LE(spans.back().u1, u0 + kPointTol) << "pieces in path order, not overlapping"; }
        spans.push_back(Span{u0, u1, piece.getCell()});
    }
    int located = 0;
    for (int m = 0; m < samples; ++m) {
        // Example: total 1000 and 400 samples give u = 2.5·(m+0.37), so the first sample sits at
        // 0.925. The offset keeps samples off u=0 and off exact multiples of total/samples.
        const double u = total * (m + 0.37) / samples;
        // The point at u.
        double walked = 0.0;
        Vertex3 p;
        for (size_t s = 0; s + 1 < cut.path.size(); ++s) {
            const double l = dist(cut.path[s], cut.path[s + 1]);
            // The last segment also takes any u beyond the summed lengths, so p is always set from
            // a segment.
            if (u <= walked + l || s + 2 == cut.path.size()) {
                p = cut.path[s] + (cut.path[s + 1] - cut.path[s]) * ((u - walked) / l);
                break;
            }
            walked += l;
        }
        const Span* over = nullptr;
        bool nearBoundary = false;
        for (const Span& span : spans) {
            // When spans share an end, the later span wins for a u on that end; such samples are
            // skipped just below anyway.
            if (u >= span.u0 && u <= span.u1) over = &span;
            // Within 1e-5 of any piece boundary the owning cell is ambiguous, so the sample is not
            // judged.
            if (std::fabs(u - span.u0) < 1e-5 || std::fabs(u - span.u1) < 1e-5) nearBoundary = true;
        }
        if (nearBoundary) continue;
        // Two margins sort the samples. A point that no cell holds even loosely must lie under no
        // piece. A point held clearly by exactly one cell must lie under a piece of that cell.
        // Points on faces, or held by several cells, are not judged.
        const auto clear = cellsAt(grid, p, 1e-7, activeOnly);
        const auto loose = cellsAt(grid, p, -1e-7, activeOnly);
        SCOPED_TRACE(::testing::Message() << "sample at " << u << " of " << total);
        if (loose.empty()) {
            EXPECT_EQ(over, nullptr) << "a piece covers a point outside the cells";
        } else if (clear.size() == 1) {
            ASSERT_NE(over, nullptr) << "no piece covers a point of cell " << clear[0].i << "," << clear[0].j << ","
                                     << clear[0].k;
            EXPECT_EQ(over->cell, clear[0]);
            ++located;
        }
    }
    // At least one sample must have been judged, so the check cannot pass without testing
    // anything.
    EXPECT_GT(located, 0);
}

// ---- fixtures ----

namespace wellGrid = fixtures::faultedWellGrid;
const Index3 kCells = wellGrid::kCells;
const Vertex3 kSize = wellGrid::kSize;

shared::Ptr<PillarGrid2> faultedGrid() { return wellGrid::makeGrid(); }

// Forwards to the fixture's at(), the same one the fixture paths are built with.
Vertex3 at(double x, double y, double z) { return wellGrid::at(x, y, z); }

// ---- the cut ----

TEST(PolygonInCells, VerticalWellStepsDownItsColumn) {
    // A box grid without the fault, with layers 10 m thick, judging by the expected entry points.
    auto grid = fixtures::makeBoxGrid(kCells, kSize, kOrigin);
    const Cut cut = cutPath(grid.get(), {at(250.0, 130.0, 20.0), at(250.0, 130.0, -60.0)});
    ASSERT_TRUE(cut.ok);
    // The path reaches above and below the grid, so only the grid's four layers in column (2,1)
    // give pieces. Each is entered from above and left below at 10 m steps.
    ASSERT_EQ(cut.cells->getSize(), 4);
    for (int k = 0; k < 4; ++k) {
        const PolygonInCell& piece = *cut.cells->getAt(k);
        EXPECT_EQ(piece.getCell(), Index3(2, 1, k));
        EXPECT_EQ(piece.getEntryFace(), compass::SIDE_ABOVE);
        EXPECT_EQ(piece.getExitFace(), compass::SIDE_BELOW);
        EXPECT_EQ(piece.getEntryPoint(), at(250.0, 130.0, -10.0 * k));
        EXPECT_EQ(piece.getExitPoint(), at(250.0, 130.0, -10.0 * (k + 1)));
        // Both path points lie outside the grid, so no piece holds a path point.
        EXPECT_EQ(piece.getFirstPoint(), UNDEF_INT);
        // isTrace holds for cells cut as active; the inactive-cell test shows it false for an
        // inactive cell cut with activeOnly off.
        EXPECT_TRUE(piece.isTrace());
    }
    checkPieces(cut);
    checkChain(cut);
}

TEST(PolygonInCells, DeviatedPathSumsToItsLengthInsideTheFaultedGrid) {
    auto grid = faultedGrid();
    const std::vector<Vertex3> path = wellGrid::deviatedPath();
    const Cut cut = cutPath(grid.get(), path);
    ASSERT_TRUE(cut.ok);
    // More than five pieces shows the deviated path really crosses several cells, rather than only
    // matching in length.
    ASSERT_GT(cut.cells->getSize(), 5);
    const double expected = wellGrid::lengthInside(path);
    EXPECT_NEAR(totalLength(cut), expected, kLengthTol * expected);
    checkPieces(cut);
    checkChain(cut);
    // 1500 samples along the path are located by brute force in active cells and compared with the
    // pieces.
    checkAgainstBruteForce(*grid, cut, true, 1500);
}

TEST(PolygonInCells, CrossingTheFaultStepsAcrossTheThrow) {
    auto grid = faultedGrid();
    // Layer 2 (z -20 .. -30) west of the fault meets layer 0 (z -15 .. -25) of the dropped block.
    const Cut cut = cutPath(grid.get(), {at(250.0, 100.0, -23.0), at(350.0, 100.0, -23.0)});
    ASSERT_TRUE(cut.ok);
    ASSERT_EQ(cut.cells->getSize(), 2);
    const PolygonInCell& west = *cut.cells->getAt(0);
    const PolygonInCell& east = *cut.cells->getAt(1);
    EXPECT_EQ(west.getCell(), Index3(2, 1, 2));
    EXPECT_EQ(east.getCell(), Index3(3, 1, 0));
    EXPECT_EQ(west.getExitFace(), compass::SIDE_I_PLUS);
    EXPECT_EQ(east.getEntryFace(), compass::SIDE_I_MINUS);
    EXPECT_EQ(west.getExitPoint(), east.getEntryPoint());
    // The meeting point lies on the fault, 300 m east of the origin.
    EXPECT_NEAR(west.getExitPoint().x, kOrigin.x + 300.0, kPointTol);
    EXPECT_EQ(cut.cells->getNextNeighbour(&west), &east);
    checkPieces(cut);
    checkChain(cut);
}

TEST(PolygonInCells, PathStartingAndEndingInsideCells) {
    auto grid = faultedGrid();
    const std::vector<Vertex3> path = wellGrid::pathStartingAndEndingInside();
    const Cut cut = cutPath(grid.get(), path);
    ASSERT_TRUE(cut.ok);
    // The path starts in cell (0,0,0) and ends inside another cell, crossing at least one cell
    // between.
    ASSERT_GE(cut.cells->getSize(), 3);
    const PolygonInCell& first = *cut.cells->getAt(0);
    const PolygonInCell& last = *cut.cells->getAt(cut.cells->getSize() - 1);
    EXPECT_EQ(first.getCell(), Index3(0, 0, 0));
    EXPECT_FALSE(defined(first.getEntryPoint()));
    EXPECT_EQ(first.getEntryFace(), PolygonInCell::NO_SIDE);
    // With no entry, the piece begins at path point 0; likewise the last piece ends at point 2,
    // the path's last.
    EXPECT_EQ(first.getFirstPoint(), 0);
    EXPECT_FALSE(defined(last.getExitPoint()));
    EXPECT_EQ(last.getExitFace(), PolygonInCell::NO_SIDE);
    EXPECT_EQ(last.getLastPoint(), 2);
    const double expected = wellGrid::lengthInside(path);
    EXPECT_NEAR(totalLength(cut), expected, kLengthTol * expected);
    checkPieces(cut);
    checkChain(cut);
}

TEST(PolygonInCells, InactiveCellSkippedOrCutWithoutTraceFlag) {
    fixtures::GridSpec spec;
    spec.cells = kCells;
    spec.cellSize = kSize;
    spec.origin = kOrigin;
    // The one inactive cell sits in the middle of row j=1, layer 1, straight on the path at depth
    // -15.
    spec.inactive = {Index3(2, 1, 1)};
    auto grid = fixtures::makeGrid(spec);
    const std::vector<Vertex3> path = {at(50.0, 120.0, -15.0), at(450.0, 120.0, -15.0)};

    const Cut active = cutPath(grid.get(), path, true);
    ASSERT_TRUE(active.ok);
    // With activeOnly, the inactive cell (2,1,1) gives no piece, leaving the four cells around it.
    ASSERT_EQ(active.cells->getSize(), 4);
    std::vector<Index3> cells;
    for (int n = 0; n < active.cells->getSize(); ++n) {
        cells.push_back(active.cells->getAt(n)->getCell());
        EXPECT_TRUE(active.cells->getAt(n)->isTrace());
    }
    EXPECT_EQ(cells, (std::vector<Index3>{{0, 1, 1}, {1, 1, 1}, {3, 1, 1}, {4, 1, 1}}));
    // The pieces around the gap do not meet.
    EXPECT_EQ(active.cells->getNextNeighbour(active.cells->getAt(1)), nullptr);
    EXPECT_EQ(active.cells->getPrevNeighbour(active.cells->getAt(2)), nullptr);
    EXPECT_EQ(active.cells->getAt(1)->getExitFace(), compass::SIDE_I_PLUS);
    EXPECT_EQ(active.cells->getAt(2)->getEntryFace(), compass::SIDE_I_MINUS);
    checkPieces(active);
    checkChain(active);

    const Cut all = cutPath(grid.get(), path, false);
    ASSERT_TRUE(all.ok);
    // With all cells, the inactive cell gets the middle piece and is the only one whose isTrace is
    // false.
    ASSERT_EQ(all.cells->getSize(), 5);
    for (int n = 0; n < 5; ++n) {
        EXPECT_EQ(all.cells->getAt(n)->getCell(), Index3(n, 1, 1));
        EXPECT_EQ(all.cells->getAt(n)->isTrace(), n != 2);
    }
    checkPieces(all);
    checkChain(all);
}

TEST(PolygonInCells, CellPassedTwiceGivesTwoPieces) {
    auto grid = fixtures::makeBoxGrid(kCells, kSize, kOrigin);
    // Down through (1, 1, 0) into (1, 1, 1), along into (2, 1, 1), back up, and down again into (1, 1, 1).
    const std::vector<Vertex3> path = {at(150.0, 120.0, 5.0),  at(150.0, 120.0, -15.0), at(250.0, 120.0, -15.0),
                                       at(250.0, 120.0, -5.0), at(150.0, 120.0, -5.0),  at(130.0, 120.0, -18.0)};
    const Cut cut = cutPath(grid.get(), path);
    ASSERT_TRUE(cut.ok);
    int passes = 0;
    // A cell crossed twice gives two separate pieces, not one merged piece.
    for (int n = 0; n < cut.cells->getSize(); ++n) passes += cut.cells->getAt(n)->getCell() == Index3(1, 1, 1);
    EXPECT_EQ(passes, 2);
    checkPieces(cut);
    checkChain(cut);
    // 800 samples along this looping path are checked by brute force.
    checkAgainstBruteForce(*grid, cut, true, 800);
}

// A stretch that runs on a face shared by two cells goes to one of them: the first candidate column, then
// the smaller k. Along a pillar, four columns share the stretch.
TEST(PolygonInCells, StretchOnASharedFaceGoesToOneCell) {
    auto grid = fixtures::makeBoxGrid(kCells, kSize, kOrigin);
    struct Case {
        std::vector<Vertex3> path;
        std::vector<Index3> cells;
    };
    // Each case pairs a path lying on cell boundaries with the cells expected to own it, in order.
    const std::vector<Case> cases = {
        // On the face between columns 1 and 2 (x = 200), down through layers 0 and 1.
        {{at(200.0, 100.0, 5.0), at(200.0, 100.0, -20.0)}, {{1, 1, 0}, {1, 1, 1}}},
        // On the face between layers 0 and 1 (z = -10), along I.
        {{at(50.0, 100.0, -10.0), at(150.0, 100.0, -10.0)}, {{0, 1, 0}, {1, 1, 0}}},
        // Along the pillar (x = 200, y = 160) shared by four columns.
        {{at(200.0, 160.0, -2.0), at(200.0, 160.0, -8.0)}, {{1, 1, 0}}},
        // Along the edge between layers 0, 1 of columns (1, 1) and (2, 1).
        {{at(200.0, 100.0, -10.0), at(200.0, 140.0, -10.0)}, {{1, 1, 0}}},
    };
    for (const Case& c : cases) {
        const Cut cut = cutPath(grid.get(), c.path);
        ASSERT_TRUE(cut.ok);
        std::vector<Index3> cells;
        for (int n = 0; n < cut.cells->getSize(); ++n) cells.push_back(cut.cells->getAt(n)->getCell());
        EXPECT_EQ(cells, c.cells);
        // Paths that start above the grid top lose the 5 m above it. Case one runs from z 5 to
        // -20: 25 - 5 = 20 m inside. The pillar case runs from -2 to -8, all inside: 6 m.
        const double length = dist(c.path.front(), c.path.back()) - (c.path.front().z > kOrigin.z ? 5.0 : 0.0);
        EXPECT_NEAR(totalLength(cut), length, 1e-9 * length);
        checkPieces(cut);
        checkChain(cut);
    }
}

// On the fault plane both blocks' faces hold the path: the western column (the first candidate) takes it
// while it has cells there, the dropped block below them.
TEST(PolygonInCells, PathDownTheFaultPlane) {
    auto grid = faultedGrid();
    const std::vector<Vertex3> path = {at(300.0, 100.0, 5.0), at(300.0, 100.0, -50.0)};
    const Cut cut = cutPath(grid.get(), path);
    ASSERT_TRUE(cut.ok);
    std::vector<Index3> cells;
    for (int n = 0; n < cut.cells->getSize(); ++n) cells.push_back(cut.cells->getAt(n)->getCell());
    // The western column keeps layers 0 to 3, down to z -40; the dropped block's layers 2 and 3
    // take the rest.
    EXPECT_EQ(cells, (std::vector<Index3>{{2, 1, 0}, {2, 1, 1}, {2, 1, 2}, {2, 1, 3}, {3, 1, 2}, {3, 1, 3}}));
    // The path runs from z 5 to -50; 5 m lie above the grid, leaving 50 m.
    EXPECT_NEAR(totalLength(cut), 50.0, 1e-9 * 50.0);
    checkPieces(cut);
    checkChain(cut);
}

// A pinched layer has no volume: the path steps from the layer above it straight into the layer below.
TEST(PolygonInCells, PinchedLayerIsSteppedOver) {
    fixtures::GridSpec spec;
    spec.cells = kCells;
    spec.cellSize = kSize;
    spec.origin = kOrigin;
    // The second layer has zero thickness.
    spec.layerThickness = {10.0, 0.0, 10.0, 10.0};
    auto grid = fixtures::makeGrid(spec);
    // The pinched cell must be stepped over whether or not inactive cells are cut.
    for (bool activeOnly : {true, false}) {
        const Cut cut = cutPath(grid.get(), {at(150.0, 100.0, 5.0), at(150.0, 100.0, -25.0)}, activeOnly);
        ASSERT_TRUE(cut.ok);
        // Three pieces: layers 0, 2 and 3. Piece 0 meets piece 1 across the pinched layer, below
        // to above.
        ASSERT_EQ(cut.cells->getSize(), 3);
        EXPECT_EQ(cut.cells->getAt(0)->getCell(), Index3(1, 1, 0));
        EXPECT_EQ(cut.cells->getAt(1)->getCell(), Index3(1, 1, 2));
        EXPECT_EQ(cut.cells->getNextNeighbour(cut.cells->getAt(0)), cut.cells->getAt(1));
        EXPECT_EQ(cut.cells->getAt(0)->getExitFace(), compass::SIDE_BELOW);
        EXPECT_EQ(cut.cells->getAt(1)->getEntryFace(), compass::SIDE_ABOVE);
        // The path runs from z 5 to -25; the 25 m below the top are all covered, with nothing in
        // the pinched layer.
        EXPECT_NEAR(totalLength(cut), 25.0, 1e-9 * 25.0);
        checkPieces(cut);
        checkChain(cut);
    }
}

// Touches of zero length give no piece: a path through a pillar goes diagonally from one column to the
// opposite one, and a path touching a cell's corner or edge from outside gives nothing there.
TEST(PolygonInCells, ZeroLengthTouchesGiveNoPiece) {
    auto grid = fixtures::makeBoxGrid(kCells, kSize, kOrigin);
    // The path passes through the pillar at (200,160) at its midpoint. It goes from column (1,1)
    // straight into (2,2), with no piece in (1,2) or (2,1).
    const Cut diagonal = cutPath(grid.get(), {at(150.0, 120.0, -5.0), at(250.0, 200.0, -5.0)});
    ASSERT_TRUE(diagonal.ok);
    ASSERT_EQ(diagonal.cells->getSize(), 2);
    EXPECT_EQ(diagonal.cells->getAt(0)->getCell(), Index3(1, 1, 0));
    EXPECT_EQ(diagonal.cells->getAt(1)->getCell(), Index3(2, 2, 0));
    checkPieces(diagonal);
    checkChain(diagonal);

    // From outside, touching the grid's top corner at (0, 0) and going away again.
    const Cut corner = cutPath(grid.get(), {at(-50.0, 30.0, 10.0), at(0.0, 0.0, 0.0), at(-30.0, -60.0, 20.0)});
    ASSERT_TRUE(corner.ok);
    EXPECT_EQ(corner.cells->getSize(), 0);
    // Along the grid's top edge from outside the top face.
    const Cut edge = cutPath(grid.get(), {at(50.0, -20.0, 20.0), at(50.0, 0.0, 0.0), at(50.0, 0.0, 0.0 + 15.0)});
    ASSERT_TRUE(edge.ok);
    EXPECT_EQ(edge.cells->getSize(), 0);
}

// Path points on cell faces: the pieces still meet at the point, and the first and last point keep naming
// the segments that hold the entry and exit.
TEST(PolygonInCells, PathPointsOnFacesAndEdges) {
    auto grid = faultedGrid();
    const std::vector<Vertex3> path = {at(100.0, 40.0, 0.0),    at(200.0, 80.0, -10.0),  at(200.0, 80.0, -20.0),
                                       at(300.0, 120.0, -30.0), at(300.0, 120.0, -30.0), at(400.0, 160.0, -40.0),
                                       at(500.0, 200.0, -60.0)};
    const Cut cut = cutPath(grid.get(), path);
    ASSERT_TRUE(cut.ok);
    const double expected = wellGrid::lengthInside(path);
    EXPECT_NEAR(totalLength(cut), expected, kLengthTol * expected);
    checkPieces(cut);
    checkChain(cut);
    checkAgainstBruteForce(*grid, cut, true, 800);
}

TEST(PolygonInCells, BadInputFailsAndAMissIsNoFailure) {
    auto grid = fixtures::makeBoxGrid(kCells, kSize, kOrigin);
    // Each call fails: a single point, no points, a default-constructed vertex among the points, a
    // null grid, and a null polyline.
    EXPECT_FALSE(cutPath(grid.get(), {at(10.0, 10.0, -5.0)}).ok);
    EXPECT_FALSE(cutPath(grid.get(), {}).ok);
    EXPECT_FALSE(cutPath(grid.get(), {at(10.0, 10.0, -5.0), Vertex3(), at(20.0, 10.0, -5.0)}).ok);
    EXPECT_FALSE(cutPath(nullptr, {at(10.0, 10.0, -5.0), at(20.0, 10.0, -5.0)}).ok);
    auto cells = PolygonInCells::create();
    EXPECT_FALSE(cells->makePolygonInCell(grid.get(), nullptr, true));

    // A path that misses the grid still succeeds, with no pieces.
    const Cut miss = cutPath(grid.get(), {at(-100.0, -100.0, -5.0), at(-100.0, 900.0, -5.0), at(900.0, 900.0, 50.0)});
    EXPECT_TRUE(miss.ok);
    EXPECT_EQ(miss.cells->getSize(), 0);
    // This path descends to z 0.5 and never drops below the grid top, so it gives no piece.
    const Cut above = cutPath(grid.get(), {at(100.0, 100.0, 50.0), at(300.0, 100.0, 0.5)});
    EXPECT_TRUE(above.ok);
    EXPECT_EQ(above.cells->getSize(), 0);
}

// A zero-length segment (a repeated station) between two cells keeps the pieces meeting.
TEST(PolygonInCells, RepeatedPointsKeepPiecesTogether) {
    auto grid = fixtures::makeBoxGrid(kCells, kSize, kOrigin);
    // Three copies of the station at x 100 sit exactly on the face between columns 0 and 1.
    const Cut cut = cutPath(grid.get(), {at(50.0, 40.0, -5.0), at(100.0, 40.0, -5.0), at(100.0, 40.0, -5.0),
                                         at(100.0, 40.0, -5.0), at(180.0, 40.0, -5.0)});
    ASSERT_TRUE(cut.ok);
    ASSERT_EQ(cut.cells->getSize(), 2);
    EXPECT_EQ(cut.cells->getNextNeighbour(cut.cells->getAt(0)), cut.cells->getAt(1));
    // The path runs from x 50 to 180 inside the grid: 130 m.
    EXPECT_NEAR(totalLength(cut), 130.0, 1e-9);
    checkPieces(cut);
    checkChain(cut);
}

// Random deviated paths through rotated, dipping, tilted and faulted grids, checked against the
// brute-force location of points sampled along them, with all cells and with active cells only.
struct RandomCase {
    const char* name;
    fixtures::GridSpec spec;
};

using fixtures::PrintTo;

class PolygonInCellsRandom : public ::testing::TestWithParam<RandomCase> {};

TEST_P(PolygonInCellsRandom, PiecesMatchBruteForceLocation) {
    const RandomCase& param = GetParam();
    auto grid = fixtures::makeGrid(param.spec);
    const Window3 box = grid->getLimit();
    // A fixed seed makes every run draw the same paths.
    std::mt19937 random(20261212);
    // Paths are drawn from the grid's bounding box widened by 50 m sideways and 5 m up and down,
    // so they start, end and pass both inside and outside the cells.
    std::uniform_real_distribution<double> ux(box.lo.x - 50.0, box.hi.x + 50.0), uy(box.lo.y - 50.0, box.hi.y + 50.0),
        uz(box.lo.z - 5.0, box.hi.z + 5.0);
    for (int well = 0; well < 8; ++well) {
        std::vector<Vertex3> path;
        // Wells get 2 to 6 points in turn.
        const int points = 2 + well % 5;
        for (int n = 0; n < points; ++n) path.emplace_back(ux(random), uy(random), uz(random));
        // Each path is cut with active cells only and with all cells, and the brute force is run
        // the same way each time.
        for (bool activeOnly : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "well " << well << (activeOnly ? " active" : " all"));
            const Cut cut = cutPath(grid.get(), path, activeOnly);
            ASSERT_TRUE(cut.ok);
            checkPieces(cut);
            checkChain(cut);
            checkAgainstBruteForce(*grid, cut, activeOnly, 400);
        }
    }
}

// Every random grid has 5x4x6 cells of 90x70x6 m, placed at large coordinates far from the origin.
fixtures::GridSpec randomSpec(double rotation, double dipI, Vertex2 tilt, int faultI, double faultThrow,
                              std::vector<Index3> inactive) {
    fixtures::GridSpec spec;
    spec.cells = Index3(5, 4, 6);
    spec.cellSize = Vertex3(90.0, 70.0, 6.0);
    spec.origin = Vertex3(1e6, 2e6, -1500.0);
    spec.rotation = rotation;
    spec.dipI = dipI;
    spec.tilt = tilt;
    spec.faultI = faultI;
    spec.faultThrow = faultThrow;
    spec.inactive = std::move(inactive);
    return spec;
}

// Test names come from each case's name. Grids without a fault pass faultI -1 and a throw of 0.
INSTANTIATE_TEST_SUITE_P(
    Grids, PolygonInCellsRandom,
    ::testing::Values(RandomCase{"Box", randomSpec(0.0, 0.0, Vertex2(0.0, 0.0), -1, 0.0, {})},
                      RandomCase{"RotatedDipping", randomSpec(33.0, -0.05, Vertex2(0.0, 0.0), -1, 0.0, {})},
                      RandomCase{"Tilted", randomSpec(-20.0, 0.02, Vertex2(0.3, -0.2), -1, 0.0, {})},
                      RandomCase{"Faulted", randomSpec(10.0, 0.0, Vertex2(0.0, 0.0), 2, 8.5, {{1, 1, 2}, {3, 2, 4}})},
                      RandomCase{"FaultedTilted", randomSpec(0.0, -0.03, Vertex2(0.1, 0.1), 3, 13.0, {{3, 0, 0}})},
                      RandomCase{"Wedge", [] {
                                     auto spec = randomSpec(45.0, 0.0, Vertex2(0.0, 0.0), -1, 0.0, {});
                                     // The wedge grid also has two layers of zero thickness.
                                     spec.wedge = 0.25;
                                     spec.layerThickness = {6.0, 0.0, 6.0, 3.0, 0.0, 9.0};
                                     return spec;
                                 }()}),
    [](const ::testing::TestParamInfo<RandomCase>& info) { return std::string(info.param.name); });

// ---- the domain form ----

class TestDomain : public Qmk::Trov::SimGrid::ISimDomain {
public:
    // counts are given as cell counts; inactive lists linear cell indexes. A cell is active unless
    // its index is listed, so duplicates in the list do no harm.
    TestDomain(Index3 counts, std::vector<int> inactive) : counts_(counts), inactive_(std::move(inactive)) {}
    Index3 getCellCounts() const override { return counts_; }
    bool isCellActive(int cellIndex) const override {
        return std::find(inactive_.begin(), inactive_.end(), cellIndex) == inactive_.end();
    }

private:
    Index3 counts_;
    std::vector<int> inactive_;
};

TEST(PolygonInCells, DomainFormTakesTheDomainsActiveTest) {
    auto grid = fixtures::makeBoxGrid(kCells, kSize, kOrigin);
    auto polyline = fixtures::makePolyline({at(50.0, 120.0, -15.0), at(450.0, 120.0, -15.0)});
    // The grid's own linear index is used, so the domain marks cell (2,1,1) inactive while the
    // grid itself has every cell active.
    const int inactive = grid->getCellIndex(Index3(2, 1, 1));
    const TestDomain domain(kCells, {inactive});
    auto cells = PolygonInCells::create();
    // With activeOnly, the domain's active test decides: the domain's inactive cell is left out
    // even though the grid counts it active.
    ASSERT_TRUE(cells->makePolygonInCell(domain, polyline.get(), true, grid.get()));
    ASSERT_EQ(cells->getSize(), 4);
    EXPECT_EQ(cells->getAt(2)->getCell(), Index3(3, 1, 1));
    // Cutting again on the same object replaces the previous pieces: five now, with the domain's
    // inactive cell not a trace.
    ASSERT_TRUE(cells->makePolygonInCell(domain, polyline.get(), false, grid.get()));
    ASSERT_EQ(cells->getSize(), 5);
    EXPECT_FALSE(cells->getAt(2)->isTrace());
    EXPECT_TRUE(cells->getAt(3)->isTrace());

    const TestDomain other(Index3(6, 5, 3), {});
    // A domain whose counts differ from the grid's is refused, and the object is left empty after
    // its earlier five pieces.
    EXPECT_FALSE(cells->makePolygonInCell(other, polyline.get(), true, grid.get()));
    EXPECT_EQ(cells->getSize(), 0);
    // A null grid also fails for the domain form.
    EXPECT_FALSE(cells->makePolygonInCell(domain, polyline.get(), true, nullptr));
}

// ---- the object ----

TEST(PolygonInCells, CopiesTagsUserDataAndVisitedFlags) {
    auto grid = fixtures::makeBoxGrid(kCells, kSize, kOrigin);
    auto polyline = fixtures::makePolyline({at(50.0, 120.0, -15.0), at(250.0, 120.0, -15.0)});
    auto cells = PolygonInCells::create();
    ASSERT_TRUE(cells->makePolygonInCell(grid.get(), polyline.get(), true));
    ASSERT_EQ(cells->getSize(), 3);
    // Indexes outside 0 .. size-1 give nullptr.
    EXPECT_EQ(cells->getAt(3), nullptr);
    EXPECT_EQ(cells->getAt(-1), nullptr);
    const UniqueTag tag(7, 9);
    cells->setSubjectTag(tag);
    auto log = fixtures::makeLog({{1.0, 2.0f}});
    cells->setUserData(log.get());
    // The user data gains a reference: the local pointer and cells give a count of 2.
    EXPECT_EQ(log->getRefCount(), 2);
    cells->getAt(1)->setVisited(true);

    // The copy keeps the subject tag, the same user-data pointer and each piece's visited flag.
    shared::Ptr<PolygonInCells> copy = PolygonInCells::duplicate(cells.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getSubjectTag(), tag);
    EXPECT_EQ(copy->getUserData(), log.get());
    EXPECT_TRUE(copy->getAt(1)->isVisited());
    // A piece of another object has no neighbours here.
    EXPECT_EQ(cells->getNextNeighbour(copy->getAt(0)), nullptr);
    // Clearing the copy's flags leaves the original's flags as they were, so each object owns its
    // pieces.
    copy->setNotVisited();
    EXPECT_FALSE(copy->getAt(1)->isVisited());
    EXPECT_TRUE(cells->getAt(1)->isVisited());
    copy.reset();
    cells.reset();
    // Once both objects are released the count is back to 1, so neither keeps a reference to the
    // log.
    EXPECT_EQ(log->getRefCount(), 1);
}

// The plain method (every layer of a candidate column clipped) gives the same pieces as the depth-range
// filter.
TEST(PolygonInCells, DepthRangeFilterChangesNothing) {
    auto grid = faultedGrid();
    // The path starts outside the faulted grid and crosses it diagonally.
    const std::vector<Vertex3> path = {at(-40.0, 20.0, 10.0), at(130.0, 60.0, -12.0), at(480.0, 290.0, -47.0),
                                       at(650.0, 395.0, -70.0)};
    std::vector<PolygonInCell> filtered, plain;
    polylinecut::Options options;
    // With options as constructed, the cut goes to filtered; turning useDepthRanges off gives the
    // plain cut.
    ASSERT_TRUE(polylinecut::cut(*grid, path, options, filtered));
    options.useDepthRanges = false;
    ASSERT_TRUE(polylinecut::cut(*grid, path, options, plain));
    ASSERT_EQ(filtered.size(), plain.size());
    for (size_t n = 0; n < plain.size(); ++n) {
        // Cells and points must match exactly, not within a tolerance.
        EXPECT_EQ(filtered[n].getCell(), plain[n].getCell());
        EXPECT_EQ(filtered[n].getEntryPoint(), plain[n].getEntryPoint());
        EXPECT_EQ(filtered[n].getExitPoint(), plain[n].getExitPoint());
    }
}

}  // namespace
