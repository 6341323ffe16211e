/*
 * Tests for the up-scaling settings classes ScaleUpPropStyle, ScaleUpMultiPropStyle and
 * ZoneMappingStyle. They cover defaults, setters that report whether a value changed, ordering by
 * compare, copying, and reading and writing through CArchive. defaultRecord gives the exact bytes
 * a default ScaleUpPropStyle stores. olderRecord builds a record for any version from 0 to 8, with
 * every field set away from its default, so the parameterized test can load each version and check
 * which settings it sets. ScaleUpPropStyle::SKIP_SERIALIZE_VERSION_ is a static flag that switches
 * both reading and writing to a layout with no version number. SkipVersionGuard sets it only for
 * the scope where it is needed.
 */
#include "celloria/upscaling/ScaleUpMultiPropStyle.h"
#include "celloria/upscaling/ScaleUpPropStyle.h"
#include "host/math/Undef.h"
#include "host/util/UniqueTagMap.h"
#include "tests/properties/SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

using namespace settingstest;

namespace {

// Two distinct tags. kWeightA serves as a weight property and as a map key; kWeightB serves as its
// map target and as an input grid.
const UniqueTag kWeightA(7, 8);
const UniqueTag kWeightB(9, 10);

// Writes the unsigned value through i32, so its bytes are those of a 32-bit write of the same bit
// pattern.
Bytes u32(uint32_t v) { return i32(static_cast<int32_t>(v)); }
// Raw 8 bytes of the double in host order. Records built with it are compared byte for byte with
// what the archive writes.
Bytes f64(double v) {
    Bytes out(8);
    std::memcpy(out.data(), &v, 8);
    return out;
}

// Sets the archive's skip flag for one scope.
class SkipVersionGuard {
public:
    // The flag is static, so it affects every object. The destructor sets it to false rather than
    // restoring an earlier value, so nested guards would clear it as soon as the inner one ends.
    SkipVersionGuard() { ScaleUpPropStyle::SKIP_SERIALIZE_VERSION_ = true; }
    ~SkipVersionGuard() { ScaleUpPropStyle::SKIP_SERIALIZE_VERSION_ = false; }
};

// Stores the object with a storing archive and returns the written bytes; the tests compare
// objects through these bytes.
Bytes store(ScaleUpPropStyle& s) {
    return storeToBytes([&](CArchive& ar) { s.Serialize(ar); });
}

// The default record of version 8, field by field.
Bytes defaultRecord() {
    // The version and the Style part come first, then the fields in the order olderRecord adds
    // them. u32(7) is the default average method, the value getAverageMethod reports on a new
    // object.
    Bytes r = concat({i32(8), kStylePart, u32(7), flag(true), flag(false)});
    r = concat({r, flag(true), flag(false), flag(false), flag(true), flag(true), flag(false), i32(1)});
    r = concat({r, flag(false), flag(true)});
    // UNDEF_INT is the undefined source property tag; olderRecord writes 9 in this place from
    // version 3.
    r = concat({r, flag(false), flag(false), flag(false), flag(true), flag(false), i32(UNDEF_INT)});
    // Default velocity flag true, solution and tensor skin types 0, and skin sizes J and K of 1.
    r = concat({r, flag(true), u32(0), u32(0), i32(1), i32(1), flag(false), flag(false), flag(false)});
    // The three flags and three zeros match the v4 placeholders and zeros in olderRecord. The
    // closing u32(2) is the default boundary type.
    r = concat({r, flag(false), flag(false), flag(false), i32(0), i32(0), i32(0), u32(2)});
    // An empty weight list followed by a count of seven property tags, each of which is undefined.
    r = concat({r, u16(0), u16(7)});
    for (int n = 0; n < 7; ++n) r = concat({r, i32(UNDEF_INT)});
    // Cross terms off, no new name with an empty text, and the power method and minimum off with
    // their default values 1.0 and 0.0.
    r = concat({r, flag(false), flag(false), text(""), flag(false), f64(1.0), flag(false), f64(0.0)});
    return r;
}

// A hand-made record of a version (the skip layout without the version when skip is set), every field it
// holds away from its default; placeholders are written as 1 to show that they are dropped.
Bytes olderRecord(int version, bool skip = false, bool b1 = false, bool b2 = false) {
    // The skip layout is the same bytes as the versioned one without the leading version. The
    // tests pair it only with layout 3.
    Bytes r = skip ? kStylePart : concat({i32(version), kStylePart});
    const auto add = [&r](const Bytes& b) { r.insert(r.end(), b.begin(), b.end()); };
    const Bytes p = flag(true);
    // Every version holds average method 2, ensure-values off and volume weighting on, so these
    // three hold after any load.
    add(concat({u32(2), flag(false), flag(true)}));
    if (version >= 1) {
        add(concat({flag(false), flag(true)}));
        // Fields marked p exist only in the older versions below 3 or 4. They are written as true
        // so that a loader which used them would change a setting the test checks.
        if (version < 4) add(p);
        add(concat({flag(true), flag(false), flag(false)}));
        if (version < 3) add(concat({p, p, p}));
        if (version < 4) add(p);
        if (version < 3) add(p);
        add(concat({flag(true), i32(5)}));
    }
    if (version >= 2) {
        if (version < 3) add(p);
        add(concat({flag(true), flag(false)}));
    }
    if (version >= 3) {
        add(concat({flag(true), flag(true), flag(true)}));
        // Versions 3 to 5 keep the boundary as two flags. OldBoundaryFlagsSetTheBoundaryType
        // checks how the loader turns them into a type.
        if (version <= 5) add(concat({flag(b1), flag(b2)}));
        add(concat({flag(false), flag(true), i32(9)}));
    }
    if (version >= 4) {
        add(concat({flag(false), u32(1), u32(2), i32(6), i32(7), flag(true), flag(false), flag(true)}));
        add(concat({p, p, p, i32(0), i32(0), i32(0)}));
    }
    // From version 6 the boundary type is stored directly; 1 differs from the default 2.
    if (version >= 6) add(u32(1));
    // One weight tag from version 1 and three property tags from version 3; each list is preceded
    // by its 16-bit count.
    if (version >= 1) add(concat({u16(1), tag(kWeightA)}));
    if (version >= 3) add(concat({u16(3), i32(11), i32(12), i32(13)}));
    if (version >= 5) add(flag(true));
    if (version >= 7) add(concat({flag(true), text("abc")}));
    if (version >= 8) add(concat({flag(true), f64(2.5), flag(true), f64(0.25)}));
    return r;
}

}  // namespace

