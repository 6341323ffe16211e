// Zone modelling settings: defaults, the facies and hierarchy children, default choice, tidying, copies
// (also within one tree) and the derived values.
#include "celloria/dataanalysis/DanZoneStyle.h"
#include "celloria/facies/FaciesBodyStyle.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/properties/IntProperty.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Polygon3.h"
#include "host/util/UniqueTagMap.h"
#include "tests/fixtures/GridFixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// Collects each entry's facies code in list order, writing -1 where getAt yields no zone style, so
// a test can compare order and gaps in one vector.
std::vector<int> codesOf(const Interpolate3Styles& list) {
    std::vector<int> codes;
    for (int i = 0; i < list.size(); ++i) codes.push_back(list.getAt(i) ? list.getAt(i)->getFaciesCode() : -1);
    return codes;
}

// Makes a free-standing style that carries only a facies code, so tests can fill child lists by
// hand without going through getByFaciesCode.
shared::Ptr<Interpolate3Style> childWithCode(int code) {
    shared::Ptr<Interpolate3Style> child = Interpolate3Style::create();
    child->setFaciesCode(code);
    return child;
}

// A new style is its own zone style with no parent, and INT_MAX marks every unset code and index.
// setFaciesCode refuses INT_MAX with false and accepts a real code such as 4 with true.
TEST(Interpolate3Style, NewStyleDefaults) {
    shared::Ptr<Interpolate3Style> zone = Interpolate3Style::create();
    EXPECT_EQ(zone->getMethod(), geoEnums::INTERP_NOT_CHOSEN);
    EXPECT_EQ(zone->getFaciesCode(), INT_MAX);
    EXPECT_FALSE(zone->isFaciesStyle());
    EXPECT_EQ(zone->getZoneStyle(), zone.get());
    EXPECT_EQ(zone->getParentZoneStyle(), nullptr);
    EXPECT_TRUE(zone->makeLog());
    EXPECT_TRUE(zone->isSeparate());
    EXPECT_FALSE(zone->doCalculate());
    EXPECT_FALSE(zone->isHorizontal());
    EXPECT_FALSE(zone->doSmooth());
    // Smoothing starts off, but it already holds stored distances of 3 (IJ) and 2 (K) and an
    // importance of 5.0, with no expression set.
    EXPECT_EQ(zone->getSmoothIJDistance().getStoredValue(), 3);
    EXPECT_EQ(zone->getSmoothKDistance().getStoredValue(), 2);
    EXPECT_EQ(zone->getSmoothUpscaledImportance().getStoredValue(), 5.0);
    EXPECT_TRUE(zone->getSmoothIJDistance().getExpr().IsEmpty());
    EXPECT_TRUE(zone->getSmoothUpscaledImportance().getExpr().IsEmpty());
    EXPECT_EQ(zone->getHierarchyTag(), KidTag::undef());
    EXPECT_EQ(zone->getTgsimFaciesCode(), INT_MAX);
    EXPECT_EQ(zone->getUiTopZoneIndex(), INT_MAX);
    EXPECT_EQ(zone->getUiBaseZoneIndex(), INT_MAX);
    EXPECT_EQ(zone->getDanStyle(), nullptr);
    EXPECT_EQ(zone->getEstimationStyle(), &zone->getEstimation());
    // The style answers to its own ID and to InterpolateStyle's, which getBaseClassId(1) names as
    // its first base.
    EXPECT_TRUE(zone->isA(Interpolate3Style::ID));
    EXPECT_TRUE(zone->isA(InterpolateStyle::ID));
    EXPECT_STREQ(zone->getBaseClassId(1), "InterpolateStyle");
    EXPECT_FALSE(zone->setFaciesCode(INT_MAX));
    EXPECT_TRUE(zone->setFaciesCode(4));
}

