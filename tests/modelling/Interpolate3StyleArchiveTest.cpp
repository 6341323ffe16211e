// Archive of the zone modelling settings: the current form, hand-built archives of every older version,
// and refused input (newer versions, untrusted counts, trees that close a cycle).
#include "celloria/facies/FaciesBodyStyle.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "host/shapes/Polygon3.h"
#include "host/util/NewerVersionException.h"
#include "tests/fixtures/ByteWriter.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

// Writes the object together with its class record; loadObject reads it back through
// Storable::load.
Bytes storeObject(const CObject* object) {
    return storeToBytes([&](CArchive& ar) { ar.WriteObject(object); });
}

// narrow gives null when the object read is not an Interpolate3Style. Every byte must be consumed,
// so trailing data fails the check.
shared::Ptr<Interpolate3Style> loadObject(const Bytes& bytes) {
    shared::Ptr<Interpolate3Style> result;
    loadFromBytes(bytes, [&](CArchive& ar) {
        result = Interpolate3Style::narrow(Storable::load(ar).get());
        EXPECT_EQ(ar.bytesLeft(), 0u);
    });
    return result;
}

// Body only: the version and fields without a class record, so the object must already exist when
// it is read back.
Bytes storeBody(Interpolate3Style& style) {
    return storeToBytes([&](CArchive& ar) { style.Serialize(ar); });
}

// Reads into an existing style and checks that no byte is left unread.
void loadBody(const Bytes& bytes, Interpolate3Style& style) {
    loadFromBytes(bytes, [&](CArchive& ar) {
        style.Serialize(ar);
        EXPECT_EQ(ar.bytesLeft(), 0u);
    });
}

// The facies code of each entry in list order, with -1 for a null entry, so null places show up in
// comparisons.
std::vector<int> styleCodesOf(const Interpolate3Styles& list) {
    std::vector<int> codes;
    for (int i = 0; i < list.size(); ++i) codes.push_back(list.getAt(i) ? list.getAt(i)->getFaciesCode() : -1);
    return codes;
}

void writeZeros(CArchive& ar, int count) {
    for (int i = 0; i < count; ++i) ar << static_cast<uint8_t>(0);
}

// The fixed-buffer record of archives up to version 3, at its own version 1 or 0 (with a Style record).
void writeLegacyRecord(CArchive& ar, int version) {
    // The two runs of zeros come to 461 and 125 bytes, 586 after the version integer (and after
    // the extra integer of version 0). The total must match the fixed buffer the reader takes, or
    // every later record is read at the wrong offset.
    ar << static_cast<int32_t>(version);
    if (version == 0) ar << static_cast<int32_t>(0);
    writeZeros(ar, 5 + 20 + 40 + 4 + 32 + 12 * 24 + 3 * 24);
    writeZeros(ar, 1 + 3 * 4 + 4 + 2 * 16 + 2 * 4 + 7 * 8 + 3 * 4);
}

TEST(Interpolate3StyleArchive, DefaultStyleRoundTripsEqual) {
    shared::Ptr<Interpolate3Style> style = Interpolate3Style::create();
    // A default style must still write a body longer than the two version integers checked below.
    const Bytes stored = storeBody(*style);
    fixtures::ByteWriter head;
    head.i32(8).i32(0);  // version, then the base's own version
    ASSERT_GT(stored.size(), head.bytes().size());
    EXPECT_TRUE(std::equal(head.bytes().begin(), head.bytes().end(), stored.begin()));

    shared::Ptr<Interpolate3Style> loaded = Interpolate3Style::create();
    loadBody(stored, *loaded);
    // Storing the loaded style gives the same bytes again, so every field survives the round trip.
    EXPECT_EQ(storeBody(*loaded), stored);
    EXPECT_EQ(loaded->getMethod(), geoEnums::INTERP_NOT_CHOSEN);
    EXPECT_EQ(loaded->getArchiveVersion(), 8);

    const Bytes object = storeObject(style.get());
    fixtures::ByteWriter record;
    // The object form begins with a new-class record for Interpolate3Style at schema 1, compared
    // byte for byte with the start of the stored bytes.
    record.newClass("Interpolate3Style", 1);
    EXPECT_EQ(Bytes(object.begin(), object.begin() + static_cast<long>(record.bytes().size())), record.bytes());
    shared::Ptr<Interpolate3Style> read = loadObject(object);
    ASSERT_TRUE(read);
    EXPECT_EQ(storeBody(*read), stored);
}

