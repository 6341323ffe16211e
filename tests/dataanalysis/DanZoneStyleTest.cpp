// Data-analysis settings: zone and facies styles, their lookups, copy and paste rules, repairs of loaded
// trees, and the archives of the whole tree.
#include "celloria/dataanalysis/DTCoxBox.h"
#include "celloria/dataanalysis/DTNormalScore.h"
#include "celloria/dataanalysis/DanZoneStyle.h"
#include "celloria/dataanalysis/DataAnalysisStyle.h"
#include "celloria/dataanalysis/VariogramStyle.h"
#include "celloria/properties/IntProperty.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/util/NewerVersionException.h"
#include "host/util/UniqueTagMap.h"
#include "tests/dataanalysis/TransformTestSupport.h"
#include "tests/fixtures/GridFixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <vector>

namespace {

using dttest::Bytes;
using dttest::ByteWriter;

// Collects each entry's facies code in list order. Entries that getAt yields as null give -1, so a
// placeholder shows in the result instead of shortening it. These are null entries and entries of
// another class, as the GetAtOutOfRangeAndOtherClasses test shows.
std::vector<int> codesOf(const DanZoneStyles& list) {
    std::vector<int> codes;
    for (int i = 0; i < list.size(); ++i) codes.push_back(list.getAt(i) ? list.getAt(i)->getFaciesCode() : -1);
    return codes;
}

// Copies into std::vector<bool> so gtest can compare against a brace-initialised literal and print
// both sides on failure.
std::vector<bool> asBools(const BoolVector& v) { return std::vector<bool>(v.begin(), v.end()); }

// A facies child of `code` whose curve and attribute probabilities are marked with `mark`.
DanZoneStyle* addFacies(DanZoneStyle& zone, int code, double mark) {
    // With true, a missing child is created. It takes the parent's hierarchy tag and UI zone
    // indices, so the child starts with the zone's identity.
    DanZoneStyle* child = zone.getByFaciesCode(code, true);
    // The curve becomes {mark, mark + 0.1}; a mark of 0.3 gives {0.3, 0.4}, which the copy tests
    // compare against.
    child->getProportion().setVerticalProb(0, DoubleVector{mark, mark + 0.1}, true);
    // One point at x 5.0; a paste that zeroes probabilities keeps the 5.0 and sets only the second
    // value to 0.
    child->getAttrProbability().getProbabilities() = {Vertex2(5.0, mark)};
    // The nugget is the easiest field to tell children apart by after a copy or paste, so the
    // tests read it back as the child's mark.
    child->getVariogram().setNugget(mark);
    return child;
}

// Writes a single object record through WriteObject and returns the archive's bytes, the form
// every archive test compares and reloads.
Bytes storeObject(const CObject* object) {
    return dttest::storeWith([&](CArchive& ar) { ar.WriteObject(object); });
}

// Loads one object record; the handle keeps the object alive after the archive closed.
template <class T>
shared::Ptr<T> loadObject(const Bytes& bytes) {
    // Stays null when the loaded object is not a T, because narrow yields null for another class.
    shared::Ptr<T> result;
    dttest::loadWith(bytes, [&](CArchive& ar) {
        result = T::narrow(Storable::load(ar).get());
        // A record that loads without consuming all its bytes fails here, so the store and load
        // sides must agree on every field.
        EXPECT_EQ(ar.bytesLeft(), 0u);
    });
    return result;
}

// True only for NewerVersionException. Any other CException is deleted and gives false; exceptions
// of other types propagate out of the test.
bool throwsNewerVersion(const Bytes& bytes) {
    try {
        loadObject<Storable>(bytes);
    } catch (sys::NewerVersionException* e) {
        // MFC exceptions are thrown as heap pointers and must be released with Delete by the
        // catcher.
        e->Delete();
        return true;
    } catch (CException* e) { e->Delete(); }
    return false;
}

// ---- a new style and the lookups ----

TEST(DanZoneStyle, Defaults) {
    shared::Ptr<DanZoneStyle> zone = DanZoneStyle::create();
    const DataTransformations& chain = zone->getTransformations().getTransforms();
    // A new zone holds exactly one transformation, a normal score.
    ASSERT_EQ(chain.getSize(), 1);
    EXPECT_NE(DTNormalScore::narrow(chain.getAt(0)), nullptr);
    EXPECT_EQ(zone->getTransformations().getNoIntervals(), 20);
    EXPECT_TRUE(zone->getTransformations().isPercent());
    // INT_MAX is the code a zone itself carries; lookups with INT_MAX return the zone rather than
    // a facies child.
    EXPECT_EQ(zone->getFaciesCode(), INT_MAX);
    EXPECT_EQ(zone->getHierarchyTag(), KidTag::undef());
    EXPECT_TRUE(zone->getHierarchyChildren().empty());
    EXPECT_TRUE(zone->getFaciesChildren().empty());
    EXPECT_TRUE(zone->makeLog());
    EXPECT_FALSE(zone->doCalculate());
    EXPECT_FALSE(zone->useMedianIK());
    EXPECT_FALSE(zone->getFacies().use());
    // INT_MAX in both UI zone indices marks them unset; copies and loads come back with this
    // value.
    EXPECT_EQ(zone->getUiTopZoneIndex(), INT_MAX);
    EXPECT_EQ(zone->getUiBaseZoneIndex(), INT_MAX);
    EXPECT_EQ(zone->getLoadedVersion(), 1);
    // The class is registered by name, which loading by class name relies on.
    EXPECT_EQ(CRuntimeClass::FromName("DanZoneStyle"), RUNTIME_CLASS(DanZoneStyle));
    EXPECT_STREQ(zone->getClassId(), "DanZoneStyle");
    // One level up the class chain is Style, whose part is written right after the version in the
    // record.
    EXPECT_STREQ(zone->getBaseClassId(1), Style::ID);
}

TEST(DanZoneStyle, LookupByCodeCreatesOnceAndHandsDownIdentity) {
    shared::Ptr<DanZoneStyle> zone = DanZoneStyle::create();
    zone->setHierarchyTag(KidTag(4));
    zone->setUiTopZoneIndex(3);
    zone->setUiBaseZoneIndex(9);
    // With false a miss returns null and creates nothing.
    EXPECT_EQ(zone->getByFaciesCode(3, false), nullptr);
    DanZoneStyle* child = zone->getByFaciesCode(3, true);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(zone->getFaciesChildren().size(), 1);
    EXPECT_EQ(child->getFaciesCode(), 3);
    EXPECT_EQ(child->getHierarchyTag(), KidTag(4));
    EXPECT_EQ(child->getUiTopZoneIndex(), 3);
    EXPECT_EQ(child->getUiBaseZoneIndex(), 9);
    // A second creating lookup finds the existing child, so the list still has one entry.
    EXPECT_EQ(zone->getByFaciesCode(3, true), child);
    EXPECT_EQ(zone->getFaciesChildren().size(), 1);

    // A later lookup hands the changed indices down again; the hierarchy-code list is separate.
    zone->setUiTopZoneIndex(5);
    // Through the const overload the lookup still hands the parent's current top index down to the
    // child, as the next line checks.
    const DanZoneStyle& constZone = *zone;
    EXPECT_EQ(constZone.getByFaciesCode(3, false)->getUiTopZoneIndex(), 5);
    // Hierarchy-code children live in their own list: code 3 there is absent, and creating it
    // yields an object distinct from the facies child.
    EXPECT_EQ(zone->getByHierarchyCode(3, false), nullptr);
    EXPECT_NE(zone->getByHierarchyCode(3, true), child);

    zone->removeByFaciesCode(3);
    EXPECT_TRUE(zone->getFaciesChildren().empty());
}

TEST(DanZoneStyle, FindCodesInStyle) {
    shared::Ptr<DanZoneStyle> zone = DanZoneStyle::create();
    zone->getByFaciesCode(3, true);
    zone->getByFaciesCode(1, true);
    zone->getByFaciesCode(INT_MAX, true);
    // Pre-filled with 8 trues to show the call replaces size and contents. Codes 3 and 1 give max
    // 3, so size 4 with true at 1 and 3. The INT_MAX child is ignored.
    BoolVector codes(8, true);
    zone->findCodesInStyle(&codes);
    EXPECT_EQ(asBools(codes), (std::vector<bool>{false, true, false, true}));
    // A null output pointer is accepted and nothing is written.
    zone->findCodesInStyle(nullptr);  // nothing to fill
}

// A negative facies code once wrote before the start of the vector.
TEST(DanZoneStyle, FindCodesInStyleSkipsNegativeCodes) {
    shared::Ptr<DanZoneStyle> zone = DanZoneStyle::create();
    // Code -2 is skipped, and code 2 alone sizes the vector to 3: {false, false, true}.
    zone->getByFaciesCode(-2, true);
    zone->getByFaciesCode(2, true);
    BoolVector codes;
    zone->findCodesInStyle(&codes);
    EXPECT_EQ(asBools(codes), (std::vector<bool>{false, false, true}));
}

TEST(DanZoneStyles, GetAtOutOfRangeAndOtherClasses) {
    // The list holds entries of any class. getAt narrows to DanZoneStyle and gives null for other
    // classes, while getEntryAt returns the raw entry.
    DanZoneStyles list;
    shared::Ptr<VariogramStyle> other = VariogramStyle::create();
    list.add(other.get());
    list.add(nullptr);
    EXPECT_EQ(list.getAt(0), nullptr);
    EXPECT_EQ(list.getEntryAt(0), other.get());
    try {
        list.getAt(2);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) { EXPECT_STREQ(e.what(), "invalid vector<T> subscript"); }
    EXPECT_THROW(list.getAt(-1), std::out_of_range);

    // Creating by tag appends, so the list grows from 2 to 3 entries.
    DanZoneStyle* created = list.getByHierarchyTag(KidTag(7), true);
    EXPECT_EQ(list.size(), 3);
    EXPECT_EQ(created->getHierarchyTag(), KidTag(7));
    EXPECT_EQ(list.getByHierarchyTag(KidTag(7), false), created);
    EXPECT_EQ(list.getByHierarchyTag(KidTag(8), false), nullptr);
    // Null entries and entries of another class are dropped, leaving only the zone style.
    list.resetRedundant();
    EXPECT_EQ(list.size(), 1);
    EXPECT_EQ(list.getAt(0), created);
}

TEST(DataAnalysisStyle, DefaultsAndDataType) {
    shared::Ptr<DataAnalysisStyle> style = DataAnalysisStyle::create();
    EXPECT_TRUE(style->useZones());
    EXPECT_EQ(style->getDataType(), DataAnalysisStyle::DATA_UPSCALED);
    EXPECT_EQ(style->getUiZoneIndex(), 0);
    EXPECT_FALSE(style->useUiCommon());
    EXPECT_FALSE(style->useFilter());
    EXPECT_TRUE(style->useUpscaled());
    // Traced through these calls: the first flag set gives upscaled; otherwise the second and
    // third set give logs (type 1), the second clear gives property, and the second set with the
    // third clear returns false.
    EXPECT_TRUE(style->setDataTypeIndirect(false, true, true));
    EXPECT_EQ(style->getDataType(), 1);
    EXPECT_TRUE(style->useLogs());
    EXPECT_FALSE(style->setDataTypeIndirect(false, true, false));
    EXPECT_TRUE(style->setDataTypeIndirect(false, false, false));
    EXPECT_TRUE(style->useProperty());
    EXPECT_TRUE(style->setDataTypeIndirect(true, true, true));
    EXPECT_TRUE(style->useUpscaled());
    // Zones are already on by default, and the call returns false; setting the UI zone index from
    // 0 to 2 returns true.
    EXPECT_FALSE(style->useZones(true));
    EXPECT_TRUE(style->setUiZoneIndex(2));
}

TEST(DataAnalysisStyle, LookupByTagAndCode) {
    shared::Ptr<DataAnalysisStyle> style = DataAnalysisStyle::create();
    // The undefined tag's zone is the common one returned once zones are switched off.
    DanZoneStyle* common = style->getZones().getByHierarchyTag(KidTag::undef(), true);
    DanZoneStyle* zone2 = style->getZones().getByHierarchyTag(KidTag(2), true);
    DanZoneStyle* faciesChild = zone2->getByHierarchyCode(4, true);

    EXPECT_EQ(style->getByHierarchyTagAndCode(KidTag(2), INT_MAX), zone2);
    // While the zone's facies use is off, a facies code is ignored and the zone itself comes back.
    EXPECT_EQ(style->getByHierarchyTagAndCode(KidTag(2), 4), zone2);  // not per facies: the zone
    EXPECT_EQ(style->getByHierarchyTagAndCode(KidTag(3), INT_MAX), nullptr);
    zone2->getFacies().use(true);
    // With facies on, the code is looked up in the zone's hierarchy-code children, so code 4 finds
    // the child made by getByHierarchyCode.
    EXPECT_EQ(style->getByHierarchyTagAndCode(KidTag(2), 4), faciesChild);
    EXPECT_EQ(style->getByHierarchyTagAndCode(KidTag(2), 5), nullptr);
    EXPECT_EQ(style->getByHierarchyTagAndCode(KidTag(2), INT_MAX), zone2);
    EXPECT_EQ(zone2->getHierarchyChildren().size(), 1);  // lookups never create

    style->useZones(false);
    // With zones off every tag maps to the common zone, even a tag no zone has, such as 99.
    EXPECT_EQ(style->getByHierarchyTagAndCode(KidTag(2), INT_MAX), common);
    EXPECT_EQ(style->getByHierarchyTagAndCode(KidTag(99), 4), common);
}

// A zone style that counts the walks reaching it.
class CountingZone : public DanZoneStyle {
public:
    // Built with new directly so the counting overrides below are the ones the tree calls.
    static shared::Ptr<CountingZone> make() { return shared::Ptr<CountingZone>(new CountingZone()); }
    // Counts the visit, then defers to the base so the walk still continues into this zone's own
    // children.
    bool applyUniqueTagMap(const UniqueTagMap& map) override {
        ++mapped;
        return DanZoneStyle::applyUniqueTagMap(map);
    }
    void clearVariableExpr() override {
        ++cleared;
        DanZoneStyle::clearVariableExpr();
    }
    int mapped = 0;
    int cleared = 0;
};

TEST(DanZoneStyle, TreeWalksReachEveryChild) {
    shared::Ptr<DanZoneStyle> zone = DanZoneStyle::create();
    const shared::Ptr<CountingZone> deep = CountingZone::make();
    const shared::Ptr<CountingZone> facies = CountingZone::make();
    const shared::Ptr<CountingZone> hierarchy = CountingZone::make();
    // This child sits two levels down, under facies child 1's hierarchy list, so the walks must
    // recurse through both kinds of list.
    zone->getByFaciesCode(1, true)->getHierarchyChildren().add(deep.get());
    zone->getFaciesChildren().add(facies.get());
    zone->getHierarchyChildren().add(hierarchy.get());
    // A null entry the walks must step over without a visit.
    zone->getHierarchyChildren().add(nullptr);
    UniqueTagMap map;
    map.set(UniqueTag(1, 2), UniqueTag(3, 4));
    EXPECT_FALSE(zone->applyUniqueTagMap(map));
    zone->clearVariableExpr();
    // The counts checked below stay at 1 after this call, so it adds no visit of its own.
    zone->resetDefaults(true);
    for (const CountingZone* child : {deep.get(), facies.get(), hierarchy.get()}) {
        // Each child reached exactly once per walk, whether in a facies list, a hierarchy list or
        // nested.
        EXPECT_EQ(child->mapped, 1);
        EXPECT_EQ(child->cleared, 1);
    }
}

// ---- copy and paste ----

TEST(DanZoneStyle, PasteMatchesChildrenByCode) {
    shared::Ptr<DanZoneStyle> source = DanZoneStyle::create();
    source->getVariogram().setAzimuth(33.0);
    addFacies(*source, 1, 0.1);
    addFacies(*source, 2, 0.2);

    shared::Ptr<DanZoneStyle> target = DanZoneStyle::create();
    // The target's tag, facies code and UI indices are set so the paste can be seen to keep them.
    target->setHierarchyTag(KidTag(8));
    target->setFaciesCode(6);
    target->setUiTopZoneIndex(2);
    target->setUiBaseZoneIndex(5);
    const shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(Index3(2, 1, 6), Vertex3(10.0, 10.0, 1.0));
    const shared::Ptr<IntProperty> faciesProperty = IntProperty::createByCellSize(Index3(2, 1, 6));
    faciesProperty->setIntAt(4, 3);
    // In the 2 x 1 x 6 box only cell 4 holds code 3, giving a vector of size 4 true at 3. The call
    // also leaves the zone's statistics cached on this property, which the paste keeps.
    const BoolVector used = target->getUseCode(faciesProperty.get(), grid.get());
    EXPECT_EQ(asBools(used), (std::vector<bool>{false, false, false, true}));
    DanZoneStyle* target2 = addFacies(*target, 2, 0.7);
    DanZoneStyle* target5 = addFacies(*target, 5, 0.9);

    // Children are matched by facies code. Code 2 is pasted in place; code 1, missing in the
    // target, is appended with the target's tag. Code 5, absent from the source, takes the
    // source's first child with proportions and probabilities zeroed. The order becomes {2, 5, 1}.
    target->pasteFrom(*source);
    EXPECT_EQ(target->getVariogram().getAzimuth(), 33.0);
    EXPECT_EQ(target->getHierarchyTag(), KidTag(8));
    EXPECT_EQ(target->getFaciesCode(), 6);
    EXPECT_EQ(target->getUiTopZoneIndex(), 2);
    EXPECT_EQ(target->getUiBaseZoneIndex(), 5);
    EXPECT_TRUE(target->getStatistics().isValid());
    EXPECT_EQ(target->getStatistics().getProperty(), faciesProperty.get());
    // A duplicate never carries the statistics cache, only the settings.
    EXPECT_FALSE(DanZoneStyle::duplicate(target.get())->getStatistics().isValid());  // copies take no cache

    EXPECT_EQ(codesOf(target->getFaciesChildren()), (std::vector<int>{2, 5, 1}));
    EXPECT_EQ(target->getByFaciesCode(2, false), target2);  // pasted in place
    EXPECT_EQ(target2->getVariogram().getNugget(), 0.2);
    EXPECT_EQ(target2->getFaciesCode(), 2);
    const DanZoneStyle* target1 = target->getByFaciesCode(1, false);
    EXPECT_EQ(target1->getVariogram().getNugget(), 0.1);
    EXPECT_EQ(target1->getHierarchyTag(), KidTag(8));
    // Child 5 takes the source's first child with every proportion and probability at 0.
    EXPECT_EQ(target5->getFaciesCode(), 5);
    EXPECT_EQ(target5->getVariogram().getNugget(), 0.1);
    EXPECT_EQ(target5->getProportion().getProbabilities(), (DoubleVector{0.0, 0.0}));
    EXPECT_EQ(target5->getAttrProbability().getProbabilities(), (BaseVector<Vertex2>{Vertex2(5.0, 0.0)}));
    // The source is untouched.
    EXPECT_EQ(codesOf(source->getFaciesChildren()), (std::vector<int>{1, 2}));
}

TEST(DanZoneStyle, ResetInteractiveKeepsIdentity) {
    shared::Ptr<DanZoneStyle> zone = DanZoneStyle::create();
    zone->setHierarchyTag(KidTag(3));
    zone->setFaciesCode(4);
    zone->setUiTopZoneIndex(1);
    zone->setUiBaseZoneIndex(6);
    zone->doCalculate(true);
    zone->getVariogram().setNugget(0.7);
    addFacies(*zone, 1, 0.5);
    // Identity (tag, code, UI indices) survives. The calculate flag, the variogram (back to the
    // default 0.2 nugget) and the facies children are reset.
    zone->resetInteractive();
    EXPECT_EQ(zone->getHierarchyTag(), KidTag(3));
    EXPECT_EQ(zone->getFaciesCode(), 4);
    EXPECT_EQ(zone->getUiTopZoneIndex(), 1);
    EXPECT_EQ(zone->getUiBaseZoneIndex(), 6);
    EXPECT_FALSE(zone->doCalculate());
    EXPECT_EQ(zone->getVariogram().getNugget(), 0.2);
    EXPECT_TRUE(zone->getFaciesChildren().empty());
    // A full reset also clears the identity, back to the undefined tag and INT_MAX indices.
    zone->reset();
    EXPECT_EQ(zone->getHierarchyTag(), KidTag::undef());
    EXPECT_EQ(zone->getUiTopZoneIndex(), INT_MAX);
}

TEST(DanZoneStyle, CopyFromCopiesSettingsNotRunTimeState) {
    shared::Ptr<DanZoneStyle> source = DanZoneStyle::create();
    source->setHierarchyTag(KidTag(2));
    source->setFaciesCode(9);
    source->setUiTopZoneIndex(0);
    source->setUiActiveTab(3);
    source->useMedianIK(true);
    source->makeLog(false);
    source->getAttrProbability().setAttrProperty(reinterpret_cast<const FloatProperty*>(source.get()));
    // The facies child has its own hierarchy child, so the copy must recurse into children's
    // lists.
    addFacies(*source, 1, 0.3)->getByHierarchyCode(7, true);
    source->getByHierarchyCode(4, true);

    shared::Ptr<DanZoneStyle> copy = DanZoneStyle::duplicate(source.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getHierarchyTag(), KidTag(2));
    EXPECT_EQ(copy->getFaciesCode(), 9);
    EXPECT_EQ(copy->getUiActiveTab(), 3);
    EXPECT_TRUE(copy->useMedianIK());
    EXPECT_FALSE(copy->makeLog());
    // UI zone indices are not part of a copy and come back unset even though the source set the
    // top to 0.
    EXPECT_EQ(copy->getUiTopZoneIndex(), INT_MAX);
    EXPECT_EQ(copy->getUiBaseZoneIndex(), INT_MAX);
    // The attribute property link is not copied; only its settings are.
    EXPECT_EQ(copy->getAttrProbability().getAttrProperty(), nullptr);
    ASSERT_EQ(codesOf(copy->getFaciesChildren()), (std::vector<int>{1}));
    // Children are copied deeply: distinct objects with the same curve values.
    EXPECT_NE(copy->getFaciesChildren().getAt(0), source->getFaciesChildren().getAt(0));  // deep
    EXPECT_EQ(copy->getFaciesChildren().getAt(0)->getProportion().getProbabilities(), (DoubleVector{0.3, 0.4}));
    EXPECT_EQ(codesOf(copy->getFaciesChildren().getAt(0)->getHierarchyChildren()), (std::vector<int>{7}));
    EXPECT_EQ(codesOf(copy->getHierarchyChildren()), (std::vector<int>{4}));

    // Without children the lists stay.
    shared::Ptr<DanZoneStyle> flat = DanZoneStyle::create();
    flat->getByFaciesCode(5, true);
    // With false the target's child lists are left as they were: its facies child 5 stays and no
    // hierarchy child arrives.
    flat->copyFrom(*source, false);
    EXPECT_EQ(codesOf(flat->getFaciesChildren()), (std::vector<int>{5}));
    EXPECT_TRUE(flat->getHierarchyChildren().empty());
    // Duplicating an object of another class yields null.
    EXPECT_EQ(DanZoneStyle::duplicate(VariogramStyle::create().get()), nullptr);
}

// Copying a style from itself, from its child or from its parent once cleared the lists it was reading.
TEST(DanZoneStyle, CopyWithinOneTreeWorksFromACopy) {
    shared::Ptr<DanZoneStyle> zone = DanZoneStyle::create();
    addFacies(*zone, 1, 0.1);
    addFacies(*zone, 2, 0.2);
    // Copying from itself must read the lists before replacing them, or the children would be
    // lost.
    zone->deepCopyFrom(*zone);
    EXPECT_EQ(codesOf(zone->getFaciesChildren()), (std::vector<int>{1, 2}));
    EXPECT_EQ(zone->getFaciesChildren().getAt(0)->getVariogram().getNugget(), 0.1);

    // The test's handle keeps child alive after the copy below drops it from the tree.
    shared::Ptr<DanZoneStyle> child(zone->getByFaciesCode(2, false));
    addFacies(*child, 8, 0.8);
    // The zone takes the child's settings, code and children ({8}). The child itself keeps its own
    // list.
    zone->deepCopyFrom(*child);
    EXPECT_EQ(zone->getFaciesCode(), 2);
    EXPECT_EQ(codesOf(zone->getFaciesChildren()), (std::vector<int>{8}));
    EXPECT_EQ(child->getRefCount(), 1);  // dropped from the tree, alive through the test's handle
    EXPECT_EQ(codesOf(child->getFaciesChildren()), (std::vector<int>{8}));

    // A child copied from its parent gets the parent's subtree as it was before the copy.
    shared::Ptr<DanZoneStyle> parent = DanZoneStyle::create();
    DanZoneStyle* sub = addFacies(*parent, 3, 0.3);
    // The parent's subtree as it stood before the copy: one child 3 with no children, never a copy
    // of sub inside itself.
    sub->copyFrom(*parent, true);
    EXPECT_EQ(codesOf(sub->getFaciesChildren()), (std::vector<int>{3}));
    EXPECT_TRUE(sub->getFaciesChildren().getAt(0)->getFaciesChildren().empty());
}

// Pasting a zone onto one of its own children once created grandchildren without end.
TEST(DanZoneStyle, PasteOntoOwnChildEnds) {
    shared::Ptr<DanZoneStyle> zone = DanZoneStyle::create();
    zone->getVariogram().setDip(4.0);
    DanZoneStyle* child = addFacies(*zone, 1, 0.1);
    // The child takes the dip but keeps code 1. Its new child 1 is the source's child as it was
    // before the paste, with no children of its own, so the recursion stops.
    child->pasteFrom(*zone);
    EXPECT_EQ(child->getVariogram().getDip(), 4.0);
    EXPECT_EQ(child->getFaciesCode(), 1);
    EXPECT_EQ(codesOf(child->getFaciesChildren()), (std::vector<int>{1}));
    EXPECT_TRUE(child->getFaciesChildren().getAt(0)->getFaciesChildren().empty());

    // Pasting onto itself and from its own child leave exactly one child, code 1.
    zone->pasteFrom(*zone);
    EXPECT_EQ(codesOf(zone->getFaciesChildren()), (std::vector<int>{1}));
    zone->pasteFrom(*child);
    EXPECT_EQ(codesOf(zone->getFaciesChildren()), (std::vector<int>{1}));
}

TEST(DataAnalysisStyle, CopyIsDeepAndSelfCopyKeepsZones) {
    shared::Ptr<DataAnalysisStyle> style = DataAnalysisStyle::create();
    style->getZones().getByHierarchyTag(KidTag(1), true)->getVariogram().setNugget(0.4);
    style->getZones().getByHierarchyTag(KidTag(2), true);
    style->useFilter(true);
    style->setDataType(DataAnalysisStyle::DATA_PROPERTY);
    // Copying an analysis from itself keeps both zones.
    style->copyFrom(*style);
    EXPECT_EQ(style->getZones().size(), 2);

    shared::Ptr<DataAnalysisStyle> copy = DataAnalysisStyle::duplicate(style.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getZones().size(), 2);
    EXPECT_NE(copy->getZones().getAt(0), style->getZones().getAt(0));
    EXPECT_EQ(copy->getZones().getAt(0)->getVariogram().getNugget(), 0.4);
    EXPECT_TRUE(copy->useFilter());
    EXPECT_EQ(copy->getDataType(), DataAnalysisStyle::DATA_PROPERTY);
    // The duplicate's list alone holds each copied zone, with no reference left from the source.
    EXPECT_EQ(copy->getZones().getAt(0)->getRefCount(), 1);
}

TEST(DataAnalysisStyle, CopyLeaveUnchanged) {
    shared::Ptr<DataAnalysisStyle> mine = DataAnalysisStyle::create();
    DanZoneStyle* keep = mine->getZones().getByHierarchyTag(KidTag(1), true);
    // This zone has doCalculate set, and it keeps its own nugget through the copy below.
    keep->doCalculate(true);
    keep->getVariogram().setNugget(0.9);
    DanZoneStyle* replace = mine->getZones().getByHierarchyTag(KidTag(2), true);
    replace->getVariogram().setNugget(0.8);
    DanZoneStyle* missing = mine->getZones().getByHierarchyTag(KidTag(3), true);
    missing->getVariogram().setNugget(0.7);

    shared::Ptr<DataAnalysisStyle> theirs = DataAnalysisStyle::create();
    theirs->getZones().getByHierarchyTag(KidTag(1), true)->getVariogram().setNugget(0.1);
    DanZoneStyle* source2 = theirs->getZones().getByHierarchyTag(KidTag(2), true);
    source2->getVariogram().setNugget(0.2);
    addFacies(*source2, 4, 0.4);

    // Zones are matched by tag. Tag 2 takes the source's settings and a deep copy of its child 4.
    // Tag 3, absent in the source, is created there as a default zone, so the source grows to 3
    // and mine's zone 3 takes default settings.
    mine->copyLeaveUnchangedFrom(*theirs);
    EXPECT_EQ(keep->getVariogram().getNugget(), 0.9);
    EXPECT_EQ(replace->getVariogram().getNugget(), 0.2);
    EXPECT_EQ(codesOf(replace->getFaciesChildren()), (std::vector<int>{4}));
    EXPECT_NE(replace->getFaciesChildren().getAt(0), source2->getFaciesChildren().getAt(0));
    EXPECT_EQ(missing->getVariogram().getNugget(), 0.2);  // a default zone's nugget
    EXPECT_EQ(missing->getHierarchyTag(), KidTag(3));
    EXPECT_EQ(theirs->getZones().size(), 3);  // created there as a default zone

    // From itself nothing is lost.
    mine->copyLeaveUnchangedFrom(*mine);
    EXPECT_EQ(mine->getZones().size(), 3);
    EXPECT_EQ(codesOf(replace->getFaciesChildren()), (std::vector<int>{4}));
}

// ---- repairs ----

TEST(DataAnalysisStyle, RemoveDuplicates) {
    shared::Ptr<DataAnalysisStyle> style = DataAnalysisStyle::create();
    DanZoneStyles& zones = style->getZones();
    shared::Ptr<DanZoneStyle> a1 = DanZoneStyle::create();
    shared::Ptr<DanZoneStyle> b = DanZoneStyle::create();
    shared::Ptr<DanZoneStyle> a2 = DanZoneStyle::create();
    a1->setHierarchyTag(KidTag(1));
    b->setHierarchyTag(KidTag(2));
    a2->setHierarchyTag(KidTag(1));
    zones.add(a1.get());
    // Around the two zones with tag 1 sit another class and a null entry; all three are dropped
    // below.
    zones.add(VariogramStyle::create().get());
    zones.add(b.get());
    zones.add(a2.get());
    zones.add(nullptr);

    a1->getByFaciesCode(3, true);
    // The INT_MAX-coded child is dropped by the repair too, as the resulting codes {3, 1} show.
    a1->getByFaciesCode(INT_MAX, true);
    a1->getFaciesChildren().add(VariogramStyle::create().get());
    shared::Ptr<DanZoneStyle> dup = DanZoneStyle::create();
    dup->setFaciesCode(3);
    a1->getFaciesChildren().add(dup.get());
    a1->getByFaciesCode(1, true);
    // The same object sits in the hierarchy list. Lists are repaired one by one, so there it is
    // the first of code 3 and stays.
    a1->getHierarchyChildren().add(dup.get());
    a1->getHierarchyChildren().add(nullptr);

    style->removeDuplicates();
    // Per tag the first zone stays, here a1 over a2, in original order.
    ASSERT_EQ(zones.size(), 2);
    EXPECT_EQ(zones.getAt(0), a1.get());
    EXPECT_EQ(zones.getAt(1), b.get());
    EXPECT_EQ(codesOf(a1->getFaciesChildren()), (std::vector<int>{3, 1}));
    EXPECT_NE(a1->getFaciesChildren().getAt(0), dup.get());  // the first of code 3 stays
    EXPECT_EQ(codesOf(a1->getHierarchyChildren()), (std::vector<int>{3}));
}

// ---- archives ----

TEST(DanZoneStyle, TreeRoundTripInItemOrder) {
    shared::Ptr<DanZoneStyle> zone = DanZoneStyle::create();
    zone->setHierarchyTag(KidTag(5));
    zone->setFaciesCode(INT_MAX);
    zone->setUiActiveTab(2);
    zone->setUiActiveIndex(-1);
    zone->doCalculate(true);
    zone->makeLog(false);
    zone->useMedianIK(true);
    zone->getFacies().use(true);
    zone->getFacies().setKidTag(KidTag(11));
    zone->setUiTopZoneIndex(1);
    zone->setUiBaseZoneIndex(4);
    zone->getProportion().setVerticalProb(1, DoubleVector{0.5}, false);
    zone->getThickness().setSelectedCodes(UIntVector{4u});
    zone->getAttrProbability().setAttrKidTag(KidTag(3));
    zone->getVariogram().setDip(1.0);
    zone->getByHierarchyCode(6, true);
    addFacies(*zone, 2, 0.2);

    const Bytes stored = storeObject(zone.get());
    ByteWriter head;
    // Bytes are compared exactly, so the order of fields in the record is fixed by this test.
    head.newClass("DanZoneStyle").i32(1).i32(0);  // version, Style part
    ASSERT_GT(stored.size(), head.bytes().size());
    EXPECT_TRUE(std::equal(head.bytes().begin(), head.bytes().end(), stored.begin()));
    // The hierarchy-code list follows: one entry, a new object record of the same class (back-reference).
    ByteWriter list;
    // A 32-bit count of 1, then the tag written by WriteObject for the child.
    list.i32(1).u16(0x8001);
    EXPECT_TRUE(std::equal(list.bytes().begin(), list.bytes().end(), stored.begin() + head.bytes().size()));

    shared::Ptr<DanZoneStyle> loaded = loadObject<DanZoneStyle>(stored);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getHierarchyTag(), KidTag(5));
    EXPECT_EQ(loaded->getUiActiveTab(), 2);
    EXPECT_EQ(loaded->getUiActiveIndex(), -1);
    EXPECT_TRUE(loaded->doCalculate());
    EXPECT_FALSE(loaded->makeLog());
    EXPECT_TRUE(loaded->useMedianIK());
    EXPECT_TRUE(loaded->getFacies().use());
    EXPECT_EQ(loaded->getFacies().getKidTag(), KidTag(11));
    // UI zone indices are not stored; a loaded zone has them unset.
    EXPECT_EQ(loaded->getUiTopZoneIndex(), INT_MAX);
    EXPECT_EQ(loaded->getUiBaseZoneIndex(), INT_MAX);
    EXPECT_EQ(loaded->getProportion().getProbabilities(), (DoubleVector{0.5}));
    EXPECT_EQ(loaded->getThickness().getSelectedCodes(), (UIntVector{4u}));
    EXPECT_EQ(loaded->getAttrProbability().getAttrKidTag(), KidTag(3));
    EXPECT_EQ(loaded->getVariogram().getDip(), 1.0);
    EXPECT_EQ(loaded->getTransformations().getTransforms().getSize(), 1);
    EXPECT_EQ(codesOf(loaded->getHierarchyChildren()), (std::vector<int>{6}));
    ASSERT_EQ(codesOf(loaded->getFaciesChildren()), (std::vector<int>{2}));
    EXPECT_EQ(loaded->getFaciesChildren().getAt(0)->getVariogram().getNugget(), 0.2);
    // Only the loaded facies list holds the child, so no reference is left behind by the load.
    EXPECT_EQ(loaded->getFaciesChildren().getAt(0)->getRefCount(), 1);
    EXPECT_EQ(loaded->getLoadedVersion(), 1);
    // Stored again, the same bytes.
    EXPECT_EQ(storeObject(loaded.get()), stored);
}

}  // namespace

