/*
 * Tests FaciesStatus, which tracks target cells, body limits and inserted and rejected counts for
 * a body style, and writes progress, warnings and errors. initialize comes first: it sets the
 * targets from the style, the total cell count and the test-mode flag, counts well records of the
 * body codes as already inserted, and takes the flag that turns logging on. incNoBodies and
 * incNoBodiesEjected then update the counts the writers report. A parametrised suite runs every
 * listed writer with logging on and off and compares the lines a RecordingSink receives.
 */
#include "celloria/facies/FaciesStatus.h"
#include "tests/fixtures/CaseNames.h"

#include "celloria/facies/AdaptiveChannel.h"
#include "celloria/facies/FaciesBodyStyle.h"
#include "celloria/modelling/Cell3Info.h"
#include "host/grid3d/DefGrid3.h"
#include "host/shapes/Points3.h"
#include "host/util/Messages.h"
#include "host/util/RecordingSink.h"
#include "host/util/Str.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

// The value the getters return for a target or body limit that is not in use.
constexpr int kNoLimit = INT32_MAX;

// One record per code, placed along i in row 0 and layer 0; well index and centre keep their
// defaults.
Cell3InfoArray recordsOf(const std::vector<int>& codes) {
    Cell3InfoArray records;
    for (size_t n = 0; n < codes.size(); ++n) {
        Cell3Info r;
        r.setCell(Index3(static_cast<int>(n), 0, 0));
        r.setValue(codes[n]);
        records.push_back(r);
    }
    return records;
}

TEST(FaciesStatusTest, InitializeTargetsAndLimits) {
    auto style = FaciesBodyStyle::create();
    const Cell3InfoArray none;
    FaciesStatus s;
    s.initialize(style.get(), none, 1000, false, true);
    // The default style asks for a proportion of 0.2, so 1000 cells give a target of 200 cells and
    // no body limit.
    EXPECT_EQ(s.getTargetCells(), 200);
    EXPECT_EQ(s.getMaxBodies(), kNoLimit);
    EXPECT_DOUBLE_EQ(s.getTargetProportion(), 0.2);
    EXPECT_FALSE(s.isStop());

    // With a body limit the cell target is dropped and the style's count of 10 bodies applies.
    style->useMaxNoBodies(true);
    s.initialize(style.get(), none, 1000, false, true);
    EXPECT_EQ(s.getTargetCells(), kNoLimit);
    EXPECT_EQ(s.getMaxBodies(), 10);

    // Test mode, the third argument, caps the run at one body, so a single body of 3 cells stops
    // it.
    s.initialize(style.get(), none, 1000, true, true);
    EXPECT_EQ(s.getTargetCells(), kNoLimit);
    EXPECT_EQ(s.getMaxBodies(), 1);
    s.incNoBodies(3);
    EXPECT_TRUE(s.isStop());  // test mode: one body

    // With no cells the target proportion reads 0.
    s.initialize(style.get(), none, 0, false, true);
    EXPECT_EQ(s.getTargetProportion(), 0.0);
}

TEST(FaciesStatusTest, WellCellsCountTowardTheTarget) {
    auto style = FaciesBodyStyle::create();
    style->setFaciesCode(256 + 1);  // compared on the low byte
    FaciesStatus s;
    // 250 well cells of the body code already exceed the 200-cell target, so the run is stopped
    // before any body is added.
    s.initialize(style.get(), recordsOf(std::vector<int>(250, 1)), 1000, false, false);
    EXPECT_EQ(s.getCellsInserted(), 250);
    EXPECT_TRUE(s.isStop());

    // Levee codes count when the levee slot is in use, whatever the shape.
    std::vector<int> codes(100, 1);
    // 100 body and 150 levee records give 250 while the levee slot at index 1 is in use; switching
    // it off leaves 100, below the target.
    codes.insert(codes.end(), 150, 2);
    s.initialize(style.get(), recordsOf(codes), 1000, false, false);
    EXPECT_EQ(s.getCellsInserted(), 250);
    style->setFaciesUseAt(1, false);
    s.initialize(style.get(), recordsOf(codes), 1000, false, false);
    EXPECT_EQ(s.getCellsInserted(), 100);
    EXPECT_FALSE(s.isStop());
}

