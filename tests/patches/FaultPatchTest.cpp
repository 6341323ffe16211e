/*
 * Unit tests for FaultPatch, a patch that holds integer index triples and turns them, through its
 * Span3, into world vertices, limits, a centre, an orientation and archive bytes. FaultPatchProbe
 * exposes the protected touched flags, so tests can see when derived lists are due for a rebuild.
 * Tests call a query such as getVertexSize first whenever they need those lists built. Archive
 * tests build the expected bytes from the same raw pieces, then corrupt copies to check version
 * handling and failure on bad input.
 */
#include "celloria/patches/FaultPatch.h"
#include "host/shapes/Surface.h"
#include "host/util/NewerVersionException.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Copies an initializer list into the BaseVector that setVerticeIndexes takes.
BaseVector<Index3> indexes(std::initializer_list<Index3> list) {
    BaseVector<Index3> v;
    for (const auto& p : list) v.push_back(p);
    return v;
}

// Returns the object representation of v in host byte order, which is the order the expected
// archive bytes below are assembled in.
template <class T>
Bytes raw(T v) {
    Bytes b(sizeof(T));
    std::memcpy(b.data(), &v, sizeof(T));
    return b;
}
// Components in x, y, z order; the offset arithmetic in the archive test counts each one as 8
// bytes.
Bytes vertexBytes(const Vertex3& v) { return concat({raw(v.x), raw(v.y), raw(v.z)}); }

// A survey frame at 1e6 offsets with a step of (12.5, 25, 4).
Span3 surveySpan() {
    return Span3(Vertex3(1e6, 2e6, 1e3), Vertex3::unitX(), Vertex3::unitY(), Vertex3::unitZ(), Vertex3(12.5, 25, 4));
}

// True when every derived list is empty (checked without querying, which would rebuild them).
class FaultPatchProbe : public FaultPatch {
public:
    using PatchBase::isTouched;
    using PatchBase::verticesIsTouched;
};

// With no span, the index triple itself is the vertex, so (4, 5, 6) comes back unchanged. An index
// past the end or below zero gives undef for vertices and normals, and a default Index3 for
// triangles.
TEST(FaultPatch, UndefinedSpanGivesIndexVertices) {
    auto p = FaultPatch::create();
    p->setVerticeIndexes(indexes({{1, 2, 3}, {4, 5, 6}}));
    ASSERT_EQ(p->getVertexSize(), 2);
    EXPECT_EQ(p->getVertex(1), Vertex3(4, 5, 6));
    EXPECT_EQ(p->getVertex(2), Vertex3::undef());
    EXPECT_EQ(p->getVertex(-1), Vertex3::undef());
    EXPECT_EQ(p->getNormal(7), Vertex3::undef());
    EXPECT_EQ(p->getTriangle(-3), Index3());
}

TEST(FaultPatch, SpanConversionRoundTripsAtLargeOffsets) {
    auto p = FaultPatch::create();
    p->setSpan(surveySpan());
    // Each index is scaled by its step and added to the origin: 2·12.5 = 25, 4·25 = 100 and 1e3 +
    // 10·4 = 1040. toSpanCoords inverts this exactly despite the 1e6 offsets.
    EXPECT_EQ(p->convertCoords(2, 4, 10), Vertex3(1e6 + 25, 2e6 + 100, 1040));
    EXPECT_EQ(p->toSpanCoords(Vertex3(1e6 + 25, 2e6 + 100, 1040)), Index3(2, 4, 10));
    // 0.5 added, then truncated toward zero.
    auto q = FaultPatch::create();
    // On the undefined span, -0.7 + 0.5 = -0.2 truncates to 0, 2.5 + 0.5 = 3 stays 3, and 0.4 +
    // 0.5 = 0.9 truncates to 0.
    EXPECT_EQ(q->toSpanCoords(Vertex3(-0.7, 2.5, 0.4)), Index3(0, 3, 0));
}

TEST(FaultPatch, SpanHandednessAndMap) {
    const Span3 left(Vertex3(0, 0, 0), Vertex3::unitY(), Vertex3::unitX(), Vertex3::unitZ(), Vertex3(1, 1, 1));
    EXPECT_FALSE(left.isRightHanded());
    EXPECT_TRUE(Span3::undef().isRightHanded());
    EXPECT_TRUE(surveySpan().isRightHanded());
    // map turns a world point back into fractional indices: 12.5/12.5 = 1, 50/25 = 2 and 12/4 = 3.
    const Vertex3 q = surveySpan().map(Vertex3(1e6 + 12.5, 2e6 + 50, 1012));
    EXPECT_TRUE(q.isAlmostEqual(Vertex3(1, 2, 3), 1e-9));
    // Two equal axes leave the frame without an inverse, so map yields undef.
    const Span3 flat(Vertex3(0, 0, 0), Vertex3::unitX(), Vertex3::unitX(), Vertex3::unitZ(), Vertex3(1, 1, 1));
    EXPECT_EQ(flat.map(Vertex3(1, 1, 1)), Vertex3::undef());
}

