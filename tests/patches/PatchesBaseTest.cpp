/*
 * Tests PatchesBase, the collection that pairs each patch with a row of an attribute table, using
 * StubPatch, whose orientation, size, limits, range and emptiness the test sets directly. A new
 * collection has four built-in columns: three booleans and an integer set-id column at 3. Negative
 * indices read computed attributes: -2 is the dip in degrees, -3 the size and -4 a range per
 * patch. The tests cover row flags, removal, selection, hiding, filters, statistics, histograms,
 * sorting, labels, limits, cutting and plane intersections, checking the change and rebuild flags
 * along the way.
 */
#include "celloria/patches/PatchesBase.h"
#include "host/geometry/Angle.h"
#include "host/math/HistogramDesc.h"
#include "host/math/StatDesc.h"
#include "host/geometry/Plane3.h"
#include "host/math/Undef.h"
#include "host/shapes/Points3.h"
#include "host/shapes/Polygon3.h"
#include "host/shapes/Polygons3.h"
#include "host/util/Str.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

// A patch whose orientation, size, limits and emptiness are set by the test.
class StubPatch : public PatchBase {
public:
    double azimuth = 0.0;
    double dip = 0.0;
    double size = 1.0;
    // findIntersection reports limits.lo and cut tests limits.hi.z, so tests tell patches apart by
    // these corners.
    Window3 limits;
    bool empty = false;
    // Returned for any attribute index; the range attribute -4 reads it.
    Window1 range;

    double getAzimuth() const override { return azimuth; }
    double getDip() const override { return dip; }
    double getInternalAzimuth() const override { return azimuth; }
    double getInternalDip() const override { return dip; }
    double getSize() const override { return size; }
    Window3 getLimits() const override { return limits; }
    Window1 getAttributeRange(int) const override { return range; }
    bool isEmpty() const override { return empty; }
    // A crossing patch answers with one point, its lower corner.
    bool findIntersection(const Plane3&, Polygon3* polygon) const override {
        // The reported point lets a test see which patch answered.
        polygon->push_back(limits.lo);
        return true;
    }
    bool cut(double upper, double, const Surface*, const Surface*) override {
        // Only a patch whose top lies above upper is cut, and the cut empties it so the collection
        // can drop it.
        if (!(limits.hi.z > upper)) return false;
        empty = true;
        return true;
    }
};

class TestPatches : public PatchesBase {
public:
    TestPatches() = default;
    using PatchesBase::getVirtualAt;
};

shared::Ptr<TestPatches> makeTestPatches() { return shared::Ptr<TestPatches>(new TestPatches); }

StubPatch* addStub(TestPatches& c, double dip = 0.0) {
    auto* p = new StubPatch;
    p->dip = dip;
    c.addPatch(p);
    return p;
}

// Clears the change flag after adding, so a test sees only the changes its own calls make.
shared::Ptr<TestPatches> withPatches(int n) {
    auto c = makeTestPatches();
    for (int i = 0; i < n; ++i) addStub(*c);
    c->setChanged(false);
    return c;
}

TEST(PatchesBase, NewCollectionHasBuiltInColumns) {
    auto c = makeTestPatches();
    EXPECT_EQ(c->getNoAttr(), 4);
    EXPECT_EQ(c->getAttrTypeAt(0), str::BOOL);
    EXPECT_EQ(c->getAttrTypeAt(2), str::BOOL);
    EXPECT_EQ(c->getAttrTypeAt(3), str::INT);
    EXPECT_EQ(c->getAttrTypeAt(-2), str::DOUBLE);
    EXPECT_EQ(c->getAttrFilter(), UNDEF_INT);
    EXPECT_EQ(c->getSetIDAttrIndex(), 3);
    EXPECT_EQ(c->getSize(), 0);
    // A null patch is refused.
    EXPECT_FALSE(c->addPatch(nullptr));
}

