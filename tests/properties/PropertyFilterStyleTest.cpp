/*
 * Checks PropertyFilterStyle: its defaults and reset, setters that report whether a value changed,
 * copies that keep the target's previous well filter, the version 7 archive record and the older
 * records it still reads, and the index filter it applies to a cell mask. setAll moves each
 * setting off its default and expectDefaults checks each one back, so a test can see whether an
 * operation touched a field. Records are built byte by byte with the settingstest helpers and
 * compared with what Serialize writes, which pins the order and width of every item. Index filter
 * cases pair a configure step with a predicate naming the cells to keep.
 */
#include "celloria/properties/PropertyFilterStyle.h"

#include "celloria/properties/UserPropertyStyle.h"
#include "host/geometry/Index3Archive.h"
#include "host/grid3d/DefGrid3.h"
#include "host/util/UniqueTagMap.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/properties/SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace settingstest;
using WellFilter = PropertyFilterStyle::WellFilter;

// Two distinct well tags; the tag map test renames only kWellB, so kWellA shows that an unmapped
// tag stays.
const UniqueTag kWellA(0x1111, 0x2222);
const UniqueTag kWellB(0x3333, 0x4444);

// Every setting away from its default.
void setAll(PropertyFilterStyle& s) {
    // The previous well filter is not set here: the record has no item for it and copyFrom leaves
    // it, so tests set it separately where that matters.
    s.useI(false);
    s.useJ(false);
    s.useK(true);
    s.useAndJ(true);
    s.useAndK(true);
    s.useIndexFilter(true);
    s.useValueFilter(true);
    s.useViewFilter(false);
    s.useLocalGridFilter(false);
    s.setWellFilter(WellFilter(3));
    s.useDefFilter(false);
    s.useNullFilter(false);
    s.useWidthSkip(false);
    s.useMin(true);
    s.useMax(true);
    s.invertFilter(true);
    s.setMin(Index3(1, 2, 3));
    s.setMax(Index3(7, 8, 9));
    s.setStart(Index3(2, 3, 4));
    s.setWidth(Index3(5, 6, 7));
    s.setSkip(Index3(8, 9, 10));
    s.setActiveKidTag(KidTag(42));
    // getUniqueWellTags returns a modifiable vector, so the tags are assigned through it directly.
    s.getUniqueWellTags() = {kWellA, kWellB};
    s.useToggleFilters(false);
}

// Also checks the previous well filter, which must be 0 after create and after reset. The default
// max (-1,-1,-1) and well filter 2 are the values the setter test compares against.
void expectDefaults(const PropertyFilterStyle& s) {
    EXPECT_TRUE(s.getUniqueWellTags().empty());
    EXPECT_TRUE(s.useI());
    EXPECT_TRUE(s.useJ());
    EXPECT_FALSE(s.useK());
    EXPECT_FALSE(s.useAndJ());
    EXPECT_FALSE(s.useAndK());
    EXPECT_FALSE(s.useIndexFilter());
    EXPECT_FALSE(s.useValueFilter());
    EXPECT_TRUE(s.useViewFilter());
    EXPECT_TRUE(s.useLocalGridFilter());
    EXPECT_EQ(s.getWellFilter(), 2);
    EXPECT_TRUE(s.useDefFilter());
    EXPECT_TRUE(s.useNullFilter());
    EXPECT_TRUE(s.useWidthSkip());
    EXPECT_FALSE(s.useMin());
    EXPECT_FALSE(s.useMax());
    EXPECT_FALSE(s.invertFilter());
    EXPECT_EQ(s.getMin(), Index3(0, 0, 0));
    EXPECT_EQ(s.getMax(), Index3(-1, -1, -1));
    EXPECT_EQ(s.getStart(), Index3(0, 0, 1));
    EXPECT_EQ(s.getWidth(), Index3(1, 1, 1));
    EXPECT_EQ(s.getSkip(), Index3(10, 10, 5));
    EXPECT_EQ(s.getActiveKidTag(), KidTag::undef());
    EXPECT_EQ(s.getPreviousWellFilter(), 0);
    EXPECT_TRUE(s.useToggleFilters());
}