TEST(FaultPatch, AttributeRange) {
    auto p = FaultPatch::create();
    p->setVerticeIndexes(indexes({{40, 2, 7}, {10, 5, 3}, {25, 1, 9}}));
    // As the expected values show, -6, -5 and -4 give the spread of the first, second and third
    // index components: 10..40, 1..5 and 3..9. Code 0, or a patch without vertices, gives the
    // undefined window.
    const Window1 i = p->getAttributeRange(-6);
    EXPECT_EQ(i.lo, 10);
    EXPECT_EQ(i.hi, 40);
    EXPECT_EQ(p->getAttributeRange(-5).hi, 5);
    EXPECT_EQ(p->getAttributeRange(-4).lo, 3);
    EXPECT_EQ(p->getAttributeRange(0).lo, Window1::undef().lo);
    EXPECT_EQ(FaultPatch::create()->getAttributeRange(-6).lo, Window1::undef().lo);
}

TEST(FaultPatch, SetLimitsTouchesAndCentreUsesLimits) {
    shared::Ptr<FaultPatchProbe> p(new FaultPatchProbe);
    EXPECT_EQ(p->getCenter(), Vertex3::undef());
    p->setVerticeIndexes(indexes({{0, 0, 0}, {2, 2, 2}}));
    EXPECT_EQ(p->getCenter(), Vertex3::undef());  // limits not set, vertices not built
    // setLimits marks both the patch and its vertex list touched. Until the vertices are rebuilt,
    // the centre is the midpoint of the limits, (2, 2, 2); once getVertexSize rebuilds them, the
    // centre becomes the vertex mean, (1, 1, 1).
    p->setLimits(Vertex3(0, 0, 0), Vertex3(4, 4, 4));
    EXPECT_TRUE(p->isTouched());
    EXPECT_TRUE(p->verticesIsTouched());
    EXPECT_EQ(p->getCenter(), Vertex3(2, 2, 2));
    EXPECT_EQ(p->getVertexSize(), 2);
    EXPECT_EQ(p->getCenter(), Vertex3(1, 1, 1));  // now the mean of the vertices
    p->setSpan(surveySpan());
    // Limits are given in index coordinates and converted through the span, so (2, 2, 2) becomes
    // (1e6 + 25, 2e6 + 50, 1e3 + 8).
    p->setLimits(Vertex3(0, 0, 0), Vertex3(2, 2, 2));
    EXPECT_EQ(p->getLimits().lo, Vertex3(1e6, 2e6, 1e3));
    EXPECT_EQ(p->getLimits().hi, Vertex3(1e6 + 25, 2e6 + 50, 1008));
}

shared::Ptr<Surface> flatSurface(double z) {
    // An 11 × 11 grid with unit spacing from the origin, so it covers x and y from 0 to 10 with
    // every node at height z.
    auto s = Surface::create(Vertex2(0, 0), 1, 1, 11, 11);
    for (int i = 0; i < 11; ++i)
        for (int j = 0; j < 11; ++j) s->setAt(i, j, z);
    return s;
}

TEST(FaultPatch, Cut) {
    shared::Ptr<FaultPatchProbe> p(new FaultPatchProbe);
    p->setVerticeIndexes(indexes({{1, 1, 1}, {2, 3, 5}, {3, 3, 9}}));
    // These queries build the derived lists, so both touched flags start false and the test can
    // check that a refused cut leaves them alone.
    p->getVertexSize();
    p->getTrianglesSize();
    // Nothing to cut: false, nothing touched.
    EXPECT_FALSE(p->cut(UNDEF_DOUBLE, UNDEF_DOUBLE, nullptr, nullptr));
    // Undefined and NaN bounds with no surfaces both mean no limit, so nothing is removed and
    // false is returned.
    EXPECT_FALSE(p->cut(std::nan(""), std::nan(""), nullptr, nullptr));
    EXPECT_FALSE(p->isTouched());
    EXPECT_FALSE(p->verticesIsTouched());
    // An upper bound of 6 removes only (3, 3, 9). The two that remain give a top of 5 and a mean
    // of ((1+2)/2, (1+3)/2, (1+5)/2) = (1.5, 2, 3).
    EXPECT_TRUE(p->cut(6, UNDEF_DOUBLE, nullptr, nullptr));
    EXPECT_TRUE(p->isTouched());
    EXPECT_TRUE(p->verticesIsTouched());
    EXPECT_EQ(p->getVerticeIndexes().size(), 2u);
    EXPECT_EQ(p->getLimits().hi.z, 5);
    EXPECT_EQ(p->getCenter(), Vertex3(1.5, 2, 3));
    // A lower surface undefined at the vertices keeps them; a defined one cuts.
    auto offSurface = Surface::create(Vertex2(100, 100), 1, 1, 2, 2);
    // The 2 × 2 grid at (100, 100) has no value under either vertex, so it removes nothing.
    EXPECT_FALSE(p->cut(UNDEF_DOUBLE, UNDEF_DOUBLE, nullptr, offSurface.get()));
    auto s = flatSurface(3);
    // The surface at height 3 removes (1, 1, 1), which lies under it, and keeps (2, 3, 5).
    EXPECT_TRUE(p->cut(UNDEF_DOUBLE, UNDEF_DOUBLE, nullptr, s.get()));
    ASSERT_EQ(p->getVerticeIndexes().size(), 1u);
    EXPECT_EQ(p->getVerticeIndexes()[0], Index3(2, 3, 5));
}