// reset empties both child lists, the body styles and the truncated Gaussian facies, and returns
// the method and smoothing to their defaults; the statistics' cell fractions survive it.
TEST(Interpolate3Style, ResetEmptiesTheListsAndKeepsTheCache) {
    shared::Ptr<Interpolate3Style> zone = Interpolate3Style::create();
    // Passing true creates a child when none has the code, so reset has a child in each list to
    // drop.
    zone->getByFaciesCode(1, true);
    zone->getByHierarchyCode(2, true);
    zone->getBodyStyles().push_back(FaciesBodyStyle::create().get());
    zone->getTgsimFacies().resize(2);
    zone->setMethod(geoEnums::INTERP_SGSIM);
    zone->getStatistics().getCellFractions() = {10.0};
    zone->doSmooth(true);
    zone->getSmoothKDistance().setExpr("$k");

    zone->reset();
    EXPECT_TRUE(zone->getFaciesStyles().empty());
    EXPECT_TRUE(zone->getHierarchyStyles().empty());
    EXPECT_TRUE(zone->getBodyStyles().empty());
    EXPECT_TRUE(zone->getTgsimFacies().empty());
    EXPECT_EQ(zone->getMethod(), geoEnums::INTERP_NOT_CHOSEN);
    EXPECT_FALSE(zone->doSmooth());
    EXPECT_TRUE(zone->getSmoothKDistance().getExpr().IsEmpty());
    EXPECT_EQ(zone->getStatistics().getCellFractions(), (DoubleVector{10.0}));
}

// Lookup by code: false only searches, while true searches and appends a child when nothing
// matches.
TEST(Interpolate3Style, ChildrenByCode) {
    shared::Ptr<Interpolate3Style> zone = Interpolate3Style::create();
    // Searching an empty list with false yields null and leaves the list empty.
    EXPECT_EQ(zone->getByFaciesCode(5, false), nullptr);
    EXPECT_TRUE(zone->getFaciesStyles().empty());

    zone->setUiTopZoneIndex(2);
    zone->setUiBaseZoneIndex(6);
    zone->setHierarchyTag(KidTag(9));
    // The child is created after the zone's indices and tag are set and takes copies of all three.
    // It also gets a parent link to the zone, which makes it a facies style whose zone style is
    // the zone.
    Interpolate3Style* facies = zone->getByFaciesCode(5, true);
    ASSERT_NE(facies, nullptr);
    EXPECT_EQ(facies->getFaciesCode(), 5);
    EXPECT_EQ(facies->getParentZoneStyle(), zone.get());
    EXPECT_TRUE(facies->isFaciesStyle());
    EXPECT_EQ(facies->getZoneStyle(), zone.get());
    EXPECT_EQ(facies->getUiTopZoneIndex(), 2);
    EXPECT_EQ(facies->getUiBaseZoneIndex(), 6);
    EXPECT_EQ(facies->getHierarchyTag(), KidTag(9));
    // A second lookup with true finds the existing child instead of adding one, so the list stays
    // at one entry.
    EXPECT_EQ(zone->getByFaciesCode(5, true), facies);
    EXPECT_EQ(zone->getFaciesStyles().size(), 1);

    // A later lookup hands the zone's new indices down to the child it finds.
    zone->setUiTopZoneIndex(3);
    // This lookup goes through the const overload, and even that form passes the zone's new top
    // index 3 down.
    const Interpolate3Style& constZone = *zone;
    EXPECT_EQ(constZone.getByFaciesCode(5, false), facies);
    EXPECT_EQ(facies->getUiTopZoneIndex(), 3);

    // Hierarchy children live in a list of their own, so code 5 there is a different object. They
    // get no parent link and remain their own zone style.
    Interpolate3Style* hierarchy = zone->getByHierarchyCode(5, true);
    ASSERT_NE(hierarchy, nullptr);
    EXPECT_NE(hierarchy, facies);
    EXPECT_EQ(hierarchy->getParentZoneStyle(), nullptr);
    EXPECT_FALSE(hierarchy->isFaciesStyle());
    EXPECT_EQ(hierarchy->getZoneStyle(), hierarchy);
}

// A child kept alive by another pointer must not go on pointing at a destroyed zone.
TEST(Interpolate3Style, DestroyedZoneClearsTheParentLinkOfAChildHeldElsewhere) {
    shared::Ptr<Interpolate3Style> child;
    {
        shared::Ptr<Interpolate3Style> zone = Interpolate3Style::create();
        // Holding the child in a shared pointer lets it outlive the zone's scope below.
        child = zone->getByFaciesCode(3, true);
        EXPECT_EQ(child->getParentZoneStyle(), zone.get());
    }
    // With the link gone, the child also stops reporting itself as a facies style.
    EXPECT_EQ(child->getParentZoneStyle(), nullptr);
    EXPECT_FALSE(child->isFaciesStyle());
}