namespace {

// The object record of `zone` (no facies-code children) rewritten as version 0: the version patched and
// the facies-code list and use median IK byte cut from the end.
Bytes asVersionZero(const DanZoneStyle& zone) {
    Bytes bytes = storeObject(&zone);
    // The version is the first field after the class header, so its offset is the header's length.
    const size_t versionAt = ByteWriter().newClass("DanZoneStyle").bytes().size();
    bytes[versionAt] = 0;
    // With no facies children the list is just its 4-byte count, plus the 1-byte use median IK
    // flag: 5 bytes.
    bytes.resize(bytes.size() - 5);
    return bytes;
}

TEST(DanZoneStyle, VersionZeroChildrenMoveOnRequest) {
    shared::Ptr<DanZoneStyle> zone = DanZoneStyle::create();
    zone->useMedianIK(true);  // not in a version-0 record
    zone->getByHierarchyCode(1, true);
    zone->getByHierarchyCode(2, true);
    const Bytes old = asVersionZero(*zone);

    // Every hierarchy child of a version-0 record is kept in the hierarchy list until
    // moveOldVersion asks otherwise.
    shared::Ptr<DanZoneStyle> kept = loadObject<DanZoneStyle>(old);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->getLoadedVersion(), 0);
    EXPECT_FALSE(kept->useMedianIK());
    // With false nothing moves.
    kept->moveOldVersion(false);
    EXPECT_EQ(codesOf(kept->getHierarchyChildren()), (std::vector<int>{1, 2}));
    EXPECT_TRUE(kept->getFaciesChildren().empty());

