/*
 * Tests the facies and geometry records of the simulation settings. A facies holds an inner and an
 * outer polygon, each with a cached spline draw polygon that edits either carry along or mark
 * invalid; copy construction duplicates the polygons while assignment shares them. From the two
 * polygons a facies builds a two-row surface spanning the band between them. Both records are
 * checked against their exact archive bytes for every version, with a newer version rejected and a
 * short record leaving the object unchanged; the geometry's run-time links are neither stored nor
 * kept by resetRedundant.
 */
#include "celloria/modelling/DsTgsimFacies.h"
#include "celloria/modelling/DsTgsimGeometry.h"

#include "host/grid2d/ValGrid2.h"
#include "host/math/Undef.h"
#include "host/shapes/Polygon3.h"
#include "host/util/NewerVersionException.h"
#include "host/util/UniqueTagMap.h"
#include "tests/fixtures/ByteWriter.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

using fixtures::ByteWriter;

// The double the records are expected to hold for an undefined distance or height difference.
constexpr double kUndef = 3.4028234663852886e38;

// Polygons are open unless closed is passed.
shared::Ptr<Polygon3> makePolygon(std::initializer_list<Vertex3> points, bool closed = false) {
    shared::Ptr<Polygon3> polygon = Polygon3::create();
    for (const Vertex3& p : points) polygon->push_back(p);
    polygon->setClosed(closed);
    return polygon;
}

// A facies with two small polygons far from the origin and both spline caches computed.
DsTgsimFacies drawnFacies() {
    DsTgsimFacies facies;
    facies.setInnerPolygon(makePolygon({{1e6, 1e6, 0}, {1e6 + 10, 1e6, 0}, {1e6 + 20, 1e6 + 5, 0}}));
    facies.setOuterPolygon(makePolygon({{1e6, 1e6 + 30, 0}, {1e6 + 20, 1e6 + 40, 0}}));
    // Requesting the draw polygons with true computes both spline caches, so a fresh facies starts
    // with both valid.
    facies.getInnerDrawPolygon(true);
    facies.getOuterDrawPolygon(true);
    return facies;
}

bool tgsimThrowsNewer(const Bytes& bytes, const std::function<void(CArchive&)>& load) {
    try {
        loadFromBytes(bytes, load);
    } catch (sys::NewerVersionException* e) {
        e->Delete();
        return true;
    }
    return false;
}

Bytes polygonBytes(const Polygon3& polygon) {
    // const_cast because Serialize is not const, although storing does not change the polygon.
    return storeToBytes([&](CArchive& ar) { const_cast<Polygon3&>(polygon).Serialize(ar); });
}

TEST(DsTgsimFacies, Defaults) {
    const DsTgsimFacies f;
    EXPECT_FALSE(f.getInnerPolygon());
    EXPECT_FALSE(f.getOuterPolygon());
    EXPECT_FALSE(f.getInnerDrawPolygon(true));
    EXPECT_EQ(f.getFaciesCode(), UNDEF_INT);
    EXPECT_EQ(f.getInnerCenterDist(), kUndef);
    EXPECT_EQ(f.getOuterCenterDist(), kUndef);
    EXPECT_EQ(f.getFraction().getStoredValue(), 0.0);
    EXPECT_EQ(f.getFractionType(), DsFraction::OTHER);
    EXPECT_FALSE(f.useManual());
    EXPECT_FALSE(f.trustFraction());
}

