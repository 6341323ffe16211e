// The modelling run driver: which algorithm each method code gets, the facies loop with its questions and
// cancels, and the finishing steps around a run, with fake algorithms registered for the codes.
#include "celloria/geostat/GeoEASKit.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/modelling/MainPropModAlg.h"
#include "celloria/modelling/PropAssignAlg.h"
#include "celloria/modelling/PropInterpAlg.h"
#include "celloria/modelling/PropModAlgRegistry.h"
#include "host/base/Factory.h"
#include "host/geometry/Compass.h"
#include "host/util/AllocationGuard.h"
#include "host/util/ApplicationFolder.h"
#include "host/util/RecordingSink.h"
#include "tests/fixtures/WorkFolder.h"
#include "tests/modelling/AlgTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// What the fake algorithms write and answer, per settings object.
struct FakeScript {
    std::map<const Interpolate3Style*, float> values;  // default 1.0
    std::map<const Interpolate3Style*, bool> fails;
    std::map<const Interpolate3Style*, std::function<void()>> before;
    std::map<const Interpolate3Style*, std::function<void()>> after;  // once the fake has written its values
    std::vector<int> holes;                                           // linear indices the fakes leave alone
    std::map<int, float> cellValues;  // values of single cells (linear index), in place of the settings' value
    int created = 0;
    int executed = 0;
};
FakeScript script;

class FakeAlg : public BasePropModAlg {
public:
    int tag = -1;
    Shared* duplicate() const override { return new FakeAlg(*this); }
    bool execute(const Interpolate3Style& settings) override {
        ++script.executed;
        if (auto hook = script.before.find(&settings); hook != script.before.end()) hook->second();
        const auto value = script.values.find(&settings);
        int first = 0, last = -1, count = 0;
        findCellIndexLimit(&first, &last, &count);
        for (int n = first; n <= last; ++n)
            if (getFilter().isFilterDef(n) &&
                std::find(script.holes.begin(), script.holes.end(), n) == script.holes.end()) {
                const auto own = script.cellValues.find(n);
                getOutput()->setVirtualAt(n, own != script.cellValues.end() ? own->second
                                             : value == script.values.end() ? 1.0f
                                                                            : value->second);
            }
        if (auto hook = script.after.find(&settings); hook != script.after.end()) hook->second();
        return !script.fails.count(&settings);
    }
};

template <int TAG>
shared::Ptr<BasePropModAlg> makeFake() {
    ++script.created;
    FakeAlg* alg = new FakeAlg();
    alg->tag = TAG;
    return shared::Ptr<BasePropModAlg>(alg);
}

// Registers a creator for a code for one test and puts back what was there.
class Registered {
public:
    Registered(int code, PropModAlgRegistry::Creator creator)
        : code_(code), old_(PropModAlgRegistry::add(code, creator)) {}
    ~Registered() { PropModAlgRegistry::add(code_, old_); }
    Registered(const Registered&) = delete;
    Registered& operator=(const Registered&) = delete;

private:
    int code_;
    PropModAlgRegistry::Creator old_;
};

int tagOf(const shared::Ptr<BasePropModAlg>& alg) {
    const FakeAlg* fake = dynamic_cast<const FakeAlg*>(alg.get());
    return fake ? fake->tag : -100;
}

// A 3 x 4 x 5 run on a box grid with the zone in layers 1..3, a copy property of 0.5 and an output of
// 9.0 everywhere; the fake is registered for method 7 (the zone's method).
struct DriverRun {
    static constexpr int NI = 3, NJ = 4, NK = 5;
    shared::Ptr<PillarGrid2> grid =
        fixtures::makeBoxGrid(Index3(NI, NJ, NK), Vertex3(100.0, 50.0, 10.0), Vertex3(0.0, 0.0, -2000.0));
    shared::Ptr<FloatProperty> output = FloatProperty::createByCellSize(Index3(NI, NJ, NK));
    shared::Ptr<FloatProperty> copy = FloatProperty::createByCellSize(Index3(NI, NJ, NK));
    shared::Ptr<DefGrid3> mask = DefGrid3::create(Index3(NI, NJ, NK));
    shared::Ptr<Interpolate3Style> zone = Interpolate3Style::create();
    shared::Ptr<MainPropModAlg> driver = MainPropModAlg::create();
    ms::RecordingSink sink;
    ms::ScopedSink scope{sink};
    Registered fake7{7, &makeFake<7>};

    DriverRun() {
        script = FakeScript();
        for (int n = 0; n < output->getNoCells(); ++n) {
            output->setFloatAt(n, 9.0f);
            copy->setFloatAt(n, 0.5f);
        }
        driver->setPillarGrid(grid.get(), mask.get());
        driver->setNewProperty(output.get());
        driver->setZone(1, 3, false);
        driver->setExtZoneName("Z");
        driver->setCopyProperty(copy.get());
        zone->setMethod(geoEnums::GlobalInterpType(7));
        zone->doCalculate(true);
    }
    float at(int i, int j, int k) const { return output->getFloatAt(Index3(i, j, k)); }
};

// ---- the factory ----

struct FactoryCase {
    int method;
    int entry;  // the registry entry whose creator is used; -1: none
};

void PrintTo(const FactoryCase& c, std::ostream* os) { *os << "method " << c.method << ", entry " << c.entry; }

class MainPropModAlgFactory : public ::testing::TestWithParam<FactoryCase> {};

template <int... N>
std::vector<std::unique_ptr<Registered>> registerAll(std::integer_sequence<int, N...>) {
    std::vector<std::unique_ptr<Registered>> all;
    (all.push_back(std::make_unique<Registered>(N, &makeFake<N>)), ...);
    return all;
}