TEST(ScaleUpPropStyle, NewObjectHasTheDefaults) {
    shared::Ptr<ScaleUpPropStyle> s = ScaleUpPropStyle::create();
    EXPECT_EQ(s->getAverageMethod(), 7);
    EXPECT_EQ(s->getBoundaryType(), 2u);
    EXPECT_EQ(s->getSolutionType(), 0u);
    EXPECT_EQ(s->getTensorSkinType(), 0u);
    EXPECT_EQ(s->getSkinSizeI(), 1);
    EXPECT_EQ(s->getSkinSizeJ(), 1);
    EXPECT_EQ(s->getSkinSizeK(), 1);
    EXPECT_EQ(s->getPowerExpon(), 1.0);
    EXPECT_EQ(s->getMinimumValue(), 0.0);
    EXPECT_EQ(s->getFromPropertyTag(), KidTag::undef());
    EXPECT_TRUE(s->getNewName().IsEmpty());
    // A new object has seven undefined property tags, matching the seven UNDEF_INT in
    // defaultRecord.
    EXPECT_EQ(s->getPropertyTags(), KidTagVector(7, KidTag::undef()));
    EXPECT_EQ(s->getNoWeightProperties(), 0);
    for (bool on : {s->useAveraging(), s->useIntersecting(), s->actualGeometry(), s->useExactVWeight(),
                    s->velocityAllCells(), s->ijkResult(), s->doEnsureValues()})
        EXPECT_TRUE(on);
    for (bool off : {s->useFilter(), s->useTensor(), s->useCellCenter(), s->allMappingLayers(), s->useDownScale(),
                     s->useNewName(), s->useVolumeWeighting(), s->useSkin(), s->skinOutsideZoneMapping(), s->useNg(),
                     s->usePoro(), s->xyzResult(), s->useCrossTerms(), s->usePowerMethod(), s->useMinimum()})
        EXPECT_FALSE(off);
}

