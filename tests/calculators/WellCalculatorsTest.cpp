// Well index and well regions on rows of unit cells crossed by vertical wells.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "celloria/calculators/MakePropertyAlg_ValueWellIndex.h"
#include "celloria/calculators/MakePropertyAlg_ValueWellRegion.h"
#include "host/base/DataLocator.h"
#include "host/simgrid/ISimDomain.h"
#include "host/util/RecordingSink.h"
#include "host/wells/WellTrace3.h"
#include "tests/calculators/CalculatorTestSupport.h"
#include "tests/fixtures/GridFixtures.h"

namespace {

// Minimal simulation domain for the calculators. It reports the counts it was given as the grid's
// cell counts and calls every cell active, so no cell is left out for being inactive.
class WellTestDomain : public Qmk::Trov::SimGrid::ISimDomain {
public:
    explicit WellTestDomain(Index3 counts) : counts_(counts) {}
    Index3 getCellCounts() const override { return counts_; }
    bool isCellActive(int) const override { return true; }

private:
    Index3 counts_;
};

// Host object that every trace of the project is attached to; it answers visible for each of them.
class WellShown : public WellTrace3::HostObject {
public:
    bool isVisible() const override { return true; }
};

// The project's wells, installed as the project locator for the test's lifetime.
class WellProject : public DataLocator {
public:
    // The constructor installs this object as the project's data locator and the destructor sets
    // the locator back to null, so a WellProject must outlive every calculator run that looks
    // wells up through the locator.
    WellProject() { setProjectDataLocator(this); }
    ~WellProject() override { setProjectDataLocator(nullptr); }
    // An unknown tag answers nullptr; the well index test relies on this with UniqueTag(0, 99), a
    // tag no well was given.
    Shared* find(const UniqueTag& tag) const override {
        auto it = traces_.find(tag);
        return it == traces_.end() ? nullptr : it->second.get();
    }
    // A vertical well through the centre of column (i, j) of a unit grid whose layers lie below z = 0.
    UniqueTag addVerticalWell(int i, int j, int layers) {
        // Tags are (0, 1), (0, 2), ... by insertion count, so each added well gets a fresh tag
        // even when it repeats an earlier column.
        const UniqueTag tag(0, uint64_t(traces_.size() + 1));
        shared::Ptr<WellTrace3> trace = WellTrace3::create();
        // The trace starts at z = 1, above the grid top at 0, and ends one unit below the bottom
        // layer. For layers = 1 it runs from z = 1 to z = -2, and the second station's depth of
        // layers + 2 = 3 equals that straight length.
        trace->addStation(Vertex3(i + 0.5, j + 0.5, 1.0), 0.0);
        trace->addStation(Vertex3(i + 0.5, j + 0.5, -layers - 1.0), layers + 2.0);
        trace->setHostObject(&shown_);
        traces_[tag] = trace;
        return tag;
    }

private:
    WellShown shown_;
    std::map<UniqueTag, shared::Ptr<WellTrace3>> traces_;
};

// Box grid of n cells of size 1 anchored at the origin, the geometry addVerticalWell assumes when
// it places a well at the centre of column (i, j).
shared::Ptr<PillarGrid2> unitCells(const Index3& n) {
    return fixtures::makeBoxGrid(n, Vertex3(1, 1, 1), Vertex3(0, 0, 0));
}

// Reads layer 0 only; every grid in these tests has a single layer.
float valueAt(const Property& p, int i, int j = 0) { return p.getAtCell(Index3(i, j, 0)); }

TEST(WellIndex, LaterWellWinsAndAWellWithoutTraceTakesNoPosition) {
    ms::RecordingSink sink;
    ms::ScopedSink installed(sink);
    WellProject project;
    auto grid = unitCells(Index3(5, 1, 1));
    const UniqueTag a = project.addVerticalWell(1, 0, 1);
    const UniqueTag b = project.addVerticalWell(3, 0, 1);
    const UniqueTag c = project.addVerticalWell(1, 0, 1);
    auto settings = MakePropertyStyle::create();
    settings->setWellTags({a, UniqueTag(0, 99), b, c});
    auto property = calctest::floatProperty(*grid, 5.0f);
    WellTestDomain domain(grid->getCell3Size());
    MakePropertyAlg_ValueWellIndex alg(*grid, domain);
    ASSERT_TRUE(calctest::run(alg, settings.get(), property.get()));
    // The value is the 0-based position among the listed wells that have a trace: a = 0, b = 1, c
    // = 2, and the missing tag takes no position. Column 1 holds a and then c and ends as 2, so
    // the later well overwrites. Columns without a well become UNDEF_FLOAT although the property
    // started at 5.
    EXPECT_EQ(calctest::valuesOf(*property), (std::vector<float>{UNDEF_FLOAT, 2.0f, UNDEF_FLOAT, 1.0f, UNDEF_FLOAT}));
    EXPECT_EQ(sink.texts("progressText"), (std::vector<std::string>{"Making Well Index..."}));
    EXPECT_TRUE(sink.isBalanced());

    auto untouched = calctest::floatProperty(*grid, 5.0f);
    // Without settings the run fails and every value stays at its starting 5, so a failed run
    // writes nothing.
    EXPECT_FALSE(calctest::run(alg, nullptr, untouched.get()));
    EXPECT_EQ(calctest::valuesOf(*untouched), std::vector<float>(5, 5.0f));
}

// A row of 16 unit cells (or the given grid) with vertical wells and a region distance.
struct WellRegionRun {
    WellProject project;
    // grid is declared before property, so it is built first and the constructor can make property
    // from *grid; reordering these members would read an unbuilt grid.
    shared::Ptr<PillarGrid2> grid;
    shared::Ptr<MakePropertyStyle> settings = MakePropertyStyle::create();
    shared::Ptr<FloatProperty> property;
    // Collected by addWell and handed to the settings only in run.
    std::vector<MakePropertyStyle::WellNameTraceData> wells;

