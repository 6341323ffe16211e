#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "celloria/upscaling/DirectionalAveragingAlgorithm.h"
#include "celloria/upscaling/IAverager.h"
#include "celloria/upscaling/PropertyAveragingAlgorithm.h"
#include "celloria/upscaling/PropertyUpscalingCoordinator.h"
#include "celloria/upscaling/PropertyUpscalingStyle.h"
#include "host/geometry/Cell3.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/Undef.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/upscaling/UpscalingCoordinatorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using fixtures::PrintTo;
using upscalingtest::boxGrid;
using upscalingtest::floatProperty;
using upscalingtest::intVector;

const float kUpavU = UNDEF_FLOAT;

shared::Ptr<AveragingStyle> upavSettings(mathEnums::AverageMethod method, double exponent = 1.0,
                                         bool volumeWeighted = false) {
    shared::Ptr<AveragingStyle> settings = AveragingStyle::create();
    settings->method_ = method;
    settings->exponent_ = exponent;
    settings->volumeWeighted_ = volumeWeighted;
    return settings;
}

// ---- one target cell from source values 2 and 4, weights only ----

enum class UpavKind { continuous, power, summation, discrete };

struct UpavCase {
    std::string name;
    UpavKind kind;
    mathEnums::AverageMethod method;
    double exponent;
    std::vector<float> values;   // at source cells (0,0,0) and (1,0,0)
    std::vector<float> weights;  // one weight property; empty: none
    int listed;                  // the first `listed` source cells are the list
    float expected;              // discrete: the code as a float, kUpavU for the undefined code
};

class UpavWeighting : public ::testing::TestWithParam<UpavCase> {};

TEST_P(UpavWeighting, WritesTheWeightedCombination) {
    const UpavCase& c = GetParam();
    const Index3 sourceCells(2, 1, 1);
    shared::Ptr<FloatProperty> source =
        floatProperty(sourceCells, 0.0f, {{Index3(0, 0, 0), c.values[0]}, {Index3(1, 0, 0), c.values[1]}});
    PropertyAveragingAlgorithm::WeightProperties weights;
    shared::Ptr<FloatProperty> weight;
    if (!c.weights.empty()) {
        weight = floatProperty(sourceCells, 1.0f, {{Index3(0, 0, 0), c.weights[0]}, {Index3(1, 0, 0), c.weights[1]}});
        weights.push_back(weight.get());
    }
    shared::Ptr<AveragingStyle> settings = upavSettings(c.method, c.exponent);
    shared::Ptr<FloatProperty> target = floatProperty(Index3(1, 1, 1), -7.0f);
    shared::Ptr<IntProperty> codes = IntProperty::createByCellSize(Index3(1, 1, 1));
    std::unique_ptr<PropertyUpscalingAlgorithm> alg;
    switch (c.kind) {
    case UpavKind::continuous:
        alg =
            std::make_unique<ContinuousPropertyAveragingAlgorithm>(source.get(), target.get(), weights, settings.get());
        break;
    case UpavKind::power:
        alg = std::make_unique<PowerAveragingAlgorithm>(source.get(), target.get(), weights, settings.get());
        break;
    case UpavKind::summation:
        alg = std::make_unique<SummationAveragingAlgorithm>(source.get(), target.get(), weights, settings.get());
        break;
    case UpavKind::discrete:
        alg = std::make_unique<DiscretePropertyAveragingAlgorithm>(source.get(), codes.get(), weights, settings.get());
        break;
    }
    Index3Vector list;
    for (int n = 0; n < c.listed; ++n) list.push_back(Index3(n, 0, 0));
    alg->upscaleToCell(Index3(0, 0, 0), list);
    if (c.kind == UpavKind::discrete) {
        EXPECT_EQ(codes->getIntAt(0), c.expected == kUpavU ? UNDEF_INT : static_cast<int>(c.expected));
    } else {
        EXPECT_FLOAT_EQ(target->getAtCell(Index3(0, 0, 0)), c.expected);
    }
}

using K = UpavKind;
INSTANTIATE_TEST_SUITE_P(
    Cases, UpavWeighting,
    ::testing::Values(
        UpavCase{"continuous empty list", K::continuous, mathEnums::AVERAGE_ARITHMETIC, 1, {2, 4}, {}, 0, kUpavU},
        UpavCase{"power empty list", K::power, mathEnums::AVERAGE_ARITHMETIC, 1, {2, 4}, {}, 0, kUpavU},
        UpavCase{"summation empty list", K::summation, mathEnums::AVERAGE_ARITHMETIC, 1, {2, 4}, {}, 0, 0.0f},
        UpavCase{"discrete empty list", K::discrete, mathEnums::AVERAGE_ARITHMETIC, 1, {2, 4}, {}, 0, kUpavU},
        UpavCase{
            "continuous all weights zero", K::continuous, mathEnums::AVERAGE_ARITHMETIC, 1, {2, 4}, {0, 0}, 2, kUpavU},
        UpavCase{"continuous undefined weight counts as one",
                 K::continuous,
                 mathEnums::AVERAGE_ARITHMETIC,
                 1,
                 {2, 4},
                 {kUpavU, 3},
                 2,
                 3.5f},
        UpavCase{"continuous harmonic", K::continuous, mathEnums::AVERAGE_HARMONIC, 1, {2, 4}, {}, 2, 8.0f / 3.0f},
        UpavCase{"power p 1 is the arithmetic mean", K::power, mathEnums::AVERAGE_HARMONIC, 1, {2, 4}, {}, 2, 3.0f},
        UpavCase{
            "power p -1 is the harmonic mean", K::power, mathEnums::AVERAGE_ARITHMETIC, -1, {2, 4}, {}, 2, 8.0f / 3.0f},
        UpavCase{"power skips undefined values", K::power, mathEnums::AVERAGE_ARITHMETIC, 2, {kUpavU, 4}, {}, 2, 4.0f},
        UpavCase{"summation by weights", K::summation, mathEnums::AVERAGE_HARMONIC, 1, {2, 4}, {1, 0.5}, 2, 4.0f},
        UpavCase{"discrete rounds then truncates",
                 K::discrete,
                 mathEnums::AVERAGE_ARITHMETIC,
                 1,
                 {2.7f, 2},
                 {3, 2},
                 2,
                 2.0f},
        UpavCase{"discrete skips an undefined source",
                 K::discrete,
                 mathEnums::AVERAGE_ARITHMETIC,
                 1,
                 {1, kUpavU},
                 {},
                 2,
                 1.0f},
        UpavCase{"discrete most of lets undefined win",
                 K::discrete,
                 mathEnums::AVERAGE_MOST_OF,
                 1,
                 {1, kUpavU},
                 {2, 3},
                 2,
                 kUpavU},
        UpavCase{"discrete most of", K::discrete, mathEnums::AVERAGE_FACIES_MOST_OF, 1, {1, kUpavU}, {3, 2}, 2, 1.0f}),
    fixtures::CaseName());

