// The trend steps: surface, property and 1D trends, their scaling, held references and directions.
#include "celloria/dataanalysis/DTAlongVector.h"
#include "celloria/dataanalysis/DTProperty.h"
#include "celloria/dataanalysis/DTSurface.h"
#include "tests/fixtures/CaseNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

const Index3 noTrendCell;
// The point lies on the middle node (1, 1) of flatSurface, at x 100 and y 200.
const Vertex3 at(100.0, 200.0, -1000.0);

// A 3 x 3 surface over [0, 200] x [100, 300] with the value 2 everywhere.
shared::Ptr<Surface> flatSurface(double value = 2.0) {
    shared::Ptr<Surface> s = Surface::create(Vertex2(0.0, 100.0), 100.0, 100.0, 3, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) s->setAt(i, j, value);
    return s;
}

shared::Ptr<Function2> line(double x0, double y0, double x1, double y1) {
    shared::Ptr<Function2> f = Function2::create();
    f->addPoint(x0, y0);
    f->addPoint(x1, y1);
    return f;
}

TEST(DTSurface, RemovesAndRestoresTheSurfaceTrend) {
    shared::Ptr<Surface> surface = flatSurface();
    shared::Ptr<DTSurface> step = DTSurface::create();
    // Without a surface, the value passes unchanged.
    EXPECT_FLOAT_EQ(step->transform(5.0f, at, noTrendCell), 5.0f);  // no surface yet
    step->setSurface(surface.get(), false);
    EXPECT_TRUE(step->needsPoint());
    EXPECT_TRUE(step->isOk());
    // The trend 2 is subtracted going forward (5 to 3) and added going back (3 to 5).
    EXPECT_FLOAT_EQ(step->transform(5.0f, at, noTrendCell), 3.0f);
    EXPECT_FLOAT_EQ(step->backTransform(3.0f, at, noTrendCell), 5.0f);
    // x = -10 lies outside the surface, and a default point is no point. Both give UNDEF_FLOAT.
    EXPECT_EQ(step->transform(5.0f, Vertex3(-10.0, 200.0, 0.0), noTrendCell), UNDEF_FLOAT);
    EXPECT_EQ(step->backTransform(5.0f, Vertex3(), noTrendCell), UNDEF_FLOAT);
    // Making the node under the point undefined makes the result undefined too.
    surface->setAt(1, 1, UNDEF_DOUBLE);
    EXPECT_EQ(step->transform(5.0f, at, noTrendCell), UNDEF_FLOAT);
}

struct ScalingCase {
    const char* name;
    // Kept as a plain integer so a value outside the enum, 7, can be listed; it is cast back when
    // used.
    uint32_t scaling;
    double a, b;
    shared::Ptr<Function2> function;
    float forward;
    friend void PrintTo(const ScalingCase& c, std::ostream* os) { *os << c.name; }
};

class DTSurfaceScaling : public testing::TestWithParam<ScalingCase> {};

TEST_P(DTSurfaceScaling, ScalesTheTrendValue) {
    const ScalingCase& c = GetParam();
    shared::Ptr<Surface> surface = flatSurface();
    shared::Ptr<DTSurface> step = DTSurface::create();
    step->setSurface(surface.get(), false);
    step->setScaling(static_cast<DT2D3DTrend::Scaling>(c.scaling));
    step->setA(c.a);
    step->setB(c.b);
    step->copyFunctionFrom(c.function.get());
    EXPECT_EQ(step->transform(5.0f, at, noTrendCell), c.forward);
    // The back transform is checked only where the forward result is defined.
    if (isDef(c.forward)) { EXPECT_FLOAT_EQ(step->backTransform(c.forward, at, noTrendCell), 5.0f); }
}