TEST(PropertyFilterStyle, NewObjectHasTheDefaults) {
    shared::Ptr<PropertyFilterStyle> s = PropertyFilterStyle::create();
    expectDefaults(*s);
    // Walks useFilter through its switches: on through the definition filter, still on through
    // well filter 2 once that is off, off at well filter 0 even though the view, local grid and
    // null filters are still on, and on again with the value filter.
    EXPECT_TRUE(s->useFilter());  // the definition filter is on
    s->useDefFilter(false);
    EXPECT_TRUE(s->useFilter());  // well filter 2
    s->setWellFilter(WellFilter(0));
    EXPECT_FALSE(s->useFilter());
    s->useValueFilter(true);
    EXPECT_TRUE(s->useFilter());

    setAll(*s);
    s->setPreviousWellFilter(WellFilter(1));
    // reset also returns the previous well filter, set to 1 just before, to 0.
    s->reset();
    expectDefaults(*s);
}

// Each setter returns true only when the stored value changes; a value equal to the current one,
// such as the default max or well filter 2, or a second setActiveKidTag(3), returns false.
TEST(PropertyFilterStyle, SettersTellWhetherTheValueChanged) {
    shared::Ptr<PropertyFilterStyle> s = PropertyFilterStyle::create();
    EXPECT_FALSE(s->setMax(Index3(-1, -1, -1)));
    // A change in one component is enough: only J moves from -1 to 4.
    EXPECT_TRUE(s->setMax(Index3(-1, 4, -1)));
    EXPECT_EQ(s->getMax(), Index3(-1, 4, -1));
    EXPECT_TRUE(s->setMax(Index3(5, 6, 7)));
    EXPECT_EQ(s->getMax(), Index3(5, 6, 7));

    EXPECT_FALSE(s->useI(true));
    EXPECT_TRUE(s->useI(false));
    EXPECT_FALSE(s->setWellFilter(WellFilter(2)));
    EXPECT_TRUE(s->setWellFilter(WellFilter(1)));
    EXPECT_FALSE(s->setActiveKidTag(KidTag::undef()));
    EXPECT_TRUE(s->setActiveKidTag(KidTag(3)));
    EXPECT_FALSE(s->setActiveKidTag(KidTag(3)));
    EXPECT_FALSE(s->setPreviousWellFilter(WellFilter(0)));
    EXPECT_TRUE(s->setPreviousWellFilter(WellFilter(2)));
}

TEST(PropertyFilterStyle, CopiesLeaveThePreviousWellFilter) {
    shared::Ptr<PropertyFilterStyle> source = PropertyFilterStyle::create();
    setAll(*source);
    source->setPreviousWellFilter(WellFilter(1));

    shared::Ptr<PropertyFilterStyle> target = PropertyFilterStyle::create();
    target->setPreviousWellFilter(WellFilter(3));
    // copyFrom copies every stored setting, the well tag vector and the toggle switch included,
    // but keeps the target's own previous well filter of 3 rather than the source's 1.
    target->copyFrom(*source);
    EXPECT_EQ(target->getPreviousWellFilter(), 3);
    EXPECT_EQ(target->getMax(), Index3(7, 8, 9));
    EXPECT_EQ(target->getUniqueWellTags(), (UniqueTagVector{kWellA, kWellB}));
    EXPECT_FALSE(target->useToggleFilters());

    // duplicate builds a new object from the source's settings; its previous well filter starts at
    // the default 0.
    shared::Ptr<PropertyFilterStyle> copy = PropertyFilterStyle::duplicate(source.get());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), source.get());
    EXPECT_EQ(copy->getPreviousWellFilter(), 0);
    EXPECT_EQ(copy->getSkip(), Index3(8, 9, 10));
    // Clearing the copy's tags leaves the source's two, so the copy holds its own vector.
    copy->getUniqueWellTags().clear();
    EXPECT_EQ(source->getUniqueWellTags().size(), 2u);

    // duplicate returns an empty pointer for an object of another style type and for a null
    // pointer.
    EXPECT_FALSE(PropertyFilterStyle::duplicate(UserPropertyStyle::create().get()));
    EXPECT_FALSE(PropertyFilterStyle::duplicate(static_cast<const Shared*>(nullptr)));
}

