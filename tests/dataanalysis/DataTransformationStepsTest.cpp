// The factory and the value steps: creation, both directions, spreads, validity, equality and copies.
#include "celloria/dataanalysis/DTAlongVector.h"
#include "celloria/dataanalysis/DTCoxBox.h"
#include "celloria/dataanalysis/DTInputTruncation.h"
#include "celloria/dataanalysis/DTLogarithmic.h"
#include "celloria/dataanalysis/DTNormalScore.h"
#include "celloria/dataanalysis/DTOutputTruncation.h"
#include "celloria/dataanalysis/DTProperty.h"
#include "celloria/dataanalysis/DTScaleShift.h"
#include "celloria/dataanalysis/DTSurface.h"
#include "tests/fixtures/CaseNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Checks the transformation-step factory, then pins down how the value-only steps map single
// numbers forward and back, carry spreads back, report validity, compare and copy. The factory
// test walks creation indices 0 to 8 against a table of expected ids, names and point needs, and
// checks lookup by id as well. The value steps are built by small helper functions and fed to
// parameterised suites, one row per input value or configuration, so a new case is one more table
// row. Every step is called with an empty point and cell, which only suits steps that need no
// position.
const Vertex3 noPoint;
const Index3 noCell;

// Shorthand for a forward call with no position; `back` below is the same for the reverse
// direction.
float forward(const DataTransformation& step, float x) { return step.transform(x, noPoint, noCell); }
float back(const DataTransformation& step, float x) { return step.backTransform(x, noPoint, noCell); }

// Creation index i must yield the kind in row i of the table, so the table order has to match the
// factory's index order.
TEST(DataTransformationFactory, CreatesTheNineKindsByIndex) {
    struct Kind {
        const char* id;
        const char* name;
        bool needsPoint;
    };
    const Kind kinds[] = {
        {DTInputTruncation::ID, "Input truncation", false},
        {DTOutputTruncation::ID, "Output truncation", false},
        {DTLogarithmic::ID, "Logarithmic", false},
        {DTCoxBox::ID, "Cox-Box", false},
        {DTAlongVector::ID, "1D trend", true},
        {DTSurface::ID, "2D trend", true},
        {DTProperty::ID, "3D trend", false},
        {DTScaleShift::ID, "Shift scale", false},
        {DTNormalScore::ID, "Normal score", false},
    };
    // Guards the loop bound: if the factory count changes, the table and the out-of-range checks
    // below must change with it.
    ASSERT_EQ(DataTransformation::getNoTransforms(), 9);
    for (int index = 0; index < 9; ++index) {
        SCOPED_TRACE(index);
        // A new step takes its colour from the palette's next index, so setting it just before
        // creation makes the expected colour `getPaletteAt(index + 2)` predictable.
        Color::setNextIndex(index + 2);
        shared::Ptr<DataTransformation> step = DataTransformation::create(index);
        ASSERT_TRUE(step);
        EXPECT_EQ(step->getClassId(), kinds[index].id);
        EXPECT_STREQ(step->getName(), kinds[index].name);
        EXPECT_TRUE(step->isActive());
        EXPECT_EQ(step->getColor(), Color::getPaletteAt(index + 2));
        // Only the 1D and 2D trend rows need a point; all other kinds work on the value alone.
        EXPECT_EQ(step->needsPoint(), kinds[index].needsPoint);
        EXPECT_EQ(step->getCooSystemXY(), DataTransformation::WORLD);
        EXPECT_STREQ(step->GetRuntimeClass()->m_lpszClassName, kinds[index].id);
        EXPECT_EQ(step->GetRuntimeClass()->m_wSchema, 1u);

        // Lookup by the class's own `ID` constant must reach the same kind as lookup by index.
        shared::Ptr<DataTransformation> byId = DataTransformation::create(kinds[index].id);
        ASSERT_TRUE(byId);
        EXPECT_EQ(byId->getClassId(), kinds[index].id);
    }
    // The first index past the last kind, and a negative index, both give an empty pointer.
    EXPECT_FALSE(DataTransformation::create(9));
    EXPECT_FALSE(DataTransformation::create(-1));
}

