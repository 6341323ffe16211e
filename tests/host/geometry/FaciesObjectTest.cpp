/*
 * Checks FaciesObject::make and the plan and depth tests of the objects it returns. A table of
 * cases gives a shape, a profile, a plan point and a depth with the expected isInsidePlan and
 * isInsideDepth answers. Each case runs as its own parameterised test, named through
 * fixtures::CaseName. A second test sweeps the shape and profile codes that make accepts and a few
 * it rejects. A last test covers Angle arithmetic, trigonometry and undefined operands.
 */
#include "host/geometry/Angle.h"
#include "host/geometry/FaciesObject.h"
#include "tests/fixtures/CaseNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// One plan point and depth, and what each answers.
struct BodyGeometryCase {
    std::string name;
    geoEnums::BodyShape shape;
    geoEnums::BodyProfile profile;
    Vertex2 plan;
    double depth;
    // The expected answers of isInsidePlan for plan and isInsideDepth for depth.
    bool inPlan;
    bool inDepth;
};

std::vector<BodyGeometryCase> bodyGeometryCases() {
    using namespace geoEnums;
    // The boundaries count as inside: the box corner (1, -1) and depth -1.0 are in, while 1.01 and
    // -1.01 are out. The ellipse point (0.6, 0.8) at radius 1 is in, and (0.8, 0.8) is out. With a
    // rounded base, -0.99 is inside at the centre, but at x = 0.6 the base lies between -0.81 and
    // -0.79, so the base rises towards the plan edge.
    return {
        {"box corner", BODY_BOX, PROFILE_FLAT, Vertex2(1, -1), -1.0, true, true},
        {"box outside", BODY_BOX, PROFILE_FLAT, Vertex2(1.01, 0), -0.5, false, true},
        {"flat below base", BODY_BOX, PROFILE_FLAT, Vertex2(0, 0), -1.01, true, false},
        {"ellipse edge", BODY_ELLIPSE, PROFILE_FLAT, Vertex2(0.6, 0.8), -0.5, true, true},
        {"ellipse corner", BODY_ELLIPSE, PROFILE_FLAT, Vertex2(0.8, 0.8), -0.5, false, true},
        {"half ellipse back", BODY_HALF_ELLIPSE, PROFILE_FLAT, Vertex2(0, -0.5), -0.5, false, true},
        {"quarter ellipse", BODY_QUARTER_ELLIPSE, PROFILE_FLAT, Vertex2(0.5, 0.5), -0.5, true, true},
        {"quarter ellipse other side", BODY_QUARTER_ELLIPSE, PROFILE_FLAT, Vertex2(-0.5, 0.5), -0.5, false, true},
        {"half pipe", BODY_HALF_PIPE, PROFILE_FLAT, Vertex2(1, 1), -0.5, true, true},
        {"quarter pipe", BODY_QUARTER_PIPE, PROFILE_FLAT, Vertex2(-0.1, 0.5), -0.5, false, true},
        {"fan narrow end", BODY_FAN, PROFILE_FLAT, Vertex2(0.5, -0.9), -0.5, false, true},
        {"fan wide end", BODY_FAN, PROFILE_FLAT, Vertex2(0.9, 0.9), -0.5, true, true},
        {"oxbow hole", BODY_OXBOW, PROFILE_FLAT, Vertex2(0.1, 0.1), -0.5, false, true},
        {"oxbow arc", BODY_OXBOW, PROFILE_FLAT, Vertex2(0, 0.8), -0.5, true, true},
        {"lobe tail", BODY_LOBE, PROFILE_FLAT, Vertex2(0.9, -0.9), -0.5, true, true},
        {"bar end", BODY_BAR, PROFILE_FLAT, Vertex2(0.9, 0.95), -0.5, false, true},
        {"channel piece", BODY_CHANNEL, PROFILE_FLAT, Vertex2(0.9, 0.9), -0.5, true, true},
        {"adaptive channel piece", BODY_ADAPTIVE_CHANNEL, PROFILE_FLAT, Vertex2(0.9, 0.9), -0.5, true, true},
        {"lens at the middle", BODY_ELLIPSE, PROFILE_ROUNDED_BASE, Vertex2(0, 0), -0.99, true, true},
        {"lens thins outwards", BODY_ELLIPSE, PROFILE_ROUNDED_BASE, Vertex2(0.6, 0.0), -0.81, true, false},
        {"lens at its edge", BODY_ELLIPSE, PROFILE_ROUNDED_BASE, Vertex2(0.6, 0.0), -0.79, true, true},
        {"rounded lens top", BODY_ELLIPSE, PROFILE_ROUNDED, Vertex2(0.6, 0.0), -0.05, true, false},
        {"rounded lens middle", BODY_ELLIPSE, PROFILE_ROUNDED, Vertex2(0.6, 0.0), -0.5, true, true},
        {"rounded top base", BODY_ELLIPSE, PROFILE_ROUNDED_TOP, Vertex2(0.6, 0.0), -0.99, true, true},
        {"rounded top above", BODY_ELLIPSE, PROFILE_ROUNDED_TOP, Vertex2(0.6, 0.0), -0.1, true, false},
    };
}