TEST(UpavPowerAverager, ReportsZeroWhileEmptyAndThePowerMeanAfter) {
    PowerAverager averager(2.0);
    EXPECT_EQ(averager.getAverage(), 0.0);
    averager.addValue(4.0, 1.0);
    EXPECT_DOUBLE_EQ(averager.getAverage(), 4.0);
    averager.clear();
    EXPECT_EQ(averager.getAverage(), 0.0);
}

// ---- zero-weight cells ----

TEST(UpavZeroWeight, CellWhoseSourcesAllWeighZeroEndsAsZero) {
    shared::Ptr<PillarGrid2> targetGrid = boxGrid(Index3(1, 1, 1), Vertex3(2, 1, 1));
    shared::Ptr<FloatProperty> source = floatProperty(Index3(2, 1, 1), 2.0f, {{Index3(1, 0, 0), 4.0f}});
    shared::Ptr<FloatProperty> weight = floatProperty(Index3(2, 1, 1), 0.0f);
    shared::Ptr<FloatProperty> target = floatProperty(Index3(1, 1, 1), kUpavU);
    shared::Ptr<AveragingStyle> settings = upavSettings(mathEnums::AVERAGE_ARITHMETIC);
    ContinuousPropertyAveragingAlgorithm alg(source.get(), target.get(), {weight.get()}, settings.get());
    const Index3Vector both{Index3(0, 0, 0), Index3(1, 0, 0)};
    alg.upscaleToCell(Index3(0, 0, 0), both);
    EXPECT_EQ(target->getAtCell(Index3(0, 0, 0)), kUpavU);
    alg.ensureAllValues(targetGrid.get(), nullptr);
    EXPECT_EQ(target->getAtCell(Index3(0, 0, 0)), 0.0f);
}

TEST(UpavZeroWeight, ZeroWeightMarkOfAnEarlierRunIsClearedWhenTheCellHasWeight) {
    shared::Ptr<PillarGrid2> targetGrid = boxGrid(Index3(1, 1, 1), Vertex3(2, 1, 1));
    shared::Ptr<FloatProperty> source = floatProperty(Index3(2, 1, 1), 2.0f, {{Index3(1, 0, 0), 4.0f}});
    shared::Ptr<FloatProperty> weight = floatProperty(Index3(2, 1, 1), 0.0f);
    shared::Ptr<FloatProperty> target = floatProperty(Index3(1, 1, 1), kUpavU);
    shared::Ptr<AveragingStyle> settings = upavSettings(mathEnums::AVERAGE_ARITHMETIC);
    ContinuousPropertyAveragingAlgorithm alg(source.get(), target.get(), {weight.get()}, settings.get());
    const Index3Vector both{Index3(0, 0, 0), Index3(1, 0, 0)};
    alg.upscaleToCell(Index3(0, 0, 0), both);
    weight->setAtCell(Index3(0, 0, 0), 1.0f);
    weight->setAtCell(Index3(1, 0, 0), 1.0f);
    alg.upscaleToCell(Index3(0, 0, 0), both);
    alg.ensureAllValues(targetGrid.get(), nullptr);
    EXPECT_FLOAT_EQ(target->getAtCell(Index3(0, 0, 0)), 3.0f);
}

// ---- volume weights through the coordinator ----

TEST(UpavVolumes, SummationOverHalfASourceCellAddsHalfItsValue) {
    shared::Ptr<PillarGrid2> fine = boxGrid(Index3(1, 1, 1), Vertex3(2, 1, 1));
    shared::Ptr<PillarGrid2> coarse = boxGrid(Index3(2, 1, 1), Vertex3(1, 1, 1));
    shared::Ptr<FloatProperty> source = floatProperty(Index3(1, 1, 1), 4.0f);
    for (UpscalingCellSamplingType type : {SAMPLE_ALL_INTERSECTING, SAMPLE_ZONE_MAPPED_LAYERS}) {
        shared::Ptr<FloatProperty> target = floatProperty(Index3(2, 1, 1), kUpavU);
        shared::Ptr<AveragingStyle> settings = upavSettings(mathEnums::AVERAGE_ARITHMETIC);
        auto sum = boost::make_shared<SummationAveragingAlgorithm>(
            source.get(), target.get(), PropertyAveragingAlgorithm::WeightProperties(), settings.get());
        upscalingtest::runCoordinator(fine.get(), coarse.get(), type, intVector({0}), intVector({1}), {sum});
        // Intersections give the share 1/2; whole-cell volumes give the share 1 wherever the source is found.
        const float expected = type == SAMPLE_ALL_INTERSECTING ? 2.0f : 4.0f;
        EXPECT_FLOAT_EQ(target->getAtCell(Index3(0, 0, 0)), expected) << type;
        EXPECT_FLOAT_EQ(target->getAtCell(Index3(1, 0, 0)), expected) << type;
    }
}

