/*
 * Tests for FaultPatches, a collection that accepts only fault patches and shows their values as
 * numbered attribute columns, with hidden, selected and filter flags for each row. Patches are
 * added as copies or converted from other collections, and selected ones can be merged into one.
 * The collection archives a version and an attribute filter after the base collection data. Tests
 * install a RecordingSink through ScopedSink to check that failed operations report an error and
 * successful ones stay silent.
 */
#include "celloria/patches/FaultPatch.h"
#include "celloria/patches/FaultPatches.h"
#include "host/geometry/Span3.h"
#include "host/math/Undef.h"
#include "host/util/RecordingSink.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A patch that is not a fault patch.
class OtherPatch : public PatchBase {};

class OtherPatches : public PatchesBase {
public:
    OtherPatches() = default;
};

// Unit steps from an origin at 1e6 and 2e6, so indexes map to world points by a plain offset.
const Span3 kSpan(Vertex3(1e6, 2e6, 0), Vertex3::unitX(), Vertex3::unitY(), Vertex3::unitZ(), Vertex3::unit());

// A tilted plane of index triples starting at row i0.
shared::Ptr<FaultPatch> planePatch(int i0, float mean = 0.2f, float size = 100.f) {
    // Sixteen triples over rows i0..i0+3 and columns 0..3 with k = i + j, so planePatch(0), (4)
    // and (8) cover adjacent rows of one plane.
    std::vector<Index3> v;
    for (int i = i0; i < i0 + 4; ++i)
        for (int j = 0; j < 4; ++j) v.push_back(Index3(i, j, i + j));
    auto p = FaultPatch::create();
    p->setSpan(kSpan);
    p->setVerticeIndexes(BaseVector<Index3>(v.begin(), v.end()));
    // Azimuth and dip are zero; the last value shows up in the trace value column, 5.
    p->setValues(0.f, 0.f, mean, size, 0.6f);
    p->updateLimits();
    return p;
}

// Keeps only the texts of events recorded with kind "error".
std::vector<std::string> errors(const ms::RecordingSink& sink) {
    std::vector<std::string> out;
    for (const auto& e : sink.events())
        if (e.kind == "error") out.push_back(e.text);
    return out;
}

TEST(FaultPatches, ColumnsFollowAddedPatches) {
    auto c = FaultPatches::create();
    // An empty collection already has six columns, with the mean input at 4 and the DOUBLE trace
    // value at 5.
    EXPECT_EQ(c->getNoAttr(), 6);
    EXPECT_EQ(c->getMeanInputAttrIndex(), 4);
    EXPECT_EQ(c->getTraceValueAttrIndex(), 5);
    EXPECT_EQ(c->getAttrTypeAt(5), str::DOUBLE);
    EXPECT_TRUE(c->addPatch(planePatch(0).get()));
    EXPECT_FLOAT_EQ(static_cast<float>(c->getAt(4, 0)), 0.2f);
    EXPECT_FLOAT_EQ(static_cast<float>(c->getAt(5, 0)), 0.6f);
    shared::Ptr<OtherPatch> other(new OtherPatch);
    // A patch that is not a FaultPatch is refused, and the size stays 1.
    EXPECT_FALSE(c->addPatch(other.get()));
    EXPECT_EQ(c->getSize(), 1);
    // Column -3 writes through to the patch's own size value.
    c->setAt(-3, 0, 12.5);
    EXPECT_EQ(c->getAt(0)->getSize(), 12.5);
}

TEST(FaultPatches, AddFromPatchCopiesOrConvertsWithFlags) {
    auto source = FaultPatches::create();
    source->addPatch(planePatch(0).get());
    source->setHiddenAt(0, true);
    source->setSelectedAt(0, true);
    source->setPolarPlotFilteredAt(0, true);
    auto c = FaultPatches::create();
    // The added entry is a new object. It takes the hidden, polar-plot filter and selected flags
    // from the source row, while the unset histogram filter stays false. A row past the source's
    // end gives null.
    PatchBase* added = c->addFromPatch(0, source.get());
    ASSERT_NE(added, nullptr);
    EXPECT_NE(added, source->getAt(0));  // a copy
    EXPECT_TRUE(c->isHiddenAt(0));
    EXPECT_TRUE(c->isPolarPlotFilteredAt(0));
    EXPECT_FALSE(c->isHistogramFilteredAt(0));
    EXPECT_TRUE(c->isSelectedAt(0));
    EXPECT_EQ(c->addFromPatch(3, source.get()), nullptr);

    shared::Ptr<OtherPatches> others(new OtherPatches);
    others->addPatch(new OtherPatch);
    // A collection of other patch types is converted entry by entry into FaultPatch objects; null
    // input gives null.
    auto converted = FaultPatches::createFromPatches(others.get());
    ASSERT_EQ(converted->getSize(), 1);
    EXPECT_NE(FaultPatch::narrow(converted->getAt(0)), nullptr);
    EXPECT_EQ(FaultPatches::createFromPatches(nullptr), nullptr);
}

