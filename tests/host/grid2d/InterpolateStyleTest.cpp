// The host's interpolation settings: method tables, the using-queries, copies and the archive.
#include "host/grid2d/InterpolateStyle.h"

#include "host/geometry/Interpolator2.h"
#include "host/shapes/Function2.h"
#include "tests/platform/mfc/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>

namespace {

// Collects every code from -1 to 31 for which a static method-table query returns true. The
// expected sets then also prove that codes outside them, such as -1, are refused.
std::set<int> methodsWhere(bool (*query)(int)) {
    std::set<int> codes;
    for (int m = -1; m <= 31; ++m)
        if (query(m)) codes.insert(m);
    return codes;
}

// Each expected set pins one table exactly, so adding, removing or moving a method code in a table
// fails here.
TEST(InterpolateStyle, MethodTables) {
    EXPECT_EQ(methodsWhere(&InterpolateStyle::canUseTrends),
              (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 16, 18, 19, 20, 21, 22, 23, 24, 25, 27, 28}));
    EXPECT_EQ(methodsWhere(&InterpolateStyle::canUseAzimuthAndRange), (std::set<int>{6, 8, 9, 10, 11, 16, 17, 27, 28}));
    EXPECT_EQ(methodsWhere(&InterpolateStyle::canUseKrigingVarianceOutput),
              (std::set<int>{6, 7, 16, 18, 19, 20, 21, 22, 23, 24, 25, 27}));
}

// A usingX query is true only when the current method allows the feature and, where the feature
// has a switch, the method does not override it. Normal scoring is on under SGSIM without the
// switch, follows the switch under GRF_SIM, and stays off under kriging even with the switch set.
TEST(InterpolateStyle, UsingQueriesCombineTheMethodAndTheSwitch) {
    shared::Ptr<InterpolateStyle> style = InterpolateStyle::create();
    style->setMethod(geoEnums::INTERP_SGSIM);
    EXPECT_TRUE(style->usingDoNormalScore());  // method 8 must
    style->setMethod(geoEnums::INTERP_GRF_SIM);
    EXPECT_FALSE(style->usingDoNormalScore());
    style->doNormalScore(true);
    EXPECT_TRUE(style->usingDoNormalScore());
    style->setMethod(geoEnums::INTERP_KRIGING);
    EXPECT_FALSE(style->usingDoNormalScore());

    // Shift-scale follows its switch under the kriging method but is off under SGSIM with the
    // switch still set.
    EXPECT_FALSE(style->usingShiftScale());
    style->doShiftScale(true);
    EXPECT_TRUE(style->usingShiftScale());
    style->setMethod(geoEnums::INTERP_SGSIM);
    EXPECT_FALSE(style->usingShiftScale());

    // With the switch on, the variance-output queries stay false under the kriging method set
    // above and turn true under fast kriging. The 3D query agrees with the 2D one in both cases.
    style->useKrigingVarianceOutput(true);
    EXPECT_FALSE(style->usingKrigingVarianceOutput());
    EXPECT_FALSE(style->usingKrigingVarianceOutput3D());
    style->setMethod(geoEnums::INTERP_FAST_KRIGING);
    EXPECT_TRUE(style->usingKrigingVarianceOutput());
    EXPECT_TRUE(style->usingKrigingVarianceOutput3D());
}

