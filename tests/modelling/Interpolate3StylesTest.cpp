/*
 * Tests the list of zone styles and the operations that walk it. getAt yields only
 * Interpolate3Style entries and gives null for null and foreign ModelingStyle entries, while
 * getEntryAt shows the raw entry; the walks likewise pass over such entries. Seed operations reach
 * every level of the tree: a zone, then its hierarchy children with their facies children, then
 * its facies children. The tests pin the random generator with RandomSeedSetter so the drawn
 * values can be predicted. Further tests cover lookup by hierarchy tag, removal and tidying,
 * forwarding, duplication and the archive form, including refusal of damaged and cyclic input.
 */
#include "celloria/modelling/Interpolate3Styles.h"

#include <gtest/gtest.h>

#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/modelling/ModelingStyle.h"
#include "host/math/Random.h"
#include "host/math/Undef.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

#include <stdexcept>
#include <vector>

namespace {

// Collects the facies codes in list order, writing -1 where getAt gives no zone style.
std::vector<int> stylesCodesOf(const Interpolate3Styles& styles) {
    std::vector<int> codes;
    for (int i = 0; i < styles.size(); ++i) {
        const Interpolate3Style* style = styles.getAt(i);
        codes.push_back(style ? style->getFaciesCode() : -1);
    }
    return codes;
}

// Appends a free-standing style with the given code and returns it for further setup.
Interpolate3Style* addChild(Interpolate3Styles& styles, int code) {
    shared::Ptr<Interpolate3Style> child = Interpolate3Style::create();
    child->setFaciesCode(code);
    styles.push_back(child.get());
    return child.get();
}

// The n-th number of the generator seeded with `seed`.
int nthDraw(int seed, int n) {
    RandomSeedSetter seeded(static_cast<unsigned>(seed));
    int value = seed;
    for (int i = 0; i < n; ++i) value = rnd::getRandom();
    return value;
}

// Sets all four parts of a style's seed at once: the stored value, the expression, and the used
// and enabled flags.
void setSeed(Interpolate3Style& style, int value, const char* expression, bool used, bool enabled) {
    style.getSeed().getSeed().set(value);
    style.getSeed().getSeed().setExpr(expression);
    style.getSeed().setUsed(used);
    style.getSeed().setEnabled(enabled);
}

// Index 0 holds null and index 1 a ModelingStyle. getAt gives null for both, while getEntryAt
// still shows the foreign entry.
TEST(Interpolate3Styles, GetAtGivesOnlyZoneSettings) {
    Interpolate3Styles styles;
    styles.push_back(nullptr);
    styles.push_back(ModelingStyle::create().get());
    Interpolate3Style* child = addChild(styles, 4);
    EXPECT_EQ(styles.getAt(0), nullptr);
    EXPECT_EQ(styles.getAt(1), nullptr);
    EXPECT_NE(styles.getEntryAt(1), nullptr);
    EXPECT_EQ(styles.getAt(2), child);
    // Indices past the end or below zero throw std::out_of_range, for erase as for getAt.
    EXPECT_THROW(styles.getAt(3), std::out_of_range);
    EXPECT_THROW(styles.getAt(-1), std::out_of_range);
    EXPECT_THROW(styles.erase(3), std::out_of_range);
}

// getByHierarchyTag with false only searches; on an empty list it finds nothing and adds nothing.
TEST(Interpolate3Styles, GetByHierarchyTagFindsOrAppends) {
    Interpolate3Styles styles;
    EXPECT_EQ(styles.getByHierarchyTag(KidTag(7), false), nullptr);
    EXPECT_EQ(styles.size(), 0);

    styles.push_back(nullptr);
    styles.push_back(ModelingStyle::create().get());
    // A null and a foreign entry precede the new style. It is appended as the third entry with the
    // tag set, facies code UNDEF_INT and no parent.
    Interpolate3Style* created = styles.getByHierarchyTag(KidTag(7), true);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(styles.size(), 3);
    EXPECT_EQ(created->getHierarchyTag(), KidTag(7));
    EXPECT_EQ(created->getFaciesCode(), UNDEF_INT);
    EXPECT_EQ(created->getParentZoneStyle(), nullptr);
    EXPECT_FALSE(created->isFaciesStyle());

    // Found behind the null and foreign entries; the const form finds the same child.
    EXPECT_EQ(styles.getByHierarchyTag(KidTag(7), true), created);
    const Interpolate3Styles& constStyles = styles;
    EXPECT_EQ(constStyles.getByHierarchyTag(KidTag(7), false), created);
    EXPECT_EQ(styles.size(), 3);
}

// A zone with a hierarchy child that has a facies child of its own, and a facies child: every level the seed
// operations reach.
struct SeedTree {
    Interpolate3Styles zones;
    Interpolate3Style* zone = nullptr;
    Interpolate3Style* hierarchy = nullptr;
    Interpolate3Style* grandchild = nullptr;
    Interpolate3Style* facies = nullptr;
    Interpolate3Style* second = nullptr;

