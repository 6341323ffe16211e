// Shape stand-ins: functions, empirical distributions and surfaces.
#include "host/shapes/Function2.h"
#include "host/math/Random.h"
#include "host/shapes/NumericDistribution2.h"
#include "host/shapes/Surface.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// The archive is closed before the bytes are read, so everything it buffered has reached the
// memory file.
std::vector<BYTE> store(Storable& object) {
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    object.Serialize(ar);
    ar.Close();
    return file.bytes();
}

// Reads the bytes back into an existing object through a memory file that wraps the vector's
// buffer.
void load(Storable& object, const std::vector<BYTE>& bytes) {
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    object.Serialize(ar);
    ar.Close();
}

TEST(Function2, InterpolatesInsideItsRangeOnly) {
    shared::Ptr<Function2> f = Function2::create();
    f->addPoint(10.0, 1.0);
    // The points arrive out of order, yet getAt(0) holds x = 0, so addPoint keeps them sorted by
    // x.
    f->addPoint(0.0, 0.0);
    f->addPoint(20.0, UNDEF_DOUBLE);
    ASSERT_EQ(f->getAt(0).x, 0.0);
    // 5 lies halfway between (0, 0) and (10, 1), so the result is 0.5.
    EXPECT_DOUBLE_EQ(f->interpolate(5.0), 0.5);
    EXPECT_DOUBLE_EQ(f->interpolate(0.0), 0.0);
    EXPECT_DOUBLE_EQ(f->interpolate(10.0), 1.0);
    // Values outside [0, 20] are undefined, even just past either end.
    EXPECT_EQ(f->interpolate(-0.1), UNDEF_DOUBLE);
    EXPECT_EQ(f->interpolate(20.1), UNDEF_DOUBLE);
    EXPECT_EQ(f->interpolate(15.0), UNDEF_DOUBLE);  // from an undefined point
    EXPECT_EQ(f->interpolate(NAN), UNDEF_DOUBLE);
    EXPECT_EQ(Function2::create()->interpolate(0.0), UNDEF_DOUBLE);

    f->translatePoint(0, Vertex2(-5.0, 2.0));
    EXPECT_EQ(f->getAt(0), Vertex2(-5.0, 2.0));
}

// The points are added with x = 3 before x = 1; the first point after loading is (1, 2), so the
// load sorts by x.
TEST(Function2, PointsRecordIsCheckedAndSortedOnLoad) {
    shared::Ptr<Function2> f = Function2::create();
    f->add(Vertex2(3.0, 1.0));
    f->add(Vertex2(1.0, 2.0));
    const std::vector<BYTE> bytes = store(*f);
    shared::Ptr<Function2> g = Function2::create();
    load(*g, bytes);
    ASSERT_EQ(g->getNoPoints(), 2);
    EXPECT_EQ(g->getAt(0), Vertex2(1.0, 2.0));

    // A count larger than the bytes left throws before anything is allocated; the points stay.
    std::vector<BYTE> damaged(bytes.begin(), bytes.end() - 1);
    // The archive exception, a pointer, is deleted and rethrown as an int, so EXPECT_THROW can
    // match on a type without leaking it.
    EXPECT_THROW(
        try { load(*g, damaged); } catch (CArchiveException* e) {
            e->Delete();
            throw 1;
        },
        int);
    EXPECT_EQ(g->getNoPoints(), 2);
}

TEST(NumericDistribution2, MapsDataToScoresAndBack) {
    // A fixed seed gives 2000 reproducible values in [-5, 40), one of which is then made
    // undefined.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> uniform(-5.0, 40.0);
    std::vector<double> data(2000);
    for (double& v : data) v = uniform(random);
    data[5] = UNDEF_DOUBLE;
    shared::Ptr<NumericDistribution2> d = NumericDistribution2::create();
    ASSERT_TRUE(d->initGeneral(data.data(), static_cast<int>(data.size()), false, -10.0, 50.0, true, true, true, 0));
    // The curve runs from the lower tail at probability 0 to the upper tail at probability 1.
    EXPECT_EQ(d->getAt(0), Vertex2(-10.0, 0.0));
    EXPECT_EQ(d->getAt(d->getNoPoints() - 1), Vertex2(50.0, 1.0));

    double previous = -HUGE_VAL;
    // Stepping through the tail range by 0.37, the transform must never decrease, and
    // backTransform must return x within 1e-7 relative.
    for (double x = -9.9; x < 50.0; x += 0.37) {
        const double y = d->transform(x);
        ASSERT_TRUE(isDef(y));
        EXPECT_GE(y, previous);
        previous = y;
        EXPECT_NEAR(d->backTransform(y), x, 1e-7 * std::max(1.0, std::fabs(x)));
    }
    // The scores of the data are standard normal: the middle datum is near 0.
    EXPECT_NEAR(d->transform(d->getAt(d->getNoPoints() / 2).x), 0.0, 1e-3);
    // Scores far beyond the data go back to the tails, -10 and 50.
    EXPECT_DOUBLE_EQ(d->backTransform(-40.0), -10.0);
    EXPECT_DOUBLE_EQ(d->backTransform(40.0), 50.0);
    EXPECT_EQ(d->transform(UNDEF_DOUBLE), UNDEF_DOUBLE);
    EXPECT_EQ(d->backTransform(NAN), UNDEF_DOUBLE);
    EXPECT_EQ(d->backTransformDeltaAt(1.0, UNDEF_DOUBLE, 1.0), UNDEF_DOUBLE);

    // The spread carried back is the slope of the back transform.
    const double y = 0.3, h = 1e-4;
    // A central difference with h = 1e-4 estimates the slope of the back transform at y = 0.3; the
    // first argument of backTransformDeltaAt is expected to scale that slope.
    const double slope = (d->backTransform(y + h) - d->backTransform(y - h)) / (2 * h);
    EXPECT_NEAR(d->backTransformDeltaAt(2.0, y, 1.0), 2.0 * slope, 1e-3 * slope);
}