TEST(PatchesBase, FlagsAndCounts) {
    auto c = withPatches(1);
    // setHiddenAt reports whether the flag changed: true the first time, false once it is already
    // set.
    EXPECT_TRUE(c->setHiddenAt(0, true));
    EXPECT_TRUE(c->isChanged());
    EXPECT_FALSE(c->setHiddenAt(0, true));
    // The hidden row is excluded from the visible count.
    EXPECT_EQ(c->getNumVisiblePatches(), 0);
    EXPECT_EQ(c->getNumHidden(), 1);
    // Rows outside the collection read as absent and ignore writes.
    EXPECT_FALSE(c->isHiddenAt(5));
    EXPECT_FALSE(c->setHiddenAt(5, true));
    EXPECT_FALSE(c->isHiddenAt(-1));
    EXPECT_EQ(c->getAt(7), nullptr);
    EXPECT_FALSE(c->isSelectedAt(7));
}

TEST(PatchesBase, RemoveRangesClipsToTheCollection) {
    auto c = withPatches(7);
    // Column 3 holds each row's original index, so the survivors can be identified after removal.
    for (int i = 0; i < 7; ++i) c->setIntAt(3, i, i);
    // Ranges are inclusive and clipped: {5, 9} on seven rows removes rows 5 and 6, leaving five.
    EXPECT_TRUE(c->removeRanges({{5, 9}}));
    ASSERT_EQ(c->getSize(), 5);
    EXPECT_EQ(c->getIntAt(3, 4), 4);
    EXPECT_EQ(c->getAttributes()->column(3)->size(), 5);
    // A range wholly past the end removes nothing and returns false, as does an empty list.
    EXPECT_FALSE(c->removeRanges({{8, 9}}));
    EXPECT_EQ(c->getSize(), 5);
    EXPECT_FALSE(c->removeRanges({}));
    // {-3, 0} clips to row 0 and {2, 3} removes rows 2 and 3 of the five, leaving the rows that
    // held 1 and 4.
    EXPECT_TRUE(c->removeRanges({{-3, 0}, {2, 3}}));
    ASSERT_EQ(c->getSize(), 2);
    EXPECT_EQ(c->getIntAt(3, 0), 1);
    EXPECT_EQ(c->getIntAt(3, 1), 4);
    EXPECT_FALSE(makeTestPatches()->removeRanges({{0, 0}}));
    // Unsorted and overlapping ranges remove each row once.
    auto d = withPatches(6);
    for (int i = 0; i < 6; ++i) d->setIntAt(3, i, i);
    // The union of {3, 4}, {0, 1} and {1, 2} is rows 0 to 4. Only the row that held 5 remains, and
    // every column shrinks with it.
    EXPECT_TRUE(d->removeRanges({{3, 4}, {0, 1}, {1, 2}}));
    ASSERT_EQ(d->getSize(), 1);
    EXPECT_EQ(d->getIntAt(3, 0), 5);
    EXPECT_EQ(d->getAttributes()->column(0)->size(), 1);
}

TEST(PatchesBase, DeleteSelectedRemovesRows) {
    auto c = withPatches(4);
    EXPECT_EQ(c->deleteSelected(), 0);
    for (int i = 0; i < 4; ++i) c->setIntAt(3, i, 10 + i);
    c->setSelectedAt(1, true);
    c->setSelectedAt(2, true);
    // Returns the number removed. Later rows move up, so the rows that held 10 and 13 remain.
    EXPECT_EQ(c->deleteSelected(), 2);
    ASSERT_EQ(c->getSize(), 2);
    EXPECT_EQ(c->getIntAt(3, 0), 10);
    EXPECT_EQ(c->getIntAt(3, 1), 13);
}

TEST(PatchesBase, ToggleSelectionCountsVisiblePatches) {
    auto c = withPatches(3);
    c->setHiddenAt(1, true);
    c->setSelectedAt(0, true);
    c->setSelectedAt(1, true);
    // Without the absolute flag the index counts visible patches only. Hidden row 1 is skipped, so
    // index 1 names row 2, and the earlier selection is cleared.
    c->toggleSelection(1, false, false);
    EXPECT_FALSE(c->isSelectedAt(0));
    EXPECT_FALSE(c->isSelectedAt(1));
    EXPECT_TRUE(c->isSelectedAt(2));
    c->toggleSelection(2, false, false);  // only two visible patches: nothing
    EXPECT_TRUE(c->isSelectedAt(2));
    c->toggleSelection(1, true, true);  // absolute: the hidden patch itself, others kept
    EXPECT_TRUE(c->isSelectedAt(1));
    EXPECT_TRUE(c->isSelectedAt(2));
}

