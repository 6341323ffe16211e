/*
 * Tests for GeoEASKit, which writes a zone's cell properties, well samples, surfaces, curves and
 * point sets as text files and reads result files back into properties and two-dimensional grids.
 * Each written file starts with a title line, a variable count and one name line per variable,
 * followed by the records. Most tests build a kit from the Zone fixture, write or read a file in
 * the fixture's work folder, and compare exact lines. Messages go to a recording sink, so tests
 * can also count errors and check their wording. Undefined values, the -99 mark, the filter and
 * inactive cells are tested for both writing and reading.
 */
#include "celloria/geostat/GeoEASKit.h"

#include "celloria/modelling/Cell3Info.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/IntProperty.h"
#include "host/grid2d/RegValGrid2.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/Random.h"
#include "host/math/Undef.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/shapes/Function2.h"
#include "host/shapes/Points2.h"
#include "host/shapes/Points3.h"
#include "host/shapes/Surface.h"
#include "host/util/RecordingSink.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/fixtures/WorkFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// Binary mode keeps "\r\n" and every other byte exactly as given, so the reader tests see the line
// endings they wrote.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A 3 x 2 x 6 zone over layers 2..5: cell (1, 0, 5) is outside the filter, cell (2, 0, 5) is inactive (no
// volume).
struct Zone {
    // Cell (2, 0, 5) is made inactive; it has no volume, so the writers give it the undefined
    // text.
    shared::Ptr<PillarGrid2> grid =
        fixtures::makeGridWithInactiveCells(Index3(3, 2, 6), Vertex3(10, 20, 2), {Index3(2, 0, 5)});
    // One filter flag per cell of the 3 x 2 x 6 grid. It starts cleared, so the constructor sets
    // all 36 flags before clearing one.
    shared::Ptr<DefGrid3> filter = DefGrid3::create(Index3(3, 2, 6));
    WorkFolder work;
    Zone() {
        // The 36 linear indices are 3 * 2 * 6; (1, 0, 5) is then the only cell left out.
        for (int n = 0; n < 36; ++n) filter->setCellDefAt(n, true);
        filter->setCellDefAt(Index3(1, 0, 5), false);
    }
    // Each call builds a new kit for zone "Z1" over layers 2..5, so an undefined value set on one
    // kit never reaches another. Records run from layer 5 down to layer 2, j then i within a
    // layer, giving 4 layers x 6 columns = 24 records.
    GeoEASKit kit() { return GeoEASKit(grid.get(), filter.get(), "Z1", 2, 5); }
};

class GeoEASKitTest : public ::testing::Test {
protected:
    // Each test gets a new zone, and so a new work folder for its files.
    Zone zone;
    // Members are built in declaration order and destroyed in reverse, so the scoped routing is
    // removed before the sink it points to.
    ms::RecordingSink sink;
    ms::ScopedSink scoped{sink};
    std::string file(const std::string& name) { return zone.work.file(name); }
};

TEST_F(GeoEASKitTest, PropertyAndKeyoutRunFromTheBaseLayerAndMarkExcludedCells) {
    auto values = FloatProperty::createByCellSize(Index3(3, 2, 6));
    // The value is 0.5 times the linear index i + 3j + 6k: (0, 1, 5) is 33 -> 16.5 and (2, 1, 2)
    // is 17 -> 8.5.
    for (int n = 0; n < 36; ++n) values->setFloatAt(n, 0.5f * n);
    GeoEASKit kit = zone.kit();
    ASSERT_TRUE(kit.saveProperty(file("p.dat"), values.get(), false));
    std::vector<std::string> lines = readFileLines(file("p.dat"));
    // Three header lines (title, count "1", name "Value") plus the 24 zone records.
    ASSERT_EQ(lines.size(), 3u + 24u);
    EXPECT_EQ(readWholeFile(file("p.dat")).substr(0, 25), "TARVIK: Property\n1\nValue\n");
    EXPECT_EQ(lines[3], "15.000000");  // cell (0, 0, 5): linear index 30
    EXPECT_EQ(lines[4], "-999");       // outside the filter
    EXPECT_EQ(lines[5], "-999");       // no volume
    EXPECT_EQ(lines[6], "16.500000");  // (0, 1, 5)
    EXPECT_EQ(lines[26], "8.500000");  // (2, 1, 2): the last record

    bool any = false;
    // The flag comes back true because at least one zone cell is kept.
    ASSERT_TRUE(kit.saveKeyout(file("k.dat"), &any));
    EXPECT_TRUE(any);
    lines = readFileLines(file("k.dat"));
    ASSERT_EQ(lines.size(), 27u);
    EXPECT_EQ(lines[0], "TARVIK: Keyout array");
    // These are the records for (0, 0, 5), (1, 0, 5), (2, 0, 5) and (0, 1, 5). Only cells inside
    // the filter that have volume get 1.
    EXPECT_EQ(lines[3] + lines[4] + lines[5] + lines[6], "1001");

    // An undefined value with a fraction is written with six decimals, while the default -999 is
    // written as a whole number.
    kit.setUndefValue(-999.5f);
    ASSERT_TRUE(kit.saveProperty(file("p.dat"), values.get(), false));
    EXPECT_EQ(readFileLines(file("p.dat"))[4], "-999.500000");

    auto codes = IntProperty::createByCellSize(Index3(3, 2, 6));
    // UNDEF_INT on an integer property is written as the kit's undefined text, just as an
    // undefined float is.
    codes->setIntAt(Index3(0, 0, 5), UNDEF_INT);
    codes->setIntAt(Index3(0, 1, 5), 7);
    ASSERT_TRUE(zone.kit().saveProperty(file("i.dat"), codes.get(), false));
    lines = readFileLines(file("i.dat"));
    EXPECT_EQ(lines[3], "-999");
    EXPECT_EQ(lines[6], "7");

    GeoEASKit noGrid(static_cast<PillarGrid2*>(nullptr), nullptr, "Z1", 2, 5);
    EXPECT_FALSE(noGrid.saveProperty(file("n.dat"), values.get(), false));
    EXPECT_FALSE(noGrid.saveKeyout(file("n.dat"), &any));
    EXPECT_EQ(sink.count("error"), 0);
}