TEST_P(MainPropModAlgFactory, MapsTheCodeToItsEntry) {
    // Every code but the host-class ones (26, 29) gets a fake that tells its entry.
    auto all = registerAll(std::make_integer_sequence<int, 26>());
    Registered r27(27, &makeFake<27>), r28(28, &makeFake<28>);
    for (int entry : {30, 31}) PropModAlgRegistry::add(entry, nullptr);
    BasePropModAlg::resetGeostatDllAnswerForTesting();
    EXPECT_EQ(tagOf(MainPropModAlg::createPropModAlg(GetParam().method)),
              GetParam().entry == -1 ? -100 : GetParam().entry);
}

std::vector<FactoryCase> factoryCases() {
    std::vector<FactoryCase> cases;
    for (int m = -1; m <= 31; ++m) {
        int entry = m;
        if (m < 6 || m > 29) entry = 7;
        if (m == 6) entry = 7;               // without the marker
        if (m == 26 || m == 29) entry = -1;  // no host class registered
        cases.push_back({m, entry});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Codes, MainPropModAlgFactory, ::testing::ValuesIn(factoryCases()),
                         [](const ::testing::TestParamInfo<FactoryCase>& info) {
                             const int m = info.param.method;
                             return m < 0 ? std::string("minus1") : "code" + std::to_string(m);
                         });

TEST(MainPropModAlgFactoryTest, TheLibraryRegistersItsDeterministicMethods) {
    BasePropModAlg::resetGeostatDllAnswerForTesting();
    for (int m : {-1, 0, 5, 6, 7, 12, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31})
        EXPECT_TRUE(PropInterpAlg::narrow(MainPropModAlg::createPropModAlg(m).get())) << m;
    EXPECT_TRUE(PropAssignAlg::narrow(MainPropModAlg::createPropModAlg(13).get()));
    for (int m : {26, 29}) EXPECT_FALSE(MainPropModAlg::createPropModAlg(m)) << m;
}

TEST(MainPropModAlgFactoryTest, SixTakesTheEngineEntryWithTheMarker) {
    Registered r7(7, &makeFake<7>), r16(16, &makeFake<16>);
    WorkFolder folder;
    sys::setApplicationFolder(folder.path().string().c_str());
    std::ofstream(folder.file("use_geostat_dll.lock")) << "";
    BasePropModAlg::resetGeostatDllAnswerForTesting();
    EXPECT_EQ(tagOf(MainPropModAlg::createPropModAlg(6)), 16);
    BasePropModAlg::resetGeostatDllAnswerForTesting();
    sys::setApplicationFolder("");
    EXPECT_EQ(tagOf(MainPropModAlg::createPropModAlg(6)), 7);
    BasePropModAlg::resetGeostatDllAnswerForTesting();
}

TEST(MainPropModAlgFactoryTest, HostClassesComeFromTheHostFactory) {
    shared::Factory& factory = shared::Factory::instance();
    for (const char* name : {"EstimationAlg", "MPFaciesAlgorithm"}) {
        const int code = std::string(name) == "EstimationAlg" ? 26 : 29;
        const Identifyable::ClassName className(name);
        EXPECT_FALSE(MainPropModAlg::createPropModAlg(code));
        factory.registerCreator(className, [] { return shared::Ptr<Shared>(makeFake<99>()); });
        EXPECT_EQ(tagOf(MainPropModAlg::createPropModAlg(code)), 99) << name;
        // An object that is no algorithm is refused.
        factory.registerCreator(className, [] { return shared::Ptr<Shared>(Interpolate3Style::create()); });
        EXPECT_FALSE(MainPropModAlg::createPropModAlg(code)) << name;
        factory.removeCreator(className);
    }
    DriverRun run;
    run.zone->setMethod(geoEnums::GlobalInterpType(26));
    EXPECT_FALSE(run.driver->mainExecute(run.zone.get(), true));
}

TEST(MainPropModAlgFactoryTest, ALaterCodeRunsOnceRegistered) {
    DriverRun run;
    run.zone->setMethod(geoEnums::GlobalInterpType(15));
    if (!PropModAlgRegistry::find(15)) { EXPECT_FALSE(run.driver->execute(*run.zone)); }
    Registered r15(15, &makeFake<15>);
    script.values[run.zone.get()] = 3.0f;
    EXPECT_TRUE(run.driver->execute(*run.zone));
    EXPECT_EQ(script.created, 1);
    EXPECT_EQ(run.at(1, 1, 2), 3.0f);  // the copied run state: zone layers and mask
    EXPECT_EQ(run.at(1, 1, 0), 9.0f);
}

// ---- mainExecute ----

TEST(MainPropModAlgRun, NothingToModelTakesTheCopyPropertyInTheZoneLayers) {
    for (int variant = 0; variant < 3; ++variant) {
        DriverRun run;
        if (variant == 0) run.zone->doCalculate(false);
        if (variant >= 1) run.mask->setAllCellDefs(false);  // a filter without cells
        if (variant == 2) run.zone->setMethod(geoEnums::GlobalInterpType(12));
        run.mask->setCellDefAt(0, false);
        EXPECT_TRUE(run.driver->mainExecute(run.zone.get(), true)) << variant;
        EXPECT_EQ(run.at(0, 0, 1), 0.5f) << variant;  // also cells the filter excludes
        EXPECT_EQ(run.at(2, 3, 3), 0.5f) << variant;
        EXPECT_EQ(run.at(1, 1, 0), 9.0f) << variant;  // outside the zone's layers
        EXPECT_EQ(run.at(1, 1, 4), 9.0f) << variant;
        EXPECT_EQ(script.executed, 0);
    }
}

TEST(MainPropModAlgRun, RefusesWhatItCannotRun) {
    DriverRun run;
    EXPECT_FALSE(run.driver->mainExecute(nullptr, true));
    run.zone->setMethod(geoEnums::GlobalInterpType(12));
    EXPECT_FALSE(run.driver->mainExecute(run.zone.get(), true));  // 12 without facies conditioning

    run.zone->setMethod(geoEnums::GlobalInterpType(7));
    shared::Ptr<MainPropModAlg> bare = MainPropModAlg::create();  // no output, no grid
    bare->setCopyProperty(run.copy.get());
    EXPECT_FALSE(bare->mainExecute(run.zone.get(), true));
    bare->setNewProperty(run.output.get());
    EXPECT_FALSE(bare->mainExecute(run.zone.get(), true));
    EXPECT_EQ(run.at(1, 1, 1), 9.0f);
    EXPECT_EQ(script.executed, 0);
}

TEST(MainPropModAlgRun, FinishesASuccessfulRunOnly) {
    struct Case {
        int method;
        bool fillHoles;
        bool fails;
        bool filled;
    };
    for (const Case& c : {Case{7, true, false, true}, Case{7, false, false, false}, Case{14, true, false, false},
                          Case{7, true, true, false}}) {
        DriverRun run;
        Registered r14(14, &makeFake<14>);
        run.zone->setMethod(geoEnums::GlobalInterpType(c.method));
        for (int n = 0; n < run.output->getNoCells(); ++n) run.output->setFloatAt(n, UNDEF_FLOAT);
        run.mask->setCellDefAt(Index3(0, 0, 2), false);  // unfiltered: takes the copy property
        const Index3 hole(1, 1, 2);
        script.values[run.zone.get()] = 2.0f;
        if (c.fails) script.fails[run.zone.get()] = true;
        script.holes.push_back(run.output->getCellIndex(hole));
        const bool ok = run.driver->mainExecute(run.zone.get(), c.fillHoles);
        EXPECT_EQ(ok, !c.fails);
        EXPECT_EQ(run.at(2, 2, 2), 2.0f);
        EXPECT_EQ(run.at(0, 0, 2), c.fails ? UNDEF_FLOAT : 0.5f) << c.method;
        EXPECT_EQ(run.at(1, 1, 0), UNDEF_FLOAT);  // outside the zone
        EXPECT_EQ(run.at(1, 1, 2) != UNDEF_FLOAT, c.filled) << c.method << c.fillHoles;
        EXPECT_TRUE(run.sink.isBalanced());
        if (!c.fails) {
            const std::vector<std::string> texts = run.sink.texts("progressText");
            EXPECT_NE(std::find(texts.begin(), texts.end(), "Modeling for zone \"Z\"..."), texts.end());
        }
    }
}

// ---- the facies loop ----

// Facies codes 1 and 3 in the zone (left half 1, right half 3 in every layer); code 3 has its own settings.
struct FaciesRun : DriverRun {
    shared::Ptr<IntProperty> facies = IntProperty::createByCellSize(Index3(NI, NJ, NK));
    Interpolate3Style* three;

    FaciesRun() {
        for (int k = 0; k < NK; ++k)
            for (int j = 0; j < NJ; ++j)
                for (int i = 0; i < NI; ++i) facies->setIntAt(Index3(i, j, k), i == 0 ? 1 : 3);
        zone->getFacies().use(true);
        zone->getFacies().setFacies(facies.get());
        three = zone->getByHierarchyCode(3, true);
        three->setMethod(geoEnums::GlobalInterpType(7));
        script.values[zone.get()] = 10.0f;
        script.values[three] = 30.0f;
    }
    void expectFilterBack() const {
        const PropertyFilter& filter = driver->getFilter();
        EXPECT_EQ(filter.getFilterGrid(), mask.get());
        EXPECT_EQ(filter.getMinK(), 1);
        EXPECT_EQ(filter.getMaxK(), 3);
        EXPECT_TRUE(filter.useZones());
        EXPECT_EQ(filter.getCellsArray(), nullptr);
    }
    std::vector<std::string> questions() const { return sink.texts("question"); }
};

TEST(MainPropModAlgFacies, EachCodeInUseRunsWithItsOwnSettings) {
    FaciesRun run;
    EXPECT_TRUE(run.driver->mainExecute(run.zone.get(), false));
    EXPECT_EQ(run.at(0, 2, 2), 10.0f);  // code 1: the zone's settings
    EXPECT_EQ(run.at(2, 2, 2), 30.0f);  // code 3: its own
    EXPECT_EQ(run.at(1, 1, 0), 9.0f);
    EXPECT_EQ(script.created, 2);  // code 0 and 2 are not in use
    run.expectFilterBack();
    EXPECT_TRUE(run.questions().empty());
    EXPECT_TRUE(run.sink.isBalanced());
}

TEST(MainPropModAlgFacies, AFailingFaciesAsksWhetherToGoOn) {
    const std::string question =
        "An error has been found in zone \"Z\"\nwith the facies code = 1.\n\nDo you want keep the result of the "
        "previous facies\nand continue modeling the rest of the facies ?";
    for (bool yes : {false, true}) {
        FaciesRun run;
        run.zone->setMethod(geoEnums::GlobalInterpType(12));  // code 1's settings: never reaches the factory
        run.sink.scriptYes(yes);
        EXPECT_EQ(run.driver->mainExecute(run.zone.get(), false), yes);
        EXPECT_EQ(run.questions(), std::vector<std::string>{question});
        EXPECT_EQ(run.at(0, 2, 2), 9.0f);
        EXPECT_EQ(run.at(2, 2, 2), yes ? 30.0f : 9.0f);  // "yes" runs the rest
        run.expectFilterBack();
        EXPECT_TRUE(run.sink.isBalanced());
    }
}

TEST(MainPropModAlgFacies, ANoKeepsWhatEarlierFaciesWrote) {
    FaciesRun run;
    run.three->setMethod(geoEnums::GlobalInterpType(12));
    run.sink.scriptYes(false);
    EXPECT_FALSE(run.driver->mainExecute(run.zone.get(), false));
    ASSERT_EQ(run.questions().size(), 1u);
    EXPECT_NE(run.questions()[0].find("with the facies code = 3."), std::string::npos);
    EXPECT_EQ(run.at(0, 2, 2), 10.0f);
    EXPECT_EQ(run.at(0, 0, 0), 9.0f);  // no finishing step after a failure
}

TEST(MainPropModAlgFacies, ACancelEndsWithoutTheQuestion) {
    FaciesRun run;
    script.fails[run.zone.get()] = true;
    script.before[run.zone.get()] = [&run] { run.sink.requestCancel(); };
    EXPECT_FALSE(run.driver->mainExecute(run.zone.get(), false));
    EXPECT_TRUE(run.questions().empty());
    EXPECT_EQ(script.executed, 1);
    run.expectFilterBack();
    EXPECT_TRUE(run.sink.isBalanced());
}

TEST(MainPropModAlgFacies, AnExceptionLeavesTheFilterAndScopesBack) {
    FaciesRun run;
    script.before[run.three] = [] { throw std::runtime_error("out of memory"); };
    EXPECT_THROW(run.driver->mainExecute(run.zone.get(), false), std::runtime_error);
    run.expectFilterBack();
    EXPECT_TRUE(run.sink.isBalanced());
}

TEST(MainPropModAlgFacies, CodesOutsideTheMaskOrNoneInUse) {
    {
        FaciesRun run;  // every code-3 cell lies outside the mask
        for (int k = 0; k < DriverRun::NK; ++k)
            for (int j = 0; j < DriverRun::NJ; ++j)
                for (int i = 1; i < DriverRun::NI; ++i) run.mask->setCellDefAt(Index3(i, j, k), false);
        run.facies->setIntAt(Index3(0, 0, 0), 3);  // in use outside the zone's layers only
        EXPECT_TRUE(run.driver->mainExecute(run.zone.get(), false));
        EXPECT_EQ(script.created, 1);
    }
    {
        FaciesRun run;
        for (int n = 0; n < run.facies->getNoCells(); ++n) run.facies->setIntAt(n, INT32_MAX);
        EXPECT_FALSE(run.driver->mainExecute(run.zone.get(), false));
        EXPECT_EQ(script.created, 0);
    }
}

TEST(MainPropModAlgFacies, TheCodeMaskFollowsTheGridSize) {
    FaciesRun run;
    ASSERT_TRUE(run.driver->mainExecute(run.zone.get(), false));
    // The same driver on a larger grid.
    const Index3 size(4, 2, 5);
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(size, Vertex3(10.0, 10.0, 1.0), Vertex3(0.0, 0.0, 0.0));
    shared::Ptr<FloatProperty> output = FloatProperty::createByCellSize(size);
    shared::Ptr<IntProperty> facies = IntProperty::createByCellSize(size);
    for (int n = 0; n < facies->getNoCells(); ++n) facies->setIntAt(n, 3);
    run.zone->getFacies().setFacies(facies.get());
    run.driver->setPillarGrid(grid.get(), nullptr);
    run.driver->setNewProperty(output.get());
    ASSERT_TRUE(run.driver->mainExecute(run.zone.get(), false));
    EXPECT_EQ(output->getFloatAt(Index3(3, 1, 2)), 30.0f);
}

// Holes a facies' run leaves are filled from cells of that facies: its neighbours in the facies, else the nearest
// modelled cell of the facies in the zone. A facies of which no cell was modelled is left to the zone's fill, which
// takes other facies' values, and said with its count. A method that the finishing fill skips is not filled per
// facies either.
TEST(MainPropModAlgFacies, AFaciesHolesTakeValuesOfThatFacies) {
    struct Case {
        const char* name;
        int ownMethod;                  // the method of code 3
        std::vector<Index3> holes;      // cells the fakes leave without a value
        std::vector<Index3> toCodeOne;  // cells given code 1
        Index3 probe;                   // a hole, and the value it ends with
        float expected;
        std::map<int, int> fromOthers;
    };
    std::vector<Index3> allOfCodeOne;
    for (int k = 1; k <= 3; ++k)
        for (int j = 0; j < DriverRun::NJ; ++j) allOfCodeOne.emplace_back(0, j, k);
    const Case cases[] = {
        // Its neighbours of code 3 all hold 30; the one of code 1 (10) is not taken.
        {"neighbours of its facies", 7, {Index3(1, 1, 2)}, {}, Index3(1, 1, 2), 30.0f, {}},
        // Code 1 amid code 3: (0, 2, 2), two steps away, holds 12; the other cells of code 1 are farther.
        {"nearest of its facies", 7, {Index3(2, 2, 2)}, {Index3(2, 2, 2)}, Index3(2, 2, 2), 12.0f, {}},
        {"no cell of its facies", 7, allOfCodeOne, {}, Index3(0, 1, 2), 30.0f, {{1, 12}}},
        // Object modelling is not filled: the zone's fill takes both codes' values (weights 2 for 10, 8 for 30).
        {"a method not filled", 14, {Index3(1, 1, 2)}, {}, Index3(1, 1, 2), 26.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaciesRun run;
        Registered r14(14, &makeFake<14>);
        run.three->setMethod(geoEnums::GlobalInterpType(c.ownMethod));
        for (int n = 0; n < run.output->getNoCells(); ++n) run.output->setFloatAt(n, UNDEF_FLOAT);
        for (const Index3& cell : c.toCodeOne) run.facies->setIntAt(cell, 1);
        for (const Index3& cell : c.holes) script.holes.push_back(run.output->getCellIndex(cell));
        script.cellValues[run.output->getCellIndex(Index3(0, 2, 2))] = 12.0f;

        ASSERT_TRUE(run.driver->mainExecute(run.zone.get(), true));
        EXPECT_FLOAT_EQ(run.at(c.probe.i, c.probe.j, c.probe.k), c.expected);
        EXPECT_EQ(run.driver->getCellsFilledFromOtherFacies(), c.fromOthers);
        const std::vector<std::string> warnings = run.sink.texts("warning");
        if (c.fromOthers.empty())
            EXPECT_TRUE(warnings.empty()) << ::testing::PrintToString(warnings);
        else
            EXPECT_EQ(warnings, std::vector<std::string>{"Zone \"Z\": 12 cells of facies code 1 filled from "
                                                         "neighbouring cells of other facies: no modelled cell of "
                                                         "that facies in the zone reaches them."});
        run.expectFilterBack();
        EXPECT_TRUE(run.sink.isBalanced());
    }
}

// The count is that of the last run: a host that words it itself turns the warning off, a run without such cells
// (the next zone, say) clears it, and so does a run that fills no hole.
TEST(MainPropModAlgFacies, TheCountOfFillsFromOtherFaciesIsThatOfTheLastRun) {
    FaciesRun run;
    run.driver->warnOfFillsFromOtherFacies(false);
    for (int n = 0; n < run.output->getNoCells(); ++n) run.output->setFloatAt(n, UNDEF_FLOAT);
    for (int k = 1; k <= 3; ++k)
        for (int j = 0; j < DriverRun::NJ; ++j) script.holes.push_back(run.output->getCellIndex(Index3(0, j, k)));
    ASSERT_TRUE(run.driver->mainExecute(run.zone.get(), true));
    EXPECT_EQ(run.driver->getCellsFilledFromOtherFacies(), (std::map<int, int>{{1, 12}}));
    EXPECT_EQ(run.sink.count("warning"), 0);

    for (int n = 0; n < run.output->getNoCells(); ++n) run.output->setFloatAt(n, UNDEF_FLOAT);
    ASSERT_TRUE(run.driver->mainExecute(run.zone.get(), false));  // holes kept
    EXPECT_EQ(run.at(0, 1, 2), UNDEF_FLOAT);
    EXPECT_TRUE(run.driver->getCellsFilledFromOtherFacies().empty());

    script.holes.clear();
    run.driver->setZone(0, 4, false);
    run.driver->warnOfFillsFromOtherFacies(true);
    ASSERT_TRUE(run.driver->mainExecute(run.zone.get(), true));
    EXPECT_TRUE(run.driver->getCellsFilledFromOtherFacies().empty());
    EXPECT_EQ(run.sink.count("warning"), 0);
}

// A facies whose run failed is named (`getFailedFacies`), and while each facies runs the driver says which it is.
// When the user goes on, the zone's fill gives the failed facies' empty cells other facies' values: they are counted
// with the other fills and said as cells of a failed run. A later run starts with neither.
TEST(MainPropModAlgFacies, AFailedFaciesIsNamedAndItsCellsFilledFromOthersCounted) {
    const std::string warning =
        "Zone \"Z\": 24 cells of facies code 3 filled from neighbouring cells of other "
        "facies: the run of that facies failed.";
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "going on" : "stopping");
        FaciesRun run;
        for (int n = 0; n < run.output->getNoCells(); ++n) run.output->setFloatAt(n, UNDEF_FLOAT);
        for (int k = 1; k <= 3; ++k)
            for (int j = 0; j < DriverRun::NJ; ++j)
                for (int i = 1; i < DriverRun::NI; ++i)
                    script.holes.push_back(run.output->getCellIndex(Index3(i, j, k)));
        script.fails[run.three] = true;
        std::vector<int> running;
        script.before[run.zone.get()] = [&] { running.push_back(run.driver->getRunningFacies()); };
        script.before[run.three] = [&] { running.push_back(run.driver->getRunningFacies()); };
        run.sink.scriptYes(yes);

        EXPECT_EQ(run.driver->mainExecute(run.zone.get(), true), yes);
        EXPECT_EQ(running, (std::vector<int>{1, 3}));
        EXPECT_EQ(run.driver->getRunningFacies(), UNDEF_INT);
        EXPECT_EQ(run.driver->getFailedFacies(), std::vector<int>{3});
        EXPECT_EQ(run.driver->getCellsFilledFromOtherFacies(),
                  yes ? (std::map<int, int>{{3, 24}}) : (std::map<int, int>{}));
        EXPECT_FLOAT_EQ(run.at(2, 1, 2), yes ? 10.0f : UNDEF_FLOAT);
        EXPECT_EQ(run.sink.texts("warning"), yes ? std::vector<std::string>{warning} : std::vector<std::string>{});
        run.expectFilterBack();

        script.fails.clear();
        script.holes.clear();
        run.sink.clear();
        ASSERT_TRUE(run.driver->mainExecute(run.zone.get(), true));
        EXPECT_TRUE(run.driver->getFailedFacies().empty());
        EXPECT_TRUE(run.driver->getCellsFilledFromOtherFacies().empty());
    }
    // Without the fill nothing is filled and nothing counted; the failure is still named.
    FaciesRun run;
    script.fails[run.three] = true;
    run.sink.scriptYes(true);
    for (int k = 1; k <= 3; ++k) script.holes.push_back(run.output->getCellIndex(Index3(2, 1, k)));
    for (int n = 0; n < run.output->getNoCells(); ++n) run.output->setFloatAt(n, UNDEF_FLOAT);
    ASSERT_TRUE(run.driver->mainExecute(run.zone.get(), false));
    EXPECT_EQ(run.driver->getFailedFacies(), std::vector<int>{3});
    EXPECT_TRUE(run.driver->getCellsFilledFromOtherFacies().empty());
    EXPECT_EQ(run.at(2, 1, 2), UNDEF_FLOAT);
}

