// ScaleUpLogStyle: defaults, setters, facies weights, copies, tag maps and every archive layout, the older
// ones written byte by byte here.
#include "celloria/welldata/ScaleUpLogStyle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "host/base/Variables.h"
#include "host/util/UniqueTagMap.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/properties/SettingsTestSupport.h"

using namespace settingstest;

namespace {

// Copies the eight in-memory bytes of v unchanged; this is how the facies weight appears inside a
// layoutRecord.
Bytes f64(double v) {
    Bytes out(8);
    std::memcpy(out.data(), &v, 8);
    return out;
}

// The bias log unique tag of the old layouts; its first archive word (the low half of high()) is 5.
const UniqueTag kBiasTag(0x0000000700000005ull, 9);
// Each store writes this int32 after Serialize, and each load reads it back afterwards. If
// Serialize reads or writes one byte too many or too few, the value read back differs from this
// one.
const int32_t kSentinel = 0x5EA1;

// Sets the static ScaleUpLogStyle::SKIP_SERIALIZE_VERSION_ for the guard's scope and clears it in
// the destructor, so later tests see the flag unset however the scope is left.
class SkipVersionGuard {
public:
    SkipVersionGuard() { ScaleUpLogStyle::SKIP_SERIALIZE_VERSION_ = true; }
    ~SkipVersionGuard() { ScaleUpLogStyle::SKIP_SERIALIZE_VERSION_ = false; }
};

// Choices of a hand-made layoutRecord beyond the version.
struct Layout {
    // 13 is the layout a current store writes: a plain store starts with i32(13), and a record of
    // version 14 is rejected as newer.
    int version = 13;
    // False leaves out the leading version int32, as a store with the skip flag set does.
    bool withVersion = true;
    // 10 is the older "most of" value; a load maps it to AVERAGE_MOST_OF and switches facies
    // weights on.
    int averageMethod = 0;
    // Versions 3 and 4 hold this only as one flag (inputType == 1); from version 5 on it is a full
    // int32.
    int inputType = 1;
    int32_t faciesCount = 1;
    // Any value other than 0 makes the load throw the newer-version exception.
    int32_t faciesRecordVersion = 0;
    // The record always lists kid tags 3 and 4; only the count written in front of them follows
    // this value, so a bad count cannot match the tags that follow.
    int32_t wellKidCount = 2;
};

// A layoutRecord of the given layout, every field it holds away from its default, then a sentinel int32.
Bytes layoutRecord(const Layout& l) {
    const int v = l.version;
    // kStylePart follows the optional version word; the fields added below follow it, each gated
    // by the version in which it appears.
    Bytes r = l.withVersion ? concat({i32(v), kStylePart}) : kStylePart;
    const auto add = [&r](std::initializer_list<Bytes> parts) {
        for (const Bytes& b : parts) r.insert(r.end(), b.begin(), b.end());
    };
    add({tag(UniqueTag(1, 2))});
    // Before version 4 the bias log is a unique tag. A load then takes the bias kid tag from that
    // tag's first word, 5. Later versions store the kid tag 11 directly.
    if (v < 4)
        add({tag(kBiasTag)});
    else
        add({i32(11)});
    // Average method, treat-log-as 1 and scale-up method 0.
    add({i32(l.averageMethod), i32(1), i32(0)});
    // Before version 10 the minimum point count is a plain int32 (5). From version 10 on it is a
    // record: a leading 0, the value 5 and the expression "k+1".
    if (v < 10)
        add({i32(5)});
    else
        add({i32(0), i32(5), text("k+1")});
    // Use-minimum-points on, use-all-wells off.
    add({flag(true), flag(false)});
    // Only versions 2 to 4 hold this int32. Version 2 holds 5, the first word of kBiasTag, which
    // is what a store with the skip flag writes; versions 3 and 4 hold 77.
    if (v >= 2 && v <= 4) add({i32(v == 2 ? 5 : 77)});
    // Minimum cutoff, maximum cutoff and truncate all on, cutoffs 0.25 and 0.75, facies code 4.
    if (v >= 2) add({flag(true), flag(true), flag(true), f32(0.25f), f32(0.75f), i32(4)});
    if (v >= 3) {
        // Well kid count and tags, one surface kid tag (5), then use-all-surfaces off.
        add({i32(l.wellKidCount), i32(3), i32(4), i32(1), i32(5), flag(false)});
        if (v <= 4) add({flag(l.inputType == 1)});
        // Attribute kid tag 6.
        add({i32(6)});
    }
    // Well tops tag, points tag, filter on, the int32 input type, and clear-result off.
    if (v >= 5) add({tag(UniqueTag(3, 3)), tag(UniqueTag(4, 4)), flag(true), i32(l.inputType), flag(false)});
    // Overwrite mode 2.
    if (v >= 6) add({i32(2)});
    // A 16-bit count of one well unique tag.
    add({u16(1), tag(UniqueTag(7, 7))});
    // Facies weight list: count, record version, then zone 2, code 3 and weight 0.5.
    if (v >= 7) add({i32(l.faciesCount), i32(l.faciesRecordVersion), i32(2), i32(3), f64(0.5)});
    // Equal zones off; layouts before version 8 keep the default, on.
    if (v >= 8) add({flag(false)});
    // Depth scale 1 and the sample surface tag.
    if (v >= 9) add({i32(1), tag(UniqueTag(8, 8))});
    // Version 11 fields, among them the seed record holding 17.
    if (v >= 11) add({flag(false), i32(0), i32(0), i32(17), text(""), flag(true), flag(false)});
    // Version 12 adds the LGR filter flag.
    if (v >= 12) add({flag(true)});
    // Version 13 adds the saved search filter flag.
    if (v >= 13) add({flag(true)});
    add({i32(kSentinel)});
    return r;
}

// Loads a layoutRecord into `style` and checks that exactly the layoutRecord was read.
void load(ScaleUpLogStyle& style, const Bytes& bytes) {
    // Runs Serialize in load direction on the bytes, then reads the trailing int32 to prove the
    // load stopped exactly at the record's end.
    loadFromBytes(bytes, [&](CArchive& ar) {
        style.Serialize(ar);
        int32_t sentinel = 0;
        ar >> sentinel;
        EXPECT_EQ(sentinel, kSentinel);
    });
}

// The store counterpart of load. Comparing two stores byte for byte compares every serialized
// field.
Bytes store(ScaleUpLogStyle& style) {
    return storeToBytes([&](CArchive& ar) {
        style.Serialize(ar);
        ar << kSentinel;
    });
}

// The values of a freshly created style. The failure tests reuse this check to show that a
// throwing load changed nothing.
void expectDefaults(const ScaleUpLogStyle& s) {
    EXPECT_EQ(s.getAverageMethod(), 7);
    EXPECT_EQ(s.getScaleUpMethod(), 2);
    EXPECT_EQ(s.getMinNoPoints().get(), 3);
    EXPECT_TRUE(s.getMinNoPoints().getExpr().IsEmpty());
    EXPECT_TRUE(s.useClearResult());
    EXPECT_TRUE(s.useAllWells());
    EXPECT_TRUE(s.useAllSurfaces());
    EXPECT_TRUE(s.isEqualZones());
    EXPECT_EQ(s.getDepthScale(), -1);
    EXPECT_EQ(s.getMinCutoff(), 0.0f);
    EXPECT_EQ(s.getMaxCutoff(), 1.0f);
    for (bool flag : {s.useLGRFilter(), s.useMinNoPoints(), s.useFilter(), s.useSavedSearchFilter(), s.useMinCutoff(),
                      s.useMaxCutoff(), s.doTruncate(), s.useFaciesWeights()})
        EXPECT_FALSE(flag);
    EXPECT_EQ(s.getInputType(), 0);
    EXPECT_EQ(s.getOverwriteMode(), 0);
    EXPECT_EQ(s.getTreatLogAs(), 0);
    EXPECT_EQ(s.getFaciesCode(), 0);
    EXPECT_FALSE(s.getBiasLogKidTag().isDef());
    EXPECT_FALSE(s.getAttrKidTag().isDef());
    for (const UniqueTag* t : {&s.getBiasLogUniqueTag(), &s.getWellLogTag(), &s.getWellTopsTag(),
                               &s.getPointsUniqueTag(), &s.getSampleSurfaceUniqueTag()})
        EXPECT_FALSE(t->isDef());
    EXPECT_TRUE(s.getFaciesWeights().empty());
    EXPECT_TRUE(s.getWellUniqueTags().empty());
    EXPECT_TRUE(s.getWellKidTags().empty());
    EXPECT_TRUE(s.getSurfaceKidTags().empty());
    EXPECT_EQ(s.getSeed().get(), 1);
}

}  // namespace

