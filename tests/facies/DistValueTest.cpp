/*
 * Tests DistValue, a value that is drawn from a distribution, fixed as a constant, or read from a
 * linked surface at a position. The tests build values with set() or the individual setters, then
 * check draws, support bounds, position lookups, tolerance matches and the archive layout.
 * RandomSeedSetter makes draws repeatable, so two runs under the same seed can be compared draw by
 * draw. The archive tests compare bytes written by serialize() with bytes built field by field
 * using the helpers in FaciesTestSupport.
 */
#include "celloria/facies/DistValue.h"

#include "host/math/Random.h"
#include "host/math/Undef.h"
#include "host/shapes/Surface.h"
#include "host/util/UniqueTagMap.h"
#include "tests/facies/FaciesTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Surface tag shared by the setter, tag-map and archive tests; it is also written literally into
// the hand-built archives.
const UniqueTag kTag(7, 9);

// 2x2 lattice at (0,0) with spacing 10: both nodes at x = 0 hold 10 and both at x = 10 hold 30, so
// the value changes with x only, and x = 5 interpolates to (10 + 30) / 2 = 20.
shared::Ptr<Surface> surfaceFrom10To30() {
    auto s = Surface::create(Vertex2(0.0, 0.0), 10.0, 10.0, 2, 2);
    s->setAt(0, 0, 10.0);
    s->setAt(1, 0, 30.0);
    s->setAt(0, 1, 10.0);
    s->setAt(1, 1, 30.0);
    return s;
}

// A fresh value is a constant 0 at every position, its support collapses to [0, 0], and its drift
// fraction starts at 0.2.
TEST(DistValueTest, NewValueIsConstantZero) {
    DistValue d;
    EXPECT_EQ(d.getValue(), 0.0);
    EXPECT_EQ(d.getScalarValue(), 0.0);
    EXPECT_EQ(d.getValue(Vertex2(5.0, 5.0)), 0.0);
    double lo = -1, hi = -1;
    d.getScalarSupport(lo, hi);
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 0.0);
    EXPECT_EQ(d.getDriftFraction().getValue(), 0.2);
}

// set() replaces the whole state: expressions, a changed drift and the surface link all fall back
// to their defaults, not only the kind and the three parameters.
TEST(DistValueTest, SetResetsExpressionsDriftAndSurface) {
    auto surface = surfaceFrom10To30();
    DistValue d;
    d.getParam1().setExpr("$a");
    d.getDriftFraction() = Variable<double>(0.5);
    d.getDriftFraction().setExpr("$b");
    d.setSurfaceTag(kTag);
    d.setSurface(surface.get());
    d.set(mathEnums::DIST_TRIANGULAR, 150, 300, 450);
    EXPECT_TRUE(d.getParam1().getExpr().IsEmpty());
    EXPECT_TRUE(d.getDriftFraction().getExpr().IsEmpty());
    EXPECT_EQ(d.getDriftFraction().getValue(), 0.2);
    EXPECT_EQ(d.getSurfaceTag(), UniqueTag::undef());
    EXPECT_EQ(d.getSurface(), nullptr);

    std::vector<double> first;
    {
        // The draws are recorded under seed 5 and then replayed under the same seed below, so
        // every getValue() call takes its randomness only from the seeded generator.
        RandomSeedSetter seed(5);
        for (int i = 0; i < 1000; ++i) first.push_back(d.getValue());
    }
    for (double v : first) {
        // Triangular with parameters 150, 300, 450 must stay within the outer parameters.
        EXPECT_GE(v, 150.0);
        EXPECT_LE(v, 450.0);
    }
    RandomSeedSetter seed(5);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(d.getValue(), first[i]);
}

TEST(DistValueTest, DrawsStayInsideTheirSupport) {
    // Uniform and truncated normal: each draw lies in the support the kind reports.
    RandomSeedSetter seed(3);
    DistValue uniform;
    uniform.set(mathEnums::DIST_UNIFORM, 2, 0, 4);
    DistValue truncated;
    truncated.set(mathEnums::DIST_TRUNCATED_NORMAL, 9, 10, 3);
    for (int i = 0; i < 500; ++i) {
        const double u = uniform.getValue();
        // Uniform runs from param1 = 2 up to, but not including, param3 = 4.
        EXPECT_TRUE(u >= 2 && u < 4) << u;
        // For the truncated normal, param1 = 9 acts as the lower bound.
        EXPECT_GE(truncated.getValue(), 9.0);
    }
}