TEST(NumericDistribution2, InitGeneralArguments) {
    const double tied[] = {1.0, 2.0, 2.0, 2.0, 3.0};
    shared::Ptr<NumericDistribution2> d = NumericDistribution2::create();
    // Despiked: the tie is one point; without despiking it is a vertical step. Both score it alike.
    ASSERT_TRUE(d->initGeneral(tied, 5, false, 0.0, 4.0, true, true, true, 0));
    // Five points: the tails at 0 and 4 plus the distinct values 1, 2 and 3.
    EXPECT_EQ(d->getNoPoints(), 5);
    EXPECT_NEAR(d->transform(2.0), 0.0, 1e-12);
    const double spread = d->backTransform(0.05);
    ASSERT_TRUE(d->initGeneral(tied, 5, true, 0.0, 4.0, true, false, true, 0));
    // Six points: the tie at 2 is kept as two points, a vertical step.
    EXPECT_EQ(d->getNoPoints(), 6);
    EXPECT_NEAR(d->transform(2.0), 0.0, 1e-12);
    // A small score lands on the step and goes back to exactly 2, whereas the single point of the
    // first run gives another value.
    EXPECT_DOUBLE_EQ(d->backTransform(0.05), 2.0);
    EXPECT_NE(spread, 2.0);

    // Undefined tails: the distribution ends at the data.
    ASSERT_TRUE(d->initGeneral(tied, 5, false, UNDEF_DOUBLE, UNDEF_DOUBLE, true, false, false, 0));
    EXPECT_EQ(d->getAt(0).x, 1.0);
    EXPECT_EQ(d->getAt(d->getNoPoints() - 1).x, 3.0);
    // A tail inside the data: refused when tails are required, moved to the data otherwise.
    EXPECT_FALSE(d->initGeneral(tied, 5, false, 1.5, 4.0, true, true, true, 0));
    EXPECT_EQ(d->getNoPoints(), 0);
    ASSERT_TRUE(d->initGeneral(tied, 5, false, 1.5, 4.0, true, true, false, 0));
    EXPECT_EQ(d->getAt(0).x, 1.0);
    // Thinning keeps the first and last datum.
    std::vector<double> many(1000);
    for (size_t i = 0; i < many.size(); ++i) many[i] = static_cast<double>(i);
    // With 10 as the last argument, 1000 data become 12 points: the two tails plus 10 kept data,
    // including 0 and 999.
    ASSERT_TRUE(d->initGeneral(many.data(), 1000, true, -1.0, 1000.0, true, true, true, 10));
    EXPECT_EQ(d->getNoPoints(), 12);
    EXPECT_EQ(d->getAt(1).x, 0.0);
    EXPECT_EQ(d->getAt(10).x, 999.0);

    const double withNan[] = {1.0, NAN};
    // A NaN datum is refused when the flag after the upper tail is false and accepted when it is
    // true.
    EXPECT_FALSE(d->initGeneral(withNan, 2, false, 0.0, 2.0, false, true, true, 0));
    EXPECT_TRUE(d->initGeneral(withNan, 2, false, 0.0, 2.0, true, true, true, 0));
    EXPECT_FALSE(d->initGeneral(nullptr, 3, false, 0.0, 2.0, true, true, true, 0));
    // Null data with a positive count, a negative count, and null data with a count of 0 are all
    // refused.
    EXPECT_FALSE(d->initGeneral(tied, -1, false, 0.0, 2.0, true, true, true, 0));
    EXPECT_FALSE(d->initGeneral(nullptr, 0, false, 0.0, 2.0, true, true, true, 0));

    // A single value: every score goes back to it.
    const double one[] = {5.0};
    // With a single datum every score goes back to it, and the datum itself scores 0.
    ASSERT_TRUE(d->initGeneral(one, 1, false, UNDEF_DOUBLE, UNDEF_DOUBLE, true, true, true, 0));
    EXPECT_DOUBLE_EQ(d->transform(5.0), 0.0);
    EXPECT_DOUBLE_EQ(d->backTransform(1.5), 5.0);
}

