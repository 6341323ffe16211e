/*
 * Checks the intersection engine's volumes against exact numbers and against the host's
 * Cell3::getIntersectionVolume, at unit scale and at map coordinates far from the origin. Box
 * cases and degenerate cells are run for every pair of decomposition flags and in both argument
 * orders; further tests cover cell orientation, pool exhaustion and recovery, the single-plane cut
 * rules reached through the probe, random cuts, random cell pairs and the partition of a cell by a
 * grid. Most computations go through one function-local static engine, as in a scale-up run, so
 * state left over from one computation would surface in a later one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>
#include <string>

#include "celloria/upscaling/NewIntersectionAlg.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/upscaling/IntersectionTestSupport.h"

namespace {

using fixtures::makeBoxCell;
using Probe = NewIntersectionAlgProbe;

// Both are applied as absolute tolerances after multiplying by the volume's scale, so at map
// coordinates 1e-9 * 125000 allows 1.25e-4.
constexpr double kUnitTol = 1e-12;  // relative, at unit scale
constexpr double kMapTol = 1e-9;    // relative, at map coordinates

// Map coordinates: scaled by 50 and moved far from the origin.
const Vertex3 kMapOrigin(4.5e5, 6.7e6, -2500.0);
constexpr double kMapScale = 50.0;

// Scales about the origin, then shifts, so every volume grows by 50^3 = 125000 while the
// coordinates reach millions.
Vertex3 toMap(const Vertex3& p) { return kMapOrigin + p * kMapScale; }

Cell3 toMap(const Cell3& cell) {
    Vertex3 corners[Cell3::NO_CORNERS];
    for (int c = 0; c < Cell3::NO_CORNERS; ++c) corners[c] = toMap(cell.getCorner(c));
    // Keeps the decomposition flag, so the mapped cell splits along the same diagonals as the
    // original.
    return Cell3(corners, cell.getDecompositionFlag());
}

// Top and bottom faces swapped: every tetrahedron negative.
Cell3 mirrored(const Cell3& cell) {
    Vertex3 corners[Cell3::NO_CORNERS];
    // Corner c of the bottom face and corner c + 4 of the top face change places; the order around
    // each face stays the same.
    for (int c = 0; c < 4; ++c) {
        corners[c] = cell.getCorner(c + 4);
        corners[c + 4] = cell.getCorner(c);
    }
    return Cell3(corners, cell.getDecompositionFlag());
}

// One engine serves every computation of the tests, as one serves a whole scale-up run.
NewIntersectionAlg& sharedEngine() {
    // Built once on first use and reused by every later call in this test program.
    static NewIntersectionAlg engine(512, 512, true);
    return engine;
}

double fullTetras(const Cell3& a, const Cell3& b) {
    NewIntersectionAlg& engine = sharedEngine();
    // The counters are written by the engine and not checked here.
    int maxTetras = -1, maxVertices = -1;
    return engine.getIntersectionVolumeFullTetras(a, b, maxTetras, maxVertices);
}

double averageSides(const Cell3& a, const Cell3& b) {
    NewIntersectionAlg& engine = sharedEngine();
    int maxTetras = -1, maxVertices = -1;
    return engine.getIntersectionVolumeAverageSideCutting(a, b, maxTetras, maxVertices);
}

// ---- shared volumes of boxes: the engine and the host's fallback agree with the exact numbers ----

struct BoxCase {
    const char* name;
    Vertex3 aLo, aHi, bLo, bHi;
    double expected;
};

using fixtures::PrintTo;

class BoxIntersectionTest : public ::testing::TestWithParam<BoxCase> {};

// Each of the four flag pairs gives a different tetrahedral split of the two boxes; the volume
// must depend neither on the split nor on the argument order, and at map coordinates it must scale
// by exactly 125000.
TEST_P(BoxIntersectionTest, FullTetrasAndHostGiveTheExactVolumeForEveryFlagAndScale) {
    const BoxCase& c = GetParam();
    for (bool flagA : {true, false})
        for (bool flagB : {true, false}) {
            SCOPED_TRACE(testing::Message() << "flags " << flagA << flagB);
            const Cell3 a = makeBoxCell(c.aLo, c.aHi, flagA), b = makeBoxCell(c.bLo, c.bHi, flagB);
            const double scale = kMapScale * kMapScale * kMapScale;
            EXPECT_NEAR(fullTetras(a, b), c.expected, kUnitTol);
            EXPECT_NEAR(fullTetras(b, a), c.expected, kUnitTol);
            EXPECT_NEAR(Cell3::getIntersectionVolume(a, b), c.expected, kUnitTol);
            EXPECT_NEAR(Cell3::getIntersectionVolume(b, a), c.expected, kUnitTol);
            EXPECT_NEAR(fullTetras(toMap(a), toMap(b)), c.expected * scale, kMapTol * scale);
            EXPECT_NEAR(Cell3::getIntersectionVolume(toMap(a), toMap(b)), c.expected * scale, kMapTol * scale);
        }
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, BoxIntersectionTest,
    ::testing::Values(
        BoxCase{"SameCube", {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, 1.0},
        BoxCase{"CubeShiftedHalf", {0, 0, 0}, {1, 1, 1}, {0.5, 0, 0}, {1.5, 1, 1}, 0.5},
        BoxCase{"BoxInsideCube", {0, 0, 0}, {1, 1, 1}, {0.2, 0.2, 0.2}, {0.7, 0.6, 0.9}, 0.14},
        BoxCase{"CubeShiftedTwo", {0, 0, 0}, {1, 1, 1}, {2, 0, 0}, {3, 1, 1}, 0.0},
        BoxCase{"OverlappingBoxes", {0.1, 0.3, 0.2}, {1.3, 0.9, 1.7}, {0.3, 0.1, 0.05}, {1.0, 1.2, 1.1}, 0.378}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

// ---- cells with flat tetrahedra or no volume at all against boxes, in both orders ----

struct DegenerateCellCase {
    const char* name;
    Vertex3 bottom[4], top[4];
    Vertex3 boxLo, boxHi;
    double expected;  // the shared volume, by hand
};

// Lets gtest print a failing case by its name.
void PrintTo(const DegenerateCellCase& c, std::ostream* os) { *os << c.name; }

class DegenerateCellIntersectionTest : public ::testing::TestWithParam<DegenerateCellCase> {};

// Each case runs under 4 flag pairs at 2 scales; the host must be exactly symmetric in its
// arguments, and both engines, one ignoring and one keeping negative tetrahedra, must match the
// hand-worked volume in either order.
TEST_P(DegenerateCellIntersectionTest, HostAndEngineGiveTheSharedVolumeInBothOrders) {
    const DegenerateCellCase& c = GetParam();
    // A local engine with false as its third argument keeps negative tetrahedra, set against the
    // shared engine, which ignores them.
    NewIntersectionAlg keepingNegative(512, 512, false);
    auto engines = [&](const Cell3& a, const Cell3& b, double& ignoring, double& keeping) {
        int maxTetras, maxVertices;
        ignoring = fullTetras(a, b);
        keeping = keepingNegative.getIntersectionVolumeFullTetras(a, b, maxTetras, maxVertices);
    };
    for (bool flagCell : {true, false})
        for (bool flagBox : {true, false})
            for (bool map : {false, true}) {
                SCOPED_TRACE(testing::Message() << "flags " << flagCell << flagBox << (map ? " map" : " unit"));
                Vertex3 corners[Cell3::NO_CORNERS];
                std::copy(c.bottom, c.bottom + 4, corners);
                std::copy(c.top, c.top + 4, corners + 4);
                Cell3 cell(corners, flagCell), box = makeBoxCell(c.boxLo, c.boxHi, flagBox);
                if (map) {
                    cell = toMap(cell);
                    box = toMap(box);
                }
                const double scale = map ? kMapScale * kMapScale * kMapScale : 1.0;
                const double expected = c.expected * scale, tolerance = (map ? kMapTol : kUnitTol) * scale;
                // The host's result with the box first serves as the reference: the swapped call
                // must return the same number bit for bit.
                const double host = Cell3::getIntersectionVolume(box, cell);
                EXPECT_NEAR(host, expected, tolerance);
                EXPECT_EQ(Cell3::getIntersectionVolume(cell, box), host);
                double ignoring, keeping;
                engines(box, cell, ignoring, keeping);
                EXPECT_NEAR(ignoring, expected, tolerance) << "engine (box, cell)";
                EXPECT_NEAR(keeping, expected, tolerance) << "engine (box, cell), negative tetrahedra kept";
                engines(cell, box, ignoring, keeping);
                EXPECT_NEAR(ignoring, expected, tolerance) << "engine (cell, box)";
                EXPECT_NEAR(keeping, expected, tolerance) << "engine (cell, box), negative tetrahedra kept";
            }
}

// Corners in Cell3's order: the bottom face (0..3) at (i-, j-), (i-, j+), (i+, j+), (i+, j-), the top face
// (4..7) above it.
INSTANTIATE_TEST_SUITE_P(
    Cells, DegenerateCellIntersectionTest,
    ::testing::Values(
        DegenerateCellCase{"all corners one point",
                           {{.5, .5, .5}, {.5, .5, .5}, {.5, .5, .5}, {.5, .5, .5}},
                           {{.5, .5, .5}, {.5, .5, .5}, {.5, .5, .5}, {.5, .5, .5}},
                           {0, 0, 0},
                           {1, 1, 1},
                           0.0},
        DegenerateCellCase{"all corners on one vertical line",
                           {{.5, .5, .2}, {.5, .5, .25}, {.5, .5, .3}, {.5, .5, .2}},
                           {{.5, .5, .8}, {.5, .5, .7}, {.5, .5, .9}, {.5, .5, .8}},
                           {0, 0, 0},
                           {1, 1, 1},
                           0.0},
        // A sheared cell laid into the plane x + y + z = 1.5: no two corners alike, every tetrahedron flat.
        DegenerateCellCase{"all corners on one inclined plane",
                           {{.2, .2, 1.1}, {.2, .7, .6}, {.7, .7, .1}, {.7, .2, .6}},
                           {{.45, .45, .6}, {.45, .95, .1}, {.95, .95, -.4}, {.95, .45, .1}},
                           {0, 0, -1},
                           {1, 1, 2},
                           0.0},
        // Corner c + 4 on corner c over a warped face: the central tetrahedron of either split keeps the
        // warp's volume (1/30), which is none of the cell's.
        DegenerateCellCase{"zero thickness over a warped face",
                           {{0, 0, .5}, {0, 1, .6}, {1, 1, .5}, {1, 0, .6}},
                           {{0, 0, .5}, {0, 1, .6}, {1, 1, .5}, {1, 0, .6}},
                           {0, 0, 0},
                           {1, 1, 1},
                           0.0},
        // The two pillars of each I row coincide: a warped vertical sheet.
        DegenerateCellCase{"I edges of zero length",
                           {{.5, 0, .2}, {.5, 1, .3}, {.5, 1, .3}, {.5, 0, .2}},
                           {{.6, 0, .8}, {.4, 1, .9}, {.4, 1, .9}, {.6, 0, .8}},
                           {0, 0, 0},
                           {1, 1, 1},
                           0.0},
        // The i- pillars coincide and pinch at one point: a pyramid over the unit square at x = 1, apex at
        // x = 0, of volume 1/3; from x = 0.5 on, its sections x^2 leave 7/24.
        DegenerateCellCase{"two coincident pillars pinched there",
                           {{0, .5, .5}, {0, .5, .5}, {1, 1, 0}, {1, 0, 0}},
                           {{0, .5, .5}, {0, .5, .5}, {1, 1, 1}, {1, 0, 1}},
                           {0, 0, 0},
                           {1, 1, 1},
                           1.0 / 3.0},
        DegenerateCellCase{"two coincident pillars pinched there, box from the middle",
                           {{0, .5, .5}, {0, .5, .5}, {1, 1, 0}, {1, 0, 0}},
                           {{0, .5, .5}, {0, .5, .5}, {1, 1, 1}, {1, 0, 1}},
                           {.5, 0, 0},
                           {1.5, 1, 1},
                           7.0 / 24.0},
        // Over the unit square, bottom z = 0, top z = x + y: the pillar edge at (0, 0) has no length. Volume 1;
        // below z = 1 the box keeps 1 - 1/6.
        DegenerateCellCase{"one pillar edge of zero length",
                           {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}},
                           {{0, 0, 0}, {0, 1, 1}, {1, 1, 2}, {1, 0, 1}},
                           {0, 0, 0},
                           {1, 1, 1},
                           5.0 / 6.0},
        DegenerateCellCase{"one pillar edge of zero length, box around it",
                           {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}},
                           {{0, 0, 0}, {0, 1, 1}, {1, 1, 2}, {1, 0, 1}},
                           {-1, -1, -1},
                           {2, 2, 3},
                           1.0}),
    fixtures::CaseName());

// The corners list the upper face first, counter-clockwise seen from above, whereas Cell3 lists
// the bottom face clockwise; both the face order and the turning sense change, the two cancel, and
// every tetrahedron must come out positive for either flag.
TEST(NewIntersectionAlgTest, CubeWithUpperFaceFirstCounterClockwiseIsPositiveAndSharesItsVolume) {
    // Corners 0..3 the upper face counter-clockwise seen from above, 4..7 the lower face below them.
    const Vertex3 corners[8] = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (bool flag : {true, false}) {
        const Cell3 cube(corners, flag);
        EXPECT_NEAR(cube.getVolume(), 1.0, kUnitTol);
        for (int t = 0; t < Cell3::NO_TETRAS; ++t) {
            const int* v = cube.getTetra(t);
            EXPECT_GT(Cell3::getTetraVolume(corners[v[0]], corners[v[1]], corners[v[2]], corners[v[3]]), 0.0);
        }
        EXPECT_NEAR(fullTetras(cube, cube), 1.0, kUnitTol);
        // The reference box uses the other decomposition flag, yet the two must still share the
        // whole unit volume.
        EXPECT_NEAR(fullTetras(cube, makeBoxCell({0, 0, 0}, {1, 1, 1}, !flag)), 1.0, kUnitTol);
    }
}

// Swapping the faces makes the cell's volume -1; with negative tetrahedra ignored, the shared
// engine must give exactly 0 in both orders and for both methods.
TEST(NewIntersectionAlgTest, MirroredCellSharesNothingWhenNegativeTetrasAreIgnored) {
    const Cell3 cube = makeBoxCell({0, 0, 0}, {1, 1, 1}, true);
    const Cell3 flipped = mirrored(cube);
    ASSERT_NEAR(flipped.getVolume(), -1.0, kUnitTol);
    EXPECT_EQ(fullTetras(flipped, cube), 0.0);
    EXPECT_EQ(fullTetras(cube, flipped), 0.0);
    EXPECT_EQ(averageSides(cube, flipped), 0.0);
}

// Average-side cutting must reproduce the exact box volumes for every flag pair, including 0.14 *
// 125000 = 17500 at map coordinates.
TEST(NewIntersectionAlgTest, AverageSideCuttingKeepsTheInsideOfTheFirstCell) {
    const Cell3 box = makeBoxCell({0.2, 0.2, 0.2}, {0.7, 0.6, 0.9}, true);
    for (bool flagA : {true, false})
        for (bool flagB : {true, false}) {
            SCOPED_TRACE(testing::Message() << "flags " << flagA << flagB);
            const Cell3 a = makeBoxCell({0, 0, 0}, {1, 1, 1}, flagA);
            EXPECT_NEAR(averageSides(a, makeBoxCell({0, 0, 0}, {1, 1, 1}, flagB)), 1.0, kUnitTol);
            EXPECT_NEAR(averageSides(a, makeBoxCell({0.5, 0, 0}, {1.5, 1, 1}, flagB)), 0.5, kUnitTol);
            EXPECT_NEAR(averageSides(a, box), 0.14, kUnitTol);
            EXPECT_NEAR(averageSides(toMap(a), toMap(box)), 0.14 * 125000.0, kMapTol * 125000.0);
        }
}

// ---- pools ----

TEST(NewIntersectionAlgTest, ExhaustedVertexPoolThrowsWithCountersAndTheEngineStaysUsable) {
    // Six vertex slots, two of them list heads, leave room for just the four corners of the first
    // tetrahedron, so the first edge vertex of a cut runs out; the counters must read 1 and 4 even
    // though the call threw.
    NewIntersectionAlg engine(512, 6, true);
    const Cell3 cube = makeBoxCell({0, 0, 0}, {1, 1, 1}, true), shifted = makeBoxCell({0.5, 0, 0}, {1.5, 1, 1}, true);
    int maxTetras = -1, maxVertices = -1;
    try {
        engine.getIntersectionVolumeFullTetras(cube, shifted, maxTetras, maxVertices);
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "The pool has run out.");
        EXPECT_NE(dynamic_cast<const NewIntersectionAlg::PoolExhaustedException*>(&e), nullptr);
    }
    EXPECT_EQ(maxTetras, 1);
    EXPECT_EQ(maxVertices, 4);
    // The failed computation must leave no recorded edge behind.
    EXPECT_TRUE(Probe::edgeTableIsZero(engine));

    // A tetrahedron inside a larger one needs no split: its own volume.
    const Vertex3 small[4] = {{0.1, 0.1, 0.1}, {0.3, 0.1, 0.1}, {0.1, 0.3, 0.1}, {0.1, 0.1, 0.3}};
    const Vertex3 large[4] = {{0, 0, 0}, {0, 2, 0}, {2, 0, 0}, {0, 0, 2}};
    ASSERT_GT(Probe::getVolume(large), 0.0);
    // Right after the failure the same engine must return the inner tetrahedron's own volume,
    // 0.2^3 / 6 ≈ 0.001333.
    EXPECT_NEAR(Probe::tetraIntersection(engine, small, large), Probe::getVolume(small), kUnitTol);
}

TEST(NewIntersectionAlgTest, SplitThatRunsOutOfTetrahedraLeavesTheEdgeTableClean) {
    // Four tetrahedron slots, two of them list heads, leave two for tetrahedra, and the starting
    // tetrahedron takes one.
    NewIntersectionAlg engine(4, 512, true);
    Probe::initialisePools(engine);
    const Vertex3 tetra[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Probe::makeTetra(engine, tetra);
    // One vertex outside: the edge vertices are made, then the three pieces do not fit two slots.
    EXPECT_THROW(Probe::cut(engine, Vertex3(0.5, 0, 0), Vertex3(1, 0, 0)), NewIntersectionAlg::PoolExhaustedException);
    // The three edge vertices, on the edges from (1,0,0) to the other corners, are made before the
    // throw; the count stays at 3 while the edge table must be back to zero.
    EXPECT_EQ(Probe::noEdgeVertices(engine), 3);
    EXPECT_TRUE(Probe::edgeTableIsZero(engine));
    // The next computation starts clean.
    const Vertex3 large[4] = {{-1, -1, -1}, {-1, 5, -1}, {5, -1, -1}, {-1, -1, 5}};
    ASSERT_GT(Probe::getVolume(large), 0.0);
    // large contains the unit tetrahedron, so the expected result is its own volume, 1/6.
    EXPECT_NEAR(Probe::tetraIntersection(engine, tetra, large), Probe::getVolume(tetra), kUnitTol);
}

TEST(NewIntersectionAlgTest, PoolSizesThatCannotWorkAreRefused) {
    // Each pair must be refused with std::invalid_argument: sizes of 1, 0 and negative sizes, and
    // large ones; 46341 is the first size whose square, the length of the edge table the probe
    // scans, exceeds 2^31 - 1.
    for (auto sizes : {std::pair{1, 512}, std::pair{512, 1}, std::pair{0, 0}, std::pair{-4, 512}, std::pair{512, 46341},
                       std::pair{512, 1 << 30}, std::pair{1 << 30, 512}}) {
        SCOPED_TRACE(testing::Message() << sizes.first << ", " << sizes.second);
        EXPECT_THROW(NewIntersectionAlg(sizes.first, sizes.second, true), std::invalid_argument);
    }
    // A pool of 2 holds only its list heads and runs out at once.
    const Cell3 cube = makeBoxCell({0, 0, 0}, {1, 1, 1}, true);
    int maxTetras, maxVertices;
    NewIntersectionAlg noTetras(2, 512, true), noVertices(512, 2, true);
    EXPECT_THROW(noTetras.getIntersectionVolumeFullTetras(cube, cube, maxTetras, maxVertices), std::exception);
    // The counters are filled even when the call throws: with no tetrahedron slot, the first
    // cell's four vertices were already taken; with no vertex slot, none were.
    EXPECT_EQ(maxVertices, 4);
    EXPECT_THROW(noVertices.getIntersectionVolumeAverageSideCutting(cube, cube, maxTetras, maxVertices),
                 std::exception);
    EXPECT_EQ(maxVertices, 0);
}

// ---- cut rules ----

TEST(NewIntersectionAlgTest, TetrahedronOnTheKeptSideOrTouchingThePlaneIsNotSplit) {
    NewIntersectionAlg engine(512, 512, true);
    const Vertex3 tetra[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    struct Plane {
        const char* name;
        Vertex3 p, n;
    };
    // The kept side lies behind the normal: x = 2 with normal +x keeps all four corners, x = 1 has
    // corner (1,0,0) on the plane, the plane z = 0 facing -z holds the base face and keeps the
    // apex at z = 1, and a zero normal puts every corner at distance 0.
    for (const Plane& plane :
         {Plane{"wholly inside", {2, 0, 0}, {1, 0, 0}}, Plane{"vertex on the plane", {1, 0, 0}, {1, 0, 0}},
          Plane{"face on the plane", {0, 0, 0}, {0, 0, -1}}, Plane{"zero normal", {0.3, 0.3, 0.3}, {0, 0, 0}}}) {
        SCOPED_TRACE(plane.name);
        Probe::initialisePools(engine);
        const int slot = Probe::makeTetra(engine, tetra);
        Probe::cut(engine, plane.p, plane.n);
        const auto pieces = Probe::pieces(engine);
        ASSERT_EQ(pieces.size(), 1u);
        // Not split means the original slot survives alone and no vertex is added.
        EXPECT_EQ(pieces[0].first, slot);
        EXPECT_EQ(Probe::noVertices(engine), 4);
        EXPECT_EQ(Probe::noEdgeVertices(engine), 0);
    }
}

TEST(NewIntersectionAlgTest, RandomCutsKeepEveryPieceOrientedAsItsParentAndSplitTheVolume) {
    std::mt19937 random(20240611);
    std::uniform_real_distribution<double> coordinate(-1.0, 1.0);
    std::uniform_int_distribution<int> noPlanes(1, 5);
    NewIntersectionAlg engine(512, 512, true);
    for (int n = 0; n < 1000; ++n) {
        Vertex3 tetra[4];
        for (Vertex3& p : tetra) p = Vertex3(coordinate(random), coordinate(random), coordinate(random));
        const double parent = Probe::getVolume(tetra);
        // Near-flat tetrahedra are skipped, so the relative tolerances below are not measured
        // against a volume that is mostly rounding noise.
        if (std::fabs(parent) < 1e-3) continue;
        // The planes pass through random points of the tetrahedron's box.
        std::vector<std::pair<Vertex3, Vertex3>> planes;
        for (int c = noPlanes(random); c > 0; --c)
            planes.emplace_back(Vertex3(coordinate(random), coordinate(random), coordinate(random)) * 0.5,
                                Vertex3(coordinate(random), coordinate(random), coordinate(random)));
        Probe::initialisePools(engine);
        Probe::makeTetra(engine, tetra);
        for (const auto& [p, normal] : planes) ASSERT_NO_THROW(Probe::cut(engine, p, normal)) << "tetrahedron " << n;
        for (const auto& piece : Probe::pieces(engine))
            ASSERT_GE(piece.second * (parent > 0.0 ? 1.0 : -1.0), -1e-12 * std::fabs(parent)) << "tetrahedron " << n;
        // Checked only on every 100th tetrahedron; each scan reads 512 * 512 = 262144 entries.
        if (n % 100 == 0) { EXPECT_TRUE(Probe::edgeTableIsZero(engine)); }

        // The two sides of the first plane share the parent's volume.
        double sides = 0.0;
        for (double sign : {1.0, -1.0}) {
            Probe::initialisePools(engine);
            Probe::makeTetra(engine, tetra);
            // Flipping the normal keeps the other side, so the two sums together must cover the
            // parent exactly once.
            Probe::cut(engine, planes[0].first, planes[0].second * sign);
            sides += Probe::sumOfVolumes(engine);
        }
        EXPECT_NEAR(sides, parent, 1e-12 * std::fabs(parent) + 1e-15) << "tetrahedron " << n;
    }
}

TEST(NewIntersectionAlgTest, EngineAndHostAgreeOnRandomNonPlanarCells) {
    std::mt19937 random(7);
    NewIntersectionAlg engine(512, 512, true);
    for (const Vertex3& origin : {Vertex3(0, 0, 0), Vertex3(1e6, 1e6, -2000.0)}) {
        for (int n = 0; n < 1000; ++n) {
            const auto [a, b] = intersection_test::randomPair(random, origin);
            int maxTetras, maxVertices;
            const double fromEngine = engine.getIntersectionVolumeFullTetras(a, b, maxTetras, maxVertices);
            // An absolute tolerance of 1e-9 on cells of about unit volume, both at the origin and
            // at an offset of a million.
            ASSERT_NEAR(fromEngine, Cell3::getIntersectionVolume(a, b), 1e-9) << "pair " << n;
            // At most 510 of each pool's 512 slots, since two are list heads.
            EXPECT_LE(maxTetras, 510);
            EXPECT_LE(maxVertices, 510);
        }
    }
}

// The cells of a grid tile space, so the volumes a cell shares with all of them sum to its volume.
TEST(NewIntersectionAlgTest, SharedVolumesWithEveryCellOfAGridSumToTheCellVolume) {
    std::mt19937 random(11);
    for (const Vertex3& origin : {Vertex3(0, 0, 0), Vertex3(4.5e5, 6.7e6, -2500.0)}) {
        SCOPED_TRACE(testing::Message() << "origin " << origin.x);
        const Vertex3 size(1.0, 1.0, 1.0);
        // A 5 x 5 x 5 grid of unit cells whose corners move by up to 0.2.
        auto grid = fixtures::makePerturbedGrid(Index3(5, 5, 5), size, origin, 0.2, 3);
        NewIntersectionAlg engine(512, 512, true);
        for (int n = 0; n < 20; ++n) {
            // A perturbed target well inside the grid (which spans 5 x 5 x 5 below origin.z).
            const Cell3 target = intersection_test::perturbedCube(
                random, origin + Vertex3(1.3 + n % 3 * 0.5, 1.2 + n % 4 * 0.4, -3.6 + n % 2 * 0.9), 0.2, n % 2 == 0);
            double engineSum = 0.0, hostSum = 0.0;
            for (int k = 0; k < 5; ++k)
                for (int j = 0; j < 5; ++j)
                    for (int i = 0; i < 5; ++i) {
                        Cell3 cell;
                        // Each of the 125 indices must yield a cell, or the sums would miss part
                        // of the target.
                        ASSERT_TRUE(grid->findCell3(Index3(i, j, k), cell, false));
                        int maxTetras, maxVertices;
                        engineSum += engine.getIntersectionVolumeFullTetras(target, cell, maxTetras, maxVertices);
                        hostSum += Cell3::getIntersectionVolume(target, cell);
                    }
            // A relative tolerance, because at the far origin the volumes stay near 1 while the
            // coordinates run into millions.
            EXPECT_NEAR(engineSum, target.getVolume(), 1e-9 * target.getVolume()) << "target " << n;
            EXPECT_NEAR(hostSum, target.getVolume(), 1e-9 * target.getVolume()) << "target " << n;
        }
    }
}

}  // namespace