TEST(PropertyFilterStyle, ResetMinMaxIndexFilterTouchesOnlyItsFields) {
    shared::Ptr<PropertyFilterStyle> s = PropertyFilterStyle::create();
    setAll(*s);
    s->resetMinMaxIndexFilter();
    EXPECT_EQ(s->getMin(), Index3(0, 0, 0));
    EXPECT_EQ(s->getMax(), Index3(-1, -1, -1));
    EXPECT_FALSE(s->useIndexFilter());
    EXPECT_FALSE(s->useMin());
    EXPECT_FALSE(s->useMax());

    // expected gets the same five fields reset by hand; equal archived bytes show that every other
    // stored setting was left as setAll put it.
    shared::Ptr<PropertyFilterStyle> expected = PropertyFilterStyle::create();
    setAll(*expected);
    expected->setMin(Index3(0, 0, 0));
    expected->setMax(Index3(-1, -1, -1));
    expected->useIndexFilter(false);
    expected->useMin(false);
    expected->useMax(false);
    const auto store = [](PropertyFilterStyle& x) { return storeToBytes([&](CArchive& ar) { x.Serialize(ar); }); };
    EXPECT_EQ(store(*s), store(*expected));
}

TEST(PropertyFilterStyle, ApplyUniqueTagMapRewritesTheWellTagsAndReturnsFalse) {
    shared::Ptr<PropertyFilterStyle> s = PropertyFilterStyle::create();
    s->getUniqueWellTags() = {kWellA, kWellB};
    UniqueTagMap map;
    const UniqueTag renamed(0x9999, 0x1);
    map.set(kWellB, renamed);
    // A mapped tag is rewritten in place, unmapped tags and the order stay, and the result is
    // false even though a tag changed.
    EXPECT_FALSE(s->applyUniqueTagMap(map));
    EXPECT_EQ(s->getUniqueWellTags(), (UniqueTagVector{kWellA, renamed}));
}

// Version 7 with every setting away from its default, item by item.
Bytes fullRecord() {
    // The item order differs from setAll's: the and J, and K, width skip, min and max switches
    // follow start, width and skip, and the previous well filter has no item at all.
    return concat({i32(7),          kStylePart,      flag(false),
                   flag(false),     flag(true),                         // use I, J, K
                   flag(true),      flag(true),      flag(false),       // use index, value, view filter
                   i32(3),                                              // well filter
                   flag(false),     flag(false),     flag(false),       // definition, null, local grid
                   flag(true),                                          // invert
                   index3(2, 3, 4), index3(5, 6, 7), index3(8, 9, 10),  // start, width, skip
                   flag(true),      flag(true),      flag(false),
                   flag(true),      flag(true),                    // and J, and K, width skip, min, max
                   index3(1, 2, 3), index3(7, 8, 9),               // min, max
                   i32(42),                                        // active tag
                   u16(2),          tag(kWellA),     tag(kWellB),  // well tags, compact count
                   flag(false)});                                  // toggle filters
}

TEST(PropertyFilterStyleArchive, StoresVersionSevenItemByItem) {
    shared::Ptr<PropertyFilterStyle> s = PropertyFilterStyle::create();
    setAll(*s);
    s->setPreviousWellFilter(WellFilter(1));  // transient: not stored
    EXPECT_EQ(storeToBytes([&](CArchive& ar) { s->Serialize(ar); }), fullRecord());

    shared::Ptr<PropertyFilterStyle> back = PropertyFilterStyle::create();
    // Loading into a fresh object and storing again must give the same bytes, so each item is read
    // in the order it was written; the previous well filter stays at 0 since the record has none.
    loadFromBytes(fullRecord(), [&](CArchive& ar) { back->Serialize(ar); });
    EXPECT_EQ(storeToBytes([&](CArchive& ar) { back->Serialize(ar); }), fullRecord());
    EXPECT_EQ(back->getPreviousWellFilter(), 0);
}