TEST(DsTgsimFacies, CopyDuplicatesAndAssignmentShares) {
    DsTgsimFacies source = drawnFacies();
    // false invalidates only the outer spline, so the copy below shows which cache state carries
    // over.
    source.invalidateSpline(false);
    source.getFraction().setExpr("f");
    source.getFraction().set(0.25);
    const int polygonRefs = source.getInnerPolygon()->getRefCount();

    const DsTgsimFacies copy(source);
    ASSERT_TRUE(copy.getInnerPolygon());
    EXPECT_NE(copy.getInnerPolygon().get(), source.getInnerPolygon().get());
    EXPECT_EQ(copy.getInnerPolygon()->getAt(2), source.getInnerPolygon()->getAt(2));
    EXPECT_TRUE(copy.isInnerSplineValid());
    EXPECT_NE(copy.getInnerDrawPolygon(true).get(), source.getInnerDrawPolygon(true).get());
    EXPECT_FALSE(copy.isOuterSplineValid());
    // The copy has stamp 0 but the expression of the source.
    EXPECT_EQ(copy.getFraction().getStamp(), 0u);
    EXPECT_EQ(copy.getFraction().getExpr(), "f");
    // A copy duplicates the polygon, so the source's reference count does not change; the
    // assignment below adds one.
    EXPECT_EQ(source.getInnerPolygon()->getRefCount(), polygonRefs);

    DsTgsimFacies assigned;
    assigned = source;
    EXPECT_EQ(assigned.getInnerPolygon().get(), source.getInnerPolygon().get());
    EXPECT_EQ(source.getInnerPolygon()->getRefCount(), polygonRefs + 1);
    EXPECT_EQ(assigned.getInnerDrawPolygon(true).get(), source.getInnerDrawPolygon(true).get());

    // A facies with nothing drawn copies as nothing drawn.
    const DsTgsimFacies empty;
    const DsTgsimFacies emptyCopy(empty);
    EXPECT_FALSE(emptyCopy.getInnerPolygon());
    EXPECT_FALSE(emptyCopy.getOuterPolygon());
}

TEST(DsTgsimFacies, SplineCacheFollowsTheEdits) {
    DsTgsimFacies f = drawnFacies();
    const shared::Ptr<Polygon3> first = f.getInnerDrawPolygon(true);
    EXPECT_EQ(f.getInnerDrawPolygon(true).get(), first.get());  // a later request is the cache
    // Three points make two segments of 8 spline points each plus the end point: 2 * 8 + 1 = 17.
    EXPECT_EQ(first->getSize(), 2 * 8 + 1);
    // With false the drawn polygon itself is returned, not the cache.
    EXPECT_EQ(f.getInnerDrawPolygon(false).get(), f.getInnerPolygon().get());

    const Vertex3 shift(5, -5, 1);
    const Vertex3 before = first->getAt(3);
    // With true the cached spline is moved too: the same object first now holds the shifted points
    // and stays valid.
    f.translate(shift, true);
    EXPECT_TRUE(f.isInnerSplineValid());
    EXPECT_EQ(first->getAt(3), before + shift);
    EXPECT_EQ(f.getInnerPolygon()->getAt(0), Vertex3(1e6 + 5, 1e6 - 5, 1));

    // setAt clears the flag; an index outside the polygon changes nothing.
    f.setAt(Vertex3(0, 0, 0), 7, true);
    EXPECT_TRUE(f.isInnerSplineValid());
    // A change in range invalidates the inner spline only; the next request rebuilds it from the
    // edited polygon.
    f.setAt(Vertex3(1e6, 1e6, 0), 0, true);
    EXPECT_FALSE(f.isInnerSplineValid());
    EXPECT_TRUE(f.isOuterSplineValid());
    EXPECT_EQ(f.getInnerDrawPolygon(true)->getAt(0), Vertex3(1e6, 1e6, 0));

    f.getInnerDrawPolygon(true);
    f.setInnerPolygon(makePolygon({{0, 0, 0}, {1, 0, 0}}));
    EXPECT_FALSE(f.isInnerSplineValid());
    // A two-point polygon has one segment of 9 spline points, so index 8 is its last point (1, 0,
    // 0).
    EXPECT_EQ(f.getInnerDrawPolygon(true)->getAt(8), Vertex3(1, 0, 0));
}

