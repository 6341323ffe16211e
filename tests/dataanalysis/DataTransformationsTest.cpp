// The transformation chain: order, counts, stopping, spreads, editing, queries and copies.
#include "celloria/dataanalysis/DTAlongVector.h"
#include "celloria/dataanalysis/DTCoxBox.h"
#include "celloria/dataanalysis/DTInputTruncation.h"
#include "celloria/dataanalysis/DTLogarithmic.h"
#include "celloria/dataanalysis/DTNormalScore.h"
#include "celloria/dataanalysis/DTScaleShift.h"
#include "celloria/dataanalysis/DTSurface.h"
#include "celloria/dataanalysis/ThreadDataTransformations.h"
#include "tests/dataanalysis/TransformTestSupport.h"
#include "tests/fixtures/CaseNames.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

// The cell-point test expects the chain to compute its own points when handed this default
// Vertex3, so it counts as no caller point.
const Vertex3 noChainPoint;
const Index3 cell(1, 2, 3);
const IntVector horizons{0, 4};
// With logScale, e² runs forward through the log step to 2 and then through the scale step to 2/2
// = 1, and 0.5 runs back to e.
const float eulerNumber = static_cast<float>(std::exp(1.0));
const float e2 = static_cast<float>(std::exp(2.0));

// A step that counts its calls and adds 1 forward, subtracts 1 back.
class CountingStep : public DataTransformation {
public:
    // Returns the step already held by a shared::Ptr, so a test can keep a handle on calls after
    // pushing it into a chain.
    static shared::Ptr<CountingStep> create() { return shared::Ptr<CountingStep>(new CountingStep()); }
    // A duplicate is built by the copy constructor, so it starts with the original's call count.
    Shared* duplicate() const override { return new CountingStep(*this); }
    bool needsPoint() const override { return false; }
    float transform(float value, const Vertex3&, const Index3&) const override {
        ++calls;
        return value + 1.0f;
    }
    float backTransform(float value, const Vertex3&, const Index3&) const override {
        ++calls;
        return value - 1.0f;
    }
    // Mutable because transform and backTransform are const; the tests read it to prove which
    // steps the chain actually reached.
    mutable int calls = 0;
};

// Runs forward with no grid, the fixed cell and horizons and no caller point; the default count of
// INT_MAX runs every entry, as the count cases show.
float chainForward(const DataTransformations& chain, float x, int count = INT_MAX) {
    return chain.transform(x, nullptr, cell, horizons, count, noChainPoint);
}
// Uses the same fixed arguments; when delta is given, the spread is carried back with the value
// and written in place.
float chainBack(const DataTransformations& chain, float x, float* delta = nullptr) {
    return chain.backTransform(x, nullptr, cell, horizons, noChainPoint, delta);
}

using dttest::logScale;

TEST(DataTransformations, EmptyChainPassesValues) {
    DataTransformations chain;
    EXPECT_FLOAT_EQ(chainForward(chain, 3.5f), 3.5f);
    EXPECT_FLOAT_EQ(chainBack(chain, 3.5f), 3.5f);
    EXPECT_TRUE(chain.isOk());
    EXPECT_FALSE(chain.isTransformationDefined());
    EXPECT_FALSE(chain.isNormalized());
    // INT_MAX is the answer when there is no normal-score step to index.
    EXPECT_EQ(chain.getIndex_NormalScore(), INT_MAX);
    EXPECT_EQ(chainForward(chain, UNDEF_FLOAT), UNDEF_FLOAT);
    // NaN is not passed through: the back transform turns it into UNDEF_FLOAT.
    EXPECT_EQ(chainBack(chain, NAN), UNDEF_FLOAT);
}

TEST(DataTransformations, StepsRunInOrderBothWays) {
    const DataTransformations chain = logScale();
    // Forward runs the log step before the scale step (e² → 2 → 1), and back undoes them in
    // reverse order (1 → 2 → e²).
    EXPECT_FLOAT_EQ(chainForward(chain, e2), 1.0f);
    EXPECT_FLOAT_EQ(chainBack(chain, 1.0f), e2);
}