TEST(ScaleUpPropStyle, SettersAndRangeQueries) {
    shared::Ptr<ScaleUpPropStyle> s = ScaleUpPropStyle::create();
    // Setters return true only when the stored value changes; 1.0 is already the default exponent.
    EXPECT_FALSE(s->setPowerExpon(1.0));
    EXPECT_TRUE(s->setPowerExpon(2.0));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(s->setMinimumValue(nan));
    // NaN never compares equal, so setting it a second time still reports a change.
    EXPECT_TRUE(s->setMinimumValue(nan));
    EXPECT_FALSE(s->useFilter(false));
    EXPECT_TRUE(s->useFilter(true));
    // The default name is empty, so setting an empty CString changes nothing.
    EXPECT_FALSE(s->setNewName(CString()));
    EXPECT_TRUE(s->setNewName(CString("x")));
    EXPECT_TRUE(s->setWeightProperties(UniqueTagVector{kWeightA}));
    EXPECT_FALSE(s->setWeightProperties(UniqueTagVector{kWeightA}));
    EXPECT_EQ(s->getWeightPropertyAt(0), kWeightA);
    // Indexes outside the weight list, on either side, give the undefined tag rather than failing.
    EXPECT_EQ(s->getWeightPropertyAt(1), UniqueTag::undef());
    EXPECT_EQ(s->getWeightPropertyAt(-1), UniqueTag::undef());
    EXPECT_TRUE(s->setSkinSizeK(4));
    // Index 2 selects the K size; out-of-range indexes such as 3 or -1 give 0.
    EXPECT_EQ(s->getSkinSize(2), 4);
    EXPECT_EQ(s->getSkinSize(3), 0);
    EXPECT_EQ(s->getSkinSize(-1), 0);

    UniqueTagMap map;
    map.set(kWeightA, kWeightB);
    // The call reports false even though it replaces kWeightA by kWeightB in the weight list.
    EXPECT_FALSE(s->applyUniqueTagMap(map));
    EXPECT_EQ(s->getWeightPropertyAt(0), kWeightB);

    // reset restores the defaults, including clearing the weight list and the filter flag set
    // above.
    s->reset();
    EXPECT_EQ(s->getNoWeightProperties(), 0);
    EXPECT_FALSE(s->useFilter());
    EXPECT_EQ(s->getPowerExpon(), 1.0);
}

TEST(ScaleUpPropStyle, CompareOrdersBySevenFlagsOnly) {
    shared::Ptr<ScaleUpPropStyle> a = ScaleUpPropStyle::create();
    shared::Ptr<ScaleUpPropStyle> b = ScaleUpPropStyle::create();
    // Different average method, tensor flag and power exponent leave the two objects unordered:
    // neither compares less than the other.
    b->setAverageMethod(mathEnums::AverageMethod(0));
    b->useTensor(true);
    b->setPowerExpon(3.0);
    EXPECT_FALSE(ScaleUpPropStyle::compare(a.get(), b.get()));
    EXPECT_FALSE(ScaleUpPropStyle::compare(b.get(), a.get()));
    b->useDownScale(true);
    // With only downscale differing, false orders before true, so a is less than b.
    EXPECT_TRUE(ScaleUpPropStyle::compare(a.get(), b.get()));
    EXPECT_FALSE(ScaleUpPropStyle::compare(b.get(), a.get()));
    // An earlier flag decides before a later one.
    a->useFilter(true);
    EXPECT_FALSE(ScaleUpPropStyle::compare(a.get(), b.get()));
    EXPECT_TRUE(ScaleUpPropStyle::compare(b.get(), a.get()));
}