    shared::Ptr<DanZoneStyle> moved = loadObject<DanZoneStyle>(old);
    const DanZoneStyle* first = moved->getHierarchyChildren().getAt(0);
    // With true the hierarchy children move into the facies list as the same objects, held once
    // (reference count 1).
    moved->moveOldVersion(true);
    EXPECT_TRUE(moved->getHierarchyChildren().empty());
    ASSERT_EQ(codesOf(moved->getFaciesChildren()), (std::vector<int>{1, 2}));
    EXPECT_EQ(moved->getFaciesChildren().getAt(0), first);  // the same objects
    EXPECT_EQ(first->getRefCount(), 1);
    // A second move finds an empty hierarchy list and keeps the facies children.
    moved->moveOldVersion(true);  // a second call keeps the moved children
    EXPECT_EQ(codesOf(moved->getFaciesChildren()), (std::vector<int>{1, 2}));

    // A current style never moves, also through its analysis.
    shared::Ptr<DataAnalysisStyle> style = DataAnalysisStyle::create();
    style->getZones().add(zone.get());
    // The analysis passes the call on, but a zone loaded at the current version keeps its lists.
    style->moveOldVersion(true);
    EXPECT_EQ(codesOf(zone->getHierarchyChildren()), (std::vector<int>{1, 2}));
    EXPECT_TRUE(zone->getFaciesChildren().empty());
}