// removeDuplicates tidies both child lists alike. Null entries and those with the unset code
// INT_MAX go, and among equal codes the earliest stays, so 3, 7, 3, null, INT_MAX, 7 becomes 3, 7.
TEST(Interpolate3Style, RemoveDuplicatesKeepsTheFirstOfEachCode) {
    shared::Ptr<Interpolate3Style> zone = Interpolate3Style::create();
    for (Interpolate3Styles* list : {&zone->getHierarchyStyles(), &zone->getFaciesStyles()}) {
        list->push_back(childWithCode(3).get());
        list->push_back(childWithCode(7).get());
        list->push_back(childWithCode(3).get());
        list->push_back(nullptr);
        list->push_back(childWithCode(INT_MAX).get());
        list->push_back(childWithCode(7).get());
    }
    // The first 3 is remembered to show that the kept child is the same object, not a later one
    // with an equal code.
    const Interpolate3Style* first = zone->getFaciesStyles().getAt(0);
    zone->removeDuplicates();
    EXPECT_EQ(codesOf(zone->getHierarchyStyles()), (std::vector<int>{3, 7}));
    EXPECT_EQ(codesOf(zone->getFaciesStyles()), (std::vector<int>{3, 7}));
    EXPECT_EQ(zone->getFaciesStyles().getAt(0), first);
}

// resetDefaults picks a method only while none is chosen: a first argument of true gives SISIM,
// and false gives SGSIM.
TEST(Interpolate3Style, ResetDefaultsChoosesAMethodForAnUnchosenStyle) {
    shared::Ptr<Interpolate3Style> zone = Interpolate3Style::create();
    zone->getVariogram().setRange(Vertex3(50.0, 60.0, 7.0));
    // The horizontal ranges 50 and 60 are both set to 1000, while the vertical range 7 is kept.
    zone->resetDefaults(true, false, false);
    EXPECT_EQ(zone->getMethod(), geoEnums::INTERP_SISIM);
    EXPECT_EQ(zone->getVariogram().getRange(), Vertex3(1000.0, 1000.0, 7.0));
    EXPECT_FALSE(zone->useAbsoluteMinimum());

    shared::Ptr<Interpolate3Style> continuous = Interpolate3Style::create();
    continuous->getMinimum().setExpr("$low");
    // With every argument false, the SGSIM style switches on the absolute minimum and maximum at
    // -5 and 5, and the minimum's expression is dropped.
    continuous->resetDefaults(false, false, false);
    EXPECT_EQ(continuous->getMethod(), geoEnums::INTERP_SGSIM);
    EXPECT_TRUE(continuous->useAbsoluteMinimum());
    EXPECT_TRUE(continuous->useAbsoluteMaximum());
    EXPECT_EQ(continuous->getMinimum().getStoredValue(), -5.0);
    EXPECT_EQ(continuous->getMaximum().getStoredValue(), 5.0);
    EXPECT_TRUE(continuous->getMinimum().getExpr().IsEmpty());

    shared::Ptr<Interpolate3Style> keep = Interpolate3Style::create();
    // A true third argument still chooses SGSIM but leaves the bounds as they were: not absolute,
    // with a minimum of 0.
    keep->resetDefaults(false, false, true);
    EXPECT_EQ(keep->getMethod(), geoEnums::INTERP_SGSIM);
    EXPECT_FALSE(keep->useAbsoluteMinimum());
    EXPECT_EQ(keep->getMinimum().getStoredValue(), 0.0);
}

// A chosen method keeps resetDefaults off the zone's own settings, but the call still descends
// into both child lists and below.
TEST(Interpolate3Style, ResetDefaultsLeavesAChosenMethodButVisitsTheChildren) {
    shared::Ptr<Interpolate3Style> zone = Interpolate3Style::create();
    zone->setMethod(geoEnums::INTERP_SGSIM);
    zone->getVariogram().setRange(Vertex3(50.0, 60.0, 7.0));
    Interpolate3Style* facies = zone->getByFaciesCode(1, true);
    // The grandchild sits under a hierarchy child, so reaching it shows that the walk passes
    // through hierarchy children too.
    Interpolate3Style* grandchild = zone->getByHierarchyCode(2, true)->getByFaciesCode(4, true);
    zone->resetDefaults(true, false, false);
    EXPECT_EQ(zone->getMethod(), geoEnums::INTERP_SGSIM);
    EXPECT_EQ(zone->getVariogram().getRange(), Vertex3(50.0, 60.0, 7.0));
    EXPECT_EQ(facies->getMethod(), geoEnums::INTERP_SISIM);
    EXPECT_EQ(grandchild->getMethod(), geoEnums::INTERP_SISIM);
}