// Loading the record, adding a facies weight and setting an expression must all be undone by
// reset.
TEST(ScaleUpLogStyle, DefaultsNewAndAfterReset) {
    auto s = ScaleUpLogStyle::create();
    expectDefaults(*s);
    load(*s, layoutRecord({}));
    s->setWeightAt(KidTag(1), 1, 2.0);
    s->getMinNoPoints().setExpr("n");
    s->reset();
    expectDefaults(*s);
}

TEST(ScaleUpLogStyle, SettersTellWhetherTheValueChanged) {
    auto s = ScaleUpLogStyle::create();
    // The first call passes the value the style already holds, so it reports no change.
    EXPECT_FALSE(s->setAverageMethod(mathEnums::AVERAGE_BY_KIND));
    EXPECT_TRUE(s->setAverageMethod(mathEnums::AVERAGE_MOST_OF));
    EXPECT_FALSE(s->setAverageMethod(mathEnums::AVERAGE_MOST_OF));
    EXPECT_FALSE(s->useAllWells(true));
    EXPECT_TRUE(s->useAllWells(false));
    EXPECT_FALSE(s->setMaxCutoff(1.0f));
    EXPECT_TRUE(s->setWellUniqueTags(UniqueTagVector{UniqueTag(1, 1)}));
    EXPECT_FALSE(s->setWellUniqueTags(UniqueTagVector{UniqueTag(1, 1)}));
    EXPECT_FALSE(s->setFaciesCode(0));
    EXPECT_TRUE(s->setFaciesCode(3));
}