TEST(PatchesBase, ShowAndHide) {
    auto c = withPatches(3);
    c->setSelectedAt(0, true);
    c->setSelectedAt(2, true);
    // Rows 0 and 2 are hidden. Their selected flags stay set, but getNumSelected counts none of
    // them.
    EXPECT_TRUE(c->hideSelected());
    EXPECT_EQ(c->getNumHidden(), 2);
    EXPECT_TRUE(c->isSelectedAt(0));
    EXPECT_EQ(c->getNumSelected(), 0);
    // Unhiding a row clears its selected flag; row 1, which is not hidden, cannot be unhidden.
    EXPECT_TRUE(c->unhidePatch(0));
    EXPECT_FALSE(c->isSelectedAt(0));
    EXPECT_FALSE(c->unhidePatch(1));
    EXPECT_TRUE(c->showHidden());
    EXPECT_EQ(c->getNumHidden(), 0);
    // showHidden returns false when nothing is hidden.
    EXPECT_FALSE(c->showHidden());
}

TEST(PatchesBase, CopyPatchSharesPatchAndCopiesRow) {
    auto other = withPatches(3);
    other->setIntAt(3, 2, 42);
    other->setHiddenAt(2, true);
    auto c = withPatches(1);
    PatchBase* shared = other->getAt(2);
    const int refs = shared->getRefCount();
    // Row 0 now holds the other collection's patch itself, with one more reference. The whole row
    // of row 2 is copied with it, set-id value and hidden flag included.
    c->copyPatchesFromAt(0, other.get(), 2);
    EXPECT_EQ(c->getAt(0), shared);
    EXPECT_EQ(shared->getRefCount(), refs + 1);
    EXPECT_EQ(c->getIntAt(3, 0), 42);
    EXPECT_TRUE(c->isHiddenAt(0));
}

// Regression: addPatch took a patch the collection already held, so two rows stood for one patch.
TEST(PatchesBase, AddPatchRefusesAPatchItAlreadyHolds) {
    auto c = withPatches(2);
    PatchBase* first = c->getAt(0);
    c->setChanged(false);
    EXPECT_FALSE(c->addPatch(first));
    EXPECT_FALSE(c->addHiddenPatch(first));
    EXPECT_EQ(c->getSize(), 2);
    EXPECT_EQ(c->getAttributes()->column(0)->size(), 2);
    EXPECT_FALSE(c->isHiddenAt(0));
    EXPECT_FALSE(c->isChanged());
    EXPECT_TRUE(c->addPatch(new StubPatch));
    EXPECT_EQ(c->getSize(), 3);
}

TEST(PatchesBase, InfoLabelsAndCounts) {
    auto c = withPatches(2);
    c->setHiddenAt(1, true);
    StringVector list{"Name"};  // rows already there stay in front
    c->findInfo(list, true);
    ASSERT_EQ(list.size(), 5u);
    list.erase(list.begin());
    EXPECT_STREQ(list[0], "Number of visible patches");
    EXPECT_STREQ(list[1], "Number of histogram filtered patches");
    EXPECT_STREQ(list[2], "Number of stereonet filtered patches");
    EXPECT_STREQ(list[3], "Number of manually hidden patches");
    list.clear();
    // Values follow the labels' order; one visible patch and one manually hidden patch.
    c->findInfo(list, false);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_STREQ(list[0], "1");
    EXPECT_STREQ(list[3], "1");
}

TEST(PatchesBase, WithoutTableColumnsReadAsEmpty) {
    auto c = withPatches(2);
    // Without a table, reads give unknown, false or undefined, and the write to column 3 is
    // ignored. Patches can still be added.
    EXPECT_TRUE(c->removeAllAttributes());
    EXPECT_EQ(c->getNoAttr(), 0);
    EXPECT_EQ(c->getAttrTypeAt(0), str::UNKNOWN);
    EXPECT_FALSE(c->isHiddenAt(0));
    EXPECT_EQ(c->getAt(3, 0), UNDEF_DOUBLE);
    c->setIntAt(3, 0, 5);
    EXPECT_TRUE(c->addPatch(new StubPatch));
    EXPECT_EQ(c->getSize(), 3);
}