// The first `count` entries run forward: none for 0, all for a negative count, INT_MAX or one beyond the size.
struct CountCase {
    const char* name;
    int count;
    float expected;
    // Gives gtest the case name to print instead of the struct's bytes.
    friend void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }
};

class DataTransformationsCount : public testing::TestWithParam<CountCase> {};

TEST_P(DataTransformationsCount, LimitsTheForwardSteps) {
    // From e², count 1 stops after the log step at 2, count 0 leaves e² as it is, and a count of 2
    // or more, or a negative one, reaches 1.
    EXPECT_FLOAT_EQ(chainForward(logScale(), e2, GetParam().count), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(DataTransformations, DataTransformationsCount,
                         testing::Values(CountCase{"one", 1, 2.0f}, CountCase{"none", 0, e2}, CountCase{"all", 2, 1.0f},
                                         CountCase{"negative", -1, 1.0f}, CountCase{"no limit", INT_MAX, 1.0f},
                                         CountCase{"beyond the size", 5, 1.0f}),
                         fixtures::CaseName());

TEST(DataTransformations, InactiveStepIsSkippedButCounted) {
    DataTransformations chain = logScale();
    chain.getAt(0)->isActive(false);
    // With the log step off, 4 is only halved to 2; count 1 covers just the inactive log entry, so
    // nothing runs and 4 comes back.
    EXPECT_FLOAT_EQ(chainForward(chain, 4.0f), 2.0f);
    EXPECT_FLOAT_EQ(chainForward(chain, 4.0f, 1), 4.0f);
    EXPECT_FLOAT_EQ(chainBack(chain, 2.0f), 4.0f);
    // An inactive step does not make the chain undefined.
    EXPECT_TRUE(chain.isTransformationDefined());
}

TEST(DataTransformations, UndefinedIntermediateStopsTheChain) {
    DataTransformations chain;
    shared::Ptr<DTInputTruncation> clip = DTInputTruncation::create();
    clip->setMax(1.0f);
    clip->useMax(true);
    clip->undefOutside(true);
    shared::Ptr<CountingStep> counter = CountingStep::create();
    chain.pushBack(clip.get());
    chain.pushBack(counter.get());
    // 5 is above the clip maximum of 1 and, with undefOutside, becomes UNDEF_FLOAT; zero counter
    // calls show the chain returned there instead of passing UNDEF_FLOAT on.
    EXPECT_EQ(chainForward(chain, 5.0f), UNDEF_FLOAT);
    EXPECT_EQ(counter->calls, 0);
    // 0.5 passes the clip and gains 1 from the counter.
    EXPECT_FLOAT_EQ(chainForward(chain, 0.5f), 1.5f);
    EXPECT_EQ(counter->calls, 1);

    // A non-finite result stops too and comes back as it is.
    DataTransformations zeroScale;
    shared::Ptr<DTScaleShift> scale = DTScaleShift::create();
    scale->setScaleFactor(0.0);
    zeroScale.pushBack(scale.get());
    // The same counter sits in both chains, so its count carries over from the one call above.
    zeroScale.pushBack(counter.get());
    // 5 scaled with factor 0 gives infinity; the count stays at 1, so the chain stopped there, and
    // isOk flags the zero factor.
    EXPECT_TRUE(std::isinf(chainForward(zeroScale, 5.0f)));
    EXPECT_EQ(counter->calls, 1);
    EXPECT_FALSE(zeroScale.isOk());
}

TEST(DataTransformations, SpreadIsCarriedBackStepByStep) {
    const DataTransformations chain = logScale();
    float delta = 1.0f;
    // Back from 0.5, the scale step doubles value and spread to 1 and 2; exp then gives e and
    // multiplies the spread by its slope e, giving 2e.
    EXPECT_FLOAT_EQ(chainBack(chain, 0.5f, &delta), eulerNumber);
    EXPECT_FLOAT_EQ(delta, 2.0f * eulerNumber);

    // An undefined spread stays undefined and the value goes on.
    delta = UNDEF_FLOAT;
    EXPECT_FLOAT_EQ(chainBack(chain, 0.5f, &delta), eulerNumber);
    EXPECT_EQ(delta, UNDEF_FLOAT);

    // Undefined input: undefined out, spread untouched.
    delta = 7.0f;
    EXPECT_EQ(chainBack(chain, UNDEF_FLOAT, &delta), UNDEF_FLOAT);
    EXPECT_EQ(delta, 7.0f);
}

TEST(DataTransformations, NormalScoreIndexAndNormalized) {
    DataTransformations chain = logScale();
    // logScale counts as normalized only while its scale step is active.
    EXPECT_TRUE(chain.isNormalized());
    chain.getAt(1)->isActive(false);
    EXPECT_FALSE(chain.isNormalized());
    EXPECT_EQ(chain.getIndex_NormalScore(), INT_MAX);

    shared::Ptr<DTNormalScore> score = DTNormalScore::create();
    score->isActive(false);
    chain.pushBack(score.get());
    // An inactive normal-score step is still indexed at 2, yet the chain only counts as normalized
    // once that step is active.
    EXPECT_EQ(chain.getIndex_NormalScore(), 2);
    EXPECT_FALSE(chain.isNormalized());
    score->isActive(true);
    EXPECT_TRUE(chain.isNormalized());
    chain.pushBack(DTLogarithmic::create().get());
    // With a log step after it, the normal-score index reads INT_MAX again.
    EXPECT_EQ(chain.getIndex_NormalScore(), INT_MAX);
}

TEST(DataTransformations, SetAtReportsTransformChanges) {
    DataTransformations chain;
    shared::Ptr<DTCoxBox> first = DTCoxBox::create();
    first->setLambda(0.5);
    chain.pushBack(first.get());

    shared::Ptr<DTCoxBox> recoloured = DTCoxBox::create();
    recoloured->setLambda(0.5);
    recoloured->setColor(Color(1, 1, 1));
    bool changed = true;
    // The new step is stored, but a change of colour alone is not reported as a change.
    chain.setAt(0, recoloured.get(), &changed);
    EXPECT_FALSE(changed);
    EXPECT_EQ(chain.getAt(0), recoloured.get());

    shared::Ptr<DTCoxBox> otherLambda = DTCoxBox::create();
    otherLambda->setLambda(0.7);
    otherLambda->setColor(Color(1, 1, 1));
    chain.setAt(0, otherLambda.get(), &changed);
    // A different lambda does count as a change.
    EXPECT_TRUE(changed);

    // Out-of-range indices leave the flag as it was, whether it was true or false, and change
    // nothing in the chain.
    for (int index : {-1, 1, 7}) {
        bool untouchedTrue = true, untouchedFalse = false;
        chain.setAt(index, first.get(), &untouchedTrue);
        chain.setAt(index, first.get(), &untouchedFalse);
        EXPECT_TRUE(untouchedTrue);
        EXPECT_FALSE(untouchedFalse);
    }
    EXPECT_EQ(chain.getSize(), 1);
    EXPECT_EQ(chain.getAt(0), otherLambda.get());
    // The count of 1 also shows that replacing first at index 0 released the chain's reference to
    // it.
    EXPECT_EQ(first->getRefCount(), 1);  // the chain took no reference on a refused step
}

TEST(DataTransformations, EditingOperationsAndBadIndices) {
    DataTransformations chain = logScale();
    shared::Ptr<DTCoxBox> cox = DTCoxBox::create();
    // Inserts past the end or before the start, and null steps, are refused, so logScale keeps its
    // two entries.
    chain.insertAt(7, cox.get());
    chain.insertAt(-1, cox.get());
    chain.insertAt(0, nullptr);
    chain.pushBack(nullptr);
    EXPECT_EQ(chain.getSize(), 2);
    // Index 2 equals the size, so this insert appends.
    chain.insertAt(2, cox.get());
    EXPECT_EQ(chain.getAt(2), cox.get());
    chain.swapTransforms(0, 2);
    EXPECT_EQ(chain.getAt(0), cox.get());
    // Index 3 is past the end, so this swap is ignored, and so are the removals at 3 and -1.
    chain.swapTransforms(0, 3);
    EXPECT_EQ(chain.getAt(0), cox.get());
    chain.removeAt(3);
    chain.removeAt(-1);
    EXPECT_EQ(chain.getSize(), 3);
    chain.removeAt(0);
    EXPECT_EQ(chain.getSize(), 2);
    // Removing cox drops the chain's reference, leaving only the test's own.
    EXPECT_EQ(cox->getRefCount(), 1);
    EXPECT_EQ(chain.getAt(-1), nullptr);
    EXPECT_EQ(chain.getAt(2), nullptr);
    const DataTransformations& constChain = chain;
    EXPECT_EQ(constChain.getAt(2), nullptr);
    chain.clear();
    EXPECT_EQ(chain.getSize(), 0);
}

// A null entry (setAt with null) is skipped like an inactive step, and the chain is not ok while it exists.
TEST(DataTransformations, NullEntriesAreSkipped) {
    DataTransformations chain = logScale();
    bool changed = false;
    // Unlike insertAt and pushBack, setAt accepts null and reports it as a change.
    chain.setAt(0, nullptr, &changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(chain.getSize(), 2);
    EXPECT_EQ(chain.getAt(0), nullptr);
    EXPECT_FALSE(chain.isOk());
    // With the log entry null, only the halving runs: 4 → 2, and back 2 → 4.
    EXPECT_FLOAT_EQ(chainForward(chain, 4.0f), 2.0f);
    EXPECT_FLOAT_EQ(chainBack(chain, 2.0f), 4.0f);
    EXPECT_TRUE(chain.isNormalized());
    // Replacing null with null is not a change.
    chain.setAt(0, nullptr, &changed);
    EXPECT_FALSE(changed);
    // A null change pointer is accepted; with both entries null, the chain is undefined and passes
    // values through unchanged.
    chain.setAt(1, nullptr, nullptr);
    EXPECT_FALSE(chain.isTransformationDefined());
    EXPECT_FLOAT_EQ(chainForward(chain, 4.0f), 4.0f);
}

TEST(DataTransformations, IsOkLooksAtActiveStepsOnly) {
    DataTransformations chain = logScale();
    // The cast relies on logScale's second entry being a DTScaleShift; a zero factor makes that
    // step not ok.
    static_cast<DTScaleShift*>(chain.getAt(1))->setScaleFactor(0.0);
    EXPECT_FALSE(chain.isOk());
    chain.getAt(1)->isActive(false);
    EXPECT_TRUE(chain.isOk());
}

TEST(DataTransformations, CopiesShareNoStep) {
    DataTransformations source = logScale();
    DataTransformations copy(source);
    // The copy holds its own steps: factor 4 there gives 2/4 = 0.5 while the source still gives 1,
    // and == sees the difference.
    static_cast<DTScaleShift*>(copy.getAt(1))->setScaleFactor(4.0);
    EXPECT_FLOAT_EQ(chainForward(source, e2), 1.0f);
    EXPECT_FLOAT_EQ(chainForward(copy, e2), 0.5f);
    EXPECT_NE(copy.getAt(0), source.getAt(0));
    EXPECT_FALSE(copy == source);

    DataTransformations assigned;
    assigned = source;
    EXPECT_TRUE(assigned == source);
    // Assignment copies the steps too, and whether a step is active is part of equality.
    source.getAt(0)->isActive(false);
    EXPECT_TRUE(assigned.getAt(0)->isActive());
    EXPECT_TRUE(assigned != source);

    // A threaded chain built from a plain one, and a copy of that, compare equal to the source but
    // share no step with it.
    ThreadDataTransformations threaded(source);
    ThreadDataTransformations threadedCopy(threaded);
    EXPECT_TRUE(threadedCopy == source);
    threadedCopy.getAt(0)->isActive(true);
    EXPECT_FALSE(source.getAt(0)->isActive());
    EXPECT_TRUE(threadedCopy.isA(DataTransformations::ID));
    // narrow refuses a plain DataTransformations, although the threaded chain passes isA for
    // DataTransformations.
    EXPECT_EQ(ThreadDataTransformations::narrow(&source), nullptr);
}

// Counts the cell points the chain computes.
class CountingChain : public DataTransformations {
public:
    // Mutable because computeCellPoint is const.
    mutable int computed = 0;

protected:
    // The point depends only on the system pair, with z = 100·xy + z-system, so different pairs
    // give different points and the expected sums show which pair was used.
    Vertex3 computeCellPoint(const PillarGrid2*, DataTransformation::CooSystem xy, DataTransformation::CooSystem z,
                             const Index3&, const IntVector&) const override {
        ++computed;
        const double a = static_cast<double>(xy), b = static_cast<double>(z);
        return Vertex3(10.0 * a, 20.0 * b, 100.0 * a + b);
    }
};

// The function is a straight line of slope 1 through (-1e6, -1e6) and (1e6, 1e6), which covers
// every value used here.
shared::Ptr<DTAlongVector> alongVector(DataTransformation::CooSystem xy, DataTransformation::CooSystem z) {
    shared::Ptr<DTAlongVector> step = DTAlongVector::create();
    step->setXYSystem(xy);
    step->setZSystem(z);
    shared::Ptr<Function2> f = Function2::create();
    f->addPoint(-1e6, -1e6);
    f->addPoint(1e6, 1e6);
    step->copyFunctionFrom(f.get());
    return step;
}

TEST(DataTransformations, CellPointsAreComputedOncePerSystemPair) {
    CountingChain plain;
    plain.pushBack(DTLogarithmic::create().get());
    plain.pushBack(DTCoxBox::create().get());
    plain.transform(3.0f, nullptr, cell, horizons, INT_MAX, noChainPoint);
    plain.backTransform(3.0f, nullptr, cell, horizons, noChainPoint, nullptr);
    // Log and Cox-Box steps need no point, so neither direction computes one.
    EXPECT_EQ(plain.computed, 0);

    CountingChain chain;
    chain.pushBack(alongVector(DataTransformation::SIMBOX, DataTransformation::FROM_TOP).get());
    chain.pushBack(alongVector(DataTransformation::WORLD, DataTransformation::WORLD).get());
    chain.pushBack(alongVector(DataTransformation::SIMBOX, DataTransformation::FROM_TOP).get());
    chain.pushBack(alongVector(DataTransformation::WORLD, DataTransformation::WORLD).get());
    // Unit z direction: each step subtracts the point's z.
    const float out = chain.transform(1000.0f, nullptr, cell, horizons, INT_MAX, noChainPoint);
    // Four steps use two system pairs: one point per pair, reused by the repeated steps.
    EXPECT_EQ(chain.computed, 2);
    // 102 is the z of the SIMBOX/FROM_TOP point and 0 the z of the WORLD point, each taken off
    // twice.
    EXPECT_FLOAT_EQ(out, 1000.0f - 2.0f * 102.0f - 2.0f * 0.0f);
    EXPECT_FLOAT_EQ(chain.backTransform(out, nullptr, cell, horizons, noChainPoint, nullptr), 1000.0f);
    // The back transform does not reuse the forward pass's points; it computes its own two.
    EXPECT_EQ(chain.computed, 4);

    // A defined caller point serves the WORLD steps.
    chain.transform(1000.0f, nullptr, cell, horizons, INT_MAX, Vertex3(0.0, 0.0, 5.0));
    // Only the SIMBOX/FROM_TOP point is computed this time.
    EXPECT_EQ(chain.computed, 5);

    // Once the trend steps are inactive, the chain asks for no point at all.
    for (int i = 0; i < chain.getSize(); ++i) chain.getAt(i)->isActive(false);
    chain.transform(1000.0f, nullptr, cell, horizons, INT_MAX, noChainPoint);
    EXPECT_EQ(chain.computed, 5);
}

}  // namespace