TEST(ScaleUpLogStyle, FaciesWeights) {
    // Among methods 0 to 16, only 6 and 15 allow facies weights.
    for (int m = 0; m <= 16; ++m)
        EXPECT_EQ(ScaleUpLogStyle::canUseFaciesWeights(mathEnums::AverageMethod(m)), m == 6 || m == 15) << m;
    auto s = ScaleUpLogStyle::create();
    const ScaleUpLogStyle& constant = *s;
    // A lookup without create gives weight 1.0 for a missing zone and code, and adds no entry.
    EXPECT_EQ(constant.getWeightAt(KidTag(1), 2, false), 1.0);
    EXPECT_EQ(s->getWeightAt(KidTag(1), 2, false), 1.0);
    EXPECT_TRUE(s->getFaciesWeights().empty());
    // With create, the missing entry is added with weight 1.0.
    EXPECT_EQ(s->getWeightAt(KidTag(1), 2, true), 1.0);
    ASSERT_EQ(s->getFaciesWeights().size(), 1u);
    EXPECT_EQ(s->getFaciesWeights()[0].code, 2);
    // The entry already holds 1.0, so this set reports no change.
    EXPECT_FALSE(s->setWeightAt(KidTag(1), 2, 1.0));
    EXPECT_TRUE(s->setWeightAt(KidTag(1), 2, 2.5));
    // Zone 3 differs from zone 1, so this set adds a second entry rather than updating the first.
    EXPECT_TRUE(s->setWeightAt(KidTag(3), 2, 4.0));
    EXPECT_EQ(s->getFaciesWeights().size(), 2u);
    ScaleUpLogStyle::FaciesWeight other{KidTag(9), 9, 0.5};
    // The replacement changes no entry count, and a lookup of zone 1 code 2 afterwards yields the
    // new weight 0.5.
    EXPECT_TRUE(s->setFaciesWeightAt(KidTag(1), 2, other));
    EXPECT_EQ(s->getFaciesWeights().size(), 2u);
    EXPECT_EQ(constant.getWeightAt(KidTag(1), 2, false), 0.5);
    EXPECT_EQ(constant.getFaciesWeightAt(KidTag(3), 2, false)->weight, 4.0);
}