TEST(NumericDistribution2, FromDensityFunction) {
    shared::Ptr<Function2> triangle = Function2::create();
    triangle->addPoint(0.0, 0.0);
    triangle->addPoint(0.5, 1.0);
    triangle->addPoint(1.0, 0.0);
    shared::Ptr<NumericDistribution2> d = NumericDistribution2::create();
    // The triangle's area is 0.5; the expected F(0.25) = 0.125 is the integral of 4x from 0 to
    // 0.25, so the density is used scaled to unit area. By symmetry the median, which is score 0,
    // is 0.5.
    ASSERT_TRUE(d->initFromDistributionFunction(triangle.get()));
    EXPECT_DOUBLE_EQ(d->backTransform(0.0), 0.5);
    // The triangular distribution has F(0.25) = 0.125.
    EXPECT_NEAR(d->getProbability(0.25), 0.125, 1e-3);
    EXPECT_NEAR(d->backTransform(Distribution2::normalQuantile(0.125)), 0.25, 1e-3);

    shared::Ptr<Function2> bad = Function2::create();
    EXPECT_FALSE(d->initFromDistributionFunction(nullptr));
    bad->addPoint(0.0, 0.0);
    bad->addPoint(1.0, 0.0);
    // A density that is zero everywhere is refused, as is one with a negative value, and a failed
    // call leaves no points.
    EXPECT_FALSE(d->initFromDistributionFunction(bad.get()));
    bad->addPoint(2.0, -1.0);
    EXPECT_FALSE(d->initFromDistributionFunction(bad.get()));
    EXPECT_EQ(d->getNoPoints(), 0);
}

TEST(Distribution2, NormalQuantileInvertsTheCdf) {
    for (double p : {1e-12, 1e-6, 0.01, 0.3, 0.5, 0.8, 0.999, 1.0 - 1e-9})
        EXPECT_NEAR(Distribution2::normalCdf(Distribution2::normalQuantile(p)), p, 1e-13 + 1e-9 * p) << p;
    // Probabilities 0 and 1 map to the infinite quantiles.
    EXPECT_EQ(Distribution2::normalQuantile(0.0), -HUGE_VAL);
    EXPECT_EQ(Distribution2::normalQuantile(1.0), HUGE_VAL);
    EXPECT_NEAR(Distribution2::normalQuantile(0.975), 1.959963984540054, 1e-12);
}

TEST(Surface, BilinearInsideUndefinedElsewhere) {
    // Far from the origin, where map coordinates live.
    shared::Ptr<Surface> s = Surface::create(Vertex2(4.5e5, 6.7e6), 10.0, 20.0, 3, 2);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) s->setAt(i, j, 100.0 + i + 10.0 * j);
    // Offset (5, 10) is the centre of the first cell, so the result is the mean of 100, 101, 110
    // and 111, which is 105.5.
    EXPECT_DOUBLE_EQ(s->interpolate(Vertex2(4.5e5 + 5.0, 6.7e6 + 10.0), nullptr, nullptr), 105.5);
    Index2 node;
    bool inside = false;
    // The far corner (20, 20) is inside and takes node (2, 1)'s value of 112; the node reported is
    // (1, 0), the lower corner of the cell that holds it.
    EXPECT_DOUBLE_EQ(s->interpolate(Vertex2(4.5e5 + 20.0, 6.7e6 + 20.0), &node, &inside), 112.0);
    EXPECT_EQ(node, Index2(1, 0));
    EXPECT_TRUE(inside);
    // Outside, the node is reset to a default Index2 and inside is set to false.
    EXPECT_EQ(s->interpolate(Vertex2(4.5e5 - 1.0, 6.7e6), &node, &inside), UNDEF_DOUBLE);
    EXPECT_FALSE(inside);
    EXPECT_EQ(node, Index2());
    EXPECT_EQ(s->interpolate(Vertex2(UNDEF_DOUBLE, 6.7e6), nullptr, nullptr), UNDEF_DOUBLE);
    s->setAt(2, 1, UNDEF_DOUBLE);
    // The cell from (1, 0) to (2, 1) now has an undefined corner, so any point in it gives
    // undefined.
    EXPECT_EQ(s->interpolate(Vertex2(4.5e5 + 15.0, 6.7e6 + 5.0), nullptr, nullptr), UNDEF_DOUBLE);
    // (5, 5) has weights 0.5 in x and 0.25 in y: 100 + 0.5 × 1 + 0.25 × 10 = 103.
    EXPECT_DOUBLE_EQ(s->interpolate(Vertex2(4.5e5 + 5.0, 6.7e6 + 5.0), nullptr, nullptr), 103.0);

    const Window3 box = s->getLimit();
    EXPECT_EQ(box.lo, Vertex3(4.5e5, 6.7e6, 100.0));
    // The z range covers only defined nodes: node (2, 1) is now undefined, so the top is node (1,
    // 1) at 111.
    EXPECT_EQ(box.hi, Vertex3(4.5e5 + 20.0, 6.7e6 + 20.0, 111.0));

    // The copy starts with a 1 × 1 lattice, and loading is expected to replace it with the stored
    // 3 × 2 one.
    shared::Ptr<Surface> copy = Surface::create(Vertex2(0, 0), 1, 1, 1, 1);
    load(*copy, store(*s));
    EXPECT_DOUBLE_EQ(copy->interpolate(Vertex2(4.5e5 + 5.0, 6.7e6 + 5.0), nullptr, nullptr), 103.0);
    EXPECT_EQ(copy->getNoNodesI(), 3);
}