TEST(FaultPatch, ArchiveGoldenBytesAndRoundTrip) {
    auto p = FaultPatch::create();
    p->setSelected(true);
    p->setVerticeIndexes(indexes({{1, 2, 3}}));
    // As the golden bytes show, azimuth 1.5 and dip 0.5 are written before the limits, and 0.2,
    // 100 and 1.2 after them, following the order of the attribute table.
    p->setValues(1.5f, 0.5f, 0.2f, 100.f, 1.2f);
    p->updateLimits();
    const Bytes bytes = storeToBytes([&](CArchive& ar) { p->Serialize(ar); });
    const Span3 u;
    // Layout: version 1, the base patch's int32 0 and selected byte, the undefined span's five
    // vertices, the two angles, the low and high limits (both (1, 2, 3) from updateLimits), the
    // three values, then the index count 1 and the triple.
    const Bytes expected =
        concat({raw<int32_t>(1), raw<int32_t>(0), Bytes{1}, vertexBytes(u.getOrigin()), vertexBytes(u.getAxisI()),
                vertexBytes(u.getAxisJ()), vertexBytes(u.getAxisK()), vertexBytes(u.getStep()), raw(1.5f), raw(0.5f),
                vertexBytes(Vertex3(1, 2, 3)), vertexBytes(Vertex3(1, 2, 3)), raw(0.2f), raw(100.f), raw(1.2f),
                raw<int32_t>(1), raw<int32_t>(1), raw<int32_t>(2), raw<int32_t>(3)});
    EXPECT_EQ(bytes, expected);

    auto q = FaultPatch::create();
    loadFromBytes(bytes, [&](CArchive& ar) { q->Serialize(ar); });
    EXPECT_TRUE(q->isSelected());
    EXPECT_EQ(q->getVerticeIndexes()[0], Index3(1, 2, 3));
    EXPECT_FLOAT_EQ(static_cast<float>(q->getSize()), 100.f);
    // With the undefined span, the vertex built after loading equals the stored index triple.
    EXPECT_EQ(q->getVertex(0), Vertex3(1, 2, 3));

    // Version 0: limits recomputed from the vertices.
    Bytes v0 = bytes;
    v0[0] = 0;
    // The version takes 4 bytes, the base patch 5, the span 15 components of 8 bytes, and the two
    // floats 8, so the limits start at byte 137 and take 48 bytes.
    const size_t limitsAt = 4 + 5 + 15 * 8 + 8;
    // With the stored limits zeroed, the high limit (1, 2, 3) expected below can only come from
    // the vertices.
    std::fill(v0.begin() + limitsAt, v0.begin() + limitsAt + 48, 0);
    auto r = FaultPatch::create();
    loadFromBytes(v0, [&](CArchive& ar) { r->Serialize(ar); });
    EXPECT_EQ(r->getLimits().hi, Vertex3(1, 2, 3));

    // Newer version, truncation and an oversized count fail.
    Bytes newer = bytes;
    // Version 2 exceeds the table's version 1, so loading throws a NewerVersionException by
    // pointer, which the test releases with Delete.
    newer[0] = 2;
    bool refused = false;
    try {
        loadFromBytes(newer, [&](CArchive& ar) { r->Serialize(ar); });
    } catch (sys::NewerVersionException* e) {
        e->Delete();
        refused = true;
    }
    EXPECT_TRUE(refused);
    // Dropping the last index component makes the read run past the end; archiveCause returns a
    // non-zero cause for that failure.
    Bytes shortBytes(bytes.begin(), bytes.end() - 4);
    EXPECT_NE(archiveCause([&] { loadFromBytes(shortBytes, [&](CArchive& ar) { r->Serialize(ar); }); }), 0);
    Bytes huge = bytes;
    // The count is the first of the last four int32 values: count, then 1, 2, 3.
    const size_t countAt = bytes.size() - 16;
    // On a little-endian host, setting the count's fourth byte to 0x10 makes it far larger than
    // the 12 bytes left, and loading fails.
    huge[countAt + 3] = 0x10;
    EXPECT_NE(archiveCause([&] { loadFromBytes(huge, [&](CArchive& ar) { r->Serialize(ar); }); }), 0);
}