// A zone with one child of each kind, a body style, a truncated Gaussian facies and marked records.
shared::Ptr<Interpolate3Style> markedZone() {
    shared::Ptr<Interpolate3Style> zone = Interpolate3Style::create();
    zone->setMethod(geoEnums::INTERP_KRIGING);
    zone->setFaciesCode(12);
    zone->setHierarchyTag(KidTag(4));
    zone->doCalculate(true);
    zone->getKriging().useSecProperty(true);
    zone->getSmoothKDistance().setExpr("$k");
    zone->getBodyStyles().push_back(FaciesBodyStyle::create().get());
    DsTgsimFacies tgsim;
    tgsim.setFaciesCode(2);
    // The inner polygon lets a copy test tell a shared polygon from a duplicated one.
    tgsim.setInnerPolygon(Polygon3::create());
    zone->getTgsimFacies().push_back(tgsim);
    // There is one child per list, each with its own method, so copies of them can be told apart
    // by method.
    zone->getByFaciesCode(1, true)->setMethod(geoEnums::INTERP_SISIM);
    zone->getByHierarchyCode(2, true)->setMethod(geoEnums::INTERP_TGSIM);
    return zone;
}

// copyFrom with false copies the zone's own settings but neither child list, and it leaves the
// base part, including the method, alone.
TEST(Interpolate3Style, CopyWithoutChildrenKeepsOwnChildren) {
    shared::Ptr<Interpolate3Style> source = markedZone();
    shared::Ptr<Interpolate3Style> target = Interpolate3Style::create();
    // The target's own child, made before the copy, must come through untouched.
    Interpolate3Style* own = target->getByFaciesCode(8, true);
    target->copyFrom(*source, false);
    EXPECT_EQ(codesOf(target->getFaciesStyles()), (std::vector<int>{8}));
    EXPECT_EQ(target->getFaciesStyles().getAt(0), own);
    EXPECT_TRUE(target->getHierarchyStyles().empty());
    EXPECT_EQ(target->getFaciesCode(), 12);
    EXPECT_TRUE(target->getKriging().useSecProperty());
    EXPECT_EQ(target->getSmoothKDistance().getExpr(), CString("$k"));
    // The base part is not copied here.
    EXPECT_EQ(target->getMethod(), geoEnums::INTERP_NOT_CHOSEN);
    // Body styles and truncated Gaussian facies arrive as new objects, so the target shares
    // neither a body style nor an inner polygon with the source.
    ASSERT_EQ(target->getBodyStyles().size(), 1);
    EXPECT_NE(target->getBodyStyles()[0], source->getBodyStyles()[0]);
    ASSERT_EQ(target->getTgsimFacies().size(), 1u);
    EXPECT_NE(target->getTgsimFacies()[0].getInnerPolygon(), source->getTgsimFacies()[0].getInnerPolygon());
}