TEST(FaciesStatusTest, IncNoBodies) {
    auto style = FaciesBodyStyle::create();
    FaciesStatus s;
    int index = 4;
    // index stays 4 while bodies of no cells are ignored; a counted body moves the reported index
    // to 5.
    s.setIndexInBodyProperty(&index);
    s.initialize(style.get(), Cell3InfoArray(), 1000, false, false);
    // Bodies of zero or negative size are not counted at all.
    s.incNoBodies(0);
    s.incNoBodies(-3);
    EXPECT_EQ(s.getNoBodies(), 0);
    EXPECT_EQ(s.getCellsInserted(), 0);
    EXPECT_EQ(index, 4);
    s.incNoBodies(7);
    EXPECT_EQ(s.getNoBodies(), 1);
    EXPECT_EQ(s.getCellsInserted(), 7);
    EXPECT_EQ(s.getIndexInBodyProperty(), 5);
    s.incNoBodiesEjected();
    EXPECT_EQ(s.getNoRejected(), 1);
}

// withLog and withoutLog are the exact sink lines expected with logging on and off; shape and
// leveeSlot set up the style each writer reads.
struct WriterCase {
    std::string name;
    geoEnums::BodyShape shape;
    bool leveeSlot;
    std::function<void(FaciesStatus&, const FaciesBodyStyle&)> write;
    std::vector<std::string> withLog;
    std::vector<std::string> withoutLog;
};

using fixtures::PrintTo;

// Four body records (code 1) and two levee records (code 2); one of each lies in the unhonoured mask.
struct Wells {
    Cell3InfoArray records = recordsOf({1, 1, 1, 1, 2, 2});
    shared::Ptr<DefGrid3> mask = DefGrid3::create(Index3(6, 1, 1));
    Wells() {
        // Cells 0 and 4 are set in the mask and hold one body and one levee record, so the match
        // is 3 of 4 body cells (75%) and 1 of 2 levee cells (50%).
        for (int i = 0; i < 6; ++i) mask->setCellDefAt(Index3(i, 0, 0), i == 0 || i == 4);
    }
};

