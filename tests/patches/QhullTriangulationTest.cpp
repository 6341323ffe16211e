/*
 * Checks QhullTriangulation on hand-built and random point sets. Each successful result goes
 * through expectValidMesh, which rebuilds the edge set from the triangles and compares it with the
 * edge list, the markers and the area; the random case also goes through expectDelaunay. Failing
 * inputs run as a parameterised suite that expects a status and all four output vectors empty.
 * QhullTriangulationTestAccess passes raw option strings to force Qhull errors. The hook test
 * installs a replacement through global state with setTestHook and puts back nullptr before it
 * ends, so that later triangulate calls reach Qhull again.
 */
#include "celloria/patches/QhullTriangulation.h"
#include "tests/fixtures/CaseNames.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

// Lets a test call triangulateWithQhull with an option string of its own, as the Qhull error test
// needs.
struct QhullTriangulationTestAccess {
    static QhullTriangulation run(std::span<const Vertex2> points, const char* options) {
        return QhullTriangulation::triangulateWithQhull(points, options);
    }
};

namespace {

using Status = QhullTriangulation::Status;

// Twice the signed area of abc, positive when a, b, c run counter-clockwise; e.g. (0,0), (1,0),
// (0,1) gives 1*1 - 0*0 = 1.
double doubledArea(const Vertex2& a, const Vertex2& b, const Vertex2& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// A valid triangulation: counter-clockwise triangles of positive area that cover `hullArea`, every edge listed
// once and in one or two triangles, boundary markers exactly on edges of one triangle, point markers exactly
// on their ends.
void expectValidMesh(const QhullTriangulation& mesh, std::span<const Vertex2> points, double hullArea) {
    ASSERT_TRUE(mesh.ok());
    ASSERT_EQ(mesh.pointMarkers.size(), points.size());
    ASSERT_EQ(mesh.edges.size(), mesh.edgeMarkers.size());
    // For each undirected edge, keyed as (smaller, larger) vertex index, the number of triangles
    // that contain it.
    std::map<std::pair<int, int>, int> uses;
    double area = 0;
    for (const Index3& t : mesh.triangles) {
        for (int c = 0; c < 3; ++c) ASSERT_TRUE(t[c] >= 0 && t[c] < int(points.size()));
        const double a2 = doubledArea(points[t.i], points[t.j], points[t.k]);
        EXPECT_GT(a2, 0.0);
        area += a2 / 2;
        // std::minmax makes the key the same whichever way round the triangle runs along the edge.
        for (int c = 0; c < 3; ++c) ++uses[std::minmax(t[c], t[(c + 1) % 3])];
    }
    // The tolerance is relative, so the same check works for the unit square and the 10 by 10
    // hull.
    EXPECT_NEAR(area, hullArea, 1e-9 * hullArea);
    // Equal sizes, together with the lookup of each listed edge below, tie the edge list to the
    // set of triangle edges.
    ASSERT_EQ(mesh.edges.size(), uses.size());
    std::vector<int> onBoundary(points.size(), 0);
    for (size_t e = 0; e < mesh.edges.size(); ++e) {
        const auto edge = mesh.edges[e];
        EXPECT_LT(edge.first, edge.second);
        ASSERT_TRUE(uses.contains(edge));
        EXPECT_LE(uses[edge], 2);
        // An edge used by one triangle lies on the hull and must carry marker 1; an edge shared by
        // two triangles is interior and carries 0.
        EXPECT_EQ(mesh.edgeMarkers[e], uses[edge] == 1 ? 1 : 0);
        if (mesh.edgeMarkers[e] == 1) onBoundary[edge.first] = onBoundary[edge.second] = 1;
    }
    // Points that are no end of a boundary edge must be 0, including points no triangle uses, such
    // as dropped duplicates.
    EXPECT_EQ(mesh.pointMarkers, onBoundary);
}

// No point strictly inside the circumcircle of a triangle.
void expectDelaunay(const QhullTriangulation& mesh, std::span<const Vertex2> points) {
    for (const Index3& t : mesh.triangles) {
        const Vertex2 &a = points[t.i], &b = points[t.j], &c = points[t.k];
        for (size_t p = 0; p < points.size(); ++p) {
            const double ax = a.x - points[p].x, ay = a.y - points[p].y, bx = b.x - points[p].x, by = b.y - points[p].y,
                         cx = c.x - points[p].x, cy = c.y - points[p].y;
            // Incircle determinant with p moved to the origin; for counter-clockwise abc it is
            // positive only when p lies strictly inside the circumcircle. The 1e-9 margin lets
            // cocircular points and the triangle's own corners, which give 0, pass.
            const double det = (ax * ax + ay * ay) * (bx * cy - cx * by) - (bx * bx + by * by) * (ax * cy - cx * ay) +
                               (cx * cx + cy * cy) * (ax * by - bx * ay);
            EXPECT_LE(det, 1e-9) << "point " << p << " inside the circle of " << t.i << ' ' << t.j << ' ' << t.k;
        }
    }
}

TEST(QhullTriangulation, SquareGivesTwoTrianglesWithInnerDiagonal) {
    // The 1e6 offset repeats the square far from the origin, where the coordinates keep fewer
    // significant bits for the unit sides.
    for (double offset : {0.0, 1e6}) {
        SCOPED_TRACE(offset);
        const std::vector<Vertex2> square = {
            {offset, offset}, {offset + 1, offset}, {offset + 1, offset + 1}, {offset, offset + 1}};
        const QhullTriangulation mesh = QhullTriangulation::triangulate(square);
        expectValidMesh(mesh, square, 1.0);
        EXPECT_EQ(mesh.triangles.size(), 2u);
        // Four sides plus one diagonal; the four sides are the edges marked 1.
        EXPECT_EQ(mesh.edges.size(), 5u);
        EXPECT_EQ(std::count(mesh.edgeMarkers.begin(), mesh.edgeMarkers.end(), 1), 4);
        EXPECT_EQ(mesh.exitCode, 0);
    }
}

TEST(QhullTriangulation, CocircularGridIsTriangulatedCompletely) {
    // Every cell of a regular grid has four cocircular corners.
    std::vector<Vertex2> grid;
    // 5 by 5 points spaced 2 in x and 3 in y span an 8 by 12 rectangle. Its 16 cells of two
    // triangles give 32 triangles, and its 40 grid edges plus 16 diagonals give 56 edges.
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) grid.push_back({2.0 * i, 3.0 * j});
    const QhullTriangulation mesh = QhullTriangulation::triangulate(grid);
    expectValidMesh(mesh, grid, 8.0 * 12.0);
    EXPECT_EQ(mesh.triangles.size(), 32u);
    EXPECT_EQ(mesh.edges.size(), 56u);
    // Index 12 is i = 2, j = 2, the point (4, 6); index 2 is (4, 0) on the bottom side.
    EXPECT_EQ(mesh.pointMarkers[12], 0);  // the centre
    EXPECT_EQ(mesh.pointMarkers[2], 1);   // between two corners on the hull
}

TEST(QhullTriangulation, RandomPointsGiveDelaunayTriangulationOfTheHull) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Vertex2> points = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // The four corners make the hull exactly the 10 by 10 square, and the fixed seed keeps the
    // random points repeatable. The count below therefore expects only the corners as boundary
    // points.
    for (int p = 0; p < 400; ++p) points.push_back({10 * unit(random), 10 * unit(random)});
    const QhullTriangulation mesh = QhullTriangulation::triangulate(points);
    expectValidMesh(mesh, points, 100.0);
    expectDelaunay(mesh, points);
    EXPECT_EQ(std::count(mesh.pointMarkers.begin(), mesh.pointMarkers.end(), 1), 4);
}