// deepCopyFrom with true takes the base part and replaces both child lists with fresh copies wired
// to the target.
TEST(Interpolate3Style, CopyWithChildrenDuplicatesThem) {
    shared::Ptr<Interpolate3Style> source = markedZone();
    DanZoneStyle* danStyle = nullptr;
    shared::Ptr<DanZoneStyle> dan = DanZoneStyle::create();
    danStyle = dan.get();
    // The source gets a data-analysis link, which is checked to survive onto the target.
    source->setDanStyle(danStyle);
    source->setUiTopZoneIndex(1);
    source->setTgsimFaciesCode(3);

    shared::Ptr<Interpolate3Style> parent = Interpolate3Style::create();
    Interpolate3Style* target = parent->getByFaciesCode(6, true);
    // Statistics are set on the target before the copy to show that the source's values do not
    // overwrite them.
    target->getStatistics().getLogFractions() = {1.0};
    // This existing child must be discarded by the copy, since the source has only code 1.
    target->getByFaciesCode(8, true);
    target->deepCopyFrom(*source, true);

    EXPECT_EQ(target->getMethod(), geoEnums::INTERP_KRIGING);
    EXPECT_EQ(codesOf(target->getFaciesStyles()), (std::vector<int>{1}));
    EXPECT_EQ(codesOf(target->getHierarchyStyles()), (std::vector<int>{2}));
    Interpolate3Style* facies = target->getFaciesStyles().getAt(0);
    Interpolate3Style* hierarchy = target->getHierarchyStyles().getAt(0);
    EXPECT_NE(facies, source->getFaciesStyles().getAt(0));
    // The copied facies child points at the target as its parent, while the copied hierarchy child
    // has no parent, as with children made by lookup.
    EXPECT_EQ(facies->getParentZoneStyle(), target);
    EXPECT_EQ(facies->getMethod(), geoEnums::INTERP_SISIM);
    EXPECT_EQ(hierarchy->getParentZoneStyle(), nullptr);
    EXPECT_EQ(hierarchy->getMethod(), geoEnums::INTERP_TGSIM);
    // Run-time values are dropped, the data-analysis link kept; the cache and the parent link stay.
    EXPECT_EQ(target->getUiTopZoneIndex(), INT_MAX);
    EXPECT_EQ(target->getTgsimFaciesCode(), INT_MAX);
    EXPECT_EQ(target->getDanStyle(), danStyle);
    EXPECT_EQ(target->getStatistics().getLogFractions(), (DoubleVector{1.0}));
    // The target stays the facies child of its own parent and records the current archive version.
    EXPECT_EQ(target->getParentZoneStyle(), parent.get());
    EXPECT_EQ(target->getArchiveVersion(), Interpolate3Style::currentVersion);
}

TEST(Interpolate3Style, CopyWithinOneTree) {
    // From itself: nothing changes, no child is lost.
    shared::Ptr<Interpolate3Style> zone = markedZone();
    Interpolate3Style* child = zone->getFaciesStyles().getAt(0);
    // Copying a zone onto itself, in either form, keeps the very same child object rather than
    // releasing and recreating it.
    zone->copyFrom(*zone, true);
    zone->deepCopyFrom(*zone, true);
    ASSERT_EQ(zone->getFaciesStyles().size(), 1);
    EXPECT_EQ(zone->getFaciesStyles().getAt(0), child);

    // From one of its own children: the child's settings and children arrive, the old child is released.
    child->getByHierarchyCode(9, true);
    child->setMethod(geoEnums::INTERP_FAST_KRIGING);
    // The child had no facies children, so the zone's facies list comes out empty and its
    // hierarchy list holds code 9.
    zone->deepCopyFrom(*child, true);
    EXPECT_EQ(zone->getMethod(), geoEnums::INTERP_FAST_KRIGING);
    EXPECT_TRUE(zone->getFaciesStyles().empty());
    EXPECT_EQ(codesOf(zone->getHierarchyStyles()), (std::vector<int>{9}));

    // A child from its zone: the child now holds a copy of the zone's tree, and the zone keeps its own.
    shared::Ptr<Interpolate3Style> other = markedZone();
    Interpolate3Style* facies = other->getFaciesStyles().getAt(0);
    // The source's facies list holds the very child being written to. The child ends up with a
    // distinct copy there, so it never lists itself.
    facies->deepCopyFrom(*other, true);
    EXPECT_EQ(codesOf(facies->getFaciesStyles()), (std::vector<int>{1}));
    EXPECT_NE(facies->getFaciesStyles().getAt(0), facies);
    EXPECT_EQ(other->getFaciesStyles().getAt(0), facies);
}