// Exists only to give the parameterised test its case type.
class FaciesObjectGeometry : public ::testing::TestWithParam<BodyGeometryCase> {};

TEST_P(FaciesObjectGeometry, PlanAndDepthTests) {
    const BodyGeometryCase& c = GetParam();
    // make can return null, so the object is checked before use.
    const auto object = FaciesObject::make(c.shape, c.profile);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->isInsidePlan(c.plan), c.inPlan);
    EXPECT_EQ(object->isInsideDepth(c.depth), c.inDepth);
}

INSTANTIATE_TEST_SUITE_P(Cases, FaciesObjectGeometry, ::testing::ValuesIn(bodyGeometryCases()), fixtures::CaseName());

TEST(FaciesObjectTest, EveryShapeAndProfileHasAnObjectAndUnknownCodesNone) {
    // Shape codes 0 to 11 and profile codes 0 to 3 all give an object, while 12, -1 and profile 4
    // give none.
    for (int shape = 0; shape <= 11; ++shape)
        for (int profile = 0; profile <= 3; ++profile)
            EXPECT_TRUE(FaciesObject::make(geoEnums::BodyShape(shape), geoEnums::BodyProfile(profile)));
    EXPECT_FALSE(FaciesObject::make(geoEnums::BodyShape(12), geoEnums::PROFILE_FLAT));
    EXPECT_FALSE(FaciesObject::make(geoEnums::BodyShape(-1), geoEnums::PROFILE_FLAT));
    EXPECT_FALSE(FaciesObject::make(geoEnums::BODY_BOX, geoEnums::BodyProfile(4)));
    // A default Vertex2 is not inside the box's plan.
    EXPECT_FALSE(FaciesObject::make(geoEnums::BODY_BOX, geoEnums::PROFILE_FLAT)->isInsidePlan(Vertex2()));
}

TEST(AngleArithmeticTest, SumsDifferencesAndTrigonometry) {
    Angle a = Angle::fromDegrees(30);
    a += Angle::fromDegrees(60);
    EXPECT_NEAR(a.getDegrees(), 90, 1e-12);
    EXPECT_NEAR((a - Angle::fromDegrees(45)).getDegrees(), 45, 1e-12);
    EXPECT_NEAR((Angle::fromDegrees(10) + Angle::fromDegrees(20)).getDegrees(), 30, 1e-12);
    a -= Angle::fromDegrees(90);
    EXPECT_NEAR(a.getRadians(), 0, 1e-15);
    EXPECT_NEAR(Angle::fromDegrees(30).sin(), 0.5, 1e-15);
    EXPECT_NEAR(Angle::fromDegrees(60).cos(), 0.5, 1e-15);
    // Adding a default Angle keeps the left operand's MATH convention.
    EXPECT_EQ(Angle::fromDegrees(30, Angle::MATH).operator+=(Angle()).getConvention(), Angle::MATH);
    // An undefined operand makes sums and differences undefined, and sin and cos return
    // UNDEF_DOUBLE.
    Angle u = Angle::undef();
    EXPECT_FALSE((u + Angle::fromDegrees(1)).isDef());
    EXPECT_FALSE((Angle::fromDegrees(1) - u).isDef());
    EXPECT_EQ(u.sin(), UNDEF_DOUBLE);
    EXPECT_EQ(u.cos(), UNDEF_DOUBLE);
}

}  // namespace