TEST(Interpolate3StyleArchive, TreeRoundTripsWithParentLinks) {
    shared::Ptr<Interpolate3Style> zone = Interpolate3Style::create();
    // A facies child with its own facies child, a hierarchy child, a body style, a truncated
    // Gaussian facies and a smoothing expression, so that every list and record is written.
    zone->setMethod(geoEnums::INTERP_SISIM);
    zone->getByFaciesCode(2, true)->getByFaciesCode(3, true);
    zone->getByHierarchyCode(4, true);
    zone->getBodyStyles().push_back(FaciesBodyStyle::create().get());
    DsTgsimFacies tgsim;
    tgsim.setFaciesCode(6);
    zone->getTgsimFacies() = {tgsim};
    zone->doSmooth(true);
    zone->getSmoothUpscaledImportance().setExpr("$w");

    const Bytes stored = storeObject(zone.get());
    shared::Ptr<Interpolate3Style> loaded = loadObject(stored);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(storeObject(loaded.get()), stored);
    EXPECT_EQ(styleCodesOf(loaded->getFaciesStyles()), (std::vector<int>{2}));
    EXPECT_EQ(styleCodesOf(loaded->getHierarchyStyles()), (std::vector<int>{4}));
    const Interpolate3Style* facies = loaded->getFaciesStyles().getAt(0);
    // Parent links are rebuilt on load: facies children point to the style that holds them, while
    // a hierarchy child has no parent.
    EXPECT_EQ(facies->getParentZoneStyle(), loaded.get());
    EXPECT_EQ(facies->getFaciesStyles().getAt(0)->getParentZoneStyle(), facies);
    EXPECT_EQ(loaded->getHierarchyStyles().getAt(0)->getParentZoneStyle(), nullptr);
    ASSERT_EQ(loaded->getBodyStyles().size(), 1);
    EXPECT_NE(loaded->getBodyStyles()[0], nullptr);
    EXPECT_EQ(loaded->getTgsimFacies().size(), 1u);
    EXPECT_EQ(loaded->getSmoothUpscaledImportance().getExpr(), CString("$w"));
}

// ---- hand-built archives of versions 2 to 8 ----

struct Layout {
    // Also used as the name of the test instance.
    std::string name;
    int version;
    int tgsimCount;      // truncated Gaussian facies stored (versions 3 and later)
    int legacyVersion;   // own version of the legacy record (versions 3 and older)
    size_t tgsimLoaded;  // records after loading
};

using fixtures::PrintTo;