// ---- the fill of a facies' holes from its nearest modelled cell ----

// A facies run drawn layer by layer (k = 0 first), a row per j, a character per i: a lower-case letter is a cell of
// facies 1 (a), 2 (b) or 3 (c) that its run models, its upper case a cell the run leaves without a value, '#' a
// cell of facies 1 outside the zone's mask. Each modelled cell n holds 1000 + n, so that a filled hole names its
// source. Every facies runs by the fake of method 7, whose holes are filled. The sink calls `loopEnded` when the
// facies loop ends (its progress scope is popped).
struct DrawnRun {
    struct Sink : ms::RecordingSink {
        std::function<void()> loopEnded;
        void popProgress() noexcept override {
            if (loopEnded) loopEnded();
            RecordingSink::popProgress();
        }
    };

    using Layers = std::vector<std::vector<std::string>>;
    Layers layers;
    Index3 size;
    int kFirst, kLast;  // the zone's layers
    shared::Ptr<PillarGrid2> grid;
    shared::Ptr<FloatProperty> output;
    shared::Ptr<IntProperty> facies;
    shared::Ptr<DefGrid3> mask;
    shared::Ptr<Interpolate3Style> zone = Interpolate3Style::create();
    shared::Ptr<MainPropModAlg> driver = MainPropModAlg::create();
    Sink sink;
    ms::ScopedSink scope{sink};
    Registered fake7{7, &makeFake<7>};