TEST(PropertyFilterStyleArchive, RoundTripsAsAnObjectRecord) {
    shared::Ptr<PropertyFilterStyle> s = PropertyFilterStyle::create();
    setAll(*s);
    // WriteObject puts a new-class record naming PropertyFilterStyle in front of the same body
    // that Serialize writes.
    const Bytes bytes = storeToBytes([&](CArchive& ar) { ar.WriteObject(s.get()); });
    EXPECT_EQ(bytes, concat({newClassRecord("PropertyFilterStyle"), fullRecord()}));
    shared::Ptr<PropertyFilterStyle> back;
    // Storable::load reads the class record, creates the object and fills it; narrow converts the
    // loaded Storable to PropertyFilterStyle.
    loadFromBytes(bytes, [&](CArchive& ar) { back = PropertyFilterStyle::narrow(Storable::load(ar).get()); });
    ASSERT_TRUE(back);
    // Once the pointer returned by load has gone, back is the only owner.
    EXPECT_EQ(back->getRefCount(), 1);
    EXPECT_EQ(back->getUniqueWellTags(), (UniqueTagVector{kWellA, kWellB}));
}

// A hand-made record of an older version: the items that version holds, set away from their defaults
// (the well filter as its old byte for versions below 5).
Bytes olderRecord(int version, BYTE oldWellFilter = 5) {
    // Items by version: I, J, K switches from 1, well tags from 2, the definition switch from 3,
    // and J, and K, width skip, min, max and both indices from 4, the int32 well filter and null
    // switch from 5, local grid from 6 and the toggle switch from 7; before 5 the well filter is a
    // single byte.
    Bytes r = concat({i32(version), kStylePart});
    const auto add = [&r](const Bytes& b) { r.insert(r.end(), b.begin(), b.end()); };
    if (version >= 1) add(concat({flag(false), flag(false), flag(true)}));
    add(concat({flag(true), flag(true), flag(false)}));
    add(version >= 5 ? i32(3) : Bytes{oldWellFilter});
    if (version >= 3) add(flag(false));
    if (version >= 5) add(flag(false));
    if (version >= 6) add(flag(false));
    add(flag(true));
    add(concat({index3(2, 3, 4), index3(5, 6, 7), index3(8, 9, 10)}));
    if (version >= 4)
        add(concat({flag(true), flag(true), flag(false), flag(true), flag(true), index3(1, 2, 3), index3(7, 8, 9)}));
    add(i32(42));
    if (version >= 2) add(concat({u16(2), tag(kWellA), tag(kWellB)}));
    if (version >= 7) add(flag(false));
    return r;
}

class PropertyFilterStyleVersions : public ::testing::TestWithParam<int> {};

// For each version 0 to 7, fields the record holds take its values and fields it lacks keep
// create's defaults. Example, version 4: the old byte 5 loads as well filter 1, the definition
// switch reads false, and the null, local grid and toggle switches stay true.
TEST_P(PropertyFilterStyleVersions, AbsentFieldsKeepTheirDefaults) {
    const int v = GetParam();
    shared::Ptr<PropertyFilterStyle> s = PropertyFilterStyle::create();
    loadFromBytes(olderRecord(v), [&](CArchive& ar) { s->Serialize(ar); });
    EXPECT_EQ(s->useI(), v >= 1 ? false : true);
    EXPECT_EQ(s->useJ(), v >= 1 ? false : true);
    EXPECT_EQ(s->useK(), v >= 1 ? true : false);
    EXPECT_TRUE(s->useIndexFilter());
    EXPECT_TRUE(s->useValueFilter());
    EXPECT_FALSE(s->useViewFilter());
    // Before version 5 a nonzero byte loads as 1; from 5 on the int32 value 3 is taken as is.
    EXPECT_EQ(s->getWellFilter(), v >= 5 ? 3 : 1);
    EXPECT_EQ(s->useDefFilter(), v < 3);
    EXPECT_EQ(s->useNullFilter(), v < 5);
    EXPECT_EQ(s->useLocalGridFilter(), v < 6);
    EXPECT_TRUE(s->invertFilter());
    EXPECT_EQ(s->getStart(), Index3(2, 3, 4));
    EXPECT_EQ(s->getWidth(), Index3(5, 6, 7));
    EXPECT_EQ(s->getSkip(), Index3(8, 9, 10));
    EXPECT_EQ(s->useAndJ(), v >= 4);
    EXPECT_EQ(s->useAndK(), v >= 4);
    EXPECT_EQ(s->useWidthSkip(), v < 4);
    EXPECT_EQ(s->useMin(), v >= 4);
    EXPECT_EQ(s->useMax(), v >= 4);
    EXPECT_EQ(s->getMin(), v >= 4 ? Index3(1, 2, 3) : Index3(0, 0, 0));
    EXPECT_EQ(s->getMax(), v >= 4 ? Index3(7, 8, 9) : Index3(-1, -1, -1));
    EXPECT_EQ(s->getActiveKidTag(), KidTag(42));
    EXPECT_EQ(s->getUniqueWellTags().size(), v >= 2 ? 2u : 0u);
    EXPECT_EQ(s->useToggleFilters(), v < 7);
}

