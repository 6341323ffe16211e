// The per-cell calculators' cell loop: markers, progress and cancel, undefined values, failures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <thread>

#include "celloria/calculators/MakePropertyAlg_ValueCellAngle.h"
#include "celloria/calculators/MakePropertyAlg_ValueCellHeight.h"
#include "celloria/calculators/MakePropertyAlg_ValueConstant.h"
#include "celloria/calculators/MakePropertyAlg_ValueContact.h"
#include "celloria/calculators/MakePropertyAlg_ValueInsideOut.h"
#include "celloria/calculators/MakePropertyAlg_ValueNormal.h"
#include "celloria/calculators/MakePropertyAlg_ValueRandom.h"
#include "celloria/calculators/MakePropertyAlg_ValueSegments.h"
#include "celloria/calculators/MakePropertyAlg_ValueVolume.h"
#include "celloria/calculators/MakePropertyAlg_ValueZones.h"
#include "host/base/Variables.h"
#include "host/util/AllocationGuard.h"
#include "host/util/RecordingSink.h"
#include "tests/calculators/CalculatorTestSupport.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/fixtures/GridFixtures.h"

using calctest::MarkerFolder;

namespace {

// A calculator whose settings check and values a test scripts; it records the cells it is asked for.
class ScriptedCalc : public MakePropertyAlgValue {
public:
    // INDEX returns the cell's index as its value, UNDEFINED returns UNDEF_FLOAT and NAN_VALUE
    // returns a quiet NaN.
    enum Values { INDEX, UNDEFINED, NAN_VALUE };

    explicit ScriptedCalc(const PillarGrid2& grid) : MakePropertyAlgValue(grid) {}