TEST(DataTransformationFactory, IdentifierIsComparedByPointerNotText) {
    const std::string sameText = DTNormalScore::ID;
    EXPECT_TRUE(DataTransformation::create(DTNormalScore::ID));
    // A string holding the same characters, but at another address, is expected not to match any
    // kind.
    EXPECT_FALSE(DataTransformation::create(sameText.c_str()));
    // An id that belongs to no creatable kind, and a null id, both give an empty pointer.
    EXPECT_FALSE(DataTransformation::create(DT2D3DTrend::ID));
    EXPECT_FALSE(DataTransformation::create(static_cast<const char*>(nullptr)));
}

TEST(DataTransformationFactory, IdentityNarrowAndDuplicate) {
    shared::Ptr<DTCoxBox> cox = DTCoxBox::create();
    cox->setLambda(0.25);
    EXPECT_TRUE(cox->isA(DataTransformation::ID));
    EXPECT_TRUE(cox->isA(Identifyable::ClassName("Storable")));
    // Base level 1 of a concrete step is the common transformation class.
    EXPECT_EQ(cox->getBaseClassId(1), DataTransformation::ID);
    // Narrowing to a different concrete kind gives null; narrowing to the shared base returns the
    // same object.
    EXPECT_EQ(DTLogarithmic::narrow(cox.get()), nullptr);
    EXPECT_EQ(DataTransformation::narrow(cox.get()), cox.get());

    // Duplicating makes a new object whose fields, including lambda 0.25, compare equal in the
    // strictest mode.
    shared::Ptr<DataTransformation> copy = DataTransformation::duplicate(cox.get());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), cox.get());
    EXPECT_TRUE(copy->isEqualTo(*cox, DataTransformation::COMPARE_ALL));
    // Duplicating through the wrong concrete kind, or from null, gives an empty pointer.
    EXPECT_FALSE(DTLogarithmic::duplicate(cox.get()));
    EXPECT_FALSE(DataTransformation::duplicate(nullptr));
}

// One row: a step, a value, and what each direction gives (NaN: not checked).
struct ValueCase {
    const char* name;
    // Builds a fresh step for each run, so one case's setter calls never leak into another.
    std::function<shared::Ptr<DataTransformation>()> make;
    float in;
    float forwardOut;
    float backOut;
    // Makes gtest print the case name instead of raw bytes for a parameter it cannot otherwise
    // show.
    friend void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }
};

// Clamps to [0, 1] with both limits in use; with `undefine` set, values outside become undefined
// instead of clamped.
shared::Ptr<DataTransformation> inputTruncation(bool undefine) {
    shared::Ptr<DTInputTruncation> t = DTInputTruncation::create();
    t->setMin(0.0f);
    t->setMax(1.0f);
    t->useMin(true);
    t->useMax(true);
    t->undefOutside(undefine);
    return t;
}

// Same [0, 1] limits, but this kind applies them on the way back rather than forward.
shared::Ptr<DataTransformation> outputTruncation() {
    shared::Ptr<DTOutputTruncation> t = DTOutputTruncation::create();
    t->setMin(0.0f);
    t->setMax(1.0f);
    t->useMin(true);
    t->useMax(true);
    return t;
}

shared::Ptr<DataTransformation> coxBox(double lambda) {
    shared::Ptr<DTCoxBox> t = DTCoxBox::create();
    t->setLambda(lambda);
    return t;
}

shared::Ptr<DataTransformation> scaleShift(double scale, double shift) {
    shared::Ptr<DTScaleShift> t = DTScaleShift::create();
    t->setScaleFactor(scale);
    t->setShift(shift);
    return t;
}

// Expected forward result of the logarithm (and of Cox-Box at lambda 0) for zero or negative
// input: the input is raised to the float 0.0001 first, then the log is taken in double.
const float lnSmall = static_cast<float>(std::log(static_cast<double>(0.0001f)));
// Marks an unchecked direction in a `ValueCase` row.
const float nan = NAN;
const float e = static_cast<float>(std::exp(1.0));

class ValueTransformationDirections : public testing::TestWithParam<ValueCase> {};

TEST_P(ValueTransformationDirections, BothDirections) {
    const ValueCase& c = GetParam();
    shared::Ptr<DataTransformation> step = c.make();
    // A NaN expectation skips that direction, since NaN never compares equal.
    if (!std::isnan(c.forwardOut)) { EXPECT_FLOAT_EQ(forward(*step, c.in), c.forwardOut); }
    if (!std::isnan(c.backOut)) { EXPECT_FLOAT_EQ(back(*step, c.in), c.backOut); }
    EXPECT_FALSE(step->needsPoint());
}