TEST_F(GeoEASKitTest, AnglesFoldIntoTheHalfOpenRightAngleRange) {
    auto angles = FloatProperty::createByCellSize(Index3(3, 2, 6));
    // Worked folds into (-90, 90]: 135 - 180 = -45; -90 + 180 = 90; 90 stays; 271 - 360 = -89.
    // -3.5e9 is an exact float, and -3,500,000,000 = -19,444,444 x 180 - 80, so it folds to -80.
    const float input[] = {135.0f, -90.0f, 90.0f, 1e20f, -3.5e9f, 271.0f};
    // These cells fall on records 3, 6, 7, 8, 9 and 10 of the file, in the zone's record order.
    const Index3 cells[] = {{0, 0, 5}, {0, 1, 5}, {1, 1, 5}, {2, 1, 5}, {0, 0, 4}, {1, 0, 4}};
    for (int n = 0; n < 6; ++n) angles->setFloatAt(cells[n], input[n]);
    ASSERT_TRUE(zone.kit().saveProperty(file("a.dat"), angles.get(), true));
    const std::vector<std::string> lines = readFileLines(file("a.dat"));
    EXPECT_EQ(lines[3], "-45.000000");
    EXPECT_EQ(lines[6], "90.000000");
    EXPECT_EQ(lines[7], "90.000000");
    for (int line : {8, 9}) {  // 1e20 and -3.5e9 return, folded
        const double v = std::stod(lines[line]);
        EXPECT_TRUE(v > -90.0 && v <= 90.0) << lines[line];
    }
    EXPECT_EQ(lines[9], "-80.000000");
    EXPECT_EQ(lines[10], "-89.000000");
}

// Builds one well sample: a cell index and its upscaled value, which may be undefined.
Cell3Info wellCell(const Index3& cell, float value) {
    Cell3Info info;
    info.setCell(cell);
    info.setValue(value);
    return info;
}

TEST_F(GeoEASKitTest, WellRecordsByIndexOrCoordinateWithOptionalSecondary) {
    // (0, 0, 7) lies outside layers 2..5 and (1, 1, 2) has no value, so only the first and last
    // samples are written.
    Cell3InfoArray cells{wellCell(Index3(2, 1, 3), 0.25f), wellCell(Index3(0, 0, 7), 1.0f),
                         wellCell(Index3(1, 1, 2), UNDEF_FLOAT), wellCell(Index3(1, 0, 5), 3.0f)};
    const Vertex3 inc(10, 20, 2);
    GeoEASKit kit = zone.kit();
    int count = -1;
    // The fourth argument true writes the value as a whole number, and the fifth true writes
    // coordinates instead of indices. The count receives the number of records written.
    ASSERT_TRUE(kit.saveWells(file("w.dat"), &cells, inc, false, true, nullptr, &count));
    EXPECT_EQ(count, 2);  // layer 7 and the undefined datum are left out
    // Coordinates are i x 10, j x 20 and (5 - k) x 2, so (2, 1, 3) gives 20, 20, 4 and (1, 0, 5)
    // gives 10, 0, 0.
    EXPECT_EQ(readWholeFile(file("w.dat")),
              "TARVIK: Upscaled logs\n4\nx unit1 scale1\ny unit1 scale1\nz unit1 scale1\nvalue unit1 scale1\n"
              "20.000000 20.000000 4.000000 0.250000\n10.000000 0.000000 0.000000 3.000000\n");

    // Index form writes k as 5 - k, so (2, 1, 3) becomes "2 1 2". With whole-number values, 0.25
    // is cut to 0.
    ASSERT_TRUE(kit.saveWells(file("w.dat"), &cells, inc, true, false, nullptr, &count));
    std::vector<std::string> lines = readFileLines(file("w.dat"));
    EXPECT_EQ(lines[2], "i_index unit1 scale1");
    EXPECT_EQ(lines[6], "2 1 2 0");
    EXPECT_EQ(lines[7], "1 0 0 3");

    auto secondary = FloatProperty::createByCellSize(Index3(3, 2, 6));
    secondary->setFloatAt(Index3(2, 1, 3), 4.75f);
    // A secondary property adds a fifth variable. Its value is read at the sample's cell.
    ASSERT_TRUE(kit.saveWells(file("w.dat"), &cells, inc, false, false, secondary.get(), &count));
    lines = readFileLines(file("w.dat"));
    EXPECT_EQ(lines[1], "5");
    EXPECT_EQ(lines[6], "secondary unit1 scale1");
    EXPECT_EQ(lines[7], "2 1 2 0.250000 4.750000");
    // Cell (1, 0, 5) has no secondary value, so the undefined value appears there in six-decimal
    // form.
    EXPECT_EQ(lines[8], "1 0 0 3.000000 -999.000000");
    ASSERT_TRUE(kit.saveWells(file("w.dat"), &cells, inc, true, true, secondary.get(), &count));
    // Both values are whole numbers here: 0.25 -> 0 and 4.75 -> 4, which shows they are truncated,
    // not rounded.
    EXPECT_EQ(readFileLines(file("w.dat"))[7], "20.000000 20.000000 4.000000 0 4");

    Cell3InfoArray empty;
    // With no samples to write, saveWells reports failure.
    EXPECT_FALSE(kit.saveWells(file("w.dat"), &empty, inc, false, false, nullptr, &count));
}

TEST_F(GeoEASKitTest, PriorProbabilitiesFormatEachEntryByItsSize) {
    auto pA = Function2::create(), pB = Function2::create();
    // Constant curves, so every cell gets the same probabilities.
    pA->addPoint(0, 0.75), pA->addPoint(10, 0.75);
    pB->addPoint(0, 0.25), pB->addPoint(10, 0.25);
    auto value = FloatProperty::createByCellSize(Index3(2, 1, 6));
    value->setFloatAt(Index3(0, 0, 5), 1.0f);  // (1, 0, 5) stays undefined: an invalid cell
    const bool use[2] = {false, false};
    GeoEASKit kit = zone.kit();
    // The property covers only 2 x 1 columns, and the size argument matches it. The record count
    // follows that size: 2 columns x 4 layers.
    ASSERT_TRUE(kit.savePdf(file("pdf.dat"), {pA.get(), pB.get()}, value.get(), {}, use, 2, Index3(2, 1, 6)));
    std::vector<std::string> lines = readFileLines(file("pdf.dat"));
    EXPECT_EQ(readWholeFile(file("pdf.dat")).substr(0, 37), "TARVIK: Prior mean\n2\nValue 0\nValue 1\n");
    // The four header lines are the title, the count 2 and one name line per probability.
    ASSERT_EQ(lines.size(), 4u + 8u);
    EXPECT_EQ(lines[4], "0.7500 0.2500 ");
    // A cell with an undefined value writes "0" for every probability instead of the curve values.
    EXPECT_EQ(lines[5], "0 0 ");

    auto one = Function2::create(), zero = Function2::create(), tiny = Function2::create();
    one->addPoint(0, 1), one->addPoint(10, 1);
    zero->addPoint(0, 0), zero->addPoint(10, 0);
    tiny->addPoint(0, 1e-6), tiny->addPoint(10, 1e-6);
    const bool trusted[3] = {true, true, true};
    ASSERT_TRUE(kit.savePdf(file("pdf.dat"), {one.get(), zero.get(), tiny.get()}, value.get(), {}, trusted, 3,
                            Index3(1, 1, 6)));
    // Each entry is formatted by its size: 1 is written plainly, 0 as 1E-10, and 1e-6 in exponent
    // form with six decimals.
    EXPECT_EQ(readFileLines(file("pdf.dat"))[5], "1 1E-10 1.000000E-06 ");
    // Without a value property, savePdf refuses.
    EXPECT_FALSE(kit.savePdf(file("pdf.dat"), {one.get()}, nullptr, {}, trusted, 1, Index3(1, 1, 6)));
}