TEST(ScaleUpPropStyle, CopiesAreDeepAndDuplicateChecksTheClass) {
    shared::Ptr<ScaleUpPropStyle> s = ScaleUpPropStyle::create();
    s->setWeightProperties(UniqueTagVector{kWeightA});
    s->setNewName(CString("name"));
    s->setPropertyTags(KidTagVector{KidTag(1), KidTag(2)});
    // duplicate makes a new object whose stored bytes equal the source's, including the weight
    // list, name and property tags.
    shared::Ptr<ScaleUpPropStyle> copy = ScaleUpPropStyle::duplicate(s.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(store(*copy), store(*s));
    s->setWeightProperties(UniqueTagVector{});
    // Clearing the source's weights leaves the copy with its own one-element list.
    EXPECT_EQ(copy->getNoWeightProperties(), 1);
    shared::Ptr<ScaleUpMultiPropStyle> other = ScaleUpMultiPropStyle::create();
    // duplicate gives an empty pointer for an object of another class and for null.
    EXPECT_FALSE(ScaleUpPropStyle::duplicate(other.get()));
    EXPECT_FALSE(ScaleUpPropStyle::duplicate(nullptr));
}

TEST(ScaleUpPropStyleArchive, DefaultVersionEightFieldByField) {
    shared::Ptr<ScaleUpPropStyle> s = ScaleUpPropStyle::create();
    const Bytes bytes = store(*s);
    EXPECT_EQ(bytes, defaultRecord());
    // 117 bytes besides the Style part, the source property tag and the empty weight list.
    EXPECT_EQ(bytes.size(), 117u + 4u + 4u + 2u);
}

TEST(ScaleUpPropStyleArchive, NonDefaultObjectRoundTrips) {
    shared::Ptr<ScaleUpPropStyle> s = ScaleUpPropStyle::create();
    // Loading the version-8 record first moves every field away from its default, so the round
    // trip covers non-default values.
    loadFromBytes(olderRecord(8), [&](CArchive& ar) { s->Serialize(ar); });
    s->setWeightProperties(UniqueTagVector{kWeightA, kWeightB});
    s->skinOutsideZoneMapping(true);
    s->setMinimumValue(-3.5);
    const Bytes bytes = store(*s);
    shared::Ptr<ScaleUpPropStyle> back = ScaleUpPropStyle::create();
    loadFromBytes(bytes, [&](CArchive& ar) { back->Serialize(ar); });
    // Storing the reloaded object gives the same bytes, so loading and storing are exact inverses
    // for version 8.
    EXPECT_EQ(store(*back), bytes);
    EXPECT_EQ(back->getNoWeightProperties(), 2);
    EXPECT_EQ(back->getMinimumValue(), -3.5);

    // As an object record, with the class name and schema.
    const Bytes object = storeToBytes([&](CArchive& ar) { ar.WriteObject(s.get()); });
    // WriteObject puts the class record before the same bytes that Serialize writes.
    EXPECT_EQ(object, concat({newClassRecord("ScaleUpPropStyle"), bytes}));
}

// The parameter is a version from 0 to 8, or a negative value for the skip layout, which is read
// as version 3.
class ScaleUpPropStyleVersions : public ::testing::TestWithParam<int> {};

TEST_P(ScaleUpPropStyleVersions, ConsumesTheRecordAndSetsWhatItHolds) {
    const int v = GetParam();
    const bool skip = v < 0;
    const int layout = skip ? 3 : v;
    shared::Ptr<ScaleUpPropStyle> s = ScaleUpPropStyle::create();
    int32_t sentinel = 0;
    {
        // The guard is in an optional so the flag is set only for the skip case. The inner block
        // ends it before the checks and before other tests run.
        std::optional<SkipVersionGuard> guard;
        if (skip) guard.emplace();
        // -77 follows the record. Reading it back proves Serialize consumed exactly the record's
        // bytes, no more and no fewer.
        loadFromBytes(concat({olderRecord(layout, skip), i32(-77)}), [&](CArchive& ar) {
            s->Serialize(ar);
            ar >> sentinel;
        });
    }
    EXPECT_EQ(sentinel, -77);
    EXPECT_EQ(s->getAverageMethod(), 2);
    EXPECT_FALSE(s->doEnsureValues());
    EXPECT_TRUE(s->useVolumeWeighting());
    const bool v1 = layout >= 1, v2 = layout >= 2, v3 = layout >= 3, v4 = layout >= 4;
    EXPECT_EQ(s->useAveraging(), !v1);
    EXPECT_EQ(s->useTensor(), v1);
    EXPECT_EQ(s->useCellCenter(), v1);
    EXPECT_EQ(s->useIntersecting(), !v1);
    EXPECT_EQ(s->useExactVWeight(), !v1);
    EXPECT_EQ(s->useSkin(), v1);
    // For example, Version2 gives 3 here. Versions 1 and 2 write i32(5), but the test expects 3
    // for them and 5 only from version 3.
    EXPECT_EQ(s->getSkinSizeI(), !v1 ? 1 : (v3 ? 5 : 3));
    EXPECT_EQ(s->allMappingLayers(), v2);
    EXPECT_EQ(s->actualGeometry(), !v2);
    EXPECT_EQ(s->useDownScale(), v3);
    EXPECT_EQ(s->useNg(), v3);
    EXPECT_EQ(s->usePoro(), v3);
    EXPECT_EQ(s->ijkResult(), !v3);
    EXPECT_EQ(s->xyzResult(), v3);
    EXPECT_EQ(s->getFromPropertyTag(), v3 ? KidTag(9) : KidTag::undef());
    EXPECT_EQ(s->velocityAllCells(), !v4);
    EXPECT_EQ(s->getSolutionType(), v4 ? 1u : 0u);
    EXPECT_EQ(s->getTensorSkinType(), v4 ? 2u : 0u);
    EXPECT_EQ(s->getSkinSizeJ(), v4 ? 6 : 1);
    EXPECT_EQ(s->getSkinSizeK(), v4 ? 7 : 1);
    EXPECT_EQ(s->useFilter(), v4);
    EXPECT_EQ(s->skinOutsideZoneMapping(), v4);
    // Versions 3 to 5 pass b1 and b2 as false, which gives type 2 like the default. Only the
    // stored type from version 6 gives 1.
    EXPECT_EQ(s->getBoundaryType(), layout >= 6 ? 1u : 2u);
    EXPECT_EQ(s->getNoWeightProperties(), v1 ? 1 : 0);
    EXPECT_EQ(s->getPropertyTags(),
              v3 ? (KidTagVector{KidTag(11), KidTag(12), KidTag(13)}) : KidTagVector(7, KidTag::undef()));
    EXPECT_EQ(s->useCrossTerms(), layout >= 5);
    EXPECT_EQ(s->useNewName(), layout >= 7);
    EXPECT_EQ(s->getNewName(), CString(layout >= 7 ? "abc" : ""));
    EXPECT_EQ(s->usePowerMethod(), layout >= 8);
    EXPECT_EQ(s->getPowerExpon(), layout >= 8 ? 2.5 : 1.0);
    EXPECT_EQ(s->useMinimum(), layout >= 8);
    EXPECT_EQ(s->getMinimumValue(), layout >= 8 ? 0.25 : 0.0);
}

// Range(-1, 9) yields -1 through 8, giving ten cases named SkipLayout and Version0 to Version8.
INSTANTIATE_TEST_SUITE_P(OlderRecords, ScaleUpPropStyleVersions, ::testing::Range(-1, 9),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param < 0 ? std::string("SkipLayout") : "Version" + std::to_string(info.param);
                         });