TEST(DataAnalysisStyle, RoundTripKeepsZonesAndOptions) {
    shared::Ptr<DataAnalysisStyle> style = DataAnalysisStyle::create();
    DanZoneStyle* zone = style->getZones().getByHierarchyTag(KidTag(1), true);
    zone->setUiTopZoneIndex(0);
    zone->setUiBaseZoneIndex(9);
    addFacies(*zone, 3, 0.3);
    style->getZones().getByHierarchyTag(KidTag(2), true);
    style->useZones(false);
    style->setUiZoneIndex(1);
    style->useUiCommon(true);
    style->setDataType(DataAnalysisStyle::DATA_LOGS);

    const Bytes stored = storeObject(style.get());
    // Class header, version 0, the Style part, then a zone count of 2.
    const Bytes head = ByteWriter().newClass("DataAnalysisStyle").i32(0).i32(0).i32(2).bytes();
    EXPECT_TRUE(std::equal(head.begin(), head.end(), stored.begin()));
    // After the zones the record ends with the options set above; the byte layout is pinned
    // exactly.
    const Bytes tail = ByteWriter().u8(0).i32(1).u8(1).u8(0).u32(1).bytes();
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), stored.end() - tail.size()));

    shared::Ptr<DataAnalysisStyle> loaded = loadObject<DataAnalysisStyle>(stored);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->useZones());
    EXPECT_EQ(loaded->getUiZoneIndex(), 1);
    EXPECT_TRUE(loaded->useUiCommon());
    EXPECT_FALSE(loaded->useFilter());
    EXPECT_EQ(loaded->getDataType(), DataAnalysisStyle::DATA_LOGS);
    ASSERT_EQ(loaded->getZones().size(), 2);
    const DanZoneStyle* loadedZone = loaded->getZones().getAt(0);
    EXPECT_EQ(loadedZone->getHierarchyTag(), KidTag(1));
    // The zone's UI indices are not stored and come back unset.
    EXPECT_EQ(loadedZone->getUiTopZoneIndex(), INT_MAX);
    EXPECT_EQ(loadedZone->getUiBaseZoneIndex(), INT_MAX);
    EXPECT_EQ(codesOf(loadedZone->getFaciesChildren()), (std::vector<int>{3}));
    EXPECT_EQ(storeObject(loaded.get()), stored);
}