TEST_F(GeoEASKitTest, SmallWritersKeepTheirHeadersAndRecordOrder) {
    GeoEASKit kit = zone.kit();
    auto f = Function2::create();
    f->addPoint(0, 0), f->addPoint(50, 100);
    ASSERT_TRUE(kit.saveTrendFunction(file("t.dat"), f.get()));
    std::vector<std::string> lines = readFileLines(file("t.dat"));
    // Three header lines plus one record for each whole x from 0 to 50, which makes 51 records.
    ASSERT_EQ(lines.size(), 54u);
    EXPECT_EQ(lines[0], "TARVIK: Trend Curve");
    // At x = 1 the line through (0, 0) and (50, 100) reads 2.
    EXPECT_EQ(lines[4], "2.000000");
    EXPECT_EQ(lines[53], "100.000000");

    auto points = Points3::create();
    points->push_back(Vertex3(1, 2, 3));
    points->push_back(Vertex3(UNDEF_DOUBLE, 2, 3));
    points->push_back(Vertex3(11, 12, 13));
    // Vertex2(1, 1) is subtracted from x and y, and 0 is written as the third column. The
    // undefined point is dropped. The header takes six lines, and the records come out last point
    // first.
    ASSERT_TRUE(kit.savePoints(file("pts.dat"), points.get(), Vertex2(1, 1)));
    lines = readFileLines(file("pts.dat"));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[6], "10.000000 11.000000 0 13.000000");
    EXPECT_EQ(lines[7], "0.000000 1.000000 0 3.000000");

    auto pairs = Points2::create();
    pairs->add(Vertex2(2, 0));
    int count = 0;
    ASSERT_TRUE(kit.saveCrossPlot(file("cp.dat"), pairs.get(), false, true, count));
    // Written as y, then ln x: the pair (2, 0) gives 0 and ln 2 = 0.693147. The count receives 1.
    EXPECT_EQ(readWholeFile(file("cp.dat")), "TARVIK: Cross Plot\n2\nSecondary\nPrimary\n0.000000 0.693147\n");
    EXPECT_EQ(count, 1);

    Cell3InfoArray cells{wellCell(Index3(0, 0, 5), 2.0f)};
    auto secondary = FloatProperty::createByCellSize(Index3(3, 2, 6));
    secondary->setFloatAt(Index3(0, 0, 5), 1.0f);
    ASSERT_TRUE(kit.saveWellsAsCrossPlot(file("wcp.dat"), &cells, secondary.get(), count));
    // The secondary value at the sample's cell comes first, then the sample value. These two name
    // lines end in a space.
    EXPECT_EQ(readWholeFile(file("wcp.dat")), "TARVIK: Cross Plot\n2\nSecondary \nPrimary \n1.000000 2.000000\n");

    ASSERT_TRUE(kit.saveCrossPlotCutValues(file("cut.dat"), DoubleVector{0.5}));
    // This file starts with the title "Cuts" instead of the title used by the other writers.
    EXPECT_EQ(readWholeFile(file("cut.dat")), "Cuts\n1\nCutoff\n0.500000\n");
}

TEST_F(GeoEASKitTest, FillsDrawRepeatablyAndRefuseWithoutDefinedValues) {
    auto p = FloatProperty::createByCellSize(Index3(3, 2, 6));
    // Only even linear indices get values, so half of the cells are undefined.
    for (int n = 0; n < 36; n += 2) p->setFloatAt(n, float(n));
    GeoEASKit kit = zone.kit();
    auto filled = [&](bool normalize) {
        // The seed is reset on every call, so two fills with the same settings must draw the same
        // values.
        RandomSeedSetter seed(17);
        EXPECT_TRUE(kit.saveSecondaryCOLC(file("c.dat"), p.get(), normalize, true));
        return readFileLines(file("c.dat"));
    };
    for (bool normalize : {false, true}) {
        const std::vector<std::string> first = filled(normalize), second = filled(normalize);
        EXPECT_EQ(first, second);
        ASSERT_EQ(first.size(), 27u);
        EXPECT_EQ(first[0], "TARVIK: Secondary variable, Collocated Cokriging");
        // With fill on, no record keeps the undefined text, not even the filtered or inactive
        // cells.
        for (size_t n = 3; n < first.size(); ++n) EXPECT_NE(first[n], "-999") << n;
    }
    // Without fill the undefined cells keep the undefined text.
    ASSERT_TRUE(kit.saveSecondaryLVM(file("l.dat"), p.get(), false));
    EXPECT_EQ(readFileLines(file("l.dat"))[4], "-999");

    auto none = FloatProperty::createByCellSize(Index3(3, 2, 6));
    // A property with no defined value is refused instead of being filled.
    EXPECT_FALSE(kit.saveSecondaryCOLC(file("c.dat"), none.get(), false, true));
    auto codes = IntProperty::createByCellSize(Index3(3, 2, 6));
    // An integer property as created here is refused by saveSecondaryBT as well.
    EXPECT_FALSE(kit.saveSecondaryBT(file("b.dat"), codes.get()));
}

// A result file of one column for the 24 cells of the zone.
std::string resultFile(const std::vector<std::string>& records, const std::string& count = "1", int names = 1) {
    // Parameters for the count line and the number of name lines let tests write headers with
    // extra numbers or several columns.
    std::string text = "result\n" + count + "\n";
    for (int n = 0; n < names; ++n) text += "value\n";
    for (const std::string& r : records) text += r + "\n";
    return text;
}

