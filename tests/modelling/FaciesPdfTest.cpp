// Facies probabilities of a facies run: the global fractions of the facies in use and their trends or
// attribute curves, with the reasons given when an input is missing.
#include "celloria/dataanalysis/DanZoneStyle.h"
#include "celloria/modelling/DsFraction.h"
#include "celloria/modelling/DsKriging.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/modelling/ProbabilityTrend.h"
#include "host/base/Variables.h"
#include "host/shapes/Function2.h"
#include "host/util/RecordingSink.h"
#include "tests/modelling/AlgTestSupport.h"

#include <gtest/gtest.h>

using algtest::RunState;

namespace {

// A zone of the given method whose facies children have the given codes and fractions (in percent).
struct Facies : RunState {
    // The zone whose facies children the run reads; children are created under it by code.
    shared::Ptr<Interpolate3Style> zone = Interpolate3Style::create();
    ms::RecordingSink sink;
    // Declared after sink, so it is built after it and destroyed before it; while it lives, logged
    // messages go to sink, and errors() reads the "error" texts from there.
    ms::ScopedSink scope{sink};

    // method is cast to the interpolation enum. Each pair creates the child of that code and sets
    // its global fraction in percent. The algorithm is then given layers 0 to NK - 1.
    Facies(int method, const std::vector<std::pair<int, double>>& children) {
        zone->setMethod(static_cast<geoEnums::GlobalInterpType>(method));
        for (const auto& [code, fraction] : children) child(code)->getFraction().getGlobalFraction().set(fraction);
        alg->setZone(0, NK - 1, false);
    }
    // With true, a missing child of that code is created, which is how the constructor adds the
    // facies.
    Interpolate3Style* child(int code) { return zone->getByFaciesCode(code, true); }
    std::vector<std::string> errors() const { return sink.texts("error"); }
};

// Data-analysis settings whose vertical proportion curve holds a probability above 0.
shared::Ptr<DanZoneStyle> danWithProportions() {
    // The five probabilities all lie above 0, which is what the vertical-proportion source needs
    // to count a facies.
    shared::Ptr<DanZoneStyle> dan = DanZoneStyle::create();
    dan->getProportion().getProbabilities() = DoubleVector{0.2, 0.4, 0.1, 0.3, 0.5};
    return dan;
}

}  // namespace

TEST(InitGlobalPdf, FractionsOfTheFaciesInUseBecomeAProbabilityDistribution) {
    // The fractions 30, 10 and 30 sum to 70, and each is divided by the sum: 30/70 = 3/7 and 10/70
    // = 1/7. The codes keep the children's order (4, 1, 2) and are not sorted.
    Facies f(geoEnums::INTERP_SISIM, {{4, 30.0}, {1, 10.0}, {2, 30.0}});
    IntVector codes;
    FloatVector fractions;
    ASSERT_TRUE(f.alg->initGlobalPdf(*f.zone, codes, fractions));
    EXPECT_EQ(codes, (IntVector{4, 1, 2}));
    ASSERT_EQ(fractions.size(), 3u);
    EXPECT_FLOAT_EQ(fractions[0], 3.0f / 7.0f);
    EXPECT_FLOAT_EQ(fractions[1], 1.0f / 7.0f);
    EXPECT_TRUE(f.errors().empty());
}

TEST(InitGlobalPdf, OneFaciesInUseIsNotEnough) {
    // A fraction of 0 puts facies 2 out of use, leaving only facies 1, so the call fails with a
    // message.
    Facies f(geoEnums::INTERP_SISIM, {{1, 40.0}, {2, 0.0}});
    IntVector codes;
    FloatVector fractions;
    EXPECT_FALSE(f.alg->initGlobalPdf(*f.zone, codes, fractions));
    EXPECT_EQ(f.errors(), (std::vector<std::string>{"At least 2 facies must be in use in Z"}));
}