// A style of method 16 with hierarchy children of codes 3 and 5, each part written by its record's own
// writer, in the order of `version`.
Bytes buildArchive(int version, int tgsimCount, int legacyVersion, int32_t storedCount) {
    // storedCount is the count written before the truncated Gaussian records. The loading tests
    // pass tgsimCount; the refusal test passes a count that does not match the records written.
    return storeToBytes([&](CArchive& ar) {
        ar << static_cast<int32_t>(version);
        shared::Ptr<Interpolate3Style> base = Interpolate3Style::create();
        base->setMethod(geoEnums::INTERP_KRIGING);
        // The qualified call writes only the base part, with its own version, and skips the
        // override.
        base->InterpolateStyle::Serialize(ar);
        ar << static_cast<int32_t>(0);  // body styles
        // Two hierarchy children follow, each written as a full object.
        ar << static_cast<int32_t>(2);
        // Both children stay alive while the archive is written, so that they are two objects to it.
        shared::Ptr<Interpolate3Style> children[] = {Interpolate3Style::create(), Interpolate3Style::create()};
        children[0]->setFaciesCode(3);
        children[1]->setFaciesCode(5);
        for (const shared::Ptr<Interpolate3Style>& child : children) ar.WriteObject(child.get());
        // From version 7, an empty facies style list follows the hierarchy list.
        if (version >= 7) ar << static_cast<int32_t>(0);  // facies styles
        DsFacies facies;
        facies.use(true);
        facies.serialize(ar);
        // Versions 3 and older carry the fixed-buffer record between the facies and trend records.
        if (version <= 3) writeLegacyRecord(ar, legacyVersion);
        DsTrend().serialize(ar);
        DsAssign().serialize(ar);
        DsUser().serialize(ar);
        DsObject().serialize(ar);
        DsKriging().serialize(ar);
        DsExpert().serialize(ar);
        DsFraction().serialize(ar);
        // From version 3, the count comes first, then that many records, then the geometry record
        // in every case.
        if (version >= 3) {
            ar << storedCount;
            for (int i = 0; i < tgsimCount; ++i) {
                DsTgsimFacies record;
                record.setFaciesCode(i + 1);
                record.serialize(ar);
            }
            DsTgsimGeometry().serialize(ar);
        }
        // The values that Loads expects back: tab 7, index 1, calculate on, log off, hierarchy tag
        // 5, facies code 12, horizontal on, separate off.
        ar << static_cast<int32_t>(7) << static_cast<int32_t>(1) << static_cast<uint8_t>(1) << static_cast<uint8_t>(0)
           << KidTag(5) << static_cast<int32_t>(12) << static_cast<uint8_t>(1) << static_cast<uint8_t>(0);
        // Only from version 6; older archives load estimation type 0.
        if (version >= 6) {
            DsEstimation estimation;
            estimation.setEstimationType(3);
            estimation.serialize(ar);
        }
        if (version >= 7) {
            // Three flags, then the IJ distance 4 (default 3), another integer, and the upscaled
            // importance 6.0 (default 5.0).
            ar << static_cast<uint8_t>(1) << static_cast<uint8_t>(1) << static_cast<uint8_t>(1);
            Variable<int>(4).serialize(ar, true);
            Variable<int>(5).serialize(ar, true);
            Variable<double>(6.0).serialize(ar, true);
        }
        // Version 8 adds a DsMPFacies record at the very end.
        if (version >= 8) DsMPFacies().serialize(ar);
    });
}

class OlderArchive : public ::testing::TestWithParam<Layout> {};