TEST(DistValueTest, SupportByKind) {
    struct Case {
        int kind;
        double low, high;
    };
    // Each case pairs a kind number with the bounds expected for parameters 1, 2, 3: kind 0 gives
    // param2 at both ends, kinds 1 and 2 give param1 to param3, kind 4 is bounded only below, and
    // the rest are unbounded on both sides.
    const double U = UNDEF_DOUBLE;
    for (const Case& c :
         {Case{0, 2, 2}, Case{1, 1, 3}, Case{2, 1, 3}, Case{4, 1, U}, Case{3, U, U}, Case{5, U, U}, Case{7, U, U}}) {
        DistValue d;
        d.set(static_cast<mathEnums::Distribution>(c.kind), 1, 2, 3);
        double lo = 0, hi = 0;
        d.getScalarSupport(lo, hi);
        EXPECT_EQ(lo, c.low) << "kind " << c.kind;
        EXPECT_EQ(hi, c.high) << "kind " << c.kind;
    }
}

TEST(DistValueTest, SurfaceKind) {
    DistValue d;
    d.set(mathEnums::DIST_SURFACE, 1, 2, 3);
    // With no linked surface, the surface kind has no value, with or without a position.
    EXPECT_FALSE(isDef(d.getValue()));
    EXPECT_FALSE(isDef(d.getValue(Vertex2(5, 5))));
    // While no surface is linked, any comparison passes, so callers are not held back before the
    // link is made.
    EXPECT_TRUE(d.isAlmostEqual(Vertex2(5, 5), 1e6, 0.05));  // not dependent on the position

    auto surface = surfaceFrom10To30();
    // setSurface() returns true only when the link actually changes, so a second call with the
    // same surface returns false.
    EXPECT_TRUE(d.setSurface(surface.get()));
    EXPECT_FALSE(d.setSurface(surface.get()));
    EXPECT_TRUE(d.isDependentOfPosition());
    // Without an explicit position, the lookup gives 20, while the node at (0,0) gives 10 and x =
    // 5 interpolates to 20; only the scalar value stays undefined.
    EXPECT_EQ(d.getValue(Vertex2()), 20.0);
    EXPECT_EQ(d.getValue(), 20.0);
    EXPECT_FALSE(isDef(d.getScalarValue()));
    EXPECT_DOUBLE_EQ(d.getValue(Vertex2(5, 0)), 20.0);
    EXPECT_DOUBLE_EQ(d.getValue(Vertex2(0, 0)), 10.0);
    // Outside the lattice the surface is undefined: nothing suits there.
    EXPECT_FALSE(d.isAlmostEqual(Vertex2(500, 500), 20.0, 0.05));
}

TEST(DistValueTest, AlmostEqualRelativeAboveToleranceAbsoluteBelow) {
    struct Case {
        double surfaceValue, value;
        bool suits;
    };
    // Tolerance 0.05: 96 against 100 is 4 % off and suits while 94 is 6 % off and fails; for small
    // values the difference counts as an absolute one, 0.04 suits and 0.06 fails.
    for (const Case& c : {Case{96, 100, true}, Case{94, 100, false}, Case{0.05, 0.01, true}, Case{0.07, 0.01, false}}) {
        auto s = Surface::create(Vertex2(0.0, 0.0), 1.0, 1.0, 2, 2);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) s->setAt(i, j, c.surfaceValue);
        DistValue d;
        d.set(mathEnums::DIST_SURFACE, 0, 0, 0);
        d.setSurface(s.get());
        EXPECT_EQ(d.isAlmostEqual(Vertex2(0.5, 0.5), c.value, 0.05), c.suits) << c.surfaceValue << " " << c.value;
        // The direction variant gives the same answers for these cases.
        EXPECT_EQ(d.isDirAlmostEqual(Vertex2(0.5, 0.5), c.value, 0.05), c.suits);
    }
}

TEST(DistValueTest, SettersReportChangesAndTagMap) {
    DistValue d;
    // Each setter returns whether the state changed, so setting the current default kind returns
    // false.
    EXPECT_FALSE(d.setDistribution(mathEnums::DIST_CONSTANT));
    EXPECT_TRUE(d.setDistribution(mathEnums::DIST_NORMAL));
    EXPECT_TRUE(d.setSurfaceTag(kTag));
    EXPECT_FALSE(d.setSurfaceTag(kTag));
    UniqueTagMap map;
    map.set(kTag, UniqueTag(1, 2));
    // The return stays false even though the tag is remapped, as the next line checks.
    EXPECT_FALSE(d.applyUniqueTagMap(map));
    EXPECT_EQ(d.getSurfaceTag(), UniqueTag(1, 2));
}