TEST(InitGlobalPdf, AllFractionsZeroIsRefusedUnlessOneComesFromTheDataAnalysis) {
    // In use by their stored fractions, but their expressions now evaluate to 0.
    Variables variables;
    variables.set("f", 0.0);
    ScopedActiveVariables active(&variables);
    // Stored fractions of 50 put both facies in use, but the expression "f" evaluates to 0 through
    // the active variables, so the sum is 0 and nothing can be divided by it.
    Facies f(geoEnums::INTERP_SISIM, {{1, 50.0}, {2, 50.0}});
    f.child(1)->getFraction().getGlobalFraction().setExpr("f");
    f.child(2)->getFraction().getGlobalFraction().setExpr("f");
    IntVector codes;
    FloatVector fractions;
    EXPECT_FALSE(f.alg->initGlobalPdf(*f.zone, codes, fractions));
    EXPECT_EQ(f.errors(), (std::vector<std::string>{"All fractions are 0Z"}));

    // Fractions from the vertical proportions of the data analysis: the zeros pass unscaled.
    Facies dan(geoEnums::INTERP_SISIM, {{1, 0.0}, {2, 0.0}});
    // With the zone's fractions taken from the data analysis's vertical proportions, zero
    // fractions are returned as they are instead of being refused.
    dan.zone->getFraction().useDanVertProb(true);
    // Each child gets its own settings object. These pointers keep both alive for the whole test,
    // since only raw pointers are handed to setDanStyle.
    shared::Ptr<DanZoneStyle> one = danWithProportions(), two = danWithProportions();
    dan.child(1)->setDanStyle(one.get());
    dan.child(2)->setDanStyle(two.get());
    ASSERT_TRUE(dan.alg->initGlobalPdf(*dan.zone, codes, fractions));
    EXPECT_EQ(codes, (IntVector{1, 2}));
    EXPECT_EQ(fractions, (FloatVector{0.0f, 0.0f}));
    EXPECT_TRUE(dan.errors().empty());
}

TEST(InitFractionPdf, FaciesWithoutFractionGetNoTrend) {
    // Facies 2 has fraction 0 but stays among the codes, because its proportions come from the
    // data analysis.
    Facies f(geoEnums::INTERP_SISIM, {{1, 40.0}, {2, 0.0}});
    f.zone->getFraction().useDanVertProb(true);
    shared::Ptr<DanZoneStyle> one = danWithProportions(), two = danWithProportions();
    f.child(1)->setDanStyle(one.get());
    f.child(2)->setDanStyle(two.get());
    // Only facies 1, whose fraction is trusted, gets a trend: a constant 0.4, its 40 percent. Its
    // one flag is true.
    f.child(1)->getFraction().trustFraction(true);
    IntVector codes;
    FloatVector fractions;
    ASSERT_TRUE(f.alg->initGlobalPdf(*f.zone, codes, fractions));
    EXPECT_EQ(codes.size(), 2u);
    PtrVector<ProbabilityTrend> trends;
    BoolVector flags;
    ASSERT_TRUE(f.alg->initFractionPdf(*f.zone, trends, flags));
    ASSERT_EQ(trends.size(), 1);
    EXPECT_EQ(trends[0]->getType(), ProbabilityTrend::CONSTANT);
    EXPECT_FLOAT_EQ(trends[0]->getAtCell(Index3(1, 1, 1)), 0.4f);
    EXPECT_EQ(flags, (BoolVector{true}));
}

TEST(InitFractionPdf, SecondaryPropertyThatIsNotFloatGivesNoTrend) {
    Facies f(geoEnums::INTERP_SISIM, {{3, 30.0}, {4, 70.0}});
    // An integer property over the whole grid used as facies 3's secondary input. The trend needs
    // a float property, so facies 3 fails and no trend at all is returned.
    shared::Ptr<IntProperty> codes = IntProperty::createByCellSize(Index3(RunState::NI, RunState::NJ, RunState::NK));
    f.child(3)->getKriging().useSecProperty(true);
    f.child(3)->getKriging().setSecProperty(codes.get());
    PtrVector<ProbabilityTrend> trends;
    BoolVector flags;
    EXPECT_FALSE(f.alg->initFractionPdf(*f.zone, trends, flags));
    EXPECT_EQ(f.errors(), (std::vector<std::string>{"Missing data for the trend for facies 3\n for the zone Z"}));
    EXPECT_EQ(trends.size(), 0);
}

