/*
 * Tests the zone building of MakeZonesAlg on small box grids with flat horizons, where a larger
 * value lies nearer the top edge T (horizon 0) and the last horizon is the base edge B. ZbSetup
 * creates a grid, a list of zone styles parsed from short codes, and an algorithm with both edges
 * fixed. A ZbRecorder, once constructed, is the message sink and wraps the zone building hooks
 * with logging lambdas, so tests compare host calls, warnings and progress as text in call order.
 * MakeZonesAlgTestAccess lets tests run the private building, correction, truncation and minimum
 * thickness steps one at a time. A recorder must be created before the call it observes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "celloria/calculators/MakeZonesAlg.h"
#include "host/pillargrid/HorizonSequence.h"
#include "host/pillargrid/MakeZoneStyle.h"
#include "host/grid2d/WellAdjustInfo.h"
#include "host/pillargrid/ZoneBuildingHooks.h"
#include "host/shapes/Points3.h"
#include "host/shapes/Surface.h"
#include "host/util/Messages.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/fixtures/GridFixtures.h"

// Reaches the private members of the zone building that the tests drive one by one.
struct MakeZonesAlgTestAccess {
    static bool canCorrect(const MakeZonesAlg& alg) { return alg.canCorrect(); }
    static void makeHorizons(MakeZonesAlg& alg) { alg.makeHorizons(); }
    static void volumeCorrectHorizons(MakeZonesAlg& alg) { alg.volumeCorrectHorizons(); }
    static void truncateSlaveByMaster(MakeZonesAlg& alg, int slave, int master) {
        alg.truncateSlaveByMaster(slave, master);
    }
    static void forceInsideIntervalAfterCorrection(MakeZonesAlg& alg) { alg.forceInsideIntervalAfterCorrection(); }
    // The iterator covers the zone with its edges included. The trailing arguments match the ones
    // the iteration tests pass.
    static void truncateAgainstEachOther(MakeZonesAlg& alg, int h, int previous, bool adjusted) {
        const HorizonIndexItr itr(alg, true, 0, false);
        alg.truncateAgainstEachOther(h, previous, adjusted, itr, true);
    }
    static bool forceMinThickness(MakeZonesAlg& alg) { return alg.forceMinThickness(); }
    // Normals, thickness direction and lift come from the algorithm's current style values, so a
    // test sets them through settings() before it calls this.
    static bool calculateHorizonAt(MakeZonesAlg& alg, int h, int prev, double value) {
        const MakeZonesStyle::Values& v = alg.getMakeZonesStyle()->getValues();
        return alg.calculateHorizonAt(h, prev, false, v.normals, value, nullptr, v.thicknessDirection, v.lift, nullptr,
                                      nullptr);
    }
};

namespace {

using ZbAccess = MakeZonesAlgTestAccess;

// A grid of `columns` x 1 columns of nk layers whose horizon h is `values[h]` on every pillar.
shared::Ptr<PillarGrid2> zbGrid(const std::vector<double>& values, int columns = 1) {
    // nk = values.size() - 1 layers gives values.size() horizons. One column makes 2 x 2 = 4
    // pillars and two columns make 3 x 2 = 6. That is why the build tests check six sequences and
    // the single-column minimum thickness test counts four calls per kind.
    auto grid = fixtures::makeBoxGrid(Index3(columns, 1, static_cast<int>(values.size()) - 1), Vertex3(10, 10, 1));
    HorizonSequenceItr itr(grid.get(), KidTag::undef());
    // Every horizon on every pillar gets the same value, so all pillars start identical.
    for (itr.first(); itr.more(); itr.next())
        for (size_t h = 0; h < values.size(); ++h) itr->setAt(static_cast<int>(h), values[h]);
    return grid;
}

// The horizons of the n-th horizon sequence.
std::vector<double> zbHorizons(PillarGrid2& grid, int n = 0) {
    // Pillars are visited with i fastest, (0,0), (1,0), (0,1), (1,1) for one column, as the lift
    // test's log shows.
    HorizonSequenceItr itr(&grid, KidTag::undef());
    itr.first();
    for (int k = 0; k < n && itr.more(); ++k) itr.next();
    std::vector<double> values;
    // An index past the last pillar gives an empty vector rather than reading a missing sequence.
    if (!itr.more()) return values;
    for (int h = 0; h < itr->getNoHorizons(); ++h) values.push_back(itr->getAt(h, false));
    return values;
}

// An int as text, the undefined int as "undef".
std::string zbInt(int value) { return isIntDef(value) ? std::to_string(value) : std::string("undef"); }

// Seventeen significant digits print a double so it reads back exactly, and %g drops trailing
// zeros, so 10.0 logs as "10".
std::string zbNumber(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Zone settings built from a short description: "p25" percentage 25, "c10" constant 10, "r" rest, "f" conformable,
// "i" isochore without surface; a trailing '*' sets the correction flag.
struct ZbZones {
    // Owns the styles so the raw pointers handed to the algorithm stay valid for the life of this
    // object.
    std::vector<std::unique_ptr<MakeZoneStyle>> owned;
    // Entry n is the style of zone n, the zone between horizons n and n + 1, in the order the
    // codes were given.
    std::vector<const MakeZoneStyle*> pointers;

    explicit ZbZones(const std::vector<std::string>& codes) {
        for (const std::string& code : codes) {
            auto style = std::make_unique<MakeZoneStyle>();
            std::string body = code;
            // The '*' is removed before the number is parsed, so "c10*" reads as constant 10 with
            // correction set.
            if (!body.empty() && body.back() == '*') {
                style->setCorrection(true);
                body.pop_back();
            }
            // "p-5" gives -5 and a single letter such as "r" gives 0. A non-numeric tail would
            // make std::stod throw.
            const double number = body.size() > 1 ? std::stod(body.substr(1)) : 0.0;
            switch (body[0]) {
            case 'p':
                style->setMethod(MakeZoneStyle::PERCENTAGE);
                style->setPercentage(number);
                break;
            case 'c':
                style->setMethod(MakeZoneStyle::CONSTANT);
                style->setConstant(number);
                break;
            case 'r': style->setMethod(MakeZoneStyle::REST); break;
            case 'f': style->setMethod(MakeZoneStyle::CONFORMABLE); break;
            // Every letter other than p, c, r and f becomes an isochore, and no surface is
            // attached here. Tests add one with setIsochore.
            default: style->setMethod(MakeZoneStyle::ISOCHORE); break;
            }
            // The pointer is taken before the move, and moving a unique_ptr keeps the object at
            // the same address.
            pointers.push_back(style.get());
            owned.push_back(std::move(style));
        }
    }
};

// An algorithm over a grid with T = 0 and B = the last horizon.
struct ZbSetup {
    // Members are initialized in declaration order, so the grid exists before alg is constructed
    // from grid.get(), and zones exists before its pointers are handed over.
    shared::Ptr<PillarGrid2> grid;
    ZbZones zones;
    MakeZonesAlg alg;

    // As the tests use them, direction 0 builds upwards from B, 1 downwards from T, and 2 from
    // both. Correction 0 is proportional, 1 is equal addition, and 2 leaves correction off.
    ZbSetup(const std::vector<double>& values, const std::vector<std::string>& codes, int direction, int correction,
            int columns = 1)
        : grid(zbGrid(values, columns)), zones(codes), alg(grid.get()) {
        // Both may-change flags are false, so T and B are fixed unless a test calls setHorizons
        // again.
        alg.setHorizons(0, static_cast<int>(values.size()) - 1, false, false);
        alg.setMakeZoneStyles(zones.pointers);
        alg.getMakeZonesStyle()->values().buildingDirection = direction;
        alg.getMakeZonesStyle()->values().correctionMode = correction;
    }
    // Returns a reference into the algorithm's style, so writes through it take effect in the next
    // call.
    MakeZonesStyle::Values& settings() { return alg.getMakeZonesStyle()->values(); }
};

// Records every message, progress and hook call in one list, in order.
class ZbRecorder : public ms::Sink {
public:
    std::vector<std::string> log;

    // hooks_ and d are both copies of the hooks current at construction. The forwarding lambdas
    // capture d by value, so they call the earlier implementation and not their own wrapper.
    ZbRecorder() : hooks_(ZoneBuildingHooks::get()) {
        auto& h = hooks_;
        const ZoneBuildingHooks d = ZoneBuildingHooks::get();
        h.assignHorizonFromTo = [this, d](PillarGrid2& g, int from, int to) {
            add("assign " + std::to_string(from) + "->" + std::to_string(to));
            // The assignment is forwarded, so the grid really changes.
            return d.assignHorizonFromTo(g, from, to);
        };
        h.calculateHorizonAt = [this, d](PillarGrid2& g, int hz, bool up, double value, const Surface* s, KidTag tag,
                                         geoEnums::HeightAlong along, const CompactNormals* tn,
                                         const CompactNormals* bn, int flag) {
            add("calculateHorizonAt " + std::to_string(hz) + " up=" + std::to_string(up) + " value=" + zbNumber(value) +
                " surface=" + std::to_string(s != nullptr) + " along=" + std::to_string(along) +
                " flag=" + zbInt(flag));
            // The call is forwarded after logging, so the horizon is built as usual.
            return d.calculateHorizonAt(g, hz, up, value, s, tag, along, tn, bn, flag);
        };
        // The repair and both collapse hooks only log and return false. They never touch the grid,
        // so minimum thickness tests see only the widening done by the algorithm itself.
        h.repairDiagonalCellsInEdgesAt = [this](PillarGrid2&, int hz) {
            add("repair " + std::to_string(hz));
            return false;
        };
        h.collapseTowardsMaster = [this](HorizonSequence&, int a, int b, double m) {
            add("collapseTowardsMaster " + std::to_string(a) + " " + std::to_string(b) + " " + zbNumber(m));
            return false;
        };
        h.collapseIntermediateBetween = [this](HorizonSequence&, int a, int b, double m) {
            add("collapseIntermediateBetween " + std::to_string(a) + " " + std::to_string(b) + " " + zbNumber(m));
            return false;
        };
        // Every backup and restore operation logs its name and then runs the real one, which the
        // correction tests rely on to restore T and B.
        wrapBase(h.copyToBackupIfNeeded, d.copyToBackupIfNeeded, "copyToBackupIfNeeded");
        wrapBase(h.copyFromBackupIfNeeded, d.copyFromBackupIfNeeded, "copyFromBackupIfNeeded");
        wrapBase(h.copyToTopBackup, d.copyToTopBackup, "copyToTopBackup");
        wrapBase(h.restoreTopHorizon, d.restoreTopHorizon, "restoreTopHorizon");
        wrapBase(h.copyFromTopBackup, d.copyFromTopBackup, "copyFromTopBackup");
        wrapBase(h.copyToBaseBackup, d.copyToBaseBackup, "copyToBaseBackup");
        wrapBase(h.restoreBaseHorizon, d.restoreBaseHorizon, "restoreBaseHorizon");
        wrapBase(h.copyFromBaseBackup, d.copyFromBaseBackup, "copyFromBaseBackup");
        // The well initialization hooks only log. initializeBeforeAdjustment also records whether
        // tops, settings and a sort grid were passed.
        h.wellInitialize = [this](PillarGrid2*) { add("wellInitialize"); };
        h.wellInitializeBeforeAdjustment = [this](PillarGrid2*, int hz, const Points3* tops, const WellAdjustStyle* s,
                                                  const SortPosGrid2* sort) {
            add("initializeBeforeAdjustment " + std::to_string(hz) + " tops=" + topsText(tops) + " " + styleText(s) +
                " sort=" + std::to_string(sort != nullptr));
        };
        h.adjustWells = [this, d](PillarGrid2* g, int hz, const Points3* tops, const WellAdjustStyle* s, int ref,
                                  const SortPosGrid2* sort) {
            add("adjustWells " + std::to_string(hz) + " tops=" + topsText(tops) + " " + styleText(s) +
                " ref=" + zbInt(ref));
            // Forwarded, so in the conformable test horizon 1 really moves to the tops.
            return d.adjustWells(g, hz, tops, s, ref, sort);
        };
        // Only the number of corrections in the entry is logged, and the hook reports success.
        h.zoneLogsAdjust = [this](PillarGrid2*, int hz, const WellAdjustStyle*, const ZoneLogCorrectionVector& entry,
                                  int ref) {
            add("zoneLogs " + std::to_string(hz) + " entry=" + std::to_string(entry.corrections.size()) +
                " ref=" + zbInt(ref));
            return true;
        };
        // Records every argument and does no initialization.
        h.liftInitialize = [this](MakeZonesLiftAlg&, PillarGrid2* g, int hz, bool normal, bool up, bool normals,
                                  const Surface* s, double value, int parameter) {
            add("liftInitialize grid=" + std::to_string(g != nullptr) + " " + std::to_string(hz) +
                " normal=" + std::to_string(normal) + " up=" + std::to_string(up) +
                " normals=" + std::to_string(normals) + " surface=" + std::to_string(s != nullptr) +
                " value=" + zbNumber(value) + " parameter=" + std::to_string(parameter));
        };
        h.liftCalculate = [this](MakeZonesLiftAlg&, HorizonSequence& pillar, double value, bool flag) {
            add("liftCalculate (" + std::to_string(pillar.getNode().i) + "," + std::to_string(pillar.getNode().j) +
                ") value=" + zbNumber(value) + " flag=" + zbInt(flag));
            // The scripted result is looked up by pillar i alone, so (0,0) and (0,1) share
            // liftResults[0]. Pillars without a script return their current horizon 1 value,
            // whatever horizon is being built.
            const auto scripted = liftResults.find(pillar.getNode().i);
            return scripted != liftResults.end() ? scripted->second : pillar.getAt(1, false);
        };
        h.interpolate = [this](InterpolateAlg& alg, const InterpolateAlg::Desc& desc) {
            add("interpolate " + std::to_string(alg.getHorizon()) + " ref=" + std::to_string(desc.referenceHorizon));
            // Returns false and does not fill the grid, so an undefined lift result stays
            // undefined.
            return false;
        };
        h.iconizeIfUsed = [this](const CompactNormals&, const CString& name, double value) {
            add("iconize " + std::string(name.str()) + " " + zbNumber(value));
            return false;
        };
        h.adjustUncertainty = [this](const UncertaintyStyle* s, const FactorStyle* f, PillarGrid2*, int hz, int ref,
                                     const Points3* tops) {
            // style prints 1 only when the pointer equals uncertaintyStyle. The factor pointer
            // prints as an integer, so 0x40 logs as 64. This stub only compares and prints the
            // pointers.
            add("uncertainty " + std::to_string(hz) + " style=" + std::to_string(s == uncertaintyStyle) + " factor=" +
                std::to_string(reinterpret_cast<uintptr_t>(f)) + " ref=" + zbInt(ref) + " tops=" + topsText(tops));
            return false;
        };
        // Installed only after every hook has been set. Members are destroyed in reverse
        // declaration order, so sinkScope_ and then scope_ end before hooks_ is destroyed.
        scope_ = std::make_unique<ScopedZoneBuildingHooks>(hooks_);
        sinkScope_ = std::make_unique<ms::ScopedSink>(*this);
    }

    // Entries that start with `prefix`.
    std::vector<std::string> starting(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& line : log)
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        return found;
    }
    int count(const std::string& prefix) const { return static_cast<int>(starting(prefix).size()); }
    // Entries without the per-pillar ones, repeated entries in a row kept once.
    std::vector<std::string> condensed() const {
        // Only drops an entry equal to the one just before it. Per-pillar entries shrink to one
        // only when identical and in a row.
        std::vector<std::string> found;
        for (const std::string& line : log)
            if (found.empty() || found.back() != line) found.push_back(line);
        return found;
    }

    // A pillar whose i has no entry keeps its own value in liftCalculate.
    std::map<int, double> liftResults;  // by pillar i
    // Compared by address only.
    const UncertaintyStyle* uncertaintyStyle = nullptr;
    // Goes up on each push and down on each pop, so 0 after a run means every push was matched.
    int depth = 0;

    void message(Kind kind, const CString& text) override {
        // Only warnings are recorded; other message kinds are dropped.
        if (kind == Kind::warning) add("warning: " + std::string(text.str()));
    }
    void pushProgress() override {
        ++depth;
        add("push");
    }
    void popProgress() noexcept override {
        --depth;
        // Appends directly, without the add helper.
        log.emplace_back("pop");
    }
    void outOfMemory() override {}
    // Always answers with the default button and logs nothing.
    int question(const CString&, const CString&, const std::vector<CString>&, int defaultButton) override {
        return defaultButton;
    }
    bool progress(int done, int total) override {
        // Logged as done/total, and every report returns true.
        add("progress " + std::to_string(done) + "/" + std::to_string(total));
        return true;
    }

private:
    void add(const std::string& line) { log.push_back(line); }
    void wrapBase(ZoneBuildingHooks::BaseOperation& hook, ZoneBuildingHooks::BaseOperation real, const char* name) {
        // Captures real by value, so the wrapper calls the operation that was current when the
        // recorder was made.
        hook = [this, real, name](MakeZonesBase& base) {
            add(name);
            return real(base);
        };
    }
    std::string topsText(const Points3* tops) const {
        // Logs the number of points, or "null" without tops.
        return tops ? std::to_string(tops->getSize()) : std::string("null");
    }
    std::string styleText(const WellAdjustStyle* s) const {
        if (!s) return "settings=null";
        // Logs the conformable setting as 0 or 1.
        return std::string("conform=") + std::to_string(s->getWellValues().conformable);
    }

    ZoneBuildingHooks hooks_;
    std::unique_ptr<ScopedZoneBuildingHooks> scope_;
    std::unique_ptr<ms::ScopedSink> sinkScope_;
};

// ---- HorizonIndexItr ----

struct ZbItrCase {
    std::string name;
    int direction;
    bool correct;
    bool includeEdges;
    // The expected (current, previous) pair of each step in walk order.
    std::vector<std::pair<int, int>> steps;  // (current, previous)
    // The expected getBackupHorizonIndex, or UNDEF_INT when no edge is backed up.
    int backup;
};

class ZbHorizonIndexItrTest : public ::testing::TestWithParam<ZbItrCase> {};

TEST_P(ZbHorizonIndexItrTest, StepsThroughTheZoneInItsDirection) {
    const ZbItrCase& c = GetParam();
    // Five horizons with T = 0 and B = 4. Zone 0 carries the correction flag, and correct selects
    // mode 0 or mode 2.
    ZbSetup setup({100, 75, 50, 25, 0}, {"c1*", "c1", "c1", "c1"}, c.direction, c.correct ? 0 : 2);
    HorizonIndexItr itr(setup.alg, c.includeEdges, 0, false);
    std::vector<std::pair<int, int>> steps;
    std::vector<int> zones;
    for (itr.first(true); itr.more(); itr.next()) {
        steps.emplace_back(itr.getCurrent(), itr.getPrevious());
        zones.push_back(itr.getZone());
    }
    EXPECT_EQ(steps, c.steps);
    // A step belongs to the zone below the lower horizon index: step (3,4) is zone 3 and step
    // (1,0) is zone 0.
    for (size_t n = 0; n < steps.size(); ++n) EXPECT_EQ(zones[n], std::min(steps[n].first, steps[n].second));
    EXPECT_EQ(setup.alg.getBackupHorizonIndex(), c.backup);
}

// Without correction the walk builds only the inner horizons 1 to 3. With correction it goes on to
// rebuild the far edge, 4 going down or 0 going up, and that edge is the backup index. Without
// edges the corrected walk stops before edge 0, yet the backup index is still 0.
INSTANTIATE_TEST_SUITE_P(
    MakeZones, ZbHorizonIndexItrTest,
    ::testing::Values(ZbItrCase{"down", 1, false, true, {{1, 0}, {2, 1}, {3, 2}}, UNDEF_INT},
                      ZbItrCase{"up", 0, false, true, {{3, 4}, {2, 3}, {1, 2}}, UNDEF_INT},
                      ZbItrCase{"up corrected", 0, true, true, {{3, 4}, {2, 3}, {1, 2}, {0, 1}}, 0},
                      ZbItrCase{"down corrected", 1, true, true, {{1, 0}, {2, 1}, {3, 2}, {4, 3}}, 4},
                      ZbItrCase{"up corrected without edges", 0, true, false, {{3, 4}, {2, 3}, {1, 2}}, 0}),
    [](const auto& info) { return fixtures::caseName(info.param.name); });

TEST(MakeZonesHorizonIndexItr, MayChangeFlagsWidenTheRangeAndModeTwoTakesItsPassDirection) {
    ZbSetup setup({100, 75, 50, 25, 0}, {"c1", "c1", "c1", "c1"}, 2, 2);
    // Both edges may change, and the iterator is made without edges.
    setup.alg.setHorizons(0, 4, true, true);
    HorizonIndexItr itr(setup.alg, false, 0, false);
    // With direction 2 the argument picks the pass. first(true) starts at T with previous -1, a
    // horizon outside the grid, and first(false) starts at B with previous 5, one past B.
    itr.first(true);
    EXPECT_EQ(itr.getCurrent(), 0);
    EXPECT_EQ(itr.getPrevious(), -1);
    itr.first(false);
    EXPECT_EQ(itr.getCurrent(), 4);
    EXPECT_EQ(itr.getPrevious(), 5);
}

// ---- building ----

struct ZbBuildCase {
    std::string name;
    std::vector<double> start;
    std::vector<std::string> zones;
    int direction;
    std::vector<double> expected;
};

class ZbBuildTest : public ::testing::TestWithParam<ZbBuildCase> {};

TEST_P(ZbBuildTest, BuildsEachHorizonFromThePreviousOne) {
    const ZbBuildCase& c = GetParam();
    // Two columns give six pillars, and correction is off.
    ZbSetup setup(c.start, c.zones, c.direction, 2, 2);
    EXPECT_TRUE(setup.alg.execute());
    // All pillars start flat, so each must end with the same horizons.
    for (int n = 0; n < 6; ++n) EXPECT_EQ(zbHorizons(*setup.grid, n), c.expected) << "pillar " << n;
}

// Worked numbers: going down over 100..0, p25 gives 100 - 25 = 75, c10 gives 65, and the rest zone
// ends at B. Going up, p25 gives 0 + 25 = 25. With direction 2, 90 and 80 are built from T and 10
// from B, leaving the rest zone between them. p0, p-5 and an isochore without a surface give zero
// thickness (100). c-5 going up stays on B (0). A conformable zone without tops has zero
// thickness, leaving 90.
INSTANTIATE_TEST_SUITE_P(
    MakeZones, ZbBuildTest,
    ::testing::Values(
        ZbBuildCase{"down percentage constant rest", {100, 50, 50, 0}, {"p25", "c10", "r"}, 1, {100, 75, 65, 0}},
        ZbBuildCase{"up percentage", {100, 50, 0}, {"r", "p25"}, 0, {100, 25, 0}},
        ZbBuildCase{
            "both with rest in the middle", {100, 50, 50, 50, 0}, {"c10", "c10", "r", "c10"}, 2, {100, 90, 80, 10, 0}},
        ZbBuildCase{"percentage 0", {100, 50, 0}, {"p0", "r"}, 1, {100, 100, 0}},
        ZbBuildCase{"negative percentage", {100, 50, 0}, {"p-5", "r"}, 1, {100, 100, 0}},
        ZbBuildCase{"negative constant", {100, 50, 0}, {"r", "c-5"}, 0, {100, 0, 0}},
        ZbBuildCase{"isochore without surface", {100, 50, 0}, {"i", "r"}, 1, {100, 100, 0}},
        ZbBuildCase{"conformable without tops", {100, 50, 50, 0}, {"c10", "f", "r"}, 1, {100, 90, 90, 0}}),
    [](const auto& info) { return fixtures::caseName(info.param.name); });

TEST(MakeZonesBuild, IsochoreMovesByTheSurfaceAndPassesTheUndefinedValue) {
    ZbSetup setup({100, 50, 0}, {"r", "i"}, 0, 2);
    // Every node of the 10 x 10 surface holds 12, so each pillar reads the same thickness.
    auto surface = Surface::create(Vertex2(-100, -100), 50, 50, 10, 10);
    for (int j = 0; j < 10; ++j)
        for (int i = 0; i < 10; ++i) surface->setAt(i, j, 12.0);
    setup.zones.owned[1]->setIsochore(surface.get());
    ZbRecorder recorder;
    setup.alg.execute();
    // Building up from B, horizon 1 = 0 + 12.
    EXPECT_EQ(zbHorizons(*setup.grid), (std::vector<double>{100, 12, 0}));
    // Exactly one build call is expected, for horizon 1 upwards with the surface. The value field
    // is what the algorithm passes to the host.
    EXPECT_EQ(recorder.starting("calculateHorizonAt"),
              std::vector<std::string>{"calculateHorizonAt 1 up=1 value=3.4028234663852886e+38 surface=1 along=0 "
                                       "flag=undef"});
}

TEST(MakeZonesBuild, WarningsAreVerbatimAndTheRunGoesOn) {
    struct Warned {
        std::vector<std::string> zones;
        int direction;
        int correction;
        std::string text;
    };
    // Each case expects exactly one warning with its full text. The two edge conformable cases
    // need mode 0 and flagged zones, and none has tops.
    const std::vector<Warned> cases = {
        {{"p-1", "r"}, 1, 2, "Percentage: Thickness is less than 0, assume 0 thickness"},
        {{"c-1", "r"}, 1, 2, "Constant: Thickness is less than 0, assume 0 thickness"},
        {{"i", "r"}, 1, 2, "Isochore: One of the isochore surfaces is not found, assume 0 thickness"},
        {{"f*", "c10*"},
         0,
         0,
         "Conformable: No well tops are found for the top horizon.\nAssuming 0 thickness for the zone below the top "
         "horizon.\n\nHint: Use \"Rest\" instead of \"Conformable\" for the zone\nbelow the top horizon or turn off "
         "the volume correction."},
        {{"c10*", "f*"},
         1,
         0,
         "Conformable: No well tops are found for the base horizon.\nAssuming 0 thickness for the zone above the "
         "base horizon.\n\nHint: Use \"Rest\" instead of \"Conformable\" for the zone\nabove the base horizon or "
         "turn off the volume correction."},
        {{"c10", "f", "r"},
         1,
         2,
         "Conformable: No well tops are found for one of horizons in between.\nAssuming 0 thickness for the zone.\n"},
    };
    for (const Warned& c : cases) {
        // All horizons start at 50. The loop then sets T = 100 and B = 0 on every pillar.
        ZbSetup setup(std::vector<double>(c.zones.size() + 1, 50.0), c.zones, c.direction, c.correction);
        HorizonSequenceItr itr(setup.grid.get(), KidTag::undef());
        for (itr.first(); itr.more(); itr.next()) {
            itr->setAt(0, 100);
            itr->setAt(static_cast<int>(c.zones.size()), 0);
        }
        ZbRecorder recorder;
        EXPECT_TRUE(setup.alg.execute());
        // The text is compared whole, so any change in wording or line breaks fails the case.
        EXPECT_EQ(recorder.starting("warning"), std::vector<std::string>{"warning: " + c.text}) << c.text;
        // The run must balance its progress pushes even when it warns.
        EXPECT_EQ(recorder.depth, 0);
    }
}

TEST(MakeZonesBuild, RegressionZoneWithoutSettingsIsLeftAsItIsWithOneWarning) {
    // One zone given for three: zone 1 has no settings entry, in the building, truncation and minimum
    // thickness passes alike.
    ZbSetup setup({100, 60, 40, 0}, {"c10"}, 1, 2, 2);
    setup.settings().minThicknessOn = true;
    setup.settings().minThicknessPerZone = true;
    setup.settings().minThickness = 1.0;
    ZbRecorder recorder;
    EXPECT_TRUE(setup.alg.execute());
    EXPECT_EQ(zbHorizons(*setup.grid), (std::vector<double>{100, 90, 40, 0}));
    EXPECT_EQ(recorder.starting("warning"),
              std::vector<std::string>{"warning: No settings for zone 1: the zone is left as it is."});

    // Top-may-change building downwards asks for zone T - 1 first; a null entry is skipped alike.
    ZbSetup nullEntry({100, 60, 40, 0}, {"c10", "c10", "r"}, 1, 2);
    // Entry 0 is nulled, and the list is handed over again after the change.
    nullEntry.zones.pointers[0] = nullptr;
    nullEntry.alg.setMakeZoneStyles(nullEntry.zones.pointers);
    // With T allowed to change, building down starts with zone -1, which has no entry either.
    nullEntry.alg.setHorizons(0, 3, true, false);
    ZbRecorder second;
    nullEntry.alg.execute();
    // Zones -1 and 0 are skipped, so horizon 1 stays at 60 and zone 1 gives 60 - 10 = 50.
    EXPECT_EQ(zbHorizons(*nullEntry.grid), (std::vector<double>{100, 60, 50, 0}));
    EXPECT_EQ(second.starting("warning"),
              (std::vector<std::string>{"warning: No settings for zone -1: the zone is left as it is.",
                                        "warning: No settings for zone 0: the zone is left as it is."}));
}

// ---- canCorrect ----

TEST(MakeZonesCorrection, CanCorrectNeedsAModeADirectionFixedEdgesAndAFlaggedZone) {
    {
        // Mode 2 means no correction, and direction 2 is refused even in mode 0. Neither case
        // warns.
        ZbSetup none({100, 50, 0}, {"c10*", "r"}, 1, 2);
        ZbSetup both({100, 50, 0}, {"c10*", "r"}, 2, 0);
        ZbRecorder recorder;
        EXPECT_FALSE(ZbAccess::canCorrect(none.alg));
        EXPECT_FALSE(ZbAccess::canCorrect(both.alg));
        EXPECT_EQ(recorder.count("warning"), 0);
    }
    ZbSetup mayChange({100, 50, 0}, {"c10", "r"}, 1, 0);
    // A top that may change is refused without a warning.
    mayChange.alg.setHorizons(0, 2, true, false);
    ZbRecorder recorder;
    EXPECT_FALSE(ZbAccess::canCorrect(mayChange.alg));
    EXPECT_EQ(recorder.count("warning"), 0);

    ZbSetup unflagged({100, 50, 0}, {"c10", "r"}, 1, 0);
    // Mode 0 without any flagged zone is refused. Asking twice still leaves a single warning,
    // alongside the earlier empty cases logged by the same recorder.
    EXPECT_FALSE(ZbAccess::canCorrect(unflagged.alg));
    EXPECT_FALSE(ZbAccess::canCorrect(unflagged.alg));
    EXPECT_EQ(recorder.starting("warning"),
              std::vector<std::string>{"warning: Correction is choisen, but no zones can be corrected"});

    // Equal addition with the rest zone on the base side flagged is accepted.
    ZbSetup flagged({100, 50, 0}, {"c10", "r*"}, 1, 1);
    EXPECT_TRUE(ZbAccess::canCorrect(flagged.alg));
}

// ---- volume correction ----

TEST(MakeZonesCorrection, ProportionalCorrectionFillsTheIntervalFromBeforeTheBuilding) {
    // Built upwards with T rebuilt: 0 + 30 = 30, 30 + 20 = 50, 50 + 10 = 60.
    ZbSetup setup({80, 40, 20, 0}, {"c10*", "c20", "c30*"}, 0, 0, 2);
    setup.alg.copyToBackupIfNeeded();
    ZbAccess::makeHorizons(setup.alg);
    EXPECT_EQ(zbHorizons(*setup.grid), (std::vector<double>{60, 50, 30, 0}));
    ZbAccess::volumeCorrectHorizons(setup.alg);
    // The backup interval is 80 and the built stack is 60, so 20 is missing. The flagged zones 0
    // (10) and 2 (30) share it by thickness: zone 2 becomes 30 + 20 x 30/40 = 45 and zone 0
    // becomes 15. Hence horizon 2 = 45 and horizon 1 = 65.
    EXPECT_EQ(zbHorizons(*setup.grid), (std::vector<double>{60, 65, 45, 0}));  // T untouched
    setup.alg.copyFromBackupIfNeeded();
    // Restoring the backup puts T back at 80, so zone 0 is 80 - 65 = 15.
    EXPECT_EQ(zbHorizons(*setup.grid), (std::vector<double>{80, 65, 45, 0}));

    ZbSetup run({80, 40, 20, 0}, {"c10*", "c20", "c30*"}, 0, 0, 2);
    // The full run must match the step-by-step result on all six pillars.
    EXPECT_TRUE(run.alg.execute());
    for (int n = 0; n < 6; ++n) EXPECT_EQ(zbHorizons(*run.grid, n), (std::vector<double>{80, 65, 45, 0}));
}

TEST(MakeZonesCorrection, EqualAdditionSharesTheShortfallAmongFlaggedZones) {
    // Built 45, 65, 75 leaves 5 missing. Split equally between the two flagged zones, +2.5 each:
    // zone 2 is 47.5, zone 1 stays 20 (67.5), and zone 0 reaches 80.
    ZbSetup setup({80, 40, 20, 0}, {"c10*", "c20", "c45*"}, 0, 1);
    EXPECT_TRUE(setup.alg.execute());
    EXPECT_EQ(zbHorizons(*setup.grid), (std::vector<double>{80, 67.5, 47.5, 0}));
}

TEST(MakeZonesCorrection, RegressionHorizonBelowItsNeighbourTakesNoThicknessAndTheStackFitsTheInterval) {
    ZbSetup setup({80, 40, 20, 0}, {"c10*", "c50*", "c0"}, 0, 0);
    setup.alg.copyToBackupIfNeeded();
    HorizonSequenceItr itr(setup.grid.get(), KidTag::undef());
    for (itr.first(); itr.more(); itr.next()) {
        itr->setAt(0, 60);
        itr->setAt(1, 50);
        // A horizon under B gives zone 2 a negative thickness, counted as 0.
        itr->setAt(2, -5);  // below the base
    }
    ZbAccess::volumeCorrectHorizons(setup.alg);
    setup.alg.copyFromBackupIfNeeded();
    const std::vector<double> h = zbHorizons(*setup.grid);
    // Horizon 2 is placed on B. The stack is then 10 + 50 = 60, and both flagged zones are scaled
    // by 80/60 to fill the backup interval.
    EXPECT_EQ(h[2], 0.0);
    EXPECT_NEAR(h[1], 50.0 * 80.0 / 60.0, 1e-9);
    EXPECT_NEAR(h[0] - h[1], 10.0 * 80.0 / 60.0, 1e-9);
}

TEST(MakeZonesCorrection, PillarWithAnUndefinedEdgeOrBackupIsUntouched) {
    // The undefined value goes first on T and then on B of pillar 0.
    for (int undefinedHorizon : {0, 3}) {
        ZbSetup setup({80, 40, 20, 0}, {"c10*", "c20", "c30*"}, 0, 0, 2);
        {
            HorizonSequenceItr itr(setup.grid.get(), KidTag::undef());
            itr.first();
            // Set before the backup, so pillar 0 is undefined both in the grid and in its backup.
            itr->setAt(undefinedHorizon, UNDEF_DOUBLE);
        }
        setup.alg.copyToBackupIfNeeded();
        HorizonSequenceItr itr(setup.grid.get(), KidTag::undef());
        for (itr.first(); itr.more(); itr.next()) {
            itr->setAt(1, 50);
            itr->setAt(2, 30);
            // When T is the undefined horizon, pillar 0 keeps it. Every other pillar gets the
            // 60/50/30/0 stack of the proportional example.
            if (itr->getAt(0, false) == 80) itr->setAt(0, 60);
        }
        std::vector<double> before = zbHorizons(*setup.grid, 0);
        ZbAccess::volumeCorrectHorizons(setup.alg);
        EXPECT_EQ(zbHorizons(*setup.grid, 0), before) << undefinedHorizon;
        // A defined pillar is corrected as in the proportional example: horizon 1 becomes 65.
        EXPECT_EQ(zbHorizons(*setup.grid, 1)[1], 65.0) << undefinedHorizon;
    }
}

// ---- truncation ----

TEST(MakeZonesTruncation, DeeperSlaveAboveItsMasterTakesTheMastersValue) {
    ZbSetup setup({100, 40, 60, 0}, {"c1", "c1", "c1"}, 1, 2);
    // Slave 2 at 60 lies above master 1 at 40 although it is deeper, so it takes 40.
    ZbAccess::truncateSlaveByMaster(setup.alg, 2, 1);
    EXPECT_EQ(zbHorizons(*setup.grid), (std::vector<double>{100, 40, 40, 0}));
    ZbAccess::truncateSlaveByMaster(setup.alg, 1, 3);  // shallower slave above its deeper master: kept
    EXPECT_EQ(zbHorizons(*setup.grid), (std::vector<double>{100, 40, 40, 0}));
    // Slave 0 is shallower than master 1 and above it, so it is kept.
    ZbAccess::truncateSlaveByMaster(setup.alg, 0, 1);
    EXPECT_EQ(zbHorizons(*setup.grid), (std::vector<double>{100, 40, 40, 0}));
}

TEST(MakeZonesTruncation, ForceInsideIntervalClipsToTheEdgesThatMayNotChange) {
    struct Clip {
        bool topMayChange, baseMayChange;
        std::vector<double> expected;
    };
    // 120 lies above T and -20 below B. Each is clipped only when its edge may not change.
    for (const Clip& c : {Clip{false, false, {100, 100, 0, 0}}, Clip{true, false, {100, 120, 0, 0}},
                          Clip{false, true, {100, 100, -20, 0}}, Clip{true, true, {100, 120, -20, 0}}}) {
        ZbSetup setup({100, 120, -20, 0}, {"c1", "c1", "c1"}, 1, 2);
        setup.alg.setHorizons(0, 3, c.topMayChange, c.baseMayChange);
        ZbAccess::forceInsideIntervalAfterCorrection(setup.alg);
        EXPECT_EQ(zbHorizons(*setup.grid), c.expected) << c.topMayChange << c.baseMayChange;
    }
}

TEST(MakeZonesTruncation, HorizonTiedToTopsTruncatesBackToTheHorizonHoldingItsSurface) {
    // Horizon 3 is tied to tops of surface 7, which horizon 1 also holds: building down truncates 2 and 1.
    auto tops3 = Points3::create();
    tops3->push_back(Vertex3(0, 0, 30));
    // The single top of horizon 3 names surface 7 through its user data.
    tops3->setUserData(WellAdjustInfo::create(7).get());
    auto tops1 = Points3::create();
    tops1->push_back(Vertex3(0, 0, 90));
    tops1->push_back(Vertex3(5, 0, 90));
    // Each point of horizon 1's tops has its own surface index: the first 7, the second 3.
    const int attribute = tops1->addAttribute(WellAdjustInfo::SURFACE_INDEX);
    tops1->setAt(attribute, 0, 7);
    tops1->setAt(attribute, 1, 3);
    for (bool adjusted : {true, false}) {
        ZbSetup setup({100, 20, 25, 30, 0}, {"c1", "c1", "c1", "c1"}, 1, 2);
        // Tops are given by horizon index, and horizons 0 and 2 have none.
        setup.alg.setWellTops({nullptr, tops1.get(), nullptr, tops3.get()});
        ZbAccess::truncateAgainstEachOther(setup.alg, 3, 2, adjusted);
        // Adjusted, horizon 3's value 30 is carried back to horizons 2 and 1, which share surface
        // 7. Otherwise only horizon 3 is truncated by its previous horizon 2, from 30 to 25.
        const std::vector<double> expected =
            adjusted ? std::vector<double>{100, 30, 30, 30, 0} : std::vector<double>{100, 20, 25, 25, 0};
        EXPECT_EQ(zbHorizons(*setup.grid), expected);
    }
}

// ---- minimum thickness ----

TEST(MakeZonesMinThickness, WidensThinZonesAlongTheDirectionThenCollapses) {
    ZbSetup setup({100, 99, 98, 50, 0}, {"c1", "c1", "c1", "c1"}, 1, 2);
    auto& v = setup.settings();
    v.minThicknessOn = v.minThicknessPerZone = true;
    v.minThickness = 5;
    v.minThicknessDirection = 2;
    ZbRecorder recorder;
    EXPECT_TRUE(ZbAccess::forceMinThickness(setup.alg));
    // Widening from T: zone 0 is 1 thick, so horizon 1 moves to 100 - 5 = 95 and horizon 2 to 95 -
    // 5 = 90. Zone 2 (40) is already thick enough.
    EXPECT_EQ(zbHorizons(*setup.grid), (std::vector<double>{100, 95, 90, 50, 0}));
    // The condensed log holds three entries, so each collapse kind runs over every pillar before
    // the next kind starts.
    EXPECT_EQ(recorder.condensed(),
              (std::vector<std::string>{"collapseTowardsMaster 0 4 5", "collapseTowardsMaster 4 0 5",
                                        "collapseIntermediateBetween 0 4 5"}));
    EXPECT_EQ(recorder.count("collapseTowardsMaster 0 4"), 4);  // every pillar
    EXPECT_EQ(recorder.count("collapseIntermediateBetween"), 4);
}

TEST(MakeZonesMinThickness, ValueEqualToTheTopIsSkippedAndOtherDirectionsCollapseBaseFirst) {
    // Horizon 1 equals T, so zone 0 has zero thickness and is left alone. Zone 1 (2 thick) is
    // widened from 100 to 95 instead.
    ZbSetup setup({100, 100, 98, 50, 0}, {"c1", "c1", "c1", "c1"}, 0, 2);
    auto& v = setup.settings();
    v.minThicknessOn = v.minThicknessPerZone = true;
    v.minThickness = 5;
    v.minThicknessDirection = 1;
    ZbRecorder recorder;
    EXPECT_TRUE(ZbAccess::forceMinThickness(setup.alg));
    EXPECT_EQ(zbHorizons(*setup.grid), (std::vector<double>{100, 100, 95, 50, 0}));
    // With this setting the first collapse runs from B towards T.
    EXPECT_EQ(recorder.starting("collapseTowardsMaster")[0], "collapseTowardsMaster 4 0 5");

    ZbSetup off({100, 99, 98, 50, 0}, {"c1", "c1", "c1", "c1"}, 1, 2);
    ZbRecorder none;
    // Minimum thickness is off by default. The pass reports false, calls no hook and leaves the
    // grid unchanged.
    EXPECT_FALSE(ZbAccess::forceMinThickness(off.alg));
    EXPECT_TRUE(none.log.empty());
    EXPECT_EQ(zbHorizons(*off.grid), (std::vector<double>{100, 99, 98, 50, 0}));
}

// ---- lift ----

TEST(MakeZonesLift, LiftsPillarByPillarAndInterpolatesOnlyAfterAFailure) {
    for (bool fail : {false, true}) {
        ZbSetup setup({100, 50, 0}, {"c10", "r"}, 1, 2);
        auto& v = setup.settings();
        v.lift = true;
        v.liftParameter = 7;
        v.normals = true;
        v.thicknessDirection = geoEnums::HEIGHT_ALONG_PILLAR;
        HorizonSequenceItr itr(setup.grid.get(), KidTag::undef());
        itr.first();
        itr.next();
        // The second pillar visited is (1,0). An undefined horizon 1 there keeps it out of the
        // lift.
        itr->setAt(1, UNDEF_DOUBLE);  // pillar (1, 0): not lifted
        ZbRecorder recorder;
        // Pillars with i = 0 get 42, or an undefined value when the lift is made to fail.
        recorder.liftResults[0] = fail ? UNDEF_DOUBLE : 42.0;
        EXPECT_TRUE(ZbAccess::calculateHorizonAt(setup.alg, 1, 0, 10.0));
        // The lift is initialized once and run pillar by pillar, and the build hook is never
        // called. Interpolation appears only after an undefined result, and the repair runs in
        // both cases.
        std::vector<std::string> expected = {
            "liftInitialize grid=1 1 normal=0 up=0 normals=1 surface=0 value=10 parameter=7",
            "liftCalculate (0,0) value=10 flag=0", "liftCalculate (0,1) value=10 flag=0",
            "liftCalculate (1,1) value=10 flag=0"};
        if (fail) expected.push_back("interpolate 1 ref=0");
        expected.push_back("repair 1");
        EXPECT_EQ(recorder.log, expected);
        // Interpolation is stubbed, so a failed lift leaves pillar (0,0) undefined.
        EXPECT_EQ(zbHorizons(*setup.grid, 0)[1], fail ? UNDEF_DOUBLE : 42.0);
    }
}

// ---- execute ----

TEST(MakeZonesExecute, CallsTheHostInItsOrder) {
    ZbSetup setup({100, 50, 40, 0}, {"c10*", "c20", "r"}, 1, 0);
    // Correction needs a flagged zone on the base side when building downwards.
    setup.zones.owned[1]->setCorrection(true);
    setup.alg.setMakeZoneStyles(setup.zones.pointers);
    auto& v = setup.settings();
    v.topUnconformity = v.baseUnconformity = true;
    v.normals = true;
    setup.alg.setUnconformities(1, 2);
    CompactNormals topNormals, baseNormals;
    // Both normals are iconized at the end of the run, as the last entries before the final pop
    // show.
    setup.alg.setNormals(&topNormals, &baseNormals);
    ZbRecorder recorder;
    EXPECT_TRUE(setup.alg.execute());
    // Unconformity backups come before the outer progress, and the zone loop has its own nested
    // push and pop. Only horizons 1 and 2 are built because both edges are fixed. The base side
    // restore comes last.
    const std::vector<std::string> expected = {
        "copyToTopBackup",
        "restoreTopHorizon",
        "copyToBaseBackup",
        "restoreBaseHorizon",
        "push",
        "progress 5/100",
        "copyToBackupIfNeeded",
        "progress 30/100",
        "push",
        "wellInitialize",
        "progress 0/4",
        "initializeBeforeAdjustment 1 tops=null conform=0 sort=1",
        "assign 0->1",
        "calculateHorizonAt 1 up=0 value=10 surface=0 along=0 flag=undef",
        "progress 1/4",
        "initializeBeforeAdjustment 2 tops=null conform=0 sort=1",
        "assign 1->2",
        "calculateHorizonAt 2 up=0 value=20 surface=0 along=0 flag=undef",
        "pop",
        "progress 50/100",
        "copyFromBackupIfNeeded",
        "progress 75/100",
        "progress 96/100",
        "progress 98/100",
        "copyFromTopBackup",
        "copyFromBaseBackup",
        "progress 100/100",
        "iconize Top normals 50",
        "iconize Base normals 50",
        "pop",
    };
    EXPECT_EQ(recorder.log, expected);
    // Both progress levels are closed.
    EXPECT_EQ(recorder.depth, 0);
}

TEST(MakeZonesExecute, WellPassLeavesTheFixedEdgesAlone) {
    // Correction building downwards walks up to B; neither T nor B may change, so only 1 and 2 are tied.
    auto tops = Points3::create();
    tops->push_back(Vertex3(0, 0, 77));
    ZbSetup setup({100, 60, 40, 0}, {"c10*", "c10", "c10*"}, 1, 0);
    setup.alg.setWellTops({tops.get(), tops.get(), tops.get(), tops.get()});
    setup.settings().adjustAfterwards = true;
    ZbRecorder recorder;
    setup.alg.execute();
    // Only the inner horizons are adjusted, and neither has a reference horizon.
    EXPECT_EQ(recorder.starting("adjustWells"), (std::vector<std::string>{"adjustWells 1 tops=1 conform=0 ref=undef",
                                                                          "adjustWells 2 tops=1 conform=0 ref=undef"}));
}

TEST(MakeZonesExecute, WithoutAGridNothingIsCalled) {
    ZbZones zones({"c10", "r"});
    // The algorithm has no grid. The run reports success and logs nothing, not even progress.
    MakeZonesAlg alg(nullptr);
    alg.setHorizons(0, 2, false, false);
    alg.setMakeZoneStyles(zones.pointers);
    ZbRecorder recorder;
    EXPECT_TRUE(alg.execute());
    EXPECT_TRUE(recorder.log.empty());
}

TEST(MakeZonesExecute, UnconformityIsLeftWithoutCorrectionOnItsBuildingSide) {
    ZbSetup setup({100, 50, 0}, {"r", "c10"}, 0, 2);
    setup.settings().topUnconformity = true;
    setup.settings().baseUnconformity = true;
    // Building up, only the base side backup is taken.
    setup.alg.setUnconformities(1, 1);
    ZbRecorder recorder;
    setup.alg.execute();
    EXPECT_EQ(recorder.count("copyToTopBackup"), 0);
    EXPECT_EQ(recorder.count("copyToBaseBackup"), 1);
}

TEST(MakeZonesExecute, ConformableZonesTieToTheirTopsWithTheConformSettings) {
    auto tops = Points3::create();
    tops->push_back(Vertex3(0, 0, 77));
    ZbSetup setup({100, 50, 0}, {"f", "r"}, 1, 2);
    setup.alg.setWellTops({nullptr, tops.get()});
    ZbRecorder recorder;
    setup.alg.execute();
    // The conformable zone passes its conform setting to the well hooks.
    EXPECT_EQ(recorder.starting("adjustWells"), std::vector<std::string>{"adjustWells 1 tops=1 conform=1 ref=undef"});
    EXPECT_EQ(recorder.starting("initializeBeforeAdjustment"),
              std::vector<std::string>{"initializeBeforeAdjustment 1 tops=1 conform=1 sort=1"});
    // Pillar 0 sits at the tops and takes 77. Pillar 3 keeps zero thickness at T.
    EXPECT_EQ(zbHorizons(*setup.grid, 0)[1], 77.0);  // the pillar nearest the top
    EXPECT_EQ(zbHorizons(*setup.grid, 3)[1], 100.0);
}

TEST(MakeZonesExecute, AdjustmentPassesRunAsTheirSwitchesSay) {
    auto tops = Points3::create();
    tops->push_back(Vertex3(0, 0, 77));
    ZbSetup setup({100, 60, 40, 0}, {"c10", "i", "r"}, 1, 2);
    auto surface = Surface::create(Vertex2(-100, -100), 50, 50, 10, 10);
    for (int j = 0; j < 10; ++j)
        for (int i = 0; i < 10; ++i) surface->setAt(i, j, 5.0);
    setup.zones.owned[1]->setIsochore(surface.get());
    setup.alg.setWellTops({nullptr, tops.get(), tops.get(), nullptr});
    auto& v = setup.settings();
    v.adjustAfterwards = true;
    auto zoneLogs = std::make_shared<ZoneLogCorrectionStyle>();
    zoneLogs->setOn(true);
    setup.alg.getMakeZonesStyle()->setZoneLogCorrectionStyle(zoneLogs);
    std::map<int, ZoneLogCorrectionVector> zoneLogData;
    // Only horizon 2 has zone log data, with two corrections.
    zoneLogData[2].corrections = {1.0, 2.0};
    setup.alg.setZoneLogData(&zoneLogData);
    HorizonStyle horizon2;
    // The recorder's stub only prints the factor address, as 64.
    horizon2.setUncertainty(reinterpret_cast<const FactorStyle*>(0x40));
    std::map<int, const HorizonStyle*> horizonStyles{{2, &horizon2}};
    setup.alg.setHorizonStyles(&horizonStyles);
    const auto* uncertainty = reinterpret_cast<const UncertaintyStyle*>(0x80);
    setup.alg.setUncertaintyStyle(uncertainty, true);
    ZbRecorder recorder;
    recorder.uncertaintyStyle = uncertainty;
    setup.alg.execute();
    // Horizon 2 is adjusted against horizon 1 as reference. The uncertainty and zone log passes
    // use the same reference, each once.
    EXPECT_EQ(recorder.starting("adjustWells"), (std::vector<std::string>{"adjustWells 1 tops=1 conform=0 ref=undef",
                                                                          "adjustWells 2 tops=1 conform=0 ref=1"}));
    EXPECT_EQ(recorder.starting("uncertainty"),
              std::vector<std::string>{"uncertainty 2 style=1 factor=64 ref=1 tops=1"});
    EXPECT_EQ(recorder.starting("zoneLogs"), std::vector<std::string>{"zoneLogs 2 entry=2 ref=1"});
    EXPECT_EQ(recorder.depth, 0);

    // Switched off: no pass.
    setup.alg.setUncertaintyStyle(uncertainty, false);
    zoneLogs->setOn(false);
    v.adjustAfterwards = false;
    ZbRecorder off;
    setup.alg.execute();
    EXPECT_EQ(off.count("adjustWells"), 0);
    EXPECT_EQ(off.count("uncertainty"), 0);
    EXPECT_EQ(off.count("zoneLogs"), 0);
}

}  // namespace