TEST(DistValueTest, VariableTexts) {
    DistValue d;
    d.set(mathEnums::DIST_TRIANGULAR, 1.5, 2, 3);
    d.getParam2().setExpr("$w");
    StringVector texts;
    // Three parameter texts come first, then the drift; a plain value prints in its shortest form
    // and a parameter with an expression prints the expression.
    d.getVariableExpr(texts);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_STREQ(texts[0], "1.5");
    EXPECT_STREQ(texts[1], "$w");
    EXPECT_STREQ(texts[2], "3");
    EXPECT_STREQ(texts[3], "0.2");
}

// Version 2 writes four records (three parameters and the drift, each with an optional
// expression), then the kind as an int32 and the surface tag.
TEST(DistValueTest, ArchiveStoresVersion2Records) {
    DistValue d;
    d.set(mathEnums::DIST_UNIFORM, 1, 2, 3);
    d.getParam3().setExpr("$x");
    d.setSurfaceTag(kTag);
    const Bytes bytes = storeToBytes([&](CArchive& ar) { d.serialize(ar); });
    const Bytes expected = storeToBytes([&](CArchive& ar) {
        ar << int32_t(2);
        writeRecord(ar, 1.0);
        writeRecord(ar, 2.0);
        writeRecord(ar, 3.0, "$x");
        writeRecord(ar, 0.2);
        ar << int32_t(1) << kTag;
    });
    EXPECT_EQ(bytes, expected);
    DistValue back;
    loadFromBytes(bytes, [&](CArchive& ar) { back.serialize(ar); });
    // Loading and storing again gives the same bytes, so nothing is lost or reordered by the round
    // trip.
    EXPECT_EQ(storeToBytes([&](CArchive& ar) { back.serialize(ar); }), bytes);
}

TEST(DistValueTest, ArchiveOlderVersions) {
    // Version 1: bare doubles, drift included.
    DistValue v1;
    v1.getParam1().setExpr("$old");
    loadFromBytes(
        storeToBytes([&](CArchive& ar) { ar << int32_t(1) << 4.0 << 5.0 << 6.0 << 0.7 << int32_t(2) << kTag; }),
        [&](CArchive& ar) { v1.serialize(ar); });
    EXPECT_EQ(v1.getParam1().getValue(), 4.0);
    EXPECT_TRUE(v1.getParam1().getExpr().IsEmpty());
    EXPECT_EQ(v1.getParam3().getValue(), 6.0);
    EXPECT_EQ(v1.getDriftFraction().getValue(), 0.7);
    EXPECT_EQ(v1.getDistribution(), mathEnums::DIST_TRIANGULAR);
    EXPECT_EQ(v1.getSurfaceTag(), kTag);

    // Version 0: no drift; the previous one stays.
    DistValue v0;
    v0.getDriftFraction() = Variable<double>(0.9);
    loadFromBytes(storeToBytes([&](CArchive& ar) { ar << int32_t(0) << 4.0 << 5.0 << 6.0 << int32_t(3) << kTag; }),
                  [&](CArchive& ar) { v0.serialize(ar); });
    EXPECT_EQ(v0.getParam2().getValue(), 5.0);
    EXPECT_EQ(v0.getDriftFraction().getValue(), 0.9);
    EXPECT_EQ(v0.getDistribution(), mathEnums::DIST_NORMAL);

    DistValue v3;
    EXPECT_TRUE(
        throwsNewer(storeToBytes([](CArchive& ar) { ar << int32_t(3); }), [&](CArchive& ar) { v3.serialize(ar); }));
}

TEST(DistValueTest, TruncatedArchiveLeavesValueAsItWas) {
    DistValue d;
    d.set(mathEnums::DIST_UNIFORM, 1, 2, 3);
    const Bytes bytes = storeToBytes([&](CArchive& ar) { d.serialize(ar); });
    DistValue kept;
    const Bytes before = storeToBytes([&](CArchive& ar) { kept.serialize(ar); });
    EXPECT_NE(archiveCause([&] {
                  // Cutting off the last 5 bytes must raise an archive error, and the target keeps
                  // exactly the state it had before loading.
                  loadFromBytes(Bytes(bytes.begin(), bytes.end() - 5), [&](CArchive& ar) { kept.serialize(ar); });
              }),
              -1);
    EXPECT_EQ(storeToBytes([&](CArchive& ar) { kept.serialize(ar); }), before);
}

}  // namespace