TEST(QhullTriangulation, CoincidentPointsUseTheFirstCopyOnly) {
    // Points 3 and 5 repeat points 1 and 0.
    const std::vector<Vertex2> points = {{0, 0}, {2, 0}, {2, 2}, {2, 0}, {0, 2}, {0, 0}, {1, 1}};
    const QhullTriangulation mesh = QhullTriangulation::triangulate(points);
    expectValidMesh(mesh, points, 4.0);
    // The four distinct corners and the centre (1, 1) give four triangles meeting at the centre.
    EXPECT_EQ(mesh.triangles.size(), 4u);
    for (const Index3& t : mesh.triangles)
        for (int c = 0; c < 3; ++c) EXPECT_TRUE(t[c] != 3 && t[c] != 5) << t[c];
    // The duplicates 3 and 5 and the interior centre 6 get 0; the four corners get 1.
    EXPECT_EQ(mesh.pointMarkers, (std::vector<int>{1, 1, 1, 0, 1, 0, 0}));
}

struct FailureCase {
    std::string name;
    std::vector<Vertex2> points;
    Status status;
};

using fixtures::PrintTo;

class QhullTriangulationFailure : public testing::TestWithParam<FailureCase> {};

// Every failure must leave all outputs empty and report its status; ok() must be false.
TEST_P(QhullTriangulationFailure, GivesEmptyResultAndStatus) {
    const QhullTriangulation mesh = QhullTriangulation::triangulate(GetParam().points);
    EXPECT_FALSE(mesh.ok());
    EXPECT_EQ(mesh.status, GetParam().status);
    EXPECT_TRUE(mesh.triangles.empty());
    EXPECT_TRUE(mesh.edges.empty());
    EXPECT_TRUE(mesh.edgeMarkers.empty());
    EXPECT_TRUE(mesh.pointMarkers.empty());
}

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// IdenticalPoints and TwoDistinctPoints have four points but at most two distinct ones, so they
// expect tooFewPoints rather than collinear. CollinearFarAway lies on a line of slope 3 through
// (1e6, 1e6). TooLarge uses finite values, so invalidPoint also covers huge magnitudes besides NaN
// and infinity. The lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, QhullTriangulationFailure,
    testing::Values(FailureCase{"NoPoints", {}, Status::tooFewPoints},
                    FailureCase{"TwoPoints", {{0, 0}, {1, 0}}, Status::tooFewPoints},
                    FailureCase{"IdenticalPoints", {{3, 4}, {3, 4}, {3, 4}, {3, 4}}, Status::tooFewPoints},
                    FailureCase{"TwoDistinctPoints", {{0, 0}, {1, 1}, {0, 0}, {1, 1}}, Status::tooFewPoints},
                    FailureCase{"Collinear", {{0, 0}, {1, 1}, {3, 3}, {-2, -2}}, Status::collinear},
                    FailureCase{"CollinearFarAway",
                                {{1e6 + 0.1, 1e6 + 0.3}, {1e6 + 0.7, 1e6 + 2.1}, {1e6, 1e6}},
                                Status::collinear},
                    FailureCase{"NotANumber", {{0, 0}, {1, 0}, {nan, 1}, {0, 1}}, Status::invalidPoint},
                    FailureCase{"TooLarge", {{0, 0}, {1e300, 0}, {0, 1e300}}, Status::invalidPoint},
                    FailureCase{"Infinite", {{0, 0}, {1, 0}, {1, inf}}, Status::invalidPoint}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST(QhullTriangulation, QhullErrorIsReportedWithoutEndingTheProcess) {
    const std::vector<Vertex2> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Good-facet output without a good-facet test: Qhull stops with an option error.
    const QhullTriangulation mesh = QhullTriangulationTestAccess::run(square, "qhull d Qt Qbb Qc Qz Qg");
    EXPECT_EQ(mesh.status, Status::qhullFailed);
    EXPECT_NE(mesh.exitCode, 0);
    // The message carries Qhull's own error text, whose codes start with QH.
    EXPECT_NE(mesh.message.find("QH"), std::string::npos) << mesh.message;
    EXPECT_TRUE(mesh.triangles.empty());
    EXPECT_TRUE(mesh.edges.empty());
    EXPECT_TRUE(mesh.pointMarkers.empty());
    // A command Qhull does not take at all.
    EXPECT_EQ(QhullTriangulationTestAccess::run(square, "d Qt").status, Status::qhullFailed);
    // Qhull still works afterwards.
    EXPECT_EQ(QhullTriangulation::triangulate(square).triangles.size(), 2u);
}

// Counts calls of failingHook; the hook test expects exactly one, so no other test may install
// this hook.
int hookCalls = 0;
QhullTriangulation failingHook(std::span<const Vertex2>) {
    ++hookCalls;
    // A default-constructed result, which the hook test expects to report not ok().
    return QhullTriangulation();
}

TEST(QhullTriangulation, TestHookReplacesQhullUntilRemoved) {
    const std::vector<Vertex2> triangle = {{0, 0}, {1, 0}, {0, 1}};
    // setTestHook returns the hook it replaces, so nullptr here also shows that no earlier test
    // left a hook installed.
    EXPECT_EQ(QhullTriangulation::setTestHook(failingHook), nullptr);
    EXPECT_FALSE(QhullTriangulation::triangulate(triangle).ok());
    EXPECT_EQ(hookCalls, 1);
    // triangulateWithQhull bypasses the hook: it succeeds while the hook is installed and leaves
    // hookCalls at 1.
    EXPECT_TRUE(QhullTriangulation::triangulateWithQhull(triangle).ok());
    EXPECT_EQ(QhullTriangulation::setTestHook(nullptr), &failingHook);
    const QhullTriangulation mesh = QhullTriangulation::triangulate(triangle);
    // Still 1: after the hook is removed, triangulate no longer calls it.
    EXPECT_EQ(hookCalls, 1);
    ASSERT_EQ(mesh.triangles.size(), 1u);
    EXPECT_TRUE(mesh.ok());
}

}  // namespace