TEST(PatchesBase, BuiltInAttributesInDegrees) {
    auto c = makeTestPatches();
    // 0.8727 radians is about 50.003 degrees. So -2 reads near 50 as a double and exactly 50 as an
    // integer, but not as a boolean or string. -3 reads the stub's default size 1.0, and row 3
    // lies past the end.
    addStub(*c, 0.8727);
    EXPECT_NEAR(c->getAt(-2, 0), 50.0, 1e-2);
    EXPECT_EQ(c->getAt(-3, 0), 1.0);
    EXPECT_EQ(c->getIntAt(-2, 0), 50);
    EXPECT_FALSE(c->getBoolAt(-2, 0));
    EXPECT_STREQ(c->getStringAt(-2, 0), "Undefined");
    EXPECT_EQ(c->getAt(-2, 3), UNDEF_DOUBLE);
}

TEST(PatchesBase, RebuildDropsEmptyPatchesUnderTheProtocol) {
    auto c = withPatches(3);
    static_cast<StubPatch*>(c->getAt(1))->empty = true;
    c->setIntAt(3, 2, 9);
    c->rebuild();  // not marked for rebuild: nothing
    EXPECT_EQ(c->getSize(), 3);
    c->setRebuildFlag();
    c->rebuild();  // not changed: nothing
    EXPECT_EQ(c->getSize(), 3);
    c->setChanged();
    // With both the rebuild flag and a change, the empty patch in row 1 is dropped. Row 2's set-id
    // 9 moves up to row 1, and the change flag is cleared.
    c->rebuild();
    ASSERT_EQ(c->getSize(), 2);
    EXPECT_EQ(c->getIntAt(3, 1), 9);
    EXPECT_FALSE(c->isChanged());
}

// ---- filters ----

TEST(PatchesBase, PropertyAndAngleFilters) {
    auto c = makeTestPatches();
    // 0.2 and 0.3 radians are about 11.5 and 17.2 degrees, outside the [40, 60] degree window used
    // below.
    addStub(*c, 0.8727);  // 50 degrees
    addStub(*c, 0.2);
    addStub(*c, 0.3);
    c->setChanged(false);
    // setPropertyFilter only stores the ranges; setFilterRanges below also re-evaluates the rows.
    c->setPropertyFilter(-2, {Window1(40.0, 60.0)});
    EXPECT_EQ(c->getNumHistogramFiltered(), 0);  // no recomputation
    EXPECT_EQ(c->isVisiblePatch(0), 0);
    c->setFilterRanges(-2, {Window1(40.0, 60.0)});
    // Patch 0, at 50 degrees inside [40, 60], is the one marked.
    EXPECT_TRUE(c->isHistogramFilteredAt(0));
    EXPECT_EQ(c->isVisiblePatch(1), 2);
    c->setHiddenAt(1, true);
    // The window spans azimuth 0 to 6.3 and dip 0 to 1.6 radians, so it covers every patch.
    c->setAngleFilter({Window2(Vertex2(0.0, 0.0), Vertex2(6.3, 1.6))});
    EXPECT_TRUE(c->isHistogramFilteredAt(0));
    EXPECT_FALSE(c->isPolarPlotFilteredAt(0));  // caught by both: histogram only
    EXPECT_EQ(c->isVisiblePatch(1), 1);
    EXPECT_TRUE(c->isPolarPlotFilteredAt(1));
    EXPECT_TRUE(c->isPolarPlotFilteredAt(2));
    EXPECT_TRUE(c->isHiddenAt(1));  // never touched by the filters
    EXPECT_EQ(c->getFilterRanges(-2)->size(), 1u);
    EXPECT_EQ(c->getFilterRanges(-1), nullptr);
}

TEST(PatchesBase, NullEntryIsInvisibleAndClearsFlags) {
    auto c = withPatches(2);
    // The flags are set before the patch is removed, to show that updateVisible clears them for a
    // null entry.
    c->setHistogramFilteredAt(1, true);
    c->setPolarPlotFilteredAt(1, true);
    c->setAt(1, nullptr);
    // -1 is the answer for a null entry.
    EXPECT_EQ(c->isVisiblePatch(1), -1);
    c->updateVisible();
    EXPECT_FALSE(c->isHistogramFilteredAt(1));
    EXPECT_FALSE(c->isPolarPlotFilteredAt(1));
    EXPECT_FALSE(c->isSelectedAt(1));
    EXPECT_FALSE(c->setSelectedAt(1, true));
}