TEST_P(OlderArchive, Loads) {
    const Layout& c = GetParam();
    shared::Ptr<Interpolate3Style> style = Interpolate3Style::create();
    // The stored count equals the number of records written, so every row loads completely.
    loadBody(buildArchive(c.version, c.tgsimCount, c.legacyVersion, c.tgsimCount), *style);

    EXPECT_EQ(style->getArchiveVersion(), c.version);
    EXPECT_EQ(style->getMethod(), geoEnums::INTERP_KRIGING);
    EXPECT_EQ(styleCodesOf(style->getHierarchyStyles()), (std::vector<int>{3, 5}));
    EXPECT_TRUE(style->getFaciesStyles().empty());
    EXPECT_TRUE(style->getFacies().use());
    EXPECT_EQ(style->getUiActiveTab(), 7);
    EXPECT_EQ(style->getUiActiveIndex(), 1);
    EXPECT_TRUE(style->doCalculate());
    EXPECT_FALSE(style->makeLog());
    EXPECT_EQ(style->getHierarchyTag(), KidTag(5));
    EXPECT_EQ(style->getFaciesCode(), 12);
    EXPECT_TRUE(style->isHorizontal());
    EXPECT_FALSE(style->isSeparate());
    EXPECT_EQ(style->getEstimation().getEstimationType(), c.version >= 6 ? 3 : 0);
    // Without the smoothing record the defaults stay.
    EXPECT_EQ(style->doSmooth(), c.version >= 7);
    EXPECT_EQ(style->useMedianIK(), c.version >= 7);
    EXPECT_EQ(style->getSmoothIJDistance().getStoredValue(), c.version >= 7 ? 4 : 3);
    EXPECT_EQ(style->getSmoothUpscaledImportance().getStoredValue(), c.version >= 7 ? 6.0 : 5.0);

    // Versions 3 and 4 load one record more than they wrote: 2 written gives 3. With none written
    // (v4_noFacies), nothing is added.
    ASSERT_EQ(style->getTgsimFacies().size(), c.tgsimLoaded);
    if (c.tgsimLoaded > static_cast<size_t>(c.tgsimCount)) {
        // Versions 3 and 4 gain a new first facies with two empty polygons.
        const DsTgsimFacies& first = style->getTgsimFacies()[0];
        EXPECT_EQ(first.getFaciesCode(), INT_MAX);
        ASSERT_TRUE(first.getInnerPolygon());
        ASSERT_TRUE(first.getOuterPolygon());
        EXPECT_EQ(first.getInnerPolygon()->getNoPoints(), 0);
        EXPECT_EQ(first.getOuterPolygon()->getNoPoints(), 0);
    }
    // The records written carry codes 1 to tgsimCount, so the last one has code tgsimCount, even
    // after an added first record.
    if (!style->getTgsimFacies().empty()) { EXPECT_EQ(style->getTgsimFacies().back().getFaciesCode(), c.tgsimCount); }
}

// Only the v2 row writes the legacy record at its own version 0; every other row uses 1.
INSTANTIATE_TEST_SUITE_P(Versions, OlderArchive,
                         ::testing::Values(Layout{"v8", 8, 1, 1, 1}, Layout{"v7", 7, 0, 1, 0}, Layout{"v6", 6, 0, 1, 0},
                                           Layout{"v5", 5, 2, 1, 2}, Layout{"v4", 4, 2, 1, 3},
                                           Layout{"v4_noFacies", 4, 0, 1, 0}, Layout{"v3", 3, 2, 1, 3},
                                           Layout{"v2_legacyStyle", 2, 0, 0, 0}),
                         [](const ::testing::TestParamInfo<Layout>& info) { return info.param.name; });

TEST(Interpolate3StyleArchive, Version6MovesItsChildrenToTheFaciesList) {
    shared::Ptr<Interpolate3Style> style = Interpolate3Style::create();
    loadBody(buildArchive(6, 0, 1, 0), *style);
    // Version 6 kept facies children in the hierarchy list. With false as the first argument, they
    // stay there.
    style->moveOldVersion(false, true);
    EXPECT_EQ(style->getHierarchyStyles().size(), 2);  // nothing without `move`
    style->moveOldVersion(true, true);
    EXPECT_TRUE(style->getHierarchyStyles().empty());
    ASSERT_EQ(styleCodesOf(style->getFaciesStyles()), (std::vector<int>{3, 5}));
    for (int i = 0; i < 2; ++i) {
        // Moved children point to the zone as their parent and count as facies styles.
        EXPECT_EQ(style->getFaciesStyles().getAt(i)->getParentZoneStyle(), style.get());
        EXPECT_TRUE(style->getFaciesStyles().getAt(i)->isFaciesStyle());
    }
    // A second call keeps them where they are.
    style->moveOldVersion(true, true);
    EXPECT_EQ(style->getFaciesStyles().size(), 2);

    // A current archive moves nothing.
    shared::Ptr<Interpolate3Style> current = Interpolate3Style::create();
    loadBody(buildArchive(8, 0, 1, 0), *current);
    // Version 8 keeps both children in the hierarchy list even with true.
    current->moveOldVersion(true, true);
    EXPECT_EQ(current->getHierarchyStyles().size(), 2);
}