    bool initResult = true;
    Values values = INDEX;
    int initCalls = 0;
    // The mutex guards visited and threads, because the parallel loop calls FindValue from several
    // threads. They are mutable because FindValue is const.
    mutable std::mutex lock;
    mutable std::vector<int> visited;
    mutable std::vector<std::thread::id> threads;
    // Requests a cancel while this many cells have been computed: every later cell polls after it.
    int cancelAtCell = 0;
    ms::RecordingSink* sink = nullptr;

private:
    // Counts calls so the test can check that execute calls InitValue exactly once. That holds
    // even for zero cells, refused settings or a cancel already pending.
    bool InitValue(const MakePropertyStyle*) override {
        ++initCalls;
        return initResult;
    }
    // The index and calling thread are recorded under the lock. The == test makes the cancel
    // request happen only once: with cancelAtCell 30, it fires on the 30th call, whichever thread
    // makes it.
    float FindValue(const Property* property, const Index3& cell) const override {
        const int n = property->getCellIndex(cell);
        {
            std::lock_guard<std::mutex> guard(lock);
            visited.push_back(n);
            threads.push_back(std::this_thread::get_id());
            if (sink && cancelAtCell > 0 && static_cast<int>(visited.size()) == cancelAtCell) sink->requestCancel();
        }
        if (values == UNDEFINED) return UNDEF_FLOAT;
        if (values == NAN_VALUE) return std::numeric_limits<float>::quiet_NaN();
        return static_cast<float>(n);
    }
    // Placing a marker file with this name in the application folder makes the loop run serially,
    // as the serial cases below show.
    const char* getLockFileName() const override { return "VALUE_SCRIPTED.lock"; }
};

// -1 is never a cell index, so a cell that still holds OLD was not written.
constexpr float OLD = -1.0f;

// ALL means every cell holds its index and NONE means every cell holds OLD. FIRST_TEN means cells
// 0 to 9 hold their index and the rest hold OLD. OLD_OR_NEW allows either value per cell, for
// loops stopped at a point that depends on thread timing.
enum class Written { ALL, NONE, FIRST_TEN, OLD_OR_NEW };

struct LoopCase {
    const char* name;
    int cells;  // of a column of cells
    bool init;
    ScriptedCalc::Values values;
    bool serialMarker;
    bool noProgressMarker;
    int cancelAfter;  // progress reports before the cancel; 0 never, -1 pending before the run
    bool result;
    Written written;
    int cancelAtCell = 0;  // a cancel requested from inside the loop, once this many cells are computed
};

using fixtures::PrintTo;

class CellLoop : public ::testing::TestWithParam<LoopCase> {};

TEST_P(CellLoop, EdgeCases) {
    const LoopCase& c = GetParam();
    MarkerFolder markers;
    if (c.serialMarker) markers.add("VALUE_SCRIPTED.lock");
    if (c.noProgressMarker) markers.add("noprogress.lock");
    ms::RecordingSink sink;
    ms::ScopedSink installed(sink);
    // A value of -1 requests the cancel before execute starts. A positive value makes the sink
    // cancel after that many progress reports.
    if (c.cancelAfter < 0) sink.requestCancel();
    if (c.cancelAfter > 0) sink.cancelAfter(c.cancelAfter);

    // The grid always has 100 layers, while the property has c.cells cells. The size-0 case
    // therefore loops over nothing and must still return true.
    auto grid = fixtures::makeBoxGrid(Index3(1, 1, 100), Vertex3(10, 10, 1));
    auto property = FloatProperty::createByCellSize(Index3(1, 1, c.cells));
    for (int n = 0; n < property->getSize(); ++n) property->setFloatAt(n, OLD);
    ScriptedCalc calc(*grid);
    calc.initResult = c.init;
    calc.values = c.values;
    calc.cancelAtCell = c.cancelAtCell;
    calc.sink = &sink;

    // The settings are null, and ScriptedCalc ignores them. The refusal case comes only from
    // initResult.
    EXPECT_EQ(calctest::run(calc, nullptr, property.get()), c.result);
    EXPECT_EQ(calc.initCalls, 1);
    // Every progress scope that was opened must also be closed, including when the run is refused
    // or cancelled.
    EXPECT_TRUE(sink.isBalanced());
    for (int n = 0; n < property->getSize(); ++n) {
        const float v = property->getFloatAt(n);
        switch (c.written) {
        case Written::ALL: EXPECT_EQ(v, float(n)) << n; break;
        case Written::NONE: EXPECT_EQ(v, OLD) << n; break;
        case Written::FIRST_TEN: EXPECT_EQ(v, n < 10 ? float(n) : OLD) << n; break;
        case Written::OLD_OR_NEW: EXPECT_TRUE(v == OLD || v == float(n)) << n; break;
        }
    }
}

// Several cases pin behaviour that is easy to miss. Undefined and NaN values leave the old value
// in place while the run still succeeds. Refused settings write nothing even with both markers
// present. With the noprogress marker, a pending cancel is never seen, so every cell is written. A
// cancel already pending in a parallel run writes nothing and returns false. A cancel at the 30th
// computed cell leaves a mix that depends on timing.
INSTANTIATE_TEST_SUITE_P(
    Cases, CellLoop,
    ::testing::Values(
        LoopCase{"size 0", 0, true, ScriptedCalc::INDEX, false, false, 0, true, Written::ALL},
        LoopCase{"settings refused with both markers", 100, false, ScriptedCalc::INDEX, true, true, 0, false,
                 Written::NONE},
        LoopCase{"every value undefined", 100, true, ScriptedCalc::UNDEFINED, false, false, 0, true, Written::NONE},
        LoopCase{"every value NaN", 100, true, ScriptedCalc::NAN_VALUE, false, false, 0, true, Written::NONE},
        LoopCase{"parallel writes every cell", 100, true, ScriptedCalc::INDEX, false, false, 0, true, Written::ALL},
        LoopCase{"noprogress never sees a pending cancel", 100, true, ScriptedCalc::INDEX, false, true, -1, true,
                 Written::ALL},
        LoopCase{"noprogress serial never sees a pending cancel", 100, true, ScriptedCalc::INDEX, true, true, -1, true,
                 Written::ALL},
        LoopCase{"serial cancel at the 11th cell", 100, true, ScriptedCalc::INDEX, true, false, 11, false,
                 Written::FIRST_TEN},
        LoopCase{"parallel cancel pending", 100, true, ScriptedCalc::INDEX, false, false, -1, false, Written::NONE},
        LoopCase{"parallel cancel during the loop", 100, true, ScriptedCalc::INDEX, false, false, 0, false,
                 Written::OLD_OR_NEW, 30}),
    [](const auto& info) { return fixtures::caseName(info.param.name); });

// With the serial marker, the 4 by 3 by 5 = 60 cells are visited in index order, all on the thread
// that called execute.
TEST(CellLoopSerial, VisitsCellsInOrderOnTheCallingThread) {
    MarkerFolder markers;
    markers.add("VALUE_SCRIPTED.lock");
    auto grid = fixtures::makeBoxGrid(Index3(4, 3, 5), Vertex3(10, 10, 1));
    auto property = calctest::floatProperty(*grid, OLD);
    ScriptedCalc calc(*grid);
    ASSERT_TRUE(calctest::run(calc, nullptr, property.get()));
    ASSERT_EQ(calc.visited.size(), 60u);
    for (int n = 0; n < 60; ++n) {
        EXPECT_EQ(calc.visited[static_cast<size_t>(n)], n);
        EXPECT_EQ(calc.threads[static_cast<size_t>(n)], std::this_thread::get_id());
    }
    // The marker is looked for at every run: without it the loop runs in parallel again and still fills all.
    markers.remove("VALUE_SCRIPTED.lock");
    // Only visited is cleared; threads keeps the first run's entries, and the second run is
    // checked only by its count.
    calc.visited.clear();
    ASSERT_TRUE(calctest::run(calc, nullptr, property.get()));
    EXPECT_EQ(calc.visited.size(), 60u);
}

TEST(CellLoop, ProgressIncrement) {
    // Each pair is a cell count and the expected progress step. The table pins 5 for 0 and 99
    // cells and the first rise at 100.
    const std::pair<int, int> cases[] = {{0, 5}, {99, 5}, {100, 6}, {250, 7}, {1000, 15}};
    for (const auto& [n, step] : cases) EXPECT_EQ(MakePropertyAlg::getProgressInc(n), step) << n;
}

TEST(CellLoop, MarkerFileOfEachCalculator) {
    auto grid = fixtures::makeBoxGrid(Index3(2, 2, 2), Vertex3(10, 10, 1));
    // Two entries each, one per layer of the 2 by 2 by 2 grid: the smallest arguments the
    // constructors take.
    const IntVector zones(2, 0);
    const KidTagVector tags(2, KidTag(0));
    const MakePropertyAlg_ValueContact::ParentQuery none;
    const MakePropertyAlg_ValueConstant constant(*grid);
    const MakePropertyAlg_ValueRandom random(*grid);
    const MakePropertyAlg_ValueNormal normal(*grid);
    const MakePropertyAlg_ValueZones zonesOnly(*grid, false, zones);
    const MakePropertyAlg_ValueZones zonesSegments(*grid, true, zones);
    const MakePropertyAlg_ValueSegments segments(*grid, tags);
    const MakePropertyAlg_ValueContact contact(*grid, tags, *grid, none);
    const MakePropertyAlg_ValueCellAngle angle(*grid);
    const MakePropertyAlg_ValueInsideOut insideOut(*grid);
    const MakePropertyAlg_ValueCellHeight height(*grid);
    const MakePropertyAlg_ValueVolume volume(*grid);
    // Both zone variants share VALUE_ZONES.lock, and the contact calculator uses
    // VALUE_ABOVE_CONTACT.lock. A marker must use these names, not names derived from the classes.
    const std::pair<const MakePropertyAlgValue*, const char*> cases[] = {
        {&constant, "VALUE_CONSTANT.lock"},     {&random, "VALUE_RANDOM.lock"},
        {&normal, "VALUE_NORMAL.lock"},         {&zonesOnly, "VALUE_ZONES.lock"},
        {&zonesSegments, "VALUE_ZONES.lock"},   {&segments, "VALUE_SEGMENTS.lock"},
        {&contact, "VALUE_ABOVE_CONTACT.lock"}, {&angle, "VALUE_CELL_ANGLE.lock"},
        {&insideOut, "VALUE_INSIDE_OUT.lock"},  {&height, "VALUE_CELL_HEIGHT.lock"},
        {&volume, "VALUE_VOLUME.lock"}};
    for (const auto& [alg, name] : cases) EXPECT_EQ(MakePropertyAlgValueTestPeer::lockFileName(*alg), name);
}

TEST(CellLoop, UnusableSettingsWriteNothingEvenWithBothMarkers) {
    MarkerFolder markers;
    markers.add("VALUE_CELL_ANGLE.lock");
    markers.add("noprogress.lock");
    auto grid = fixtures::makeBoxGrid(Index3(3, 2, 2), Vertex3(10, 10, 1));
    auto property = calctest::floatProperty(*grid, OLD);
    auto settings = MakePropertyStyle::create();
    // Angle type 4, which the calculator refuses in InitValue. No cell may be written, even with
    // the serial and noprogress markers present.
    settings->setCellAngleType(static_cast<MakePropertyStyle::AngleType>(4));
    MakePropertyAlg_ValueCellAngle calc(*grid);
    EXPECT_FALSE(calctest::run(calc, settings.get(), property.get()));
    for (float v : calctest::valuesOf(*property)) EXPECT_EQ(v, OLD);
    // Null settings or property are refused the same way.
    MakePropertyAlg_ValueConstant constant(*grid);
    // The constant calculator refuses a null settings pointer, and then a null property. Both
    // return false and leave the values at OLD.
    EXPECT_FALSE(calctest::run(constant, nullptr, property.get()));
    EXPECT_FALSE(calctest::run(constant, settings.get(), nullptr));
    for (float v : calctest::valuesOf(*property)) EXPECT_EQ(v, OLD);
}

// An expression that cannot be evaluated throws Variables::EvaluationError out of execute. This
// happens before any cell changes, and with the progress scopes closed.
TEST(CellLoop, WorkflowVariableErrorPassesOutBeforeAnythingIsWritten) {
    Variables variables;
    ScopedActiveVariables active(&variables);
    variables.set("a", 1.0);  // moves the stamp, so the expression is evaluated
    auto grid = fixtures::makeBoxGrid(Index3(3, 2, 2), Vertex3(10, 10, 1));
    auto property = calctest::floatProperty(*grid, OLD);
    auto settings = MakePropertyStyle::create();
    // The expression names the variable "unknown", which was never set, so evaluating it throws.
    settings->constantValue.setExpr("unknown + 1");
    ms::RecordingSink sink;
    ms::ScopedSink installed(sink);
    MakePropertyAlg_ValueConstant calc(*grid);
    EXPECT_THROW(calctest::run(calc, settings.get(), property.get()), Variables::EvaluationError);
    for (float v : calctest::valuesOf(*property)) EXPECT_EQ(v, OLD);
    EXPECT_TRUE(sink.isBalanced());
}

// A failed widening of an integer property inside a worker used to end the process at the edge of the
// parallel region; it now stops the loop and leaves execute, scopes closed.
TEST(CellLoop, RegressionWorkerExceptionIsRethrownAfterTheLoop) {
    auto grid = fixtures::makeBoxGrid(Index3(20, 10, 5), Vertex3(10, 10, 1));
    // An integer property with 20 by 10 by 5 = 1000 cells, each holding 1, so the loop has enough
    // cells to run in parallel.
    auto property = calctest::intProperty(*grid, 1);
    auto settings = MakePropertyStyle::create();
    // 70000 forces the integer property to widen when a cell is written, and the injector below
    // makes that allocation fail.
    settings->constantValue.set(70000.0f);
    ms::RecordingSink sink;
    ms::ScopedSink installed(sink);
    MakePropertyAlg_ValueConstant calc(*grid);
    bool thrown = false;
    {
        // The injector lives only in this block, so the rerun further down allocates normally.
        sys::AllocationFaultInjector failing(1);
        try {
            calctest::run(calc, settings.get(), property.get());
        } catch (CMemoryException* e) {
            e->Delete();
            thrown = true;
        }
    }
    EXPECT_TRUE(thrown);
    EXPECT_TRUE(sink.isBalanced());
    // The property stays usable: the next run fills it.
    ASSERT_TRUE(calctest::run(calc, settings.get(), property.get()));
    for (float v : calctest::valuesOf(*property)) EXPECT_EQ(v, 70000.0f);
}

}  // namespace