// ---- statistics ----

TEST(PatchesBase, FindMaxAndMinReportTheHighestPatchAmongEquals) {
    auto c = withPatches(3);
    const int col = c->addAttribute(str::DOUBLE);
    c->setAt(col, 0, 3.0);
    c->setAt(col, 1, 7.0);
    c->setAt(col, 2, 7.0);
    double v = 0.0;
    int at = -1;
    EXPECT_TRUE(c->findMax(col, v, &at));
    EXPECT_EQ(v, 7.0);
    // Rows 1 and 2 tie at 7.0, and the higher row, 2, is reported.
    EXPECT_EQ(at, 2);
    c->setAt(col, 0, 5.0);
    c->setAt(col, 1, 5.0);
    // The undefined value is skipped, leaving a 5.0 tie between rows 0 and 1, so row 1 is
    // reported.
    c->setAt(col, 2, UNDEF_DOUBLE);
    EXPECT_TRUE(c->findMin(col, v, &at));
    EXPECT_EQ(v, 5.0);
    EXPECT_EQ(at, 1);
    // With NaN, undefined and undefined, no value is defined: findMax fails and sets at to
    // UNDEF_INT.
    c->setAt(col, 0, NAN);
    c->setAt(col, 1, UNDEF_DOUBLE);
    EXPECT_FALSE(c->findMax(col, v, &at));
    EXPECT_EQ(at, UNDEF_INT);
}

TEST(PatchesBase, FindLimitMask) {
    auto c = withPatches(3);
    const int col = c->addAttribute(str::DOUBLE);
    for (int i = 0; i < 3; ++i) c->setAt(col, i, 10.0 * (i + 1));
    Window1 w;
    // An empty mask means every row: values 10, 20 and 30 give [10, 30].
    EXPECT_TRUE(c->findLimitAt(col, w, {}));
    EXPECT_EQ(w.lo, 10.0);
    EXPECT_EQ(w.hi, 30.0);
    // Only row 1 is in the mask, so both ends are 20.
    EXPECT_TRUE(c->findLimitAt(col, w, {false, true, false}));
    EXPECT_EQ(w.lo, 20.0);
    EXPECT_EQ(w.hi, 20.0);
    w = Window1(1.0, 2.0);
    EXPECT_FALSE(c->findLimitAt(col, w, {true}));  // short mask
    // A refused call leaves w as it was.
    EXPECT_EQ(w.lo, 1.0);
}

TEST(PatchesBase, AttrFilterLimit) {
    auto c = makeTestPatches();
    // With no patches and no filter column the limit is undefined.
    EXPECT_FALSE(isDef(c->getAttrFilterLimit().lo));
    addStub(*c, 0.1);
    addStub(*c, 0.5);
    c->setAttrFilter(-2);
    const Window1 w = c->getAttrFilterLimit();
    // For the dip column -2, the limit runs in degrees from the smallest to the largest dip.
    EXPECT_NEAR(w.lo, Angle::radToDeg(0.1), 1e-9);
    EXPECT_NEAR(w.hi, Angle::radToDeg(0.5), 1e-9);
    const int col = c->addAttribute(str::DOUBLE);
    c->setAt(col, 0, 4.0);
    c->setAt(col, 1, UNDEF_DOUBLE);
    c->setAttrFilter(col);
    // The undefined value in row 1 keeps the upper end from being 4.0.
    EXPECT_EQ(c->getAttrFilterLimit().hi, 3.4028234663852886e38);
}

TEST(PatchesBase, SortByTextIsStableAndCaseBlind) {
    auto c = withPatches(3);
    const int col = c->addAttribute(str::STRING);
    c->setStringAt(col, 0, "b");
    c->setStringAt(col, 1, "A");
    c->setStringAt(col, 2, "a");
    IntVector order{0, 1, 2};
    c->sortByAttribute(col, true, &order);
    // Comparison ignores case and keeps ties in row order: A (row 1) before a (row 2), then b.
    EXPECT_EQ(order, (IntVector{1, 2, 0}));
    EXPECT_TRUE(c->isChanged());
    order = {0, 1, 2};
    c->sortByAttribute(col, false, &order);
    // Descending is the exact reverse of ascending, so the tie comes out as row 2 before row 1.
    EXPECT_EQ(order, (IntVector{0, 2, 1}));

    auto one = withPatches(1);
    IntVector single{5, 3};
    one->sortByAttribute(3, true, &single);
    // With a single patch nothing is sorted. The order vector, even with stale values, comes back
    // untouched, and no change is flagged.
    EXPECT_EQ(single, (IntVector{5, 3}));
    EXPECT_FALSE(one->isChanged());
}

