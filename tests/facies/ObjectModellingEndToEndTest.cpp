// Object modelling of one zone through the modelling driver's entry, with wells upscaled from facies logs.
#include "celloria/facies/FaciesBodyStyle.h"
#include "celloria/modelling/DsObject.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/modelling/MainPropModAlg.h"
#include "celloria/properties/IntProperty.h"
#include "celloria/welldata/LogsInCells.h"
#include "celloria/welldata/ScaleUpLogAlg.h"
#include "celloria/welldata/ScaleUpLogStyle.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/simgrid/ISimDomain.h"
#include "host/util/RecordingSink.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/fixtures/WellFixtures.h"

#include "celloria/geostat/GeoEASKit.h"
#include "host/util/ApplicationFolder.h"
#include "tests/fixtures/WorkFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <map>
#include <string>
#include <vector>

namespace {

// 12 x 12 columns of 50 m; zone 1 in layers 0..1, zone 2 in layers 2..9 (2 m each).
const Index3 kObjectCells(12, 12, 10);
// Zone 2 spans layers 2..9 inclusive, eight layers. kObjectTop also splits the layers into zone
// tags 0 and 1 for the upscaling.
constexpr int kObjectTop = 2, kObjectBase = 9;
// Bodies get code 1 and the constant background gets shale 0. Code 9 is written into zone 1 before
// the run, so the tests can check that modelling zone 2 leaves zone 1 alone.
constexpr int kObjectBody = 1, kObjectShale = 0, kObjectUpper = 9;

// Every cell of the grid counts as active. The upscaling receives it as its domain.
class ObjectRunDomain : public Qmk::Trov::SimGrid::ISimDomain {
public:
    Index3 getCellCounts() const override { return kObjectCells; }
    bool isCellActive(int) const override { return true; }
};

// A vertical well and the layers of zone 2 in which its log shows the body code, then an optional second code
// below it (shale elsewhere).
struct ObjectRunWell {
    Index2 column;
    // An absolute layer index, compared against the zone 2 layers 2..9. For example, 4 with the
    // default bodyLayers of 4 marks layers 4..7.
    int bodyTop;  // -1: none
    int bodyLayers = 4;
    // The code of the belowLayers layers directly under the body. The defaults of 0 and 0 give no
    // such interval.
    int belowCode = 0;
    int belowLayers = 0;
};

// The default wells: (3,3) shows the body in layers 4..7, (8,8) in layers 3..6, and (3,9) is shale
// throughout zone 2.
const std::vector<ObjectRunWell> kObjectWells = {{Index2(3, 3), 4}, {Index2(8, 8), 3}, {Index2(3, 9), -1}};

struct ObjectEndToEnd {
    std::vector<ObjectRunWell> wells;
    // The zone sizes {2, 8} add up to the 10 layers of kObjectCells. Cells are 50 x 50 x 2 m.
    shared::Ptr<PillarGrid2> grid = fixtures::makeZonedGrid(kObjectCells, Vertex3(50.0, 50.0, 2.0), {2, 8});
    ObjectRunDomain domain;
    shared::Ptr<ScaleUpLogStyle> upscaling = ScaleUpLogStyle::create();
    std::vector<shared::Ptr<WellTrace3>> traces;
    std::vector<shared::Ptr<WellLog>> logs;
    // Filled by upscaleWells and handed to the driver. conditioning gets the same values spread
    // into cells.
    shared::Ptr<LogsInCells> wellData = LogsInCells::create();
    shared::Ptr<IntProperty> conditioning = IntProperty::createByCellSize(kObjectCells);
    shared::Ptr<IntProperty> output = IntProperty::createByCellSize(kObjectCells);
    // Receives body numbers, because the constructor calls useBody(true) and sets this property on
    // the object record.
    shared::Ptr<IntProperty> bodies = IntProperty::createByCellSize(kObjectCells);
    shared::Ptr<Interpolate3Style> settings = Interpolate3Style::create();
    shared::Ptr<FaciesBodyStyle> style = FaciesBodyStyle::create(geoEnums::BODY_BOX);
    shared::Ptr<MainPropModAlg> driver = MainPropModAlg::create();
    ms::RecordingSink sink;
    // Declared after sink, so the sink exists before the scope installs it. Messages stay recorded
    // for the whole lifetime of the fixture.
    ms::ScopedSink scope{sink};