TEST_F(GeoEASKitTest, IntegerAndFloatReadersMapUndefinedForms) {
    std::vector<std::string> records(24, "1");
    // Trace: record 0 "3" -> (0, 0, 5) = 3; record 1 "-99" falls outside the filter and is
    // skipped; record 2 "-99" has no code to repeat; record 3 "-999" is undefined; record 4 "2.6"
    // rounds to 3; record 5 "-99" repeats that 3.
    records[0] = "3", records[1] = "-99", records[2] = "-99";
    records[3] = "-999", records[4] = "2.6", records[5] = "-99";
    // Only the leading 1 of the count line "1 4 3 2" is taken as the variable count.
    writeText(file("r.out"), resultFile(records, "1 4 3 2"));
    auto codes = IntProperty::createByCellSize(Index3(3, 2, 6));
    codes->setIntAt(Index3(1, 0, 5), 42);  // outside the filter: read and skipped
    GeoEASKit kit = zone.kit();
    // A record for a cell outside the filter is still read, so the following records stay aligned
    // with their cells.
    ASSERT_TRUE(kit.loadProperty(file("r.out"), codes.get(), true));
    EXPECT_EQ(codes->getIntAt(Index3(0, 0, 5)), 3);
    EXPECT_EQ(codes->getIntAt(Index3(1, 0, 5)), 42);
    EXPECT_EQ(codes->getIntAt(Index3(2, 0, 5)), UNDEF_INT);  // previous record was skipped
    EXPECT_EQ(codes->getIntAt(Index3(0, 1, 5)), UNDEF_INT);
    EXPECT_EQ(codes->getIntAt(Index3(1, 1, 5)), 3);
    EXPECT_EQ(codes->getIntAt(Index3(2, 1, 5)), 3);

    // In a float file, -99, -999, text, "inf" and 3.4028235e38 all read as undefined; -99 repeats
    // nothing here.
    records[0] = "-99", records[2] = "-999", records[3] = "abc", records[4] = "inf", records[5] = "3.4028235e38";
    writeText(file("f.out"), resultFile(records));
    auto values = FloatProperty::createByCellSize(Index3(3, 2, 6));
    ASSERT_TRUE(kit.loadProperty(file("f.out"), values.get(), true));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) EXPECT_FALSE(isDef(values->getFloatAt(Index3(i, j, 5)))) << i << j;
    // Layer 4 records are still "1", which shows the undefined forms touched only their own cells.
    EXPECT_EQ(values->getFloatAt(Index3(0, 0, 4)), 1.0f);
    EXPECT_EQ(sink.count("error"), 0);
}

TEST_F(GeoEASKitTest, ReadersTakeWholeCrlfLinesOfAnyLength) {
    std::string text = "result\r\n1\r\nvalue\r\n";
    // This record is 602 characters long. Only its first number, 7, is taken.
    const std::string longRecord = "7" + std::string(600, ' ') + "8";
    for (int n = 0; n < 24; ++n) text += (n == 0 ? longRecord : std::to_string(n)) + "\r\n";
    writeText(file("r.out"), text);
    auto values = FloatProperty::createByCellSize(Index3(3, 2, 6));
    ASSERT_TRUE(zone.kit().loadProperty(file("r.out"), values.get(), true));
    EXPECT_EQ(values->getFloatAt(Index3(0, 0, 5)), 7.0f);
    // "23" is the last of the 24 records, and it lands on the last cell (2, 1, 2).
    EXPECT_EQ(values->getFloatAt(Index3(2, 1, 2)), 23.0f);
}

TEST_F(GeoEASKitTest, ColumnsFollowTheirUndefinedModes) {
    std::vector<std::string> records(24, "1 2");
    // Records 3 and 4 are cells (0, 1, 5) and (1, 1, 5), and both columns hold -99 there.
    records[0] = "4 5", records[3] = "-99 -99", records[4] = "-99 -99";
    writeText(file("two.out"), resultFile(records, "2", 2));
    auto keep = IntProperty::createByCellSize(Index3(3, 2, 6));
    auto carry = IntProperty::createByCellSize(Index3(3, 2, 6));
    auto floats = FloatProperty::createByCellSize(Index3(3, 2, 6));
    keep->setIntAt(Index3(0, 1, 5), 9);
    GeoEASKit kit = zone.kit();
    ASSERT_TRUE(
        kit.loadProperties(file("two.out"), {{keep.get(), 0, 1}, {carry.get(), 1, 2}, {floats.get(), 1, 0}}, true));
    EXPECT_EQ(keep->getIntAt(Index3(0, 1, 5)), 9);           // mode 1 keeps the cell
    EXPECT_EQ(carry->getIntAt(Index3(2, 0, 5)), 2);          // record 2 is "1 2"
    EXPECT_EQ(carry->getIntAt(Index3(0, 1, 5)), 2);          // mode 2: the column's last value...
    EXPECT_EQ(carry->getIntAt(Index3(1, 1, 5)), UNDEF_INT);  // ...then forgotten
    EXPECT_FALSE(isDef(floats->getFloatAt(Index3(0, 1, 5))));
    EXPECT_EQ(floats->getFloatAt(Index3(0, 0, 5)), 5.0f);

    records[7] = "1.5";
    writeText(file("two.out"), resultFile(records, "2", 2));
    EXPECT_FALSE(kit.loadProperties(file("two.out"), {{keep.get(), 0, 0}}, true));
    EXPECT_EQ(sink.texts("error").back(), "Error in loading the file " + file("two.out") + "(In line 12) for zone Z1");
    // An empty list of properties counts as a failure.
    EXPECT_FALSE(kit.loadProperties(file("two.out"), {}, true));
}

TEST_F(GeoEASKitTest, IndicatorsPickTheWeightedLargestProbability) {
    std::vector<std::string> records(24, "0.2 0.3 0.5");
    // A record with two of the three probabilities leaves its cell undefined.
    records[0] = "0.2 0.2";
    records[2] = "0.6 0.3 0.1";
    writeText(file("ind.out"), resultFile(records, "3", 3));
    auto codes = IntProperty::createByCellSize(Index3(3, 2, 6));
    GeoEASKit kit = zone.kit();
    const IntVector categories{10, 20, 30};
    // Each record gives one probability per category. The category with the largest weighted
    // probability is written: 0.6 -> 10 and 0.5 -> 30.
    ASSERT_TRUE(kit.loadIndicators(file("ind.out"), codes.get(), categories, FloatVector{1, 1, 1}, true));
    EXPECT_EQ(codes->getIntAt(Index3(0, 0, 5)), UNDEF_INT);
    EXPECT_EQ(codes->getIntAt(Index3(2, 0, 5)), 10);
    EXPECT_EQ(codes->getIntAt(Index3(0, 1, 5)), 30);
    // With weight 0.1 the third probability counts as 0.05, below 0.3, so (0, 1, 5) takes 20.
    ASSERT_TRUE(kit.loadIndicators(file("ind.out"), codes.get(), categories, FloatVector{1, 1, 0.1f}, true));
    EXPECT_EQ(codes->getIntAt(Index3(0, 1, 5)), 20);
    EXPECT_FALSE(kit.loadIndicators(file("ind.out"), codes.get(), categories, FloatVector{1, 1}, false));
    auto values = FloatProperty::createByCellSize(Index3(3, 2, 6));
    EXPECT_FALSE(kit.loadIndicators(file("ind.out"), values.get(), categories, FloatVector{1, 1, 1}, false));
}