TEST(PatchesBase, LimitsWidenOverPatches) {
    auto c = makeTestPatches();
    addStub(*c)->limits = Window3(Vertex3(0, 0, 0), Vertex3(1, 1, 1));
    addStub(*c)->limits = Window3(Vertex3(-1, 2, UNDEF_DOUBLE), Vertex3(0.5, 3, UNDEF_DOUBLE));
    addStub(*c);  // undefined limits do not count
    const Window3 w = c->getLimit();
    // Each coordinate widens on its own. Patch 1's undefined z is ignored, so z comes from patch 0
    // alone, and the third patch's undefined limits add nothing.
    EXPECT_EQ(w.lo, Vertex3(-1, 0, 0));
    EXPECT_EQ(w.hi, Vertex3(1, 3, 1));
    // Without a filter column the limit is undefined.
    EXPECT_EQ(c->getLimitByValueFilterAt(UNDEF_INT, 0.0).lo, Vertex3::undef());
    const Window3 f = c->getLimitByValueFilterAt(3, 0.0);
    EXPECT_EQ(f.lo.x, -1.0);
}

TEST(PatchesBase, CutDropsPatchesLeftEmpty) {
    auto c = makeTestPatches();
    addStub(*c)->limits = Window3(Vertex3(0, 0, 0), Vertex3(1, 1, 1));
    addStub(*c)->limits = Window3(Vertex3(0, 0, 0), Vertex3(1, 1, 10));
    c->setChanged(false);
    // Only the second patch reaches above 5, so it is emptied and dropped while the first stays.
    EXPECT_TRUE(c->cut(5.0, UNDEF_DOUBLE, nullptr, nullptr));
    EXPECT_EQ(c->getSize(), 1);
    // A second cut finds nothing above 5 and reports no change.
    EXPECT_FALSE(c->cut(5.0, UNDEF_DOUBLE, nullptr, nullptr));
}

TEST(PatchesBase, RangeAttributeHistogramStepsThroughTheRange) {
    auto c = makeTestPatches();
    addStub(*c)->range = Window1(10.0, 40.0);
    c->setAttrFilter(-4);
    HistogramDesc desc;
    // Five bins of width 10 over [0, 50].
    ASSERT_TRUE(desc.initContinuous(0.0, 50.0, 5, false));
    EXPECT_TRUE(c->findHistogram(desc));
    // The range [10, 40] is walked in steps of the bin width, at 10, 20, 30 and 40. That gives one
    // count in each of bins 1 to 4 and none in bin 0.
    EXPECT_EQ(desc.getBins(0), (std::vector<double>{0, 1, 1, 1, 1}));

    // A narrow width over a wide range only walks the steps inside the histogram's limits.
    static_cast<StubPatch*>(c->getAt(0))->range = Window1(0.0, 1e15);
    HistogramDesc narrow;
    ASSERT_TRUE(narrow.initContinuous(0.0, 5.0, 5, false));
    c->addPatchToHistogram(0, narrow);
    // Width 1 over [0, 5]: steps 0 to 5 fall inside, and step 5 shares the last bin with step 4,
    // giving 2 there.
    EXPECT_EQ(narrow.getBins(0), (std::vector<double>{1, 1, 1, 1, 2}));
    static_cast<StubPatch*>(c->getAt(0))->range = Window1(-1e12, 1e12);  // steps beyond double precision
    c->addPatchToHistogram(0, narrow);

    HistogramDesc none;  // bin width 0: nothing, and no endless loop
    c->addPatchToHistogram(0, none);
    // An empty collection gives no histogram.
    EXPECT_FALSE(makeTestPatches()->findHistogram(desc));
}