// resetInteractive drops the modelling choices: the method, the children, kriging's secondary
// property and the data-analysis probability flag. It keeps the tag, the code, the indices, the
// statistics, the seed and the fraction numbers.
TEST(Interpolate3Style, ResetInteractiveKeepsTheUsersState) {
    shared::Ptr<Interpolate3Style> zone = markedZone();
    zone->setUiTopZoneIndex(1);
    zone->setUiBaseZoneIndex(5);
    zone->getStatistics().getCellFractions() = {40.0};
    zone->getSeed().getSeed().set(77);
    zone->getFraction().setCellFraction(12.5);
    zone->getFraction().setNoCells(8);
    zone->getFraction().setLogFraction(2.5);
    zone->getFraction().setNoLogSamples(3);
    zone->getFraction().setPropertyFraction(0.5);
    zone->getFraction().useDanAttrProb(true);

    zone->resetInteractive();
    EXPECT_EQ(zone->getMethod(), geoEnums::INTERP_NOT_CHOSEN);
    EXPECT_TRUE(zone->getFaciesStyles().empty());
    EXPECT_FALSE(zone->getKriging().useSecProperty());
    EXPECT_FALSE(zone->getFraction().useDanAttrProb());
    EXPECT_EQ(zone->getHierarchyTag(), KidTag(4));
    EXPECT_EQ(zone->getFaciesCode(), 12);
    EXPECT_EQ(zone->getUiTopZoneIndex(), 1);
    EXPECT_EQ(zone->getUiBaseZoneIndex(), 5);
    EXPECT_EQ(zone->getStatistics().getCellFractions(), (DoubleVector{40.0}));
    EXPECT_EQ(zone->getSeed().get(), 77);
    EXPECT_EQ(zone->getFraction().getCellFraction(), 12.5);
    EXPECT_EQ(zone->getFraction().getNoCells(), 8);
    EXPECT_EQ(zone->getFraction().getLogFraction(), 2.5);
    EXPECT_EQ(zone->getFraction().getNoLogSamples(), 3);
    EXPECT_EQ(zone->getFraction().getPropertyFraction(), 0.5);
}

// A facies child of `code` whose fraction comes from the given source and is not set by hand.
void addDataFacies(Interpolate3Style& zone, int code, DsFraction::FractionType type) {
    Interpolate3Style* child = zone.getByFaciesCode(code, true);
    child->getFraction().setFractionType(type);
    child->getFraction().useManual(false);
}

// deepCopyFromInteractive takes the source's method and children but keeps the zone's own facies
// code 30. It also checks every data-driven fraction against the zone's statistics.
TEST(Interpolate3Style, DeepCopyFromInteractiveTurnsFaciesWithoutDataManual) {
    shared::Ptr<Interpolate3Style> zone = Interpolate3Style::create();
    zone->setFaciesCode(30);
    // Cell fractions are indexed by facies code: code 0 has 0, code 1 has 25 and code 2 has 0. The
    // log list covers codes 0 and 1 only.
    zone->getStatistics().getCellFractions() = {0.0, 25.0, 0.0};
    zone->getStatistics().getLogFractions() = {5.0, 6.0};
    addDataFacies(*zone, 0, DsFraction::FROM_CELLS);        // fraction 0: manual
    addDataFacies(*zone, 1, DsFraction::FROM_CELLS);        // fraction 25: stays
    addDataFacies(*zone, 3, DsFraction::FROM_CELLS);        // beyond the list: manual
    addDataFacies(*zone, -1, DsFraction::FROM_CELLS);       // negative: beyond the list, manual
    addDataFacies(*zone, 7, DsFraction::OTHER);             // left alone
    addDataFacies(*zone, 4, DsFraction::FROM_LOG_SAMPLES);  // beyond the log list: manual
    DsTgsimFacies tgsim;
    tgsim.setFaciesCode(1);
    tgsim.setFractionType(DsFraction::FROM_LOG_SAMPLES);
    zone->getTgsimFacies().push_back(tgsim);

    shared::Ptr<Interpolate3Style> source = Interpolate3Style::create();
    source->setMethod(geoEnums::INTERP_SISIM);
    source->setFaciesCode(99);
    DsTgsimFacies sourceTgsim;
    sourceTgsim.setFaciesCode(0);
    sourceTgsim.setFractionType(DsFraction::FROM_CELLS);
    source->getTgsimFacies() = {sourceTgsim, tgsim};
    source->getByHierarchyCode(5, true)->setMethod(geoEnums::INTERP_TGSIM);
    // Code 1 exists on both sides, so the zone's child is matched by code and takes the source
    // child's method.
    Interpolate3Style* sourceChild = source->getByFaciesCode(1, true);
    sourceChild->setMethod(geoEnums::INTERP_KRIGING);
    sourceChild->getFraction().useManual(false);
    // Code 9 exists only in the source, so a new child is appended for it.
    source->getByFaciesCode(9, true)->setMethod(geoEnums::INTERP_FAST_KRIGING);

    zone->deepCopyFromInteractive(*source);
    EXPECT_EQ(zone->getMethod(), geoEnums::INTERP_SISIM);
    EXPECT_EQ(zone->getFaciesCode(), 30);
    // The children without data turned manual; those of the source were found or created by code.
    std::vector<int> manual;
    for (int i = 0; i < zone->getFaciesStyles().size(); ++i) {
        const Interpolate3Style* child = zone->getFaciesStyles().getAt(i);
        if (child->getFraction().useManual()) manual.push_back(child->getFaciesCode());
    }
    // The zone's own children keep their order and the source-only child 9 comes last; codes 1 and
    // 7 stay data-driven.
    EXPECT_EQ(manual, (std::vector<int>{0, 3, -1, 4, 9}));
    EXPECT_FALSE(zone->getByFaciesCode(7, false)->getFraction().useManual());
    EXPECT_EQ(zone->getByFaciesCode(1, false)->getMethod(), geoEnums::INTERP_KRIGING);
    EXPECT_EQ(zone->getByFaciesCode(9, false)->getMethod(), geoEnums::INTERP_FAST_KRIGING);
    EXPECT_EQ(zone->getByFaciesCode(9, false)->getParentZoneStyle(), zone.get());
    EXPECT_EQ(zone->getByHierarchyCode(5, false)->getMethod(), geoEnums::INTERP_TGSIM);
    // The copied truncated Gaussian facies: code 0 has fraction 0 in the cells, code 1 no log samples.
    ASSERT_EQ(zone->getTgsimFacies().size(), 2u);
    // Entry 0, code 0 from cells, meets a cell fraction of 0 and turns manual. Entry 1, code 1
    // from log samples, lies within the two-entry log list and stays data-driven.
    EXPECT_TRUE(zone->getTgsimFacies()[0].useManual());
    EXPECT_FALSE(zone->getTgsimFacies()[1].useManual());
}