// With trend 2 and input 5: no scaling gives 3. The line through (0, 0) and (10, 20) is 4 at 2,
// which leaves 1. The line on 5..10 has no value at 2, so the result is undefined. Linear scaling
// with undefined a or NaN b is undefined, and so is function scaling without a function. The
// unknown scaling 7 passes 5 unchanged.
INSTANTIATE_TEST_SUITE_P(
    DTSurface, DTSurfaceScaling,
    testing::ValuesIn(std::vector<ScalingCase>{
        {"none", DT2D3DTrend::SCALING_NONE, UNDEF_DOUBLE, UNDEF_DOUBLE, nullptr, 3.0f},
        {"linear", DT2D3DTrend::SCALING_LINEAR, 2.0, 1.0, nullptr, 0.0f},
        {"linear without a", DT2D3DTrend::SCALING_LINEAR, UNDEF_DOUBLE, 1.0, nullptr, UNDEF_FLOAT},
        {"linear with NaN b", DT2D3DTrend::SCALING_LINEAR, 2.0, NAN, nullptr, UNDEF_FLOAT},
        {"function", DT2D3DTrend::SCALING_FUNCTION, UNDEF_DOUBLE, UNDEF_DOUBLE, line(0.0, 0.0, 10.0, 20.0), 1.0f},
        {"function without value there", DT2D3DTrend::SCALING_FUNCTION, 0, 0, line(5.0, 0.0, 10.0, 1.0), UNDEF_FLOAT},
        {"function missing", DT2D3DTrend::SCALING_FUNCTION, 0, 0, nullptr, UNDEF_FLOAT},
        {"unknown scaling", 7, 2.0, 1.0, nullptr, 5.0f},
    }),
    fixtures::CaseName());

// Follows the surface's reference count. Hold false adds no reference, hold true adds one, and a
// copy holds exactly when its source does.
TEST(DTSurface, HeldReferencesFollowTheCopies) {
    shared::Ptr<Surface> surface = flatSurface();
    shared::Ptr<DTSurface> plain = DTSurface::create();
    plain->setSurface(surface.get(), false);
    EXPECT_EQ(surface->getRefCount(), 1);
    {
        shared::Ptr<DTSurface> copy = DTSurface::duplicate(plain.get());
        EXPECT_EQ(copy->getSurface(), surface.get());
        // A copy of a step that does not hold adds no reference.
        EXPECT_EQ(surface->getRefCount(), 1);
    }
    shared::Ptr<DTSurface> holding = DTSurface::create();
    holding->setSurface(surface.get(), true);
    EXPECT_EQ(surface->getRefCount(), 2);
    {
        shared::Ptr<DTSurface> copy = DTSurface::duplicate(holding.get());
        // Copying the holding step adds one. Assigning that copy to plain makes plain hold as
        // well, reaching 4.
        EXPECT_EQ(surface->getRefCount(), 3);
        *plain = *copy;
        EXPECT_EQ(surface->getRefCount(), 4);
    }
    plain->setSurface(nullptr, false);
    // The copy leaving scope and plain dropping its surface release one each: 4 goes down to 2.
    EXPECT_EQ(surface->getRefCount(), 2);
    // Attaching the same surface without hold keeps the reference that protects it.
    holding->setSurface(surface.get(), false);
    EXPECT_EQ(surface->getRefCount(), 2);

    // The surface lives as long as a holding step needs it.
    const Surface* raw = surface.get();
    // Only holding keeps the surface now, and the transform still finds the trend 2 on it.
    surface = nullptr;
    EXPECT_FLOAT_EQ(holding->transform(5.0f, at, noTrendCell), 3.0f);
    EXPECT_EQ(holding->getSurface(), raw);
    holding->setSurface(flatSurface(1.0).get(), false);  // a temporary: not held, gone after this line
    holding->setSurface(nullptr, false);
}

TEST(DTSurface, EqualityModes) {
    shared::Ptr<DTSurface> a = DTSurface::create();
    shared::Ptr<DTSurface> b = DTSurface::create();
    // Colours are made equal first, so only the fields changed below tell the steps apart.
    b->setColor(a->getColor());
    b->setMaxPoints(5);
    EXPECT_TRUE(a->isEqualTo(*b, DataTransformation::COMPARE_TRANSFORM));
    EXPECT_FALSE(a->isEqualTo(*b, DataTransformation::COMPARE_ALL));
    b->setMaxPoints(a->getMaxPoints());
    b->setA(3.0);  // unused by scaling none
    EXPECT_TRUE(a->isEqualTo(*b, DataTransformation::COMPARE_TRANSFORM));
    EXPECT_FALSE(a->isEqualTo(*b, DataTransformation::COMPARE_ALL));
    a->setScaling(DT2D3DTrend::SCALING_LINEAR);
    b->setScaling(DT2D3DTrend::SCALING_LINEAR);
    // Under linear scaling A takes part, and a's default A differs from b's 3.
    EXPECT_FALSE(a->isEqualTo(*b, DataTransformation::COMPARE_TRANSFORM));
    b->setSurfaceTag(UniqueTag(1, 2));
    a->setA(3.0);
    // A now agrees, but b's surface tag still differs from a's.
    EXPECT_FALSE(a->isEqualTo(*b, DataTransformation::COMPARE_TRANSFORM));
    EXPECT_EQ(b->getDataUniqueTag(), UniqueTag(1, 2));
    // A property step does not equal a surface step, even in transform mode.
    EXPECT_FALSE(DTProperty::create()->isEqualTo(*a, DataTransformation::COMPARE_TRANSFORM));
}

