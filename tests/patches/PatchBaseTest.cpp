/*
 * Tests of PatchBase through TestPatch, whose vertices and centre are set directly and whose
 * update only counts calls and clears the touched flag. A new patch starts touched. Triangle and
 * normal iterators call update while the patch is touched; vertex iterators do not. Further tests
 * cover the base archive of the selected flag, the patch's position against a height surface and a
 * polygon set, and the 2D sign and convexity helpers.
 */
#include "celloria/patches/PatchBase.h"
#include "host/shapes/Polygons3.h"
#include "host/shapes/Surface.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A patch of given vertices and centre; counts its updates.
class TestPatch : public PatchBase {
public:
    std::vector<Vertex3> points;
    Vertex3 centre = Vertex3::undef();
    // Mutable because update is const.
    mutable int updates = 0;

    // Indexes outside the list give undef.
    Vertex3 getVertex(int i) const override { return i >= 0 && i < int(points.size()) ? points[i] : Vertex3::undef(); }
    int getVertexSize() const override { return int(points.size()); }
    Vertex3 getCenter() const override { return centre; }
    using PatchBase::isConvex;
    using PatchBase::isTouched;
    using PatchBase::localDetSignTest;

protected:
    void update() const override {
        ++updates;
        // Clearing the touched flag is what stops later iterator calls from updating again.
        touch(false);
    }
};

shared::Ptr<TestPatch> makeBasePatch() { return shared::Ptr<TestPatch>(new TestPatch); }

TEST(PatchBase, NewPatchDefaults) {
    auto p = makeBasePatch();
    EXPECT_FALSE(p->isSelected());
    EXPECT_TRUE(p->isTouched());
    EXPECT_EQ(p->getVertexSize(), 0);
    EXPECT_EQ(p->getCenter(), Vertex3::undef());
    // The internal azimuth starts at the largest finite float while getAzimuth reports 0, and a
    // patch without vertices still does not count as empty.
    EXPECT_EQ(p->getInternalAzimuth(), static_cast<double>(3.4028235e38f));
    EXPECT_EQ(p->getAzimuth(), 0.0);
    EXPECT_FALSE(p->isEmpty());
}

TEST(PatchBase, TrianglesBeginUpdatesOnceVerticesNever) {
    auto p = makeBasePatch();
    p->vertices_begin();
    EXPECT_EQ(p->updates, 0);
    // Only the triangle side calls update; once that call clears the flag, neither triangles_begin
    // nor normals_end updates again.
    p->triangles_begin();
    EXPECT_EQ(p->updates, 1);
    p->triangles_begin();
    p->normals_end();
    EXPECT_EQ(p->updates, 1);
}

TEST(PatchBase, IteratorsOfTwoPatchesDiffer) {
    auto a = makeBasePatch();
    auto b = makeBasePatch();
    // Iterators of two different empty patches compare unequal, while repeated calls on one patch
    // compare equal.
    EXPECT_NE(a->vertices_begin(), b->vertices_begin());
    EXPECT_EQ(a->vertices_begin(), a->vertices_begin());
}

TEST(PatchBase, ArchiveOfSelectedPatch) {
    auto p = makeBasePatch();
    p->setSelected(true);
    const Bytes bytes = storeToBytes([&](CArchive& ar) { p->Serialize(ar); });
    // An int32 0 followed by the selected flag as one byte.
    EXPECT_EQ(bytes, (Bytes{0, 0, 0, 0, 1}));
    auto q = makeBasePatch();
    loadFromBytes(bytes, [&](CArchive& ar) { q->Serialize(ar); });
    EXPECT_TRUE(q->isSelected());
    // A loaded patch is touched, so its derived data will be rebuilt.
    EXPECT_TRUE(q->isTouched());
    // Four bytes lack the flag byte, so reading fails with a non-zero archive cause.
    EXPECT_NE(archiveCause([&] { loadFromBytes(Bytes{0, 0, 0, 0}, [&](CArchive& ar) { q->Serialize(ar); }); }), 0);
}

shared::Ptr<Surface> flatPatchSurface(double z) {
    // Covers x and y from 0 to 10, with every node at height z.
    auto s = Surface::create(Vertex2(0, 0), 1, 1, 11, 11);
    for (int i = 0; i < 11; ++i)
        for (int j = 0; j < 11; ++j) s->setAt(i, j, z);
    return s;
}