TEST(Surface, ClosestNodeInsideUndefinedElsewhere) {
    shared::Ptr<Surface> s = Surface::create(Vertex2(4.5e5, 6.7e6), 10.0, 20.0, 3, 2);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) s->setAt(i, j, 100.0 + i + 10.0 * j);
    s->setAt(2, 0, UNDEF_DOUBLE);
    const Surface& surface = *s;  // through the base's virtual query
    struct Case {
        Vertex2 offset;
        double expected;
        Index2 node;
    } cases[] = {
        {{4.0, 9.0}, 100.0, {0, 0}},         {{6.0, 11.0}, 111.0, {1, 1}},
        {{5.0, 10.0}, 100.0, {0, 0}},         // halfway goes to the lower node
        {{20.0, 20.0}, 112.0, {2, 1}},        // the far corner is on the lattice
        {{16.0, 2.0}, UNDEF_DOUBLE, {2, 0}},  // nearest node undefined
        {{20.5, 0.0}, UNDEF_DOUBLE, {}},      // outside
        {{-0.5, 0.0}, UNDEF_DOUBLE, {}},
    };
    for (const Case& c : cases) {
        // The node starts at (7, 7) so that each check sees it rewritten.
        Index2 node(7, 7);
        bool inside = false;
        const Vertex2 at(4.5e5 + c.offset.x, 6.7e6 + c.offset.y);
        EXPECT_EQ(surface.interpolateClosest(at, true, &node, &inside), c.expected) << c.offset.x << "," << c.offset.y;
        EXPECT_EQ(node, c.node) << c.offset.x << "," << c.offset.y;
        // Inside is expected exactly when a node is reported, even when that node's value is
        // undefined, as at (16, 2).
        EXPECT_EQ(inside, isIntDef(c.node.i)) << c.offset.x << "," << c.offset.y;
    }
    EXPECT_EQ(surface.interpolateClosest(Vertex2(UNDEF_DOUBLE, 6.7e6), true, nullptr, nullptr), UNDEF_DOUBLE);
    // A surface with no nodes gives undefined.
    EXPECT_EQ(Surface::create(Vertex2(0, 0), 1.0, 1.0, 0, 0)->interpolateClosest(Vertex2(0, 0), true, nullptr, nullptr),
              UNDEF_DOUBLE);
}

TEST(Surface, ProbabilityDrawAgainstTheValue) {
    shared::Ptr<Surface> s = Surface::create(Vertex2(0, 0), 10.0, 10.0, 2, 2);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) s->setAt(i, j, 0.4);
    // Draws are consumed in order, and the test is true when the draw lies below the value 0.4.
    // The point outside takes no draw, so the 0.0 is never used.
    rnd::scriptDraws({0.39, 0.41, 0.0});
    EXPECT_TRUE(s->isProbabilityTrue(Vertex2(5, 5), false));
    EXPECT_FALSE(s->isProbabilityTrue(Vertex2(5, 5), false));
    EXPECT_FALSE(s->isProbabilityTrue(Vertex2(50, 5), false));  // undefined outside, no draw taken
    rnd::clearScriptedDraws();
}

}  // namespace