TEST(UpavVolumes, VolumeWeightedAverageWeighsBySharedVolume) {
    // Source cells of 1 and 2 along i with values 2 and 4; the target holds cell 0 and half of cell 1.
    shared::Ptr<PillarGrid2> fine = boxGrid(Index3(2, 1, 1), Vertex3(1, 1, 1));
    shared::Ptr<PillarGrid2> coarse = boxGrid(Index3(1, 1, 1), Vertex3(1.5, 1, 1));
    shared::Ptr<FloatProperty> source = floatProperty(Index3(2, 1, 1), 2.0f, {{Index3(1, 0, 0), 4.0f}});
    shared::Ptr<FloatProperty> target = floatProperty(Index3(1, 1, 1), kUpavU);
    shared::Ptr<AveragingStyle> settings = upavSettings(mathEnums::AVERAGE_ARITHMETIC, 1.0, true);
    auto average = boost::make_shared<ContinuousPropertyAveragingAlgorithm>(
        source.get(), target.get(), PropertyAveragingAlgorithm::WeightProperties(), settings.get());
    upscalingtest::runCoordinator(fine.get(), coarse.get(), SAMPLE_ALL_INTERSECTING, intVector({0}), intVector({1}),
                                  {average});
    EXPECT_NEAR(target->getAtCell(Index3(0, 0, 0)), (2.0 * 1.0 + 4.0 * 0.5) / 1.5, 1e-5);
}

// ---- hole filling ----

struct UpavFillCase {
    std::string name;
    std::function<boost::shared_ptr<PropertyUpscalingAlgorithm>(const FloatProperty*, FloatProperty*)> make;
    float expected;
};

class UpavFill : public ::testing::TestWithParam<UpavFillCase> {};

// Source values 1 and 4 in cells (0,0,0) and (2,0,0) of a row; the run skips the middle target cell and the
// target's second layer, which has no volume.
TEST_P(UpavFill, FillsTheHoleByTheAlgorithmsMethodAndLeavesCellsWithoutVolumeUndefined) {
    const UpavFillCase& c = GetParam();
    shared::Ptr<PillarGrid2> fine = boxGrid(Index3(3, 1, 1), Vertex3(1, 1, 1));
    shared::Ptr<PillarGrid2> coarse = fixtures::makePinchedGrid(Index3(3, 1, 2), Vertex3(1, 1, 1), {1});
    shared::Ptr<FloatProperty> source = floatProperty(Index3(3, 1, 1), 1.0f, {{Index3(2, 0, 0), 4.0f}});
    shared::Ptr<FloatProperty> target = floatProperty(Index3(3, 1, 2), kUpavU);
    shared::Ptr<DefGrid3> run = DefGrid3::create(Index3(3, 1, 2));
    run->setAllCellDefs(false);
    run->setCellDefAt(Index3(0, 0, 0), true);
    run->setCellDefAt(Index3(2, 0, 0), true);
    PropertyUpscalingCoordinator coordinator =
        upscalingtest::runCoordinator(fine.get(), coarse.get(), SAMPLE_ZONE_MAPPED_LAYERS, intVector({0, 1}),
                                      intVector({1, 1}), {c.make(source.get(), target.get())}, run.get());
    coordinator.ensureAllValues(nullptr);
    EXPECT_FLOAT_EQ(target->getAtCell(Index3(0, 0, 0)), 1.0f);
    EXPECT_FLOAT_EQ(target->getAtCell(Index3(1, 0, 0)), c.expected);
    EXPECT_FLOAT_EQ(target->getAtCell(Index3(2, 0, 0)), 4.0f);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(target->getAtCell(Index3(i, 0, 1)), kUpavU) << i;
}

const shared::Ptr<AveragingStyle>& upavHarmonicSettings() {
    static const shared::Ptr<AveragingStyle> settings = upavSettings(mathEnums::AVERAGE_HARMONIC, 1.0, true);
    return settings;
}

const shared::Ptr<DirectionalAveragingStyle>& upavDirectionalSettings() {
    static const shared::Ptr<DirectionalAveragingStyle> settings = DirectionalAveragingStyle::create();
    return settings;
}

INSTANTIATE_TEST_SUITE_P(
    Algorithms, UpavFill,
    ::testing::Values(UpavFillCase{"continuous harmonic",
                                   [](const FloatProperty* s, FloatProperty* t) {
                                       return boost::make_shared<ContinuousPropertyAveragingAlgorithm>(
                                           s, t, PropertyAveragingAlgorithm::WeightProperties(),
                                           upavHarmonicSettings().get());
                                   },
                                   1.6f},
                      UpavFillCase{"power",
                                   [](const FloatProperty* s, FloatProperty* t) {
                                       return boost::make_shared<PowerAveragingAlgorithm>(
                                           s, t, PropertyAveragingAlgorithm::WeightProperties(),
                                           upavHarmonicSettings().get());
                                   },
                                   2.5f},
                      UpavFillCase{"summation",
                                   [](const FloatProperty* s, FloatProperty* t) {
                                       return boost::make_shared<SummationAveragingAlgorithm>(
                                           s, t, PropertyAveragingAlgorithm::WeightProperties(),
                                           upavHarmonicSettings().get());
                                   },
                                   2.5f},
                      UpavFillCase{"directional",
                                   [](const FloatProperty* s, FloatProperty* t) {
                                       return boost::make_shared<DirectionalAveragingAlgorithm>(
                                           nullptr, s, s, s, t, t, t, upavDirectionalSettings().get());
                                   },
                                   2.0f}),
    fixtures::CaseName());

// ---- constructor errors ----

struct UpavCtorCase {
    std::string name;
    std::function<void()> construct;
    std::string error;  // empty: the constructor passes
};

