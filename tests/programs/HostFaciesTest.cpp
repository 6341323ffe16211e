// The command-line host on a copy of the demo project: facies simulated from per-facies records keep the
// proportions of the upscaled data (or the ones the project gives); a cancel request, from Ctrl-C or from the
// host's progress calls, stops a run with a message and leaves earlier outputs alone; the output folder is
// replaced whole, and never when it holds files that a run does not write.
#include "celloria/modelling/BasePropModAlg.h"
#include "host/pillargrid/CornerPointFile.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/geostat/GeostatEngine.h"
#include "host/math/Undef.h"
#include "host/util/ApplicationFolder.h"
#include "host/util/RecordingSink.h"
#include "programs/celloria-host/HostInput.h"
#include "programs/celloria-host/HostWorkflow.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/fixtures/WorkFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr double kDemoTolerancePoints = 5.0;  // facies shares of the result against the data, in percent

void writeDemoFile(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

// The demo's inputs copied into a work folder (its project file optionally edited); outputs go to
// <folder>/output.
struct DemoProjectCopy {
    WorkFolder folder;
    DemoProjectCopy() {
        const fs::path demo = CELLORIA_DEMO_DIR;
        fs::copy(demo / "grid.grdecl", folder.path() / "grid.grdecl");
        fs::copy(demo / "project.json", folder.path() / "project.json");
        fs::copy(demo / "wells", folder.path() / "wells", fs::copy_options::recursive);
    }
    std::string projectText() const { return readWholeFile(folder.path() / "project.json"); }
    void setProjectText(const std::string& text) const { writeDemoFile(folder.path() / "project.json", text); }
    fs::path output() const { return folder.path() / "output"; }
    hostrun::RunOptions options() const {
        hostrun::RunOptions o;
        o.project = folder.path();
        return o;
    }
    // An output folder as an earlier run left it.
    void writeEarlierOutput() const {
        fs::create_directories(output());
        for (const char* name : {hostrun::kResultsFile, hostrun::kReportFile, hostrun::kArchiveFile})
            writeDemoFile(output() / name, std::string("earlier ") + name);
    }
    void expectEarlierOutput() const {
        for (const char* name : {hostrun::kResultsFile, hostrun::kReportFile, hostrun::kArchiveFile})
            EXPECT_EQ(readWholeFile(output() / name), std::string("earlier ") + name) << name;
        expectNoStagingLeft();
    }
    void expectNoStagingLeft() const {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder.path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_EQ(name.find("output."), std::string::npos) << name;
        }
    }
};

// Runs the host program; its exit code and everything it printed.
struct DemoProgramRun {
    int exitCode = -1;
    std::string printed;
};

