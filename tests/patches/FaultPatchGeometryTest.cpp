// Fault patch geometry: surface normal, triangulation and its trimming, vertex normals, axes, azimuth and
// dip, plane intersections, contour polylines, smoothing and merging.
#include "celloria/patches/FaultPatch.h"
#include "celloria/patches/PatchSmoothing.h"
#include "celloria/patches/QhullTriangulation.h"
#include "host/geometry/Plane3.h"
#include "host/shapes/Polygons3.h"
#include "host/util/RecordingSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

namespace {

const double pi = std::acos(-1.0);

class Probe : public FaultPatch {
public:
    using PatchBase::isNonConvexOrHasInternalPoints;
    using PatchBase::isTouched;
    using PatchBase::verticesIsTouched;
};

shared::Ptr<Probe> makePatch(const std::vector<Index3>& list, const Span3& span = Span3::undef()) {
    shared::Ptr<Probe> p(new Probe);
    p->setSpan(span);
    p->setVerticeIndexes(BaseVector<Index3>(list.begin(), list.end()));
    return p;
}

std::vector<Index3> grid(int ni, int nj, int k = 0) {
    std::vector<Index3> v;
    for (int j = 0; j < nj; ++j)
        for (int i = 0; i < ni; ++i) v.push_back(Index3(i, j, k));
    return v;
}

double norm(const Vertex3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Counts the triangulator calls; optionally fails them.
struct TriangulatorSpy {
    static inline int calls = 0;
    static inline bool fail = false;
    static QhullTriangulation run(std::span<const Vertex2> points) {
        ++calls;
        if (fail) return QhullTriangulation{};
        return QhullTriangulation::triangulateWithQhull(points);
    }
    QhullTriangulation::Function previous;
    TriangulatorSpy() : previous(QhullTriangulation::setTestHook(&run)) { calls = 0, fail = false; }
    ~TriangulatorSpy() { QhullTriangulation::setTestHook(previous); }
};

// The plane x + 2y + 3z = 6 (+ 6·offset when shifted by (offset, offset, offset)) through index (i, j, 0).
Span3 tiltedSpan(double offset) {
    return Span3(Vertex3(offset + 6, offset, offset), Vertex3(3, 0, -1), Vertex3(0, 3, -2), Vertex3(1, 2, 3),
                 Vertex3::unit());
}

TEST(FaultPatchNormal, UnitNormalOfATiltedPlaneAlsoAtSurveyOffsets) {
    for (double offset : {0.0, 1e6}) {
        auto p = makePatch(grid(5, 4), tiltedSpan(offset));
        const Vertex3 n = p->getSurfaceNormal();
        EXPECT_TRUE(n.isAlmostEqual(Vertex3(1, 2, 3) / std::sqrt(14.0), 1e-9)) << offset;
        // Vertex normals of a planar patch are parallel to the surface normal.
        ASSERT_EQ(p->getNormalsSize(), 20);
        for (int v = 0; v < 20; ++v) EXPECT_NEAR(std::fabs(p->getNormal(v).getCos(n)), 1.0, 1e-9) << v;
    }
}

TEST(FaultPatchNormal, CollinearVerticesLogAndNeverReachTheTriangulator) {
    TriangulatorSpy spy;
    ms::RecordingSink sink;
    ms::ScopedSink scope(sink);
    auto p = makePatch({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}});
    EXPECT_EQ(p->getSurfaceNormal(), Vertex3::undef());
    EXPECT_EQ(sink.texts("messageLog"), std::vector<std::string>{"Couldn't compute the normal"});
    EXPECT_EQ(p->getTrianglesSize(), 0);
    EXPECT_EQ(p->getNormalsSize(), 0);
    EXPECT_EQ(spy.calls, 0);
    EXPECT_TRUE(p->isTouched());
}

// Regression: A·x = 1 is singular for a plane through the origin, which left a valid patch without normal.
TEST(FaultPatchNormal, PlaneThroughTheOriginFallsBackToTheCentredFit) {
    ms::RecordingSink sink;
    ms::ScopedSink scope(sink);
    auto p = makePatch(grid(3, 3));
    const Vertex3 n = p->getSurfaceNormal();
    EXPECT_NEAR(std::fabs(n.z), 1.0, 1e-12);
    EXPECT_GT(p->getTrianglesSize(), 0);
    EXPECT_EQ(sink.count("messageLog"), 0);
}

TEST(FaultPatchTriangulation, TwoVerticesGiveNothingWithoutTriangulatorCall) {
    TriangulatorSpy spy;
    auto p = makePatch({{0, 0, 0}, {1, 0, 0}});
    EXPECT_EQ(p->getTrianglesSize(), 0);
    EXPECT_EQ(p->getNormalsSize(), 0);
    EXPECT_EQ(p->getSurfaceNormal(), Vertex3::undef());
    EXPECT_EQ(spy.calls, 0);
}

TEST(FaultPatchTriangulation, HorizontalSquareGivesTwoTriangles) {
    auto p = makePatch({{0, 0, 5}, {1, 0, 5}, {1, 1, 5}, {0, 1, 5}});
    ASSERT_EQ(p->getTrianglesSize(), 2);
    EXPECT_FALSE(p->isTouched());
    std::set<int> corners;
    for (int t = 0; t < 2; ++t) {
        const Index3 tri = p->getTriangle(t);
        corners.insert({tri.i, tri.j, tri.k});
    }
    EXPECT_EQ(corners.size(), 4u);
    EXPECT_EQ(p->getTriangle(2), Index3());
    EXPECT_EQ(p->getNormal(4), Vertex3::undef());
}

bool hasTriangle(const FaultPatch& p, std::set<int> corners) {
    for (int t = 0; t < p.getTrianglesSize(); ++t) {
        const Index3 tri = p.getTriangle(t);
        if (std::set<int>{tri.i, tri.j, tri.k} == corners) return true;
    }
    return false;
}

// Below a 6 × 6 grid, G pokes out and F lies far below it: the triangles F, corner 0, G and F, G, corner 5
// have long hull edges (about 17 against a limit near 9) and corner angles of 19 degrees and more. On the hull they
// are trimmed; with two more points beyond F's edges, outside their circumcircles, the same triangles lie
// inside the patch and stay.
TEST(FaultPatchTriangulation, LongBoundaryEdgesAreTrimmedOnlyOnTheHull) {
    std::vector<Index3> v;
    for (const Index3& q : grid(6, 6, 3)) v.push_back(Index3(2 * q.i, 2 * q.j, q.k));  // a grid of step 2
    v.push_back(Index3(5, -2, 3));                                                     // G = 36
    v.push_back(Index3(5, -16, 3));                                                    // F = 37
    const std::set<int> left{0, 36, 37}, right{5, 36, 37};
    auto hull = makePatch(v);
    ASSERT_GT(hull->getTrianglesSize(), 0);
    EXPECT_FALSE(hasTriangle(*hull, left));
    EXPECT_FALSE(hasTriangle(*hull, right));

    v.push_back(Index3(-12, -10, 3));
    v.push_back(Index3(22, -10, 3));
    auto inside = makePatch(v);
    EXPECT_TRUE(hasTriangle(*inside, left));
    EXPECT_TRUE(hasTriangle(*inside, right));
}

TEST(FaultPatchTriangulation, EdgeOfExactlyTheLimitStays) {
    // An equilateral triangle: every edge has the mean length, the deviation is 0.
    auto p = makePatch({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    EXPECT_EQ(p->getTrianglesSize(), 1);
}

TEST(FaultPatchTriangulation, FailedTriangulationIsTriedAgainOnTheNextQuery) {
    TriangulatorSpy spy;
    spy.fail = true;
    auto p = makePatch(grid(3, 3, 2));
    EXPECT_EQ(p->getTrianglesSize(), 0);
    EXPECT_TRUE(p->isTouched());
    EXPECT_EQ(spy.calls, 1);
    EXPECT_EQ(p->getNormalsSize(), 0);
    EXPECT_EQ(spy.calls, 2);
    spy.fail = false;
    EXPECT_EQ(p->getTrianglesSize(), 8);
    EXPECT_FALSE(p->isTouched());
    EXPECT_EQ(p->getTrianglesSize(), 8);
    EXPECT_EQ(spy.calls, 3);
}

TEST(FaultPatchTriangulation, RepeatedIndexTripleEntersTrianglesOnce) {
    std::vector<Index3> v = grid(3, 3, 4);
    v.push_back(Index3(1, 1, 4));  // a copy of vertex 4
    auto p = makePatch(v);
    ASSERT_EQ(p->getTrianglesSize(), 8);
    for (int t = 0; t < 8; ++t) {
        const Index3 tri = p->getTriangle(t);
        EXPECT_TRUE(tri.i != 9 && tri.j != 9 && tri.k != 9);
    }
}

TEST(FaultPatchTriangulation, ConvexityInThePatchPlane) {
    auto square = makePatch({{0, 0, 0}, {4, 0, 4}, {4, 4, 4}, {0, 4, 0}}, tiltedSpan(1e6));
    EXPECT_FALSE(square->isNonConvexOrHasInternalPoints());
    auto withInside = makePatch({{0, 0, 0}, {4, 0, 4}, {4, 4, 4}, {0, 4, 0}, {2, 2, 2}}, tiltedSpan(1e6));
    EXPECT_TRUE(withInside->isNonConvexOrHasInternalPoints());
    EXPECT_TRUE(makePatch({})->isNonConvexOrHasInternalPoints());
}

TEST(FaultPatchAxes, FallbackLongestFirstAndHorizontalAzimuth) {
    auto few = makePatch({{0, 0, 0}, {1, 0, 0}});
    EXPECT_EQ(few->getAxis(), std::make_pair(Vertex3::unitX(), Vertex3::unitY()));

    // A horizontal 11 × 3 rectangle: axes along x (length 10) then y (length 2).
    auto flat = makePatch(grid(11, 3, 7));
    const auto axes = flat->getAxis();
    EXPECT_NEAR(norm(axes.first), 10.0, 1e-9);
    EXPECT_NEAR(norm(axes.second), 2.0, 1e-9);
    EXPECT_NEAR(std::fabs(axes.first.x), 10.0, 1e-9);
    EXPECT_EQ(flat->getAzimuth(), 0.0);
    EXPECT_NEAR(flat->getDip(), 0.0, 1e-12);
}

TEST(FaultPatchAxes, AzimuthAndDipOfADippingPlane) {
    // z = -x: the plane faces east and up, dipping 45 degrees toward east.
    std::vector<Index3> v;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 9; ++j) v.push_back(Index3(i, j, -i));
    auto p = makePatch(v);
    EXPECT_NEAR(p->getAzimuth(), pi / 2, 1e-9);
    EXPECT_NEAR(p->getDip(), pi / 4, 1e-9);
}

TEST(FaultPatchIntersection, PlaneThroughMissAndNullPolygon) {
    auto p = makePatch(grid(5, 5), tiltedSpan(1e6));
    auto polygon = Polygon3::create();
    polygon->push_back(Vertex3(1, 1, 1));
    EXPECT_FALSE(p->findIntersection(Plane3(Vertex3(0, 0, 0), Vertex3::unitX()), polygon.get()));
    EXPECT_EQ(polygon->getSize(), 0);
    EXPECT_FALSE(p->findIntersection(Plane3(Vertex3(0, 0, 0), Vertex3::unitX()), nullptr));

    // A vertical plane x = 1e6 + 9 across the patch: a polyline sorted by z.
    ASSERT_TRUE(p->findIntersection(Plane3(Vertex3(1e6 + 9, 0, 0), Vertex3::unitX()), polygon.get()));
    ASSERT_GE(polygon->getSize(), 2);
    for (int i = 0; i < polygon->getSize(); ++i) {
        const Vertex3 q = polygon->getAt(i);
        EXPECT_NEAR(q.x, 1e6 + 9, 1e-6);
        EXPECT_NEAR(q.x + 2 * q.y + 3 * q.z, 6 + 6e6, 1e-6);
        if (i > 0) { EXPECT_LE(polygon->getAt(i - 1).z, q.z); }
    }
}

TEST(FaultPatchContours, NullCasesStepLargerThanExtentAndNonPositiveStep) {
    EXPECT_FALSE(makePatch(grid(3, 3))->createPolygons(1, 1.0));  // undefined span
    EXPECT_FALSE(makePatch({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, tiltedSpan(0))->createPolygons(1, 1.0));  // no normal

    // A vertical patch in i (time) and k: contours cut along j... or k, whichever the normal follows least.
    std::vector<Index3> v;
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 8; ++k) v.push_back(Index3(i, k / 2, k));
    const Span3 span(Vertex3(1e6, 2e6, 0), Vertex3(0, 0, -1), Vertex3::unitX(), Vertex3::unitY(), Vertex3(4, 25, 25));
    auto p = makePatch(v, span);
    auto all = p->createPolygons(1, 1.0);
    ASSERT_TRUE(all);
    EXPECT_GT(all->getSize(), 1);
    auto one = p->createPolygons(100, 1.0);
    ASSERT_TRUE(one);
    EXPECT_LE(one->getSize(), 1);
    for (int step : {0, -3}) {
        auto none = p->createPolygons(step, 1.0);
        ASSERT_TRUE(none);
        EXPECT_EQ(none->getSize(), 0);
    }
}

// Regression: one plane was laid per step over the whole index range of the vertices, so a patch across four
// billion crossline values ran for minutes. The planes now follow the triangles, and a patch whose planes would
// outnumber MAX_CONTOUR_PLANES gets null.
TEST(FaultPatchContours, PlanesAcrossBillionsOfIndexValuesAreBounded) {
    const int32_t far = 2000000000;
    const std::vector<Index3> v = {{0, -far, 0}, {0, far, 0}, {7, -far, 5}, {7, far, 5}};
    const Span3 span(Vertex3(1e6, 2e6, 0), Vertex3(0, 0, -1), Vertex3::unitX(), Vertex3::unitY(), Vertex3(4, 25, 25));
    auto p = makePatch(v, span);
    ASSERT_EQ(p->getTrianglesSize(), 2);
    EXPECT_FALSE(p->createPolygons(1, 1.0));
    auto coarse = p->createPolygons(1000000000, 1.0);
    ASSERT_TRUE(coarse);
    EXPECT_GE(coarse->getSize(), 1);
    EXPECT_LE(coarse->getSize(), 5);
}

TEST(FaultPatchSmoothing, PlanarPatchDoesNotMove) {
    auto p = makePatch(grid(7, 6), tiltedSpan(1e6));
    const BaseVector<Index3> before = p->getVerticeIndexes();
    p->getTrianglesSize();
    p->smooth(80.0);
    EXPECT_EQ(p->getVerticeIndexes(), before);
    EXPECT_TRUE(p->isTouched());
    EXPECT_TRUE(p->verticesIsTouched());
}

// Regression: a radius of 0 or less or not finite divided by a zero weight and converted NaN to int; a
// frame that cannot map back gave undefined coordinates.
TEST(FaultPatchSmoothing, BadRadiusOrUnmappableResultKeepsTheIndexes) {
    std::vector<Index3> bumpy = grid(5, 5);
    bumpy[12].k = 3;
    for (double radius : {0.0, -1.0, std::nan(""), double(INFINITY)}) {
        auto p = makePatch(bumpy);
        p->getTrianglesSize();
        p->smooth(radius);
        EXPECT_EQ(p->getVerticeIndexes(), BaseVector<Index3>(bumpy.begin(), bumpy.end())) << radius;
        EXPECT_TRUE(p->isTouched());
    }
    const Span3 flat(Vertex3(0, 0, 0), Vertex3::unitX(), Vertex3::unitX(), Vertex3::unitZ(), Vertex3::unit());
    auto q = makePatch(bumpy, flat);
    q->smooth(10.0);
    EXPECT_EQ(q->getVerticeIndexes(), BaseVector<Index3>(bumpy.begin(), bumpy.end()));
}

TEST(FaultPatchSmoothing, BumpIsFlattenedTowardItsNeighbours) {
    std::vector<Index3> bumpy = grid(9, 9);
    bumpy[40].k = 8;
    auto p = makePatch(bumpy);
    p->smooth(2.5);
    EXPECT_LT(p->getVerticeIndexes()[40].k, 8);
    EXPECT_GE(p->getVerticeIndexes()[40].k, 0);
}

TEST(FaultPatchSmoothing, NeighbourGridSumsExactlyAsAllPairs) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> along(0.0, 400.0), across(-3.0, 3.0);
    std::vector<Vertex3> points;
    std::vector<double> offsets;
    for (int n = 0; n < 1500; ++n) {
        points.push_back(Vertex3(1e6 + along(random), 2e6 + along(random), 1e3 + across(random)));
        offsets.push_back(across(random));
    }
    for (double radius : {0.5, 20.0, 80.0, 1e4})
        EXPECT_EQ(patchsmoothing::smoothedOffsets(points, offsets, radius),
                  patchsmoothing::smoothedOffsetsAllPairs(points, offsets, radius))
            << radius;
}

shared::Ptr<FaultPatch> mergeInput(const std::vector<Index3>& v, const Span3& span, float size, float mean,
                                   bool selected) {
    auto p = makePatch(v, span);
    p->setValues(0.f, 0.f, mean, size, 0.f);
    p->updateLimits();
    p->setSelected(selected);
    return p;
}

TEST(FaultPatchMerge, SumsSizesAndMeansLaterIndexesFirstLastSpan) {
    std::vector<Index3> a, b;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) a.push_back(Index3(i, j, i + j));
    for (int i = 4; i < 7; ++i)
        for (int j = 0; j < 4; ++j) b.push_back(Index3(i, j, i + j));
    const Span3 first(Vertex3(1e6, 2e6, 0), Vertex3::unitX(), Vertex3::unitY(), Vertex3::unitZ(), Vertex3::unit());
    const Span3 second(Vertex3(1e6, 2e6, 0), Vertex3::unitX(), Vertex3::unitY(), Vertex3::unitZ(), Vertex3(1, 1, 2));
    auto p = mergeInput(a, first, 100.f, 0.2f, true);
    auto q = mergeInput(b, second, 50.f, 0.4f, true);
    auto unselected = mergeInput(a, first, 7.f, 7.f, false);
    auto m = FaultPatch::createMerged({p.get(), nullptr, unselected.get(), q.get()});
    ASSERT_TRUE(m);
    EXPECT_FLOAT_EQ(static_cast<float>(m->getSize()), 150.f);
    EXPECT_FLOAT_EQ(m->getMeanInput(), 0.6f);
    EXPECT_FLOAT_EQ(m->getTraceValue(), 1.2f);
    EXPECT_TRUE(m->isSelected());
    EXPECT_EQ(m->getSpan(), second);
    ASSERT_EQ(m->getVerticeIndexes().size(), 28u);
    EXPECT_EQ(m->getVerticeIndexes()[0], b[0]);
    EXPECT_EQ(m->getVerticeIndexes()[12], a[0]);
    EXPECT_GT(m->getInternalDip(), 0.0);
    EXPECT_NE(m->getLimits().lo, Vertex3::undef());

    EXPECT_FALSE(FaultPatch::createMerged({unselected.get()}));
    EXPECT_FALSE(FaultPatch::createMerged({}));
}

TEST(FaultPatchMerge, FlatOrientationOrNoNormalGivesNull) {
    std::vector<Index3> flat;
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k) flat.push_back(Index3(5, j, k));
    EXPECT_FALSE(FaultPatch::createMerged({mergeInput(flat, Span3::undef(), 1.f, 1.f, true).get()}));
    std::vector<Index3> line = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    EXPECT_FALSE(FaultPatch::createMerged({mergeInput(line, Span3::undef(), 1.f, 1.f, true).get()}));
}

}  // namespace