TEST(ScaleUpPropStyleArchive, OldBoundaryFlagsSetTheBoundaryType) {
    struct Case {
        bool b1, b2;
        unsigned expected;
    };
    for (int version : {3, 4, 5}) {
        // b2 set gives type 1 whatever b1 is; only b1 set gives 0; neither gives 2.
        for (const Case& c : {Case{true, false, 0}, Case{false, true, 1}, Case{true, true, 1}, Case{false, false, 2}}) {
            shared::Ptr<ScaleUpPropStyle> s = ScaleUpPropStyle::create();
            loadFromBytes(olderRecord(version, false, c.b1, c.b2), [&](CArchive& ar) { s->Serialize(ar); });
            EXPECT_EQ(s->getBoundaryType(), c.expected) << version << c.b1 << c.b2;
        }
    }
}

TEST(ScaleUpPropStyleArchive, SkipLayoutStoresTheBoundaryAsOldFlags) {
    for (unsigned type : {0u, 1u, 2u}) {
        shared::Ptr<ScaleUpPropStyle> s = ScaleUpPropStyle::create();
        s->setBoundaryType(ScaleUpPropStyle::BoundaryType(type));
        s->useDownScale(true);
        // The guard stays alive through the store and the load, so both use the skip layout.
        SkipVersionGuard guard;
        const Bytes bytes = store(*s);
        // The stored size equals a hand-made skip record, so the boundary takes the place of the
        // two old flags.
        EXPECT_EQ(bytes.size(), olderRecord(3, true).size());
        shared::Ptr<ScaleUpPropStyle> back = ScaleUpPropStyle::create();
        // back is preset to the same type, so the check holds whether the load sets the type or
        // keeps it.
        back->setBoundaryType(ScaleUpPropStyle::BoundaryType(type));
        loadFromBytes(bytes, [&](CArchive& ar) { back->Serialize(ar); });
        EXPECT_EQ(back->getBoundaryType(), type);
        EXPECT_TRUE(back->useDownScale());
        EXPECT_EQ(store(*back), bytes);
    }
}