TEST(DataAnalysisStyle, NewerVersionsAreRefused) {
    Bytes style = storeObject(DataAnalysisStyle::create().get());
    // One above each class's current version (0 for the analysis, 1 for the zone) must be refused
    // with NewerVersionException.
    style[ByteWriter().newClass("DataAnalysisStyle").bytes().size()] = 1;
    EXPECT_TRUE(throwsNewerVersion(style));
    Bytes zone = storeObject(DanZoneStyle::create().get());
    zone[ByteWriter().newClass("DanZoneStyle").bytes().size()] = 2;
    EXPECT_TRUE(throwsNewerVersion(zone));
}

TEST(DataAnalysisStyle, EveryCutArchiveThrows) {
    shared::Ptr<DataAnalysisStyle> style = DataAnalysisStyle::create();
    DanZoneStyle* zone = style->getZones().getByHierarchyTag(KidTag(1), true);
    addFacies(*zone, 2, 0.5)->getByHierarchyCode(1, true);
    const Bytes stored = storeObject(style.get());
    // Every prefix from 0 bytes to one short of the whole record must fail with an archive cause
    // (anything but -1), never load silently.
    for (size_t n = 0; n < stored.size(); ++n) {
        // The cast gives the iterator offset a signed type.
        const Bytes cut(stored.begin(), stored.begin() + static_cast<long>(n));
        EXPECT_NE(dttest::archiveCause(cut, [](CArchive& ar) { Storable::load(ar); }), -1) << n;
    }
}