    // One sample per layer centre (md is depth), the codes of the layers of zone 2.
    void upscaleWells() {
        // The log holds integer codes, so it is treated as discrete and the most frequent code
        // wins in each cell.
        upscaling->setTreatLogAs(ScaleUpLogStyle::TREAT_AS_DISCRETE);
        upscaling->setAverageMethod(mathEnums::AVERAGE_MOST_OF);
        upscaling->setScaleUpMethod(ScaleUpLogStyle::SCALEUP_SIMPLE);
        KidTagVector zones;
        // One tag per layer: 0 for the layers of zone 1 above kObjectTop, 1 for zone 2.
        for (int k = 0; k < kObjectCells.k; ++k) zones.push_back(KidTag(k < kObjectTop ? 0 : 1));
        ScaleUpLogAlg alg(grid.get(), domain, upscaling.get(), zones);
        for (size_t w = 0; w < wells.size(); ++w) {
            const ObjectRunWell& well = wells[w];
            // Only x and y of the layer 0 centre are used. They place the vertical trace over the
            // column.
            const Vertex3 top = grid->getCellCenter(Index3(well.column.i, well.column.j, 0));
            std::vector<std::pair<double, float>> samples;
            for (int k = kObjectTop; k <= kObjectBase; ++k) {
                // Depth is positive downwards, so the cell centre's z is negated.
                const double depth = -grid->getCellCenter(Index3(well.column.i, well.column.j, k)).z;
                // This is the first layer under the body. For example, in
                // ChannelsCrossTheWellIntervals the well (8,8) has bodyTop 3 and bodyLayers 2.
                // That gives body in layers 3..4, levee at layer 5 (belowLayers 1) and shale
                // elsewhere. Both flags are false when bodyTop is -1.
                const int below = well.bodyTop + well.bodyLayers;
                const bool inBody = well.bodyTop >= 0 && k >= well.bodyTop && k < below;
                const bool inBelow = well.bodyTop >= 0 && k >= below && k < below + well.belowLayers;
                const float code = float(inBody ? kObjectBody : inBelow ? well.belowCode : kObjectShale);
                // Two samples lie 0.5 m either side of each 2 m cell's centre. Both fall inside
                // the cell and carry its code, so the most-of average returns that code.
                samples.emplace_back(depth - 0.5, code);
                samples.emplace_back(depth + 0.5, code);
            }
            // The trace runs from 10 m above the top layer centre to 40 m below it. That covers
            // the whole 20 m column. The measured depth starts at -zTop, so md equals depth.
            const double zTop = top.z + 10.0, zBase = top.z - 40.0;
            traces.push_back(fixtures::makeTrace({Vertex3(top.x, top.y, zTop), Vertex3(top.x, top.y, zBase)}, -zTop));
            logs.push_back(fixtures::makeLog(samples));
            // Tags start at 1, giving each well its own pair of UniqueTags.
            const int tag = int(w) + 1;
            ASSERT_TRUE(alg.addLog(traces.back().get(), wellEnums::DEPTH_Z, logs.back().get(), nullptr,
                                   UniqueTag(100, tag), UniqueTag(200, tag)));
        }
        // Distributes every added log into the cells it crosses and collects the records in
        // wellData.
        ASSERT_TRUE(alg.executeByLogs(wellEnums::DEPTH_Z, wellData.get(), nullptr));
        for (int w = 0; w < wellData->getSize(); ++w)
            for (int n = 0; n < wellData->getAt(w)->getSize(); ++n) {
                const LogInCell& record = wellData->getAt(w)->getAt(n);
                // Each upscaled record's value is copied into its cell of conditioning. That
                // property is the old property the driver and the well checks compare against.
                conditioning->setFloatAt(record.getCell(), record.getPropValue());
            }
    }