// One bad file: its test name, its text, and the line counted from 1 that the error message must
// name.
struct LoadErrorCase {
    const char* name;
    std::string text;
    int line;
};

using fixtures::PrintTo;

class GeoEASKitLoadErrorTest : public GeoEASKitTest, public ::testing::WithParamInterface<LoadErrorCase> {};

// Without reporting the load fails silently. With reporting it gives exactly one message that
// names the line.
TEST_P(GeoEASKitLoadErrorTest, NamesTheLineOnlyWhenReporting) {
    writeText(file("bad.out"), GetParam().text);
    auto values = FloatProperty::createByCellSize(Index3(3, 2, 6));
    GeoEASKit kit = zone.kit();
    EXPECT_FALSE(kit.loadProperty(file("bad.out"), values.get(), false));
    EXPECT_EQ(sink.count("error"), 0);
    EXPECT_FALSE(kit.loadProperty(file("bad.out"), values.get(), true));
    ASSERT_EQ(sink.count("error"), 1);
    EXPECT_EQ(sink.texts("error")[0], "Error in loading the file " + file("bad.out") + "(In line " +
                                          std::to_string(GetParam().line) + ") for zone Z1");
}

INSTANTIATE_TEST_SUITE_P(Cases, GeoEASKitLoadErrorTest,
                         ::testing::Values(LoadErrorCase{"Empty", "", 1},
                                           LoadErrorCase{"CountNotANumber", "t\nx\nvalue\n", 2},
                                           LoadErrorCase{"NoCount", "t\n", 2},
                                           LoadErrorCase{"MissingNameLine", "t\n2\nvalue\n", 4},
                                           LoadErrorCase{"EndsAfterNames", "t\n1\nvalue\n", 4},
                                           LoadErrorCase{"ShortOfRecords", "t\n1\nvalue\n1\n2\n", 6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GeoEASKitTest, UnsafeOrUnopenableNamesAreOpenFailures) {
    auto values = FloatProperty::createByCellSize(Index3(3, 2, 6));
    GeoEASKit kit = zone.kit();
    // The folder does not exist, so the file can't be opened for either direction.
    const std::string missing = file("no/such/folder/p.dat");
    EXPECT_FALSE(kit.saveProperty(missing, values.get(), false));
    EXPECT_EQ(sink.texts("error").back(), "Can not open file " + missing + " for saving Z1");
    EXPECT_FALSE(kit.loadProperty(missing, values.get(), true));
    EXPECT_EQ(sink.texts("error").back(), "Can not open file " + missing + " for reading Z1");
    EXPECT_FALSE(kit.loadProperty(missing, values.get(), false));
    // The failed load without reporting adds nothing to the two earlier messages.
    EXPECT_EQ(sink.count("error"), 2);

    std::filesystem::create_directory(zone.work.path() / "sub");
    // This name climbs out of "sub" with "..". It is refused, and no file appears at the place it
    // points to.
    const std::string parent = file("sub/../p.dat");
    EXPECT_FALSE(kit.saveProperty(parent, values.get(), false));
    EXPECT_FALSE(std::filesystem::exists(file("p.dat")));

    // A link planted under the run file's name is not followed.
    writeText(file("target.dat"), "keep\n");
    std::filesystem::create_symlink(file("target.dat"), file("link.dat"));
    EXPECT_FALSE(kit.saveProperty(file("link.dat"), values.get(), false));
    EXPECT_EQ(readWholeFile(file("target.dat")), "keep\n");
}

TEST_F(GeoEASKitTest, WritersAndReadersRoundTrip) {
    auto values = FloatProperty::createByCellSize(Index3(3, 2, 6));
    // Each value is a multiple of 1/8, so six decimals write it exactly and it must read back
    // equal.
    for (int n = 0; n < 36; ++n) values->setFloatAt(n, 0.125f * n - 1.0f);
    GeoEASKit kit = zone.kit();
    ASSERT_TRUE(kit.saveProperty(file("p.dat"), values.get(), false));
    auto back = FloatProperty::createByCellSize(Index3(3, 2, 6));
    ASSERT_TRUE(kit.loadProperty(file("p.dat"), back.get(), true));
    for (int k = 2; k <= 5; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 3; ++i) {
                const Index3 c(i, j, k);
                if (c == Index3(1, 0, 5)) continue;  // outside the filter: not written back
                if (c == Index3(2, 0, 5))
                    EXPECT_FALSE(isDef(back->getFloatAt(c)));
                else
                    EXPECT_EQ(back->getFloatAt(c), values->getFloatAt(c));
            }
}

// An undefined value near a whole number written as that number would read back as data.
TEST_F(GeoEASKitTest, UndefinedValueNearAWholeNumberKeepsItsFraction) {
    auto values = FloatProperty::createByCellSize(Index3(3, 2, 6));
    for (int n = 0; n < 36; ++n) values->setFloatAt(n, 1.0f);
    // Each of these would lose its fraction if rounded to a whole number. The written text must
    // keep a '.' and still read back as undefined.
    for (const float undef : {-999.001f, 1048575.5f, -0.999999f}) {
        GeoEASKit kit = zone.kit();
        kit.setUndefValue(undef);
        ASSERT_TRUE(kit.saveProperty(file("p.dat"), values.get(), false)) << undef;
        const std::string written = readFileLines(file("p.dat"))[4];  // outside the filter
        EXPECT_NE(written.find('.'), std::string::npos) << written;
        auto back = FloatProperty::createByCellSize(Index3(3, 2, 6));
        ASSERT_TRUE(kit.loadProperty(file("p.dat"), back.get(), true));
        EXPECT_FALSE(isDef(back->getFloatAt(Index3(2, 0, 5)))) << written;  // no volume: written undefined
        EXPECT_EQ(back->getFloatAt(Index3(0, 0, 5)), 1.0f);
    }
    GeoEASKit kit = zone.kit();
    kit.setUndefValue(-1000.0f);
    // A whole undefined value is written without decimals and ends in a newline.
    EXPECT_EQ(kit.getUndefText(), "-1000\n");
}

// A NaN or infinite undefined value would be written as "nan"/"inf" for every undefined cell; a value too small
// for six decimals would be written as 0 and read back as data.
TEST_F(GeoEASKitTest, UndefinedValueThatCanNotBeWrittenIsRefused) {
    auto values = FloatProperty::createByCellSize(Index3(3, 2, 6));
    // These are refused with one message each, and the kit keeps -999.
    for (const float undef : {std::nanf(""), INFINITY, -INFINITY, 1e-7f}) {
        GeoEASKit kit = zone.kit();
        const int errors = sink.count("error");
        EXPECT_FALSE(kit.setUndefValue(undef)) << undef;
        EXPECT_EQ(sink.count("error") - errors, 1) << undef;
        EXPECT_EQ(kit.getUndefValue(), -999.0f);
        EXPECT_EQ(kit.getUndefText(), "-999\n");
        ASSERT_TRUE(kit.saveProperty(file("p.dat"), values.get(), false));
        EXPECT_EQ(readFileLines(file("p.dat"))[4], "-999");
    }
    GeoEASKit kit = zone.kit();
    // Very large or far negative undefined values are accepted.
    EXPECT_TRUE(kit.setUndefValue(-1e30f));
    EXPECT_TRUE(kit.setUndefValue(UNDEF_FLOAT));
}

// In a code file -99 reads back as the previous cell's code: with -99 as the undefined value an undefined cell
// would take its neighbour's code.
TEST_F(GeoEASKitTest, MinusNinetyNineAsUndefinedValueOfACodeFileIsRefused) {
    auto codes = IntProperty::createByCellSize(Index3(3, 2, 6));
    for (int n = 0; n < 36; ++n) codes->setIntAt(n, 4);
    codes->setIntAt(Index3(1, 1, 5), UNDEF_INT);
    GeoEASKit kit = zone.kit();
    ASSERT_TRUE(kit.setUndefValue(-99.0f));
    EXPECT_FALSE(kit.saveProperty(file("codes.dat"), codes.get(), false));
    EXPECT_EQ(sink.count("error"), 1);
    EXPECT_FALSE(std::filesystem::exists(file("codes.dat")));

    // Float files keep -99 as their undefined value.
    auto values = FloatProperty::createByCellSize(Index3(3, 2, 6));
    values->setFloatAt(Index3(0, 0, 5), 2.5f);
    ASSERT_TRUE(kit.saveProperty(file("values.dat"), values.get(), false));
    // Record 4 is the cell outside the filter, written with the -99 undefined value.
    EXPECT_EQ(readFileLines(file("values.dat"))[4], "-99");

    // Any other undefined value reads back undefined.
    ASSERT_TRUE(kit.setUndefValue(-999.0f));
    ASSERT_TRUE(kit.saveProperty(file("codes.dat"), codes.get(), false));
    auto back = IntProperty::createByCellSize(Index3(3, 2, 6));
    ASSERT_TRUE(kit.loadProperty(file("codes.dat"), back.get(), true));
    // With -999, the defined neighbour keeps 4 and the undefined cell reads back undefined.
    EXPECT_EQ(back->getIntAt(Index3(0, 1, 5)), 4);
    EXPECT_EQ(back->getIntAt(Index3(1, 1, 5)), UNDEF_INT);
}

// A defined value whose text reads back as -99 or as the undefined value would turn undefined in the kit's
// reader and stay data in the programs': the writers refuse it with a message.
TEST_F(GeoEASKitTest, DefinedValueWrittenAsTheUndefinedMarkIsRefused) {
    struct MarkCase {
        float value;
        bool refused;
    };
    // -98.9999999f rounds to -99.0f because floats near 99 are about 7.6e-6 apart. -99.000008f is
    // the next float below -99, so it is distinct from -99 and accepted.
    const MarkCase floatCases[] = {{-99.0f, true},  {-999.0f, true},   {-98.9999999f, true},
                                   {-99.5f, false}, {-998.99f, false}, {-99.000008f, false}};
    GeoEASKit kit = zone.kit();
    for (const MarkCase& c : floatCases) {
        auto values = FloatProperty::createByCellSize(Index3(3, 2, 6));
        values->setFloatAt(Index3(0, 1, 4), c.value);
        const int errors = sink.count("error");
        // The same value is refused by three writers: saveProperty, saveSecondaryBT and
        // saveTrendFunction. Each refusal adds one message.
        EXPECT_EQ(kit.saveProperty(file("p.dat"), values.get(), false), !c.refused) << c.value;
        EXPECT_EQ(sink.count("error") - errors, c.refused ? 1 : 0) << c.value;
        EXPECT_EQ(kit.saveSecondaryBT(file("s.dat"), values.get()), !c.refused) << c.value;
        auto f = Function2::create();
        f->addPoint(0, c.value), f->addPoint(1, 1);
        EXPECT_EQ(kit.saveTrendFunction(file("t.dat"), f.get()), !c.refused) << c.value;
    }
    // Codes are never negative: a code clashes with a whole undefined value.
    auto codes = IntProperty::createByCellSize(Index3(3, 2, 6));
    codes->setIntAt(Index3(2, 1, 3), 7);
    GeoEASKit seven = zone.kit();
    seven.setUndefValue(7.0f);
    EXPECT_FALSE(seven.saveProperty(file("i.dat"), codes.get(), false));
    EXPECT_TRUE(kit.saveProperty(file("i.dat"), codes.get(), false));
    Cell3InfoArray cells{wellCell(Index3(0, 0, 5), 2.0f)};
    auto secondary = FloatProperty::createByCellSize(Index3(3, 2, 6));
    secondary->setFloatAt(Index3(0, 0, 5), -999.0f);
    // A secondary value of -999 would be written as the undefined text, so the wells file is
    // refused.
    EXPECT_FALSE(kit.saveWells(file("w.dat"), &cells, Vertex3(1, 1, 1), false, false, secondary.get(), nullptr));
    secondary->setFloatAt(Index3(0, 0, 5), UNDEF_FLOAT);
    EXPECT_TRUE(kit.saveWells(file("w.dat"), &cells, Vertex3(1, 1, 1), false, false, secondary.get(), nullptr));
    // An undefined secondary value is written in its six-decimal undefined form.
    EXPECT_EQ(readFileLines(file("w.dat")).back(), "0 0 0 2.000000 -999.000000");

    // Written values and undefined cells read back as they were.
    auto values = FloatProperty::createByCellSize(Index3(3, 2, 6));
    values->setFloatAt(Index3(0, 1, 4), -99.5f);
    ASSERT_TRUE(kit.saveProperty(file("p.dat"), values.get(), false));
    auto back = FloatProperty::createByCellSize(Index3(3, 2, 6));
    ASSERT_TRUE(kit.loadProperty(file("p.dat"), back.get(), true));
    EXPECT_EQ(back->getFloatAt(Index3(0, 1, 4)), -99.5f);
    EXPECT_FALSE(isDef(back->getFloatAt(Index3(0, 0, 4))));
}

// A surface z = x + y / 2 on nodes every 10 along x and 20 along y from the origin: bilinear interpolation
// gives it exactly, so a column centre (10 i + 5, 20 j + 10) reads 10 i + 10 j + 10. Node (0, 2) is
// undefined, which leaves the zone's column (0, 1) undefined.
shared::Ptr<Surface> makeTrendSurface() {
    // This builds the 4 x 3 node surface the comment above describes.
    shared::Ptr<Surface> s = Surface::create(Vertex2(0, 0), 10, 20, 4, 3);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i) s->setAt(i, j, 10.0 * i + 10.0 * j);
    s->setAt(0, 2, UNDEF_DOUBLE);
    return s;
}

TEST_F(GeoEASKitTest, SurfaceRecordsFollowTheColumnsAndRepeatPerLayer) {
    const shared::Ptr<Surface> surface = makeTrendSurface();
    GeoEASKit kit = zone.kit();
    ASSERT_TRUE(kit.saveSurface(file("s.dat"), surface.get(), false));
    // Columns (0, 0), (1, 0), (2, 0), (0, 1), (1, 1), (2, 1) read 10, 20, 30, undefined, 30, 40.
    // The undefined value is written with six decimals here.
    const std::string once = "10.000000\n20.000000\n30.000000\n-999.000000\n30.000000\n40.000000\n";
    EXPECT_EQ(readWholeFile(file("s.dat")), "TARVIK: Trend surface\n1\nValue\n" + once);

    // One set of records per layer of the zone (layers 2..5).
    ASSERT_TRUE(kit.saveSurface(file("s.dat"), surface.get(), true));
    // With allLayers the six column records repeat once for each of layers 2..5.
    EXPECT_EQ(readWholeFile(file("s.dat")), "TARVIK: Trend surface\n1\nValue\n" + once + once + once + once);

    kit.setUndefValue(-999.5f);
    ASSERT_TRUE(kit.saveSurface(file("s.dat"), surface.get(), false));
    EXPECT_EQ(readFileLines(file("s.dat"))[6], "-999.500000");

    // Nodes of a two-dimensional grid in node order (j, then i), written once even with allLayers.
    const shared::Ptr<RegValGrid2> nodes =
        RegValGrid2::create(Index2(3, 2), Window2(Vertex2(5, 10), Vertex2(15, 30)), Angle::null());
    // This kit covers the nodes of a two-dimensional grid instead of the zone's columns.
    GeoEASKit flat(nodes.get(), "Z2");
    ASSERT_TRUE(flat.saveSurface(file("s2.dat"), surface.get(), true));
    // The nodes sit at x = 5, 10, 15 and y = 10, 30, so z = x + y / 2 gives 10, 15, 20, then 25
    // and 30. The point (5, 30) takes in node (0, 2) and comes out undefined.
    EXPECT_EQ(readWholeFile(file("s2.dat")),
              "TARVIK: Trend surface\n1\nValue\n10.000000\n15.000000\n20.000000\n-999.000000\n25.000000\n30.000000\n");

    // A missing surface fails without any message.
    EXPECT_FALSE(kit.saveSurface(file("s.dat"), nullptr, false));
    EXPECT_EQ(sink.count("error"), 0);
}

// Surface values are doubles and are written as such: narrowed to float, an elevation of 2500.123456 would
// come out as 2500.123535.
TEST_F(GeoEASKitTest, SurfaceValuesKeepTheirDoublePrecision) {
    shared::Ptr<Surface> s = Surface::create(Vertex2(0, 0), 10, 20, 4, 3);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i) s->setAt(i, j, -2500.123456);
    ASSERT_TRUE(zone.kit().saveSurface(file("s.dat"), s.get(), false));
    const std::vector<std::string> lines = readFileLines(file("s.dat"));
    ASSERT_EQ(lines.size(), 9u);
    // Nine lines: three header lines and six column records, each keeping all six decimals of the
    // double.
    for (size_t n = 3; n < lines.size(); ++n) EXPECT_EQ(lines[n], "-2500.123456") << n;
}