// Worked rows: scale 2 shift 10 maps 14 forward to (14 - 10) / 2 = 2 and back to 14 * 2 + 10 = 38.
// Cox-Box 0.5 maps 4 forward to (sqrt 4 - 1) / 0.5 = 2, and 2 back to (0.5 * 2 + 1)^2 = 4. Cox-Box
// at 0.5 floors its base at 1e-15f: input 0 gives (sqrt(1e-15f) - 1) / 0.5, and back of -3 gives t
// = -0.5, which is raised to the floor and squared.
INSTANTIATE_TEST_SUITE_P(
    ValueTransformations, ValueTransformationDirections,
    testing::ValuesIn(std::vector<ValueCase>{
        {"input trunc below", [] { return inputTruncation(false); }, -0.5f, 0.0f, -0.5f},
        {"input trunc above", [] { return inputTruncation(false); }, 1.5f, 1.0f, 1.5f},
        {"input trunc at min", [] { return inputTruncation(false); }, 0.0f, 0.0f, 0.0f},
        {"input trunc at max", [] { return inputTruncation(false); }, 1.0f, 1.0f, 1.0f},
        {"input trunc undefine below", [] { return inputTruncation(true); }, -0.5f, UNDEF_FLOAT, -0.5f},
        {"input trunc undefine above", [] { return inputTruncation(true); }, 1.5f, UNDEF_FLOAT, 1.5f},
        {"input trunc undefine inside", [] { return inputTruncation(true); }, 0.5f, 0.5f, 0.5f},
        {"output trunc below", outputTruncation, -0.5f, -0.5f, 0.0f},
        {"output trunc above", outputTruncation, 1.5f, 1.5f, 1.0f},
        {"output trunc at max", outputTruncation, 1.0f, 1.0f, 1.0f},
        {"log of 0", [] { return DTLogarithmic::create(); }, 0.0f, lnSmall, 1.0f},
        {"log of -3", [] { return DTLogarithmic::create(); }, -3.0f, lnSmall, nan},
        {"log of e", [] { return DTLogarithmic::create(); }, e, 1.0f, nan},
        {"cox-box 0 as log", [] { return coxBox(0.0); }, 0.0f, lnSmall, 1.0f},
        {"cox-box 0 of e", [] { return coxBox(0.0); }, e, 1.0f, nan},
        {"cox-box 1", [] { return coxBox(1.0); }, 3.0f, 2.0f, 4.0f},
        {"cox-box 0.5 of 0", [] { return coxBox(0.5); }, 0.0f, static_cast<float>((std::sqrt(1e-15f) - 1.0) / 0.5),
         nan},
        {"cox-box 0.5 of 4", [] { return coxBox(0.5); }, 4.0f, 2.0f, 9.0f},
        {"cox-box 0.5 back of 2", [] { return coxBox(0.5); }, 2.0f, nan, 4.0f},
        {"cox-box 0.5 back below the base", [] { return coxBox(0.5); }, -3.0f, nan,
         static_cast<float>(std::pow(static_cast<double>(1e-15f), 2.0))},
        {"scale 2 shift 10", [] { return scaleShift(2.0, 10.0); }, 14.0f, 2.0f, 38.0f},
        {"scale 2 shift 10 back", [] { return scaleShift(2.0, 10.0); }, 2.0f, -4.0f, 14.0f},
        {"scale defaults", [] { return DTScaleShift::create(); }, 7.5f, 7.5f, 7.5f},
    }),
    fixtures::CaseName());