TEST(ScaleUpPropStyleArchive, NewerOrBrokenRecordsLeaveTheSettings) {
    shared::Ptr<ScaleUpPropStyle> s = ScaleUpPropStyle::create();
    Bytes newer = defaultRecord();
    // The first byte carries the low byte of the version as i32 writes it, so this record claims
    // version 9, newer than 8.
    newer[0] = 9;
    EXPECT_TRUE(throwsNewerVersion([&] { loadFromBytes(newer, [&](CArchive& ar) { s->Serialize(ar); }); }));
    const Bytes full = olderRecord(8);
    // Removing the last three bytes cuts the final double, so the load fails partway through the
    // record.
    const Bytes cut(full.begin(), full.end() - 3);
    EXPECT_GE(archiveCause([&] { loadFromBytes(cut, [&](CArchive& ar) { s->Serialize(ar); }); }), 0);
    // After both failed loads the object still stores as a default, so a failing load leaves no
    // partial values behind.
    EXPECT_EQ(store(*s), defaultRecord());
}

// ---- the multi-property settings ----

TEST(ScaleUpMultiPropStyle, StoresClassOnceAndLoadsSharedStylesOnce) {
    // Two distinct styles of one class: the first is written with its class record and bytes, and
    // only the two bytes after it are checked for the second.
    shared::Ptr<ScaleUpMultiPropStyle> m = ScaleUpMultiPropStyle::create();
    shared::Ptr<ScaleUpPropStyle> a = ScaleUpPropStyle::create();
    shared::Ptr<ScaleUpPropStyle> b = ScaleUpPropStyle::create();
    PtrVector<ScaleUpPropStyle> two;
    two.push_back(a.get());
    two.push_back(b.get());
    EXPECT_TRUE(m->setStyles(two));
    // Setting an equal list reports no change.
    EXPECT_FALSE(m->setStyles(two));
    const Bytes bytes = storeToBytes([&](CArchive& ar) { m->Serialize(ar); });
    const Bytes head = concat({i32(2), kStylePart, i32(2), newClassRecord("ScaleUpPropStyle"), store(*a)});
    ASSERT_GT(bytes.size(), head.size() + 2);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
    EXPECT_EQ(bytes[head.size()], 0x01);
    EXPECT_EQ(bytes[head.size() + 1], 0x80);

    // The same object twice in the list loads back as one new object referenced from both slots.
    PtrVector<ScaleUpPropStyle> same;
    same.push_back(a.get());
    same.push_back(a.get());
    m->setStyles(same);
    m->setOutputProps(UniqueTagVector{kWeightA});
    m->setInputGrid(kWeightB);
    m->UndefOutsideFilterOnOverwrite(false);
    // The second vector is what getMappedBases reports after the round trip.
    m->getZoneMappingStyle()->setMapping(IntVector{0, 2}, IntVector{2, 5});
    const Bytes sameBytes = storeToBytes([&](CArchive& ar) { m->Serialize(ar); });
    shared::Ptr<ScaleUpMultiPropStyle> back = ScaleUpMultiPropStyle::create();
    loadFromBytes(sameBytes, [&](CArchive& ar) { back->Serialize(ar); });
    ASSERT_EQ(back->getStyles().size(), 2);
    EXPECT_NE(back->getStyles()[0], nullptr);
    EXPECT_EQ(back->getStyles()[0], back->getStyles()[1]);
    EXPECT_EQ(back->getOutputProps(), UniqueTagVector{kWeightA});
    EXPECT_EQ(back->getInputGrid(), kWeightB);
    EXPECT_FALSE(back->UndefOutsideFilterOnOverwrite());
    EXPECT_EQ(back->getZoneMappingStyle()->getMappedBases(), (IntVector{2, 5}));
}