TEST(DanZoneStyle, OtherClassesInChildListsLoadAsNull) {
    shared::Ptr<DanZoneStyle> zone = DanZoneStyle::create();
    // An entry of another class is written into the child list and comes back as null.
    zone->getFaciesChildren().add(VariogramStyle::create().get());
    zone->getByFaciesCode(4, true);
    shared::Ptr<DanZoneStyle> loaded = loadObject<DanZoneStyle>(storeObject(zone.get()));
    // The null keeps its place, so the list still has 2 entries.
    ASSERT_EQ(loaded->getFaciesChildren().size(), 2);
    EXPECT_EQ(loaded->getFaciesChildren().getEntryAt(0), nullptr);
    EXPECT_EQ(loaded->getByFaciesCode(4, false)->getFaciesCode(), 4);
    // resetRedundant drops the null, leaving the zone with code 4.
    loaded->resetRedundant();
    EXPECT_EQ(codesOf(loaded->getFaciesChildren()), (std::vector<int>{4}));
}

// A child list that names a style still being read would make every walk of the tree run without end.
TEST(DanZoneStyle, CyclicChildListsAreRefused) {
    shared::Ptr<DanZoneStyle> zone = DanZoneStyle::create();
    // The zone is listed as its own hierarchy child.
    zone->getHierarchyChildren().add(zone.get());
    const Bytes self = storeObject(zone.get());
    // Cleared so the next archive holds only the child-to-parent loop.
    zone->getHierarchyChildren().clear();

    DanZoneStyle* child = zone->getByFaciesCode(1, true);
    // The child lists its parent, a two-level cycle.
    child->getHierarchyChildren().add(zone.get());
    const Bytes loop = storeObject(zone.get());
    child->getHierarchyChildren().clear();

    shared::Ptr<DataAnalysisStyle> style = DataAnalysisStyle::create();
    DanZoneStyle* member = style->getZones().getByHierarchyTag(KidTag(1), true);
    // A cycle inside an analysis record, checked on load of the whole analysis.
    member->getFaciesChildren().add(member);
    const Bytes inAnalysis = storeObject(style.get());
    member->getFaciesChildren().clear();

    for (const Bytes& bytes : {self, loop, inAnalysis})
        EXPECT_EQ(dttest::archiveCause(bytes, [](CArchive& ar) { Storable::load(ar); }), CArchiveException::badIndex);

    // A child shared by two lists is no cycle.
    shared::Ptr<DanZoneStyle> shared = DanZoneStyle::create();
    DanZoneStyle* twice = shared->getByFaciesCode(2, true);
    // One child in both lists; loading resolves the second entry to the same object.
    shared->getHierarchyChildren().add(twice);
    shared::Ptr<DanZoneStyle> loaded = loadObject<DanZoneStyle>(storeObject(shared.get()));
    EXPECT_EQ(loaded->getHierarchyChildren().getAt(0), loaded->getFaciesChildren().getAt(0));
}