// Range(0, 8) excludes 8, giving versions 0 to 7, named Version0 to Version7.
INSTANTIATE_TEST_SUITE_P(OlderRecords, PropertyFilterStyleVersions, ::testing::Range(0, 8),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Version" + std::to_string(info.param);
                         });

TEST(PropertyFilterStyleArchive, OldWellFilterByteIsOnOrOff) {
    shared::Ptr<PropertyFilterStyle> s = PropertyFilterStyle::create();
    // A zero byte loads as well filter 0 and a nonzero one, 5 here, as 1; the second load into the
    // same object overwrites the first.
    loadFromBytes(olderRecord(4, 0), [&](CArchive& ar) { s->Serialize(ar); });
    EXPECT_EQ(s->getWellFilter(), 0);
    loadFromBytes(olderRecord(4, 5), [&](CArchive& ar) { s->Serialize(ar); });
    EXPECT_EQ(s->getWellFilter(), 1);
}

TEST(PropertyFilterStyleArchive, NewerOrBrokenRecordsLeaveTheSettings) {
    shared::Ptr<PropertyFilterStyle> s = PropertyFilterStyle::create();
    Bytes newer = fullRecord();
    // The version's first byte becomes 8, above the 7 this class writes; the load must throw the
    // newer-version error and change no setting.
    newer[0] = 8;
    EXPECT_TRUE(throwsNewerVersion([&] { loadFromBytes(newer, [&](CArchive& ar) { s->Serialize(ar); }); }));
    expectDefaults(*s);

    // Every cut of the record fails and changes nothing.
    const Bytes full = fullRecord();
    // n starts at 0, so the empty record is included; every prefix, even one lacking only the
    // final toggle byte, must end in endOfFile and leave every field at its default, so a failed
    // load applies no part of the record.
    for (size_t n = 0; n < full.size(); ++n) {
        // The cast gives the iterator offset a signed type.
        const Bytes cut(full.begin(), full.begin() + static_cast<long>(n));
        EXPECT_EQ(archiveCause([&] { loadFromBytes(cut, [&](CArchive& ar) { s->Serialize(ar); }); }),
                  CArchiveException::endOfFile)
            << n;
    }
    expectDefaults(*s);
}

TEST(Index3Archive, ThreeInt32AndTheDirectionChecks) {
    // An Index3 is three int32 in i, j, k order; 70000 shows each component takes four bytes.
    const Bytes bytes = storeToBytes([](CArchive& ar) { ar << Index3(1, -2, 70000); });
    EXPECT_EQ(bytes, concat({i32(1), i32(-2), i32(70000)}));
    Index3 read;
    loadFromBytes(bytes, [&](CArchive& ar) { ar >> read; });
    EXPECT_EQ(read, Index3(1, -2, 70000));

    // Writing into a loading archive fails with readOnly and reading from a storing archive with
    // writeOnly, whose numeric value 4 is pinned too.
    EXPECT_EQ(archiveCause([&] { loadFromBytes(bytes, [](CArchive& ar) { ar << Index3(0, 0, 0); }); }),
              CArchiveException::readOnly);
    EXPECT_EQ(archiveCause([] {
                  storeToBytes([](CArchive& ar) {
                      Index3 index;
                      ar >> index;
                  });
              }),
              CArchiveException::writeOnly);
    EXPECT_EQ(CArchiveException::writeOnly, 4);

    // A short record leaves the index as it was.
    Index3 kept(5, 6, 7);
    // Two int32 are only two thirds of an index: the read fails with endOfFile and kept still
    // holds (5,6,7), so no component is assigned from a partial read.
    EXPECT_EQ(archiveCause([&] {
                  loadFromBytes(concat({i32(1), i32(2)}), [&](CArchive& ar) { ar >> kept; });
              }),
              CArchiveException::endOfFile);
    EXPECT_EQ(kept, Index3(5, 6, 7));
}