class UpavConstructor : public ::testing::TestWithParam<UpavCtorCase> {};

TEST_P(UpavConstructor, ThrowsTheFirstFailingTest) {
    try {
        GetParam().construct();
        EXPECT_EQ(GetParam().error, "") << "no exception";
    } catch (const std::runtime_error& e) { EXPECT_EQ(std::string(e.what()), GetParam().error); }
}

struct UpavCtorInputs {
    shared::Ptr<FloatProperty> property = floatProperty(Index3(1, 1, 1), 1.0f);
    shared::Ptr<IntProperty> codes = IntProperty::createByCellSize(Index3(1, 1, 1));
    shared::Ptr<AveragingStyle> settings = upavSettings(mathEnums::AVERAGE_ARITHMETIC);
    shared::Ptr<AveragingStyle> zeroExponent = upavSettings(mathEnums::AVERAGE_ARITHMETIC, 0.0);
    shared::Ptr<DirectionalAveragingStyle> directional = DirectionalAveragingStyle::create();
    shared::Ptr<AveragingStyle> arithmetic[2] = {upavSettings(mathEnums::AVERAGE_ARITHMETIC, 1.0, false),
                                                 upavSettings(mathEnums::AVERAGE_ARITHMETIC, 1.0, true)};
    PropertyAveragingAlgorithm::WeightProperties nullWeight{nullptr};
    PropertyAveragingAlgorithm::WeightProperties noWeights;
};

UpavCtorInputs& upavCtorInputs() {
    static UpavCtorInputs inputs;
    return inputs;
}

const std::string kUpavNoSource = "No source property defined for continuous averaging algorithm";
const std::string kUpavNoTarget = "No target property defined for continuous averaging algorithm";

std::string upavPermeability(const char* which, int n) {
    return std::string("No ") + which + " permeability component " + std::to_string(n) +
           " defined for directional averaging algorithm";
}

std::function<void()> upavDirectional(int nullSource, int nullTarget, bool nullSettings, uint32_t method,
                                      double power) {
    return [=] {
        UpavCtorInputs& in = upavCtorInputs();
        const VirtualProperty* s[3] = {in.property.get(), in.property.get(), in.property.get()};
        Property* t[3] = {in.property.get(), in.property.get(), in.property.get()};
        if (nullSource > 0) s[nullSource - 1] = nullptr;
        if (nullTarget > 0) t[nullTarget - 1] = nullptr;
        in.directional->method_ = static_cast<DirectionalAveragingStyle::AveragingMethod>(method);
        in.directional->power_ = power;
        DirectionalAveragingAlgorithm alg(nullptr, s[0], s[1], s[2], t[0], t[1], t[2],
                                          nullSettings ? nullptr : in.directional.get());
    };
}

INSTANTIATE_TEST_SUITE_P(
    Texts, UpavConstructor,
    ::testing::Values(
        UpavCtorCase{
            "null settings first",
            [] { ContinuousPropertyAveragingAlgorithm alg(nullptr, nullptr, upavCtorInputs().nullWeight, nullptr); },
            "No settings defined for averaging algorithm"},
        UpavCtorCase{"null weight",
                     [] {
                         UpavCtorInputs& in = upavCtorInputs();
                         ContinuousPropertyAveragingAlgorithm alg(nullptr, nullptr, in.nullWeight, in.settings.get());
                     },
                     "Undefined weight property used in averaging algorithm"},
        UpavCtorCase{"continuous null source",
                     [] {
                         UpavCtorInputs& in = upavCtorInputs();
                         ContinuousPropertyAveragingAlgorithm alg(nullptr, nullptr, in.noWeights, in.settings.get());
                     },
                     kUpavNoSource},
        UpavCtorCase{"continuous null target",
                     [] {
                         UpavCtorInputs& in = upavCtorInputs();
                         ContinuousPropertyAveragingAlgorithm alg(in.property.get(), nullptr, in.noWeights,
                                                                  in.settings.get());
                     },
                     kUpavNoTarget},
        UpavCtorCase{"power null target before exponent",
                     [] {
                         UpavCtorInputs& in = upavCtorInputs();
                         PowerAveragingAlgorithm alg(in.property.get(), nullptr, in.noWeights, in.zeroExponent.get());
                     },
                     kUpavNoTarget},
        UpavCtorCase{"power zero exponent",
                     [] {
                         UpavCtorInputs& in = upavCtorInputs();
                         PowerAveragingAlgorithm alg(in.property.get(), in.property.get(), in.noWeights,
                                                     in.zeroExponent.get());
                     },
                     "Zero exponent used in power averaging algorithm"},
        UpavCtorCase{"summation null source",
                     [] {
                         UpavCtorInputs& in = upavCtorInputs();
                         SummationAveragingAlgorithm alg(nullptr, in.property.get(), in.noWeights, in.settings.get());
                     },
                     kUpavNoSource},
        UpavCtorCase{"discrete null source",
                     [] {
                         UpavCtorInputs& in = upavCtorInputs();
                         DiscretePropertyAveragingAlgorithm alg(nullptr, in.codes.get(), in.noWeights,
                                                                in.settings.get());
                     },
                     kUpavNoSource},
        UpavCtorCase{"discrete null target",
                     [] {
                         UpavCtorInputs& in = upavCtorInputs();
                         DiscretePropertyAveragingAlgorithm alg(in.property.get(), nullptr, in.noWeights,
                                                                in.settings.get());
                     },
                     kUpavNoTarget},
        UpavCtorCase{"directional source 2", upavDirectional(2, 1, true, 0, 1.0), upavPermeability("source", 2)},
        UpavCtorCase{"directional target 3", upavDirectional(0, 3, true, 0, 1.0), upavPermeability("target", 3)},
        UpavCtorCase{"directional null settings", upavDirectional(0, 0, true, 0, 1.0),
                     "No settings defined for averaging algorithm"},
        UpavCtorCase{"directional power arithmetic zero exponent", upavDirectional(0, 0, false, 3, 0.0),
                     "Zero exponent used in power averaging algorithm"},
        UpavCtorCase{"directional arithmetic power zero exponent", upavDirectional(0, 0, false, 2, 0.0),
                     "Zero exponent used in power averaging algorithm"},
        UpavCtorCase{"directional zero exponent where no method uses it", upavDirectional(0, 0, false, 4, 0.0), ""}),
    fixtures::CaseName());