// ---- versions 0 and 1 ----

struct OldLayout {
    std::string name;
    int version;
    int subVersion;  // version of the old base part
    bool legacy;     // the legacy record follows
};

// Versions 0 and 1 store their fields in another order. subVersion decides which base-part fields
// are present, and version 1 adds fields at several points.
Bytes buildOldArchive(const OldLayout& c) {
    return storeToBytes([&](CArchive& ar) {
        ar << static_cast<int32_t>(c.version) << static_cast<int32_t>(c.subVersion);
        shared::Ptr<Interpolate3Style> base = Interpolate3Style::create();
        base->setMethod(geoEnums::INTERP_SGSIM);
        base->InterpolateStyle::Serialize(ar);
        // A base part older than 3 writes four more bytes here.
        if (c.subVersion < 3) writeZeros(ar, 4);
        ar << static_cast<uint8_t>(1) << static_cast<int32_t>(2) << static_cast<int32_t>(3) << 4.5;
        if (c.subVersion >= 1) writeZeros(ar, 8);
        if (c.subVersion >= 2) {
            // The sub-version 2 fields: secondary property on, correlation 0.6, secondary tag 21,
            // then facies use and tag 22.
            ar << static_cast<uint8_t>(1) << 0.6 << 0.4 << KidTag(21);
            writeZeros(ar, 1 + 1 + 4);
            ar << static_cast<uint8_t>(1) << KidTag(22);
        }
        if (c.version == 1) ar << static_cast<int32_t>(6);
        ar << static_cast<uint8_t>(c.legacy ? 1 : 0) << static_cast<uint8_t>(1);
        if (c.version == 1) ar << static_cast<uint8_t>(0);
        // The assign record: input type, constant 2.5, surface tag and property tag, all read back
        // by the test.
        ar << KidTag(5) << static_cast<int32_t>(mathEnums::INPUT_PROPERTY) << 2.5f << UniqueTag(1, 2) << KidTag(23);
        if (c.version == 1) ar << UniqueTag(3, 4) << static_cast<int32_t>(1);
        ar << static_cast<uint8_t>(0) << static_cast<uint8_t>(0);
        // The legacy record, at its own version 1, follows only when its flag was written as 1.
        if (c.legacy) writeLegacyRecord(ar, 1);
        ar << static_cast<int32_t>(0) << static_cast<uint8_t>(0) << static_cast<int32_t>(2);
        for (int i = 0; i < 2; ++i) ar << static_cast<int32_t>(0) << 0.0;
        // Version 1 ends with the object background (surface, constant 7, tag 24) and one body
        // style.
        if (c.version == 1) {
            writeZeros(ar, 4 + 1 + 1);
            ar << static_cast<int32_t>(mathEnums::INPUT_SURFACE) << static_cast<int32_t>(7) << KidTag(24);
            ar << static_cast<int32_t>(1);
            ar.WriteObject(FaciesBodyStyle::create().get());
        }
    });
}

class OldestArchive : public ::testing::TestWithParam<OldLayout> {};