// A loaded tree may hold null entries (entries of another class load as null) and one child in several places;
// its duplicate dropped the null entries and copied a shared child once per place, so the copy stored other
// bytes than the original.
TEST(DanZoneStyle, DuplicateOfALoadedTreeStoresTheSameBytesRegression) {
    shared::Ptr<DanZoneStyle> zone = DanZoneStyle::create();
    zone->getFaciesChildren().add(VariogramStyle::create().get());
    DanZoneStyle* shared = addFacies(*zone, 4, 0.25);
    zone->getHierarchyChildren().add(nullptr);
    zone->getHierarchyChildren().add(shared);
    shared->getFaciesChildren().add(nullptr);
    shared->getByFaciesCode(7, true);
    shared::Ptr<DanZoneStyle> loaded = loadObject<DanZoneStyle>(storeObject(zone.get()));
    ASSERT_TRUE(loaded);
    // The loaded tree holds null entries and a child shared by two lists; its own store is the
    // reference bytes.
    const Bytes original = storeObject(loaded.get());

    const shared::Ptr<DanZoneStyle> copy = DanZoneStyle::duplicate(loaded.get());
    ASSERT_TRUE(copy);
    // The duplicate keeps the nulls in place and copies the shared child once, so it stores the
    // same bytes.
    EXPECT_EQ(storeObject(copy.get()), original);
    EXPECT_EQ(codesOf(copy->getFaciesChildren()), (std::vector<int>{-1, 4}));
    // The copy is shared between the two lists as in the source, yet is a new object.
    EXPECT_EQ(copy->getHierarchyChildren().getAt(1), copy->getFaciesChildren().getAt(1));
    EXPECT_NE(copy->getFaciesChildren().getAt(1), loaded->getFaciesChildren().getAt(1));

    shared::Ptr<DanZoneStyle> target = DanZoneStyle::create();
    // copyFrom with children keeps nulls and sharing the same way, down into the child's own list
    // ({-1, 7}).
    target->copyFrom(*loaded, true);
    EXPECT_EQ(codesOf(target->getHierarchyChildren()), (std::vector<int>{-1, 4}));
    EXPECT_EQ(codesOf(target->getHierarchyChildren().getAt(1)->getFaciesChildren()), (std::vector<int>{-1, 7}));
}