    DrawnRun(Layers drawn, int zoneFirst, int zoneLast)
        : layers(std::move(drawn)),
          size(int(layers[0][0].size()), int(layers[0].size()), int(layers.size())),
          kFirst(zoneFirst),
          kLast(zoneLast),
          grid(fixtures::makeBoxGrid(size, Vertex3(100.0, 50.0, 10.0), Vertex3(0.0, 0.0, -2000.0))),
          output(FloatProperty::createByCellSize(size)),
          facies(IntProperty::createByCellSize(size)),
          mask(DefGrid3::create(size)) {
        script = FakeScript();
        for (int n = 0; n < output->getNoCells(); ++n) {
            const char c = at(n);
            output->setFloatAt(n, UNDEF_FLOAT);
            facies->setIntAt(n, c == '#' ? 1 : std::tolower(c) - 'a' + 1);
            mask->setCellDefAt(output->getCellFromCellIndex(n), c != '#');
            if (std::isupper(c)) script.holes.push_back(n);
            script.cellValues[n] = 1000.0f + float(n);
        }
        driver->setPillarGrid(grid.get(), mask.get());
        driver->setNewProperty(output.get());
        driver->setZone(kFirst, kLast, false);
        driver->setExtZoneName("Z");
        zone->setMethod(geoEnums::GlobalInterpType(7));
        zone->doCalculate(true);
        zone->getFacies().use(true);
        zone->getFacies().setFacies(facies.get());
    }
    char at(int n) const {
        const Index3 cell = output->getCellFromCellIndex(n);
        return layers[size_t(cell.k)][size_t(cell.j)][size_t(cell.i)];
    }
    bool inZone(const Index3& cell) const {
        return cell.k >= kFirst && cell.k <= kLast && layers[size_t(cell.k)][size_t(cell.j)][size_t(cell.i)] != '#';
    }
    bool modelledOf(int n, char hole) const {
        return at(n) == std::tolower(hole) && inZone(output->getCellFromCellIndex(n));
    }
    // Steps between face neighbours through the zone's cells from `from` to each cell; -1 where none leads.
    std::vector<int> stepsFrom(int from) const {
        std::vector<int> steps(size_t(output->getNoCells()), -1);
        std::deque<int> queue{from};
        steps[size_t(from)] = 0;
        for (; !queue.empty(); queue.pop_front()) {
            const int n = queue.front();
            const Index3 cell = output->getCellFromCellIndex(n);
            for (int side = 0; side < compass::NO_CELL_SIDES; ++side) {
                const Index3 next = getNextTo(cell, compass::CellSide(side));
                const int m = output->getCellIndex(next);
                if (m < 0 || !inZone(next) || steps[size_t(m)] >= 0) continue;
                steps[size_t(m)] = steps[size_t(n)] + 1;
                queue.push_back(m);
            }
        }
        return steps;
    }
};