std::vector<WriterCase> writerCases() {
    // Static so the capture-less writer lambdas can still reach it when the tests run, after
    // writerCases has returned.
    static Wells wells;
    const std::string upscaledChannel = "messageLog: Channel: Well match: 75.00%  cells=3/4";
    const std::string status = "Well status:  Intervals left: 2  Channels inserted: 5";
    const std::string progress =
        "Channel: 75.00%  cells=3/4  Levee: 50.00%  cells=1/2  Intervals left: 2  "
        "#Channels: 5 (Splitting)";
    const std::string stratigraphy = "ERROR: Inconsistent stratigraphy specified by body property";
    const std::string modeling = "ERROR: Unable to generate adaptive channels. See message log for further details.";
    const std::string tolerance =
        " exceeds tolerance. Fix the input body property, increase the tolerance, or do "
        "not use input body property.";
    fluvial::AdaptiveChannel channel;
    channel.direction = 45.7;
    channel.amplitude = 800.2;
    channel.thicknessLayers = 3.9;
    // The float text is made with str::get rather than written out, so the expected line follows
    // that helper's output.
    const CString z = str::get(3.25f, 10, 0);
    // Across the cases, messageLog, warningLog and errorLog lines appear only with logging on,
    // while progressText lines and errors appear either way; each error is followed by a buffer
    // flush.
    return {
        {"UpscaledStatusWithLevee",
         geoEnums::BODY_CHANNEL,
         true,
         [](FaciesStatus& s, const FaciesBodyStyle& b) { s.writeUpscaledStatus(&b, wells.records, wells.mask.get()); },
         {"messageLog", upscaledChannel, "messageLog: Levee:: Well match: 50.00%  cells=1/2", "messageLog: " + status,
          "progressText: " + status},
         {"progressText: " + status}},
        {"UpscaledStatusWithoutLevee",
         geoEnums::BODY_CHANNEL,
         false,
         [](FaciesStatus& s, const FaciesBodyStyle& b) { s.writeUpscaledStatus(&b, wells.records, wells.mask.get()); },
         {"messageLog", "messageLog: Well match: 75.00%  cells=3/4", "messageLog: " + status,
          "progressText: " + status},
         {"progressText: " + status}},
        {"UpscaledStatusOfBodies",
         geoEnums::BODY_HALF_PIPE,
         true,
         [](FaciesStatus& s, const FaciesBodyStyle& b) { s.writeUpscaledStatus(&b, wells.records, nullptr); },
         {"messageLog", "messageLog: Well match: 0.00%  cells=0/4",
          "messageLog: Well status:  Intervals left: 2  Bodies inserted: 5",
          "progressText: Well status:  Intervals left: 2  Bodies inserted: 5"},
         {"progressText: Well status:  Intervals left: 2  Bodies inserted: 5"}},
        {"ProgressSplitting",
         geoEnums::BODY_CHANNEL,
         true,
         [](FaciesStatus& s, const FaciesBodyStyle& b) {
             // The split flag adds "(Splitting)" to the body count; the adaptive case below names
             // adaptive channels and, without the levee slot, has no levee part.
             s.progressUpscaledStatus(&b, wells.records, wells.mask.get(), true);
         },
         {"messageLog: " + progress, "progressText: " + progress},
         {"progressText: " + progress}},
        {"ProgressAdaptiveWithoutLevee",
         geoEnums::BODY_ADAPTIVE_CHANNEL,
         false,
         [](FaciesStatus& s, const FaciesBodyStyle& b) {
             s.progressUpscaledStatus(&b, wells.records, wells.mask.get(), false);
         },
         {"messageLog: 75.00%  cells=3/4  Intervals left: 2  #Adaptive channels: 5",
          "progressText: 75.00%  cells=3/4  Intervals left: 2  #Adaptive channels: 5"},
         {"progressText: 75.00%  cells=3/4  Intervals left: 2  #Adaptive channels: 5"}},
        {"InsertingOutside",
         geoEnums::BODY_HALF_PIPE,
         true,
         [](FaciesStatus& s, const FaciesBodyStyle&) { s.writeInsertingOutside(); },
         {"messageLog: Inserting objects outside wells"},
         {}},
        {"Warnings",
         geoEnums::BODY_CHANNEL,
         true,
         [](FaciesStatus& s, const FaciesBodyStyle&) {
             s.warnProportionsAfter();
             s.warnStratigraphy(3, 4);
             s.warnTolerance(6);
             s.warnLevels(7);
             s.warnMismatchedUpscaled(8);
             s.warnOutRange("width");
             s.messageChannelOutside();
         },
         {"warningLog: WARNING: Resulting facies proportions or number of bodies will be greater than specified, in "
          "order to honor data/geometry",
          "errorLog: WARNING: The stratigraphic relationships implied by the input body property and/or are "
          "inconsistent. First problem detected with codes 3 and 4",
          "warningLog: WARNING: The k-layer range of channel tops with input body code 6" + tolerance,
          "warningLog: WARNING: Misaligned tops: the k-layer range of channel tops with input body code 7" + tolerance,
          "warningLog: WARNING: There are 8 upscaled cells in the input body property with positive body codes but "
          "no matching channel facies in the facies upscaled cells. These cells will be ignored.",
          "warningLog: WARNING: Setting width for next channel outside distribution range to honor hard data.",
          "messageLog:  Last channel not in modeled volume."},
         {}},
        {"Errors",
         geoEnums::BODY_CHANNEL,
         true,
         [](FaciesStatus& s, const FaciesBodyStyle&) {
             s.errStratigraphy();
             s.errModeling();
         },
         {"error: " + stratigraphy, "flushErrorBuffer", "error: " + modeling, "flushErrorBuffer"},
         {"error: " + stratigraphy, "flushErrorBuffer", "error: " + modeling, "flushErrorBuffer"}},
        {"OneChannel",
         geoEnums::BODY_ADAPTIVE_CHANNEL,
         true,
         [channel](FaciesStatus& s, const FaciesBodyStyle&) {
             // Numbers in the line are cut to whole values: 45.7, 800.2, 3.9 and z 17.8 print as
             // 45, 800, 3 and 17. A body of kNoLimit leaves out the body field.
             s.writeOneChannel(channel, 4, 12, 300, Vertex3(1, 2, 17.8));
             s.writeOneChannel(channel, kNoLimit, 12, 300, Vertex3(1, 2, 17.8));
         },
         {"messageLog:  New channel:  level = 17, body = 4, dir(deg) =  45, amp(dist) =  800, thk(cells) =    3, "
          "ctl pts =   12, chan pts =  300",
          "messageLog:  New channel:  level = 17,  dir(deg) =  45, amp(dist) =  800, thk(cells) =    3, ctl pts =   "
          "12, chan pts =  300"},
         {}},
        {"ControlPoints",
         geoEnums::BODY_ADAPTIVE_CHANNEL,
         true,
         [](FaciesStatus& s, const FaciesBodyStyle&) {
             auto points = Points3::create();
             points->push_back(Vertex3(1.5, 2.5, 3.25));
             points->push_back(Vertex3(11.9, 12.1, 1.0));
             auto empty = Points3::create();
             // Raw points print x and y as whole numbers, so 11.9 shows as 11 and 12.1 as 12, with
             // z in the float format; an empty set prints only the title.
             s.writeRawControlPoints("Raw", points.get());
             s.writeRawControlPoints("None", empty.get());
             // The printed level is the fourth argument plus one, so 0 gives level 1 and 4 gives
             // level 5. With last argument 1, the first point is listed as a new top with
             // thickness 3 and body 7; with 0, no new top is listed.
             s.writeControlPoints(points.get(), {7, 8}, {3, -1}, 0, 1);
             s.writeControlPoints(points.get(), {7, 8}, {3, -1}, 4, 0);
         },
         {"messageLog: Raw\n  Points:\n#         X         Y         Z\n   0        1        2     " +
              std::string(z.str()) + "\n   1       11       12     " + str::get(1.0f, 10, 0).str() + "\n",
          "messageLog: None\n",
          "messageLog: \nLevel   1:   2 control pts.,   1 new tops\n  New tops:\n   I         J       thk(cells)  "
          "body\n     1        2           3            7",
          "messageLog: \nLevel   5:   2 control pts.,   0 new tops"},
         {}},
        {"BodyCodes",
         geoEnums::BODY_ADAPTIVE_CHANNEL,
         true,
         [](FaciesStatus& s, const FaciesBodyStyle&) {
             // Codes print in ascending order, with kNoLimit written as Undefined at the end; an
             // empty list gets its own line.
             s.writeAllBodyCodes({kNoLimit, 7, 3});
             s.writeAllBodyCodes({});
         },
         {"messageLog: Input body property values in upscaled cells: 3 7 Undefined",
          "messageLog: No input body codes used."},
         {}},
    };
}