    // The default uses the three wells of kObjectWells. Upscaling runs before the driver setup, so
    // conditioning and wellData are ready when they are handed over.
    explicit ObjectEndToEnd(std::vector<ObjectRunWell> runWells = kObjectWells) : wells(std::move(runWells)) {
        upscaleWells();
        // Zone 1 cells are set to 9 before the run, so any write there by the run shows up.
        for (int n = 0; n < output->getNoCells(); ++n)
            if (output->getCellFromCellIndex(n).k < kObjectTop) output->setIntAt(n, kObjectUpper);
        driver->setPillarGrid(grid.get(), nullptr);
        driver->setNewProperty(output.get());
        driver->setOldProperty(conditioning.get());
        driver->setLogsInCells(wellData.get());
        // Restricts the run to layers 2..9.
        driver->setZone(kObjectTop, kObjectBase, false);
        driver->setZoneName("Z2");
        driver->setExtZoneName("Z2");

        // Method 14 is the one the registry maps to FaciesObjectAlg (see
        // MethodFourteenIsObjectModelling).
        settings->setMethod(geoEnums::GlobalInterpType(14));
        settings->doCalculate(true);
        settings->makeLog(true);
        // A fixed seed keeps the insertion, and so the counts checked below, reproducible.
        settings->getSeed().getSeed().set(31);
        DsObject& record = settings->getObject();
        record.setBgType(mathEnums::INPUT_CONSTANT);
        record.setBgConstant(kObjectShale);
        record.useBody(true);
        record.setBodyProperty(bodies.get());
        style->setFaciesCode(kObjectBody);
        style->setBodyProfile(geoEnums::PROFILE_FLAT);
        style->getFraction().set(20.0);
        // Thickness 8 m is four layers and width 150 m is three columns. That makes a body of
        // about 3 x 3 x 4 cells, the size behind the upper fraction bound in the first test.
        style->getThickness().set(mathEnums::DIST_CONSTANT, 8, 8, 8);
        style->getWidth().set(mathEnums::DIST_CONSTANT, 150, 150, 150);
        style->getWidthRelation().set(mathEnums::DIST_CONSTANT, 1, 1, 1);
        style->getDirection().set(mathEnums::DIST_CONSTANT, 0, 0, 0);
        // The list holds a raw pointer. The style stays alive through the shared pointer member
        // style.
        settings->getBodyStyles().push_back(style.get());
    }
    // Counts cells of the code in zone 2 only (k >= kObjectTop).
    int zoneCount(int code) const {
        int n = 0;
        for (int c = 0; c < output->getNoCells(); ++c)
            n += output->getCellFromCellIndex(c).k >= kObjectTop && output->getIntAt(c) == code;
        return n;
    }
};

TEST(ObjectModellingEndToEnd, BoxBodiesHonourTheWellsAndReachTheFraction) {
    ObjectEndToEnd run;
    ASSERT_TRUE(run.driver->mainExecute(run.settings.get(), true));
    EXPECT_EQ(run.sink.count("error"), 0);
    EXPECT_TRUE(run.sink.isBalanced());
    for (const ObjectRunWell& well : kObjectWells)
        for (int k = kObjectTop; k <= kObjectBase; ++k) {
            const Index3 cell(well.column.i, well.column.j, k);
            // Every zone 2 cell of a well keeps its upscaled code. The layer is streamed into the
            // failure message.
            ASSERT_EQ(run.output->getIntAt(cell), run.conditioning->getIntAt(cell)) << k;
            // A well cell of the body code must be covered by a numbered body, not merely coded 1.
            if (run.conditioning->getIntAt(cell) == kObjectBody) { EXPECT_GE(run.bodies->getIntAt(cell), 1) << k; }
        }
    // 12 * 12 * 8 = 1152 cells in zone 2.
    const int zoneCells = kObjectCells.i * kObjectCells.j * (kObjectBase - kObjectTop + 1);
    const int bodyCells = run.zoneCount(kObjectBody);
    // bodyCells * 5 >= 1152 needs at least 231 body cells, which is 20 % rounded up.
    EXPECT_GE(bodyCells * 5, zoneCells);                    // at least 20 %
    // (1152 + 4) / 5 = 231, plus one body of 3 * 3 * 4 = 36 cells gives a limit of 267. The
    // insertion stops within one body of the target.
    EXPECT_LT(bodyCells, (zoneCells + 4) / 5 + 3 * 3 * 4);  // by less than one body more
    // Zone 2 holds only body and shale codes, with no undefined cells left.
    EXPECT_EQ(bodyCells + run.zoneCount(kObjectShale), zoneCells);
    for (int c = 0; c < run.output->getNoCells(); ++c)
        if (run.output->getCellFromCellIndex(c).k < kObjectTop) { ASSERT_EQ(run.output->getIntAt(c), kObjectUpper); }
    bool matched = false;
    // Some message log line must report that all well cells were matched.
    for (const std::string& line : run.sink.texts("messageLog"))
        matched = matched || line.find("Well match: 100.00%") != std::string::npos;
    EXPECT_TRUE(matched);
}

TEST(ObjectModellingEndToEnd, AdaptiveChannelsHonourTheWells) {
    WorkFolder temp;
    // The application folder, the GeoEASKit temp dir and the working directory are global. They
    // are set here and reset after the block, so later tests see them as before.
    sys::setApplicationFolder(CString(BUILD_DIR));
    GeoEASKit::setTempDir(CString(temp.path().string()));
    const std::filesystem::path original = std::filesystem::current_path();
    // Kept outside the block so the result is checked only after the fixture is destroyed and the
    // globals are reset.
    bool ran = false;
    {
        ObjectEndToEnd run;
        // Only the shape and its channel parameters change. All other settings are those of the
        // box run.
        run.style->setBodyShape(geoEnums::BODY_ADAPTIVE_CHANNEL);
        run.style->getAmplitude().set(mathEnums::DIST_CONSTANT, 150, 150, 150);
        run.style->getWaveLength().set(mathEnums::DIST_CONSTANT, 600, 600, 600);
        run.style->getSinuosity().set(mathEnums::DIST_CONSTANT, 0.5, 0.5, 0.5);
        ran = run.driver->mainExecute(run.settings.get(), true);
        // On failure, every recorded line is printed.
        EXPECT_EQ(run.sink.count("error"), 0) << ::testing::PrintToString(run.sink.lines());
        for (const ObjectRunWell& well : kObjectWells)
            for (int k = kObjectTop; k <= kObjectBase; ++k) {
                const Index3 cell(well.column.i, well.column.j, k);
                ASSERT_EQ(run.output->getIntAt(cell), run.conditioning->getIntAt(cell)) << k;
            }
        const int zoneCells = kObjectCells.i * kObjectCells.j * (kObjectBase - kObjectTop + 1);
        const int bodyCells = run.zoneCount(kObjectBody);
        EXPECT_GT(bodyCells, 0);
        // The style's levee slot is in use: levee cells carry its code.
        ASSERT_TRUE(run.style->getFaciesUseAt(1));
        // Body, levee and shale together fill zone 2. The levee code is read from the style,
        // because this test never sets it.
        EXPECT_EQ(bodyCells + run.zoneCount(run.style->getFaciesCodeAt(1)) + run.zoneCount(kObjectShale), zoneCells);
        bool matched = false;
        for (const std::string& line : run.sink.texts("messageLog"))
            matched = matched || line.find("Well match: 100.00%") != std::string::npos;
        EXPECT_TRUE(matched) << ::testing::PrintToString(run.sink.texts("messageLog"));
    }
    std::filesystem::current_path(original);
    GeoEASKit::setTempDir(CString());
    sys::setApplicationFolder(CString());
    // Checked after the cleanup, so a failed run still restores the globals.
    EXPECT_TRUE(ran);
}

// Channels with levees (code 2) through wells whose channel cells lie over levee cells, three and two channel
// layers deep: well cells keep their codes, every channel well cell is crossed by an inserted channel, and channel
// and levee cells reach the fraction.
TEST(ObjectModellingEndToEnd, ChannelsCrossTheWellIntervals) {
    constexpr int kObjectLevee = 2;
    // (3,3) has channel layers 4..6 over a levee at 7. (8,8) has channel layers 3..4 over a levee
    // at 5. (3,9) stays shale.
    ObjectEndToEnd run(
        {{Index2(3, 3), 4, 3, kObjectLevee, 1}, {Index2(8, 8), 3, 2, kObjectLevee, 1}, {Index2(3, 9), -1}});
    run.style->setBodyShape(geoEnums::BODY_CHANNEL);
    // Slot 1 of the style carries the levee code 2. The well intervals below the channel use that
    // same code.
    run.style->setFaciesUseAt(1, true);
    run.style->setFaciesCodeAt(1, kObjectLevee);
    // Channels run along a constant direction of 90.
    run.style->getDirection().set(mathEnums::DIST_CONSTANT, 90, 90, 90);
    run.style->getAmplitude().set(mathEnums::DIST_CONSTANT, 100, 100, 100);
    run.style->getWaveLength().set(mathEnums::DIST_CONSTANT, 1000, 1000, 1000);
    ASSERT_TRUE(run.driver->mainExecute(run.settings.get(), true));
    EXPECT_EQ(run.sink.count("error"), 0);
    EXPECT_TRUE(run.sink.isBalanced());
    // Uses run.wells, the custom wells of this test, not kObjectWells.
    for (const ObjectRunWell& well : run.wells)
        for (int k = kObjectTop; k <= kObjectBase; ++k) {
            const Index3 cell(well.column.i, well.column.j, k);
            ASSERT_EQ(run.output->getIntAt(cell), run.conditioning->getIntAt(cell)) << k;
            if (run.conditioning->getIntAt(cell) == kObjectBody) {
                EXPECT_GE(run.bodies->getIntAt(cell), 1) << well.column.i << "," << well.column.j << "," << k;
            }
        }
    const int zoneCells = kObjectCells.i * kObjectCells.j * (kObjectBase - kObjectTop + 1);
    // Channel and levee cells together count towards the 20 % fraction.
    const int channelCells = run.zoneCount(kObjectBody) + run.zoneCount(kObjectLevee);
    EXPECT_EQ(channelCells + run.zoneCount(kObjectShale), zoneCells);
    EXPECT_GT(run.zoneCount(kObjectLevee), 0);
    EXPECT_GE(channelCells * 5, zoneCells);
    bool matched = false, ended = false;
    for (const std::string& line : run.sink.texts("messageLog")) {
        // The well match line here carries a "Channel: " prefix. The end of the run is recognised
        // by its "Total fraction:" line.
        matched = matched || line.find("Channel: Well match: 100.00%") != std::string::npos;
        ended = ended || line.find("Total fraction:") != std::string::npos;
    }
    EXPECT_TRUE(matched) << ::testing::PrintToString(run.sink.texts("messageLog"));
    EXPECT_TRUE(ended);
}

}  // namespace