TEST_P(OldestArchive, FillsThePresentRecords) {
    const OldLayout& c = GetParam();
    shared::Ptr<Interpolate3Style> style = Interpolate3Style::create();
    // The test expects variance reduction 0.9 with no expression after loading, so this expression
    // must not survive the load.
    style->getKriging().getVarianceReduction().setExpr("$vr");
    loadBody(buildOldArchive(c), *style);

    EXPECT_EQ(style->getArchiveVersion(), c.version);
    EXPECT_EQ(style->getMethod(), geoEnums::INTERP_SGSIM);
    EXPECT_TRUE(style->isHorizontal());
    EXPECT_TRUE(style->doCalculate());
    EXPECT_EQ(style->getHierarchyTag(), KidTag(5));
    const DsAssign& assign = style->getAssign();
    EXPECT_EQ(assign.getInputType(), mathEnums::INPUT_PROPERTY);
    EXPECT_EQ(assign.getConstant().getStoredValue(), 2.5f);
    EXPECT_EQ(assign.getSurfaceTag(), UniqueTag(1, 2));
    EXPECT_EQ(assign.getPropertyTag(), KidTag(23));
    EXPECT_FALSE(assign.isUpscaledUnchanged());
    EXPECT_FALSE(style->isSeparate());
    const DsKriging& kriging = style->getKriging();
    EXPECT_EQ(kriging.getVarianceReduction().getStoredValue(), 0.9);
    EXPECT_TRUE(kriging.getVarianceReduction().getExpr().IsEmpty());
    if (c.subVersion >= 2) {
        EXPECT_TRUE(kriging.useSecProperty());
        EXPECT_EQ(kriging.getCokrigingType(), DsKriging::COLC);
        EXPECT_EQ(kriging.getCorrCoeff().getStoredValue(), 0.6);
        EXPECT_EQ(kriging.getSecPropertyTag(), KidTag(21));
        EXPECT_TRUE(style->getFacies().use());
        EXPECT_EQ(style->getFacies().getKidTag(), KidTag(22));
    } else {
        EXPECT_FALSE(kriging.useSecProperty());
        EXPECT_FALSE(style->getFacies().use());
    }
    if (c.version == 1) {
        EXPECT_EQ(style->getUiActiveTab(), 6);
        EXPECT_FALSE(style->makeLog());
        EXPECT_EQ(assign.getSeismicTag(), UniqueTag(3, 4));
        EXPECT_EQ(assign.getSeismicStyle().getMethod(), 1);
        EXPECT_EQ(style->getObject().getBgType(), mathEnums::INPUT_SURFACE);
        EXPECT_EQ(style->getObject().getBgConstant(), 7);
        EXPECT_EQ(style->getObject().getBgKidTag(), KidTag(24));
        ASSERT_EQ(style->getBodyStyles().size(), 1);
        EXPECT_NE(style->getBodyStyles()[0], nullptr);
    } else {
        EXPECT_TRUE(style->makeLog());
        EXPECT_TRUE(style->getBodyStyles().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, OldestArchive,
                         ::testing::Values(OldLayout{"v1", 1, 2, false}, OldLayout{"v1_legacy", 1, 4, true},
                                           OldLayout{"v0", 0, 2, false}, OldLayout{"v0_legacy", 0, 2, true},
                                           OldLayout{"v0_oldBase", 0, 0, false}),
                         [](const ::testing::TestParamInfo<OldLayout>& info) { return info.param.name; });

// ---- refused input ----

TEST(Interpolate3StyleArchive, NewerVersionIsRefusedBeforeAnythingElse) {
    // Version 9, one above the current 8, followed by four more bytes.
    fixtures::ByteWriter bytes;
    bytes.i32(9).i32(0);
    shared::Ptr<Interpolate3Style> style = Interpolate3Style::create();
    bool newer = false;
    try {
        loadFromBytes(bytes.bytes(), [&](CArchive& ar) {
            try {
                style->Serialize(ar);
            } catch (...) {
                // Only the version integer is read before the throw, so 4 of the 8 bytes remain.
                EXPECT_EQ(ar.bytesLeft(), 4u);
                throw;
            }
        });
    } catch (sys::NewerVersionException* e) {
        e->Delete();
        newer = true;
    }
    EXPECT_TRUE(newer);
}

TEST(Interpolate3StyleArchive, UntrustedTgsimCountThrowsBeforeResizing) {
    // A negative count and a very large one must both make archiveCause return something other
    // than -1. The list keeps its earlier two entries, so the count is checked before any resize.
    for (int32_t count : {-1, 1000000}) {
        shared::Ptr<Interpolate3Style> style = Interpolate3Style::create();
        style->getTgsimFacies().resize(2);
        const Bytes bytes = buildArchive(8, 0, 1, count);
        EXPECT_NE(archiveCause([&] { loadFromBytes(bytes, [&](CArchive& ar) { style->Serialize(ar); }); }), -1)
            << count;
        EXPECT_EQ(style->getTgsimFacies().size(), 2u) << count;
    }
}

TEST(Interpolate3StyleArchive, TreeThatClosesACycleIsRefused) {
    shared::Ptr<Interpolate3Style> self = Interpolate3Style::create();
    // The style is its own hierarchy child. The list is cleared after storing so that the object
    // does not go on referring to itself.
    self->getHierarchyStyles().push_back(self.get());
    const Bytes selfBytes = storeObject(self.get());
    self->getHierarchyStyles().clear();

    shared::Ptr<Interpolate3Style> zone = Interpolate3Style::create();
    Interpolate3Style* child = zone->getByFaciesCode(1, true);
    // A loop over two levels: the zone is the hierarchy child of its own facies child.
    child->getHierarchyStyles().push_back(zone.get());
    const Bytes loopBytes = storeObject(zone.get());
    child->getHierarchyStyles().clear();

    for (const Bytes& bytes : {selfBytes, loopBytes})
        EXPECT_NE(archiveCause([&] { loadFromBytes(bytes, [](CArchive& ar) { Storable::load(ar); }); }), -1);

    // A child in both lists is no cycle.
    shared::Ptr<Interpolate3Style> twice = Interpolate3Style::create();
    // The same child sits in the facies and hierarchy lists; after loading it is still one object
    // in both.
    twice->getHierarchyStyles().push_back(twice->getByFaciesCode(2, true));
    shared::Ptr<Interpolate3Style> loaded = loadObject(storeObject(twice.get()));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getHierarchyStyles().getAt(0), loaded->getFaciesStyles().getAt(0));
}

// A loaded tree may hold null entries and one child in several places; its duplicate dropped the null entries
// and copied a shared child once per place, so the copy stored other bytes than the original.
TEST(Interpolate3StyleArchive, DuplicateOfALoadedTreeStoresTheSameBytesRegression) {
    shared::Ptr<Interpolate3Style> zone = Interpolate3Style::create();
    zone->setMethod(geoEnums::INTERP_SISIM);
    // Null entries in every list, and one child shared between the facies and hierarchy lists.
    zone->getFaciesStyles().push_back(nullptr);
    Interpolate3Style* shared = zone->getByFaciesCode(2, true);
    shared->getFaciesStyles().push_back(nullptr);
    shared->getByFaciesCode(3, true);
    zone->getHierarchyStyles().push_back(shared);
    zone->getHierarchyStyles().push_back(nullptr);
    zone->getBodyStyles().push_back(nullptr);
    zone->getBodyStyles().push_back(FaciesBodyStyle::create().get());
    shared::Ptr<Interpolate3Style> loaded = loadObject(storeObject(zone.get()));
    ASSERT_TRUE(loaded);
    // The bytes of the loaded tree, not of zone, are the reference for the copy.
    const Bytes original = storeObject(loaded.get());

    const shared::Ptr<Interpolate3Style> copy = Interpolate3Style::duplicate(loaded.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(storeObject(copy.get()), original);
    // Null entries stay in place as -1. The shared child stays one object, whose parent link
    // points to the copy.
    EXPECT_EQ(styleCodesOf(copy->getFaciesStyles()), (std::vector<int>{-1, 2}));
    EXPECT_EQ(styleCodesOf(copy->getHierarchyStyles()), (std::vector<int>{2, -1}));
    EXPECT_EQ(copy->getHierarchyStyles().getAt(0), copy->getFaciesStyles().getAt(1));
    EXPECT_EQ(copy->getFaciesStyles().getAt(1)->getParentZoneStyle(), copy.get());
}

}  // namespace