TEST(DTProperty, ReadsNoPointAndPassesWithoutProperty) {
    shared::Ptr<DTProperty> step = DTProperty::create();
    EXPECT_FALSE(step->needsPoint());
    EXPECT_TRUE(step->isOk());
    EXPECT_FLOAT_EQ(step->transform(5.0f, Vertex3(), Index3(0, 0, 0)), 5.0f);
    // The setter reports whether the tag changed, so the same tag a second time gives false.
    EXPECT_TRUE(step->setPropertyKidTag(KidTag(3)));
    EXPECT_FALSE(step->setPropertyKidTag(KidTag(3)));
    // Setting a kid tag leaves the data tag undefined.
    EXPECT_EQ(step->getDataUniqueTag(), UniqueTag::undef());
}

TEST(DTAlongVector, RemovesAFunctionOfTheProjection) {
    shared::Ptr<DTAlongVector> step = DTAlongVector::create();
    // The step is along z by default, so the projection is the point's z; getX below gives -3 for
    // z = -3.
    EXPECT_TRUE(step->isAlongZ());
    // At z = -1000 the function gives -10, which is removed: 10 - (-10) = 20, and back, 20 + (-10)
    // = 10.
    step->copyFunctionFrom(line(-2000.0, -20.0, 0.0, 0.0).get());  // f(z) = 0.01 z
    EXPECT_FLOAT_EQ(step->transform(10.0f, Vertex3(5.0, 7.0, -1000.0), noTrendCell), 20.0f);
    EXPECT_FLOAT_EQ(step->backTransform(20.0f, Vertex3(5.0, 7.0, -1000.0), noTrendCell), 10.0f);
    // Only z is read along z, so undefined x and y still give a result.
    EXPECT_FLOAT_EQ(step->transform(10.0f, Vertex3(UNDEF_DOUBLE, UNDEF_DOUBLE, -1000.0), noTrendCell), 20.0f);
    // No point: the value passes. A point where the function has no value: undefined.
    EXPECT_FLOAT_EQ(step->transform(10.0f, Vertex3(), noTrendCell), 10.0f);
    // z = 500 and z = -2500 lie outside the function's -2000..0, so both directions give
    // UNDEF_FLOAT.
    EXPECT_EQ(step->transform(10.0f, Vertex3(0.0, 0.0, 500.0), noTrendCell), UNDEF_FLOAT);
    EXPECT_EQ(step->backTransform(10.0f, Vertex3(0.0, 0.0, -2500.0), noTrendCell), UNDEF_FLOAT);
    EXPECT_FLOAT_EQ(step->getX(Vertex3(1.0, 2.0, -3.0)), -3.0f);
    EXPECT_EQ(step->getX(Vertex3()), UNDEF_FLOAT);

    step->copyFunctionFrom(nullptr);
    // Without a function the value passes, even at a z the old function did not cover.
    EXPECT_FLOAT_EQ(step->transform(10.0f, Vertex3(0.0, 0.0, 500.0), noTrendCell), 10.0f);
}