TEST(DsTgsimFacies, ExpandRotateAndSwitch) {
    DsTgsimFacies f = drawnFacies();
    const Bytes outerBefore = polygonBytes(*f.getOuterPolygon());
    const shared::Ptr<Polygon3> innerBefore = Polygon3::duplicate(f.getInnerPolygon().get());
    const shared::Ptr<Polygon3> splineBefore = Polygon3::duplicate(f.getInnerDrawPolygon(true).get());
    // Scaling by 2 about the origin doubles every inner point and every cached spline point; the
    // outer polygon's bytes are expected to be unchanged.
    f.expand(2.0, Vertex3(0, 0, 0), true);
    EXPECT_TRUE(f.isInnerSplineValid());
    for (int i = 0; i < innerBefore->getSize(); ++i)
        EXPECT_EQ(f.getInnerPolygon()->getAt(i), innerBefore->getAt(i) * 2.0);
    for (int i = 0; i < splineBefore->getSize(); ++i)
        EXPECT_EQ(f.getInnerDrawPolygon(true)->getAt(i), splineBefore->getAt(i) * 2.0);
    EXPECT_EQ(polygonBytes(*f.getOuterPolygon()), outerBefore);

    DsTgsimFacies r = drawnFacies();
    const Vertex2 centre(1e6, 1e6);
    const auto distance = [&](const Vertex3& p) { return std::hypot(p.x - centre.x, p.y - centre.y); };
    const Vertex3 outerPoint = r.getOuterPolygon()->getAt(1);
    const Vertex3 splinePoint = r.getOuterDrawPolygon(true)->getAt(3);
    // A 90 degree rotation maps an offset (dx, dy) to (-dy, dx): outer point 1 with offset (20,
    // 40) ends at x = centre.x - 40.
    r.rotate(Angle::fromDegrees(90.0, Angle::MATH), centre);
    EXPECT_NEAR(distance(r.getOuterPolygon()->getAt(1)), distance(outerPoint), 1e-9);
    EXPECT_NEAR(r.getOuterPolygon()->getAt(1).x, centre.x - 40, 1e-9);
    EXPECT_NEAR(r.getOuterDrawPolygon(true)->getAt(3).x, centre.x - (splinePoint.y - centre.y), 1e-9);
    EXPECT_NEAR(r.getOuterDrawPolygon(true)->getAt(3).y, centre.y + (splinePoint.x - centre.x), 1e-9);
    EXPECT_TRUE(r.isOuterSplineValid());

    DsTgsimFacies s = drawnFacies();
    s.invalidateSpline(false);
    s.setInnerCenterDist(1.0);
    const Polygon3* inner = s.getInnerPolygon().get();
    // Switching swaps the polygons, centre distances and spline flags; a second switch restores
    // them all.
    s.switchInnerOuter();
    EXPECT_EQ(s.getOuterPolygon().get(), inner);
    EXPECT_EQ(s.getOuterCenterDist(), 1.0);
    EXPECT_EQ(s.getInnerCenterDist(), kUndef);
    EXPECT_FALSE(s.isInnerSplineValid());
    EXPECT_TRUE(s.isOuterSplineValid());
    s.switchInnerOuter();
    EXPECT_EQ(s.getInnerPolygon().get(), inner);
    EXPECT_EQ(s.getInnerCenterDist(), 1.0);
    EXPECT_TRUE(s.isInnerSplineValid());
    EXPECT_FALSE(s.isOuterSplineValid());
}

TEST(DsTgsimFacies, RemoveSelectedPointsAndClear) {
    DsTgsimFacies f = drawnFacies();
    // Nothing is selected, so nothing is removed and the caches stay valid.
    EXPECT_FALSE(f.removeSelectedPoints());
    EXPECT_TRUE(f.isInnerSplineValid());
    f.getOuterPolygon()->setSelected(0, true);
    // Removing the selected outer point leaves 1 of 2 and invalidates only the outer spline.
    EXPECT_TRUE(f.removeSelectedPoints());
    EXPECT_FALSE(f.isOuterSplineValid());
    EXPECT_TRUE(f.isInnerSplineValid());
    EXPECT_EQ(f.getOuterPolygon()->getSize(), 1);

    f.setOuterCenterDist(3.0);
    // Clearing drops both polygons and resets the distances to undefined; later edits find nothing
    // to act on.
    f.clear();
    EXPECT_FALSE(f.getInnerPolygon());
    EXPECT_FALSE(f.getOuterPolygon());
    EXPECT_FALSE(f.isInnerSplineValid());
    EXPECT_EQ(f.getOuterCenterDist(), kUndef);
    EXPECT_FALSE(f.removeSelectedPoints());
    f.translate(Vertex3(1, 1, 1), true);  // nothing to move
}