TEST_F(GeoEASKitTest, KeyoutOfATwoDimensionalGridMarksItsDefinedNodes) {
    const shared::Ptr<RegValGrid2> nodes =
        RegValGrid2::create(Index2(3, 2), Window2(Vertex2(0, 0), Vertex2(20, 10)), Angle::null());
    nodes->setNodeDefAt(Index2(1, 0), false);
    nodes->setNodeDefAt(Index2(0, 1), false);
    GeoEASKit kit(nodes.get(), "Z2");
    bool any = false;
    ASSERT_TRUE(kit.saveKeyout(file("k.dat"), nodes.get(), &any));
    EXPECT_TRUE(any);
    // Nodes are written j, then i, with 1 for defined. Nodes (1, 0) and (0, 1) write 0.
    EXPECT_EQ(readWholeFile(file("k.dat")), "TARVIK: Keyout array\n1\nValue\n1\n0\n1\n0\n1\n1\n");

    nodes->setAllNodeDefs(false);
    ASSERT_TRUE(kit.saveKeyout(file("k.dat"), nodes.get(), &any));
    // When no node is defined, the flag comes back false, but the file is still written.
    EXPECT_FALSE(any);
    EXPECT_EQ(readWholeFile(file("k.dat")), "TARVIK: Keyout array\n1\nValue\n0\n0\n0\n0\n0\n0\n");
    EXPECT_FALSE(kit.saveKeyout(file("k.dat"), static_cast<const DefGrid2*>(nullptr), &any));
}