TEST(ScaleUpLogStyle, CopiesAndTagMaps) {
    auto s = ScaleUpLogStyle::create();
    // Only layouts before version 4 hold a bias log unique tag.
    load(*s, layoutRecord({.version = 3}));  // the only way to a bias log unique tag
    s->getMinNoPoints().setExpr("n");
    Variables vars;
    vars.set("n", 8);
    ScopedActiveVariables active(&vars);
    EXPECT_EQ(s->getMinNoPoints().get(), 8);
    // Evaluating against the active variables gives 8 and leaves a nonzero stamp.
    EXPECT_NE(s->getMinNoPoints().getStamp(), 0u);
    auto copy = ScaleUpLogStyle::create();
    copy->copyFrom(*s);
    // copyFrom carries the expression over but not the stamp, so the copy evaluates it afresh.
    EXPECT_EQ(copy->getMinNoPoints().getStamp(), 0u);
    EXPECT_EQ(copy->getMinNoPoints().getExpr(), CString("n"));
    EXPECT_EQ(store(*copy), store(*s));
    auto duplicate = ScaleUpLogStyle::duplicate(s.get());
    ASSERT_TRUE(duplicate);
    EXPECT_EQ(store(*duplicate), store(*s));

    UniqueTagMap map;
    map.set(UniqueTag(1, 2), UniqueTag(50, 50));  // the well log tag
    map.set(UniqueTag(7, 7), UniqueTag(51, 51));  // a well
    map.set(kBiasTag, UniqueTag(52, 52));
    // The call returns false here even though the well log tag and the well tag are remapped; the
    // bias log unique tag keeps its value.
    EXPECT_FALSE(s->applyUniqueTagMap(map));
    EXPECT_EQ(s->getWellLogTag(), UniqueTag(50, 50));
    EXPECT_EQ(s->getWellUniqueTags(), UniqueTagVector{UniqueTag(51, 51)});
    EXPECT_EQ(s->getBiasLogUniqueTag(), kBiasTag);

    // The expression is cleared while the last evaluated value, 8, remains, so changing n no
    // longer moves it.
    s->clearVariableExpr();
    EXPECT_TRUE(s->getMinNoPoints().getExpr().IsEmpty());
    vars.set("n", 9);
    EXPECT_EQ(s->getMinNoPoints().get(), 8);
}

TEST(ScaleUpLogStyle, CurrentVersionRoundTripsEveryField) {
    auto s = ScaleUpLogStyle::create();
    load(*s, layoutRecord({}));
    // Every field away from its default, as the hand-made layoutRecord holds them.
    EXPECT_EQ(s->getWellLogTag(), UniqueTag(1, 2));
    EXPECT_EQ(s->getBiasLogKidTag(), KidTag(11));
    EXPECT_EQ(s->getAverageMethod(), 0);
    EXPECT_EQ(s->getTreatLogAs(), 1);
    EXPECT_EQ(s->getScaleUpMethod(), 0);
    EXPECT_EQ(s->getMinNoPoints().getExpr(), CString("k+1"));
    EXPECT_EQ(s->getMinNoPoints().get(), 5);
    EXPECT_TRUE(s->useMinNoPoints());
    EXPECT_FALSE(s->useAllWells());
    EXPECT_TRUE(s->useMinCutoff() && s->useMaxCutoff() && s->doTruncate());
    EXPECT_EQ(s->getMinCutoff(), 0.25f);
    EXPECT_EQ(s->getMaxCutoff(), 0.75f);
    EXPECT_EQ(s->getFaciesCode(), 4);
    EXPECT_EQ(s->getWellKidTags(), (KidTagVector{KidTag(3), KidTag(4)}));
    EXPECT_EQ(s->getSurfaceKidTags(), KidTagVector{KidTag(5)});
    EXPECT_FALSE(s->useAllSurfaces());
    EXPECT_EQ(s->getAttrKidTag(), KidTag(6));
    EXPECT_EQ(s->getWellTopsTag(), UniqueTag(3, 3));
    EXPECT_EQ(s->getPointsUniqueTag(), UniqueTag(4, 4));
    EXPECT_TRUE(s->useFilter());
    EXPECT_EQ(s->getInputType(), 1);
    EXPECT_FALSE(s->useClearResult());
    EXPECT_EQ(s->getOverwriteMode(), 2);
    EXPECT_EQ(s->getWellUniqueTags(), UniqueTagVector{UniqueTag(7, 7)});
    ASSERT_EQ(s->getFaciesWeights().size(), 1u);
    EXPECT_EQ(s->getFaciesWeights()[0].zone, KidTag(2));
    EXPECT_EQ(s->getFaciesWeights()[0].code, 3);
    EXPECT_EQ(s->getFaciesWeights()[0].weight, 0.5);
    EXPECT_FALSE(s->isEqualZones());
    EXPECT_EQ(s->getDepthScale(), 1);
    EXPECT_EQ(s->getSampleSurfaceUniqueTag(), UniqueTag(8, 8));
    EXPECT_EQ(s->getSeed().get(), 17);
    EXPECT_TRUE(s->useLGRFilter());
    EXPECT_TRUE(s->useSavedSearchFilter());
    // Stored again, the layoutRecord comes out byte for byte.
    EXPECT_EQ(store(*s), layoutRecord({}));
}