// ---- directional averaging ----

struct UpdirCase {
    std::string name;
    Index3 cells;                // source lattice
    std::vector<float> values;   // in linear order
    std::vector<Index3> listed;  // the source list
    uint32_t method;
    double power;
    float i, j, k;  // expected outputs
};

class UpdirAveraging : public ::testing::TestWithParam<UpdirCase> {};

TEST_P(UpdirAveraging, GivesTheTwoPassAveragesOfTheBox) {
    const UpdirCase& c = GetParam();
    shared::Ptr<FloatProperty> source = floatProperty(c.cells, 0.0f);
    for (size_t n = 0; n < c.values.size(); ++n)
        source->setAtCell(source->getCellFromCellIndex(static_cast<int>(n)), c.values[n]);
    shared::Ptr<FloatProperty> outputs[3] = {floatProperty(Index3(1, 1, 1), -7.0f),
                                             floatProperty(Index3(1, 1, 1), -7.0f),
                                             floatProperty(Index3(1, 1, 1), -7.0f)};
    shared::Ptr<DirectionalAveragingStyle> settings = DirectionalAveragingStyle::create();
    settings->method_ = static_cast<DirectionalAveragingStyle::AveragingMethod>(c.method);
    settings->power_ = c.power;
    DirectionalAveragingAlgorithm alg(nullptr, source.get(), source.get(), source.get(), outputs[0].get(),
                                      outputs[1].get(), outputs[2].get(), settings.get());
    alg.upscaleToCell(Index3(0, 0, 0), Index3Vector(c.listed.begin(), c.listed.end()));
    const float expected[3] = {c.i, c.j, c.k};
    for (int d = 0; d < 3; ++d) {
        const float got = outputs[d]->getAtCell(Index3(0, 0, 0));
        if (expected[d] == kUpavU)
            EXPECT_EQ(got, kUpavU) << d;
        else
            EXPECT_NEAR(got, expected[d], 1e-5f) << d;
    }
}

const std::vector<Index3> kUpdirStacked{Index3(0, 0, 0), Index3(0, 0, 1)};
const std::vector<Index3> kUpdirSideBySide{Index3(0, 0, 0), Index3(1, 0, 0)};

INSTANTIATE_TEST_SUITE_P(
    Methods, UpdirAveraging,
    ::testing::Values(
        UpdirCase{"stacked arithmetic harmonic", Index3(1, 1, 2), {1, 4}, kUpdirStacked, 0, 1, 2.5f, 2.5f, 1.6f},
        UpdirCase{"stacked harmonic arithmetic", Index3(1, 1, 2), {1, 4}, kUpdirStacked, 1, 1, 2.5f, 2.5f, 1.6f},
        UpdirCase{"stacked cardwell parsons", Index3(1, 1, 2), {1, 4}, kUpdirStacked, 4, 1, 2.5f, 2.5f, 1.6f},
        UpdirCase{"stacked arithmetic power 1", Index3(1, 1, 2), {1, 4}, kUpdirStacked, 2, 1, 2.5f, 2.5f, 2.5f},
        UpdirCase{"stacked arithmetic power -1", Index3(1, 1, 2), {1, 4}, kUpdirStacked, 2, -1, 2.5f, 2.5f, 1.6f},
        UpdirCase{"stacked power arithmetic -1", Index3(1, 1, 2), {1, 4}, kUpdirStacked, 3, -1, 2.5f, 2.5f, 1.6f},
        UpdirCase{
            "side by side arithmetic harmonic", Index3(2, 1, 1), {1, 4}, kUpdirSideBySide, 0, 1, 1.6f, 2.5f, 2.5f},
        UpdirCase{
            "side by side harmonic arithmetic", Index3(2, 1, 1), {1, 4}, kUpdirSideBySide, 1, 1, 1.6f, 2.5f, 2.5f},
        UpdirCase{"one source method 0", Index3(1, 1, 1), {3}, {Index3(0, 0, 0)}, 0, 1, 3, 3, 3},
        UpdirCase{"one source method 1", Index3(1, 1, 1), {3}, {Index3(0, 0, 0)}, 1, 1, 3, 3, 3},
        UpdirCase{"one source method 2", Index3(1, 1, 1), {3}, {Index3(0, 0, 0)}, 2, 2.5, 3, 3, 3},
        UpdirCase{"one source method 3", Index3(1, 1, 1), {3}, {Index3(0, 0, 0)}, 3, -3, 3, 3, 3},
        UpdirCase{"one source method 4", Index3(1, 1, 1), {3}, {Index3(0, 0, 0)}, 4, 1, 3, 3, 3},
        UpdirCase{"empty list", Index3(1, 1, 1), {3}, {}, 0, 1, kUpavU, kUpavU, kUpavU},
        UpdirCase{"unlisted box cell enters",
                  Index3(3, 1, 1),
                  {1, 7, 1},
                  {Index3(0, 0, 0), Index3(2, 0, 0)},
                  1,
                  1,
                  7.0f / 15.0f * 3.0f,
                  3,
                  3},
        UpdirCase{"power pass skips an undefined value",
                  Index3(1, 1, 3),
                  {1, kUpavU, 4},
                  {Index3(0, 0, 0), Index3(0, 0, 2)},
                  2,
                  1,
                  2.5f,
                  2.5f,
                  2.5f},
        UpdirCase{"all undefined", Index3(1, 1, 2), {kUpavU, kUpavU}, kUpdirStacked, 2, 1, kUpavU, kUpavU, kUpavU}),
    fixtures::CaseName());