    // The property starts at 5 everywhere, so the tests can see that a run rewrites every cell,
    // including those it leaves undefined.
    WellRegionRun(const Index3& cells, unsigned distance)
        : grid(unitCells(cells)), property(calctest::floatProperty(*grid, 5.0f)) {
        settings->regionDistance.set(distance);
    }
    void addWell(int i, int j) { wells.push_back({project.addVerticalWell(i, j, 1), UniqueTag(), {}, false}); }
    // Each call builds a fresh domain and algorithm from the current grid and passes the wells
    // collected so far.
    bool run() {
        settings->setWellNameTraces(wells);
        WellTestDomain domain(grid->getCell3Size());
        MakePropertyAlg_ValueWellRegion alg(*grid, domain);
        return calctest::run(alg, settings.get(), property.get());
    }
};

TEST(WellRegion, WellsFarApartGiveTwoRegionsAndTheCellsAtTheDistanceStayUndefined) {
    WellRegionRun run(Index3(16, 1, 1), 4);
    run.addWell(2, 0);
    run.addWell(12, 0);
    ASSERT_TRUE(run.run());
    for (int i = 0; i < 16; ++i) {
        // Well centres sit at 2.5 and 12.5 and cell centres at i + 0.5, so cell i lies |i - 2|
        // from well 1. A cell counts only when strictly nearer than 4, which gives cells 0 to 5
        // for well 1 and 9 to 15 for well 2. Cell 6, at exactly 4, and cells 7 and 8 stay
        // undefined.
        const float expected = i <= 5 ? 1.0f : i >= 9 ? 2.0f : UNDEF_FLOAT;
        EXPECT_EQ(valueAt(*run.property, i), expected) << i;
    }
}

TEST(WellRegion, OverlappingZonesMergeIntoTheFirstNumberOrAreCutAtTheNearerWell) {
    for (bool truncate : {false, true}) {
        WellRegionRun run(Index3(16, 1, 1), 4);
        run.settings->overlapTruncate(truncate);
        run.addWell(2, 0);
        run.addWell(7, 0);
        ASSERT_TRUE(run.run());
        for (int i = 0; i < 16; ++i) {
            // With wells at 2 and 7 the zones are cells 0 to 5 and 4 to 10, overlapping in 4 and
            // 5. Merging gives the whole union the first number. Truncating hands each shared cell
            // to the nearer well: cell 4 (2 from well 1, 3 from well 2) stays 1 and cell 5 (3
            // against 2) becomes 2.
            float expected = i <= 10 ? 1.0f : UNDEF_FLOAT;
            if (truncate && i >= 5 && i <= 10) expected = 2.0f;
            EXPECT_EQ(valueAt(*run.property, i), expected) << i << (truncate ? " truncated" : " merged");
        }
    }
}

TEST(WellRegion, ChainOfMergesThreeToTwoToOneEndsAsOne) {
    // Walked row by row: well 3 alone fills the first rows, its zone meets well 2's first in row 2 where well 2
    // is nearer (3 -> 2), and well 2's zone meets well 1's in row 10 where well 1 is nearer (2 -> 1). Cells
    // written 3 and 2 before those merges end as 1 in the merging pass.
    WellRegionRun run(Index3(32, 32, 1), 11);
    // Merging rather than truncating is what lets the numbers chain down to 1.
    run.settings->overlapTruncate(false);
    run.addWell(0, 20);   // number 1
    run.addWell(10, 12);  // number 2
    run.addWell(20, 0);   // number 3
    ASSERT_TRUE(run.run());
    int reached = 0;
    for (float v : calctest::valuesOf(*run.property)) {
        if (v == UNDEF_FLOAT) continue;
        EXPECT_EQ(v, 1.0f);
        ++reached;
    }
    EXPECT_EQ(reached, 593);  // the cells within 11 of a well centre
}

TEST(WellRegion, ReportsItsPassesAndACancelInEachPassFails) {
    const std::vector<std::string> passes = {"Analyzing Wells...", "Creating Well region property...",
                                             "Merging regions...", "Create Well region property...Done"};
    std::vector<int> passStart;  // progress reports before each pass's text
    {
        ms::RecordingSink sink;
        ms::ScopedSink installed(sink);
        WellRegionRun run(Index3(16, 1, 1), 4);
        run.settings->overlapTruncate(false);
        run.addWell(2, 0);
        run.addWell(7, 0);
        ASSERT_TRUE(run.run());
        EXPECT_EQ(sink.texts("progressText"), passes);
        int reports = 0;
        for (const auto& e : sink.events()) {
            if (e.kind == "progressText") passStart.push_back(reports);
            // Counts every report the sink sees, so passStart[p] is the number of reports made
            // before pass p's text appears.
            if (e.kind == "progress" || e.kind == "progressText" || e.kind == "progressWorking") ++reports;
        }
    }
    ASSERT_EQ(passStart.size(), 4u);
    for (size_t pass = 0; pass < 3; ++pass) {
        ms::RecordingSink sink;
        ms::ScopedSink installed(sink);
        // Cancels on the first report after pass p's text, so the run stops inside that pass. Only
        // the first three passes are tried; the fourth text is the closing one.
        sink.cancelAfter(passStart[pass] + 1);
        WellRegionRun run(Index3(16, 1, 1), 4);
        run.settings->overlapTruncate(false);
        run.addWell(2, 0);
        run.addWell(7, 0);
        EXPECT_FALSE(run.run()) << passes[pass];
        const std::vector<std::string> texts = sink.texts("progressText");
        // A cancelled run fails, shows the texts of the passes up to and including the cancelled
        // one, and still leaves the sink balanced.
        EXPECT_EQ(texts.size(), pass + 1) << passes[pass];
        EXPECT_TRUE(sink.isBalanced());
    }
}

}  // namespace