TEST(DsTgsimFacies, FaciesSurfaceSpansTheBand) {
    DsTgsimFacies f;
    f.setInnerPolygon(makePolygon({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}));
    f.setOuterPolygon(makePolygon({{0, 10, 0}, {5, 10, 0}, {15, 10, 0}, {20, 10, 0}}));
    // The inner x positions 0, 10, 20 and the outer 0, 5, 15, 20 merge into 5 columns at 0, 5, 10,
    // 15, 20: each row gets the other's 2 interior points, 3 + 4 - 2 = 5; row 0 holds 0 and row 1
    // holds 1.
    const shared::Ptr<ValGrid2> open = f.getFaciesSurface(1.0, 0.0, false);
    ASSERT_TRUE(open);
    ASSERT_EQ(open->getNodeCounts(), Index2(5, 2));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(open->getNodePosition(Index2(i, 0)), Vertex2(5.0 * i, 0.0));
        EXPECT_EQ(open->getNodePosition(Index2(i, 1)), Vertex2(5.0 * i, 10.0));
        EXPECT_EQ(open->getDefValueAt(Index2(i, 0)), 0.0);
        EXPECT_EQ(open->getDefValueAt(Index2(i, 1)), 1.0);
    }
    EXPECT_EQ(f.getInnerPolygon()->getSize(), 3);  // the drawn polygons stay as they are

    f.getInnerPolygon()->setClosed(true);
    f.getOuterPolygon()->setClosed(true);
    const shared::Ptr<ValGrid2> closed = f.getFaciesSurface(1.0, 0.0, false);
    ASSERT_TRUE(closed);
    const int n = closed->getNodeCounts().i;
    EXPECT_EQ(n, 6);
    // With closed polygons the last column repeats the first, so the band closes on itself.
    EXPECT_EQ(closed->getNodePosition(Index2(n - 1, 0)), closed->getNodePosition(Index2(0, 0)));
    EXPECT_EQ(closed->getNodePosition(Index2(n - 1, 1)), closed->getNodePosition(Index2(0, 1)));
    EXPECT_EQ(closed->getDefValueAt(Index2(n - 1, 1)), 1.0);

    // With the spline the smooth forms are paired: the inner row starts on the inner spline.
    DsTgsimFacies s = drawnFacies();
    const shared::Ptr<ValGrid2> smooth = s.getFaciesSurface(1.0, 0.0, true);
    ASSERT_TRUE(smooth);
    const shared::Ptr<Polygon3> innerSpline = s.getInnerDrawPolygon(true);
    const shared::Ptr<Polygon3> outerSpline = s.getOuterDrawPolygon(true);
    // Each row gains one point for every interior point of the other.
    EXPECT_EQ(smooth->getNodeCounts().i, innerSpline->getSize() + outerSpline->getSize() - 2);
    const Vertex3 last = innerSpline->getAt(innerSpline->getSize() - 1);
    EXPECT_EQ(smooth->getNodePosition(Index2(smooth->getNodeCounts().i - 1, 0)), Vertex2(last.x, last.y));
    const Vertex3 outerFirst = outerSpline->getAt(0);
    EXPECT_EQ(smooth->getNodePosition(Index2(0, 1)), Vertex2(outerFirst.x, outerFirst.y));

    DsTgsimFacies missing;
    missing.setInnerPolygon(makePolygon({{0, 0, 0}, {1, 0, 0}}));
    // Without an outer polygon, or with an outer polygon of a single point, no surface is built.
    EXPECT_FALSE(missing.getFaciesSurface(1.0, 0.0, false));
    missing.setOuterPolygon(makePolygon({{0, 1, 0}}));
    EXPECT_FALSE(missing.getFaciesSurface(1.0, 0.0, false));
}