// ---- cells of no volume ----

// A 2 x 1 x 3 source grid whose middle layer is pinched out (no volume) under one target cell: values 2 and 4 in
// the top layer, 8 and 16 in the bottom one, and 0.001 in the pinched layer, which takes no part in any average,
// weighted or not.
struct UpavNoVolumeCase {
    std::string name;
    // The algorithm on the source grid, from the source property to the float or the integer target.
    std::function<boost::shared_ptr<PropertyUpscalingAlgorithm>(const PillarGrid2*, const FloatProperty*,
                                                                FloatProperty*, IntProperty*)>
        make;
    float expected;  // over 2, 4, 8 and 16 only
    bool discrete;
};

class UpavNoVolume : public ::testing::TestWithParam<UpavNoVolumeCase> {};

TEST_P(UpavNoVolume, PinchedSourceCellsTakeNoPartInTheAverage) {
    const UpavNoVolumeCase& c = GetParam();
    const Index3 sourceCells(2, 1, 3);
    shared::Ptr<PillarGrid2> fine = fixtures::makePinchedGrid(sourceCells, Vertex3(1, 1, 1), {1});
    shared::Ptr<PillarGrid2> coarse = boxGrid(Index3(1, 1, 1), Vertex3(2, 1, 2));
    shared::Ptr<FloatProperty> source = floatProperty(
        sourceCells, 0.001f,
        {{Index3(0, 0, 0), 2.0f}, {Index3(1, 0, 0), 4.0f}, {Index3(0, 0, 2), 8.0f}, {Index3(1, 0, 2), 16.0f}});
    shared::Ptr<FloatProperty> target = floatProperty(Index3(1, 1, 1), kUpavU);
    shared::Ptr<IntProperty> codes = IntProperty::createByCellSize(Index3(1, 1, 1));
    upscalingtest::runCoordinator(fine.get(), coarse.get(), SAMPLE_ZONE_MAPPED_LAYERS, intVector({0}), intVector({3}),
                                  {c.make(fine.get(), source.get(), target.get(), codes.get())});
    if (c.discrete)
        EXPECT_EQ(codes->getIntAt(0), static_cast<int>(c.expected));
    else
        EXPECT_NEAR(target->getAtCell(Index3(0, 0, 0)), c.expected, 1e-5 * c.expected);
}

template <class Algorithm>
UpavNoVolumeCase upavNoVolumeCase(const char* name, mathEnums::AverageMethod method, double exponent,
                                  bool volumeWeighted, float expected) {
    constexpr bool discrete = std::is_same_v<Algorithm, DiscretePropertyAveragingAlgorithm>;
    const shared::Ptr<AveragingStyle> settings = upavSettings(method, exponent, volumeWeighted);
    return UpavNoVolumeCase{
        name,
        [settings](const PillarGrid2*, const FloatProperty* s, FloatProperty* t, IntProperty* codes) {
            const PropertyAveragingAlgorithm::WeightProperties none;
            if constexpr (discrete)
                return boost::shared_ptr<PropertyUpscalingAlgorithm>(
                    boost::make_shared<Algorithm>(s, codes, none, settings.get()));
            else
                return boost::shared_ptr<PropertyUpscalingAlgorithm>(
                    boost::make_shared<Algorithm>(s, t, none, settings.get()));
        },
        expected, discrete};
}

// The K component of the directional averages (flow across the layers).
UpavNoVolumeCase upavNoVolumeDirectional(const char* name, int method, double exponent, float expected) {
    const shared::Ptr<DirectionalAveragingStyle> settings = DirectionalAveragingStyle::create();
    settings->method_ = DirectionalAveragingStyle::AveragingMethod(method);
    settings->power_ = exponent;
    return UpavNoVolumeCase{name,
                            [settings](const PillarGrid2* grid, const FloatProperty* s, FloatProperty* t,
                                       IntProperty*) -> boost::shared_ptr<PropertyUpscalingAlgorithm> {
                                return boost::make_shared<DirectionalAveragingAlgorithm>(grid, s, s, s, t, t, t,
                                                                                         settings.get());
                            },
                            expected, false};
}

using ContinuousAlg = ContinuousPropertyAveragingAlgorithm;
INSTANTIATE_TEST_SUITE_P(
    Methods, UpavNoVolume,
    ::testing::Values(
        upavNoVolumeCase<ContinuousAlg>("arithmetic", mathEnums::AVERAGE_ARITHMETIC, 1, false, 7.5f),
        upavNoVolumeCase<ContinuousAlg>("arithmetic volume weighted", mathEnums::AVERAGE_ARITHMETIC, 1, true, 7.5f),
        upavNoVolumeCase<ContinuousAlg>("harmonic", mathEnums::AVERAGE_HARMONIC, 1, false, 4.0f / 0.9375f),
        upavNoVolumeCase<ContinuousAlg>("harmonic volume weighted", mathEnums::AVERAGE_HARMONIC, 1, true,
                                        4.0f / 0.9375f),
        upavNoVolumeCase<ContinuousAlg>("geometric", mathEnums::AVERAGE_GEOMETRIC, 1, false, std::sqrt(32.0f)),
        upavNoVolumeCase<PowerAveragingAlgorithm>("power", mathEnums::AVERAGE_ARITHMETIC, 2, false, std::sqrt(85.0f)),
        upavNoVolumeCase<SummationAveragingAlgorithm>("summation", mathEnums::AVERAGE_SUM, 1, false, 30.0f),
        upavNoVolumeCase<DiscretePropertyAveragingAlgorithm>("discrete arithmetic", mathEnums::AVERAGE_ARITHMETIC, 1,
                                                             false, 7.0f),
        upavNoVolumeDirectional("directional arithmetic harmonic", 0, 1, 4.8f),
        upavNoVolumeDirectional("directional harmonic arithmetic", 1, 1, 4.8f),
        upavNoVolumeDirectional("directional arithmetic power", 2, -1, 4.8f),
        upavNoVolumeDirectional("directional power arithmetic", 3, -1, 4.8f),
        upavNoVolumeDirectional("directional cardwell parsons", 4, 1, 4.8f)),
    fixtures::CaseName());