TEST(ValueTransformations, SpreadsCarriedBack) {
    shared::Ptr<DataTransformation> log = DTLogarithmic::create();
    EXPECT_EQ(log->backTransformDeltaAt(1.0f, 0.0f), UNDEF_FLOAT);
    EXPECT_EQ(log->backTransformDeltaAt(1.0f, UNDEF_FLOAT), UNDEF_FLOAT);
    // The spread is scaled by exp(y) at y = 1, and its sign is dropped: -2 gives the same 2e as 2.
    EXPECT_FLOAT_EQ(log->backTransformDeltaAt(2.0f, 1.0f), 2.0f * static_cast<float>(std::exp(1.0)));
    EXPECT_FLOAT_EQ(log->backTransformDeltaAt(-2.0f, 1.0f), 2.0f * static_cast<float>(std::exp(1.0)));
    // A linear step scales the spread by the scale factor, wherever it is evaluated: 3 * 2 = 6,
    // with the shift and the point 100 having no effect.
    EXPECT_FLOAT_EQ(scaleShift(2.0, 10.0)->backTransformDeltaAt(3.0f, 100.0f), 6.0f);
    // Both truncation kinds pass a spread through unchanged.
    EXPECT_FLOAT_EQ(inputTruncation(true)->backTransformDeltaAt(3.0f, 100.0f), 3.0f);
    EXPECT_FLOAT_EQ(outputTruncation()->backTransformDeltaAt(3.0f, 100.0f), 3.0f);
    // At lambda 1 the back slope is 1; at lambda 0 it is exp(y), so 3 at y = 1 gives 3e.
    EXPECT_FLOAT_EQ(coxBox(1.0)->backTransformDeltaAt(3.0f, 5.0f), 3.0f);
    EXPECT_FLOAT_EQ(coxBox(0.0)->backTransformDeltaAt(3.0f, 1.0f), 3.0f * static_cast<float>(std::exp(1.0)));
    // An undefined evaluation point gives an undefined spread.
    EXPECT_EQ(coxBox(0.5)->backTransformDeltaAt(3.0f, UNDEF_FLOAT), UNDEF_FLOAT);
}

// A spread carried back through a power transform grows by the slope of its back transform there,
// whatever the exponent (the slope at y of t^(1/lambda), t = lambda y + 1, is t^(1/lambda - 1)).
TEST(ValueTransformations, CoxBoxSpreadFollowsTheSlopeOfTheBackTransform) {
    // All these lambda and y pairs keep t = lambda y + 1 positive, away from the base floor, so
    // the numeric slope stays smooth; for example lambda -0.5 with y 1.5 gives t = 0.25.
    for (double lambda : {0.5, 2.0, -0.5, 0.25}) {
        for (float y : {0.0f, 0.4f, 1.5f}) {
            SCOPED_TRACE(testing::Message() << "lambda " << lambda << " y " << y);
            shared::Ptr<DataTransformation> step = coxBox(lambda);
            const float h = 1e-3f;
            // Central difference with step 1e-3, compared against the spread of a unit delta.
            const double slope = (back(*step, y + h) - back(*step, y - h)) / (2.0 * h);
            // Tolerance is 1% of the slope, but never less than 0.01 absolute.
            EXPECT_NEAR(step->backTransformDeltaAt(1.0f, y), slope, 1e-2 * std::max(1.0, std::fabs(slope)));
        }
    }
}

struct ValidityCase {
    const char* name;
    std::function<shared::Ptr<DataTransformation>()> make;
    bool ok;
    friend void PrintTo(const ValidityCase& c, std::ostream* os) { *os << c.name; }
};

class ValueTransformationValidity : public testing::TestWithParam<ValidityCase> {};

// A fresh step is built and checked against the expected `isOk` result.
TEST_P(ValueTransformationValidity, IsOk) { EXPECT_EQ(GetParam().make()->isOk(), GetParam().ok); }

// A limit in use must be defined and finite; a limit not in use may stay undefined. Lambda must be
// defined and not NaN. Scale must be defined and non-zero but may be negative, and shift must be
// defined.
INSTANTIATE_TEST_SUITE_P(ValueTransformations, ValueTransformationValidity,
                         testing::ValuesIn(std::vector<ValidityCase>{
                             {"truncation, used min undefined",
                              [] {
                                  shared::Ptr<DTInputTruncation> t = DTInputTruncation::create();
                                  t->useMin(true);
                                  return shared::Ptr<DataTransformation>(t);
                              },
                              false},
                             {"truncation, unused min undefined",
                              [] { return shared::Ptr<DataTransformation>(DTInputTruncation::create()); }, true},
                             {"output truncation, used max not finite",
                              [] {
                                  shared::Ptr<DTOutputTruncation> t = DTOutputTruncation::create();
                                  t->useMax(true);
                                  t->setMax(INFINITY);
                                  return shared::Ptr<DataTransformation>(t);
                              },
                              false},
                             {"output truncation, limits set", outputTruncation, true},
                             {"logarithm", [] { return shared::Ptr<DataTransformation>(DTLogarithmic::create()); },
                              true},
                             {"cox-box undefined lambda", [] { return coxBox(UNDEF_DOUBLE); }, false},
                             {"cox-box NaN lambda", [] { return coxBox(NAN); }, false},
                             {"cox-box 0.3", [] { return coxBox(0.3); }, true},
                             {"scale 0", [] { return scaleShift(0.0, 1.0); }, false},
                             {"scale undefined", [] { return scaleShift(UNDEF_DOUBLE, 1.0); }, false},
                             {"shift undefined", [] { return scaleShift(2.0, UNDEF_DOUBLE); }, false},
                             {"scale -2", [] { return scaleShift(-2.0, 1.0); }, true},
                         }),
                         fixtures::CaseName());

