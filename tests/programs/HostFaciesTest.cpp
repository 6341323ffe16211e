// The command-line host on a copy of the demo project: facies simulated from per-facies records keep the
// proportions of the upscaled data (or the ones the project gives) and, with the vertical proportion curves,
// their share per layer; porosity and permeability keep the spread and the relation of the upscaled cells;
// the report's statistics equal a computation from the archive and warn of a mismatch; a cancel request, from
// Ctrl-C or from the host's progress calls, stops a run with a message and leaves earlier outputs alone; the
// results files are what simulator-format readers take; the output folder is replaced whole, and never when it
// holds files that a run does not write.
#include "celloria/modelling/BasePropModAlg.h"
#include "host/geometry/Cell3.h"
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
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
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
        for (const char* name :
             {hostrun::kResultsFile, hostrun::kFaciesFile, hostrun::kReportFile, hostrun::kArchiveFile})
            writeDemoFile(output() / name, std::string("earlier ") + name);
    }
    void expectEarlierOutput() const {
        for (const char* name :
             {hostrun::kResultsFile, hostrun::kFaciesFile, hostrun::kReportFile, hostrun::kArchiveFile})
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

// Starts the program (the host unless another is named) with SIGINT blocked and sends it SIGINT at once, when
// asked: the signal waits until the program takes it, so the cancel request is there from the start, whatever
// the timing.
DemoProgramRun runDemoProgram(const std::vector<std::string>& args, bool interrupt, const WorkFolder& logs,
                              const std::string& program = CELLORIA_HOST_EXE) {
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
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    pid_t pid = 0;
    DemoProgramRun run;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, &attributes, pointers.data(), environ);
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

// One run of the unchanged demo by the stand-alone programs, as the demo runs by default, made once and shared by
// the tests that only read what it leaves: a run of the demo costs seconds, many times that under the sanitizers.
struct SharedDemoRun {
    DemoProjectCopy demo;
    std::vector<hostrun::ArchiveItem> items;
    bool ok = false;
    std::string errors;
};

const SharedDemoRun& demoProgramsRun() {
    static SharedDemoRun run;
    static const bool made = [] {
        const DemoAppFolder programs(false);
        ms::RecordingSink sink;
        ms::ScopedSink scoped(sink);
        run.ok = hostrun::runProject(run.demo.options(), nullptr, &run.items);
        run.errors = ::testing::PrintToString(sink.texts("error"));
        return true;
    }();
    (void)made;
    return run;
}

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

// The demo's project text with its facies model only (the property models and the report settings that
// name them left out).
std::string demoFaciesOnly(std::string text) {
    const size_t properties = text.find(R"(,
    { "output": "Porosity")");
    const size_t end = text.rfind("]");
    text.erase(properties, end - properties - 1);
    const size_t report = text.find(R"(,
  "report")");
    if (report != std::string::npos) text.erase(report, text.rfind("}") - report - 1);
    return text;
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
    demo.setProjectText(demoFaciesOnly(text));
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

// Regression: a cancel while the results were written waited for the whole write step (seconds at 10^7 cells).
// Every writer (the results, the facies codes, the archive, the report) makes a progress call every 65,536 values
// and stops at the first one that follows a cancel: a cancel at a writer's first call ends the run there.
TEST(CelloriaHostDemo, ACancelWhileWritingStopsEachWriterAtOnceAndKeepsEarlierOutputs) {
    const DemoAppFolder programs(true);  // in process, so the count of progress calls is the same every run
    DemoProjectCopy demo;
    const std::vector<std::string> writers{"results", "facies codes", "archive", "report"};
    std::vector<int> starts;  // the progress calls up to and including each writer's progress text
    {
        ms::RecordingSink sink;
        ms::ScopedSink scoped(sink);
        ASSERT_TRUE(hostrun::runProject(demo.options(), nullptr)) << ::testing::PrintToString(sink.texts("error"));
        int reports = 0;
        for (const ms::RecordingSink::Event& event : sink.events()) {
            if (event.kind.rfind("progress", 0) != 0) continue;
            ++reports;
            if (event.kind == "progressText" && starts.size() < writers.size() &&
                event.text == "Writing the " + writers[starts.size()])
                starts.push_back(reports);
        }
        ASSERT_EQ(starts.size(), writers.size());
        // Each writer makes progress calls of its own.
        for (size_t w = 0; w + 1 < starts.size(); ++w) ASSERT_GT(starts[w + 1], starts[w] + 1) << writers[w];
        ASSERT_GT(reports, starts.back() + 1);
    }
    for (size_t w = 0; w < writers.size(); ++w) {
        SCOPED_TRACE(writers[w]);
        demo.writeEarlierOutput();
        ms::RecordingSink sink;
        sink.cancelAfter(starts[w] + 1);
        {
            ms::ScopedSink scoped(sink);
            EXPECT_FALSE(hostrun::runProject(demo.options(), nullptr));
        }
        EXPECT_EQ(sink.texts("error"), std::vector<std::string>{"writing the results: cancelled"});
        EXPECT_EQ(sink.progressReports(), starts[w] + 1);
        demo.expectEarlierOutput();
    }
}

// ---- results files ----

// Properties go to results.grdecl under the project's keywords (PORO, PERMX), facies codes to a file of their
// own that holds only their keyword and is read after it (as a deck includes it after the grid), and ACTNUM is 0
// exactly for the cells without volume (the pinch-out of zone Upper), which hold no value.
TEST(CelloriaHostDemo, ResultsFilesUseTheProjectsKeywordsAndMarkCellsWithoutVolumeInactive) {
    const SharedDemoRun& run = demoProgramsRun();
    ASSERT_TRUE(run.ok) << run.errors;
    const DemoProjectCopy& demo = run.demo;

    const std::string results = readWholeFile(demo.output() / hostrun::kResultsFile);
    const std::vector<std::pair<std::string, std::vector<std::string>>> decks{
        {results, {"PORO", "PERMX"}},
        {results + readWholeFile(demo.output() / hostrun::kFaciesFile), {"PORO", "PERMX", "FACIES"}}};
    for (const auto& [text, names] : decks) {
        SCOPED_TRACE(names.size());
        shared::Ptr<PillarGrid2> grid;
        std::vector<CornerPointKeyword> keywords;
        ASSERT_TRUE(CornerPointFile::parse(text, hostrun::kResultsFile, grid, &keywords, nullptr));
        std::vector<std::string> read;
        for (const CornerPointKeyword& keyword : keywords) read.push_back(keyword.name.GetString());
        EXPECT_EQ(read, names);
        const Index3 n = grid->getCell3Size();
        int inactive = 0;
        for (int k = 0; k < n.k; ++k)
            for (int j = 0; j < n.j; ++j)
                for (int i = 0; i < n.i; ++i) {
                    const Index3 cell(i, j, k);
                    Cell3 geometry;
                    ASSERT_TRUE(grid->findCell3(cell, geometry, false));
                    const size_t c = size_t(grid->getCellIndex(cell));
                    EXPECT_EQ(grid->isCellActive(cell), !geometry.hasNoVolume()) << i << "," << j << "," << k;
                    for (const CornerPointKeyword& keyword : keywords)
                        EXPECT_EQ(keyword.integer ? keyword.intValues[c] != UNDEF_INT : isDef(keyword.floatValues[c]),
                                  grid->isCellActive(cell))
                            << keyword.name.GetString() << " " << i << "," << j << "," << k;
                    inactive += grid->isCellActive(cell) ? 0 : 1;
                }
        EXPECT_EQ(inactive, 120);
    }
}

// The first folder of PATH that holds the program, as a shell would find it; empty when none does.
std::string demoProgramOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    for (size_t start = 0; start <= folders.size();) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const fs::path candidate = fs::path(folders.substr(start, end - start)) / name;
        if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return {};
}

// A simulator-format reader takes results.grdecl as it is: OPM's upscale_avg (Debian libopm-upscaling-bin, not
// needed to build or test the project) reads its keywords and counts only the cells with volume as active.
TEST(CelloriaHostDemo, OpmUpscaleAvgReadsTheResults) {
    const std::string upscaleAvg = demoProgramOnPath("upscale_avg");
    if (upscaleAvg.empty()) GTEST_SKIP() << "upscale_avg (Debian package libopm-upscaling-bin) is not installed";
    DemoProjectCopy demo;
    const DemoProgramRun host = runDemoProgram({demo.folder.path().string()}, false, demo.folder);
    ASSERT_EQ(host.exitCode, 0) << host.printed;
    const DemoProgramRun read =
        runDemoProgram({(demo.output() / hostrun::kResultsFile).string()}, false, demo.folder, upscaleAvg);
    EXPECT_EQ(read.exitCode, 0) << read.printed;
    EXPECT_NE(read.printed.find("Active cells: 71880 "), std::string::npos) << read.printed;
    EXPECT_NE(read.printed.find("Upscaled porosity: 0.1"), std::string::npos) << read.printed;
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
    EXPECT_EQ(names, (std::vector<std::string>{"facies.grdecl", "project.arc", "report.txt", "results.grdecl"}));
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

// ---- properties and report ----

// The defined values of properties in the cells of a zone where the facies holds the code (any code for -1),
// as rows of one value per property; log10 for the properties marked.
std::vector<std::vector<double>> demoZoneRows(const std::vector<const hostrun::ArchiveItem*>& properties,
                                              const std::vector<bool>& logarithmic, const hostrun::ArchiveItem& facies,
                                              int cellsPerLayer, const hostinput::ZoneSpec& zone, int code) {
    std::vector<std::vector<double>> rows;
    for (size_t c = size_t(zone.firstLayer) * cellsPerLayer; c < size_t(zone.lastLayer + 1) * cellsPerLayer; ++c) {
        const float f = facies.valueAt(c);
        if (!isDef(f) || (code >= 0 && int(f) != code)) continue;
        std::vector<double> row;
        for (size_t p = 0; p < properties.size(); ++p) {
            const float v = properties[p]->valueAt(c);
            if (!isDef(v)) break;
            row.push_back(logarithmic[p] ? std::log10(double(v)) : double(v));
        }
        if (row.size() == properties.size()) rows.push_back(row);
    }
    return rows;
}

std::vector<double> demoColumn(const std::vector<std::vector<double>>& rows, size_t column) {
    std::vector<double> values;
    for (const std::vector<double>& row : rows) values.push_back(row[column]);
    return values;
}

double demoMean(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return sum / double(v.size());
}

double demoSd(const std::vector<double>& v) {
    const double mean = demoMean(v);
    double sum = 0;
    for (double x : v) sum += (x - mean) * (x - mean);
    return std::sqrt(sum / double(v.size()));
}

double demoCorrelation(const std::vector<std::vector<double>>& rows) {
    const std::vector<double> x = demoColumn(rows, 0), y = demoColumn(rows, 1);
    const double mx = demoMean(x), my = demoMean(y);
    double sxy = 0, sxx = 0, syy = 0;
    for (size_t n = 0; n < x.size(); ++n) {
        sxy += (x[n] - mx) * (y[n] - my);
        sxx += (x[n] - mx) * (x[n] - mx);
        syy += (y[n] - my) * (y[n] - my);
    }
    return sxy / std::sqrt(sxx * syy);
}

// A run of the demo copy in process; false with the errors when it fails.
bool runDemoInProcess(const DemoProjectCopy& demo, std::vector<hostrun::ArchiveItem>* items, std::string* report,
                      std::string& errors) {
    const DemoAppFolder inProcess(true);
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    const bool ok = hostrun::runProject(demo.options(), report, items);
    errors = ::testing::PrintToString(sink.texts("error"));
    return ok;
}

TEST(CelloriaHostDemo, PropertiesKeepTheSpreadAndThePorosityPermeabilityRelationOfTheUpscaledCells) {
    // The stand-alone programs, as the demo runs by default.
    const SharedDemoRun& run = demoProgramsRun();
    ASSERT_TRUE(run.ok) << run.errors;
    const DemoProjectCopy& demo = run.demo;
    const std::vector<hostrun::ArchiveItem>& items = run.items;
    const hostrun::ArchiveItem* facies = demoItem(items, "property Facies");
    const hostrun::ArchiveItem* upPhi = demoItem(items, "property PorosityWells");
    const hostrun::ArchiveItem* upK = demoItem(items, "property PermWells");
    const hostrun::ArchiveItem* phi = demoItem(items, "property Porosity");
    const hostrun::ArchiveItem* k = demoItem(items, "property Permeability");
    ASSERT_TRUE(facies && upPhi && upK && phi && k);
    const DemoLayout layout = demoLayoutOf(demo);
    for (const hostinput::ZoneSpec& zone : layout.zones)
        for (int code : {-1, 0, 1}) {
            SCOPED_TRACE(zone.name + ", facies " + std::to_string(code));
            const auto upscaled = demoZoneRows({upPhi, upK}, {false, true}, *facies, layout.cellsPerLayer, zone, code);
            const auto result = demoZoneRows({phi, k}, {false, true}, *facies, layout.cellsPerLayer, zone, code);
            ASSERT_GT(upscaled.size(), 20u);
            ASSERT_GT(result.size(), 1000u);
            for (size_t column : {0u, 1u})
                EXPECT_GE(demoSd(demoColumn(result, column)), 0.5 * demoSd(demoColumn(upscaled, column)))
                    << (column ? "log10 permeability" : "porosity");
            EXPECT_NEAR(demoCorrelation(result), demoCorrelation(upscaled), 0.2);
        }
}

// The mean over the layers with upscaled cells of how far the result's sand share of a layer lies from the
// upscaled cells' share, in points.
double demoLayerShareDistance(const hostrun::ArchiveItem& upscaled, const hostrun::ArchiveItem& result,
                              int cellsPerLayer, const hostinput::ZoneSpec& zone) {
    double sum = 0;
    int layers = 0;
    for (int k = zone.firstLayer; k <= zone.lastLayer; ++k) {
        const hostinput::ZoneSpec layer{zone.name, k, k};
        const std::map<int, double> data = demoCodeShares(upscaled, cellsPerLayer, layer);
        if (data.empty()) continue;
        const std::map<int, double> shares = demoCodeShares(result, cellsPerLayer, layer);
        sum += std::fabs((shares.count(1) ? shares.at(1) : 0.0) - (data.count(1) ? data.at(1) : 0.0));
        ++layers;
    }
    return sum / layers;
}

TEST(CelloriaHostDemo, VerticalProportionCurvesBringTheSandSharePerLayerCloserToTheData) {
    DemoProjectCopy demo;
    const std::string facies = demoFaciesOnly(demo.projectText());
    std::string without = facies;
    for (size_t at; (at = without.find(R"( "vertical_proportions": true,)")) != std::string::npos;)
        without.erase(at, std::string(R"( "vertical_proportions": true,)").size());
    ASSERT_NE(without, facies) << "the demo follows the vertical proportion curves";
    const DemoLayout layout = demoLayoutOf(demo);
    std::map<std::string, double> distance[2];  // without, with the curves: zone -> points
    for (int withCurves : {0, 1}) {
        demo.setProjectText(withCurves ? facies : without);
        std::vector<hostrun::ArchiveItem> items;
        std::string errors;
        ASSERT_TRUE(runDemoInProcess(demo, &items, nullptr, errors)) << errors;
        const hostrun::ArchiveItem* upscaled = demoItem(items, "property FaciesWells");
        const hostrun::ArchiveItem* result = demoItem(items, "property Facies");
        ASSERT_TRUE(upscaled && result);
        for (const hostinput::ZoneSpec& zone : layout.zones)
            distance[withCurves][zone.name] = demoLayerShareDistance(*upscaled, *result, layout.cellsPerLayer, zone);
    }
    for (const hostinput::ZoneSpec& zone : layout.zones)
        EXPECT_LT(distance[1][zone.name], distance[0][zone.name]) << zone.name;
}

// The numbers of a row of the report's statistics: count, mean, sd, P10, P50, P90 and the bulk-volume
// weighted mean, found under a property's heading, a zone and facies line and the row's label.
std::vector<double> demoReportRow(const std::string& report, const std::string& property, const std::string& group,
                                  const std::string& label) {
    size_t at = report.find("\n  " + property + " (log ");
    if (at != std::string::npos) at = report.find("\n    " + group + "\n", at);
    if (at != std::string::npos) at = report.find("\n      " + label + " ", at);
    if (at == std::string::npos) return {};
    std::istringstream row(report.substr(at + 8 + label.size(), report.find('\n', at + 1) - at - 8 - label.size()));
    std::vector<double> numbers;
    for (double v; row >> v;) numbers.push_back(v);
    return numbers;
}

double demoPercentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const double at = p * double(v.size() - 1);
    const size_t below = size_t(at);
    return v[below] + (at - double(below)) * (v[std::min(below + 1, v.size() - 1)] - v[below]);
}

TEST(CelloriaHostDemo, ReportNumbersEqualAnIndependentComputationFromTheArchive) {
    DemoProjectCopy demo;
    std::vector<hostrun::ArchiveItem> items;
    std::string report, errors;
    ASSERT_TRUE(runDemoInProcess(demo, &items, &report, errors)) << errors;
    EXPECT_EQ(report.find("WARNING"), std::string::npos) << report;
    EXPECT_NE(report.find("  Porosity (log PHIT, unit V/V)\n"), std::string::npos) << report;
    EXPECT_NE(report.find("  Permeability (log PERM, unit mD; mean: geometric mean, sd: of log10)\n"),
              std::string::npos);

    shared::Ptr<PillarGrid2> grid;
    std::vector<CornerPointKeyword> keywords;
    CornerPointFile::Layout fileLayout;
    ASSERT_TRUE(CornerPointFile::read(CString((demo.folder.path() / "grid.grdecl").string().c_str()), grid, &keywords,
                                      &fileLayout));
    const Index3 n = grid->getCell3Size();
    const hostrun::ArchiveItem* facies = demoItem(items, "property Facies");
    ASSERT_TRUE(facies);
    const DemoLayout layout = demoLayoutOf(demo);
    const std::map<int, std::string> names{{-1, "all facies"}, {0, "shale (code 0)"}, {1, "sand (code 1)"}};
    struct Shown {
        const char* model;
        const char* property;
        bool logarithmic;
        double meanStep;  // the half step of the mean's decimals
    };
    for (const Shown& shown :
         {Shown{"Porosity", "Porosity", false, 5e-5}, Shown{"Porosity", "PorosityWells", false, 5e-5},
          Shown{"Permeability", "Permeability", true, 5e-3}, Shown{"Permeability", "PermWells", true, 5e-3}}) {
        const hostrun::ArchiveItem* item = demoItem(items, std::string("property ") + shown.property);
        ASSERT_TRUE(item) << shown.property;
        const bool result = shown.model == std::string(shown.property);
        for (const hostinput::ZoneSpec& zone : layout.zones)
            for (const auto& [code, name] : names) {
                SCOPED_TRACE(std::string(shown.property) + ", " + zone.name + ", " + name);
                const std::vector<double> row =
                    demoReportRow(report, shown.model, zone.name + ", " + name, result ? "result" : "upscaled cells");
                ASSERT_EQ(row.size(), 7u) << report;
                std::vector<double> values;
                double weighted = 0, volume = 0;
                for (size_t c = size_t(zone.firstLayer) * layout.cellsPerLayer;
                     c < size_t(zone.lastLayer + 1) * layout.cellsPerLayer; ++c) {
                    const float f = facies->valueAt(c), v = item->valueAt(c);
                    if (!isDef(f) || !isDef(v) || (code >= 0 && int(f) != code)) continue;
                    const double x = shown.logarithmic ? std::log10(double(v)) : double(v);
                    const int i = int(c % n.i), j = int(c / n.i % n.j), k = int(c / (size_t(n.i) * n.j));
                    // A cell turned inside out (a negative volume) adds no bulk volume.
                    const double bulk = std::max(0.0, grid->getCellVolume(Index3(i, j, k), 1.0));
                    values.push_back(x);
                    weighted += bulk * x;
                    volume += bulk;
                }
                const auto back = [&](double x) { return shown.logarithmic ? std::pow(10.0, x) : x; };
                EXPECT_EQ(row[0], double(values.size()));
                EXPECT_NEAR(row[1], back(demoMean(values)), shown.meanStep);
                EXPECT_NEAR(row[2], demoSd(values), 5e-5);
                EXPECT_NEAR(row[3], back(demoPercentile(values, 0.1)), shown.meanStep);
                EXPECT_NEAR(row[4], back(demoPercentile(values, 0.5)), shown.meanStep);
                EXPECT_NEAR(row[5], back(demoPercentile(values, 0.9)), shown.meanStep);
                EXPECT_NEAR(row[6], back(weighted / volume), shown.meanStep);
            }
    }

    // The summaries of the sections "Upscaled logs" and "Modelled properties" give the geometric mean for
    // permeability (its result and its upscaled data), the arithmetic mean for porosity, over a zone's cells.
    for (const Shown& shown :
         {Shown{"Porosity", "Porosity", false, 5e-5}, Shown{"Porosity", "PorosityWells", false, 5e-5},
          Shown{"Permeability", "Permeability", true, 5e-5}, Shown{"Permeability", "PermWells", true, 5e-5}}) {
        const hostrun::ArchiveItem* item = demoItem(items, std::string("property ") + shown.property);
        ASSERT_TRUE(item) << shown.property;
        const bool result = shown.model == std::string(shown.property);
        const size_t heading = report.find("\n  " + std::string(shown.property) + (result ? " from " : " (log "));
        ASSERT_NE(heading, std::string::npos) << shown.property;
        for (const hostinput::ZoneSpec& zone : layout.zones) {
            double sum = 0;
            int count = 0;
            for (size_t c = size_t(zone.firstLayer) * layout.cellsPerLayer;
                 c < size_t(zone.lastLayer + 1) * layout.cellsPerLayer; ++c) {
                const float v = item->valueAt(c);
                if (!isDef(v)) continue;
                sum += shown.logarithmic ? std::log10(double(v)) : double(v);
                ++count;
            }
            const double mean = shown.logarithmic ? std::pow(10.0, sum / count) : sum / count;
            const std::string label = shown.logarithmic ? "geometric mean " : "arithmetic mean ";
            const size_t line = report.find("\n    " + zone.name + (result ? " (" : ": "), heading);
            ASSERT_NE(line, std::string::npos) << shown.property << ", " << zone.name << "\n" << report;
            const size_t end = report.find('\n', line + 1);
            EXPECT_LT(report.find(": " + std::to_string(count) + " cells, min ", line), end);
            const size_t at = report.find(", " + label, line);
            ASSERT_LT(at, end) << shown.property << ", " << zone.name << "\n" << report;
            EXPECT_NEAR(std::stod(report.substr(at + 2 + label.size())), mean, shown.meanStep * std::max(1.0, mean))
                << shown.property << ", " << zone.name;
        }
    }

    // The correlation of porosity with log10 permeability, per zone over all facies.
    const hostrun::ArchiveItem* phi = demoItem(items, "property Porosity");
    const hostrun::ArchiveItem* k = demoItem(items, "property Permeability");
    const hostrun::ArchiveItem* upPhi = demoItem(items, "property PorosityWells");
    const hostrun::ArchiveItem* upK = demoItem(items, "property PermWells");
    ASSERT_TRUE(phi && k && upPhi && upK);
    for (const hostinput::ZoneSpec& zone : layout.zones) {
        char expected[100];
        std::snprintf(
            expected, sizeof expected, "  %s: all facies %.3f / %.3f;", zone.name.c_str(),
            demoCorrelation(demoZoneRows({upPhi, upK}, {false, true}, *facies, layout.cellsPerLayer, zone, -1)),
            demoCorrelation(demoZoneRows({phi, k}, {false, true}, *facies, layout.cellsPerLayer, zone, -1)));
        EXPECT_NE(report.find(expected), std::string::npos) << expected << "\n" << report;
    }
}

struct DemoMismatchCase {
    const char* name;
    const char* find;     // a text of the demo's project file
    const char* replace;  // what takes its place
    const char* warning;  // the start of the WARNING line
};

void PrintTo(const DemoMismatchCase& c, std::ostream* out) { *out << c.name; }

const DemoMismatchCase kDemoMismatchCases[] = {
    {"a facies proportion far from the data", R"("Lower": { "method": 10, )",
     R"("Lower": { "method": 10, "facies": { "1": { "proportion": 70 } }, )",
     "    WARNING: Facies, zone Lower: sand (code 1) fills "},
    {"a tolerance of the means below their difference", R"("mean_percent": 10)", R"("mean_percent": 0.001)",
     "    WARNING: Porosity, zone Upper, shale (code 0): the result's mean "},
};

class CelloriaHostDemoMismatch : public testing::TestWithParam<DemoMismatchCase> {};

TEST_P(CelloriaHostDemoMismatch, MakesAWarningLine) {
    const DemoMismatchCase& c = GetParam();
    DemoProjectCopy demo;
    std::string text = demo.projectText();
    const size_t at = text.find(c.find);
    ASSERT_NE(at, std::string::npos);
    demo.setProjectText(text.replace(at, std::strlen(c.find), c.replace));
    std::string report, errors;
    ASSERT_TRUE(runDemoInProcess(demo, nullptr, &report, errors)) << errors;
    EXPECT_NE(report.find(c.warning), std::string::npos) << report;
}

INSTANTIATE_TEST_SUITE_P(Table, CelloriaHostDemoMismatch, testing::ValuesIn(kDemoMismatchCases),
                         [](const testing::TestParamInfo<DemoMismatchCase>& info) {
                             return fixtures::caseName(info.param.name);
                         });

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
    const std::string sand = R"("1": { "method": 8, "transformations": ["normal_score"], "seed": 2102,)";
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

// Runs out of memory when the host reports that it writes the results, or at the first progress report with a total
// after it (in the grid writer).
class DemoMemoryFailingSink : public ms::RecordingSink {
public:
    explicit DemoMemoryFailingSink(bool inWriter) : inWriter_(inWriter) {}
    bool progressText(const CString& text) override {
        if (text == "Writing the results" && !inWriter_) throw std::bad_alloc();
        const bool going = RecordingSink::progressText(text);
        if (text == "Writing the results") writing_ = true;
        return going;
    }
    // The grid writer reports its progress with a total, the host's own loops before it without one.
    bool progress(int done, int total) override {
        if (writing_.exchange(false)) throw std::bad_alloc();
        return RecordingSink::progress(done, total);
    }

private:
    bool inWriter_;
    std::atomic<bool> writing_{false};
};

// Regression: out of memory while writing said only "out of memory"; in the grid writer it named the file in the
// staging folder, which the failed run removes: the message names the file's place in the output folder.
TEST(CelloriaHostDemo, RegressionOutOfMemoryNamesTheStepAndTheFile) {
    const DemoAppFolder inProcess(true);
    DemoProjectCopy demo;
    demo.writeEarlierOutput();
    const std::string results = (demo.output() / hostrun::kResultsFile).string();
    for (const bool inWriter : {false, true}) {
        DemoMemoryFailingSink sink(inWriter);
        {
            ms::ScopedSink scoped(sink);
            EXPECT_FALSE(hostrun::runProject(demo.options(), nullptr));
        }
        const std::vector<std::string> errors = sink.texts("error");
        ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(sink.lines());
        EXPECT_EQ(errors[0], inWriter ? "Not enough memory to write the grid file " + results
                                      : "writing the results " + results + ": out of memory");
        demo.expectEarlierOutput();
    }
}

}  // namespace