// Two target cells whose boxes differ in size, both over the pinched layer 1 of a 2 x 1 x 4 source grid:
// target layer 0 takes source layers 0 to 2, target layer 1 layers 1 and 2. Each box leaves its own pinched
// cells out: K by arithmetic-harmonic is harmonic(3, 12) = 4.8 and then 12 (layer 2 alone).
TEST(UpavNoVolumeDirectional, BoxesOfDifferentSizesLeaveTheirPinchedCellsOut) {
    const Index3 sourceCells(2, 1, 4);
    shared::Ptr<PillarGrid2> fine = fixtures::makePinchedGrid(sourceCells, Vertex3(1, 1, 1), {1});
    shared::Ptr<PillarGrid2> coarse = boxGrid(Index3(1, 1, 2), Vertex3(2, 1, 1.5));
    shared::Ptr<FloatProperty> source = floatProperty(sourceCells, 0.001f,
                                                      {{Index3(0, 0, 0), 2.0f},
                                                       {Index3(1, 0, 0), 4.0f},
                                                       {Index3(0, 0, 2), 8.0f},
                                                       {Index3(1, 0, 2), 16.0f},
                                                       {Index3(0, 0, 3), 32.0f},
                                                       {Index3(1, 0, 3), 64.0f}});
    shared::Ptr<FloatProperty> target = floatProperty(Index3(1, 1, 2), kUpavU);
    shared::Ptr<DirectionalAveragingStyle> settings = DirectionalAveragingStyle::create();
    settings->method_ = DirectionalAveragingStyle::AveragingMethod(0);
    upscalingtest::runCoordinator(
        fine.get(), coarse.get(), SAMPLE_ZONE_MAPPED_LAYERS, intVector({0, 1}), intVector({3, 3}),
        {boost::make_shared<DirectionalAveragingAlgorithm>(fine.get(), source.get(), source.get(), source.get(),
                                                           target.get(), target.get(), target.get(), settings.get())});
    EXPECT_NEAR(target->getAtCell(Index3(0, 0, 0)), 4.8f, 1e-5);
    EXPECT_NEAR(target->getAtCell(Index3(0, 0, 1)), 12.0f, 1e-5);
}

// Called directly, without a coordinator, directional averaging still leaves a pinched cell out: a column of 100,
// 0.001 (pinched out) and 100 gives K = 100 for every method, as through a coordinator.
TEST(UpavRegressionDirectional, WithoutACoordinatorTheCellsOfNoVolumeAreFoundByTheAlgorithm) {
    const Index3 sourceCells(1, 1, 3);
    shared::Ptr<PillarGrid2> fine = fixtures::makePinchedGrid(sourceCells, Vertex3(1, 1, 1), {1});
    shared::Ptr<FloatProperty> source = floatProperty(sourceCells, 100.0f, {{Index3(0, 0, 1), 0.001f}});
    const Index3Vector column{Index3(0, 0, 0), Index3(0, 0, 1), Index3(0, 0, 2)};
    for (int method = 0; method < 5; ++method) {
        shared::Ptr<FloatProperty> target = floatProperty(Index3(1, 1, 1), kUpavU);
        shared::Ptr<DirectionalAveragingStyle> settings = DirectionalAveragingStyle::create();
        settings->method_ = DirectionalAveragingStyle::AveragingMethod(method);
        settings->power_ = -1.0;
        DirectionalAveragingAlgorithm direct(fine.get(), source.get(), source.get(), source.get(), target.get(),
                                             target.get(), target.get(), settings.get());
        direct.upscaleToCell(Index3(0, 0, 0), column);
        EXPECT_NEAR(target->getAtCell(Index3(0, 0, 0)), 100.0f, 1e-3) << method;
    }
}

// ---- what a run found ends with the run ----

// Two source cells of 1 m side by side, valued 2 and 4, under one target cell; the second one is pinched out between
// runs (no volume): every road then gives 2.
struct UpavPinchBetweenRuns {
    shared::Ptr<PillarGrid2> fine = boxGrid(Index3(2, 1, 1), Vertex3(1, 1, 1));
    shared::Ptr<PillarGrid2> coarse = boxGrid(Index3(1, 1, 1), Vertex3(2, 1, 1));
    shared::Ptr<FloatProperty> source = floatProperty(Index3(2, 1, 1), 2.0f, {{Index3(1, 0, 0), 4.0f}});
    shared::Ptr<FloatProperty> target = floatProperty(Index3(1, 1, 1), kUpavU);
    shared::Ptr<DirectionalAveragingStyle> directional = DirectionalAveragingStyle::create();
    shared::Ptr<AveragingStyle> arithmetic[2] = {upavSettings(mathEnums::AVERAGE_ARITHMETIC, 1.0, false),
                                                 upavSettings(mathEnums::AVERAGE_ARITHMETIC, 1.0, true)};