// Each setter returns true only when the stored value actually changes, so repeating a call with
// the same value returns false.
TEST(ValueTransformations, SettersReportChanges) {
    shared::Ptr<DTInputTruncation> t = DTInputTruncation::create();
    EXPECT_TRUE(t->setMin(2.0f));
    EXPECT_FALSE(t->setMin(2.0f));
    EXPECT_TRUE(t->useMax(true));
    EXPECT_FALSE(t->useMax(true));
    EXPECT_TRUE(t->setName("Clip"));
    EXPECT_FALSE(t->setName("Clip"));
    // `isActive(bool)` is a setter here and follows the same changed/unchanged rule.
    EXPECT_TRUE(t->isActive(false));
    EXPECT_FALSE(t->isActive(false));
    EXPECT_FALSE(t->setColor(t->getColor()));
    EXPECT_TRUE(t->setColor(Color(1, 2, 3)));
}

TEST(ValueTransformations, EqualityModes) {
    shared::Ptr<DTCoxBox> a = DTCoxBox::create();
    shared::Ptr<DTCoxBox> b = DTCoxBox::create();
    a->setColor(Color(10, 20, 30));
    b->setColor(Color(10, 20, 31));
    // Colours differing by one unit break equality in COMPARE_ALL but not in COMPARE_TRANSFORM.
    EXPECT_FALSE(a->isEqualTo(*b, DataTransformation::COMPARE_ALL));
    EXPECT_TRUE(a->isEqualTo(*b, DataTransformation::COMPARE_TRANSFORM));
    b->setLambda(0.5);
    EXPECT_FALSE(a->isEqualTo(*b, DataTransformation::COMPARE_TRANSFORM));
    // Lambda is put back to 0.0 so that the name is the difference being checked; the name still
    // counts in transform mode.
    b->setLambda(0.0);
    b->setName("Other");
    EXPECT_FALSE(a->isEqualTo(*b, DataTransformation::COMPARE_TRANSFORM));

    // An unused limit does not count; a used one does.
    shared::Ptr<DTOutputTruncation> t = DTOutputTruncation::create();
    shared::Ptr<DTOutputTruncation> u = DTOutputTruncation::create();
    // Each new step takes its own palette colour, so the colour is copied to leave only the limits
    // to compare.
    u->setColor(t->getColor());
    u->setMin(5.0f);
    // Min 5 on `u` is ignored while the min is not in use; once both use it, the differing mins
    // make the steps unequal.
    EXPECT_TRUE(t->isEqualTo(*u, DataTransformation::COMPARE_ALL));
    t->useMin(true);
    u->useMin(true);
    EXPECT_FALSE(t->isEqualTo(*u, DataTransformation::COMPARE_ALL));

    // Kinds never compare equal, even with equal base fields.
    shared::Ptr<DTLogarithmic> log = DTLogarithmic::create();
    log->setName(a->getName());
    log->setColor(a->getColor());
    // Checked in both directions, since each object runs its own comparison.
    EXPECT_FALSE(log->isEqualTo(*a, DataTransformation::COMPARE_TRANSFORM));
    EXPECT_FALSE(a->isEqualTo(*log, DataTransformation::COMPARE_TRANSFORM));
}

TEST(ValueTransformations, AssignmentCopiesEveryField) {
    shared::Ptr<DTScaleShift> a = DTScaleShift::create();
    shared::Ptr<DTScaleShift> b = DTScaleShift::create();
    a->setScaleFactor(4.0);
    a->setShift(-1.0);
    a->setName("S");
    a->isActive(false);
    *b = *a;
    EXPECT_TRUE(b->isEqualTo(*a, DataTransformation::COMPARE_ALL));
    // Changing the source afterwards leaves the copy at -1, so the two keep separate state.
    a->setShift(3.0);
    EXPECT_EQ(b->getShift(), -1.0);
}

}  // namespace