TEST(FaultPatch, CopyCarriesNoDerivedData) {
    shared::Ptr<FaultPatchProbe> p(new FaultPatchProbe);
    p->setSelected(true);
    p->setVerticeIndexes(indexes({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 2}}));
    ASSERT_GT(p->getTrianglesSize(), 0);
    ASSERT_FALSE(p->isTouched());
    // The copy constructor takes the indexes and selection but marks derived data touched, so the
    // copy rebuilds its triangles rather than carrying them over.
    shared::Ptr<FaultPatchProbe> copy(new FaultPatchProbe(*p));
    EXPECT_TRUE(copy->isTouched());
    EXPECT_TRUE(copy->verticesIsTouched());
    EXPECT_TRUE(copy->isSelected());
    EXPECT_EQ(copy->getVerticeIndexes(), p->getVerticeIndexes());
    auto duplicate = FaultPatch::duplicate(p.get());
    ASSERT_TRUE(duplicate);
    EXPECT_EQ(duplicate->getVerticeIndexes().size(), 4u);
    // duplicate of null gives null; PatchBase::duplicate also accepts the probe.
    EXPECT_FALSE(FaultPatch::duplicate(nullptr));
    EXPECT_TRUE(PatchBase::duplicate(p.get()));

    auto q = FaultPatch::create();
    EXPECT_FALSE(q->initializeFromPatch(nullptr));
    // initializeFromPatch refuses null; otherwise it takes the selection and all four indexes.
    EXPECT_TRUE(q->initializeFromPatch(p.get()));
    EXPECT_TRUE(q->isSelected());
    EXPECT_EQ(q->getVerticeIndexes().size(), 4u);
}

TEST(FaultPatch, AttributeTableByName) {
    const auto* m = FaultPatch::getAttrManagerStatic();
    const char* names[] = {
        "span", "azimuth", "dip", "limits", "meanInputDummy", "surfSize", "traceValueDummy", "vertice_indexes"};
    // The eight attributes keep this order, which is also the order of the archived fields, and
    // the table's version 1 is the version written first.
    ASSERT_EQ(m->getAttributes().size(), 8u);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(m->getAttributes()[i]->getName(), CString(names[i]));
    EXPECT_EQ(m->getVersion(), 1u);
}

}  // namespace

namespace {

struct OrientationCase {
    const char* name;
    bool rightHanded;
};

using fixtures::PrintTo;

class FaultPatchOrientation : public ::testing::TestWithParam<OrientationCase> {};

// Points of the plane i + j + k = 3 (at 1e6 offsets, where the fit is centred), whatever the fitted normal's sign.
TEST_P(FaultPatchOrientation, PlaneOfUnitNormal) {
    const auto& c = GetParam();
    BaseVector<Vertex3> pts;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) pts.push_back(Vertex3(1e6 + i, 1e6 + j, 3 - 2e6 - i - j));
    const Span3 span =
        c.rightHanded ? Span3::undef()
                      : Span3(Vertex3(0, 0, 0), Vertex3::unitY(), Vertex3::unitX(), Vertex3::unitZ(), Vertex3(1, 1, 1));
    double az = 0, dip = 0;
    EXPECT_TRUE(FaultPatch::computeOrientation(pts, span, az, dip));
    const double pi = std::acos(-1.0);
    EXPECT_NEAR(az, c.rightHanded ? 5 * pi / 4 : 7 * pi / 4, 1e-6);
    EXPECT_NEAR(dip, std::atan(std::sqrt(2.0)), 1e-6);
}
INSTANTIATE_TEST_SUITE_P(Spans, FaultPatchOrientation,
                         ::testing::Values(OrientationCase{"rightHanded", true}, OrientationCase{"leftHanded", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FaultPatch, OrientationOfPlaneAlongFirstAxisIsFlat) {
    BaseVector<Vertex3> pts;
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) pts.push_back(Vertex3(5, j, k));
    double az = 0, dip = 1;
    // A plane x = 5 has a horizontal normal; computeOrientation returns false and sets the dip to
    // 0.
    EXPECT_FALSE(FaultPatch::computeOrientation(pts, Span3::undef(), az, dip));
    EXPECT_EQ(dip, 0);
}

}  // namespace
