/*
 * Tests the attribute columns and old property codes of SurfacePatches, the loading of
 * hand-written archives of versions 2 and 3, and the conversion of old SurfacePatch data into
 * FaultPatch and FaultPatches. oldArchive writes an archive field by field, embedding patches
 * built by oldPatch. The loading tests pass only while this layout matches what
 * SurfacePatches::Serialize reads.
 */
#include "celloria/patches/FaultPatch.h"
#include "celloria/patches/FaultPatches.h"
#include "celloria/patches/SurfacePatches.h"
#include "host/geometry/Vertex2Archive.h"
#include "host/math/Undef.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Writes an old patch record the way older releases did.
class OldPatch : public SurfacePatch {
public:
    OldPatch() = default;
};

// Mean input `mean`, trace value twice that, size 10 and `vertices` index triples (n, n % 2, 1);
// e.g. mean 0.2 gives trace 0.4, which the conversion test checks.
shared::Ptr<SurfacePatch> oldPatch(float mean, int vertices) {
    shared::Ptr<SurfacePatch> p(new OldPatch);
    p->meanInput = mean;
    p->traceValue = mean * 2.f;
    p->surfSize = 10.f;
    for (int n = 0; n < vertices; ++n) p->verticeIndexes.push_back(Index3(n, n % 2, 1));
    return p;
}

TEST(SurfacePatches, ColumnsAndOldCodes) {
    auto c = SurfacePatches::create();
    // Six attribute columns, of which columns 4 and 5 are doubles.
    EXPECT_EQ(c->getNoAttr(), 6);
    EXPECT_EQ(c->getAttrTypeAt(4), str::DOUBLE);
    EXPECT_EQ(c->getAttrTypeAt(5), str::DOUBLE);
    // Pairs of old property code and attribute number; code 8 and the largest unsigned value map
    // to UNDEF_INT.
    const std::pair<unsigned, int> cases[] = {{0, -1}, {2, 4},         {4, 5},
                                              {7, -6}, {8, UNDEF_INT}, {0xFFFFFFFFu, UNDEF_INT}};
    for (const auto& [code, attribute] : cases) EXPECT_EQ(c->convertFromOldPropertyType(code), attribute) << code;
    // Storing an empty collection writes no bytes at all.
    EXPECT_TRUE(storeToBytes([&](CArchive& ar) { c->Serialize(ar); }).empty());
}

// version, shape part, [span], filter code, lists A B C, property filter, angle filter, [D], [double, path].
Bytes oldArchive(int version, unsigned code, const std::vector<SurfacePatch*>& a, const std::vector<SurfacePatch*>& c,
                 const std::vector<SurfacePatch*>& d, int filterAttribute) {
    // Only the Shape base part of an empty collection is written, as the shape part of the record.
    auto empty = SurfacePatches::create();
    return storeToBytes([&](CArchive& ar) {
        ar << int32_t(version);
        empty->Shape::Serialize(ar);
        // Versions below 3 carry the span as fifteen doubles after the shape part.
        if (version < 3)
            ar << 0.0 << 0.0 << 0.0 << 1.0 << 0.0 << 0.0 << 0.0 << 1.0 << 0.0 << 0.0 << 0.0 << 1.0 << 1.0 << 1.0 << 1.0;
        ar << code;
        // The null pointer stands for list B, written as count 0; lists A and C get their patches.
        for (const auto* list : {&a, static_cast<const std::vector<SurfacePatch*>*>(nullptr), &c}) {
            ar << int32_t(list ? list->size() : 0);
            if (list)
                for (auto* p : *list) ar.WriteObject(p);
        }
        ar << int32_t(1) << int32_t(filterAttribute) << int32_t(1) << 0.0 << 90.0;
        ar << int32_t(0);
        // List D exists from version 1 on, the trailing double and the path name from version 2
        // on.
        if (version >= 1) {
            ar << int32_t(d.size());
            for (auto* p : d) ar.WriteObject(p);
        }
        if (version >= 2) ar << 0.0 << CString("old");
    });
}

TEST(SurfacePatches, VersionTwoBecomesFaultPatches) {
    auto a = oldPatch(0.1f, 3), c = oldPatch(0.2f, 3), d = oldPatch(0.3f, 3);
    const Bytes bytes = oldArchive(2, 4, {a.get()}, {c.get()}, {d.get()}, 0);
    auto r = SurfacePatches::create();
    loadFromBytes(bytes, [&](CArchive& ar) { r->Serialize(ar); });
    ASSERT_EQ(r->getSize(), 3);
    // Version 2 loads every patch as a FaultPatch, in the order A, C, D, as the flags checked
    // below show: C is polar-plot filtered, D hidden.
    for (int i = 0; i < 3; ++i) EXPECT_NE(FaultPatch::narrow(r->getAt(i)), nullptr);
    EXPECT_TRUE(r->isPolarPlotFilteredAt(1));
    EXPECT_TRUE(r->isHiddenAt(2));
    // Column 4 holds the mean input (d: 0.3) and column 5 the trace value (a: 2 × 0.1).
    EXPECT_FLOAT_EQ(static_cast<float>(r->getAt(4, 2)), 0.3f);
    EXPECT_FLOAT_EQ(static_cast<float>(r->getAt(5, 0)), 0.2f);
    // Old filter code 4 becomes attribute 5, as convertFromOldPropertyType maps it.
    EXPECT_EQ(r->getAttrFilter(), 5);
    EXPECT_STREQ(r->getPatchPathName(), "old");
    // The old azimuth window moved to the azimuth attribute; nothing stays under column 0.
    EXPECT_EQ(r->getFilterRanges(0), nullptr);
    ASSERT_NE(r->getFilterRanges(-1), nullptr);
}

