// Experimental-variogram settings: defaults, setters, derived queries, result texts and the archive.
#include "celloria/dataanalysis/VariogramStyle.h"
#include "host/util/NewerVersionException.h"
#include "host/util/UniqueTagMap.h"
#include "tests/dataanalysis/TransformTestSupport.h"

#include <gtest/gtest.h>

namespace {

using dttest::Bytes;
using dttest::ByteWriter;

void expectDefaults(const VariogramStyle& s) {
    EXPECT_EQ(s.getVariogramType(), 0);
    EXPECT_EQ(s.getInputType(), 2);
    EXPECT_TRUE(s.useFilter());
    EXPECT_FALSE(s.useTransform());
    EXPECT_EQ(s.getTransformMult(), 1.0);
    EXPECT_EQ(s.getTransformAdd(), 0.0);
    EXPECT_TRUE(s.useStandardize());
    EXPECT_TRUE(s.isIsotropic());
    EXPECT_EQ(s.getOrientation(), Angle::null());
    EXPECT_EQ(s.getAngleTolerance(), 30.0);
    EXPECT_FALSE(s.useBandWidth());
    EXPECT_EQ(s.getBandWidth(), 500.0);
    EXPECT_EQ(s.getRangeX(), 3000.0);
    EXPECT_EQ(s.getRangeY(), 3000.0);
    EXPECT_EQ(s.getLagsX(), 10);
    EXPECT_EQ(s.getLagsY(), 10);
    EXPECT_FALSE(s.isVertical());
    EXPECT_EQ(s.getZInfluence(), VariogramStyle::Z_SAME_LAYER);
    EXPECT_EQ(s.getZInfluenceCells(), 3);
    EXPECT_EQ(s.getZInfluenceDistance(), 50.0);
    EXPECT_TRUE(s.useInsideZone());
    EXPECT_FALSE(s.makeVariogramMap());
    EXPECT_TRUE(s.outputAsSurface());
    EXPECT_TRUE(s.overwriteLast());
    EXPECT_FALSE(s.getLastUsedSurfaceTag().isDef());
    EXPECT_FALSE(s.getLastUsedPointsTag().isDef());
    EXPECT_FALSE(s.getLastUsedVariogramTag().isDef());
}

// Every field away from its default.
void changeAll(VariogramStyle& s) {
    // Each setter below picks a value unlike its default. A reset that skipped a field, or an
    // archive read that dropped one, then shows up as a mismatch.
    s.setVariogramType(mathEnums::VARIOGRAM_MADOGRAM);
    s.setInputType(propEnums::FILTER_LOGS_IN_UPSCALING);
    s.useFilter(false);
    s.useTransform(true);
    s.setTransformMult(2.5);
    s.setTransformAdd(-1.0);
    s.useStandardize(false);
    s.isIsotropic(false);
    s.setOrientation(Angle::fromDegrees(40.0));
    s.setAngleTolerance(15.0);
    s.useBandWidth(true);
    s.setBandWidth(120.0);
    s.setRangeX(800.0);
    s.setRangeY(600.0);
    s.setLagsX(12);
    s.setLagsY(7);
    s.isVertical(true);
    s.setZInfluence(VariogramStyle::Z_DISTANCE);
    s.setZInfluenceCells(5);
    s.setZInfluenceDistance(12.0);
    s.useInsideZone(false);
    s.makeVariogramMap(true);
    s.outputAsSurface(false);
    s.overwriteLast(false);
    // The three tags use distinct pairs, so the archive and load checks can tell them apart and
    // see that none swap places.
    s.setLastUsedSurfaceTag(UniqueTag(1, 2));
    s.setLastUsedPointsTag(UniqueTag(3, 4));
    s.setLastUsedVariogramTag(UniqueTag(5, 6));
}

// Besides the reset round trip, this checks the runtime-class registration. Lookup by name finds
// the class, its recorded base is Storable, and isA still answers true for Style::ID.
TEST(VariogramStyle, DefaultsAndReset) {
    shared::Ptr<VariogramStyle> s = VariogramStyle::create();
    expectDefaults(*s);
    changeAll(*s);
    s->reset();
    expectDefaults(*s);
    EXPECT_EQ(CRuntimeClass::FromName("VariogramStyle"), RUNTIME_CLASS(VariogramStyle));
    EXPECT_EQ(RUNTIME_CLASS(VariogramStyle)->baseClass(), RUNTIME_CLASS(Storable));
    EXPECT_TRUE(s->isA(Style::ID));
}

// A setter returns true only when the stored value changes. Passing the current value, such as the
// default input type, tolerance 30, inside zone on or 10 lags, returns false.
TEST(VariogramStyle, SettersReportOnlyChanges) {
    shared::Ptr<VariogramStyle> s = VariogramStyle::create();
    EXPECT_FALSE(s->setInputType(propEnums::FILTER_UPSCALED_LOGS));
    EXPECT_TRUE(s->setInputType(propEnums::FILTER_ENTIRE_PROPERTY));
    EXPECT_FALSE(s->setAngleTolerance(30.0));
    EXPECT_TRUE(s->setAngleTolerance(31.0));
    EXPECT_FALSE(s->useInsideZone(true));
    EXPECT_FALSE(s->setLagsX(10));
    // The points tag starts undefined, so the first set is a change and the identical second set
    // is not.
    EXPECT_TRUE(s->setLastUsedPointsTag(UniqueTag(0, 9)));
    EXPECT_FALSE(s->setLastUsedPointsTag(UniqueTag(0, 9)));

    // The default orientation is Angle::null(), so a compass 30 degrees differs from it.
    EXPECT_TRUE(s->setOrientation(Angle::fromDegrees(30.0)));
    // The same value read as a mathematical angle is no change, and the stored angle stays compass.
    EXPECT_FALSE(s->setOrientation(Angle::fromDegrees(30.0, Angle::MATH)));
    EXPECT_EQ(s->getOrientation().getConvention(), Angle::COMPASS);
}

TEST(VariogramStyle, DerivedQueries) {
    shared::Ptr<VariogramStyle> s = VariogramStyle::create();
    // The default style is isotropic and horizontal, which makes it really isotropic. Turning
    // vertical on below makes isRealIsotropic() false even though isIsotropic() stays true.
    EXPECT_TRUE(s->isRealIsotropic());
    EXPECT_TRUE(s->needLogsInCells());
    s->setInputType(propEnums::FILTER_LOGS_IN_UPSCALING);
    EXPECT_TRUE(s->needLogsInCells());
    // Input type 7, which ResultTexts shows as "Entire property", is the only type here for which
    // logs in cells are not needed.
    s->setInputType(static_cast<propEnums::FilterType>(7));
    EXPECT_FALSE(s->needLogsInCells());
    s->isVertical(true);
    EXPECT_FALSE(s->isRealIsotropic());

    // In this table needZoneIndices() is true only when the inside-zone option is on and the
    // influence is Z_CELLS with a cell count above 0, or Z_DISTANCE with a distance above 0.
    // Z_SAME_LAYER, a zero count or distance for the chosen mode, or inside zone off all give
    // false.
    struct Case {
        bool inside;
        VariogramStyle::ZInfluence influence;
        int cells;
        double distance;
        bool need;
    };
    const Case cases[] = {
        {true, VariogramStyle::Z_SAME_LAYER, 3, 50.0, false}, {true, VariogramStyle::Z_CELLS, 3, 0.0, true},
        {true, VariogramStyle::Z_CELLS, 0, 50.0, false},      {true, VariogramStyle::Z_DISTANCE, 0, 50.0, true},
        {true, VariogramStyle::Z_DISTANCE, 3, 0.0, false},    {false, VariogramStyle::Z_CELLS, 3, 50.0, false},
    };
    for (const Case& c : cases) {
        s->useInsideZone(c.inside);
        s->setZInfluence(c.influence);
        s->setZInfluenceCells(c.cells);
        s->setZInfluenceDistance(c.distance);
        EXPECT_EQ(s->needZoneIndices(), c.need) << c.inside << " " << c.influence << " " << c.cells;
    }

    // The pairs fit 90 minus the compass angle, moved by multiples of 180 into [-90, 90). 30 gives
    // 60, 300 gives -210 + 180 = -30, and 0 gives 90 - 180 = -90.
    for (const auto& [compass, math] : {std::pair{30.0, 60.0}, {300.0, -30.0}, {0.0, -90.0}}) {
        s->setOrientation(Angle::fromDegrees(compass));
        EXPECT_NEAR(s->getMathAngle().getDegrees(), math, 1e-9) << compass;
    }
}

TEST(VariogramStyle, ResultTexts) {
    shared::Ptr<VariogramStyle> s = VariogramStyle::create();
    // With true the input-type line comes first. The default input type reads "Upscaled well
    // logs", and an isotropic horizontal style names no angle.
    EXPECT_EQ(s->getResultComments(true),
              "Input type: Upscaled well logs\nOrientation: Horizontal - isotropic\nAngle tolerance: 30");
    EXPECT_EQ(s->getResultComments(false), "Orientation: Horizontal - isotropic\nAngle tolerance: 30");
    EXPECT_EQ(s->getNameSuffix(), "(Isotropic)");

    s->isIsotropic(false);
    s->setAngleTolerance(12.5);
    // Unlike getMathAngle(), the suffix shows the compass angle itself, moved by whole turns into
    // -180 to 180. 270 - 360 = -90, 190 - 360 = -170 and -200 + 360 = 160.
    s->setOrientation(Angle::fromDegrees(270.0));
    EXPECT_EQ(s->getResultComments(false), "Orientation: Horizontal - -90 deg\nAngle tolerance: 12.5");
    EXPECT_EQ(s->getNameSuffix(), "(-90 deg)");
    s->setOrientation(Angle::fromDegrees(190.0));
    EXPECT_EQ(s->getNameSuffix(), "(-170 deg)");
    s->setOrientation(Angle::fromDegrees(-200.0));
    EXPECT_EQ(s->getNameSuffix(), "(160 deg)");

    // Vertical takes precedence in both texts even with isotropic turned back on.
    s->isIsotropic(true);
    s->isVertical(true);
    EXPECT_EQ(s->getResultComments(false), "Orientation: Vertical\nAngle tolerance: 12.5");
    EXPECT_EQ(s->getNameSuffix(), "(Vertical)");

    s->setInputType(static_cast<propEnums::FilterType>(7));
    EXPECT_EQ(s->getResultComments(true), "Input type: Entire property\nOrientation: Vertical\nAngle tolerance: 12.5");
    s->setInputType(propEnums::FILTER_LOGS_IN_UPSCALING);
    // "Input type: Well logs used in upscaling" is 39 characters plus the newline, so Left(40)
    // checks exactly the first line.
    EXPECT_EQ(s->getResultComments(true).Left(40), "Input type: Well logs used in upscaling\n");

    s->setInputType(propEnums::FILTER_UPSCALED_LOGS);
    // A variogram map empties the suffix and drops the orientation and tolerance lines. With true
    // only the input-type line is left, and it keeps its trailing newline.
    s->makeVariogramMap(true);
    EXPECT_EQ(s->getNameSuffix(), "");
    EXPECT_EQ(s->getResultComments(false), "");
    EXPECT_EQ(s->getResultComments(true), "Input type: Upscaled well logs\n");
}

// applyUniqueTagMap is expected to return false here, even though all three last-used tags are
// replaced by their mapped values.
TEST(VariogramStyle, ApplyUniqueTagMapMapsTheThreeTags) {
    shared::Ptr<VariogramStyle> s = VariogramStyle::create();
    s->setLastUsedSurfaceTag(UniqueTag(1, 1));
    s->setLastUsedPointsTag(UniqueTag(2, 2));
    s->setLastUsedVariogramTag(UniqueTag(3, 3));
    UniqueTagMap map;
    map.set(UniqueTag(1, 1), UniqueTag(9, 1));
    map.set(UniqueTag(2, 2), UniqueTag(9, 2));
    map.set(UniqueTag(3, 3), UniqueTag(9, 3));
    EXPECT_FALSE(s->applyUniqueTagMap(map));
    EXPECT_EQ(s->getLastUsedSurfaceTag(), UniqueTag(9, 1));
    EXPECT_EQ(s->getLastUsedPointsTag(), UniqueTag(9, 2));
    EXPECT_EQ(s->getLastUsedVariogramTag(), UniqueTag(9, 3));
}

TEST(VariogramStyle, ArchiveInItsOwnOrder) {
    shared::Ptr<VariogramStyle> s = VariogramStyle::create();
    changeAll(*s);
    // Serialize writes the fields in the archive's own sequence, not the order of the getters. The
    // orientation goes as radians followed by its convention, and the three tags come last,
    // written with the UniqueTag stream operator.
    const Bytes stored = dttest::storeWith([&](CArchive& ar) { s->Serialize(ar); });
    const double radians = Angle::fromDegrees(40.0).getRadians();
    const Bytes expected = ByteWriter()
                               .i32(0)
                               .i32(0)
                               .u32(1)
                               .u8(0)
                               .u32(3)
                               .f64(800.0)
                               .f64(600.0)
                               .i32(12)
                               .i32(7)
                               .u8(1)
                               .f64(2.5)
                               .f64(-1.0)
                               .u8(0)
                               .u8(0)
                               .f64(radians)
                               .i32(Angle::COMPASS)
                               .f64(15.0)
                               .u8(1)
                               .f64(120.0)
                               .u8(1)
                               .u32(2)
                               .i32(5)
                               .f64(12.0)
                               .u8(0)
                               .u8(1)
                               .u8(0)
                               .u8(0)
                               .append(dttest::storeWith(
                                   [](CArchive& ar) { ar << UniqueTag(1, 2) << UniqueTag(3, 4) << UniqueTag(5, 6); }))
                               .bytes();
    EXPECT_EQ(stored, expected);

    // Full round trip through the class registry: WriteObject, then Storable::load, then
    // duplicate() to get the concrete type. The reloaded style must serialize to exactly the same
    // bytes.
    shared::Ptr<Storable> object;
    dttest::loadWith(dttest::storeWith([&](CArchive& ar) { ar.WriteObject(s.get()); }),
                     [&](CArchive& ar) { object = Storable::load(ar); });
    shared::Ptr<VariogramStyle> loaded = VariogramStyle::duplicate(object.get());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(dttest::storeWith([&](CArchive& ar) { loaded->Serialize(ar); }), stored);
    EXPECT_EQ(loaded->getLastUsedPointsTag(), UniqueTag(3, 4));
    EXPECT_EQ(loaded->getOrientation(), Angle::fromDegrees(40.0));

    // A cut record leaves the settings as they were; a newer version is refused.
    shared::Ptr<VariogramStyle> target = VariogramStyle::create();
    // Dropping the last byte runs the read off the end, so the archive raises endOfFile.
    EXPECT_EQ(
        dttest::archiveCause(Bytes(stored.begin(), stored.end() - 1), [&](CArchive& ar) { target->Serialize(ar); }),
        CArchiveException::endOfFile);
    expectDefaults(*target);
    // The first byte is read as the format version. Setting it to 1 makes Serialize throw a
    // NewerVersionException.
    Bytes newer = stored;
    newer[0] = 1;
    bool refused = false;
    try {
        dttest::loadWith(newer, [&](CArchive& ar) { target->Serialize(ar); });
    } catch (sys::NewerVersionException* e) {
        e->Delete();
        refused = true;
    }
    EXPECT_TRUE(refused);
}

}  // namespace
