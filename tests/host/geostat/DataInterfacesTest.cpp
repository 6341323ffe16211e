/*
 * Tests the defaults of GsLibParams and GsLibVariogram, and what the IGridData and IPointData base
 * classes return when a subclass overrides nothing. It also covers how IBaseData keeps attribute
 * count, names and comment, and the GeoEAS text a grid's save writes.
 */
#include "host/geostat/GsLibParams.h"
#include "host/geostat/IGridData.h"
#include "host/geostat/IPointData.h"
#include "host/math/Undef.h"
#include "tests/fixtures/GeostatFixtures.h"
#include "tests/fixtures/WorkFolder.h"

#include <gtest/gtest.h>


using namespace Qmk::Geostat;

namespace {

TEST(GsLibParams, ConstructorDefaults) {
    const GsLibParams p;
    EXPECT_STREQ(p.title, "START OF PARAMETERS:");
    EXPECT_EQ(p.variogram.nst, 1);
    EXPECT_EQ(p.idbg, 0);
    EXPECT_EQ(p.nx, 0);
    EXPECT_EQ(p.skmean, 0.0);
    EXPECT_EQ(p.progress, nullptr);
    EXPECT_TRUE(p.categories.empty());
    EXPECT_TRUE(p.datafl.empty());
    GsLibVariogram fresh;
    EXPECT_EQ(fresh.nst, 1);
    EXPECT_EQ(fresh.cc[3], 0.0);
    // The copy takes its own vector and string: changing it leaves p's variograms empty.
    GsLibParams copy = p;
    copy.variograms.push_back(fresh);
    copy.datafl = "a";
    EXPECT_TRUE(p.variograms.empty());
    EXPECT_EQ(copy.variograms[0], fresh);
}

TEST(DataInterfaces, UnoverriddenReadsGiveZeroOrUndefinedAndWritesAreIgnored) {
    IGridData grid;
    IPointData points;
    EXPECT_FALSE(grid.isIntData());
    EXPECT_EQ(grid.getNoData(), 0);
    EXPECT_EQ(grid.getIntValueAt(0, 0, 0, 0), 0);
    // Base float reads return 3.4028235e38f, and setFloatValueAt has no effect, so the same value
    // is read back. Coordinates return the same value widened to double.
    EXPECT_EQ(grid.getFloatValueAt(0, 0, 0, 0), 3.4028235e38f);
    EXPECT_EQ(grid.getFloatValue(0, 0), 3.4028235e38f);
    grid.setFloatValueAt(0, 0, 0, 0, 1.0f);
    EXPECT_EQ(grid.getFloatValueAt(0, 0, 0, 0), 3.4028235e38f);
    EXPECT_EQ(grid.getIntUndefValue(), UNDEF_INT);
    double x = 0, y = 0, z = 0;
    grid.getCellCenter(0, 0, 0, &x, &y, &z);
    EXPECT_EQ(x, double(3.4028235e38f));
    EXPECT_EQ(points.getI(0), 0);
    EXPECT_EQ(points.getUnitZ(0), double(3.4028235e38f));
    points.addFloat(1.0f);
    EXPECT_EQ(points.getNoData(), 0);
}

TEST(DataInterfaces, BaseKeepsAttributeCountNamesAndComment) {
    IBaseData data;
    data.setNoAttr(2);
    // With two attributes only indices 0 and 1 exist. Naming index 2 is ignored, unnamed
    // attributes read as empty, and a negative count is clamped to 0.
    data.setAttrName(1, "EstimationVariance");
    data.setAttrName(2, "ignored");
    data.setComment("title");
    EXPECT_EQ(data.getNoAttr(), 2);
    EXPECT_EQ(data.getAttrName(0), "");
    EXPECT_EQ(data.getAttrName(1), "EstimationVariance");
    EXPECT_EQ(data.getAttrName(2), "");
    EXPECT_EQ(data.getComment(), "title");
    data.setNoAttr(-3);
    EXPECT_EQ(data.getNoAttr(), 0);
}

TEST(DataInterfaces, SaveWritesGeoEasLargestLayerFirst) {
    WorkFolder folder;
    // Two columns by one row over layers 4..5, with two attributes.
    fixtures::ArrayGridData grid(2, 1, 4, 5, 2);
    grid.setComment("SGSIM Realizations");
    grid.setAttrName(0, "value");
    grid.setFloatValueAt(0, 0, 5, 0, 1.5f);
    grid.setFloatValueAt(1, 0, 5, 0, 0.1f);
    grid.setFloatValueAt(0, 0, 4, 0, -2.0f);
    grid.setFloatValueAt(0, 0, 5, 1, 3.0f);
    const std::string file = folder.file("out.dat");
    ASSERT_TRUE(grid.save(file.c_str()));
    // The text is the comment, the attribute count, then the names, where the unnamed second
    // attribute is written as attr2. Rows follow layer 5 then layer 4, i fastest, one row per cell
    // holding both attributes. Unset values appear as −999.
    EXPECT_EQ(readWholeFile(file), "SGSIM Realizations\n2\nvalue\nattr2\n1.5 3.0\n0.1 -999\n-2.0 -999\n-999 -999\n");
    // Saving into a folder that does not exist returns false.
    EXPECT_FALSE(grid.save(folder.file("missing/out.dat").c_str()));
}

}  // namespace
