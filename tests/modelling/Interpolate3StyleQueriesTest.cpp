// The capability queries of the zone modelling settings: one table of settings and the answers the run code
// obeys, and which facies children take part in the zone's facies modelling.
#include "celloria/dataanalysis/DanZoneStyle.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "host/base/Variables.h"
#include "tests/fixtures/CaseNames.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Query = bool (Interpolate3Style::*)() const;

// One row of a case's answer table: the query's printed name, the member to call on the asked
// style, and the answer it must give.
struct Expect {
    const char* name;
    Query query;
    bool value;
};
// Stringizes the query so a failing row names itself. It takes the member's address, so only a
// const, argument-free member returning bool fits the Query type and compiles.
#define ANSWER(query, value) \
    Expect { #query, &Interpolate3Style::query, value }

// Casts a raw method code to the enum without any range check. The cases and the loop below pass
// codes as plain integers.
auto method(int code) { return static_cast<geoEnums::GlobalInterpType>(code); }

// Settings made on a fresh zone style; the answer is asked of the style the set-up returns (the zone or one
// of its children).
struct QueryCase {
    // Becomes the test name through the generator at the instantiation, so it must be a unique,
    // valid test identifier.
    const char* name;
    // Gets a fresh zone and returns the style whose queries are checked. This may be the zone
    // itself or a facies or hierarchy child; returning null fails the case before any query runs.
    std::function<Interpolate3Style*(Interpolate3Style& zone)> setUp;
    // Only the listed queries are checked; a query left out of a row may answer anything.
    std::vector<Expect> expected;
};

using fixtures::PrintTo;

// Both settings go on the style's kriging record. The same pair reads differently by method: under
// code 8 the cases expect usingLVM true and usingCOLC false, under code 16 the reverse.
void setLvmCokriging(Interpolate3Style& style) {
    style.getKriging().setCokrigingType(DsKriging::LVM);
    style.getKriging().useSecProperty(true);
}

// A facies child of the zone that is in use under methods 9 and 10 (stored global fraction above 0).
Interpolate3Style& faciesInUse(Interpolate3Style& zone, int code) {
    // The result is dereferenced without a check, so the call with true must hand back a child for
    // the code.
    Interpolate3Style& child = *zone.getByFaciesCode(code, true);
    // The stored value, 40, is above 0. This is what makes the facies count as in use under
    // methods 9 and 10; the later test shows that method 17 reads the evaluated value instead.
    child.getFraction().getGlobalFraction().set(40.0);
    return child;
}

// Parameterised fixture, so each QueryCase runs as its own named test.
class Queries : public ::testing::TestWithParam<QueryCase> {};

TEST_P(Queries, AnswerAsTheSettingsSay) {
    // Each case builds its own zone, so no setting leaks from one case into another.
    shared::Ptr<Interpolate3Style> zone = Interpolate3Style::create();
    Interpolate3Style* asked = GetParam().setUp(*zone);
    ASSERT_NE(asked, nullptr);
    // Calls the query through the member pointer on the asked style; streaming the name tells
    // which row failed.
    for (const Expect& e : GetParam().expected) EXPECT_EQ((asked->*e.query)(), e.value) << e.name;
}

const QueryCase queryCases[] = {
    {"GrfBivariateCrossplot",
     [](Interpolate3Style& z) {
         // The bivariate transform with a crossplot distribution shuts off pre/post trends and the
         // specified normal distribution, and does not use the source-data distribution.
         z.setMethod(method(28));
         z.useBT(true);
         z.setBTDistrType(InterpolateStyle::DISTR_CROSSPLOT);
         return &z;
     },
     {ANSWER(usingBT, true), ANSWER(usingBTCrossplot, true), ANSWER(usingInternalBT, true),
      ANSWER(canUsePrePostTrends, false), ANSWER(canUseSpecifiedNormalDistr, false),
      ANSWER(usingSourceDataDistr, false), ANSWER(usingFastKriging, true)}},
    {"GrfBivariateFromSourceData",
     [](Interpolate3Style& z) {
         // Without a crossplot type the transform falls back to the source-data distribution, and
         // pre/post trends become allowed again.
         z.setMethod(method(28));
         z.useBT(true);
         z.setDistrType(InterpolateStyle::DISTR_SPECIFIED_GENERAL);  // not read under the bivariate transform
         return &z;
     },
     {ANSWER(usingBTCrossplot, false), ANSWER(usingSourceDataDistr, true), ANSWER(usingSpecifiedGeneralDistr, false),
      ANSWER(canUsePrePostTrends, true), ANSWER(mustUseDoNormalScore, false)}},
    {"SgsimWithDanTrends",
     [](Interpolate3Style& z) {
         // Data-analysis trends override the later settings: bivariate transform, min/max, normal
         // score, shift/scale, pre/post trends and the distribution are all reported off. usingBT
         // false follows from canUseBT false even though useBT was set.
         z.setMethod(method(8));
         z.getTrend().useDan(true);
         z.useBT(true);
         setLvmCokriging(z);
         return &z;
     },
     {ANSWER(usingDanTrends, true), ANSWER(canUseBT, false), ANSWER(usingBT, false), ANSWER(canUseTransA2W, false),
      ANSWER(canUseMinMax, false), ANSWER(canUseDoNormalScore, false), ANSWER(canUseShiftScale, false),
      ANSWER(canUsePrePostTrends, false), ANSWER(usingDistribution, false)}},
    {"SgsimLocallyVaryingMean",
     [](Interpolate3Style& z) {
         // The locally varying mean under this method lets the bivariate transform, variance
         // reduction and mean-to-wells transform be chosen, and it marks the run as the other
         // SGSim variant.
         z.setMethod(method(8));
         setLvmCokriging(z);
         return &z;
     },
     {ANSWER(usingCokriging, true), ANSWER(usingLVM, true), ANSWER(usingCOLC, false), ANSWER(canUseTransA2W, true),
      ANSWER(usingTransA2W, false), ANSWER(canUseVarRed, true), ANSWER(canUseBT, true), ANSWER(canUseMinMax, true),
      ANSWER(canUseDoNormalScore, true), ANSWER(canUsePrePostTrends, false), ANSWER(usingBrenmorSGSim, true)}},
    {"SgsimMeanTransformedToWells",
     [](Interpolate3Style& z) {
         z.setMethod(method(8));
         setLvmCokriging(z);
         // Turning on the transform of the mean to the wells removes variance reduction from the
         // options.
         z.getKriging().transformAccToWells(true);
         return &z;
     },
     {ANSWER(usingTransA2W, true), ANSWER(canUseVarRed, false)}},
    {"SgsimPlain",
     [](Interpolate3Style& z) {
         // With no extra settings, normal score is required and the source data gives the
         // distribution; every optional feature reads off.
         z.setMethod(method(8));
         return &z;
     },
     {ANSWER(usingSGSim, true), ANSWER(mustUseDoNormalScore, true), ANSWER(usingSourceDataDistr, true),
      ANSWER(usingLVA, false), ANSWER(usingCokriging, false), ANSWER(usingBrenmorSGSim, false),
      ANSWER(canUseVarRed, false), ANSWER(usingSISim, false)}},
    {"SgsimBiasedCellVisitation",
     [](Interpolate3Style& z) {
         z.setMethod(method(8));
         // Biased cell visitation alone is enough to select the other SGSim variant, which
         // SgsimPlain shows off.
         z.getKriging().useBCV(true);
         return &z;
     },
     {ANSWER(usingBCV, true), ANSWER(usingBrenmorSGSim, true)}},
    {"SgsimSpecifiedNormal",
     [](Interpolate3Style& z) {
         z.setMethod(method(8));
         // A specified distribution, normal here and general below, replaces the source data, so
         // the normal score is no longer forced.
         z.setDistrType(InterpolateStyle::DISTR_SPECIFIED_NORMAL);
         return &z;
     },
     {ANSWER(usingSpecifiedNormalDistr, true), ANSWER(mustUseDoNormalScore, false),
      ANSWER(usingSourceDataDistr, false)}},
    {"SgsimSpecifiedGeneral",
     [](Interpolate3Style& z) {
         z.setMethod(method(8));
         z.setDistrType(InterpolateStyle::DISTR_SPECIFIED_GENERAL);
         return &z;
     },
     {ANSWER(usingSpecifiedGeneralDistr, true), ANSWER(mustUseDoNormalScore, false),
      ANSWER(canUsePrePostTrends, false)}},
    {"SgsimAzimuthCorrection",
     [](Interpolate3Style& z) {
         z.setMethod(method(8));
         // Both correction switches sit on the variogram record. A surface mode is not set, so
         // usingLVASurface stays false while the other three LVA queries read true.
         z.getVariogram().useLvaCorrection(true);
         z.getVariogram().useLvaCorrectionOutput(true);
         return &z;
     },
     {ANSWER(usingLVA, true), ANSWER(usingLVACorrection, true), ANSWER(usingLVACorrOutput, true),
      ANSWER(usingLVASurface, false), ANSWER(usingBrenmorSGSim, true)}},
    {"SgsimCollocatedWithPropertyCoefficients",
     [](Interpolate3Style& z) {
         z.setMethod(method(8));
         z.getKriging().setCokrigingType(DsKriging::COLC);
         z.getKriging().useSecFunction(true);
         // Collocated cokriging with a secondary function and coefficients read from a property:
         // locally varying coefficients are used from the property, not from a surface.
         z.getKriging().setCorrCoeffMode(mathEnums::INPUT_PROPERTY);
         return &z;
     },
     {ANSWER(usingCOLC, true), ANSWER(canUseLVCC, true), ANSWER(usingLVCC, true), ANSWER(usingLVCCProperty, true),
      ANSWER(usingLVCCSurface, false), ANSWER(usingLVM, false), ANSWER(usingBrenmorSGSim, true)}},
    {"KrigingWithSecondaryAsMean",
     [](Interpolate3Style& z) {
         z.setMethod(method(16));
         // Same settings as the SGSim case above, but under this method the LVM type is reported
         // as collocated. Locally varying coefficients and fast COLC are then not offered.
         setLvmCokriging(z);
         return &z;
     },
     {ANSWER(usingCokriging, true), ANSWER(usingCOLC, true), ANSWER(usingLVM, false), ANSWER(canUseLVCC, false),
      ANSWER(canUseFastCOLC, false), ANSWER(canUsePrePostTrends, false), ANSWER(usingKriging, true)}},
    {"FastKrigingCollocatedNotSeparate",
     [](Interpolate3Style& z) {
         z.setMethod(method(27));
         z.getKriging().setCokrigingType(DsKriging::COLC);
         z.getKriging().useSecSurface(true);
         // Fast COLC is offered for this method and secondary surface, but with isSeparate(false)
         // it is not used.
         z.isSeparate(false);
         return &z;
     },
     {ANSWER(canUseFastCOLC, true), ANSWER(usingFastCOLC, false), ANSWER(usingFastKriging, true)}},
    {"KrigingPlain",
     [](Interpolate3Style& z) {
         z.setMethod(method(16));
         return &z;
     },
     {ANSWER(canUseShiftScale, true), ANSWER(canUseMinMax, true), ANSWER(canUsePrePostTrends, true),
      ANSWER(canUseBT, false), ANSWER(canUseLVA, false), ANSWER(canUseKrigingVarianceOutput3D, true)}},
    {"KrigingWithDanTrends",
     [](Interpolate3Style& z) {
         z.setMethod(method(16));
         z.getTrend().useDan(true);
         return &z;
     },
     {ANSWER(canUseShiftScale, false), ANSWER(canUseMinMax, false), ANSWER(canUseTrendProperty, false)}},
    {"TrendPropertyWinsOverTheOthers",
     [](Interpolate3Style& z) {
         // With all four trend sources switched on, only the property is reported in use. Surface
         // and depth are no longer offered.
         z.setMethod(method(0));
         z.getTrend().useProperty(true);
         z.getTrend().useSurface(true);
         z.getTrend().useFunction(true);
         z.getTrend().useDepth(true);
         return &z;
     },
     {ANSWER(usingTrendProperty, true), ANSWER(usingTrendSurface, false), ANSWER(usingTrendFunction, false),
      ANSWER(usingTrendDepth, false), ANSWER(canUseTrendSurface, false), ANSWER(canUseTrendDepth, false),
      ANSWER(canBeHorizontal, true)}},
    {"TrendFunctionBeforeDepth",
     [](Interpolate3Style& z) {
         // With no property, surface and function are both used together. Depth still loses, and
         // is not even offered.
         z.setMethod(method(4));
         z.getTrend().useSurface(true);
         z.getTrend().useFunction(true);
         z.getTrend().useDepth(true);
         return &z;
     },
     {ANSWER(usingTrendSurface, true), ANSWER(usingTrendFunction, true), ANSWER(usingTrendDepth, false),
      ANSWER(canUseTrendDepth, false), ANSWER(canUseTrendFunction, true)}},
    {"FaciesChildOfAnIndicatorSimulationZone",
     [](Interpolate3Style& z) {
         z.setMethod(method(10));
         // A facies child with its own method reports SISim from the zone's code 10 and SGSim from
         // its own code 8. LVA, BCV and cokriging are offered to it.
         Interpolate3Style* child = z.getByFaciesCode(3, true);
         child->setMethod(method(8));
         return child;
     },
     {ANSWER(usingSISim, true), ANSWER(usingSGSim, true), ANSWER(usingIndicator, true), ANSWER(canUseLVA, true),
      ANSWER(canUseBCV, true), ANSWER(canUseCokriging, true)}},
    {"HierarchyChildAsksItsOwnMethod",
     [](Interpolate3Style& z) {
         z.setMethod(method(10));
         // A hierarchy child does not take SISim from its zone; it answers from its own method.
         Interpolate3Style* child = z.getByHierarchyCode(3, true);
         child->setMethod(method(8));
         return child;
     },
     {ANSWER(usingSISim, false), ANSWER(usingGSim, true)}},
    {"HierarchyChildOfItsOwnIndicatorSimulation",
     [](Interpolate3Style& z) {
         // A hierarchy child whose own method is 10 reports SISim although its zone uses 8.
         z.setMethod(method(8));
         Interpolate3Style* child = z.getByHierarchyCode(3, true);
         child->setMethod(method(10));
         return child;
     },
     {ANSWER(usingSISim, true)}},
    {"IndicatorSimulationWithDanProportions",
     [](Interpolate3Style& z) {
         z.setMethod(method(10));
         // Data-analysis vertical proportions rule out table and property fractions. On their own
         // they make the zone report cokriging and the other SISim variant.
         z.getFraction().useDanVertProb(true);
         return &z;
     },
     {ANSWER(usingFractionDan, true), ANSWER(canUseFractionTab, false), ANSWER(canUseFractionProperty, false),
      ANSWER(isAnyUsingCokriging, true), ANSWER(usingCokriging, true), ANSWER(usingBrenmorSISim, true)}},
    {"TruncatedGaussianWithGlobalFractions",
     [](Interpolate3Style& z) {
         z.setMethod(method(9));
         // The global fraction switch under method 9 is enough for usingFractionGlobal. No
         // cokriging comes with it.
         z.getFraction().useGlobalFraction(true);
         return &z;
     },
     {ANSWER(usingTGSim, true), ANSWER(canUseFractionTab, true), ANSWER(usingFractionGlobal, true),
      ANSWER(usingFractionDan, false), ANSWER(usingCokriging, false), ANSWER(canUseBCV, true)}},
    {"IndicatorSimulationFaciesWithSecondarySurface",
     [](Interpolate3Style& z) {
         z.setMethod(method(10));
         // A secondary surface on one in-use facies makes the zone itself report cokriging.
         faciesInUse(z, 2).getKriging().useSecSurface(true);
         return &z;
     },
     {ANSWER(isAnyUsingCokriging, true), ANSWER(usingCokriging, true), ANSWER(usingBrenmorSISim, true),
      ANSWER(usingLVM, true)}},  // the kriging record's default cokriging type is the locally varying mean
    {"FaciesWithSecondarySurfaceAsksItsZone",
     [](Interpolate3Style& z) {
         z.setMethod(method(10));
         Interpolate3Style& child = faciesInUse(z, 2);
         // Asked of the child, the same setting reads as a surface fraction, and LVM is offered.
         child.getKriging().useSecSurface(true);
         return &child;
     },
     {ANSWER(usingFractionSurface, true), ANSWER(usingCokriging, true), ANSWER(canUseLVM, true)}},
    {"IndicatorSimulationFaciesWithAzimuth",
     [](Interpolate3Style& z) {
         z.setMethod(method(10));
         // The facies' azimuth surface shows in the zone's isAnyUsingLVA, while the zone's own
         // usingLVA stays false.
         faciesInUse(z, 2).getVariogram().setLvaMode(mathEnums::INPUT_SURFACE);
         return &z;
     },
     {ANSWER(isAnyUsingLVA, true), ANSWER(usingLVA, false), ANSWER(usingBrenmorSISim, true)}},
    {"MedianIndicatorAsksItsOwnAzimuth",
     [](Interpolate3Style& z) {
         z.setMethod(method(10));
         // With median indicator kriging on, the facies' azimuth setting no longer counts for the
         // zone.
         z.useMedianIK(true);
         faciesInUse(z, 2).getVariogram().setLvaMode(mathEnums::INPUT_SURFACE);
         return &z;
     },
     {ANSWER(isAnyUsingLVA, false), ANSWER(usingBrenmorSISim, false)}},
    {"FaciesNotInUseHasNoSay",
     [](Interpolate3Style& z) {
         z.setMethod(method(10));
         // No global fraction is set on this child, so it is not in use and neither its azimuth
         // nor its secondary property reaches the zone.
         z.getByFaciesCode(2, true)->getVariogram().setLvaMode(mathEnums::INPUT_PROPERTY);
         z.getByFaciesCode(2, true)->getKriging().useSecProperty(true);
         return &z;
     },
     {ANSWER(isAnyUsingLVA, false), ANSWER(isAnyUsingCokriging, false), ANSWER(usingBrenmorSISim, false)}},
    {"IndicatorKriging",
     [](Interpolate3Style& z) {
         // Indicator kriging allows a fraction table but offers no cokriging, LVA or data-analysis
         // fractions.
         z.setMethod(method(17));
         return &z;
     },
     {ANSWER(usingIndicator, true), ANSWER(canUseFractionTab, true), ANSWER(canUseCokriging, false),
      ANSWER(canUseLVA, false), ANSWER(canUseFractionDan, false)}},
};

// The case name becomes the suffix of each generated test's name.
INSTANTIATE_TEST_SUITE_P(Settings, Queries, ::testing::ValuesIn(queryCases),
                         [](const ::testing::TestParamInfo<QueryCase>& info) { return std::string(info.param.name); });

TEST(Interpolate3StyleQueries, NoTwoDimensionalVarianceOutputForAnyMethod) {
    shared::Ptr<Interpolate3Style> style = Interpolate3Style::create();
    // One style is reused across codes 0 to 30. The 2D variance output is never offered, and the
    // 3D answer must match the static check for the same code.
    for (int code = 0; code <= 30; ++code) {
        style->setMethod(method(code));
        EXPECT_FALSE(style->canUseKrigingVarianceOutput2D()) << code;
        EXPECT_EQ(style->canUseKrigingVarianceOutput3D(), InterpolateStyle::canUseKrigingVarianceOutput(code)) << code;
    }
}

TEST(Interpolate3StyleQueries, FaciesInUseByPositionNeverThrows) {
    shared::Ptr<Interpolate3Style> zone = Interpolate3Style::create();
    zone->setMethod(method(10));
    faciesInUse(*zone, 4);
    // Pushed straight into the zone's facies list, giving positions 0 (the in-use child) and 1
    // (null).
    zone->getFaciesStyles().push_back(nullptr);
    // Indices before, past and far past the list answer false instead of throwing.
    for (int index : {-1, 2, 99}) EXPECT_FALSE(zone->isFaciesCodeInUseAt(index)) << index;
    EXPECT_FALSE(zone->isFaciesCodeInUseAt(1));  // the null entry
    EXPECT_TRUE(zone->isFaciesCodeInUseAt(0));
    // Under method 8 the same stored fraction no longer puts the facies in use.
    zone->setMethod(method(8));
    EXPECT_FALSE(zone->isFaciesCodeInUseAt(0));
}

TEST(Interpolate3StyleQueries, FaciesInUseReadsStoredFractionsUnderSimulationAndEvaluatedUnderKriging) {
    Variables variables;
    // The expression below is evaluated through these variables while active is in scope.
    variables.set("share", 0.0);
    ScopedActiveVariables active(&variables);
    shared::Ptr<Interpolate3Style> zone = Interpolate3Style::create();
    zone->setMethod(method(10));
    Variable<double>& fraction = faciesInUse(*zone, 1).getFraction().getGlobalFraction();
    fraction.setExpr("share");  // stored 40, evaluates to 0
    EXPECT_TRUE(zone->isFaciesCodeInUseAt(0));
    // Under method 17 the evaluated fraction, 0, is used instead of the stored 40. Setting share
    // to 25 turns the answer true without touching the facies.
    zone->setMethod(method(17));
    EXPECT_FALSE(zone->isFaciesCodeInUseAt(0));
    variables.set("share", 25.0);
    EXPECT_TRUE(zone->isFaciesCodeInUseAt(0));
    // An expression that cannot be evaluated: the stored value answers, nothing is thrown.
    fraction.setExpr("1 +");
    EXPECT_NO_THROW(EXPECT_TRUE(zone->isFaciesCodeInUseAt(0)));
}

TEST(Interpolate3StyleQueries, FaciesInUseFromTheDataAnalysis) {
    shared::Ptr<Interpolate3Style> zone = Interpolate3Style::create();
    zone->setMethod(method(10));
    // With data-analysis vertical proportions on, the stored fraction of 40 no longer decides use.
    zone->getFraction().useDanVertProb(true);
    Interpolate3Style& child = faciesInUse(*zone, 1);
    EXPECT_FALSE(zone->isFaciesCodeInUseAt(0));  // no data-analysis settings on the child

    shared::Ptr<DanZoneStyle> dan = DanZoneStyle::create();
    child.setDanStyle(dan.get());
    EXPECT_FALSE(zone->isFaciesCodeInUseAt(0));  // an empty proportion curve
    // An empty curve read false; one entry above 0 is enough to read true.
    dan->getProportion().getProbabilities() = DoubleVector{0.0, 0.3};
    EXPECT_TRUE(zone->isFaciesCodeInUseAt(0));

    // With the attribute switch the attribute curve answers.
    zone->getFraction().useDanAttrProb(true);
    EXPECT_FALSE(zone->isFaciesCodeInUseAt(0));
    dan->getAttrProbability().getProbabilities().push_back(Vertex2(2.5, 0.2));
    EXPECT_TRUE(zone->isFaciesCodeInUseAt(0));

    // A vertical curve not in use still counts for a facies that takes its fraction from a surface.
    zone->getFraction().useDanAttrProb(false);
    // A curve of only zeros reads false, as the empty one did.
    dan->getProportion().getProbabilities() = DoubleVector{0.0};
    EXPECT_FALSE(zone->isFaciesCodeInUseAt(0));
    // The secondary surface makes the facies count as in use although its vertical curve is all
    // zeros.
    child.getKriging().useSecSurface(true);
    EXPECT_TRUE(zone->isFaciesCodeInUseAt(0));
}

}  // namespace