// Method 6 krigs in one system with the zone variogram; every other method interpolates by inverse distance.
TEST(InterpolateStyle, CreateInterpolatorByMethod) {
    shared::Ptr<InterpolateStyle> style = InterpolateStyle::create();
    style->getVariogram().setRange(Vertex3(700.0, 300.0, 12.0));
    style->getVariogram().setType(mathEnums::VARFUNC_EXPONENTIAL);
    style->getVariogram().getNugget().set(0.2);
    style->getVariogram().getAzimuth().set(30.0);
    // Methods 0, 7, 16 and 26 all give an inverse-distance interpolator, even though a full
    // variogram is set.
    for (int method : {0, 7, 16, 26}) {
        style->setMethod(static_cast<geoEnums::GlobalInterpType>(method));
        std::unique_ptr<Interpolator2> interpolator(style->createInterpolator(false));
        ASSERT_TRUE(dynamic_cast<InverseDistanceInterpolator2*>(interpolator.get())) << method;
    }
    style->setMethod(static_cast<geoEnums::GlobalInterpType>(6));
    std::unique_ptr<Interpolator2> kriging(style->createInterpolator(false));
    auto* sk = dynamic_cast<SimpleKrigingInterpolator2*>(kriging.get());
    ASSERT_TRUE(sk);
    EXPECT_TRUE(sk->isOneSystem());
    // The model takes the variogram's fields as set: type 2 for exponential, nugget 0.2, ranges
    // 700, 300 and 12, and azimuth 30. The sill reads 1.0 although it was never set.
    EXPECT_EQ(sk->getModel().type, 2);
    EXPECT_EQ(sk->getModel().nugget, 0.2);
    EXPECT_EQ(sk->getModel().sill, 1.0);
    EXPECT_EQ(sk->getModel().rangeMajor, 700.0);
    EXPECT_EQ(sk->getModel().rangeMinor, 300.0);
    EXPECT_EQ(sk->getModel().rangeVertical, 12.0);
    EXPECT_EQ(sk->getModel().azimuth, 30.0);
}

// Settings that differ from the defaults in every stored member.
shared::Ptr<InterpolateStyle> markedStyle() {
    // The general distribution gets two points so that its point list is stored as well. A member
    // lost on load, copy or duplicate then shows up as a byte difference against a default style.
    shared::Ptr<InterpolateStyle> style = InterpolateStyle::create();
    style->setMethod(geoEnums::INTERP_GRF_SIM);
    style->getSeed().getSeed().set(31);
    style->getVariogram().setRange(Vertex3(1.0, 2.0, 3.0));
    style->getVariogram().getAzimuth().setExpr("$az");
    style->getVariogram().useDanVariogram(true);
    style->getVariogram().setLvaMode(mathEnums::INPUT_PROPERTY);
    style->getVariogram().useLvaCorrection(true);
    style->getVariogram().useLvaCorrectionOutput(true);
    style->getMinimum().set(-2.0);
    style->getMaximum().setExpr("$max");
    style->useAbsoluteMinimum(true);
    style->useAbsoluteMaximum(true);
    style->useLog(true);
    style->doNormalScore(true);
    style->doShiftScale(true);
    style->getMean().set(4.0);
    style->getStdDev().set(0.5);
    style->useBT(true);
    style->getDistribution().setNoClasses(7);
    style->getDistribution().setSecondaryOnX(true);
    style->setDistrType(InterpolateStyle::DISTR_SPECIFIED_GENERAL);
    style->setBTDistrType(InterpolateStyle::DISTR_CROSSPLOT);
    style->getGeneralDistr()->addPoint(0.0, 0.0);
    style->getGeneralDistr()->addPoint(1.0, 1.0);
    style->useKrigingVarianceOutput(true);
    style->isVarianceStdDev(true);
    style->isTransformedVariance(true);
    return style;
}

// Compares styles by the bytes their Serialize writes, so every stored member takes part without
// naming each one.
Bytes store(InterpolateStyle& style) {
    return storeToBytes([&](CArchive& ar) { style.Serialize(ar); });
}