TEST(FaultPatches, MergeSelected) {
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    auto c = FaultPatches::create();
    c->addPatch(planePatch(0).get());
    c->addPatch(planePatch(4).get());
    c->addPatch(planePatch(8).get());
    c->setSelectedAt(0, true);
    // One selected patch is not enough to merge, and a histogram-filtered patch is not counted, so
    // rows 0 and 2 still make only one usable patch. Neither refusal reports an error.
    EXPECT_FALSE(c->mergeSelected());
    c->setSelectedAt(2, true);
    c->setHistogramFilteredAt(2, true);
    EXPECT_FALSE(c->mergeSelected());  // one of the two is filtered
    EXPECT_EQ(c->getSize(), 3);
    EXPECT_TRUE(errors(sink).empty());
    c->setSelectedAt(1, true);
    // Merging all three leaves one selected patch whose size is 3 × 100 = 300 and whose column 4
    // shows 0.6, three times each input's 0.2.
    EXPECT_TRUE(c->mergeSelected());
    ASSERT_EQ(c->getSize(), 1);
    EXPECT_TRUE(c->isSelectedAt(0));
    EXPECT_FLOAT_EQ(static_cast<float>(c->getAt(-3, 0)), 300.f);
    EXPECT_FLOAT_EQ(static_cast<float>(c->getAt(4, 0)), 0.6f);
    EXPECT_TRUE(errors(sink).empty());
}

TEST(FaultPatches, FailedMergeReportsAndChangesNothing) {
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    auto c = FaultPatches::create();
    c->addPatch(FaultPatch::create().get());
    c->addPatch(FaultPatch::create().get());
    c->setSelectedAt(0, true);
    c->setSelectedAt(1, true);
    // Patches without vertices cannot be merged: one error is reported and both patches stay.
    EXPECT_FALSE(c->mergeSelected());
    EXPECT_EQ(c->getSize(), 2);
    EXPECT_EQ(errors(sink), (std::vector<std::string>{"Unable to merge surfaces"}));
}

TEST(FaultPatches, ArchiveVersionZeroMapsTheFilteredAttribute) {
    const struct {
        unsigned code;
        int attribute;
    } cases[] = {{0, -1}, {2, 4}, {4, 5}, {7, -6}, {9, UNDEF_INT}};
    // Each case writes version 0, the base data and a legacy code, then checks which attribute
    // filter the code is read as. A code outside the table, here 9, gives UNDEF_INT.
    for (const auto& tc : cases) {
        auto empty = FaultPatches::create();
        const Bytes bytes = storeToBytes([&](CArchive& ar) {
            ar << int32_t(0);
            empty->PatchesBase::Serialize(ar);
            ar << tc.code;
        });
        auto c = FaultPatches::create();
        loadFromBytes(bytes, [&](CArchive& ar) { c->Serialize(ar); });
        EXPECT_EQ(c->getAttrFilter(), tc.attribute) << tc.code;
    }
}

TEST(FaultPatches, ArchiveRoundTripThroughObjectRecord) {
    auto c = FaultPatches::create();
    c->addPatch(planePatch(0, 0.3f).get());
    c->setAttrFilter(5);
    // WriteObject stores a class record, so Storable::load can recreate a FaultPatches without the
    // caller naming the type.
    const Bytes bytes = storeToBytes([&](CArchive& ar) { ar.WriteObject(c.get()); });
    shared::Ptr<Storable> loaded;
    loadFromBytes(bytes, [&](CArchive& ar) { loaded = Storable::load(ar); });
    auto* r = FaultPatches::narrow(loaded.get());
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->getSize(), 1);
    EXPECT_FLOAT_EQ(static_cast<float>(r->getAt(4, 0)), 0.3f);
    EXPECT_EQ(r->getAttrFilter(), 5);
    // 16 vertices: the four-by-four plane rebuilt from the archived indexes.
    EXPECT_EQ(r->getAt(0)->getVertexSize(), 16);
}

// Regression: a copy of a collection started with an empty path name.
TEST(FaultPatches, CopyKeepsThePathName) {
    auto c = FaultPatches::create();
    c->addPatch(planePatch(0).get());
    c->getPatchPathNameRef() = "faults/north.txt";
    auto copy = FaultPatches::duplicate(c.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getPatchPathName(), "faults/north.txt");
    ASSERT_EQ(copy->getSize(), 1);
    // The copy holds its own patch objects, not the originals.
    EXPECT_NE(copy->getAt(0), c->getAt(0));
}

}  // namespace