TEST(PatchesBase, StatDescNeedsNumericTypeAndFullMask) {
    auto c = withPatches(2);
    const int text = c->addAttribute(str::STRING);
    StatDesc desc;
    // A text column is refused, and so is a mask shorter than the rows.
    EXPECT_FALSE(c->findStatDescAt(text, {true, true}, desc));
    EXPECT_FALSE(c->findStatDescAt(3, {true}, desc));
    EXPECT_TRUE(c->findStatDescAt(3, {true, true}, desc));
    // Integer column 3 gives a discrete description.
    EXPECT_TRUE(desc.isDiscrete());
}

TEST(PatchesBase, CreatePointsOfVisiblePatches) {
    auto c = withPatches(2);
    auto points = c->createPoints(false);
    ASSERT_TRUE(points);
    c->setAt(1, nullptr);
    EXPECT_FALSE(c->createPoints(false));
    c->setHiddenAt(1, true);
    EXPECT_TRUE(c->createPoints(true));
}

TEST(PatchesBase, SortByTimeAndLabels) {
    auto c = withPatches(3);
    const int col = c->addAttribute(str::TIME);
    EXPECT_EQ(c->getAttrTypeAt(col), str::TIME);
    for (int i = 0; i < 3; ++i) c->setTimeAt(col, i, TimeSpec(std::array<int64_t, 3>{30, 10, 20}[i]));
    c->setTimeAt(-1, 0, TimeSpec(99));  // built-in attributes hold no time
    EXPECT_EQ(c->getTimeAt(col, 0), TimeSpec(30));
    EXPECT_EQ(c->getTimeAt(-1, 0), TimeSpec());
    IntVector order{0, 1, 2};
    c->sortByAttribute(col, true, &order);
    // Times 10, 20 and 30 are rows 1, 2 and 0. The incoming order's contents do not matter, as the
    // descending call that reuses it shows.
    EXPECT_EQ(order, (IntVector{1, 2, 0}));
    c->sortByAttribute(col, false, &order);
    EXPECT_EQ(order, (IntVector{0, 2, 1}));

    // TimeSpec(10) is labelled as ten seconds after the epoch.
    EXPECT_STREQ(c->getLabelAt(col, 1, 0, false), "1970-01-01 00:00:10");
    static_cast<StubPatch*>(c->getAt(0))->dip = Angle::degToRad(30.0);
    // The dip column -2 labels the angle in degrees.
    EXPECT_STREQ(c->getLabelAt(-2, 0, 1, false), "30.0");
    EXPECT_STREQ(c->getLabelAt(-4, 0, 1, true), "");  // a range attribute has no single value
    EXPECT_STREQ(c->getLabelAt(-4, 0, 1, false), str::undef());
    c->removeAllAttributes();
    // Without a table, a former column's label reads as undefined.
    EXPECT_STREQ(c->getLabelAt(0, 0, 1, false), str::undef());
}

TEST(PatchesBase, HistogramOfAnAttributeFindsMissingLimits) {
    auto c = withPatches(4);
    const int col = c->addAttribute(str::DOUBLE);
    const double values[] = {1.0, 3.0, UNDEF_DOUBLE, 5.0};
    for (int i = 0; i < 4; ++i) c->setAt(col, i, values[i]);
    const std::vector<bool> all(4, true);

    HistogramDesc desc;
    // Undefined ends ask findHistogramAt to take them from the data.
    desc.prepare(UNDEF_DOUBLE, UNDEF_DOUBLE, 2, false);
    ASSERT_TRUE(c->findHistogramAt(col, desc, all));
    EXPECT_EQ(desc.getMin(), 1.0);
    EXPECT_EQ(desc.getMax(), 5.0);
    // Values 1, 3 and 5, with the undefined one skipped, give two bins over [1, 5]: 1 in the
    // first, 3 and 5 in the second.
    EXPECT_EQ(desc.getBins(0), (std::vector<double>{1, 2}));

    desc.prepare(2.0, UNDEF_DOUBLE, 3, false);  // a given end stays; masked patches stay out
    ASSERT_TRUE(c->findHistogramAt(col, desc, {false, true, true, true}));
    // The lower end stays at 2 with three bins up to 5, and row 0 is masked out. 3 falls in the
    // second bin and 5 in the third.
    EXPECT_EQ(desc.getBins(0), (std::vector<double>{0, 1, 1}));

    // Integers and booleans are discrete: one bin per code, [0, 1] for booleans.
    for (int i = 0; i < 4; ++i) c->setIntAt(3, i, std::array<int, 4>{2, 4, 4, UNDEF_INT}[i]);
    desc.prepare(UNDEF_DOUBLE, UNDEF_DOUBLE, 0, false);
    ASSERT_TRUE(c->findHistogramAt(3, desc, all));
    EXPECT_TRUE(desc.isDiscrete());
    // Codes 2, 4 and 4, with the undefined one skipped, give bins for 2, 3 and 4 with counts 1, 0
    // and 2.
    EXPECT_EQ(desc.getBins(0), (std::vector<double>{1, 0, 2}));
    c->setHiddenAt(1, true);
    desc.prepare(UNDEF_DOUBLE, UNDEF_DOUBLE, 0, false);
    ASSERT_TRUE(c->findHistogramAt(2, desc, all));
    // Column 2 holds the hidden flag: three rows are false and row 1 is true.
    EXPECT_EQ(desc.getBins(0), (std::vector<double>{3, 1}));
}