// Each hole that no cell of its facies fills as a neighbour holds the value of the nearest modelled cell of its
// facies in steps through the zone's cells, among cells as near the one of the lowest linear index: a pocket amid
// other facies, a far cell that goes around the mask and not through the end of a row or a layer to the cell that
// follows it in the numbering, a group cut off from its facies' body. A hole that no modelled cell of its facies
// reaches goes to the zone's fill and is counted.
// A group of 100 holes of b between two walls of the mask, whose middle cells are as near to the b at either end of
// the rows around the walls.
DrawnRun::Layers manyHoles() {
    const std::vector<std::string> layer{"baaaaaaaaab", "ba#BBBBB#ab", "ba#BBBBB#ab",
                                         "ba#BBBBB#ab", "ba#BBBBB#ab", "baaaaaaaaab"};
    return DrawnRun::Layers(5, layer);
}

TEST(MainPropModAlgFacies, AHoleTakesTheNearestModelledCellOfItsFacies) {
    struct Case {
        const char* name;
        DrawnRun::Layers layers;
        int kFirst, kLast;
        std::map<int, int> fromOthers = {};
    };
    const Case cases[] = {
        {"pockets",
         {{"aaaaabb", "aaaaabb", "aaaaabb"}, {"aaaaabb", "aaBaabA", "aaaaabb"}, {"aaaaabb", "aaaaabb", "aaaaabb"}},
         0,
         2},
        // The cell after the hole in the numbering is a b at the start of the next row, five steps away.
        {"not through a row's end", {{"aaaaB", "baaaa", "aaaab"}}, 0, 0},
        // The cell ni after it is a b at the start of the next layer, three steps away.
        {"not through a layer's end", {{"aba", "aaa", "aBa"}, {"aba", "aaa", "aaa"}}, 0, 1},
        // Layer 0 lies outside the zone: its b above the hole is no source, and no way through to the b nearer that
        // way; the mask's wall makes the way around, twelve steps to the b at the top left.
        {"a far cell around the mask",
         {{"bbbbbb", "bbbbbb", "bbbbbb", "bbbbbb"},
          {"baa#aa", "aaa#aa", "aaa#aa", "baa#aB"},
          {"aaa#aa", "aaa#aa", "aaa#aa", "aaa#aa"},
          {"aaaaaa", "aaa#aa", "aaa#aa", "aaa#aa"}},
         1,
         3},
        // Its cells lie four or five steps from the body, each as near to several cells of it.
        {"a group cut off from its body",
         {{"bbaaaaa", "bbaaaaa", "bbaaaaa", "bbaaaaa"},
          {"bbaaaaa", "bbaaaaa", "bba#BBa", "bba#BBa"},
          {"bbaaaaa", "bbaaaaa", "bba#BBa", "bba#BBa"},
          {"bbaaaaa", "bbaaaaa", "bbaaaaa", "bbaaaaa"}},
         0,
         3},
        {"a tie", {{"baBab"}}, 0, 0},
        {"many holes", manyHoles(), 0, 4},
        {"cut off from its facies by the mask", {{"b#aBa"}}, 0, 0, {{2, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawnRun run(c.layers, c.kFirst, c.kLast);
        ASSERT_TRUE(run.driver->mainExecute(run.zone.get(), true));
        for (int hole : script.holes) {
            const std::vector<int> steps = run.stepsFrom(hole);
            int nearest = -1;
            for (int n = 0; n < run.output->getNoCells(); ++n)
                if (run.modelledOf(n, run.at(hole)) && steps[size_t(n)] >= 0 &&
                    (nearest < 0 || steps[size_t(n)] < steps[size_t(nearest)]))
                    nearest = n;
            if (nearest < 0) continue;  // left to the zone's fill
            EXPECT_EQ(run.output->getFloatAt(hole), 1000.0f + float(nearest)) << "hole " << hole;
        }
        EXPECT_EQ(run.driver->getCellsFilledFromOtherFacies(), c.fromOthers);
        EXPECT_EQ(run.sink.count("warning"), int(c.fromOthers.size()));
        EXPECT_TRUE(run.sink.isBalanced());
    }
}

// Memory running out in a facies' fill (for the list of its holes, the zone's state, a hole's search, the search from
// the sources, the method's fill) is said once and the run goes on: the holes the fill did not reach go to the zone's
// fill and are counted, and no cell takes a value that the fill without the refusal would not give it. Each
// allocation from the end of a facies' run to the next facies' run (or the end of the loop) is refused in turn, for
// each facies: a facies' refusal leaves the next facies its own fill. The record those holes are kept in is made
// before any facies runs; without it the run fails, said, with nothing modelled.
TEST(MainPropModAlgFacies, MemoryRunningOutInTheFillIsSaidAndTheRunGoesOn) {
    struct Case {
        const char* name;
        DrawnRun::Layers layers;
        int kFirst, kLast;
        int failing = 0;  // a facies whose run fails, the user going on
    };
    const DrawnRun::Layers threeFacies{{"aaabbbccc", "aaabbbccc", "aaabbbccc"},
                                       {"aaabbbccc", "aBabCbcAc", "aaabbbccc"},
                                       {"aaabbbccc", "aaabbbccc", "aaabbbccc"}};
    DrawnRun::Layers manyAndPockets = manyHoles();  // 80 holes of b, one of a amid c and one of c amid a
    manyAndPockets[4] = std::vector<std::string>(6, "ccccccccccc");
    manyAndPockets[4][2][5] = 'A';
    manyAndPockets[0][0][5] = 'C';
    const Case cases[] = {
        {"two facies",
         {{"aaaaabb", "aaaaabb", "aaaaabb"}, {"aaaaabb", "aaBaabA", "aaaaabb"}, {"aaaaabb", "aaaaabb", "aaaaabb"}},
         0,
         2},
        {"three facies", threeFacies, 0, 2},
        {"three facies, of which b fails", threeFacies, 0, 2, 2},
        {"three facies, many holes", manyAndPockets, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs the case, refusing the allocation after `skip` from the end of the run of facies `refused` on (none
        // for 0); whether the refusal came.
        const auto runCase = [&c](DrawnRun& run, int refused, int skip) {
            std::optional<sys::AllocationFaultInjector> refusing;
            bool came = false;
            const auto windowEnds = [&] {
                if (refusing) came = !sys::allocationFaultsPending();
                refusing.reset();
            };
            script.before[run.zone.get()] = windowEnds;
            script.after[run.zone.get()] = [&] {
                const int running = run.driver->getRunningFacies();
                if (running == c.failing)
                    script.fails[run.zone.get()] = true;
                else
                    script.fails.erase(run.zone.get());
                if (running == refused) refusing.emplace(1, skip);
            };
            run.sink.loopEnded = windowEnds;
            run.sink.scriptYes(true);
            EXPECT_TRUE(run.driver->mainExecute(run.zone.get(), true));
            EXPECT_FALSE(refusing);
            return came;
        };
        std::vector<float> unrefused;
        std::map<int, int> unrefusedFromOthers;
        std::set<int> codes;
        {
            DrawnRun run(c.layers, c.kFirst, c.kLast);
            runCase(run, 0, 0);
            EXPECT_EQ(run.driver->getFailedFacies(), c.failing ? std::vector<int>{c.failing} : std::vector<int>{});
            unrefusedFromOthers = run.driver->getCellsFilledFromOtherFacies();
            for (int n = 0; n < run.output->getNoCells(); ++n) {
                unrefused.push_back(run.output->getFloatAt(n));
                if (run.at(n) != '#') codes.insert(std::tolower(run.at(n)) - 'a' + 1);
            }
        }
        for (const int code : codes) {
            int refusals = 0;
            for (int skip = 0;; ++skip) {
                SCOPED_TRACE(::testing::Message() << "facies " << code << ", skip " << skip);
                DrawnRun run(c.layers, c.kFirst, c.kLast);
                if (!runCase(run, code, skip)) {
                    EXPECT_EQ(run.sink.count("outOfMemory"), 0);
                    break;
                }
                ++refusals;
                EXPECT_EQ(run.sink.count("outOfMemory"), 1);
                // A cell that holds another value than without the refusal is a hole, filled by the zone's fill
                // and counted with its facies.
                std::map<int, int> fromOthers = unrefusedFromOthers;
                for (int n = 0; n < run.output->getNoCells(); ++n) {
                    const float value = run.output->getFloatAt(n);
                    if (run.inZone(run.output->getCellFromCellIndex(n))) { EXPECT_NE(value, UNDEF_FLOAT) << n; }
                    if (value == unrefused[size_t(n)]) continue;
                    EXPECT_TRUE(std::isupper(run.at(n))) << n;
                    ++fromOthers[std::tolower(run.at(n)) - 'a' + 1];
                }
                EXPECT_EQ(run.driver->getCellsFilledFromOtherFacies(), fromOthers);
                EXPECT_EQ(run.sink.count("warning"), int(fromOthers.size()));
                EXPECT_TRUE(run.sink.isBalanced());
            }
            EXPECT_GT(refusals, 0) << "facies " << code;
        }
    }
    DrawnRun run(cases[1].layers, cases[1].kFirst, cases[1].kLast);
    bool ok = true;
    {
        const sys::AllocationFaultInjector refusing(1);
        ok = run.driver->mainExecute(run.zone.get(), true);
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(run.sink.count("outOfMemory"), 1);
    EXPECT_EQ(script.executed, 0);
    for (int n = 0; n < run.output->getNoCells(); ++n) EXPECT_EQ(run.output->getFloatAt(n), UNDEF_FLOAT) << n;
}

// An algorithm whose work files cannot be written: the name leaves the working folder, which the kit refuses as
// a file that cannot be opened.
class WorkFilesUnwritable : public BasePropModAlg {
public:
    Shared* duplicate() const override { return new WorkFilesUnwritable(*this); }
    bool execute(const Interpolate3Style&) override {
        GeoEASKit kit(*this);
        return kit.saveCrossPlotCutValues(std::string("../cuts.dat"), DoubleVector{0.5});
    }
};

shared::Ptr<BasePropModAlg> makeWorkFilesUnwritable() { return shared::Ptr<BasePropModAlg>(new WorkFilesUnwritable()); }

// The work-file failures were counted over the process and the facies loop compared the count before and after
// a facies, so another run (a background run of an interactive host) that failed to write its work files in that
// window stopped this run without its question. Each run now counts its own: the other run stops without a
// question, this one asks as for any other failure.
TEST(MainPropModAlgFacies, RegressionAnotherRunsWorkFileFailureStoppedThisRun) {
    const std::filesystem::path folder = std::filesystem::current_path();  // the kit's end changes it
    FaciesRun other;
    other.driver->setExtZoneName("Other");
    other.zone->setMethod(geoEnums::INTERP_USER);
    other.three->setMethod(geoEnums::INTERP_USER);
    const Registered unwritable(geoEnums::INTERP_USER, &makeWorkFilesUnwritable);

    FaciesRun run;
    script.fails[run.zone.get()] = true;  // facies 1 of this run fails for a reason of its own
    bool otherDone = true;
    script.before[run.zone.get()] = [&] { otherDone = other.driver->mainExecute(other.zone.get(), false); };
    run.sink.scriptYes(false);
    EXPECT_FALSE(run.driver->mainExecute(run.zone.get(), false));

    EXPECT_FALSE(otherDone);
    EXPECT_EQ(other.driver->workFileFailures(), 1);  // stopped after its first facies
    EXPECT_EQ(run.driver->workFileFailures(), 0);
    ASSERT_EQ(run.questions().size(), 1u) << ::testing::PrintToString(run.sink.lines());
    EXPECT_NE(run.questions()[0].find("zone \"Z\"\nwith the facies code = 1."), std::string::npos);
    EXPECT_EQ(run.sink.texts("error"), std::vector<std::string>{"Can not open file ../cuts.dat for saving Other"});
    EXPECT_TRUE(run.sink.isBalanced());
    std::filesystem::current_path(folder);
}

}  // namespace