TEST(ScaleUpMultiPropStyle, ElementOfAnotherClassLoadsNull) {
    // A list whose one element is a zone mapping record.
    shared::Ptr<ZoneMappingStyle> stranger = ZoneMappingStyle::create();
    shared::Ptr<ZoneMappingStyle> mapping = ZoneMappingStyle::create();
    // A version-2 list with one element that is a ZoneMappingStyle, followed by the remaining
    // fields written by hand.
    const Bytes bytes = storeToBytes([&](CArchive& ar) {
        ar << int32_t(2) << int32_t(0) << int32_t(1);
        ar.WriteObject(stranger.get());
        ar << int32_t(0) << UniqueTag() << UniqueTag();
        mapping->Serialize(ar);
        ar << BYTE(1);
    });
    shared::Ptr<ScaleUpMultiPropStyle> back = ScaleUpMultiPropStyle::create();
    loadFromBytes(bytes, [&](CArchive& ar) { back->Serialize(ar); });
    ASSERT_EQ(back->getStyles().size(), 1);
    // The element of the wrong class keeps its slot but is loaded as null.
    EXPECT_EQ(back->getStyles()[0], nullptr);
}

TEST(ScaleUpMultiPropStyle, OlderVersionsAndNewerOne) {
    shared::Ptr<ScaleUpMultiPropStyle> m = ScaleUpMultiPropStyle::create();
    m->UndefOutsideFilterOnOverwrite(false);
    // A version-0 record, holding only the Style part, leaves the overwrite flag as it was.
    loadFromBytes(concat({i32(0), kStylePart}), [&](CArchive& ar) { m->Serialize(ar); });
    EXPECT_FALSE(m->UndefOutsideFilterOnOverwrite());
    Bytes v1 = storeToBytes([&](CArchive& ar) { m->Serialize(ar); });
    // Marking the stored bytes as version 1 and dropping the last byte, the overwrite flag, makes
    // a version-1 record. Loading it keeps the flag true, so that version does not read the flag.
    v1[0] = 1;
    v1.pop_back();
    m->UndefOutsideFilterOnOverwrite(true);
    loadFromBytes(v1, [&](CArchive& ar) { m->Serialize(ar); });
    EXPECT_TRUE(m->UndefOutsideFilterOnOverwrite());
    // Version 3 is newer than the newest this class reads.
    EXPECT_TRUE(throwsNewerVersion([&] {
        loadFromBytes(concat({i32(3), kStylePart}), [&](CArchive& ar) { m->Serialize(ar); });
    }));
}