TEST(DsTgsimFacies, ArchiveVersions) {
    DsTgsimFacies f = drawnFacies();
    f.setFaciesCode(3);
    f.setInnerCenterDist(12.5);
    f.getFraction().set(0.4);
    f.setFractionType(DsFraction::FROM_LOG_SAMPLES);
    f.trustFraction(true);
    const Bytes bytes = storeToBytes([&](CArchive& ar) { f.serialize(ar); });
    const Bytes inner = polygonBytes(*f.getInnerPolygon()), outer = polygonBytes(*f.getOuterPolygon());
    // 43 fixed bytes plus the two polygons: the first 24 are version 2, code, inner and outer
    // distance (4 + 4 + 8 + 8); the remaining 19 come after the polygons.
    EXPECT_EQ(bytes.size(), 43 + inner.size() + outer.size());
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 24), ByteWriter().i32(2).i32(3).f64(12.5).f64(kUndef).bytes());
    EXPECT_EQ(Bytes(bytes.begin() + 24, bytes.begin() + 24 + inner.size()), inner);  // caches are not stored

    DsTgsimFacies loaded;
    loadFromBytes(bytes, [&](CArchive& ar) { loaded.serialize(ar); });
    EXPECT_EQ(storeToBytes([&](CArchive& ar) { loaded.serialize(ar); }), bytes);
    EXPECT_FALSE(loaded.isInnerSplineValid());
    EXPECT_EQ(loaded.getFractionType(), DsFraction::FROM_LOG_SAMPLES);

    // A facies with nothing drawn stores empty polygons, which load back as the empty polygons of any load.
    const DsTgsimFacies fresh;
    const Bytes freshBytes = storeToBytes([&](CArchive& ar) { const_cast<DsTgsimFacies&>(fresh).serialize(ar); });
    // An empty polygon stores 9 bytes, so a fresh facies takes 43 + 18 = 61.
    const Bytes emptyPolygon = ByteWriter().i32(0).u8(0).i32(0).bytes();
    EXPECT_EQ(freshBytes.size(), 43 + 2 * emptyPolygon.size());

    // Version 0: 24 bytes, two new empty polygons, fraction defaults.
    DsTgsimFacies v0;
    // Version 0 holds only the 24-byte head; loading it still gives two distinct empty polygons.
    loadFromBytes(ByteWriter().i32(0).i32(5).f64(1).f64(2).bytes(), [&](CArchive& ar) { v0.serialize(ar); });
    ASSERT_TRUE(v0.getInnerPolygon());
    ASSERT_TRUE(v0.getOuterPolygon());
    EXPECT_EQ(v0.getInnerPolygon()->getSize(), 0);
    EXPECT_NE(v0.getInnerPolygon().get(), v0.getOuterPolygon().get());
    EXPECT_EQ(v0.getFaciesCode(), 5);
    EXPECT_EQ(v0.getFractionType(), DsFraction::OTHER);

    // Version 1: the polygons, no fraction block.
    DsTgsimFacies v1;
    loadFromBytes(ByteWriter().i32(1).i32(5).f64(1).f64(2).append(inner).append(emptyPolygon).bytes(),
                  [&](CArchive& ar) { v1.serialize(ar); });
    EXPECT_EQ(v1.getInnerPolygon()->getSize(), 3);
    EXPECT_EQ(v1.getFraction().getStoredValue(), 0.0);

    // Version 3 is newer than the record knows and throws the newer-version exception.
    EXPECT_TRUE(tgsimThrowsNewer(ByteWriter().i32(3).bytes(), [&](CArchive& ar) { loaded.serialize(ar); }));
    // A short record throws and leaves the facies as it was.
    EXPECT_EQ(archiveCause([&] {
                  // One byte short ends in end-of-file, and the re-store below shows the facies
                  // kept its earlier content.
                  loadFromBytes(Bytes(bytes.begin(), bytes.end() - 1), [&](CArchive& ar) { loaded.serialize(ar); });
              }),
              CArchiveException::endOfFile);
    EXPECT_EQ(storeToBytes([&](CArchive& ar) { loaded.serialize(ar); }), bytes);
}

TEST(DsTgsimFacies, InsertIntoVector) {
    DsTgsimFaciesVector vector(2);
    vector[0].setFaciesCode(0);
    vector[1].setFaciesCode(1);
    DsTgsimFacies front;
    front.setFaciesCode(9);
    // Valid indices run from 0 to the current size: 0 inserts at the front and, after that, 3
    // equals the new size and appends; 5 and -1 are refused.
    EXPECT_TRUE(insertTgsimFacies(vector, 0, front));
    EXPECT_TRUE(insertTgsimFacies(vector, 3, front));
    EXPECT_FALSE(insertTgsimFacies(vector, 5, front));
    EXPECT_FALSE(insertTgsimFacies(vector, -1, front));
    ASSERT_EQ(vector.size(), 4u);
    EXPECT_EQ(vector[0].getFaciesCode(), 9);
    EXPECT_EQ(vector[1].getFaciesCode(), 0);
    EXPECT_EQ(vector[3].getFaciesCode(), 9);
}