    // The directional algorithm writes I into the target and J, K into throwaway properties.
    shared::Ptr<FloatProperty> others[2] = {floatProperty(Index3(1, 1, 1), kUpavU),
                                            floatProperty(Index3(1, 1, 1), kUpavU)};
    boost::shared_ptr<PropertyUpscalingAlgorithm> makeArithmetic(bool volumeWeighted) {
        return boost::make_shared<ContinuousPropertyAveragingAlgorithm>(source.get(), target.get(),
                                                                        PropertyAveragingAlgorithm::WeightProperties(),
                                                                        arithmetic[volumeWeighted].get());
    }
    boost::shared_ptr<PropertyUpscalingAlgorithm> makeSummation() {
        return boost::make_shared<SummationAveragingAlgorithm>(
            source.get(), target.get(), PropertyAveragingAlgorithm::WeightProperties(), arithmetic[0].get());
    }
    boost::shared_ptr<DirectionalAveragingAlgorithm> makeDirectional() {
        return boost::make_shared<DirectionalAveragingAlgorithm>(fine.get(), source.get(), source.get(), source.get(),
                                                                 target.get(), others[0].get(), others[1].get(),
                                                                 directional.get());
    }
    std::unique_ptr<PropertyUpscalingCoordinator> coordinator(UpscalingCellSamplingType type) const {
        return std::make_unique<PropertyUpscalingCoordinator>(fine.get(), coarse.get(), type, intVector({0}),
                                                              intVector({1}), nullptr);
    }
    void pinch() {
        const double flat[Cell3::NO_CORNERS] = {-1001, -1001, -1001, -1001, -1001, -1001, -1001, -1001};
        ASSERT_TRUE(fine->setCellCorners(Index3(1, 0, 0), flat));
    }
    float value() const { return target->getAtCell(Index3(0, 0, 0)); }
};

struct UpavTwoCoordinatorsCase {
    std::string name;
    UpscalingCellSamplingType sampling;
    // The algorithm under test: arithmetic averaging, summation, or directional averaging's I (arithmetic-harmonic).
    std::function<boost::shared_ptr<PropertyUpscalingAlgorithm>(UpavPinchBetweenRuns&)> make;
    float before;  // both cells holding rock
};

class UpavRegressionTwoCoordinators : public ::testing::TestWithParam<UpavTwoCoordinatorsCase> {};

// One algorithm added to two coordinators answers in each run as a fresh one would: it took the record (and the
// calculators) of the last coordinator it was added to and kept them, so it counted the pinched cell (3), or, with
// the intersection sampling, threw "Intersection volume requested for illegal cell pair".
TEST_P(UpavRegressionTwoCoordinators, AlgorithmInTwoCoordinatorsSeesEachRunsCells) {
    const UpavTwoCoordinatorsCase& c = GetParam();
    UpavPinchBetweenRuns f;
    const boost::shared_ptr<PropertyUpscalingAlgorithm> algorithm = c.make(f);
    const auto first = f.coordinator(c.sampling), second = f.coordinator(c.sampling);
    first->addUpscale(algorithm);
    second->addUpscale(algorithm);
    first->runAllUpscales(nullptr);
    EXPECT_NEAR(f.value(), c.before, 1e-5);
    f.pinch();
    for (PropertyUpscalingCoordinator* coordinator : {first.get(), second.get()}) {
        f.target->setAtCell(Index3(0, 0, 0), kUpavU);
        coordinator->runAllUpscales(nullptr);
        EXPECT_NEAR(f.value(), 2.0f, 1e-5);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Roads, UpavRegressionTwoCoordinators,
    ::testing::Values(UpavTwoCoordinatorsCase{"Unweighted", SAMPLE_ZONE_MAPPED_LAYERS,
                                              [](UpavPinchBetweenRuns& f) { return f.makeArithmetic(false); }, 3.0f},
                      UpavTwoCoordinatorsCase{"VolumeWeighted", SAMPLE_ZONE_MAPPED_LAYERS,
                                              [](UpavPinchBetweenRuns& f) { return f.makeArithmetic(true); }, 3.0f},
                      UpavTwoCoordinatorsCase{"Intersecting", SAMPLE_ALL_INTERSECTING,
                                              [](UpavPinchBetweenRuns& f) { return f.makeArithmetic(true); }, 3.0f},
                      UpavTwoCoordinatorsCase{"Summation", SAMPLE_ZONE_MAPPED_LAYERS,
                                              [](UpavPinchBetweenRuns& f) { return f.makeSummation(); }, 6.0f},
                      UpavTwoCoordinatorsCase{"Directional", SAMPLE_ZONE_MAPPED_LAYERS,
                                              [](UpavPinchBetweenRuns& f) { return f.makeDirectional(); },
                                              8.0f / 3.0f}),
    fixtures::CaseName());

// Directional averaging called directly after its coordinator ran finds the cells of no volume afresh at every
// call (kx 2, as a fresh algorithm's), where it read the coordinator's record, filled by its first direct call
// (kx 2.667).
TEST(UpavRegressionDirectional, CalledDirectlyAfterItsCoordinatorRanItFindsTheCellsAfresh) {
    UpavPinchBetweenRuns f;
    const boost::shared_ptr<DirectionalAveragingAlgorithm> algorithm = f.makeDirectional();
    const auto coordinator = f.coordinator(SAMPLE_ZONE_MAPPED_LAYERS);
    coordinator->addUpscale(algorithm);
    coordinator->runAllUpscales(nullptr);
    EXPECT_NEAR(f.value(), 8.0f / 3.0f, 1e-5);
    const Index3Vector both{Index3(0, 0, 0), Index3(1, 0, 0)};
    algorithm->upscaleToCell(Index3(0, 0, 0), both);
    EXPECT_NEAR(f.value(), 8.0f / 3.0f, 1e-5);
    f.pinch();
    algorithm->upscaleToCell(Index3(0, 0, 0), both);
    EXPECT_NEAR(f.value(), 2.0f, 1e-5);
    f.makeDirectional()->upscaleToCell(Index3(0, 0, 0), both);
    EXPECT_NEAR(f.value(), 2.0f, 1e-5);
}

}  // namespace
