/*
 * Exercises ModelingStyle through its defaults and reset, the exact byte layout of its version-6
 * archive, refusal of newer and truncated archives, loading of hand-built pre-version-3 archives,
 * copying and duplication, and the passing of expressions, tag maps, default resets and
 * old-version moves down to its zones. The helpers wrap Serialize and the zone list's serialize in
 * storeToBytes and loadFromBytes, so most tests compare raw byte buffers or round-trip through
 * them. Each test builds its own objects and shares no state with the others.
 */
#include "celloria/modelling/ModelingStyle.h"

#include <gtest/gtest.h>

#include "celloria/modelling/Interpolate3Style.h"
#include "host/util/NewerVersionException.h"
#include "host/util/UniqueTagMap.h"
#include "tests/fixtures/ByteWriter.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

#include <vector>

namespace {

using fixtures::ByteWriter;

// Passes true to the lookup, which makes it add a zone when none has the tag. The tests rely on
// this: a zone count of 1 after one call, and 2 after tags 1 and 2.
Interpolate3Style* addZone(ModelingStyle& process, int tag) {
    return process.getZoneStyles().getByHierarchyTag(KidTag(tag), true);
}

// Reads hierarchy tags in list order, so a comparison shows both order and any repeated or dropped
// tag.
std::vector<int> tagsOf(const Interpolate3Styles& zones) {
    std::vector<int> tags;
    for (int i = 0; i < zones.size(); ++i) tags.push_back(zones.getAt(i)->getHierarchyTag().value());
    return tags;
}

// Writes only the Serialize body, without the MFC class record that WriteObject adds further down.
Bytes storeSerialized(ModelingStyle& process) {
    return storeToBytes([&](CArchive& ar) { process.Serialize(ar); });
}

// Loads into a freshly created object, so any field the archive does not carry keeps its default.
shared::Ptr<ModelingStyle> loadSerialized(const Bytes& bytes) {
    shared::Ptr<ModelingStyle> process = ModelingStyle::create();
    loadFromBytes(bytes, [&](CArchive& ar) { process->Serialize(ar); });
    return process;
}

// Yields the bytes of the zone list alone, for splicing into expected layouts.
Bytes storeZones(Interpolate3Styles& zones) {
    return storeToBytes([&](CArchive& ar) { zones.serialize(ar); });
}

TEST(ModelingStyle, NewObjectDefaults) {
    shared::Ptr<ModelingStyle> process = ModelingStyle::create();
    EXPECT_EQ(process->getZoneStyles().size(), 0);
    EXPECT_EQ(process->getNoRealizations(), 2);
    EXPECT_EQ(process->getUiZoneIndex(), 0);
    for (bool on : {process->useZones(), process->doEnsureValues(), process->doCopyRealizations(),
                    process->doOverwriteOld(), process->useDaZones(), process->useUpscaled()})
        EXPECT_TRUE(on);
    for (bool off : {process->useUiCommon(), process->useFilter(), process->useRealizations(), process->useProperty(),
                     process->useLogs(), process->getSeed().isUsed(), process->isUsed()})
        EXPECT_FALSE(off);

    // The setter reports a change: true going from 2 to 5, false when 5 is set again.
    EXPECT_TRUE(process->setNoRealizations(5));
    EXPECT_FALSE(process->setNoRealizations(5));
    addZone(*process, 1);
    process->getSeed().setUsed(true);
    // Reset must undo the added zone, the count of 5 and the seed switch together.
    process->reset();
    EXPECT_EQ(process->getZoneStyles().size(), 0);
    EXPECT_EQ(process->getNoRealizations(), 2);
    EXPECT_FALSE(process->getSeed().isUsed());
}

// The current layout, field by field, with every switch set against its neighbours so that a swap shows.
TEST(ModelingStyle, ArchiveVersion6Layout) {
    shared::Ptr<ModelingStyle> process = ModelingStyle::create();
    process->useZones(false);
    process->setUiZoneIndex(5);
    process->useUiCommon(true);
    process->doEnsureValues(false);
    process->useFilter(true);
    process->useRealizations(false);
    process->setNoRealizations(7);
    process->doOverwriteOld(false);
    process->doCopyRealizations(true);
    process->useDaZones(false);
    process->useProperty(true);
    process->useUpscaled(false);
    process->useLogs(true);
    process->getSeed().getSeed().set(42);
    process->getSeed().getSeed().setExpr("s");
    process->getSeed().setEnabled(true);
    process->setUsed(true);  // not stored
    // Tag 3 with active tab 2 lets the load check that per-zone UI state travels inside the zone
    // list.
    addZone(*process, 3)->setUiActiveTab(2);

    const Bytes zones = storeZones(process->getZoneStyles());
    // The bytes follow the setter calls above in order, from useZones through useLogs. Each switch
    // takes one byte, and the zone index and realization count take four-byte integers. The zone
    // list comes next, then the seed value 42 and its expression text.
    const Bytes expected = ByteWriter()
                               .i32(6)
                               .i32(0)  // Style record
                               .u8(0)
                               .i32(5)
                               .u8(1)
                               .u8(0)
                               .u8(1)
                               .u8(0)
                               .i32(7)
                               .u8(0)
                               .u8(1)
                               .u8(0)
                               .u8(1)
                               .u8(0)
                               .u8(1)
                               .append(zones)
                               .u8(0)  // reserved
                               .i32(0)
                               .i32(0)
                               .i32(42)
                               .text("s")
                               .u8(0)
                               .u8(1)
                               .bytes();
    const Bytes stored = storeSerialized(*process);
    EXPECT_EQ(stored, expected);

    // Loading must restore every stored field while leaving the unstored used flag false.
    shared::Ptr<ModelingStyle> loaded = loadSerialized(stored);
    EXPECT_FALSE(loaded->isUsed());
    EXPECT_EQ(loaded->getUiZoneIndex(), 5);
    EXPECT_EQ(loaded->getNoRealizations(), 7);
    ASSERT_EQ(loaded->getZoneStyles().size(), 1);
    EXPECT_EQ(loaded->getZoneStyles().getAt(0)->getUiActiveTab(), 2);
    // Storing the loaded object again must reproduce the bytes exactly, so load and store read and
    // write the same fields.
    EXPECT_EQ(storeSerialized(*loaded), stored);

    // As a host's project holds it: an MFC object record of the class, schema 1.
    const Bytes object = storeToBytes([&](CArchive& ar) { ar.WriteObject(process.get()); });
    // Only the leading class-record bytes are compared; the rest of the object record is checked
    // through the reload below.
    const Bytes head = ByteWriter().newClass("ModelingStyle", 1).bytes();
    EXPECT_EQ(Bytes(object.begin(), object.begin() + static_cast<long>(head.size())), head);
    shared::Ptr<Storable> read;
    // Storable::load rebuilds the object from its class record. narrow confirms the result is a
    // ModelingStyle before its body is compared.
    loadFromBytes(object, [&](CArchive& ar) { read = Storable::load(ar); });
    ASSERT_NE(ModelingStyle::narrow(read.get()), nullptr);
    EXPECT_EQ(storeSerialized(*ModelingStyle::narrow(read.get())), stored);
}

TEST(ModelingStyle, NewerVersionIsRefused) {
    Bytes bytes = storeSerialized(*ModelingStyle::create());
    // Byte 0 is the low byte of the leading version integer, so this turns version 6 into 7.
    bytes[0] = 7;
    bool thrown = false;
    try {
        loadSerialized(bytes);
    } catch (sys::NewerVersionException* e) {
        // The exception arrives as a heap pointer and must be released with Delete.
        e->Delete();
        thrown = true;
    }
    EXPECT_TRUE(thrown);
    // With the version restored, dropping only the last byte must still fail, and archiveCause
    // must report a cause other than -1.
    bytes[0] = 6;
    const Bytes cut(bytes.begin(), bytes.end() - 1);
    EXPECT_NE(archiveCause([&] { loadSerialized(cut); }), -1);
}

// Cuts the object record at every length from empty to one byte short. A zone with facies and
// hierarchy children plus a second zone puts nested lists inside the cut range.
TEST(ModelingStyle, EveryCutArchiveThrows) {
    shared::Ptr<ModelingStyle> process = ModelingStyle::create();
    Interpolate3Style* zone = addZone(*process, 1);
    zone->getByFaciesCode(2, true);
    zone->getByHierarchyCode(3, true);
    addZone(*process, 4);
    const Bytes stored = storeToBytes([&](CArchive& ar) { ar.WriteObject(process.get()); });
    for (size_t n = 0; n < stored.size(); ++n) {
        const Bytes cut(stored.begin(), stored.begin() + static_cast<long>(n));
        EXPECT_NE(archiveCause([&] { loadFromBytes(cut, [](CArchive& ar) { Storable::load(ar); }); }), -1) << n;
    }
}

// Archives before version 3 carry no Style part: loading marks the object used when it holds zones.
struct OldCase {
    // Used only to name the generated test case.
    const char* name;
    int version;
    // Written only when the version is 1 or more.
    int storedZoneIndex;
    int zones;
    // The value the test expects after loading; the object holds 9 before the load, so a kept
    // index shows as 9.
    int expectedZoneIndex;
    // True exactly when zones are stored, per the cases below.
    bool expectedUsed;
};

using fixtures::PrintTo;

class ModelingStyleOldArchive : public ::testing::TestWithParam<OldCase> {};

// Hand-builds an old archive whose fields appear according to its version, then loads it over an
// object whose zone index is 9.
TEST_P(ModelingStyleOldArchive, Loads) {
    const OldCase& c = GetParam();
    Interpolate3Styles zones;
    for (int z = 0; z < c.zones; ++z) zones.getByHierarchyTag(KidTag(z), true);
    ByteWriter w;
    w.i32(c.version);
    // Version 0 writes no zone index, which is why its case expects the earlier 9 to survive.
    if (c.version >= 1) w.i32(c.storedZoneIndex);
    if (c.version >= 2) w.u8(1);             // use UI common
    w.u8(0).u8(1).u8(1).i32(4).u8(0).u8(0);  // ensure, filter, realisations, count, overwrite, copy
    w.append(storeZones(zones));

    shared::Ptr<ModelingStyle> process = ModelingStyle::create();
    process->setUiZoneIndex(9);
    loadFromBytes(w.bytes(), [&](CArchive& ar) { process->Serialize(ar); });
    EXPECT_EQ(process->getUiZoneIndex(), c.expectedZoneIndex);
    EXPECT_EQ(process->isUsed(), c.expectedUsed);
    EXPECT_EQ(process->getZoneStyles().size(), c.zones);
    EXPECT_EQ(process->useUiCommon(), c.version >= 2);
    EXPECT_FALSE(process->doEnsureValues());
    EXPECT_TRUE(process->useFilter());
    EXPECT_EQ(process->getNoRealizations(), 4);
    EXPECT_FALSE(process->doCopyRealizations());
    EXPECT_TRUE(process->useZones());  // absent before version 4: kept
}

// Worked cases. Version 0 keeps 9. Version 1 stores 3 and loads 2, because that version counts
// from one. Version 2 loads 3 as stored. Used is true only in the cases that carry 1 or 2 zones.
INSTANTIATE_TEST_SUITE_P(ModelingStyle, ModelingStyleOldArchive,
                         ::testing::Values(OldCase{"Version0KeepsIndex", 0, 0, 1, 9, true},
                                           OldCase{"Version1CountsFromOne", 1, 3, 0, 2, false},
                                           OldCase{"Version2ZoneIndexAsStored", 2, 3, 0, 3, false},
                                           OldCase{"Version2WithZonesIsUsed", 2, 3, 2, 3, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Builds zones with tags 1, 2 and a second tag 1, plus a null entry. The load keeps the first
// tag-1 zone with tab 1 and keeps nothing for the null. The tag-2 zone's facies codes 4, 4, 5 load
// as two facies.
TEST(ModelingStyle, LoadDropsLaterZonesOfATag) {
    shared::Ptr<ModelingStyle> process = ModelingStyle::create();
    for (int tag : {1, 2}) addZone(*process, tag);
    process->getZoneStyles().getAt(0)->setUiActiveTab(1);
    shared::Ptr<Interpolate3Style> again = Interpolate3Style::create();
    again->setHierarchyTag(KidTag(1));
    again->setUiActiveTab(2);
    // push_back bypasses the tag lookup, which is how a repeated tag and a null get into the list.
    process->getZoneStyles().push_back(again.get());
    process->getZoneStyles().push_back(nullptr);
    Interpolate3Style* zone = process->getZoneStyles().getAt(1);
    for (int code : {4, 4, 5}) {
        shared::Ptr<Interpolate3Style> facies = Interpolate3Style::create();
        facies->setFaciesCode(code);
        zone->getFaciesStyles().push_back(facies.get());
    }

    shared::Ptr<ModelingStyle> loaded = loadSerialized(storeSerialized(*process));
    EXPECT_EQ(tagsOf(loaded->getZoneStyles()), (std::vector<int>{1, 2}));
    EXPECT_EQ(loaded->getZoneStyles().getAt(0)->getUiActiveTab(), 1);
    EXPECT_EQ(loaded->getZoneStyles().getAt(1)->getFaciesStyles().size(), 2);
}

TEST(ModelingStyle, CopiesAreDeepAndACopyFromItselfChangesNothing) {
    shared::Ptr<ModelingStyle> process = ModelingStyle::create();
    Interpolate3Style* zone = addZone(*process, 1);
    zone->getByFaciesCode(2, true);
    process->setNoRealizations(8);
    process->getSeed().getSeed().set(17);
    process->setUsed(true);

    // Copying from itself must keep the same zone object and the facies child's parent link.
    process->copyFrom(*process);
    ASSERT_EQ(process->getZoneStyles().size(), 1);
    EXPECT_EQ(process->getZoneStyles().getAt(0), zone);
    EXPECT_EQ(zone->getByFaciesCode(2, false)->getParentZoneStyle(), zone);

    shared::Ptr<ModelingStyle> copy = ModelingStyle::create();
    addZone(*copy, 5);
    // The copy replaces the target's own tag-5 zone with the source's list.
    copy->copyFrom(*process);
    EXPECT_FALSE(copy->isUsed());  // the Style part is not copied here
    EXPECT_EQ(copy->getNoRealizations(), 8);
    EXPECT_EQ(copy->getSeed().get(), 17);
    EXPECT_EQ(tagsOf(copy->getZoneStyles()), (std::vector<int>{1}));
    Interpolate3Style* copied = copy->getZoneStyles().getAt(0);
    EXPECT_NE(copied, zone);
    ASSERT_NE(copied->getByFaciesCode(2, false), nullptr);
    // Deep copy: the copied zone is a new object, and its facies child points back to that new
    // zone.
    EXPECT_EQ(copied->getByFaciesCode(2, false)->getParentZoneStyle(), copied);

    // Unlike copyFrom, duplicate also carries the Style part, so isUsed is true. The stored bytes
    // match the source's.
    shared::Ptr<ModelingStyle> duplicate = ModelingStyle::duplicate(process.get());
    ASSERT_TRUE(duplicate);
    EXPECT_TRUE(duplicate->isUsed());
    EXPECT_EQ(storeSerialized(*duplicate), storeSerialized(*process));
    // A zone is not a ModelingStyle, so duplicate gives an empty pointer.
    EXPECT_FALSE(ModelingStyle::duplicate(zone));
}

TEST(ModelingStyle, ExpressionsAndTagsReachEveryZone) {
    shared::Ptr<ModelingStyle> process = ModelingStyle::create();
    process->getSeed().getSeed().setExpr("seed");
    Interpolate3Style* zone = addZone(*process, 1);
    zone->getSmoothKDistance().setExpr("k");
    zone->getAssign().setSurfaceTag(UniqueTag(1, 2));

    StringVector texts;
    // The style's own seed expression comes first, followed by every expression the zone reports,
    // in the zone's order.
    EXPECT_TRUE(process->getVariableExpr(texts));
    StringVector zoneTexts;
    zone->getVariableExpr(zoneTexts);
    ASSERT_EQ(texts.size(), zoneTexts.size() + 1);
    EXPECT_EQ(texts[0], CString("seed"));
    EXPECT_EQ(StringVector(texts.begin() + 1, texts.end()), zoneTexts);

    UniqueTagMap map;
    map.set(UniqueTag(1, 2), UniqueTag(3, 4));
    // The call returns false here even though the zone's surface tag is remapped from (1, 2) to
    // (3, 4).
    EXPECT_FALSE(process->applyUniqueTagMap(map));
    EXPECT_EQ(zone->getAssign().getSurfaceTag(), UniqueTag(3, 4));

    process->clearVariableExpr();
    EXPECT_TRUE(process->getSeed().getSeed().getExpr().IsEmpty());
    EXPECT_TRUE(zone->getSmoothKDistance().getExpr().IsEmpty());
}

TEST(ModelingStyle, ResetDefaultsKeepsLimits) {
    shared::Ptr<ModelingStyle> process = ModelingStyle::create();
    Interpolate3Style* zone = addZone(*process, 1);
    Interpolate3Style* facies = zone->getByFaciesCode(2, true);
    // With false passed, the zone and its facies child must both end up on SGSIM, with both
    // absolute limits off and both stored limits 0.
    process->resetDefaults(false);
    for (const Interpolate3Style* style : {zone, facies}) {
        EXPECT_EQ(style->getMethod(), geoEnums::INTERP_SGSIM);
        EXPECT_FALSE(style->useAbsoluteMinimum());
        EXPECT_FALSE(style->useAbsoluteMaximum());
        EXPECT_EQ(style->getMinimum().getStoredValue(), 0.0);
        EXPECT_EQ(style->getMaximum().getStoredValue(), 0.0);
    }
}

// A zone read from a version-6 archive keeps its per-facies children in the hierarchy list until
// moveOldVersion moves them: the layout of a default zone without children, cut down to version 6.
Bytes zoneAsVersion6(Interpolate3Style& zone) {
    // The full current layout of a default zone with empty child lists.
    const Bytes current = storeToBytes([&](CArchive& ar) { zone.Serialize(ar); });
    // The base-class part alone, written only to learn its length.
    const Bytes base = storeToBytes([&](CArchive& ar) { zone.InterpolateStyle::Serialize(ar); });
    // Rebuilds the fields after the version-6 layout: three bytes, the three smoothing values and
    // the MP facies record. Their length marks how much to cut from the end.
    const Bytes tail = storeToBytes([&](CArchive& ar) {
        ar << uint8_t(0) << uint8_t(0) << uint8_t(0);
        zone.getSmoothIJDistance().serialize(ar, true);
        zone.getSmoothKDistance().serialize(ar, true);
        zone.getSmoothUpscaledImportance().serialize(ar, true);
        zone.getMPFacies().serialize(ar);
    });
    // Offset of the list the version-6 layout lacks: 4 version bytes, the base part, then the
    // 4-byte counts of the two empty lists. A base of B bytes puts it at B + 12.
    const size_t faciesList = 4 + base.size() + 4 + 4;  // version, base, body list, hierarchy list
    Bytes old = ByteWriter().i32(6).bytes();
    // Copies the layout after the current version integer up to that list.
    old.insert(old.end(), current.begin() + 4, current.begin() + static_cast<long>(faciesList));
    // Skips that list's 4-byte empty count and stops before the rebuilt tail.
    old.insert(old.end(), current.begin() + static_cast<long>(faciesList + 4),
               current.end() - static_cast<long>(tail.size()));
    return old;
}

TEST(ModelingStyle, MoveOldVersionVisitsZonesLastToFirst) {
    std::vector<shared::Ptr<Interpolate3Style>> zones;
    for (int z = 0; z < 2; ++z) {
        shared::Ptr<Interpolate3Style> fresh = Interpolate3Style::create();
        const Bytes old = zoneAsVersion6(*fresh);
        zones.push_back(Interpolate3Style::create());
        loadFromBytes(old, [&](CArchive& ar) { zones.back()->Serialize(ar); });
        // Confirms the zone records having been read as version 6, which moveOldVersion looks for.
        ASSERT_EQ(zones.back()->getArchiveVersion(), 6);
    }
    // One child shared by both zones: the zone that moves it last becomes its parent.
    shared::Ptr<Interpolate3Style> child = Interpolate3Style::create();
    child->setFaciesCode(3);
    shared::Ptr<ModelingStyle> process = ModelingStyle::create();
    for (const shared::Ptr<Interpolate3Style>& zone : zones) {
        zone->getHierarchyStyles().push_back(child.get());
        process->getZoneStyles().push_back(zone.get());
    }
    // A null entry in the list, which moveOldVersion must step over.
    process->getZoneStyles().push_back(nullptr);

    // With false, the child stays in the first zone's hierarchy list.
    process->moveOldVersion(false);
    EXPECT_EQ(zones[0]->getHierarchyStyles().size(), 1);
    // With true, each zone moves its hierarchy children into its facies list.
    process->moveOldVersion(true);
    for (const shared::Ptr<Interpolate3Style>& zone : zones) {
        EXPECT_EQ(zone->getHierarchyStyles().size(), 0);
        ASSERT_EQ(zone->getFaciesStyles().size(), 1);
        EXPECT_EQ(zone->getFaciesStyles().getAt(0), child.get());
    }
    // zones[0] ends as the parent, which shows the zones being visited from last to first.
    EXPECT_EQ(child->getParentZoneStyle(), zones[0].get());
    EXPECT_TRUE(child->isFaciesStyle());
}

}  // namespace