// ---- the index filter on a cell mask ----

struct IndexFilterCase {
    // name labels the case; configure changes a fresh style; kept says whether a cell must stay
    // defined in the mask afterwards.
    const char* name;
    std::function<void(PropertyFilterStyle&)> configure;
    std::function<bool(const Index3&)> kept;
};
using fixtures::PrintTo;

const Index3 kIndexFilterCells(14, 3, 4);

// Index filter on, only I in use, no ranges and no pattern (the default has a pattern).
void indexFilterOnIOnly(PropertyFilterStyle& s) {
    s.useIndexFilter(true);
    // Width skip is on by default, so without this the default start, width and skip would also
    // select cells.
    s.useWidthSkip(false);
    s.useI(true);
    s.useJ(false);
    s.useK(false);
}

const IndexFilterCase kIndexFilterCases[] = {
    {"index filter off",
     [](PropertyFilterStyle& s) {
         // The index filter is off by default, so this min has no effect and every cell is kept.
         s.useMin(true);
         s.getMin() = Index3(2, 2, 2);
     },
     [](const Index3&) { return true; }},
    {"I range 2 to 4",
     [](PropertyFilterStyle& s) {
         indexFilterOnIOnly(s);
         s.useMin(true);
         s.useMax(true);
         s.getMin() = Index3(2, 0, 0);
         s.getMax() = Index3(4, 0, 0);
     },
     [](const Index3& c) { return c.i >= 2 && c.i <= 4; }},
    {"I width 2 skip 3 from 1",
     [](PropertyFilterStyle& s) {
         indexFilterOnIOnly(s);
         // The period is width plus skip, 2 + 3 = 5: runs start at 1, 6 and 11 and each keeps 2
         // cells, giving 1, 2, 6, 7, 11 and 12.
         s.useWidthSkip(true);
         s.getStart() = Index3(1, 0, 0);
         s.getWidth() = Index3(2, 0, 0);
         s.getSkip() = Index3(3, 0, 0);
     },
     [](const Index3& c) { return c.i == 1 || c.i == 2 || c.i == 6 || c.i == 7 || c.i == 11 || c.i == 12; }},
    // Without I, J starts the pattern whatever useAndJ says; K joins it by or.
    {"J and K without I, K by or",
     [](PropertyFilterStyle& s) {
         s.useIndexFilter(true);
         s.useI(false);
         s.useJ(true);
         s.useK(true);
         s.useAndJ(false);
         s.useAndK(false);
         s.useWidthSkip(true);
         s.getStart() = Index3(0, 0, 0);
         s.getWidth() = Index3(1, 1, 1);
         // J: width 1 and skip 1 give period 2 from 0, so even J; K: width 1 and skip 3 give
         // period 4 from 0, so of K 0 to 3 only 0.
         s.getSkip() = Index3(0, 1, 3);
     },
     [](const Index3& c) { return c.j % 2 == 0 || c.k == 0; }},
    {"J and K without I, K by and",
     [](PropertyFilterStyle& s) {
         s.useIndexFilter(true);
         s.useI(false);
         s.useJ(true);
         s.useK(true);
         s.useAndK(true);
         s.useWidthSkip(true);
         s.getStart() = Index3(0, 0, 0);
         s.getWidth() = Index3(1, 1, 1);
         s.getSkip() = Index3(0, 1, 3);
     },
     [](const Index3& c) { return c.j % 2 == 0 && c.k == 0; }},
    {"I and J by or",
     [](PropertyFilterStyle& s) {
         s.useIndexFilter(true);
         s.useI(true);
         s.useJ(true);
         s.useK(false);
         s.useAndJ(false);
         s.useWidthSkip(true);
         // Period 21 from I 3 and from J 1 reaches no second run within 14 or 3 cells, so each
         // axis keeps one index, joined by or.
         s.getStart() = Index3(3, 1, 0);
         s.getWidth() = Index3(1, 1, 0);
         s.getSkip() = Index3(20, 20, 0);
     },
     [](const Index3& c) { return c.i == 3 || c.j == 1; }},
    {"min with no axis in use",
     [](PropertyFilterStyle& s) {
         s.useIndexFilter(true);
         s.useI(false);
         s.useJ(false);
         s.useK(false);
         // Min applies only to axes in use; with I, J and K all off nothing is removed.
         s.useMin(true);
         s.getMin() = Index3(5, 5, 5);
     },
     [](const Index3&) { return true; }},
    {"K range only",
     [](PropertyFilterStyle& s) {
         s.useIndexFilter(true);
         s.useI(false);
         s.useJ(false);
         s.useK(true);
         s.useWidthSkip(false);
         // Only max is on, for K, so K 0 and 1 are kept with no lower bound.
         s.useMax(true);
         s.getMax() = Index3(0, 0, 1);
     },
     [](const Index3& c) { return c.k <= 1; }},
    // A period of zero or less would divide by zero: the axis keeps width cells from start, once.
    {"period of zero keeps one run of width",
     [](PropertyFilterStyle& s) {
         indexFilterOnIOnly(s);
         s.useWidthSkip(true);
         s.getStart() = Index3(1, 0, 0);
         s.getWidth() = Index3(2, 0, 0);
         // Width 2 plus skip -2 is period 0, so only I 1 and 2 are kept.
         s.getSkip() = Index3(-2, 0, 0);
     },
     [](const Index3& c) { return c.i == 1 || c.i == 2; }},
    {"negative period keeps one run of width",
     [](PropertyFilterStyle& s) {
         indexFilterOnIOnly(s);
         s.useWidthSkip(true);
         s.getStart() = Index3(4, 0, 0);
         s.getWidth() = Index3(3, 0, 0);
         // Period 3 - 9 = -6: I 4, 5 and 6 are kept and no later run.
         s.getSkip() = Index3(-9, 0, 0);
     },
     [](const Index3& c) { return c.i >= 4 && c.i <= 6; }},
};