TEST(DTAlongVector, DirectionAndAngles) {
    shared::Ptr<DTAlongVector> step = DTAlongVector::create();
    // Azimuth 90 with dip 0 points along +x, so azimuth counts from +y towards +x.
    step->setDirection(90.0, 0.0);
    EXPECT_TRUE(step->getDirection().isAlmostEqual(Vertex3(1.0, 0.0, 0.0), 1e-12));
    EXPECT_TRUE(step->isAlongX());
    EXPECT_DOUBLE_EQ(step->getAzimuthDegrees(), 90.0);
    // Dip 90 points straight along unitZ.
    step->setDirection(0.0, 90.0);
    EXPECT_EQ(step->getDirection(), Vertex3::unitZ());
    EXPECT_DOUBLE_EQ(step->getDipDegrees(), 90.0);
    // The direction straight south keeps its quadrant.
    step->setDirection(Vertex3(0.0, -1.0, 0.0));
    EXPECT_DOUBLE_EQ(step->getAzimuthDegrees(), 180.0);

    // Directions in every quadrant, tilted up and down, plus straight up and straight down.
    const Vertex3 directions[] = {{1, 2, 0.5},  {1, -2, 0.3}, {-1, -2, -0.5}, {-1, 2, 0}, {0, -1, 0},
                                  {-1, 0, 0.2}, {0, 1, -1},   {3, 0, -4},     {0, 0, -1}, {0, 0, 1}};
    for (const Vertex3& d : directions) {
        SCOPED_TRACE(testing::Message() << d.x << ", " << d.y << ", " << d.z);
        step->setDirection(d);
        const Vertex3 unit = step->getDirection();
        // The stored direction has unit length whatever the length of the input.
        EXPECT_NEAR(unit.x * unit.x + unit.y * unit.y + unit.z * unit.z, 1.0, 1e-12);
        const double azimuth = step->getAzimuthDegrees();
        EXPECT_GT(azimuth, -180.0);
        EXPECT_LE(azimuth, 180.0);
        // Azimuth and dip read back must rebuild the same unit vector, and azimuth must stay in
        // (-180, 180].
        step->setDirection(azimuth, step->getDipDegrees());
        EXPECT_TRUE(step->getDirection().isAlmostEqual(unit, 1e-9));
    }

    // A zero or NaN direction gives no axis, and the step reports not ok.
    step->setDirection(Vertex3(0.0, 0.0, 0.0));
    EXPECT_FALSE(step->isOk());
    step->setDirection(Vertex3(1.0, NAN, 0.0));
    EXPECT_FALSE(step->isOk());
}

// The squared length of a very long direction overflowed to infinity and left the zero vector (a trend
// that no longer varies, still reported ok); that of a very short one vanished and left no direction.
// Regression: a very long or very short direction lost its axis; mended in 7e1a903.
TEST(DTAlongVector, RegressionVeryLongOrShortDirectionKeepsItsAxis) {
    // Squaring 3e160 gives 9e320, beyond the largest double near 1.8e308. Squaring 3e-170 gives
    // 9e-340, below the smallest subnormal near 4.9e-324. The 3-4-5 pairs make the expected units
    // 0.6 and 0.8.
    const struct {
        Vertex3 direction;
        Vertex3 unit;
    } cases[] = {
        {{1e200, 0.0, 0.0}, {1.0, 0.0, 0.0}},
        {{0.0, -1e-200, 0.0}, {0.0, -1.0, 0.0}},
        {{3e160, 0.0, -4e160}, {0.6, 0.0, -0.8}},
        {{0.0, 3e-170, 4e-170}, {0.0, 0.6, 0.8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.direction.x << ", " << c.direction.y << ", " << c.direction.z);
        shared::Ptr<DTAlongVector> step = DTAlongVector::create();
        step->setDirection(c.direction);
        EXPECT_TRUE(step->getDirection().isAlmostEqual(c.unit, 1e-12));
    }
}

TEST(DTAlongVector, EqualityAndCopies) {
    shared::Ptr<DTAlongVector> a = DTAlongVector::create();
    a->copyFunctionFrom(line(0.0, 0.0, 1.0, 1.0).get());
    // duplicate gives the copy its own function object with the same points.
    shared::Ptr<DTAlongVector> b = DTAlongVector::duplicate(a.get());
    EXPECT_TRUE(b->isEqualTo(*a, DataTransformation::COMPARE_ALL));
    EXPECT_NE(b->getFunction(), a->getFunction());
    b->getFunction()->addPoint(2.0, 0.0);
    // An extra function point changes what the transform computes.
    EXPECT_FALSE(b->isEqualTo(*a, DataTransformation::COMPARE_TRANSFORM));
    b->copyFunctionFrom(a->getFunction());
    // filterN changes a setting outside the transform, so only COMPARE_ALL tells the two apart.
    b->filterN(true);
    EXPECT_TRUE(b->isEqualTo(*a, DataTransformation::COMPARE_TRANSFORM));
    EXPECT_FALSE(b->isEqualTo(*a, DataTransformation::COMPARE_ALL));
    // Choosing the SIMBOX system for x and y counts as a transform difference.
    b->setXYSystem(DataTransformation::SIMBOX);
    EXPECT_FALSE(b->isEqualTo(*a, DataTransformation::COMPARE_TRANSFORM));
    EXPECT_EQ(b->getCooSystemXY(), DataTransformation::SIMBOX);
}

}  // namespace