// Copying a zone onto its own facies child: the child takes the zone's method but keeps its code
// 2.
TEST(Interpolate3Style, DeepCopyFromInteractiveOntoOwnFaciesChildEnds) {
    shared::Ptr<Interpolate3Style> zone = Interpolate3Style::create();
    zone->setMethod(geoEnums::INTERP_SISIM);
    Interpolate3Style* child = zone->getByFaciesCode(2, true);
    child->deepCopyFromInteractive(*zone);
    EXPECT_EQ(child->getMethod(), geoEnums::INTERP_SISIM);
    EXPECT_EQ(child->getFaciesCode(), 2);
    // The zone's facies list holds the child itself, but the child receives a separate copy, so it
    // never contains itself.
    ASSERT_EQ(child->getFaciesStyles().size(), 1);
    EXPECT_NE(child->getFaciesStyles().getAt(0), child);
    EXPECT_EQ(zone->getFaciesStyles().getAt(0), child);

    // Going back the other way, the child's facies entry has code 2 and is matched by code to the
    // zone's existing child, which stays in place.
    zone->deepCopyFromInteractive(*child);
    EXPECT_EQ(zone->getFaciesStyles().getAt(0), child);
}

// A 2 x 1 x 3 box grid with codes per layer 1, 4, 6 in column 0 and 0, 4, 9 in column 1.
struct FaciesZone {
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(Index3(2, 1, 3), Vertex3(10.0, 10.0, 2.0));
    shared::Ptr<IntProperty> facies = IntProperty::createByCellSize(Index3(2, 1, 3));
    FaciesZone() {
        // Cell n lies in column n % 2 and layer n / 2. So layer 0 holds codes 1 and 0, layer 1
        // holds 4 and 4, and layer 2 holds 6 and 9.
        const int codes[] = {1, 0, 4, 4, 6, 9};
        for (int n = 0; n < 6; ++n) facies->setIntAt(n, codes[n]);
    }
};

// getUseCode is computed once and kept until a zone index changes.
TEST(Interpolate3Style, UseCodeIsCachedUntilTheZoneChanges) {
    FaciesZone data;
    shared::Ptr<Interpolate3Style> zone = Interpolate3Style::create();
    zone->setUiTopZoneIndex(0);
    zone->setUiBaseZoneIndex(0);
    // Layer 0 holds codes 1 and 0, and the result has 2 entries, one more than the largest code.
    EXPECT_EQ(zone->getUseCode(data.facies.get(), data.grid.get()).size(), 2u);
    data.facies->setIntAt(0, 5);
    // Cell 0 now holds 5, but the earlier result is returned.
    EXPECT_EQ(zone->getUseCode(data.facies.get(), data.grid.get()).size(), 2u);  // not recomputed
    zone->setUiBaseZoneIndex(1);
    // Changing the base index forces a recomputation. Layers 0 and 1 now hold 5, 0, 4 and 4, and
    // the result has 6 entries, again the largest code plus one.
    EXPECT_EQ(zone->getUseCode(data.facies.get(), data.grid.get()).size(), 6u);
}