class PropertyFilterStyleIndexFilterTest : public ::testing::TestWithParam<IndexFilterCase> {};

// The mask starts with every cell defined, as each kept cell must read defined afterwards;
// anyRemoved is the expected result, true exactly when some cell fails the filter.
TEST_P(PropertyFilterStyleIndexFilterTest, RemovesExactlyTheFailingCells) {
    auto style = PropertyFilterStyle::create();
    GetParam().configure(*style);
    auto mask = DefGrid3::create(kIndexFilterCells);
    bool anyRemoved = false;
    for (int k = 0; k < kIndexFilterCells.k; ++k)
        for (int j = 0; j < kIndexFilterCells.j; ++j)
            for (int i = 0; i < kIndexFilterCells.i; ++i) anyRemoved = anyRemoved || !GetParam().kept(Index3(i, j, k));
    EXPECT_EQ(style->filterCells(mask.get()), anyRemoved);
    for (int k = 0; k < kIndexFilterCells.k; ++k)
        for (int j = 0; j < kIndexFilterCells.j; ++j)
            for (int i = 0; i < kIndexFilterCells.i; ++i)
                EXPECT_EQ(mask->isCellDefAt(Index3(i, j, k)), GetParam().kept(Index3(i, j, k)))
                    << i << " " << j << " " << k;
}

INSTANTIATE_TEST_SUITE_P(Cases, PropertyFilterStyleIndexFilterTest, ::testing::ValuesIn(kIndexFilterCases),
                         fixtures::CaseName());

TEST(PropertyFilterStyleIndexFilter, NullMaskAndCellsAlreadyClear) {
    auto style = PropertyFilterStyle::create();
    indexFilterOnIOnly(*style);
    style->useMax(true);
    style->getMax() = Index3(0, 0, 0);
    // With no mask there is nothing to filter and the result is false.
    EXPECT_FALSE(style->filterCells(nullptr));
    // The result tells that a failing cell was met, even when the mask had it clear already.
    auto mask = DefGrid3::create(Index3(3, 1, 1));
    mask->setCellDefAt(Index3(1, 0, 0), false);
    mask->setCellDefAt(Index3(2, 0, 0), false);
    // Only I 0 passes max 0; it stays defined and the cells already clear stay clear.
    EXPECT_TRUE(style->filterCells(mask.get()));
    EXPECT_TRUE(mask->isCellDefAt(Index3(0, 0, 0)));
    EXPECT_FALSE(mask->isCellDefAt(Index3(1, 0, 0)));
}

}  // namespace