TEST(DsTgsimGeometry, DefaultsAndArchiveVersions) {
    DsTgsimGeometry g;
    EXPECT_EQ(g.getVerticalAngle(), 45.0);
    EXPECT_EQ(g.getRadius(), 7000.0);
    EXPECT_EQ(g.getCurvature(), 1.0f);
    EXPECT_EQ(g.getCenterAzimuth(), Vertex2());
    EXPECT_EQ(g.getDiffHeight(), kUndef);
    EXPECT_TRUE(g.useSpline() && g.useAngle() && g.isProgradational() && g.showWells() && g.showWellNames());
    EXPECT_FALSE(g.editLines() || g.trendOnly() || g.showUpscaled() || g.useTrend() || g.createProba());

    // The head is 53 bytes and is shared by versions 0 to 2.
    const Bytes head = ByteWriter()
                           .u32(0)
                           .f64(45.0)
                           .u8(1)
                           .f64(7000.0)
                           .f32(1.0f)
                           .u8(1)
                           .u8(1)
                           .u8(1)
                           .u8(0)
                           .u8(0)
                           .f64(kUndef)
                           .f64(kUndef)
                           .u8(0)
                           .i32(UNDEF_INT)
                           .u8(0)
                           .u8(0)
                           .bytes();
    const Bytes bytes = storeToBytes([&](CArchive& ar) { g.serialize(ar); });
    // Version 2 adds three flags and a tag count: 4 + 53 + 3 + 4 = 64 bytes.
    EXPECT_EQ(bytes, ByteWriter().i32(2).append(head).u8(0).u8(1).u8(0).i32(0).bytes());
    EXPECT_EQ(bytes.size(), 64u);

    // Height difference and well name are neither stored nor read.
    g.setDiffHeight(5.0);
    g.setWellName("W1");
    EXPECT_EQ(storeToBytes([&](CArchive& ar) { g.serialize(ar); }), bytes);
    DsTgsimGeometry v1;
    v1.useSpline(false);
    // useSpline is set false before the load, so true afterwards shows the version-1 load sets it.
    loadFromBytes(ByteWriter().i32(1).append(head).u8(1).u8(1).bytes(), [&](CArchive& ar) { v1.serialize(ar); });
    EXPECT_TRUE(v1.editLines());
    EXPECT_TRUE(v1.useSpline());
    EXPECT_EQ(v1.getDiffHeight(), kUndef);
    DsTgsimGeometry v0;
    loadFromBytes(ByteWriter().i32(0).append(head).bytes(), [&](CArchive& ar) { v0.serialize(ar); });
    EXPECT_TRUE(v0.useSpline());
    // Version 1 carries two flags after the head: 4 + 53 + 2 = 59 bytes.
    EXPECT_EQ(ByteWriter().i32(1).append(head).u8(1).u8(1).bytes().size(), 59u);
    EXPECT_TRUE(tgsimThrowsNewer(ByteWriter().i32(3).bytes(), [&](CArchive& ar) { v0.serialize(ar); }));

    // A tag count larger than the bytes left throws before anything is read into the record.
    const Bytes bad = ByteWriter().i32(2).append(head).u8(0).u8(1).u8(1).i32(1000).bytes();
    EXPECT_EQ(archiveCause([&] { loadFromBytes(bad, [&](CArchive& ar) { v0.serialize(ar); }); }),
              CArchiveException::endOfFile);
    // The flag read just before the failing count is not kept, since the load throws before
    // filling the record.
    EXPECT_FALSE(v0.createProba());
}

TEST(DsTgsimGeometry, RunTimeLinksAndTagMap) {
    const UniqueTag a(1, 1), b(2, 2), c(3, 3);
    DsTgsimGeometry g;
    g.createProba(true);
    EXPECT_TRUE(g.setProbaTags(UniqueTagVector{a, b}));
    // Setting the same tags again reports no change.
    EXPECT_FALSE(g.setProbaTags(UniqueTagVector{a, b}));
    // The casts only give non-null pointers; the test checks that these links are neither stored
    // nor kept.
    g.setProbaProperties(FloatPropertyVector{nullptr, reinterpret_cast<const FloatProperty*>(&g)});
    g.setTrendProperty(reinterpret_cast<const FloatProperty*>(&g));
    UniqueTagMap map;
    map.set(b, c);
    // The map replaces tag b by c and leaves a as it is.
    EXPECT_TRUE(g.applyUniqueTagMap(map));
    EXPECT_EQ(g.getProbaTags(), (UniqueTagVector{a, c}));
    const Bytes bytes = storeToBytes([&](CArchive& ar) { g.serialize(ar); });
    DsTgsimGeometry loaded;
    loadFromBytes(bytes, [&](CArchive& ar) { loaded.serialize(ar); });
    EXPECT_EQ(loaded.getProbaTags(), (UniqueTagVector{a, c}));
    EXPECT_EQ(loaded.getTrendProperty(), nullptr);
    // resetRedundant drops the trend and probability properties but keeps the tags.
    g.resetRedundant();
    EXPECT_EQ(g.getTrendProperty(), nullptr);
    EXPECT_TRUE(g.getProbaProperties().empty());
    EXPECT_EQ(g.getProbaTags().size(), 2u);
}

}  // namespace