// The stored limits of an old patch come over as they are, also where they differ from the box of its vertices
// ((0, 0, 1) to (2, 1, 1) here).
TEST(SurfacePatches, VersionTwoPatchKeepsItsStoredLimits) {
    auto a = oldPatch(0.1f, 3);
    const Window3 stored(Vertex3(-5, -6, -7), Vertex3(8, 9, 10));
    a->limits = stored;
    const Bytes bytes = oldArchive(2, 4, {a.get()}, {}, {}, 0);
    auto r = SurfacePatches::create();
    loadFromBytes(bytes, [&](CArchive& ar) { r->Serialize(ar); });
    ASSERT_EQ(r->getSize(), 1);
    const FaultPatch* f = FaultPatch::narrow(r->getAt(0));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->getLimits().lo, stored.lo);
    EXPECT_EQ(f->getLimits().hi, stored.hi);
    EXPECT_EQ(f->getVertexSize(), 3);
}

TEST(SurfacePatches, VersionThreeKeepsSurfacePatches) {
    auto a = oldPatch(0.1f, 0);
    // Version 3 has no span and keeps plain SurfacePatch objects; filter code 9 gives UNDEF_INT.
    const Bytes bytes = oldArchive(3, 9, {a.get()}, {}, {}, 1);
    auto r = SurfacePatches::create();
    loadFromBytes(bytes, [&](CArchive& ar) { r->Serialize(ar); });
    ASSERT_EQ(r->getSize(), 1);
    EXPECT_NE(SurfacePatch::narrow(r->getAt(0)), nullptr);
    EXPECT_EQ(r->getAt(0)->getVertexSize(), 0);
    EXPECT_EQ(r->getAttrFilter(), UNDEF_INT);
    // A forced rebuild must keep the single loaded patch, even with no vertices.
    r->setRebuildFlag();
    r->setChanged();
    r->rebuild();
    EXPECT_EQ(r->getSize(), 1);
}

TEST(SurfacePatches, FaultPatchTakesTheDataOfASurfacePatch) {
    auto s = oldPatch(0.2f, 3);
    s->azimuth = 1.0f;
    s->dip = 0.5f;
    s->limits = Window3(Vertex3(-1, -2, -3), Vertex3(4, 5, 6));
    s->selected = true;  // the old record's own flag: not the selection
    auto f = FaultPatch::create();
    f->setSelected(true);
    ASSERT_TRUE(f->initializeFromPatch(s.get()));
    // initializeFromPatch clears the target's selection instead of copying the old record's flag.
    EXPECT_FALSE(f->isSelected());
    EXPECT_EQ(f->getVerticeIndexes(), s->verticeIndexes);
    EXPECT_EQ(f->getVertexSize(), 3);
    EXPECT_FLOAT_EQ(f->getMeanInput(), 0.2f);
    EXPECT_FLOAT_EQ(f->getTraceValue(), 0.4f);
    EXPECT_FLOAT_EQ(static_cast<float>(f->getSize()), 10.f);
    EXPECT_FLOAT_EQ(static_cast<float>(f->getInternalAzimuth()), 1.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(f->getInternalDip()), 0.5f);
    EXPECT_EQ(f->getLimits().hi, Vertex3(4, 5, 6));
    EXPECT_FALSE(f->initializeFromPatch(nullptr));

    // Created from the old patch, its own "selected" becomes the selection; the rest as above.
    const shared::Ptr<FaultPatch> made = FaultPatch::createFromSurfacePatch(s.get());
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->isSelected());
    EXPECT_EQ(made->getVerticeIndexes(), s->verticeIndexes);
    EXPECT_EQ(made->getLimits().lo, Vertex3(-1, -2, -3));
    EXPECT_FLOAT_EQ(made->getTraceValue(), 0.4f);
    EXPECT_FLOAT_EQ(static_cast<float>(made->getInternalDip()), 0.5f);
    EXPECT_FALSE(FaultPatch::createFromSurfacePatch(nullptr));

    // A collection of old patches converts patch by patch, flags and selection carried.
    auto old = SurfacePatches::create();
    old->addPatch(s.get());
    old->addPatch(oldPatch(0.3f, 4).get());
    // The collection's selection decides, not the record's flag: patch 0 comes from s with
    // selected set, yet stays unselected after conversion.
    old->setSelectedAt(1, true);
    old->setHistogramFilteredAt(1, true);
    auto converted = FaultPatches::createFromPatches(old.get());
    ASSERT_EQ(converted->getSize(), 2);
    EXPECT_EQ(converted->getAt(1)->getVertexSize(), 4);
    EXPECT_TRUE(converted->isSelectedAt(1));
    EXPECT_TRUE(converted->isHistogramFilteredAt(1));
    EXPECT_FALSE(converted->isSelectedAt(0));
}

}  // namespace