namespace {

struct OldCase {
    const char* name;
    Layout layout;
    // Prints only the case name, so gtest messages show the name rather than the structure's
    // bytes.
    friend void PrintTo(const OldCase& c, std::ostream* os) { *os << c.name; }
};

class ScaleUpLogStyleOldLayouts : public testing::TestWithParam<OldCase> {};

// Each older layout loads what it holds; the fields it lacks keep their defaults.
TEST_P(ScaleUpLogStyleOldLayouts, LoadWhatTheyHold) {
    const Layout& l = GetParam().layout;
    const int v = l.version;
    auto s = ScaleUpLogStyle::create();
    load(*s, layoutRecord(l));
    EXPECT_EQ(s->getWellLogTag(), UniqueTag(1, 2));
    // Older layouts derive the bias kid tag from the unique tag's first word, 5.
    if (v < 4) {
        EXPECT_EQ(s->getBiasLogUniqueTag(), kBiasTag);
        EXPECT_EQ(s->getBiasLogKidTag(), KidTag(5));
    } else {
        EXPECT_FALSE(s->getBiasLogUniqueTag().isDef());
        EXPECT_EQ(s->getBiasLogKidTag(), KidTag(11));
    }
    EXPECT_EQ(s->getMinNoPoints().get(), 5);
    EXPECT_EQ(s->getMinNoPoints().getExpr(), CString(v >= 10 ? "k+1" : ""));
    EXPECT_EQ(s->getFaciesCode(), v >= 2 ? 4 : 0);
    EXPECT_EQ(s->getAttrKidTag(), v >= 3 ? KidTag(6) : KidTag::undef());
    EXPECT_EQ(s->getInputType(), v >= 3 ? l.inputType : 0);
    EXPECT_EQ(s->getOverwriteMode(), v >= 6 ? 2 : 0);
    EXPECT_EQ(s->getFaciesWeights().size(), v >= 7 ? 1u : 0u);
    // The equal-zones flag (false) is present only from version 8 on; older loads keep the
    // default, true.
    EXPECT_EQ(s->isEqualZones(), v < 8);
    EXPECT_EQ(s->getSampleSurfaceUniqueTag(), v >= 9 ? UniqueTag(8, 8) : UniqueTag());
    EXPECT_EQ(s->getSeed().get(), v >= 11 ? 17 : 1);
    EXPECT_EQ(s->useLGRFilter(), v >= 12);
    EXPECT_EQ(s->useSavedSearchFilter(), v >= 13);
    // The older "most of" becomes 6 with facies weights in every version.
    if (l.averageMethod == 10) {
        EXPECT_EQ(s->getAverageMethod(), mathEnums::AVERAGE_MOST_OF);
        EXPECT_TRUE(s->useFaciesWeights());
    } else {
        EXPECT_EQ(s->getAverageMethod(), l.averageMethod);
        EXPECT_FALSE(s->useFaciesWeights());
    }
}

INSTANTIATE_TEST_SUITE_P(ScaleUpLogStyle, ScaleUpLogStyleOldLayouts,
                         testing::ValuesIn(std::vector<OldCase>{
                             {"version 2", {.version = 2}},
                             {"version 3 input byte 1", {.version = 3, .inputType = 1}},
                             {"version 4 input byte 0", {.version = 4, .inputType = 0}},
                             {"version 5 input int 3", {.version = 5, .inputType = 3}},
                             {"version 9 plain minimum", {.version = 9}},
                             {"version 10 minimum record", {.version = 10}},
                             {"version 3 method 10", {.version = 3, .averageMethod = 10}},
                             {"version 7 method 10", {.version = 7, .averageMethod = 10}},
                             {"version 12 method 10", {.version = 12, .averageMethod = 10}},
                             {"version 13 method 10", {.version = 13, .averageMethod = 10}},
                             {"version 13 method 6", {.version = 13, .averageMethod = 6}},
                         }),
                         fixtures::CaseName());

}  // namespace