TEST(PatchBase, PositionRelativeToSurface) {
    auto s = flatPatchSurface(10);
    auto p = makeBasePatch();
    p->points = {{1, 1, 5}, {2, 2, 6}};
    p->centre = Vertex3(1.5, 1.5, 5.5);
    // Both vertices under the surface at 10 give GEOM_BELOW; both above give GEOM_ABOVE.
    EXPECT_EQ(p->getPositionRelativeTo(*s), PatchBase::GEOM_BELOW);
    p->points = {{1, 1, 15}, {2, 2, 16}};
    p->centre = Vertex3(1.5, 1.5, 15.5);
    EXPECT_EQ(p->getPositionRelativeTo(*s), PatchBase::GEOM_ABOVE);
    p->points = {{1, 1, 15}, {2, 2, 10}};
    // A vertex exactly at height 10, with the other above, counts as crossing.
    EXPECT_EQ(p->getPositionRelativeTo(*s), PatchBase::GEOM_CROSSING);
    // First vertex off the surface (undefined), second under a defined value.
    p->points = {{100, 100, 5}, {2, 2, 5}};
    // No height is defined under (100, 100), which makes the patch crossing even though the other
    // vertex is below.
    p->centre = Vertex3(2, 2, 5);
    EXPECT_EQ(p->getPositionRelativeTo(*s), PatchBase::GEOM_CROSSING);
}

TEST(PatchBase, HorizontalPositionRelativeToPolygons) {
    auto square = Polygon3::create();
    for (const Vertex3& v : {Vertex3(0, 0, 0), Vertex3(10, 0, 0), Vertex3(10, 10, 0), Vertex3(0, 10, 0)})
        square->push_back(v);
    auto set = Polygons3::create();
    set->add(square);
    auto p = makeBasePatch();
    p->points = {{1, 1, 0}, {2, 2, 0}};
    p->centre = Vertex3(1.5, 1.5, 0);
    // Inside needs the vertices and the centre inside; any mix is partly inside, and everything
    // outside is outside.
    EXPECT_EQ(p->getHorizPositionRelativeTo(*set), PatchBase::HORIZ_INSIDE);
    p->centre = Vertex3(50, 50, 0);  // vertices inside, centre outside
    EXPECT_EQ(p->getHorizPositionRelativeTo(*set), PatchBase::HORIZ_PARTLY_INSIDE);
    p->points = {{1, 1, 0}, {20, 2, 0}};
    EXPECT_EQ(p->getHorizPositionRelativeTo(*set), PatchBase::HORIZ_PARTLY_INSIDE);
    p->points = {{-1, 1, 0}, {20, 2, 0}};
    EXPECT_EQ(p->getHorizPositionRelativeTo(*set), PatchBase::HORIZ_OUTSIDE);
    p->centre = Vertex3(5, 5, 0);  // vertices outside, centre inside
    EXPECT_EQ(p->getHorizPositionRelativeTo(*set), PatchBase::HORIZ_PARTLY_INSIDE);
    // Without vertices the centre decides between 1 and 0.
    p->points.clear();
    EXPECT_EQ(p->getHorizPositionRelativeTo(*set), PatchBase::HORIZ_PARTLY_INSIDE);
    p->centre = Vertex3(50, 5, 0);
    EXPECT_EQ(p->getHorizPositionRelativeTo(*set), PatchBase::HORIZ_OUTSIDE);
}

TEST(PatchBase, LocalDetSignAndConvexity) {
    // The result is the sign of the cross product of the two edges from the first point. Collinear
    // points give 1, so a zero determinant counts as positive, and (0,1)×(1,0) = -1 gives -1.
    EXPECT_EQ(TestPatch::localDetSignTest({0, 0}, {1, 1}, {2, 2}), 1);
    EXPECT_EQ(TestPatch::localDetSignTest({0, 0}, {0, 1}, {1, 0}), -1);
    const auto convex = [](std::vector<Vertex2> v) {
        BaseVector<Vertex2> b;
        for (const auto& p : v) b.push_back(p);
        return TestPatch::isConvex(b);
    };
    EXPECT_TRUE(convex({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    EXPECT_TRUE(convex({{0, 0}, {1, 0}, {2, 1}, {1, 2}, {0, 1}}));
    // The order (0,0), (1,0), (0,1), (1,1) crosses itself and fails.
    EXPECT_FALSE(convex({{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
    // Regression: the corners at P1 and P(n-2) were not compared, so a crossed outline counted as convex.
    EXPECT_FALSE(convex({{0, 0}, {1, 1}, {1, 0}, {0, 1}}));
    // Three collinear points pass, since zero corners count as positive, but two points or none
    // are not convex.
    EXPECT_TRUE(convex({{0, 0}, {1, 1}, {2, 2}}));
    EXPECT_FALSE(convex({{0, 0}, {1, 1}}));
    EXPECT_FALSE(convex({}));
}

}  // namespace