// Starts the program with SIGINT blocked and sends it SIGINT at once, when asked: the signal waits until
// the program takes it, so the cancel request is there from the start, whatever the timing.
DemoProgramRun runDemoProgram(const std::vector<std::string>& args, bool interrupt, const WorkFolder& logs) {
    const std::string logFile = logs.file("host-log.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t mask;
    sigemptyset(&mask);
    if (interrupt) sigaddset(&mask, SIGINT);
    posix_spawnattr_setsigmask(&attributes, &mask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    std::vector<std::string> argv{CELLORIA_HOST_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    pid_t pid = 0;
    DemoProgramRun run;
    const int failed = posix_spawn(&pid, CELLORIA_HOST_EXE, &actions, &attributes, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed) return run;
    if (interrupt) kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.printed = readWholeFile(logFile);
    return run;
}

// The share of each code among the defined cells of a property over a zone's layers, in percent.
std::map<int, double> demoCodeShares(const hostrun::ArchiveItem& item, int cellsPerLayer,
                                     const hostinput::ZoneSpec& zone) {
    std::map<int, int> counts;
    int total = 0;
    for (int k = zone.firstLayer; k <= zone.lastLayer; ++k)
        for (int c = k * cellsPerLayer; c < (k + 1) * cellsPerLayer; ++c) {
            int32_t code;
            std::memcpy(&code, &item.bits.at(size_t(c)), 4);
            if (code == UNDEF_INT) continue;
            ++counts[code];
            ++total;
        }
    std::map<int, double> shares;
    for (const auto& [code, count] : counts) shares[code] = 100.0 * count / total;
    return shares;
}

const hostrun::ArchiveItem* demoItem(const std::vector<hostrun::ArchiveItem>& items, const std::string& label) {
    for (const hostrun::ArchiveItem& item : items)
        if (item.label == label) return &item;
    return nullptr;
}

// The application folder for one test: the build's folder (the stand-alone programs are in its GsLib), or a
// folder with the marker of the in-process engines.
struct DemoAppFolder {
    explicit DemoAppFolder(bool inProcess) {
        if (inProcess) writeDemoFile(marked.path() / "use_geostat_dll.lock", "");
        const fs::path app = inProcess ? marked.path() : fs::path(CELLORIA_GSLIB_DIR).parent_path();
        sys::setApplicationFolder(CString(app.string().c_str()));
        BasePropModAlg::resetGeostatDllAnswerForTesting();
    }
    ~DemoAppFolder() {
        sys::setApplicationFolder(CString());
        BasePropModAlg::resetGeostatDllAnswerForTesting();
    }
    WorkFolder marked;
};

// ---- facies proportions ----

// The zones of a project text and the cells per layer of the demo grid.
struct DemoLayout {
    std::vector<hostinput::ZoneSpec> zones;
    int cellsPerLayer = 0;
};
DemoLayout demoLayoutOf(const DemoProjectCopy& demo) {
    DemoLayout layout;
    hostinput::ProjectSpec project;
    std::string error;
    EXPECT_TRUE(hostinput::parseProject(demo.projectText(), "project.json", project, error)) << error;
    layout.zones = project.zones;
    shared::Ptr<PillarGrid2> grid;
    std::vector<CornerPointKeyword> keywords;
    CornerPointFile::Layout fileLayout;
    EXPECT_TRUE(CornerPointFile::read(CString((demo.folder.path() / "grid.grdecl").string().c_str()), grid, &keywords,
                                      &fileLayout));
    if (grid) layout.cellsPerLayer = grid->getCell3Size().i * grid->getCell3Size().j;
    return layout;
}

TEST(CelloriaHostDemo, FaciesOfEachZoneKeepTheProportionsOfTheUpscaledData) {
    DemoProjectCopy demo;
    ASSERT_NE(demo.projectText().find(R"("Lower": { "method": 10,)"), std::string::npos)
        << "the demo models facies by indicator simulation";
    const DemoProgramRun run = runDemoProgram({demo.folder.path().string()}, false, demo.folder);
    ASSERT_EQ(run.exitCode, 0) << run.printed;
    EXPECT_EQ(run.printed.find("error"), std::string::npos) << run.printed;
    std::vector<hostrun::ArchiveItem> items;
    ASSERT_TRUE(hostrun::readArchive(demo.output() / hostrun::kArchiveFile, items));
    const hostrun::ArchiveItem* upscaled = demoItem(items, "property FaciesWells");
    const hostrun::ArchiveItem* result = demoItem(items, "property Facies");
    ASSERT_TRUE(upscaled && result);

    const DemoLayout layout = demoLayoutOf(demo);
    for (const hostinput::ZoneSpec& zone : layout.zones) {
        SCOPED_TRACE(zone.name);
        const std::map<int, double> expected = demoCodeShares(*upscaled, layout.cellsPerLayer, zone);
        const std::map<int, double> shares = demoCodeShares(*result, layout.cellsPerLayer, zone);
        ASSERT_EQ(shares.size(), expected.size());
        for (const auto& [code, share] : expected) {
            ASSERT_TRUE(shares.count(code)) << code;
            EXPECT_NEAR(shares.at(code), share, kDemoTolerancePoints) << "facies " << code;
        }
    }
    for (size_t cell = 0; cell < upscaled->bits.size(); ++cell)
        if (upscaled->bits[cell] != uint32_t(UNDEF_INT)) {
            ASSERT_EQ(result->bits[cell], upscaled->bits[cell]) << "well cell " << cell;
        }
    const std::string report = readWholeFile(demo.output() / hostrun::kReportFile);
    EXPECT_NE(report.find("Facies, Lower: 149 of 149 well cells hold their upscaled value; 0 cells without volume "
                          "hold a value; facies proportions, upscaled / result: 0: 60.4% / "),
              std::string::npos)
        << report;
}

// What the indicator simulation of zone Lower receives, from the records the host builds.
struct DemoRecordCase {
    const char* name;
    const char* lowerRecords;  // facies records of zone Lower in the project file
    std::vector<int> categories;
    std::vector<float> pdf;   // empty: the upscaled cells' shares of the zone
    double facies1Range = 0;  // major range of facies 1's variogram
};

void PrintTo(const DemoRecordCase& c, std::ostream* out) { *out << c.name; }

const DemoRecordCase kDemoRecordCases[] = {
    {"upscaled shares and the zone variogram", "", {0, 1}, {}, 1200.0},
    {"proportions and a variogram of the project",
     R"("facies": { "0": { "proportion": 75 }, "1": { "proportion": 25, "variogram": { "range": [600, 400, 4] } } }, )",
     {0, 1},
     {0.75f, 0.25f},
     600.0},
    // A given proportion is kept; the others are scaled to fill the rest (60.4 : 39.6 of the data).
    {"one given proportion", R"("facies": { "1": { "proportion": 30 } }, )", {0, 1}, {0.70f, 0.30f}, 1200.0},
    {"a facies the wells do not hold",
     R"("facies": { "3": { "proportion": 10 } }, )",
     {0, 1, 3},
     {0.9f * 90 / 149, 0.9f * 59 / 149, 0.10f},
     1200.0},
};

class CelloriaHostDemoRecords : public testing::TestWithParam<DemoRecordCase> {};

TEST_P(CelloriaHostDemoRecords, ReachTheIndicatorSimulation) {
    const DemoRecordCase& c = GetParam();
    DemoProjectCopy demo;
    std::string text = demo.projectText();
    const std::string key = R"("Lower": { "method": 10, )";
    const size_t lower = text.find(key);
    ASSERT_NE(lower, std::string::npos);
    text.insert(lower + key.size(), c.lowerRecords);
    // Only the facies model: the simulation of Lower is then the last engine call.
    text.erase(text.find(R"(,
    { "output": "Porosity")"),
               text.rfind("]") - text.find(R"(,
    { "output": "Porosity")") -
                   1);
    demo.setProjectText(text);
    const DemoAppFolder inProcess(true);
    Qmk::Geostat::engineHooks::clear();
    ms::RecordingSink sink;
    bool ok = false;
    {
        ms::ScopedSink scoped(sink);
        ok = hostrun::runProject(demo.options(), nullptr);
    }
    ASSERT_TRUE(ok) << ::testing::PrintToString(sink.texts("error"));
    const Qmk::Geostat::engineHooks::CallRecord call = Qmk::Geostat::engineHooks::lastCall();
    Qmk::Geostat::engineHooks::clear();
    ASSERT_EQ(call.entry, "sisim");
    EXPECT_EQ(call.params.categories, c.categories);
    std::vector<float> pdf = c.pdf;
    if (pdf.empty()) pdf = {90.0f / 149, 59.0f / 149};  // the demo's upscaled cells of Lower
    ASSERT_EQ(call.params.globalPdf.size(), pdf.size());
    for (size_t n = 0; n < pdf.size(); ++n) EXPECT_NEAR(call.params.globalPdf[n], pdf[n], 1e-5) << n;
    ASSERT_EQ(call.params.variograms.size(), c.categories.size());
    EXPECT_EQ(call.params.variograms[0].a_hmax[0], 1200.0);
    EXPECT_EQ(call.params.variograms[1].a_hmax[0], c.facies1Range);
}

INSTANTIATE_TEST_SUITE_P(Table, CelloriaHostDemoRecords, testing::ValuesIn(kDemoRecordCases),
                         [](const testing::TestParamInfo<DemoRecordCase>& info) {
                             return fixtures::caseName(info.param.name);
                         });

// ---- cancel ----

TEST(CelloriaHostDemo, CtrlCStopsTheRunWithAMessageAndKeepsEarlierOutputs) {
    DemoProjectCopy demo;
    demo.writeEarlierOutput();
    const DemoProgramRun run = runDemoProgram({demo.folder.path().string()}, true, demo.folder);
    EXPECT_EQ(run.exitCode, 1) << run.printed;
    EXPECT_NE(run.printed.find("error: reading the project: cancelled"), std::string::npos) << run.printed;
    EXPECT_NE(run.printed.find("failed: no output written"), std::string::npos) << run.printed;
    demo.expectEarlierOutput();
}

TEST(CelloriaHostDemo, ACancelAtAnyStepStopsTheRunAndKeepsEarlierOutputs) {
    // In process: waiting for a stand-alone program reports progress by the clock, so the count of reports
    // would vary from run to run.
    const DemoAppFolder programs(true);
    DemoProjectCopy demo;
    demo.writeEarlierOutput();
    int reports = 0;
    {
        // A run that goes through, to count its progress reports; its output is put back afterwards.
        ms::RecordingSink sink;
        ms::ScopedSink scoped(sink);
        ASSERT_TRUE(hostrun::runProject(demo.options(), nullptr)) << ::testing::PrintToString(sink.texts("error"));
        for (const std::string& kind : sink.kinds()) reports += kind.rfind("progress", 0) == 0 ? 1 : 0;
    }
    ASSERT_GT(reports, 8);
    for (int after : {1, reports / 4, reports / 2, reports - 2}) {
        SCOPED_TRACE(after);
        demo.writeEarlierOutput();
        ms::RecordingSink sink;
        sink.cancelAfter(after);
        {
            ms::ScopedSink scoped(sink);
            EXPECT_FALSE(hostrun::runProject(demo.options(), nullptr));
        }
        const std::vector<std::string> errors = sink.texts("error");
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors.back().find(": cancelled"), std::string::npos) << ::testing::PrintToString(errors);
        // A cancel is no failure of the engines (and no program runs in process).
        for (const std::string& error : errors) EXPECT_EQ(error.find("Error in running"), std::string::npos) << error;
        demo.expectEarlierOutput();
    }
}

// ---- replacing the output folder ----

TEST(CelloriaHostDemo, OutputFolderIsReplacedWholeAndOnlyWhenItHoldsNothingElse) {
    const DemoAppFolder programs(false);
    DemoProjectCopy demo;
    demo.writeEarlierOutput();
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    ASSERT_TRUE(hostrun::runProject(demo.options(), nullptr)) << ::testing::PrintToString(sink.texts("error"));
    // The engines' run folders are removed: no line points at one.
    for (const std::string& line : sink.texts("messageLog"))
        EXPECT_EQ(line.find("The files of the run"), std::string::npos) << line;
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(demo.output()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"project.arc", "report.txt", "results.grdecl"}));
    EXPECT_EQ(readWholeFile(demo.output() / hostrun::kReportFile).rfind("Grid: 60 x 40 x 30 cells", 0), 0u);
    demo.expectNoStagingLeft();

    // A file the run does not write: the folder is refused as it is, with a message naming the file.
    demo.writeEarlierOutput();
    writeDemoFile(demo.output() / "notes.txt", "mine");
    EXPECT_FALSE(hostrun::runProject(demo.options(), nullptr));
    ASSERT_FALSE(sink.texts("error").empty());
    EXPECT_NE(sink.texts("error").back().find("holds notes.txt, which a run does not write"), std::string::npos)
        << sink.texts("error").back();
    EXPECT_EQ(readWholeFile(demo.output() / "notes.txt"), "mine");
    demo.expectEarlierOutput();
}

}  // namespace

namespace {

// ---- output limits ----

// Regression: on the data-analysis route (method 8 with the normal_score transformation) the facies' minimum and
// maximum were ignored; the limits hold for every modelled cell there as on the other routes, the well cells
// keeping their upscaled values.
TEST(CelloriaHostDemo, RegressionLimitsHoldOnTheNormalScoreRoute) {
    const DemoAppFolder inProcess(true);
    DemoProjectCopy demo;
    std::string text = demo.projectText();
    const std::string sand = R"("1": { "method": 6, "minimum": 0.12, "maximum": 0.34, "seed": 2102,)";
    ASSERT_NE(text.find(sand), std::string::npos);
    text.replace(text.find(sand), sand.size(),
                 R"("1": { "method": 8, "transformations": ["normal_score"], "minimum": 0.20, "maximum": 0.25, )"
                 R"("seed": 2102,)");
    demo.setProjectText(text);
    ms::RecordingSink sink;
    std::vector<hostrun::ArchiveItem> items;
    {
        ms::ScopedSink scoped(sink);
        ASSERT_TRUE(hostrun::runProject(demo.options(), nullptr, &items))
            << ::testing::PrintToString(sink.texts("error"));
    }
    const hostrun::ArchiveItem* facies = demoItem(items, "property Facies");
    const hostrun::ArchiveItem* porosity = demoItem(items, "property Porosity");
    const hostrun::ArchiveItem* wells = demoItem(items, "property PorosityWells");
    ASSERT_TRUE(facies && porosity && wells);
    const DemoLayout layout = demoLayoutOf(demo);
    const hostinput::ZoneSpec& upper = layout.zones.at(0);
    int sandCells = 0, outside = 0;
    for (int c = upper.firstLayer * layout.cellsPerLayer; c < (upper.lastLayer + 1) * layout.cellsPerLayer; ++c) {
        int32_t code;
        float value, upscaled;
        std::memcpy(&code, &facies->bits.at(size_t(c)), 4);
        std::memcpy(&value, &porosity->bits.at(size_t(c)), 4);
        std::memcpy(&upscaled, &wells->bits.at(size_t(c)), 4);
        if (code != 1 || !isDef(value) || isDef(upscaled)) continue;
        ++sandCells;
        outside += value < 0.20f || value > 0.25f ? 1 : 0;
    }
    EXPECT_GT(sandCells, 1000);
    EXPECT_EQ(outside, 0) << "of " << sandCells << " sand cells";
}

// ---- messages ----

// Runs out of memory when the host reports that it writes the results.
class DemoMemoryFailingSink : public ms::RecordingSink {
public:
    bool progressText(const CString& text) override {
        if (text == "Writing the results") throw std::bad_alloc();
        return RecordingSink::progressText(text);
    }
};

// Regression: out of memory while writing said only "out of memory".
TEST(CelloriaHostDemo, RegressionOutOfMemoryNamesTheStepAndTheFile) {
    const DemoAppFolder inProcess(true);
    DemoProjectCopy demo;
    demo.writeEarlierOutput();
    DemoMemoryFailingSink sink;
    {
        ms::ScopedSink scoped(sink);
        EXPECT_FALSE(hostrun::runProject(demo.options(), nullptr));
    }
    const std::vector<std::string> errors = sink.texts("error");
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(sink.lines());
    EXPECT_EQ(errors[0], "writing the results " + (demo.output() / hostrun::kResultsFile).string() + ": out of memory");
    demo.expectEarlierOutput();
}

}  // namespace