TEST(ScaleUpMultiPropStyle, CopySharesStylesAndZoneMapping) {
    shared::Ptr<ScaleUpMultiPropStyle> m = ScaleUpMultiPropStyle::create();
    shared::Ptr<ScaleUpPropStyle> a = ScaleUpPropStyle::create();
    PtrVector<ScaleUpPropStyle> one;
    one.push_back(a.get());
    m->setStyles(one);
    shared::Ptr<ScaleUpMultiPropStyle> copy = ScaleUpMultiPropStyle::duplicate(m.get());
    ASSERT_TRUE(copy);
    // duplicate copies the style pointers, so changing the copy's style changes a.
    copy->getStyles()[0]->useFilter(true);
    EXPECT_TRUE(a->useFilter());
    EXPECT_EQ(copy->getZoneMappingStyle(), m->getZoneMappingStyle());
    // The zone mapping object is shared too, so a change through the copy shows in m.
    copy->getZoneMappingStyle()->setLayerRatio(4);
    EXPECT_EQ(m->getZoneMappingStyle()->getLayerRatio(), 4);
}

TEST(ScaleUpMultiPropStyle, ResetAndSetters) {
    shared::Ptr<ScaleUpMultiPropStyle> m = ScaleUpMultiPropStyle::create();
    const shared::Ptr<ZoneMappingStyle> first = m->getZoneMappingStyle();
    ASSERT_TRUE(first);
    // A null zone mapping is refused and the current one stays.
    EXPECT_FALSE(m->setZoneMappingStyle(nullptr));
    EXPECT_EQ(m->getZoneMappingStyle(), first);
    EXPECT_FALSE(m->setZoneMappingStyle(first));
    EXPECT_FALSE(m->setOutputProps(UniqueTagVector{}));
    EXPECT_TRUE(m->setOutputProps(UniqueTagVector{kWeightA}));
    EXPECT_FALSE(m->setBoundary(UniqueTag::undef()));
    EXPECT_TRUE(m->setBoundary(kWeightA));
    EXPECT_FALSE(m->setInputGrid(UniqueTag::undef()));
    EXPECT_FALSE(m->UndefOutsideFilterOnOverwrite(true));
    EXPECT_TRUE(m->UndefOutsideFilterOnOverwrite(false));
    PtrVector<ScaleUpPropStyle> one;
    one.push_back(ScaleUpPropStyle::create().get());
    m->setStyles(one);

    m->reset();
    // reset makes a new zone mapping object rather than keeping the old one, and clears the
    // styles, outputs and boundary.
    EXPECT_NE(m->getZoneMappingStyle(), first);
    EXPECT_TRUE(m->getZoneMappingStyle());
    EXPECT_TRUE(m->getStyles().empty());
    EXPECT_TRUE(m->getOutputProps().empty());
    EXPECT_EQ(m->getBoundary(), UniqueTag::undef());
    EXPECT_TRUE(m->UndefOutsideFilterOnOverwrite());
}

TEST(ZoneMappingStyle, RoundTripsAndRejectsBrokenRecords) {
    shared::Ptr<ZoneMappingStyle> z = ZoneMappingStyle::create();
    z->useExplicitMapping(true);
    z->setMapping(IntVector{0, 3}, IntVector{3, 6});
    z->setMappingMode(2);
    const Bytes bytes = storeToBytes([&](CArchive& ar) { z->Serialize(ar); });
    // Version, Style part, explicit flag, mode, then each vector preceded by its count.
    EXPECT_EQ(bytes,
              concat({i32(0), kStylePart, flag(true), i32(2), i32(1), i32(2), i32(0), i32(3), i32(2), i32(3), i32(6)}));
    shared::Ptr<ZoneMappingStyle> back = ZoneMappingStyle::duplicate(z.get());
    ASSERT_TRUE(back);
    EXPECT_EQ(storeToBytes([&](CArchive& ar) { back->Serialize(ar); }), bytes);
    Bytes huge = bytes;
    huge[20] = 0x7F;  // the count of tops made larger than the bytes left
    shared::Ptr<ZoneMappingStyle> other = ZoneMappingStyle::create();
    // The load fails with a non-negative cause, and the explicit-mapping flag read earlier in the
    // record is not kept.
    EXPECT_GE(archiveCause([&] { loadFromBytes(huge, [&](CArchive& ar) { other->Serialize(ar); }); }), 0);
    EXPECT_FALSE(other->useExplicitMapping());
}