TEST(InterpolateStyle, ArchiveAndCopyKeepEveryStoredMember) {
    shared::Ptr<InterpolateStyle> style = markedStyle();
    const Bytes stored = store(*style);
    shared::Ptr<InterpolateStyle> loaded = InterpolateStyle::create();
    loadFromBytes(stored, [&](CArchive& ar) {
        loaded->Serialize(ar);
        // No bytes left after loading shows that the load reads exactly what the store wrote.
        EXPECT_EQ(ar.bytesLeft(), 0u);
    });
    EXPECT_EQ(store(*loaded), stored);
    EXPECT_NE(store(*InterpolateStyle::create()), stored);
    EXPECT_EQ(loaded->getVariogram().getLvaMode(), mathEnums::INPUT_PROPERTY);
    EXPECT_EQ(loaded->getGeneralDistr()->getNoPoints(), 2);

    shared::Ptr<InterpolateStyle> copy = InterpolateStyle::create();
    copy->copyFrom(*style);
    EXPECT_EQ(store(*copy), stored);
    // copyFrom gives the copy its own general distribution rather than the source's pointer.
    EXPECT_NE(copy->getGeneralDistr(), style->getGeneralDistr());
    shared::Ptr<Shared> duplicate(style->duplicate());
    EXPECT_EQ(store(*dynamic_cast<InterpolateStyle*>(duplicate.get())), stored);

    style->reset();
    // After reset, the style stores the same bytes as a newly created one.
    EXPECT_EQ(store(*style), store(*InterpolateStyle::create()));

    // A truncated archive throws the archive exception.
    const Bytes cut(stored.begin(), stored.end() - 1);
    // Dropping only the last byte is enough to make the load fail with end of file.
    EXPECT_EQ(archiveCause([&] { loadFromBytes(cut, [&](CArchive& ar) { loaded->Serialize(ar); }); }),
              CArchiveException::endOfFile);
}

// getVariableExpr returns nine texts in member order. A member set only by value appears as its
// number text, so seed 31 and minimum -2 read "31" and "-2", and the azimuth and maximum give
// their expressions.
TEST(InterpolateStyle, ExpressionsInMemberOrder) {
    shared::Ptr<InterpolateStyle> style = markedStyle();
    StringVector texts;
    EXPECT_TRUE(style->getVariableExpr(texts));
    ASSERT_EQ(texts.size(), 9u);
    EXPECT_EQ(texts[0], CString("31"));
    EXPECT_EQ(texts[3], CString("$az"));
    EXPECT_EQ(texts[5], CString("-2"));
    EXPECT_EQ(texts[6], CString("$max"));
    // Clearing empties the expression of every member that had one; the maximum and azimuth are
    // checked here.
    style->clearVariableExpr();
    EXPECT_TRUE(style->getMaximum().getExpr().IsEmpty());
    EXPECT_TRUE(style->getVariogram().getAzimuth().getExpr().IsEmpty());
}

// A stored variogram range of NaN or infinity loaded and was written into the programs' parameter files; a range
// is never undefined, so such a record is damaged.
TEST(InterpolateStyle, NonFiniteVariogramRangeIsRefusedOnLoad) {
    shared::Ptr<InterpolateStyle> style = markedStyle();
    const Bytes stored = store(*style);
    Bytes ranges(3 * sizeof(double));
    const double marked[3] = {1.0, 2.0, 3.0};
    std::memcpy(ranges.data(), marked, sizeof(marked));
    // The three ranges 1.0, 2.0 and 3.0 are located by the first match of their raw 24-byte
    // pattern in the stored record.
    const auto at = std::search(stored.begin(), stored.end(), ranges.begin(), ranges.end());
    ASSERT_NE(at, stored.end());
    // Each component is overwritten in turn with NaN, +infinity and -infinity. Every such record
    // must fail with genericException rather than end of file, so the refusal comes from a check
    // of the value itself.
    for (size_t component = 0; component < 3; ++component)
        for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
            Bytes damaged = stored;
            std::memcpy(damaged.data() + (at - stored.begin()) + component * sizeof(double), &bad, sizeof(bad));
            shared::Ptr<InterpolateStyle> loaded = InterpolateStyle::create();
            EXPECT_EQ(archiveCause([&] { loadFromBytes(damaged, [&](CArchive& ar) { loaded->Serialize(ar); }); }),
                      CArchiveException::genericException)
                << component << " " << bad;
        }
}

}  // namespace