TEST(InitFractionPdf, VerticalTrendIsScaledUnlessTypeTwoWithoutManualFractions) {
    // A curve rising from 0.2 to 0.6, set as both facies' secondary function, makes vertical
    // trends.
    shared::Ptr<Function2> curve = Function2::create();
    curve->addPoint(0.0, 0.2);
    curve->addPoint(1.0, 0.6);
    // With fraction type OTHER, the trend is scaled (scale not 1) only when manual fractions are
    // on; otherwise the curve is used at scale 1.
    for (const bool manual : {false, true}) {
        Facies f(geoEnums::INTERP_SISIM, {{1, 50.0}, {2, 50.0}});
        for (int code : {1, 2}) {
            DsFraction& fraction = f.child(code)->getFraction();
            fraction.setFractionType(DsFraction::OTHER);
            fraction.useManual(manual);
            f.child(code)->getKriging().useSecFunction(true);
            f.child(code)->getKriging().setSecFunction(curve.get());
        }
        PtrVector<ProbabilityTrend> trends;
        BoolVector flags;
        ASSERT_TRUE(f.alg->initFractionPdf(*f.zone, trends, flags));
        ASSERT_EQ(trends.size(), 2);
        EXPECT_EQ(trends[0]->getType(), ProbabilityTrend::VERTICAL);
        if (manual)
            EXPECT_NE(trends[0]->getScale(), 1.0f);
        else
            EXPECT_EQ(trends[0]->getScale(), 1.0f);
    }
}

TEST(MakePdf, AttributeCurvesNeedTheAttributePropertyAndTwoPoints) {
    Facies f(geoEnums::INTERP_SISIM, {{3, 50.0}, {5, 50.0}});
    // Probabilities from attribute curves need, in turn, an attribute property on the zone's data
    // analysis, then at least two points on every facies curve. Each missing input fails with its
    // own message.
    f.zone->getFraction().useDanAttrProb(true);
    shared::Ptr<DanZoneStyle> zoneDan = DanZoneStyle::create();
    f.zone->setDanStyle(zoneDan.get());
    shared::Ptr<DanZoneStyle> three = DanZoneStyle::create(), five = DanZoneStyle::create();
    three->getAttrProbability().getProbabilities().push_back(Vertex2(1.0, 0.5));
    five->getAttrProbability().getProbabilities() = BaseVector<Vertex2>{Vertex2(1.0, 0.3), Vertex2(2.0, 0.7)};
    f.child(3)->setDanStyle(three.get());
    f.child(5)->setDanStyle(five.get());

    PtrVector<Function2> curves;
    PtrVector<ProbabilityTrend> trends;
    BoolVector flags;
    const FloatProperty* attribute = nullptr;
    EXPECT_FALSE(f.alg->makePdf(*f.zone, curves, attribute, trends, flags));
    EXPECT_EQ(
        f.errors(),
        (std::vector<std::string>{"Missing attribute property, please set it in the data analysis\nfor the zone Z"}));

    // The sink is cleared so that each step sees only its own messages.
    f.sink.clear();
    // makePdf reports f.old back through attribute even though it then fails on facies 3, whose
    // curve has a single point.
    zoneDan->getAttrProbability().setAttrProperty(f.old.get());
    EXPECT_FALSE(f.alg->makePdf(*f.zone, curves, attribute, trends, flags));
    EXPECT_EQ(attribute, f.old.get());
    EXPECT_EQ(f.errors(), (std::vector<std::string>{"Missing probability curve for facies 3\nfor the zone Z"}));

    f.sink.clear();
    // Facies 3 now has two points, so every curve is complete. Each flag is the negated
    // renormalize setting of its curve, so facies 5, renormalized, gives false.
    three->getAttrProbability().getProbabilities().push_back(Vertex2(2.0, 0.1));
    five->getAttrProbability().renormalize(true);
    ASSERT_TRUE(f.alg->makePdf(*f.zone, curves, attribute, trends, flags));
    ASSERT_EQ(curves.size(), 2);
    EXPECT_EQ(curves[1]->getNoPoints(), 2);
    EXPECT_EQ(flags, (BoolVector{!three->getAttrProbability().renormalize(), false}));
    EXPECT_TRUE(f.errors().empty());
}