TEST_F(GeoEASKitTest, PointPairsWithAndWithoutLogarithmicX) {
    auto points = Points2::create();
    points->add(Vertex2(2, 3));
    points->add(Vertex2(0, 5));
    points->add(Vertex2(-1, 1));
    GeoEASKit kit = zone.kit();
    // savePoints2 takes the file name as a C string.
    ASSERT_TRUE(kit.savePoints2(file("p.dat").c_str(), points.get(), false));
    EXPECT_EQ(readWholeFile(file("p.dat")),
              "TARVIK: Points2\n2\nValue X\nValue Y\n2.000000 3.000000\n0.000000 5.000000\n-1.000000 1.000000\n");
    // x at or below 0 is taken as 0.0001 before the logarithm.
    ASSERT_TRUE(kit.savePoints2(file("p.dat").c_str(), points.get(), true));
    // ln 2 = 0.693147, and both 0 and -1 become 0.0001, so both give ln 0.0001 = -9.210340.
    EXPECT_EQ(readWholeFile(file("p.dat")),
              "TARVIK: Points2\n2\nValue X\nValue Y\n0.693147 3.000000\n-9.210340 5.000000\n-9.210340 1.000000\n");
    EXPECT_FALSE(kit.savePoints2(file("p.dat").c_str(), nullptr, false));
}