TEST(PatchesBase, HistogramOfAnAttributeRefusals) {
    auto c = withPatches(2);
    const int text = c->addAttribute(str::STRING);
    const int values = c->addAttribute(str::DOUBLE);
    c->setAt(values, 0, UNDEF_DOUBLE);
    c->setAt(values, 1, UNDEF_DOUBLE);
    HistogramDesc desc;
    desc.prepare(UNDEF_DOUBLE, UNDEF_DOUBLE, 2, false);
    EXPECT_FALSE(c->findHistogramAt(text, desc, {true, true}));
    EXPECT_FALSE(c->findHistogramAt(3, desc, {true}));             // short mask
    EXPECT_FALSE(c->findHistogramAt(values, desc, {true, true}));  // no defined value
    EXPECT_TRUE(desc.needMinOrMax());
    desc.prepare(0.0, 1.0, 0, false);  // the layout cannot be built
    EXPECT_FALSE(c->findHistogramAt(values, desc, {true, true}));
}

TEST(PatchesBase, PlaneIntersectionsOfVisibleOrHiddenPatches) {
    auto c = makeTestPatches();
    // The boxes are one unit wide, far from the origin, and differ only in z. The horizontal plane
    // at z 5 crosses those that span it.
    const auto box = [](double z0, double z1) { return Window3(Vertex3(1e6, 2e6, z0), Vertex3(1e6 + 1, 2e6 + 1, z1)); };
    addStub(*c)->limits = box(0, 10);   // visible, crossed
    addStub(*c)->limits = box(1, 10);   // hidden, crossed
    addStub(*c)->limits = box(20, 30);  // visible, box away from the plane
    addStub(*c)->limits = box(2, 10);   // histogram-filtered, crossed
    c->setHiddenAt(1, true);
    c->setHistogramFilteredAt(3, true);
    const Plane3 plane(Vertex3(0, 0, 5), Vertex3(0, 0, 1));

    shared::Ptr<Polygons3> polygons = Polygons3::create();
    polygons->add(Polygon3::create());
    // true replaces the polygons already there: the pre-filled one is gone and only row 0's lower
    // corner at z 0 remains. Hidden row 1, row 2 away from the plane and filtered row 3 are left
    // out.
    EXPECT_TRUE(c->findIntersection(plane, polygons.get(), true));
    ASSERT_EQ(polygons->getSize(), 1);
    EXPECT_EQ(polygons->getAt(0)->getAt(0).z, 0.0);
    // false appends: hidden row 1 adds its polygon at z 1.
    EXPECT_TRUE(c->findHiddenIntersection(plane, polygons.get(), false));
    ASSERT_EQ(polygons->getSize(), 2);
    EXPECT_EQ(polygons->getAt(1)->getAt(0).z, 1.0);
    // No box reaches z 50. With true the list is still cleared, so it ends empty.
    EXPECT_FALSE(c->findIntersection(Plane3(Vertex3(0, 0, 50), Vertex3(0, 0, 1)), polygons.get(), true));
    EXPECT_EQ(polygons->getSize(), 0);
    // A null polygons list fails.
    EXPECT_FALSE(c->findIntersection(plane, nullptr, true));
    c->setAt(0, nullptr);  // a null entry is skipped
    EXPECT_FALSE(c->findIntersection(plane, polygons.get(), true));
}

}  // namespace