TEST(ScaleUpLogStyle, SkipFlagUsesTheVersionTwoLayoutWithoutVersion) {
    auto s = ScaleUpLogStyle::create();
    load(*s, layoutRecord({.version = 3}));  // bias log unique tag with first word 5
    // Sets the kid tag and method away from what a version-2 record holds, to show what the
    // skip-flag store writes in their place.
    s->setBiasLogKidTag(KidTag(40));
    s->setAverageMethod(mathEnums::AverageMethod(0));
    {
        SkipVersionGuard skip;
        // With the flag set, the store writes the version-2 layout without a version word.
        EXPECT_EQ(store(*s), layoutRecord({.version = 2, .withVersion = false}));
        // Storing set the kid tag from the unique tag's first word.
        EXPECT_EQ(s->getBiasLogKidTag(), KidTag(5));
        auto loaded = ScaleUpLogStyle::create();
        load(*loaded, layoutRecord({.version = 2, .withVersion = false}));
        EXPECT_EQ(loaded->getBiasLogUniqueTag(), kBiasTag);
        EXPECT_EQ(loaded->getFaciesCode(), 4);
        EXPECT_EQ(loaded->getAttrKidTag(), KidTag::undef());  // a version-3 field
    }
    const Bytes current = store(*s);
    // Once the guard is gone, a store again starts with version 13.
    EXPECT_EQ(Bytes(current.begin(), current.begin() + 4), i32(13));
}

TEST(ScaleUpLogStyle, NewerVersionsThrowAndLeaveTheSettings) {
    // A record version of 14, and a facies record version of 1, both count as newer and must
    // throw.
    for (const Layout& l : {Layout{.version = 14}, Layout{.faciesRecordVersion = 1}}) {
        auto s = ScaleUpLogStyle::create();
        EXPECT_TRUE(
            throwsNewerVersion([&] { loadFromBytes(layoutRecord(l), [&](CArchive& ar) { s->Serialize(ar); }); }));
        expectDefaults(*s);
    }
}

// Counts read from an archive are checked before anything is resized.
TEST(ScaleUpLogStyle, BadCountsThrowTheArchiveException) {
    // A negative count and an oversized count, for both the facies list and the well kid tags.
    // Each must raise the archive exception, which archiveCause reports as a cause other than -1.
    for (const Layout& l : {Layout{.faciesCount = -1}, Layout{.faciesCount = 100000000}, Layout{.wellKidCount = -3},
                            Layout{.wellKidCount = INT32_MAX}}) {
        auto s = ScaleUpLogStyle::create();
        EXPECT_NE(archiveCause([&] { loadFromBytes(layoutRecord(l), [&](CArchive& ar) { s->Serialize(ar); }); }), -1);
        expectDefaults(*s);
    }
    Bytes truncated = layoutRecord({});
    // Cutting ten bytes makes the load run past the end of the final fields.
    truncated.resize(truncated.size() - 10);
    auto s = ScaleUpLogStyle::create();
    EXPECT_NE(archiveCause([&] { loadFromBytes(truncated, [&](CArchive& ar) { s->Serialize(ar); }); }), -1);
    // The truncated load must also leave every default in place.
    expectDefaults(*s);
}