// A zone's transformation chain may hold one step at two entries (the record's second entry refers back to the
// first); the chain's copy held two separate steps there, so the copy stored more bytes than the original. The
// copy holds one copy of the step at both entries, also where a child's chain holds it too.
TEST(DanZoneStyle, RegressionACopyDoubledAStepHeldTwice) {
    shared::Ptr<DanZoneStyle> zone = DanZoneStyle::create();
    shared::Ptr<DTCoxBox> cox = DTCoxBox::create();
    cox->setLambda(0.5);
    ThreadDataTransformations& chain = zone->getTransformations().getTransforms();
    chain.pushBack(cox.get());
    // The same step is pushed twice, so the chain after the default normal score holds it at
    // entries 1 and 2.
    chain.pushBack(cox.get());
    // The facies child's chain holds the same step too, at its entry 1 after its own normal score.
    addFacies(*zone, 4, 0.25)->getTransformations().getTransforms().pushBack(cox.get());
    shared::Ptr<DanZoneStyle> loaded = loadObject<DanZoneStyle>(storeObject(zone.get()));
    ASSERT_TRUE(loaded);
    const Bytes original = storeObject(loaded.get());
    const DataTransformations& loadedChain = loaded->getTransformations().getTransforms();
    // Three entries: the normal score plus the step twice, both loaded as one object.
    ASSERT_EQ(loadedChain.getSize(), 3);
    ASSERT_EQ(loadedChain.getAt(1), loadedChain.getAt(2));

    const shared::Ptr<DanZoneStyle> copy = DanZoneStyle::duplicate(loaded.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(storeObject(copy.get()), original);
    const DataTransformations& copied = copy->getTransformations().getTransforms();
    EXPECT_EQ(copied.getAt(1), copied.getAt(2));
    EXPECT_NE(copied.getAt(1), loadedChain.getAt(1));
    // The child's chain shares the copied step with the parent's chain, as in the source.
    EXPECT_EQ(copy->getByFaciesCode(4, false)->getTransformations().getTransforms().getAt(1), copied.getAt(1));

    shared::Ptr<DanZoneStyle> target = DanZoneStyle::create();
    target->copyFrom(*loaded, true);
    // copyFrom with children keeps the same sharing and stores identical bytes.
    EXPECT_EQ(storeObject(target.get()), original);
    // A chain copied on its own keeps its own entries alike.
    const DanTransformations alone = loaded->getTransformations();
    EXPECT_EQ(alone.getTransforms().getAt(1), alone.getTransforms().getAt(2));
}

}  // namespace