TEST_F(GeoEASKitTest, DistributionIsResampledToAHundredPoints) {
    auto f = Function2::create();
    // This linear curve runs from (1, 0) to (100, 1), so f(x) = (x - 1) / 99.
    f->addPoint(1, 0), f->addPoint(100, 1);
    GeoEASKit kit = zone.kit();
    auto column = [](const std::string& record, int c) {
        std::istringstream in(record);
        double a = 0, b = 0;
        in >> a >> b;
        return c == 0 ? a : b;
    };

    ASSERT_TRUE(kit.saveDistribution(file("d.dat"), f.get(), false));
    std::vector<std::string> lines = readFileLines(file("d.dat"));
    ASSERT_EQ(lines.size(), 4u + 100u);
    EXPECT_EQ(lines[0] + "|" + lines[1] + "|" + lines[2] + "|" + lines[3], "TARVIK: Points2|2|Value X|Value Y");
    EXPECT_EQ(lines[4], "1.000000 0.000000");
    // With 100 points from 1 to 100, the step is 1, so x = 2 gives 1 / 99 = 0.010101.
    EXPECT_EQ(lines[5], "2.000000 0.010101");
    EXPECT_EQ(lines[103], "100.000000 1.000000");

    // Logarithmic: equal steps in ln x, and x written as ln x; the values stay those of the function.
    ASSERT_TRUE(kit.saveDistribution(file("d.dat"), f.get(), true));
    lines = readFileLines(file("d.dat"));
    ASSERT_EQ(lines.size(), 4u + 100u);
    EXPECT_EQ(lines[4], "0.000000 0.000000");
    // ln 100 = 4.605170 is the last of 99 equal steps that start from ln 1 = 0.
    EXPECT_EQ(lines[103], "4.605170 1.000000");
    for (int n = 0; n < 100; ++n) {
        const double lnX = column(lines[4 + n], 0);
        EXPECT_NEAR(lnX, n * std::log(100.0) / 99.0, 1e-6) << n;
        EXPECT_NEAR(column(lines[4 + n], 1), (std::exp(lnX) - 1.0) / 99.0, 1e-5) << n;
    }

    auto empty = Function2::create();
    // A curve with no points fails before creating a file.
    EXPECT_FALSE(kit.saveDistribution(file("e.dat"), empty.get(), false));
    EXPECT_FALSE(std::filesystem::exists(file("e.dat")));
    EXPECT_FALSE(kit.saveDistribution(file("e.dat"), nullptr, false));
}

// A two-dimensional kit reading a 3 x 2 node result into one or two grids.
class GeoEASKitSurfaceReadTest : public GeoEASKitTest {
protected:
    // The 3 x 2 nodes span x 0..20 and y 0..10.
    shared::Ptr<RegValGrid2> makeNodes() {
        return RegValGrid2::create(Index2(3, 2), Window2(Vertex2(0, 0), Vertex2(20, 10)), Angle::null());
    }
};

TEST_F(GeoEASKitSurfaceReadTest, ReadsTheDefinedNodesIntoOneOrTwoGrids) {
    // Node (1, 0) is left out by the first grid: its record is not parsed.
    writeText(file("r.out"),
              "result\n2\nEstimate\nVariance\n1.5 2.5\njunk junk\n-99 7\n-999 inf\n4 abc\n3.4028235e38 -1e3\n");
    auto first = makeNodes(), second = makeNodes();
    first->setNodeDefAt(Index2(1, 0), false);
    second->setValueAt(Index2(1, 0), 42.0);
    GeoEASKit kit(first.get(), "Z2");
    ASSERT_TRUE(kit.loadSurface(file("r.out"), first.get(), second.get(), true));

    struct Expected {
        Index2 node;
        bool firstDefined;
        double firstValue;
        bool secondDefined;
        double secondValue;
    };
    // In the first column, -99, -999 and 3.4028235e38 are undefined. In the second column, "inf"
    // and "abc" are undefined, and -1e3 reads as -1000.
    for (const Expected& e : {Expected{Index2(0, 0), true, 1.5, true, 2.5}, Expected{Index2(2, 0), false, 0, true, 7},
                              Expected{Index2(0, 1), false, 0, false, 0}, Expected{Index2(1, 1), true, 4, false, 0},
                              Expected{Index2(2, 1), false, 0, true, -1000}}) {
        EXPECT_EQ(first->isNodeDefAt(e.node), e.firstDefined) << e.node.i << e.node.j;
        EXPECT_EQ(second->isNodeDefAt(e.node), e.secondDefined) << e.node.i << e.node.j;
        if (e.firstDefined) { EXPECT_EQ(first->getValueAt(e.node), e.firstValue); }
        if (e.secondDefined) { EXPECT_EQ(second->getValueAt(e.node), e.secondValue); }
    }
    // Node (1, 0) is left out by the first grid, so its record is skipped for both grids.
    EXPECT_TRUE(second->isNodeDefAt(Index2(1, 0)));  // not parsed: untouched
    EXPECT_EQ(second->getValueAt(Index2(1, 0)), 42.0);

    // One grid takes the first column of a two-column file.
    auto only = makeNodes();
    ASSERT_TRUE(kit.loadSurface(file("r.out"), only.get(), nullptr, true));
    EXPECT_EQ(only->getValueAt(Index2(0, 0)), 1.5);
    // Here the node is defined, so "junk" is parsed and the node becomes undefined.
    EXPECT_FALSE(only->isNodeDefAt(Index2(1, 0)));  // "junk" is no number
    EXPECT_EQ(sink.count("error"), 0);
}

TEST_F(GeoEASKitSurfaceReadTest, ShortFilesAndRecordsFail) {
    auto first = makeNodes(), second = makeNodes();
    GeoEASKit kit(first.get(), "Z2");
    // Fewer variables than grids: false without a message.
    writeText(file("one.out"), "result\n1\nEstimate\n1\n2\n3\n4\n5\n6\n");
    EXPECT_FALSE(kit.loadSurface(file("one.out"), first.get(), second.get(), true));
    EXPECT_EQ(sink.count("error"), 0);

    struct Case {
        std::string text;
        int line;
    };
    for (const Case& c :
         {Case{"result\n2\na\nb\n1 2\n3\n", 6}, Case{"result\n2\na\nb\n1 2\n3 4\n", 7}, Case{"result\nx\n", 2}}) {
        writeText(file("bad.out"), c.text);
        EXPECT_FALSE(kit.loadSurface(file("bad.out"), first.get(), second.get(), false));
        EXPECT_EQ(sink.count("error"), 0);
        EXPECT_FALSE(kit.loadSurface(file("bad.out"), first.get(), second.get(), true));
        ASSERT_FALSE(sink.texts("error").empty());
        EXPECT_EQ(sink.texts("error").back(), "Error in loading the file " + file("bad.out") + "(In line " +
                                                  std::to_string(c.line) + ") for zone Z2");
        sink.clear();
    }
    // A missing file is reported as an open failure for reading in zone Z2.
    EXPECT_FALSE(kit.loadSurface(file("absent.out"), first.get(), nullptr, true));
    EXPECT_EQ(sink.texts("error").back(), "Can not open file " + file("absent.out") + " for reading Z2");
}

}  // namespace