class FaciesStatusWriters : public ::testing::TestWithParam<WriterCase> {};

TEST_P(FaciesStatusWriters, TextsAndChannels) {
    const WriterCase& c = GetParam();
    auto style = FaciesBodyStyle::create(c.shape);
    style->setFaciesUseAt(1, c.leveeSlot);
    for (bool log : {true, false}) {
        SCOPED_TRACE(log ? "log on" : "log off");
        FaciesStatus s;
        // Each run starts from a fresh status with 2 intervals left and 5 one-cell bodies, the
        // counts the expected texts quote.
        s.initialize(style.get(), Cell3InfoArray(), 1000, false, log);
        s.setIntervalsLeft(2);
        for (int n = 0; n < 5; ++n) s.incNoBodies(1);
        ms::RecordingSink sink;
        // The scoped sink takes every message until the end of the loop body, so each run's lines
        // are compared on their own.
        ms::ScopedSink scope(sink);
        c.write(s, *style);
        EXPECT_EQ(sink.lines(), log ? c.withLog : c.withoutLog);
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, FaciesStatusWriters, ::testing::ValuesIn(writerCases()),
                         [](const auto& info) { return info.param.name; });

TEST(FaciesStatusTest, EndLogAndProportionWarnings) {
    auto style = FaciesBodyStyle::create();
    FaciesStatus s;
    s.initialize(style.get(), Cell3InfoArray(), 1000, false, true);
    // 248 + 1 + 1 = 250 cells in 3 bodies out of 1000 give the 25.00 % in the end line, next to
    // the 20 % requested.
    for (int n = 0; n < 3; ++n) s.incNoBodies(n == 0 ? 250 - 2 : 1);
    for (int n = 0; n < 7; ++n) s.incNoBodiesEjected();
    ms::RecordingSink sink;
    ms::ScopedSink scope(sink);
    s.writeEndLog(style.get());
    const std::string end = "Total fraction: 25.00 % (20 %)  Bodies, Inserted: 3  Rejected: 7";
    EXPECT_EQ(sink.lines(), (std::vector<std::string>{"messageLog: " + end, "progressText: " + end}));

    sink.clear();
    // An estimate of 280 cells stays quiet, while 300 cells, 30% of 1000, warns once.
    s.warnProportionsBefore(1, 280);
    EXPECT_TRUE(sink.lines().empty());
    s.warnProportionsBefore(1, 300);
    ASSERT_EQ(sink.count("warningLog"), 1);
    EXPECT_EQ(sink.texts("warningLog")[0],
              "WARNING: Estimated channel facies proportion needed to honor data/geometry (30%)is significantly "
              "greater than facies proportion requested (20.00%). Resulting facies proportion may exceed proportion "
              "requested.");
    sink.clear();
    s.warnProportionsBefore(1000, 1);  // no body limit: no body warning
    EXPECT_TRUE(sink.lines().empty());

    // With the body limit of 10, the cell estimate no longer matters: 12 bodies stay quiet and 13
    // warn, and with logging off the same call writes nothing.
    style->useMaxNoBodies(true);
    s.initialize(style.get(), Cell3InfoArray(), 1000, false, true);
    s.warnProportionsBefore(12, 1000);  // t is 100 when the body count rules
    EXPECT_TRUE(sink.lines().empty());
    s.warnProportionsBefore(13, 0);
    EXPECT_EQ(sink.texts("warningLog"),
              std::vector<std::string>{"WARNING: Estimated number of channels needed to honor data/geometry (13)is "
                                       "significantly greater than number of objects requested (10). Resulting "
                                       "number of channels may exceed number of objects requested."});
    sink.clear();
    s.initialize(style.get(), Cell3InfoArray(), 1000, false, false);
    s.warnProportionsBefore(13, 0);
    EXPECT_TRUE(sink.lines().empty());

    // Without cells every percentage is 0.
    s.initialize(FaciesBodyStyle::create().get(), Cell3InfoArray(), 0, false, true);
    // The total is now 0 cells; the 5-cell body still counts as one, and the fraction prints as
    // 0.00 %, while the (20 %) comes from the style passed to writeEndLog.
    s.incNoBodies(5);
    s.writeEndLog(style.get());
    EXPECT_EQ(sink.texts("progressText")[0], "Total fraction: 0.00 % (20 %)  Bodies, Inserted: 1  Rejected: 0");
}

TEST(FaciesStatusTest, PercentagesOfLargeGridsDoNotOverflow) {
    // Regression: counts were multiplied by 100 in 32-bit integers, wrong above 21,474,836 cells.
    auto style = FaciesBodyStyle::create();
    FaciesStatus s;
    // 100,000,000 cells give a target of 20,000,000; 25,000,000 inserted prints as 25.00 %, and an
    // estimate of 30,000,000 warns at 30%.
    s.initialize(style.get(), Cell3InfoArray(), 100000000, false, true);
    EXPECT_EQ(s.getTargetCells(), 20000000);
    s.incNoBodies(25000000);
    ms::RecordingSink sink;
    ms::ScopedSink scope(sink);
    s.writeEndLog(style.get());
    EXPECT_EQ(sink.texts("progressText")[0], "Total fraction: 25.00 % (20 %)  Bodies, Inserted: 1  Rejected: 0");
    s.warnProportionsBefore(1, 30000000);
    ASSERT_EQ(sink.count("warningLog"), 1);
    EXPECT_NE(sink.texts("warningLog")[0].find("(30%)is"), std::string::npos);
    EXPECT_NE(sink.texts("warningLog")[0].find("(20.00%)."), std::string::npos);
}

}  // namespace