    SeedTree() {
        // The tree has two top-level zones, with tags 1 and 5, and a trailing null entry that
        // every seed operation must pass over.
        zone = zones.getByHierarchyTag(KidTag(1), true);
        hierarchy = zone->getByHierarchyCode(2, true);
        grandchild = hierarchy->getByFaciesCode(3, true);
        facies = zone->getByFaciesCode(4, true);
        second = zones.getByHierarchyTag(KidTag(5), true);
        zones.push_back(nullptr);
    }
    // In the order every seed operation visits them.
    std::vector<Interpolate3Style*> all() const { return {zone, hierarchy, grandchild, facies, second}; }
};

// Each row is one regenerateSeeds case: the seed flags given to every level, the draw count passed
// in, and whether the seed is expected to change.
struct RegenerateCase {
    const char* name;
    bool used;
    bool enabled;
    int draws;
    bool replaced;  // the seed becomes the draws-th number after seeding with the old seed
};

using fixtures::PrintTo;

class RegenerateSeeds : public ::testing::TestWithParam<RegenerateCase> {};

// Every level starts with seed 42 and expression "s". So a replaced seed equals nthDraw(42, draws)
// at each level, because each level draws from its own old seed rather than continuing one stream.
TEST_P(RegenerateSeeds, DependOnTheOldSeedOnly) {
    const RegenerateCase& c = GetParam();
    SeedTree tree;
    for (Interpolate3Style* style : tree.all()) setSeed(*style, 42, "s", c.used, c.enabled);
    {
        // The generator's state outside the call neither matters nor changes.
        RandomSeedSetter outside(99);
        // The probe seeds 99 and draws once in its own scope, giving the first draw after seeding
        // 99; the draw after regenerateSeeds must still match it.
        const int expectedNext = [] {
            RandomSeedSetter probe(99);
            return rnd::getRandom();
        }();
        tree.zones.regenerateSeeds(c.draws);
        EXPECT_EQ(rnd::getRandom(), expectedNext);
    }
    for (Interpolate3Style* style : tree.all()) {
        // Kept seeds keep their expression, while replaced ones lose it, even when zero draws
        // leave the value at 42.
        EXPECT_EQ(style->getSeed().getSeed().getStoredValue(), c.replaced ? nthDraw(42, c.draws) : 42);
        EXPECT_EQ(style->getSeed().getSeed().getExpr().IsEmpty(), c.replaced);
    }
}

// Only a seed that is enabled but not used keeps its value. Without enabled, the seed is replaced
// whatever used says, and draw counts of 0 and -2 both leave 42 as the value.
INSTANTIATE_TEST_SUITE_P(Interpolate3Styles, RegenerateSeeds,
                         ::testing::Values(RegenerateCase{"UsedAndEnabled", true, true, 3, true},
                                           RegenerateCase{"NotUsedButEnabledKeeps", false, true, 3, false},
                                           RegenerateCase{"NotEnabled", false, false, 3, true},
                                           RegenerateCase{"NoDrawsKeepsValueDropsExpression", true, true, 0, true},
                                           RegenerateCase{"NegativeDrawsLikeNone", true, false, -2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// setSeeds draws one number per level from the running generator, in visiting order, unlike
// regenerateSeeds, which reseeds from each old seed.
TEST(Interpolate3Styles, SetSeedsDrawsConsecutivelyInVisitingOrder) {
    SeedTree tree;
    for (Interpolate3Style* style : tree.all()) setSeed(*style, 1, "s", false, true);
    std::vector<int> expected;
    {
        RandomSeedSetter seeded(7);
        // There are five levels, so the first five draws after seeding 7 are the expected seeds.
        for (size_t i = 0; i < tree.all().size(); ++i) expected.push_back(rnd::getRandom());
    }
    {
        RandomSeedSetter seeded(7);
        // setSeeds is called through a const reference and still rewrites every level's seed.
        const Interpolate3Styles& zones = tree.zones;
        zones.setSeeds(0);
    }
    std::vector<int> seeds;
    for (Interpolate3Style* style : tree.all()) {
        seeds.push_back(style->getSeed().getSeed().getStoredValue());
        EXPECT_TRUE(style->getSeed().getSeed().getExpr().IsEmpty());
    }
    EXPECT_EQ(seeds, expected);
}

// useSeeds and enableSeeds set their flag at every level, and turning enabled off leaves used on.
TEST(Interpolate3Styles, SeedSwitchesReachTheWholeTree) {
    SeedTree tree;
    tree.zones.useSeeds(true);
    tree.zones.enableSeeds(true);
    for (Interpolate3Style* style : tree.all()) {
        EXPECT_TRUE(style->getSeed().isUsed());
        EXPECT_TRUE(style->getSeed().isEnabled());
    }
    tree.zones.enableSeeds(false);
    for (Interpolate3Style* style : tree.all()) {
        EXPECT_TRUE(style->getSeed().isUsed());
        EXPECT_FALSE(style->getSeed().isEnabled());
    }
}

// copySeeds pairs zones by index and copies all four seed parts from each source level to the
// matching target level.
TEST(Interpolate3Styles, CopySeedsMatchesByIndex) {
    SeedTree source;
    for (Interpolate3Style* style : source.all()) setSeed(*style, 11, "t", true, false);
    // Erasing index 2 drops the trailing null, leaving the zones with tags 1 and 5.
    source.zones.erase(2);  // two zones left
    SeedTree target;
    // The extra child lands behind the null at index 2. Erasing index 2 then moves it up, so the
    // target lists the zone, the second zone, and then child 9.
    addChild(target.zones, 9);  // three zones: the third has no counterpart
    target.zones.erase(2);
    for (int i = 0; i < target.zones.size(); ++i) setSeed(*target.zones.getAt(i), 5, "", false, true);
    // The nested levels are given the value 5 too, so a copied 11 shows at every level.
    target.hierarchy->getSeed().getSeed().set(5);
    target.grandchild->getSeed().getSeed().set(5);
    target.facies->getSeed().getSeed().set(5);

    target.zones.copySeeds(source.zones);
    for (Interpolate3Style* style : {target.zone, target.hierarchy, target.grandchild, target.facies, target.second}) {
        EXPECT_EQ(style->getSeed().get(), 11);
        EXPECT_EQ(style->getSeed().getSeed().getExpr(), CString("t"));
        EXPECT_TRUE(style->getSeed().isUsed());
        EXPECT_FALSE(style->getSeed().isEnabled());
    }
    // Index 2 has no source counterpart and keeps its 5.
    EXPECT_EQ(target.zones.getAt(2)->getSeed().get(), 5);

    // A missing child on either side skips its index and the lists below it.
    Interpolate3Styles withGap;
    withGap.push_back(nullptr);
    Interpolate3Style* kept = addChild(withGap, 1);
    setSeed(*kept, 3, "", false, false);
    Interpolate3Styles other;
    addChild(other, 1);
    other.push_back(ModelingStyle::create().get());
    setSeed(*other.getAt(0), 8, "", false, false);
    withGap.copySeeds(other);
    EXPECT_EQ(kept->getSeed().get(), 3);
}

// Only the first child with code 5 is erased, and an absent code changes nothing.
TEST(Interpolate3Styles, RemoveFaciesCodeErasesTheFirstOnly) {
    Interpolate3Styles styles;
    for (int code : {5, 7, 5}) addChild(styles, code);
    styles.removeFaciesCode(5);
    EXPECT_EQ(stylesCodesOf(styles), (std::vector<int>{7, 5}));
    styles.removeFaciesCode(6);
    EXPECT_EQ(stylesCodesOf(styles), (std::vector<int>{7, 5}));
}

// removeUnusedZones keeps only zone styles that have both a top and a base index. Code 2 lacks the
// top and code 3 the base, and null and foreign entries go too; the call runs through a const
// reference.
TEST(Interpolate3Styles, TidyingDropsEntriesThatAreNoZone) {
    Interpolate3Styles styles;
    Interpolate3Style* used = addChild(styles, 1);
    used->setUiTopZoneIndex(0);
    used->setUiBaseZoneIndex(4);
    addChild(styles, 2)->setUiBaseZoneIndex(4);
    styles.push_back(nullptr);
    addChild(styles, 3)->setUiTopZoneIndex(0);
    styles.push_back(ModelingStyle::create().get());
    const Interpolate3Styles& constStyles = styles;
    constStyles.removeUnusedZones();
    EXPECT_EQ(stylesCodesOf(styles), (std::vector<int>{1}));

    styles.push_back(nullptr);
    used->setTgsimFaciesCode(2);
    // resetRedundant drops the new null entry and resets the remaining child's indices and
    // truncated Gaussian facies code to UNDEF_INT.
    constStyles.resetRedundant();
    EXPECT_EQ(stylesCodesOf(styles), (std::vector<int>{1}));
    EXPECT_EQ(used->getUiTopZoneIndex(), UNDEF_INT);
    EXPECT_EQ(used->getUiBaseZoneIndex(), UNDEF_INT);
    EXPECT_EQ(used->getTgsimFaciesCode(), UNDEF_INT);
}

// On an empty list, getVariableExpr returns true and adds nothing.
TEST(Interpolate3Styles, ForwardingOperationsPassOverForeignEntries) {
    Interpolate3Styles styles;
    StringVector texts;
    EXPECT_TRUE(styles.getVariableExpr(texts));
    EXPECT_TRUE(texts.empty());

    styles.push_back(nullptr);
    styles.push_back(ModelingStyle::create().get());
    Interpolate3Style* child = addChild(styles, 1);
    child->getSmoothIJDistance().setExpr("ij");
    EXPECT_TRUE(styles.getVariableExpr(texts));
    StringVector own;
    child->getVariableExpr(own);
    // Null and foreign entries add nothing, so the list's texts equal the single child's own.
    EXPECT_EQ(texts, own);

    shared::Ptr<Interpolate3Style> parent = Interpolate3Style::create();
    // setParentZoneStyle sets the link on each zone style in the list, and the link is set back to
    // null before the parent goes out of scope.
    styles.setParentZoneStyle(parent.get());
    EXPECT_EQ(child->getParentZoneStyle(), parent.get());
    styles.setParentZoneStyle(nullptr);
    styles.clearVariableExpr();
    EXPECT_TRUE(child->getSmoothIJDistance().getExpr().IsEmpty());
}

// appendDuplicates copies each entry onto the end. From itself, it copies only the two entries
// present at the start, so the list grows from 2 to 4.
TEST(Interpolate3Styles, AppendDuplicatesCopiesDeeplyAlsoFromItself) {
    Interpolate3Styles styles;
    addChild(styles, 3)->getByFaciesCode(1, true);
    styles.push_back(nullptr);
    styles.appendDuplicates(styles);
    ASSERT_EQ(styles.size(), 4);
    EXPECT_EQ(stylesCodesOf(styles), (std::vector<int>{3, -1, 3, -1}));
    // The copy is a new object, and its facies child is a new copy too rather than a shared one.
    EXPECT_NE(styles.getAt(2), styles.getAt(0));
    EXPECT_EQ(stylesCodesOf(styles.getAt(2)->getFaciesStyles()), (std::vector<int>{1}));
    EXPECT_NE(styles.getAt(2)->getFaciesStyles().getAt(0), styles.getAt(0)->getFaciesStyles().getAt(0));
}

// Null and foreign entries are written in their slots, so the list keeps its length when read
// back.
TEST(Interpolate3Styles, ArchiveKeepsNullAndForeignEntriesAsNull) {
    Interpolate3Styles styles;
    styles.push_back(nullptr);
    styles.push_back(ModelingStyle::create().get());
    addChild(styles, 6);
    const Bytes bytes = storeToBytes([&](CArchive& ar) { styles.serialize(ar); });
    // The record opens with the count of all three entries.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{3, 0, 0, 0}));

    Interpolate3Styles loaded;
    // The child already in the list is replaced by what is read.
    addChild(loaded, 1);
    loadFromBytes(bytes, [&](CArchive& ar) { loaded.serialize(ar); });
    ASSERT_EQ(loaded.size(), 3);
    EXPECT_EQ(loaded.getEntryAt(0), nullptr);
    // Both the null and the foreign slot read back empty for getAt, and the zone style with code 6
    // returns in its place.
    EXPECT_EQ(loaded.getAt(1), nullptr);
    EXPECT_EQ(loaded.getAt(2)->getFaciesCode(), 6);

    // A negative count, one the bytes left cannot hold, or a cut record throws before the list changes.
    const Bytes cut(bytes.begin(), bytes.end() - 1);
    // Each damaged input must raise an archive error, and the list still holds its child 1
    // afterwards.
    for (const Bytes& bad : {Bytes{0xFF, 0xFF, 0xFF, 0xFF}, Bytes{9, 0, 0, 0, 0, 0}, cut}) {
        Interpolate3Styles target;
        addChild(target, 1);
        EXPECT_NE(archiveCause([&] { loadFromBytes(bad, [&](CArchive& ar) { target.serialize(ar); }); }), -1);
        EXPECT_EQ(stylesCodesOf(target), (std::vector<int>{1}));
    }
}

// A child list naming the style being read, or one of its ancestors, would make every walk of the tree run
// without end.
TEST(Interpolate3Styles, CyclicArchivesAreRefused) {
    shared::Ptr<Interpolate3Style> zone = Interpolate3Style::create();
    // A zone is placed in its own facies list, written, and then removed at once so the live
    // objects hold no cycle afterwards.
    zone->getFaciesStyles().push_back(zone.get());
    const Bytes self = storeToBytes([&](CArchive& ar) { ar.WriteObject(zone.get()); });
    zone->getFaciesStyles().clear();

    Interpolate3Style* child = zone->getByHierarchyCode(1, true);
    // This builds a two-step loop: the zone's hierarchy child lists the zone.
    child->getHierarchyStyles().push_back(zone.get());
    const Bytes loop = storeToBytes([&](CArchive& ar) { ar.WriteObject(zone.get()); });
    child->getHierarchyStyles().clear();

    shared::Ptr<ModelingStyle> process = ModelingStyle::create();
    // A zone style inside a process's zone list lists itself, so the check also runs when the
    // style is read as part of a process.
    Interpolate3Style* member = process->getZoneStyles().getByHierarchyTag(KidTag(1), true);
    member->getHierarchyStyles().push_back(member);
    const Bytes inProcess = storeToBytes([&](CArchive& ar) { ar.WriteObject(process.get()); });
    member->getHierarchyStyles().clear();

    // Each of the three archives must fail with badIndex when it is read back.
    for (const Bytes& bytes : {self, loop, inProcess})
        EXPECT_EQ(archiveCause([&] { loadFromBytes(bytes, [](CArchive& ar) { Storable::load(ar); }); }),
                  CArchiveException::badIndex);
}

}  // namespace