// getSmartVariogram gives the zone's own variogram unless three things hold: a data-analysis style
// is linked, useDanVariogram is on, and the method uses azimuth and range. In that case it gives a
// separate variogram.
TEST(Interpolate3Style, SmartVariogram) {
    shared::Ptr<DanZoneStyle> dan = DanZoneStyle::create();
    dan->getVariogram().setDip(12.0);
    shared::Ptr<Interpolate3Style> zone = Interpolate3Style::create();
    zone->setMethod(geoEnums::INTERP_SGSIM);
    zone->getVariogram().getDip().set(3.0);
    zone->getVariogram().useDanVariogram(true);
    EXPECT_EQ(&zone->getSmartVariogram(), &zone->getVariogram());  // no data-analysis link
    zone->setDanStyle(dan.get());
    const DsVariogram& smart = zone->getSmartVariogram();
    EXPECT_NE(&smart, &zone->getVariogram());
    // The separate variogram carries the linked style's dip of 12, while the zone's own dip stays
    // at 3.
    EXPECT_EQ(smart.getDip().getStoredValue(), 12.0);
    EXPECT_EQ(zone->getVariogram().getDip().getStoredValue(), 3.0);
    zone->setMethod(geoEnums::INTERP_ASSIGN);  // no azimuth and range
    EXPECT_EQ(&zone->getSmartVariogram(), &zone->getVariogram());
    zone->setMethod(geoEnums::INTERP_SGSIM);
    zone->getVariogram().useDanVariogram(false);
    EXPECT_EQ(&zone->getSmartVariogram(), &zone->getVariogram());
}

// applyUniqueTagMap rewrites surface tags throughout the tree, both in the zone's trend and in a
// facies child's assign settings.
TEST(Interpolate3Style, TagsAndExpressions) {
    shared::Ptr<Interpolate3Style> zone = Interpolate3Style::create();
    const UniqueTag from(1, 2);
    const UniqueTag to(3, 4);
    zone->getTrend().setSurfaceTag(from);
    zone->getByFaciesCode(1, true)->getAssign().setSurfaceTag(from);
    UniqueTagMap map;
    map.set(from, to);
    EXPECT_FALSE(zone->applyUniqueTagMap(map));
    EXPECT_EQ(zone->getTrend().getSurfaceTag(), to);
    EXPECT_EQ(zone->getByFaciesCode(1, false)->getAssign().getSurfaceTag(), to);

    zone->getSmoothIJDistance().setExpr("$ij");
    zone->getSmoothUpscaledImportance().set(2.5);
    StringVector texts;
    // The three smoothing values come last in the list. First is the IJ expression as written,
    // then the K distance and the importance as text of their stored values 2 and 2.5.
    EXPECT_TRUE(zone->getVariableExpr(texts));
    ASSERT_GE(texts.size(), 3u);
    const size_t n = texts.size();
    EXPECT_EQ(texts[n - 3], CString("$ij"));
    EXPECT_EQ(texts[n - 2], CString("2"));
    EXPECT_EQ(texts[n - 1], CString("2.5"));

    // clearVariableExpr drops the IJ expression and leaves the stored 3 as it was.
    zone->clearVariableExpr();
    EXPECT_TRUE(zone->getSmoothIJDistance().getExpr().IsEmpty());
    EXPECT_EQ(zone->getSmoothIJDistance().getStoredValue(), 3);
}

// With two entries of code 4 the lookup yields the first, and a code with no entry yields null.
TEST(Interpolate3Style, TgsimFaciesByCode) {
    shared::Ptr<Interpolate3Style> zone = Interpolate3Style::create();
    DsTgsimFacies facies;
    facies.setFaciesCode(4);
    zone->getTgsimFacies() = {facies, facies};
    EXPECT_EQ(zone->getTgsimFaciesByCode(4), &zone->getTgsimFacies()[0]);
    EXPECT_EQ(zone->getTgsimFaciesByCode(5), nullptr);
}

}  // namespace
