// The command-line host's workflow on a small project written by the test: log upscaling against an
// independent averaging, the archive read back bit for bit, the results files as simulators read them, the
// program's command line, and malformed inputs that must fail with their message, a non-zero exit and no output
// written over an earlier run's.
#include "celloria/modelling/BasePropModAlg.h"
#include "host/math/Undef.h"
#include "host/pillargrid/CornerPointFile.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/util/ApplicationFolder.h"
#include "host/util/Files.h"
#include "host/util/MessageText.h"
#include "host/util/RecordingSink.h"
#include "programs/celloria-host/HostInput.h"
#include "programs/celloria-host/HostWorkflow.h"
#include "programs/celloria-host/OutputFolder.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/fixtures/WorkFolder.h"
#include "tests/modelling/EngineRoute.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A box grid of 4 x 3 x 4 cells of 100 x 100 x 10 m, top at 2000 m depth, far from the map origin; zone
// Top in layers 1-2, Base in layers 3-4. Vertical wells through the centres of three columns, logged every
// metre at half-metre depths from 1990.5 to 2049.5 m.
constexpr int kHostNi = 4, kHostNj = 3, kHostNk = 4;
constexpr double kHostX0 = 612000.0, kHostY0 = 7120000.0, kHostTop = 2000.0, kHostDz = 10.0;

struct HostWell {
    const char* name;
    int i, j;
};
const HostWell kHostWells[] = {{"W1", 0, 0}, {"W2", 3, 2}, {"W3", 2, 0}};

double hostSampleMd(int n) { return 1990.5 + n; }
constexpr int kHostSamples = 60;

float hostPorosity(int well, int n) {
    if (well == 0 && n == 13) return UNDEF_FLOAT;  // a NULL sample at 2003.5 m
    return float(0.05 + 0.003 * n + 0.02 * well + 0.01 * ((n * 7 + well) % 5));
}
int hostFacies(int well, int n) { return ((n * 5 + well * 3) / 4) % 3 == 0 ? 1 : 0; }

std::string hostGridText() {
    std::string text = "SPECGRID\n" + std::to_string(kHostNi) + " " + std::to_string(kHostNj) + " " +
                       std::to_string(kHostNk) + " 1 F /\nCOORD\n";
    char line[200];
    for (int j = 0; j <= kHostNj; ++j)
        for (int i = 0; i <= kHostNi; ++i) {
            const double x = kHostX0 + 100.0 * i, y = kHostY0 + 100.0 * j;
            std::snprintf(line, sizeof line, "%.1f %.1f 1900 %.1f %.1f 2100\n", x, y, x, y);
            text += line;
        }
    text += "/\nZCORN\n";
    for (int k = 0; k < kHostNk; ++k)
        for (int face = 0; face < 2; ++face) {
            const int count = 4 * kHostNi * kHostNj;
            text += std::to_string(count) + "*" + std::to_string(kHostTop + kHostDz * (k + face)) + "\n";
        }
    return text + "/\n";
}

std::string hostSurveyText(const HostWell& well) {
    const double x = kHostX0 + 100.0 * well.i + 50.0, y = kHostY0 + 100.0 * well.j + 50.0;
    char text[300];
    std::snprintf(text, sizeof text, "# survey\nMD X Y TVD\n0 %.1f %.1f 0\n2100 %.1f %.1f 2100\n", x, y, x, y);
    return text;
}

// Well w's log; `shift` moves every sample down by that many metres, `percent` writes the porosity in percent under
// the given unit, a `porosity` of 0 or more takes the place of every defined porosity.
std::string hostLasText(int well, double shift = 0, const char* percent = nullptr, double porosity = -1) {
    std::string text =
        "~VERSION\n VERS. 2.0 : version\n WRAP. NO : one line per depth\n~WELL\n NULL. -999.25 : "
        "null value\n WELL. W : well\n~CURVE\n DEPT.M : depth\n PHIT." +
        std::string(percent ? percent : "V/V") + " : porosity\n FACIES. : code\n~ASCII\n";
    char line[100];
    for (int n = 0; n < kHostSamples; ++n) {
        const float phi = porosity >= 0 && isDef(hostPorosity(well, n)) ? float(porosity) : hostPorosity(well, n);
        std::snprintf(line, sizeof line, "%.1f %.6g %d\n", hostSampleMd(n) + shift,
                      isDef(phi) ? double(phi) * (percent ? 100 : 1) : -999.25, hostFacies(well, n));
        text += line;
    }
    return text;
}

std::string hostProjectText(int method = 7) {
    const std::string m = std::to_string(method);
    return R"({
  "grid": "grid.grdecl",
  "zones": [ { "name": "Top", "layers": [1, 2] }, { "name": "Base", "layers": [3, 4] } ],
  "wells": [ { "name": "W1", "survey": "W1.dev", "logs": "W1.las" },
             { "name": "W2", "survey": "W2.dev", "logs": "W2.las" },
             { "name": "W3", "survey": "W3.dev", "logs": "W3.las" } ],
  "upscaling": [ { "log": "FACIES", "property": "FaciesWells", "discrete": true, "average": "most_of" },
                 { "log": "PHIT", "property": "PoroWells", "average": "arithmetic" },
                 { "log": "PHIT", "property": "PoroOfFacies", "bias_to": "FaciesWells" } ],
  "models": [
    { "output": "Facies", "data": "FaciesWells",
      "zones": { "Top": { "method": )" +
           m + R"( }, "Base": { "method": 7 } } },
    { "output": "Poro", "data": "PoroWells", "per_facies_of": "Facies",
      "zones": { "Top": { "method": 12, "facies": { "0": { "method": 7 }, "1": { "method": 7 } } },
                 "Base": { "method": 7, "minimum": 0.0, "maximum": 0.4 } } }
  ]
})";
}

// The project with the porosity of each facies of zone Top simulated by a stand-alone program (method 8), or
// by the in-process engine when the application folder holds its marker.
std::string hostProgramsProjectText() {
    std::string t = hostProjectText();
    const std::string both = R"("facies": { "0": { "method": 7 }, "1": { "method": 7 } })";
    return t.replace(t.find(both), both.size(), R"("facies": { "0": { "method": 8 }, "1": { "method": 8 } })");
}

void writeHostFile(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

// The project in a fresh folder; outputs go to <folder>/output.
struct HostProject {
    WorkFolder folder;
    HostProject() {
        writeHostFile(folder.path() / "grid.grdecl", hostGridText());
        for (int w = 0; w < 3; ++w) {
            writeHostFile(folder.path() / (std::string(kHostWells[w].name) + ".dev"), hostSurveyText(kHostWells[w]));
            writeHostFile(folder.path() / (std::string(kHostWells[w].name) + ".las"), hostLasText(w));
        }
        writeHostFile(folder.path() / "project.json", hostProjectText());
    }
    hostrun::RunOptions options() const {
        hostrun::RunOptions o;
        o.project = folder.path();
        return o;
    }
    fs::path output() const { return folder.path() / "output"; }
};

const hostrun::ArchiveItem* hostItem(const std::vector<hostrun::ArchiveItem>& items, const std::string& label) {
    for (const hostrun::ArchiveItem& item : items)
        if (item.label == label) return &item;
    return nullptr;
}

float hostValueAt(const hostrun::ArchiveItem& item, int i, int j, int k) {
    return item.valueAt(size_t((kHostNj * k + j) * kHostNi + i));
}

TEST(CelloriaHostRun, UpscaledCellsEqualAnIndependentAveragingOfTheLogs) {
    HostProject project;
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    std::vector<hostrun::ArchiveItem> written;
    std::string report;
    ASSERT_TRUE(hostrun::runProject(project.options(), &report, &written)) << sink.count("error");
    const hostrun::ArchiveItem* poro = hostItem(written, "property PoroWells");
    const hostrun::ArchiveItem* facies = hostItem(written, "property FaciesWells");
    const hostrun::ArchiveItem* faciesModel = hostItem(written, "property Facies");
    const hostrun::ArchiveItem* poroModel = hostItem(written, "property Poro");
    const hostrun::ArchiveItem* poroOfFacies = hostItem(written, "property PoroOfFacies");
    ASSERT_TRUE(poro && facies && faciesModel && poroModel && poroOfFacies);

    for (int w = 0; w < 3; ++w)
        for (int k = 0; k < kHostNk; ++k) {
            const double top = kHostTop + kHostDz * k, base = top + kHostDz;
            // Arithmetic: each defined sample stands for the metre around it, all inside the cell.
            double sum = 0;
            int count = 0;
            // Most of: a code holds from its sample down to the next sample, clipped to the cell; the
            // log's last sample stands for nothing; the first code met wins a tie.
            std::map<int, double> lengths;
            std::vector<int> order;
            for (int n = 0; n < kHostSamples; ++n) {
                const double md = hostSampleMd(n);
                if (md < top || md > base) continue;
                const float phi = hostPorosity(w, n);
                if (isDef(phi)) {
                    sum += phi;
                    ++count;
                }
                const double length = n + 1 < kHostSamples ? std::min(hostSampleMd(n + 1), base) - md : 0.0;
                if (length <= 0) continue;
                if (!lengths.count(hostFacies(w, n))) order.push_back(hostFacies(w, n));
                lengths[hostFacies(w, n)] += length;
            }
            int mostOf = order.front();
            for (int code : order)
                if (lengths[code] > lengths[mostOf]) mostOf = code;

            // Biased to facies: only the samples of the cell's upscaled code.
            double sumOfCode = 0;
            int countOfCode = 0;
            for (int n = 0; n < kHostSamples; ++n) {
                const double md = hostSampleMd(n);
                const float phi = hostPorosity(w, n);
                if (md < top || md > base || !isDef(phi) || hostFacies(w, n) != mostOf) continue;
                sumOfCode += phi;
                ++countOfCode;
            }

            const HostWell& well = kHostWells[w];
            EXPECT_NEAR(hostValueAt(*poro, well.i, well.j, k), sum / count, 1e-6) << well.name << " layer " << k;
            EXPECT_NEAR(hostValueAt(*poroOfFacies, well.i, well.j, k), sumOfCode / countOfCode, 1e-6)
                << well.name << " layer " << k;
            EXPECT_EQ(hostValueAt(*facies, well.i, well.j, k), float(mostOf)) << well.name << " layer " << k;
            // Every well cell of a result holds its upscaled value.
            EXPECT_EQ(hostValueAt(*faciesModel, well.i, well.j, k), float(mostOf)) << well.name << " layer " << k;
            EXPECT_EQ(hostValueAt(*poroModel, well.i, well.j, k), hostValueAt(*poro, well.i, well.j, k));
        }
    // Only the well cells are upscaled; the results fill every cell.
    EXPECT_EQ(poro->defined, 3 * kHostNk);
    EXPECT_EQ(poroModel->defined, kHostNi * kHostNj * kHostNk);
    EXPECT_EQ(faciesModel->defined, kHostNi * kHostNj * kHostNk);
    EXPECT_NE(report.find("Checks"), std::string::npos);
    EXPECT_EQ(sink.count("error"), 0);
}

TEST(CelloriaHostRun, ArchiveReadsBackBitForBitAndInfoListsIt) {
    HostProject project;
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    std::vector<hostrun::ArchiveItem> written;
    ASSERT_TRUE(hostrun::runProject(project.options(), nullptr, &written));
    std::vector<hostrun::ArchiveItem> read;
    ASSERT_TRUE(hostrun::readArchive(project.output() / hostrun::kArchiveFile, read));
    ASSERT_EQ(read.size(), written.size());
    int properties = 0;
    for (size_t n = 0; n < read.size(); ++n) {
        EXPECT_EQ(read[n].label, written[n].label);
        EXPECT_EQ(read[n].className, written[n].className);
        EXPECT_EQ(read[n].bits, written[n].bits) << read[n].label;
        properties += read[n].property ? 1 : 0;
    }
    EXPECT_EQ(properties, 5);

    // A cut archive is refused with one message naming the file, and nothing listed.
    const std::string whole = readWholeFile(project.output() / hostrun::kArchiveFile);
    const fs::path cut = project.folder.path() / "cut.arc";
    writeHostFile(cut, whole.substr(0, whole.size() / 2));
    {
        ms::RecordingSink cutSink;
        ms::ScopedSink cutScoped(cutSink);
        std::vector<hostrun::ArchiveItem> partial;
        EXPECT_FALSE(hostrun::readArchive(cut, partial));
        EXPECT_TRUE(partial.empty());
        ASSERT_EQ(cutSink.texts("error").size(), 1u);
        EXPECT_NE(cutSink.texts("error")[0].find(cut.string()), std::string::npos) << cutSink.texts("error")[0];
    }

    // The program's `info` lists the same checksums, and exits 0.
    int exitCode = -1;
    bool started = false;
    CString output;
    const std::string command = "celloria-host info " + (project.output() / hostrun::kArchiveFile).string();
    EXPECT_TRUE(sys::runProcess(CELLORIA_HOST_EXE, command.c_str(), true, false, &started, "", &exitCode, &output));
    EXPECT_EQ(exitCode, 0);
    const std::string listing = output.GetString();
    for (const hostrun::ArchiveItem& item : written) {
        if (!item.property) continue;
        char checksum[40];
        std::snprintf(checksum, sizeof checksum, "checksum %016llx",
                      static_cast<unsigned long long>(hostrun::checksumOf(item.bits)));
        EXPECT_NE(listing.find(checksum), std::string::npos) << item.label << "\n" << listing;
    }
}

// A value is kept as a float: it is the NULL value when its float is the NULL value's, and it cannot be one
// whose float is the undefined marker. Depths in feet are read in metres.
TEST(CelloriaHostLas, NullValueIsComparedAfterNarrowingToFloat) {
    const std::string header = "~V\n VERS. 2.0 :\n WRAP. NO :\n~W\n NULL. -999.25 :\n~C\n DEPT.F :\n PHIT.V/V :\n~A\n";
    hostinput::LasData las;
    std::string error;
    ASSERT_TRUE(hostinput::parseLas(header + "100 -999.2500000001\n101 0.2\n", "w.las", las, error)) << error;
    ASSERT_EQ(las.curves.size(), 1u);
    EXPECT_FALSE(isDef(las.curves[0].values[0]));
    EXPECT_FLOAT_EQ(las.curves[0].values[1], 0.2f);
    EXPECT_DOUBLE_EQ(las.depths[0], 30.48);
    EXPECT_DOUBLE_EQ(las.depths[1], 101 * 0.3048);
    EXPECT_EQ(las.rowLines, (std::vector<int>{10, 11}));

    for (const char* marker : {"3.4028234e38", "-3.4028234e38", "1e39"}) {
        EXPECT_FALSE(hostinput::parseLas(header + "100 0.1\n101 " + marker + "\n", "w.las", las, error));
        EXPECT_EQ(error,
                  "w.las, line 11: value " + std::string(marker) + " of curve PHIT is beyond the range of log values");
    }
}

// Settings for a facies code that the facies result does not hold are reported, and the run goes on.
TEST(CelloriaHostRun, SettingsOfAFaciesTheResultDoesNotHoldAreReported) {
    HostProject project;
    std::string text = hostProjectText();
    const std::string last = R"("1": { "method": 7 } })";
    text.replace(text.find(last), last.size(), R"("1": { "method": 7 }, "7": { "method": 7 } })");
    writeHostFile(project.folder.path() / "project.json", text);
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    ASSERT_TRUE(hostrun::runProject(project.options(), nullptr));
    const std::vector<std::string> warnings = sink.texts("warning");
    const std::string expected =
        "model Poro, zone Top: the settings of facies 7 are not used: Facies holds no cell of code 7 in the zone";
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), expected), 1) << testing::PrintToString(warnings);
}

// Regression: a well whose samples all lay above the grid gave no cell, and neither the run nor the report said so.
TEST(CelloriaHostRun, RegressionAWellThatGivesNoCellIsWarnedOfAndTheReportCountsEachWellsCells) {
    HostProject project;
    // W3's path crosses the grid, its samples end 940 m above it.
    writeHostFile(project.folder.path() / "W3.las", hostLasText(2, -1000));
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    std::string report;
    ASSERT_TRUE(hostrun::runProject(project.options(), &report)) << ::testing::PrintToString(sink.texts("error"));
    const std::vector<std::string> warnings = sink.texts("warning");
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(),
                         "well W3 (W3.las) gives no upscaled cell: no defined sample of its logs lies in a cell that "
                         "its path crosses: its 60 defined samples lie at MD 990.5 to 1049.5 m, its survey (W3.dev) "
                         "covers MD 0.0 to 2100.0 m and its path crosses the cells at MD 2000.0 to 2040.0 m"),
              1)
        << ::testing::PrintToString(warnings);
    EXPECT_NE(report.find("; 3 wells\nZone Top: layers 1 to 2\nZone Base: layers 3 to 4\nWell W1: 4 upscaled cells\n"
                          "Well W2: 4 upscaled cells\nWell W3: no upscaled cell\n"),
              std::string::npos)
        << report;
    EXPECT_EQ(readWholeFile(project.output() / hostrun::kReportFile), report);
}

// ---- results files ----

// The project with the given keyword for its porosity model.
std::string hostProjectWithKeyword(const std::string& keyword) {
    std::string t = hostProjectText();
    const std::string output = R"("output": "Poro",)";
    return t.replace(t.find(output), output.size(), output + R"( "keyword": ")" + keyword + "\",");
}

// A results file as a simulator-format reader takes it: its keywords and which cells ACTNUM marks active.
struct HostGridFile {
    std::vector<std::string> keywords;
    std::vector<bool> active;  // by layer: whether every cell of the layer is active (false: none is)
};
// The files are read one after the other, as a deck that includes the facies file after the grid file does.
HostGridFile readHostGridFile(const std::vector<fs::path>& files) {
    HostGridFile out;
    shared::Ptr<PillarGrid2> grid;
    std::vector<CornerPointKeyword> keywords;
    std::string text;
    for (const fs::path& file : files) text += readWholeFile(file);
    const std::string file = files.front().string();
    EXPECT_TRUE(CornerPointFile::parse(text, file.c_str(), grid, &keywords, nullptr)) << file;
    if (!grid) return out;
    for (const CornerPointKeyword& keyword : keywords) out.keywords.push_back(keyword.name.GetString());
    for (int k = 0; k < kHostNk; ++k) {
        int active = 0;
        for (int j = 0; j < kHostNj; ++j)
            for (int i = 0; i < kHostNi; ++i) active += grid->isCellActive(Index3(i, j, k)) ? 1 : 0;
        EXPECT_TRUE(active == 0 || active == kHostNi * kHostNj) << file << " layer " << k << ": " << active;
        out.active.push_back(active > 0);
    }
    return out;
}

// Properties go to results.grdecl under the project's keywords, facies codes to a file of their own that holds
// only their keyword (no grid), and ACTNUM is 0 where a property of either file holds no value (zone Base, which
// the porosity model leaves out).
TEST(CelloriaHostRun, ResultsFilesNameOutputsByTheirKeywordsAndMarkCellsWithoutValueInactive) {
    HostProject project;
    std::string text = hostProjectWithKeyword("PORO");
    const std::string base = R"(,
                 "Base": { "method": 7, "minimum": 0.0, "maximum": 0.4 })";
    ASSERT_NE(text.find(base), std::string::npos);
    writeHostFile(project.folder.path() / "project.json", text.erase(text.find(base), base.size()));
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    ASSERT_TRUE(hostrun::runProject(project.options(), nullptr)) << ::testing::PrintToString(sink.texts("error"));

    const HostGridFile results = readHostGridFile({project.output() / hostrun::kResultsFile});
    EXPECT_EQ(results.keywords, std::vector<std::string>{"PORO"});
    EXPECT_EQ(results.active, (std::vector<bool>{true, true, false, false}));
    const HostGridFile deck =
        readHostGridFile({project.output() / hostrun::kResultsFile, project.output() / hostrun::kFaciesFile});
    EXPECT_EQ(deck.keywords, (std::vector<std::string>{"PORO", "FACIES"}));
    EXPECT_EQ(deck.active, results.active);
    EXPECT_EQ(readWholeFile(project.output() / hostrun::kFaciesFile).rfind("FACIES\n", 0), 0u);
}

// ---- report statistics ----

struct HostPercentileCase {
    const char* name;
    std::vector<double> values;
};

void PrintTo(const HostPercentileCase& c, std::ostream* out) { *out << c.name; }

std::vector<double> hostManyValuesWithTies() {
    std::vector<double> values;
    for (int n = 0; n < 1001; ++n) values.push_back(double((n * 37) % 101) / 7.0);
    return values;
}

const double kInf = std::numeric_limits<double>::infinity();
const HostPercentileCase kHostPercentileCases[] = {
    {"one value", {0.25}},
    {"two values", {3.0, 1.0}},
    {"all equal", {2.0, 2.0, 2.0, 2.0, 2.0}},
    {"ties at the ranks", {9.0, 1.0, 2.0, 3.0, 2.0, 9.0, 1.0, 3.0, 9.0, 2.0, 9.0}},
    {"descending", {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
    {"undefined values left out", {UNDEF_DOUBLE, 0.3, std::nan(""), 0.1, kInf, 0.2, -kInf, 0.3}},
    {"no defined value", {UNDEF_DOUBLE, std::nan("")}},
    {"many values with ties", hostManyValuesWithTies()},
};

class CelloriaHostPercentiles : public testing::TestWithParam<HostPercentileCase> {};

// The report's P10, P50 and P90 are found by selection; they equal the rule the report states (linear between
// the ranks of the sorted defined values), computed here by sorting, for percentiles asked in any order.
TEST_P(CelloriaHostPercentiles, SelectionGivesTheSortedRule) {
    std::vector<double> sorted;
    for (double v : GetParam().values)
        if (isDef(v)) sorted.push_back(v);
    std::sort(sorted.begin(), sorted.end());
    const auto byRanks = [&](double p) {
        if (sorted.empty()) return std::nan("");
        const double at = p * double(sorted.size() - 1);
        const size_t below = size_t(std::floor(at));
        const size_t above = std::min(below + 1, sorted.size() - 1);
        return sorted[below] + (at - double(below)) * (sorted[above] - sorted[below]);
    };
    const std::vector<double> ps{0.9, 0.1, 0.5, 1.0, 0.0, 0.5};
    std::vector<double> values = GetParam().values;
    const std::vector<double> found = hostrun::percentilesOf(values, ps);
    ASSERT_EQ(found.size(), ps.size());
    for (size_t m = 0; m < ps.size(); ++m) {
        if (sorted.empty())
            EXPECT_TRUE(std::isnan(found[m])) << ps[m];
        else
            EXPECT_EQ(found[m], byRanks(ps[m])) << ps[m];
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CelloriaHostPercentiles, testing::ValuesIn(kHostPercentileCases),
                         [](const testing::TestParamInfo<HostPercentileCase>& info) {
                             return fixtures::caseName(info.param.name);
                         });

// ---- the program's command line ----

struct HostProgramRun {
    int exitCode = -1;
    std::string printed;  // its last 4 kB
};

HostProgramRun runHostProgram(const std::string& arguments, const fs::path& folder) {
    HostProgramRun run;
    bool started = false;
    CString output;
    sys::runProcess(CELLORIA_HOST_EXE, ("celloria-host " + arguments).c_str(), true, false, &started,
                    folder.string().c_str(), &run.exitCode, &output);
    run.printed = output.GetString();
    return run;
}

// Regression: relative paths were taken from the folder the library's program runner had made current, so the
// outputs went elsewhere than reported, and the stand-alone programs and the engine marker were not found.
TEST(CelloriaHostProgram, RegressionRelativePathsAreTakenFromTheFolderItStartedIn) {
    HostProject project;
    writeHostFile(project.folder.path() / "project.json", hostProgramsProjectText());
    WorkFolder start;
    const std::string relativeProject = fs::relative(project.folder.path(), start.path()).string();
    const std::string programs = fs::relative(fs::path(CELLORIA_GSLIB_DIR).parent_path(), start.path()).string();
    const HostProgramRun run =
        runHostProgram("--output rel-out --app-folder " + programs + " " + relativeProject, start.path());
    EXPECT_EQ(run.exitCode, 0) << run.printed;
    EXPECT_NE(run.printed.find("Written to " + (start.path() / "rel-out").string() + ":"), std::string::npos)
        << run.printed;
    for (const char* name : {hostrun::kResultsFile, hostrun::kReportFile, hostrun::kArchiveFile})
        EXPECT_TRUE(fs::is_regular_file(start.path() / "rel-out" / name)) << name;

    // The marker of the in-process engines in a relative application folder that has no programs.
    WorkFolder marked;
    writeHostFile(marked.path() / "use_geostat_dll.lock", "");
    const HostProgramRun inProcess = runHostProgram(
        "--app-folder " + fs::relative(marked.path(), start.path()).string() + " " + relativeProject, start.path());
    EXPECT_EQ(inProcess.exitCode, 0) << inProcess.printed;
    EXPECT_TRUE(fs::is_regular_file(project.output() / hostrun::kResultsFile));
}

TEST(CelloriaHostProgram, HelpPrintsTheUsageAndSucceeds) {
    WorkFolder start;
    for (const char* option : {"--help", "-h"}) {
        const HostProgramRun run = runHostProgram(option, start.path());
        EXPECT_EQ(run.exitCode, 0) << option;
        EXPECT_EQ(run.printed.rfind("usage: celloria-host", 0), 0u) << option << "\n" << run.printed;
    }
}

// Regression: on a terminal the last progress line ("Writing the results ...") was left standing, and the report's
// first line followed it on the same line.
TEST(CelloriaHostProgram, RegressionTheLastProgressLineIsClearedBeforeTheReport) {
    HostProject project;
    const std::string folder = project.folder.path().string();
    // The program's output and errors go to a terminal of its own, whose other end the test reads.
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    // A system without pseudo-terminals (a fresh root without /dev/pts) has no terminal to give the program.
    const char* sideName =
        terminal >= 0 && grantpt(terminal) == 0 && unlockpt(terminal) == 0 ? ptsname(terminal) : nullptr;
    if (!sideName || access(sideName, R_OK | W_OK) != 0) {
        const std::string reason = std::strerror(errno);
        if (terminal >= 0) close(terminal);
        GTEST_SKIP() << "no terminal can be opened here (no /dev/ptmx or /dev/pts): " << reason;
    }
    const std::string side = sideName;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int program = open(side.c_str(), O_RDWR);
        if (program < 0 || dup2(program, STDOUT_FILENO) < 0 || dup2(program, STDERR_FILENO) < 0) _exit(127);
        execl(CELLORIA_HOST_EXE, "celloria-host", folder.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string printed;
    char buffer[4096];
    // The read fails (EIO) once the program has ended and its side is closed.
    for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;) printed.append(buffer, size_t(got));
    int status = 0;
    waitpid(child, &status, 0);
    close(terminal);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << printed;
    const size_t writing = printed.rfind("Writing the ");
    const size_t report = printed.find("Grid: ");
    ASSERT_NE(writing, std::string::npos) << printed;
    ASSERT_NE(report, std::string::npos) << printed;
    ASSERT_LT(writing, report);
    EXPECT_NE(printed.substr(writing, report - writing).find("\r\033[K"), std::string::npos)
        << ::testing::PrintToString(printed.substr(writing, report - writing));
}

// Regression: a path that the system could not look at (a name too long, a loop of links, a folder the user may
// not enter) ended the program with an uncaught filesystem_error (exit 134) instead of an error naming it.
TEST(CelloriaHostProgram, RegressionAPathItCannotLookAtIsAnErrorNamingItAndTheReason) {
    HostProject project;
    WorkFolder start;
    const std::string tooLong(300, 'p');
    fs::create_symlink("loop", start.path() / "loop");
    const std::string projectFolder = project.folder.path().string();
    struct Case {
        std::string arguments, message;
    };
    const Case cases[] = {
        {tooLong, (start.path() / tooLong).string() + ": cannot be accessed (File name too long)"},
        {"loop/project", (start.path() / "loop/project").string() + ": cannot be accessed (Too many levels"},
        {"--output " + tooLong + " " + projectFolder, (start.path() / tooLong).string() + ": cannot be accessed"},
        {"--project-file " + tooLong + " " + projectFolder,
         (project.folder.path() / tooLong).string() + ": cannot be accessed (File name too long)"},
        {"--app-folder " + tooLong + " " + projectFolder, (start.path() / tooLong).string() + ": cannot be accessed"},
        // A path through a file: nothing is there.
        {projectFolder + "/grid.grdecl/sub", "Project folder not found: " + projectFolder + "/grid.grdecl/sub"},
    };
    for (const Case& c : cases) {
        const HostProgramRun run = runHostProgram(c.arguments, start.path());
        EXPECT_EQ(run.exitCode, 1) << c.arguments.substr(0, 80) << "\n" << run.printed;
        EXPECT_NE(run.printed.find("error: " + c.message), std::string::npos) << c.message << "\n" << run.printed;
    }
    EXPECT_FALSE(fs::exists(project.output()));
}

// A folder on the way that the user may not enter: the same error, with the system's reason.
TEST(CelloriaHostProgram, RegressionAFolderTheUserMayNotEnterIsAnErrorNamingIt) {
    if (geteuid() == 0) GTEST_SKIP() << "runs as the superuser, who may enter every folder";
    WorkFolder start;
    fs::create_directories(start.path() / "closed" / "project");
    fs::permissions(start.path() / "closed", fs::perms::none);
    const HostProgramRun closed = runHostProgram("closed/project", start.path());
    fs::permissions(start.path() / "closed", fs::perms::owner_all);
    EXPECT_EQ(closed.exitCode, 1) << closed.printed;
    EXPECT_NE(
        closed.printed.find((start.path() / "closed/project").string() + ": cannot be accessed (Permission denied)"),
        std::string::npos)
        << closed.printed;
}

// Regression: a LAS file, a survey or a grid file that started with a UTF-8 byte-order mark was refused, while the
// project file with one was read.
TEST(CelloriaHostReaders, RegressionAByteOrderMarkIsSkippedByEveryReader) {
    const std::string mark = "\xEF\xBB\xBF";
    hostinput::LasData las, marked;
    std::string error;
    ASSERT_TRUE(hostinput::parseLas(hostLasText(0), "w.las", las, error)) << error;
    ASSERT_TRUE(hostinput::parseLas(mark + hostLasText(0), "w.las", marked, error)) << error;
    EXPECT_EQ(marked.depths, las.depths);
    EXPECT_EQ(marked.rowLines, las.rowLines);
    ASSERT_EQ(marked.curves.size(), las.curves.size());
    for (size_t c = 0; c < las.curves.size(); ++c) EXPECT_EQ(marked.curves[c].values, las.curves[c].values);

    std::vector<hostinput::SurveyStation> stations;
    ASSERT_TRUE(hostinput::parseSurvey(mark + hostSurveyText(kHostWells[0]), "w.dev", stations, error)) << error;
    EXPECT_EQ(stations.size(), 2u);

    hostinput::ProjectSpec spec;
    ASSERT_TRUE(hostinput::parseProject(mark + hostProjectText(), "project.json", spec, error)) << error;
    EXPECT_EQ(spec.models.size(), 2u);

    // Regression: the grid reader refused the mark before SPECGRID, quoting it unseen.
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    shared::Ptr<PillarGrid2> grid;
    EXPECT_TRUE(CornerPointFile::parse(mark + hostGridText(), "grid.grdecl", grid, nullptr, nullptr));
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->getCell3Size().k, kHostNk);
    EXPECT_EQ(sink.count("error"), 0) << ::testing::PrintToString(sink.texts("error"));
}

// ---- malformed inputs ----

// What a row does to the run's surroundings besides the file it replaces.
enum class HostCondition {
    none,
    readOnlyOutput,  // the earlier output folder is read-only
    fileSizeLimit,   // files cannot grow past 1 kB, as on a full disk
};

struct HostBadInput {
    const char* name;
    const char* file;                   // replaced in the project (null: none)
    std::function<std::string()> text;  // empty: the file is removed
    const char* message;                // part of the error
    HostCondition condition = HostCondition::none;
    std::function<std::string()> project = nullptr;  // the project file too, where the row needs other steps
};

void PrintTo(const HostBadInput& bad, std::ostream* out) { *out << bad.name; }

std::string hostLasWithout(const std::string& line) {
    std::string text = hostLasText(0);
    text.erase(text.find(line), line.size());
    return text;
}

// Well w's log with the data row of sample n (the file's line 12 + n) replaced.
std::string hostLasWithRow(int well, int n, const std::string& row) {
    std::string text = hostLasText(well);
    size_t start = 0;
    for (int line = 0; line < 11 + n; ++line) start = text.find('\n', start) + 1;
    return text.replace(start, text.find('\n', start) - start, row);
}

// A text with its first `from` replaced by `to`.
std::string hostReplaced(std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
}

// Well w's log with a permeability curve PERM (in `unit`) after the others, holding `value` at sample n and `other`
// elsewhere.
std::string hostLasWithPermeability(int well, int n, const std::string& value, const std::string& other = "120",
                                    const std::string& unit = "MD") {
    std::string text =
        hostReplaced(hostLasText(well), " FACIES. : code\n", " FACIES. : code\n PERM." + unit + " : perm.\n");
    size_t start = text.find("~ASCII\n") + 7;
    for (int row = 0; row < kHostSamples; ++row) {
        const size_t end = text.find('\n', start);
        const std::string added = " " + (row == n ? value : other);
        text.insert(end, added);
        start = end + added.size() + 1;
    }
    return text;
}

// The project upscaling the permeability log too.
std::string hostProjectWithPermeability() {
    return hostReplaced(hostProjectText(), R"({ "log": "PHIT", "property": "PoroWells")",
                        R"({ "log": "PERM", "property": "PermWells" },
                 { "log": "PHIT", "property": "PoroWells")");
}

// The project with the given upscaling of the facies log.
std::string hostProjectWithFaciesNames(const std::string& names) {
    return hostReplaced(hostProjectText(), R"("average": "most_of" })",
                        R"("average": "most_of", "facies_names": )" + names + " }");
}

// The project with a variogram of the given nugget in zone Base of the facies model.
std::string hostProjectWithNugget(const std::string& nugget) {
    return hostReplaced(
        hostProjectText(), R"("Base": { "method": 7 })",
        R"("Base": { "method": 7, "variogram": { "range": [500, 500, 5], "nugget": )" + nugget + " } }");
}

// The project with zone Top's facies simulated (method 10) from the given facies records.
std::string hostFaciesRecordsProject(const std::string& records) {
    std::string t = hostProjectText(10);
    const std::string top = R"("Top": { "method": 10 })";
    return t.replace(t.find(top), top.size(), R"("Top": { "method": 10, "facies": )" + records + " }");
}

const HostBadInput kHostBadInputs[] = {
    {"missing VERS keyword", "W1.las", [] { return hostLasWithout(" VERS. 2.0 : version\n"); },
     "W1.las, line 10: ~ASCII section before the VERS keyword of ~VERSION"},
    {"missing curve section", "W2.las",
     [] {
         std::string t = hostLasText(1);
         return t.substr(0, t.find("~CURVE"));
     },
     "W2.las: no ~CURVE section"},
    {"truncated LAS", "W1.las",
     [] {
         const std::string t = hostLasText(0);
         return t.substr(0, t.find("2010.5") + 9);
     },
     "W1.las, line 32: expected 3 values, found 2"},
    {"LAS depth going back", "W3.las",
     [] {
         std::string t = hostLasText(2);
         return t + "2000.0 0.1 1\n";
     },
     "W3.las, line 72: depth 2000.0 does not increase"},
    {"well outside the grid", "W2.dev", [] { return std::string("MD X Y TVD\n0 0 0 0\n2100 0 0 2100\n"); },
     "well W2 (W2.dev): its path does not cross an active cell of the grid"},
    {"survey row short", "W3.dev", [] { return std::string("MD X Y TVD\n0 612250 7120050 0\n2100 612250\n"); },
     "W3.dev, line 3: expected 4 values (MD X Y TVD), found 2"},
    {"unknown method", "project.json", [] { return hostProjectText(26); },
     "model Facies, zone Top: unknown modelling method 26"},
    {"method out of range", "project.json", [] { return hostProjectText(42); },
     "model Facies, zone Top: unknown modelling method 42"},
    // Regression: accepted, and failed every run ("The directory for loading/saving the files is empty").
    {"user program method", "project.json", [] { return hostProjectText(15); },
     "project.json: models[0].zones.Top.method: method 15 (the user's own program) is not offered by this host"},
    // Regression: accepted, and every cell of the zone or facies took 0, the assignment's default constant.
    {"assignment as a facies' method", "project.json",
     [] { return hostReplaced(hostProjectText(), R"("0": { "method": 7 })", R"("0": { "method": 13 })"); },
     "project.json: models[1].zones.Top.facies.0.method: method 13 (assignment) is not offered by this host"},
    {"user program method as a facies' method", "project.json",
     [] { return hostReplaced(hostProjectText(), R"("0": { "method": 7 })", R"("0": { "method": 15 })"); },
     "project.json: models[1].zones.Top.facies.0.method: method 15 (the user's own program)"},
    // Regression: the modelling step failed without its reason.
    {"facies model with a maximum below every code", "project.json",
     [] {
         return hostReplaced(hostProjectText(6), R"("Top": { "method": 6 })",
                             R"("Top": { "method": 6, "maximum": -1 })");
     },
     "project.json: models[0].zones.Top.maximum: no value of model Facies can meet the maximum -1: its data "
     "FaciesWells are facies codes 0..254"},
    {"porosity of a facies with a minimum above 1", "project.json",
     [] { return hostReplaced(hostProjectText(), R"("0": { "method": 7 })", R"("0": { "method": 6, "minimum": 2 })"); },
     "project.json: models[1].zones.Top.facies.0.minimum: no value of model Poro can meet the minimum 2: its data "
     "PoroWells are porosity (log PHIT), a fraction 0..1"},
    // Regression: the parser ended the text at a NUL and read no further.
    {"NUL byte in the project", "project.json",
     [] { return hostReplaced(hostProjectText(), "\n  \"zones\"", std::string("\0\n  \"zones\"", 11)); },
     "project.json, line 2: a NUL byte: a project file is JSON text, which holds none"},
    {"project syntax error", "project.json",
     [] {
         std::string t = hostProjectText();
         t.erase(t.find("\"zones\""), 1);
         return t;
     },
     "project.json, line 3: syntax error"},
    {"project number beyond double range", "project.json",
     [] {
         std::string t = hostProjectText();
         t.replace(t.find("\"method\": 7 }"), 13, "\"method\": 7e999 }");
         return t;
     },
     "project.json, line 12: the number 7e999 is beyond the range of a double"},
    {"project missing grid keyword", "project.json",
     [] {
         std::string t = hostProjectText();
         t.erase(t.find("\"grid\""), std::string("\"grid\": \"grid.grdecl\",").size());
         return t;
     },
     "project.json: (top): missing key \"grid\""},
    {"keyword in lower case", "project.json", [] { return hostProjectWithKeyword("poro"); },
     "project.json: models[1].keyword: \"poro\" is not a grid keyword"},
    {"keyword longer than 8 characters", "project.json", [] { return hostProjectWithKeyword("POROSITY2"); },
     "project.json: models[1].keyword: \"POROSITY2\" is not a grid keyword"},
    {"keyword of the grid itself", "project.json", [] { return hostProjectWithKeyword("ACTNUM"); },
     "project.json: models[1].keyword: \"ACTNUM\" is not a grid keyword"},
    {"keyword of two models", "project.json", [] { return hostProjectWithKeyword("FACIES"); },
     "project.json: models[1].keyword: keyword \"FACIES\" is that of model \"Facies\" (models[0]) too"},
    {"missing log file", "project.json",
     [] {
         std::string t = hostProjectText();
         t.replace(t.find("W3.las"), 6, "W9.las");
         return t;
     },
     "W9.las: cannot be read (no such file)"},
    {"facies method on continuous data", "project.json",
     [] {
         std::string t = hostProjectText();
         const std::string base = R"("Base": { "method": 7, "minimum": 0.0, "maximum": 0.4 })";
         return t.replace(t.find(base), base.size(), R"("Base": { "method": 10 })");
     },
     "project.json: models[1].zones.Base.method: method 10 makes a facies model (indicator simulation), and "
     "PoroWells, the data of model Poro, is continuous (not a discrete upscaled property)"},
    // Regression: methods 9 and 11 on continuous data failed after modelling had begun, without a reason.
    {"truncated Gaussian simulation on continuous data", "project.json",
     [] {
         return hostReplaced(hostProjectText(), R"("Base": { "method": 7, "minimum": 0.0, "maximum": 0.4 })",
                             R"("Base": { "method": 9 })");
     },
     "project.json: models[1].zones.Base.method: method 9 makes a facies model (truncated Gaussian simulation), "
     "and PoroWells, the data of model Poro, is continuous"},
    {"facies method as a facies' method on continuous data", "project.json",
     [] { return hostReplaced(hostProjectText(), R"("0": { "method": 7 })", R"("0": { "method": 11 })"); },
     "project.json: models[1].zones.Top.facies.0.method: method 11 makes a facies model (truncated Gaussian "
     "simulation, second method), and PoroWells, the data of model Poro, is continuous"},
    // A minimum above every float held each modelled cell at an infinity.
    {"minimum beyond a float's range", "project.json",
     [] { return hostReplaced(hostProjectText(), R"("minimum": 0.0, "maximum": 0.4)", R"("minimum": 1e39)"); },
     "project.json: models[1].zones.Base.minimum: the minimum 1e+39 is above every value a cell can hold (a float, "
     "at most 3.4e+38)"},
    // Regression: method 6 with "horizontal" failed every run with no reason on the stand-alone route, and ignored
    // the setting in process.
    {"kriging interpolation set horizontal", "project.json",
     [] {
         return hostReplaced(hostProjectText(), R"("Base": { "method": 7, "minimum": 0.0, "maximum": 0.4 })",
                             R"("Base": { "method": 6, "horizontal": true })");
     },
     "project.json: models[1].zones.Base.horizontal: model Poro, zone Base: method 6 cannot interpolate "
     "horizontally (it solves one system for all the points of a layer); it follows the layers: leave "
     "\"horizontal\" false"},
    {"kriging interpolation set horizontal as a facies' method", "project.json",
     [] {
         return hostReplaced(hostProjectText(), R"("0": { "method": 7 })",
                             R"("0": { "method": 6, "horizontal": true })");
     },
     "project.json: models[1].zones.Top.facies.0.horizontal: model Poro, zone Top, facies 0: method 6 cannot "
     "interpolate horizontally"},
    // Regression: method 12 as a facies' own method was read, and every run then failed without a reason.
    {"method 12 as a facies' method under 12", "project.json",
     [] { return hostReplaced(hostProjectText(), R"("1": { "method": 7 })", R"("1": { "method": 12 })"); },
     "project.json: models[1].zones.Top.facies.1.method: model Poro, zone Top, facies 1: method 12 models a zone "
     "facies by facies and cannot be a facies' own method; give the facies a method that models it (7, say)"},
    {"method 12 as a facies' method under 7", "project.json",
     [] {
         return hostReplaced(hostProjectText(), R"("Base": { "method": 7, "minimum": 0.0, "maximum": 0.4 })",
                             R"("Base": { "method": 7, "facies": { "0": { "method": 12 } } })");
     },
     "project.json: models[1].zones.Base.facies.0.method: model Poro, zone Base, facies 0: method 12 models a zone "
     "facies by facies"},
    // Regression: Gaussian simulation through a chain that ends in a logarithm took the logarithms for normal scores
    // (porosity up to 63); with the normal score first it failed at run time, as though the data held no value.
    {"simulation through a chain ending in a logarithm", "project.json",
     [] {
         return hostReplaced(hostProjectText(), R"("Base": { "method": 7, "minimum": 0.0, "maximum": 0.4 })",
                             R"("Base": { "method": 8, "transformations": ["logarithmic"] })");
     },
     "project.json: models[1].zones.Base.transformations: model Poro, zone Base: Gaussian simulation (method 8) "
     "takes the last values of the chain as normal scores, and this chain ends in \"logarithmic\": end it with "
     "\"normal_score\", or give none"},
    {"simulation by 28 with the normal score before a logarithm, as a facies' method", "project.json",
     [] {
         return hostReplaced(hostProjectText(), R"("0": { "method": 7 })",
                             R"("0": { "method": 28, "transformations": ["normal_score", "logarithmic"] })");
     },
     "project.json: models[1].zones.Top.facies.0.transformations: model Poro, zone Top, facies 0: Gaussian "
     "simulation (method 28) takes the last values of the chain as normal scores, and this chain ends in "
     "\"logarithmic\""},
    {"simulation by 8 with the normal score before a logarithm, as a facies' method", "project.json",
     [] {
         return hostReplaced(hostProjectText(), R"("1": { "method": 7 })",
                             R"("1": { "method": 8, "transformations": ["normal_score", "logarithmic"] })");
     },
     "project.json: models[1].zones.Top.facies.1.transformations: model Poro, zone Top, facies 1: Gaussian "
     "simulation (method 8)"},
    // Regression: a grid without an active cell was refused as a well's path crossing no active cell.
    {"grid without an active cell", "grid.grdecl", [] { return hostGridText() + "ACTNUM\n48*0\n/\n"; },
     "grid.grdecl: the grid has no active cell (ACTNUM is 0 in every cell)"},
    {"facies record without data or proportion", "project.json",
     [] { return hostFaciesRecordsProject(R"({ "5": { "variogram": { "range": [200, 200, 5] } } })"); },
     "model Facies, zone Top, facies 5: no upscaled cell of the zone holds it, and the project gives no proportion"},
    {"facies proportion above 100", "project.json",
     [] { return hostFaciesRecordsProject(R"({ "1": { "proportion": 120 } })"); },
     "project.json: models[0].zones.Top.facies.1.proportion: expected 0..100 (percent)"},
    {"facies code beyond the code lists", "project.json",
     [] { return hostFaciesRecordsProject(R"({ "300": { "proportion": 5 } })"); },
     "project.json: models[0].zones.Top.facies: \"300\" is not a facies code 0..254"},
    {"vertical proportions outside indicator simulation", "project.json",
     [] {
         std::string t = hostProjectText();
         const std::string base = R"("Base": { "method": 7 })";
         return t.replace(t.find(base), base.size(), R"("Base": { "method": 7, "vertical_proportions": true })");
     },
     "project.json: models[0].zones.Base.vertical_proportions: only indicator simulation (method 10) reads them"},
    {"collocated cokriging on a facies result", "project.json",
     [] {
         std::string t = hostProjectText();
         const std::string base = R"("Base": { "method": 7, "minimum": 0.0, "maximum": 0.4 })";
         return t.replace(t.find(base), base.size(),
                          R"("Base": { "method": 8, "collocated": { "property": "Facies" } })");
     },
     "model Poro, zone Base: collocated cokriging needs an earlier continuous model, and Facies is none"},
    {"report naming no model", "project.json",
     [] {
         std::string t = hostProjectText();
         return t.insert(t.rfind('}'), R"(, "report": { "porosity": "PoroWells" })");
     },
     "project.json: report.porosity: no model \"PoroWells\""},
    {"grid deck broken", "grid.grdecl", [] { return std::string("SPECGRID\n4 3 4 1 F /\nCOORD\n1 2 3 /\n"); },
     "grid.grdecl, line"},
    // A curve declared after the data held no value and was read past by the upscaling.
    {"LAS curve section after the data", "W1.las",
     [] {
         const std::string t = hostLasText(0);
         std::string out = hostReplaced(t.substr(0, t.find("~ASCII\n") + 7), " FACIES. : code\n", "");
         for (int n = 0; n < kHostSamples; ++n) out += std::to_string(hostSampleMd(n)) + " 0.1\n";
         return out + "~CURVE\n FACIES. : code\n";
     },
     "W1.las, line 71: section \"~CURVE\" after ~ASCII"},
    // The rows before it were judged by the default NULL value.
    {"LAS NULL value after the data", "W1.las", [] { return hostLasText(0) + "~WELL\n NULL. -1 : null value\n"; },
     "W1.las, line 72: section \"~WELL\" after ~ASCII"},
    {"LAS value whose float is the undefined marker", "W2.las",
     [] { return hostLasWithRow(1, 2, "1992.5 3.4028234e38 0"); },
     "W2.las, line 14: value 3.4028234e38 of curve PHIT is beyond the range of log values"},
    {"LAS depth in an unknown unit", "W2.las", [] { return hostReplaced(hostLasText(1), "DEPT.M", "DEPT.S"); },
     "W2.las, line 8: the depth curve DEPT is in \"S\""},
    {"LAS porosity in percent", "W1.las", [] { return hostReplaced(hostLasText(0), "PHIT.V/V", "PHIT.%"); },
     "W1.las, line 9: the porosity curve PHIT is in percent"},
    // Regression: modelled as a permeability in darcy (115 to 183), with exit 0.
    {"LAS porosity under a permeability unit", "W1.las",
     [] { return hostReplaced(hostLasText(0), "PHIT.V/V", "PHIT.D"); },
     "W1.las, line 9: the porosity curve PHIT is in \"D\", a permeability unit"},
    {"LAS negative porosity", "W3.las", [] { return hostLasWithRow(2, 5, "1995.5 -0.02 0"); },
     "W3.las, line 17: negative porosity -0.02 in curve PHIT"},
    {"LAS facies code not whole", "W2.las", [] { return hostLasWithRow(1, 3, "1993.5 0.1 1.5"); },
     "W2.las, line 15: facies code 1.5 of curve FACIES is not a whole number"},
    // Impossible log values went into the model: a porosity of 1e30 gave a result cell of 3.3e29.
    {"LAS porosity above 1", "W1.las", [] { return hostLasWithRow(0, 2, "1992.5 1e30 0"); },
     "W1.las, line 14: porosity 1e+30 in curve PHIT is above 1: porosity is read as a fraction (V/V)"},
    // Regression: a tight rock in percent (values at or below 1) under PCT was modelled as a fraction.
    {"LAS tight porosity in percent under the unit PCT", "W2.las",
     [] { return hostReplaced(hostLasText(1), "PHIT.V/V", "PHIT.PCT"); },
     "W2.las, line 9: the porosity curve PHIT is in percent (unit PCT); porosity is read as a fraction (V/V)"},
    {"LAS porosity in percent under the unit P.U.", "W2.las", [] { return hostLasText(1, 0, "P.U."); },
     "W2.las, line 9: the porosity curve PHIT is in percent (unit P.U.)"},
    {"LAS porosity in percent without a unit", "W2.las", [] { return hostLasText(1, 0, ""); },
     "and the values look like percent (no unit)"},
    {"LAS negative permeability", "W1.las", [] { return hostLasWithPermeability(0, 4, "-5"); },
     "W1.las, line 17: negative permeability -5 in curve PERM", HostCondition::none, hostProjectWithPermeability},
    // Regression: a permeability of 1e35 mD went into the model.
    {"LAS permeability no rock has", "W1.las", [] { return hostLasWithPermeability(0, 4, "1e35"); },
     "W1.las, line 17: permeability 1e+35 mD in curve PERM is above 10^9 mD, more than any rock has; it may be a null "
     "value that the file does not declare (its NULL is -999.25)",
     HostCondition::none, hostProjectWithPermeability},
    {"LAS permeability in an unknown unit", "W1.las", [] { return hostLasWithPermeability(0, 4, "1", "1", "M2"); },
     "W1.las, line 11: the permeability curve PERM is in \"M2\"; permeability is read in MD (millidarcy) or D (darcy)",
     HostCondition::none, hostProjectWithPermeability},
    // Codes above the library's per-facies limit failed the modelling without a reason, and codes beyond the int
    // range became undefined: an empty facies model.
    {"LAS facies code above the maximum", "W3.las", [] { return hostLasWithRow(2, 5, "1995.5 0.1 300"); },
     "W3.las, line 17: facies code 300 of curve FACIES is outside 0..254"},
    {"LAS facies code beyond the int range", "W3.las", [] { return hostLasWithRow(2, 5, "1995.5 0.1 3e9"); },
     "W3.las, line 17: facies code 3e+09 of curve FACIES is outside 0..254"},
    {"LAS facies code of 1e30", "W3.las", [] { return hostLasWithRow(2, 5, "1995.5 0.1 1e30"); },
     "W3.las, line 17: facies code 1e+30 of curve FACIES is outside 0..254"},
    {"LAS negative facies code", "W3.las", [] { return hostLasWithRow(2, 5, "1995.5 0.1 -1"); },
     "W3.las, line 17: facies code -1 of curve FACIES is outside 0..254"},
    {"survey climbing faster than its MD", "W3.dev",
     [] { return std::string("MD X Y TVD\n0 612250 7120050 0\n33 612250 7120050 300\n2400 612250 7120050 2100\n"); },
     "W3.dev, line 3: an impossible path: the station is 300.00 m from the one before, over 33.00 m of MD"},
    {"survey MD step shorter than the distance", "W3.dev",
     [] {
         return std::string(
             "MD X Y TVD\n0 612250 7120050 0\n2100 612250 7120050 2100\n"
             "2200 612850 7120050 2150\n");
     },
     "W3.dev, line 4: an impossible path: the station is 602.08 m from the one before, over 100.00 m of MD"},
    {"project file missing", "project.json", nullptr, "project.json: cannot be read (no such file)"},
    {"grid file name too long for the system", "project.json",
     [] { return hostReplaced(hostProjectText(), "grid.grdecl", std::string(300, 'g')); },
     "cannot be accessed (File name too long)"},
    // Regression: the parser's own words ("invalid literal; last read: '/'").
    {"comment in the project", "project.json",
     [] { return hostReplaced(hostProjectText(), "{\n", "{\n  // the test's project\n"); },
     "project.json, line 2: a comment (\"//\"): JSON allows no comments"},
    // Regression: a refused name was printed raw: its escape sequence cleared the terminal, its line break split the
    // error line.
    {"control characters in a name", "project.json",
     [] { return hostReplaced(hostProjectText(), "\"name\": \"Top\"", "\"name\": \"Top\\u001b[2J\\nX\""); },
     "\"Top<U+001B>[2J<U+000A>X\""},
    {"project key given twice", "project.json",
     [] { return hostReplaced(hostProjectText(), "\n  \"zones\"", "\n  \"grid\": \"other.grdecl\",\n  \"zones\""); },
     "project.json, line 3: key \"grid\" given twice in one object"},
    {"output names equal in upper case", "project.json",
     [] { return hostReplaced(hostProjectText(), "\"output\": \"Poro\"", "\"output\": \"FACIES\""); },
     "project.json: models[1].output: keyword \"FACIES\" is that of model \"Facies\" (models[0]) too"},
    {"output named by a grid keyword", "project.json",
     [] { return hostReplaced(hostProjectText(), "\"output\": \"Poro\"", "\"output\": \"Zcorn\""); },
     "project.json: models[1].output: model Zcorn: its keyword \"ZCORN\" (the output's name in upper case; no "
     "\"keyword\" given) is not a grid keyword"},
    // The outputs' names in upper case were written as keywords unchecked, or refused after all the modelling.
    {"output whose keyword starts with a digit", "project.json",
     [] { return hostReplaced(hostProjectText(), "\"output\": \"Poro\"", "\"output\": \"1POR\""); },
     "project.json: models[1].output: model 1POR: its keyword \"1POR\""},
    {"output whose keyword starts with an underscore", "project.json",
     [] { return hostReplaced(hostProjectText(), "\"output\": \"Poro\"", "\"output\": \"_PORO\""); },
     "project.json: models[1].output: model _PORO: its keyword \"_PORO\""},
    {"output whose keyword is longer than 8 characters", "project.json",
     [] { return hostReplaced(hostProjectText(), "\"output\": \"Poro\"", "\"output\": \"POROSITY_LONG_NAME\""); },
     "project.json: models[1].output: model POROSITY_LONG_NAME: its keyword \"POROSITY_LONG_NAME\""},
    {"two names for one facies code", "project.json",
     [] { return hostProjectWithFaciesNames(R"({ "0": "shale", "0.0": "sand" })"); },
     "project.json: upscaling[0].facies_names: the keys \"0\" and \"0.0\" name one facies code 0"},
    {"facies name with a line break", "project.json",
     [] { return hostProjectWithFaciesNames(R"({ "0": "shale", "1": "sand\n    WARNING: none" })"); },
     "project.json: upscaling[0].facies_names.1: a name holds a line break or another control character"},
    {"negative nugget", "project.json", [] { return hostProjectWithNugget("-720"); },
     "project.json: models[0].zones.Base.variogram.nugget: expected 0..1"},
    {"nugget above the sill", "project.json", [] { return hostProjectWithNugget("5"); },
     "project.json: models[0].zones.Base.variogram.nugget: expected 0..1"},
    {"facies records nugget above the sill", "project.json",
     [] { return hostFaciesRecordsProject(R"({ "1": { "variogram": { "range": [200, 200, 5], "nugget": 1.5 } } })"); },
     "project.json: models[0].zones.Top.facies.1.variogram.nugget: expected 0..1"},
    {"unknown averaging number", "project.json",
     [] { return hostReplaced(hostProjectText(), "\"average\": \"arithmetic\"", "\"average\": 99"); },
     "project.json: upscaling[1].average: unknown averaging 99"},
    {"two keys for one facies code", "project.json",
     [] {
         return hostReplaced(hostProjectText(), "\"1\": { \"method\": 7 }",
                             "\"1\": { \"method\": 7 }, \"1.0\": { \"method\": 7 }");
     },
     "project.json: models[1].zones.Top.facies: the keys \"1\" and \"1.0\" name one facies code 1"},
    {"facies proportions above 100 in all", "project.json",
     [] { return hostFaciesRecordsProject(R"({ "0": { "proportion": 80 }, "1": { "proportion": 80 } })"); },
     "project.json: models[0].zones.Top.facies: the facies proportions sum to 160 %, above 100 %"},
    {"minimum above maximum", "project.json",
     [] { return hostReplaced(hostProjectText(), "\"minimum\": 0.0", "\"minimum\": 0.5"); },
     "project.json: models[1].zones.Base.minimum: the minimum 0.5 is above the maximum 0.4"},
    // Regression: two models of different zones gave results.grdecl with every cell inactive, and success.
    {"models without a common zone", "project.json",
     [] {
         std::string t = hostProjectText();
         const size_t models = t.find("\"models\"");
         return t.replace(models, t.rfind(']') + 1 - models, R"("models": [
    { "output": "PoroTop", "data": "PoroWells", "zones": { "Top": { "method": 7 } } },
    { "output": "PoroBase", "data": "PoroWells", "zones": { "Base": { "method": 7 } } } ])");
     },
     "project.json: the models PoroTop (zones Top) and PoroBase (zones Base) have no zone in common, so no cell "
     "would hold a value of each and results.grdecl would have no active cell"},
    // Refused before modelling: replaced, it would leave output.old-XXXXXX behind on every run.
    {"read-only output folder", nullptr, nullptr, "output: the earlier output cannot be replaced",
     HostCondition::readOnlyOutput},
    // The file is named where the user finds it, not in the staging folder that the failed run removed.
    {"full disk", nullptr, nullptr, "output/results.grdecl (File too large)", HostCondition::fileSizeLimit},
    {"facies without settings for method 12", "project.json",
     [] {
         std::string t = hostProjectText();
         const std::string both = R"("facies": { "0": { "method": 7 }, "1": { "method": 7 } })";
         return t.replace(t.find(both), both.size(), R"("facies": { "1": { "method": 7 } })");
     },
     "model Poro, zone Top, facies 0: no settings for this facies"},
};

// ---- names ----

struct HostNameCase {
    const char* name;
    bool facies;        // the name of facies code 1, else of the first well
    std::string text;   // the name as project.json writes it (a JSON string's inside)
    const char* error;  // part of the error; null: accepted, and read as `read`
    std::string read = "";
};

void PrintTo(const HostNameCase& c, std::ostream* out) { *out << c.name; }

const HostNameCase kHostNameCases[] = {
    {"well name with slash space and dash", false, "15/9-F-12 A", nullptr, "15/9-F-12 A"},
    {"well name with a dash", false, "P1-copy", nullptr, "P1-copy"},
    {"well name in other scripts", false, "Br\u00f8nn \u03a9-2 \u4e95", nullptr,
     "Br\xC3\xB8nn \xCE\xA9-2 \xE4\xBA\x95"},
    {"well name with a no-break space", false, "P\\u00a01", nullptr,
     "P\xC2\xA0"
     "1"},
    {"well name with a line break", false, "P\\n1", "wells[0].name: a name holds a line break or another control"},
    {"well name with DEL", false, "P\\u007f1", "wells[0].name: a name holds a line break"},
    {"well name with a C1 control", false, "P\\u00851", "wells[0].name: a name holds a line break"},
    {"well name with a line separator", false, "P\\u20281", "wells[0].name: a name holds a line break"},
    {"well name not UTF-8", false,
     "P\xFF"
     "1",
     "UTF-8"},
    {"well name of another well", false, "W2", "wells[1].name: well \"W2\" given twice"},
    // Regression: names that hide characters or turn the text around were taken.
    {"well name with a zero-width space", false, "P\\u200b2",
     "wells[0].name: a name holds U+200B, which prints as nothing: \"P<U+200B>2\""},
    {"well name with a word joiner", false, "P\\u20602", "wells[0].name: a name holds U+2060, which prints as nothing"},
    {"well name with a byte-order mark", false, "\\ufeffP2", "wells[0].name: a name holds U+FEFF, which prints"},
    {"well name with a soft hyphen", false, "P\\u00ad2", "wells[0].name: a name holds U+00AD, which prints as nothing"},
    {"well name with a right-to-left override", false, "P\\u202e2",
     "wells[0].name: a name holds U+202E, which turns the text after it around: \"P<U+202E>2\""},
    {"well name with an embedding", false, "P\\u202a2", "wells[0].name: a name holds U+202A, which turns"},
    {"well name with an isolate", false, "P\\u20672", "wells[0].name: a name holds U+2067, which turns"},
    {"well name with a pop of an isolate", false, "P\\u20692", "wells[0].name: a name holds U+2069, which turns"},
    {"blank well name", false, "   ", "wells[0].name: a name is blank: \"   \""},
    {"well name of joiners only", false, "\\u200d\\u200c", "wells[0].name: a name is blank"},
    {"well name with a leading space", false, " P2", "wells[0].name: a name starts with white space: \" P2\""},
    {"well name with a trailing space", false, "P2 ", "wells[0].name: a name ends with white space: \"P2 \""},
    {"well name with a trailing no-break space", false, "P2\\u00a0", "wells[0].name: a name ends with white space"},
    {"well name with a leading ideographic space", false, "\\u3000P2", "wells[0].name: a name starts with white"},
    {"well name with a space behind a joiner", false, "P2 \\u200d", "wells[0].name: a name ends with white space"},
    {"well name with a non-joiner", false, "P\\u200c2", nullptr,
     "P\xE2\x80\x8C"
     "2"},
    {"well name with a joiner in its script", false, "\\u0915\\u094d\\u200d\\u0937", nullptr,
     "\xE0\xA4\x95\xE0\xA5\x8D\xE2\x80\x8D\xE0\xA4\xB7"},
    {"well name of another well but for a joiner", false, "W\\u200d2",
     "wells[1].name: well \"W2\" is well \"W<U+200D>2\" again: names that differ only by the joiners U+200C and "
     "U+200D are one name"},
    {"facies name with an override", true, "sand\\u202e", "upscaling[0].facies_names.1: a name holds U+202E"},
    {"facies name with a leading space", true, " sand", "upscaling[0].facies_names.1: a name starts with white space"},
    {"facies name in another language", true, "gr\u00e8s fin", nullptr, "gr\xC3\xA8s fin"},
    // Regression: these started a line of their own in report.txt.
    {"facies name with a paragraph separator", true, "sand\\u2029WARNING",
     "upscaling[0].facies_names.1: a name holds a line break"},
    {"facies name with a C1 control", true, "sand\\u009b2J", "upscaling[0].facies_names.1: a name holds a line break"},
};

class CelloriaHostNames : public testing::TestWithParam<HostNameCase> {};

// Regression: a well's name had to be up to 32 letters, digits and '_', so the names a field uses were refused.
TEST_P(CelloriaHostNames, PrintableNamesAreTakenAndControlCharactersRefused) {
    const HostNameCase& c = GetParam();
    const std::string text = c.facies
                                 ? hostProjectWithFaciesNames(R"({ "0": "shale", "1": ")" + c.text + "\" }")
                                 : hostReplaced(hostProjectText(), R"("name": "W1")", R"("name": ")" + c.text + "\"");
    hostinput::ProjectSpec spec;
    std::string error;
    const bool ok = hostinput::parseProject(text, "project.json", spec, error);
    if (c.error) {
        EXPECT_FALSE(ok);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        return;
    }
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(c.facies ? spec.upscaling[0].faciesNames.at(1) : spec.wells[0].name, c.read);
}

INSTANTIATE_TEST_SUITE_P(Table, CelloriaHostNames, testing::ValuesIn(kHostNameCases),
                         [](const testing::TestParamInfo<HostNameCase>& info) {
                             return fixtures::caseName(info.param.name);
                         });

// Regression: a NUL byte ended the text (a second object after it was taken), and text that the parser read could
// still fail in the key check with the JSON library's own words. Every refusal of the JSON text names the file and
// the line, in the host's words: the whole project cut short at every byte, and short texts around NUL bytes.
TEST(CelloriaHostReaders, RegressionEveryJsonFaultIsRefusedNamingItsLineInTheHostsWords) {
    const std::string project = hostProjectText();
    const int lines = 1 + int(std::count(project.begin(), project.end(), '\n'));
    struct Case {
        std::string text, error;
    };
    std::vector<Case> cases = {
        {project + std::string("\0", 1) + R"({ "grid": 1 })",
         "project.json, line " + std::to_string(lines) + ": a NUL byte: a project file is JSON text, which holds none"},
        {std::string("{\"a\0\": 1}", 10), "project.json, line 1: a NUL byte"},
        {std::string("0\0{\"\t\":", 7), "project.json, line 1: a NUL byte"},
        {"{\n\"a\": 1e400}", "project.json, line 2: the number 1e400 is beyond the range of a double"},
        {"[\"\t\"]", "project.json, line 1: syntax error"},
    };
    for (size_t size = 0; size < project.size(); ++size)
        cases.push_back({project.substr(0, size), "project.json, line "});
    for (const Case& c : cases) {
        hostinput::ProjectSpec spec;
        std::string error;
        EXPECT_FALSE(hostinput::parseProject(c.text, "project.json", spec, error)) << testing::PrintToString(c.text);
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << testing::PrintToString(c.text) << "\n" << error;
        EXPECT_EQ(error.find("json.exception"), std::string::npos) << error;
    }
    // The nearest lawful texts: a NUL written as an escape inside a name is a control character of the name.
    hostinput::ProjectSpec spec;
    std::string error;
    EXPECT_FALSE(hostinput::parseProject(hostReplaced(project, R"("name": "W1")", R"("name": "W\u00001")"),
                                         "project.json", spec, error));
    EXPECT_NE(error.find("wells[0].name: a name holds a line break or another control character"), std::string::npos)
        << error;
    EXPECT_TRUE(hostinput::parseProject(project + "\n", "project.json", spec, error)) << error;
}

// Limits that the model's values can meet are taken: the smallest and largest facies code, a porosity of 0 and 1, a
// permeability of 0.
TEST(CelloriaHostReaders, LimitsAtTheEdgeOfTheDataAreTaken) {
    const auto project = [](const std::string& facies, const std::string& poro) {
        std::string text =
            hostReplaced(hostProjectText(6), R"("Top": { "method": 6 })", R"("Top": { "method": 6, )" + facies + " }");
        return hostReplaced(text, R"("0": { "method": 7 })", R"("0": { "method": 6, )" + poro + " }");
    };
    hostinput::ProjectSpec spec;
    std::string error;
    for (const auto& [facies, poro] : {std::pair<std::string, std::string>{R"("maximum": 0)", R"("minimum": 1)"},
                                       {R"("minimum": 254)", R"("maximum": 0)"}}) {
        EXPECT_TRUE(hostinput::parseProject(project(facies, poro), "project.json", spec, error)) << error;
    }
    // A permeability of 0, and a model of other continuous data, which has no range of its own to meet.
    std::string text =
        hostReplaced(project(R"("maximum": 0)", R"("maximum": 0)"), R"("log": "PHIT", "property": "PoroWells")",
                     R"("log": "PERM", "property": "PoroWells")");
    EXPECT_TRUE(hostinput::parseProject(text, "project.json", spec, error)) << error;
    EXPECT_FALSE(hostinput::parseProject(
        hostReplaced(text, R"("0": { "method": 6, "maximum": 0 })", R"("0": { "method": 6, "maximum": -0.5 })"),
        "project.json", spec, error));
    EXPECT_NE(error.find("models[1].zones.Top.facies.0.maximum: no value of model Poro can meet the maximum -0.5: its "
                         "data PoroWells are permeability (log PERM), never negative"),
              std::string::npos)
        << error;
    text = hostReplaced(text, R"("log": "PERM", "property": "PoroWells")", R"("log": "VSH", "property": "PoroWells")");
    EXPECT_TRUE(hostinput::parseProject(
        hostReplaced(text, R"("0": { "method": 6, "maximum": 0 })", R"("0": { "method": 6, "maximum": -0.5 })"),
        "project.json", spec, error))
        << error;
}

// Regression: a well given again under another name (the survey and LAS file of another well) was warned of as
// one whose samples lie in no cell. A field's name reaches the report as written.
TEST(CelloriaHostRun, RegressionAWellGivenTwiceUnderTwoNamesIsSaidToHaveTheFilesOfTheOther) {
    HostProject project;
    std::string text = hostReplaced(hostProjectText(), R"("name": "W1")", R"("name": "15/9-F-12 A")");
    text = hostReplaced(text, R"({ "name": "W3", "survey": "W3.dev", "logs": "W3.las" })",
                        R"({ "name": "W3", "survey": "W3.dev", "logs": "W3.las" },
             { "name": "P1-copy", "survey": "W1.dev", "logs": "./W1.las" })");
    writeHostFile(project.folder.path() / "project.json", text);
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    std::string report;
    ASSERT_TRUE(hostrun::runProject(project.options(), &report)) << ::testing::PrintToString(sink.texts("error"));
    const std::vector<std::string> warnings = sink.texts("warning");
    const auto about = [&](const std::string& text) {
        return std::count_if(warnings.begin(), warnings.end(),
                             [&](const std::string& w) { return w.find(text) != std::string::npos; });
    };
    EXPECT_EQ(about("well P1-copy (W1.dev, ./W1.las) adds no data of its own: its survey and logs are those of well "
                    "15/9-F-12 A"),
              1)
        << ::testing::PrintToString(warnings);
    EXPECT_EQ(about("well P1-copy"), 1) << ::testing::PrintToString(warnings);
    EXPECT_NE(report.find("\nWell 15/9-F-12 A: 4 upscaled cells\n"), std::string::npos) << report;
}

// Sets a row's condition up for its lifetime.
class HostConditionScope {
public:
    HostConditionScope(HostCondition condition, const fs::path& output) : condition_(condition), output_(output) {
        if (condition_ == HostCondition::readOnlyOutput) fs::permissions(output_, fs::perms(0555));
        if (condition_ == HostCondition::fileSizeLimit) {
            getrlimit(RLIMIT_FSIZE, &saved_);
            rlimit small = saved_;
            small.rlim_cur = 1024;
            setrlimit(RLIMIT_FSIZE, &small);
            // A write past the limit then fails with EFBIG instead of ending the process (the program started
            // by the test inherits both).
            oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        }
    }
    ~HostConditionScope() {
        if (condition_ == HostCondition::readOnlyOutput) fs::permissions(output_, fs::perms(0755));
        if (condition_ == HostCondition::fileSizeLimit) {
            setrlimit(RLIMIT_FSIZE, &saved_);
            std::signal(SIGXFSZ, oldHandler_);
        }
    }
    HostConditionScope(const HostConditionScope&) = delete;
    HostConditionScope& operator=(const HostConditionScope&) = delete;

private:
    HostCondition condition_;
    fs::path output_;
    rlimit saved_{};
    void (*oldHandler_)(int) = SIG_DFL;
};

// Regression: work files of the stand-alone programs that could not be written (a full temporary folder) asked
// whether to keep the previous facies and go on, instead of failing with the cause.
TEST(CelloriaHostRun, RegressionAFullTemporaryFolderFailsWithItsCauseAndNoQuestion) {
    HostProject project;
    writeHostFile(project.folder.path() / "project.json", hostProgramsProjectText());
    sys::setApplicationFolder(CString(fs::path(CELLORIA_GSLIB_DIR).parent_path().string().c_str()));
    BasePropModAlg::resetGeostatDllAnswerForTesting();
    ms::RecordingSink sink;
    bool ok = true;
    {
        ms::ScopedSink scoped(sink);
        const HostConditionScope full(HostCondition::fileSizeLimit, project.output());
        ok = hostrun::runProject(project.options(), nullptr);
    }
    sys::setApplicationFolder(CString());
    BasePropModAlg::resetGeostatDllAnswerForTesting();
    EXPECT_FALSE(ok);
    EXPECT_EQ(sink.count("question"), 0) << ::testing::PrintToString(sink.lines());
    const std::vector<std::string> errors = sink.texts("error");
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("(File too large)"), std::string::npos) << errors[0];
}

class CelloriaHostBadInput : public testing::TestWithParam<HostBadInput> {};

TEST_P(CelloriaHostBadInput, FailsWithItsMessageAndLeavesEarlierOutputs) {
    HostProject project;
    ASSERT_TRUE(hostrun::runProject(project.options(), nullptr));
    std::map<std::string, std::string> before;
    for (const char* name : {hostrun::kResultsFile, hostrun::kFaciesFile, hostrun::kReportFile, hostrun::kArchiveFile})
        before[name] = readWholeFile(project.output() / name);

    const HostBadInput& bad = GetParam();
    // The superuser may remove files from a read-only folder: the fault does not arise for it.
    if (bad.condition == HostCondition::readOnlyOutput && geteuid() == 0) GTEST_SKIP() << "runs as the superuser";
    if (bad.project) writeHostFile(project.folder.path() / "project.json", bad.project());
    if (bad.file) {
        if (bad.text)
            writeHostFile(project.folder.path() / bad.file, bad.text());
        else
            fs::remove(project.folder.path() / bad.file);
    }
    const HostConditionScope condition(bad.condition, project.output());
    ms::RecordingSink sink;
    {
        ms::ScopedSink scoped(sink);
        EXPECT_FALSE(hostrun::runProject(project.options(), nullptr));
    }
    const std::vector<std::string> errors = sink.texts("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(bad.message), std::string::npos) << errors[0];

    for (const auto& [name, text] : before) EXPECT_EQ(readWholeFile(project.output() / name), text) << name;
    for (const auto& entry : fs::directory_iterator(project.folder.path()))
        EXPECT_EQ(entry.path().filename().string().find("output."), std::string::npos) << entry.path();

    // The program exits non-zero and says so.
    int exitCode = -1;
    bool started = false;
    CString output;
    const std::string command = "celloria-host " + project.folder.path().string();
    EXPECT_FALSE(sys::runProcess(CELLORIA_HOST_EXE, command.c_str(), true, false, &started, "", &exitCode, &output));
    EXPECT_EQ(exitCode, 1);
    EXPECT_NE(std::string(output.GetString()).find(bad.message), std::string::npos) << output.GetString();
    // Nothing the user wrote reaches the terminal as an escape sequence.
    EXPECT_EQ(std::string(output.GetString()).find('\x1b'), std::string::npos) << output.GetString();
}

INSTANTIATE_TEST_SUITE_P(Table, CelloriaHostBadInput, testing::ValuesIn(kHostBadInputs),
                         [](const testing::TestParamInfo<HostBadInput>& info) {
                             return fixtures::caseName(info.param.name);
                         });

// A zone with settings that the wells' data do not reach.
struct HostZoneWithoutData {
    const char* name;
    std::function<std::string()> project;
    const char* error;    // the run's one error ("": it succeeds)
    const char* warning;  // its one warning ("": none)
};

void PrintTo(const HostZoneWithoutData& c, std::ostream* out) { *out << c.name; }

// The project with Poro modelled in zone Base only.
std::string hostProjectWithPoroInBaseOnly(std::string text) {
    const std::string top = R"("Top": { "method": 12, "facies": { "0": { "method": 7 }, "1": { "method": 7 } } },)";
    return text.erase(text.find(top), top.size());
}

const HostZoneWithoutData kHostZonesWithoutData[] = {
    {"interpolation", [] { return hostProjectText(); },
     "model Facies, zone Top: no well gives data in this zone (no upscaled cell of FaciesWells in layers 1 to 2), "
     "and method 7 models from the wells' data",
     ""},
    {"indicator simulation without proportions", [] { return hostProjectText(10); },
     "model Facies, zone Top: no well gives data in this zone (no upscaled cell of FaciesWells in layers 1 to 2), "
     "and method 10 models from the wells' data",
     ""},
    {"indicator simulation from the project's proportions",
     [] {
         return hostProjectWithPoroInBaseOnly(
             hostFaciesRecordsProject(R"({ "0": { "proportion": 60 }, "1": { "proportion": 40 } })"));
     },
     "",
     "model Facies, zone Top: no well gives data in this zone (no upscaled cell of FaciesWells in layers 1 to 2); "
     "method 10 models it without"},
    {"indicator kriging from the project's proportions",
     [] {
         std::string t = hostProjectWithPoroInBaseOnly(
             hostFaciesRecordsProject(R"({ "0": { "proportion": 60 }, "1": { "proportion": 40 } })"));
         return hostReplaced(t, R"("Top": { "method": 10,)", R"("Top": { "method": 17,)");
     },
     "model Facies, zone Top: no well gives data in this zone (no upscaled cell of FaciesWells in layers 1 to 2), "
     "and method 17 models from the wells' data",
     ""},
    {"method 12 of facies interpolated",
     [] { return hostFaciesRecordsProject(R"({ "0": { "proportion": 60 }, "1": { "proportion": 40 } })"); },
     "model Poro, zone Top: no well gives data in this zone (no upscaled cell of PoroWells in layers 1 to 2), "
     "and method 12 models from the wells' data",
     "model Facies, zone Top: no well gives data in this zone (no upscaled cell of FaciesWells in layers 1 to 2); "
     "method 10 models it without"},
};

class CelloriaHostZoneWithoutData : public testing::TestWithParam<HostZoneWithoutData> {};

// Regression: a zone that no well's samples reach failed inside the library ("At least 2 facies must be in use in
// Top", then "the modelling step failed"); the run names the zone before it models anything.
TEST_P(CelloriaHostZoneWithoutData, IsNamedBeforeModelling) {
    const HostZoneWithoutData& c = GetParam();
    HostProject project;
    // Every well logged from 2020.5 m down: zone Top (2000 to 2020 m) holds no sample.
    for (int w = 0; w < 3; ++w)
        writeHostFile(project.folder.path() / (std::string(kHostWells[w].name) + ".las"), hostLasText(w, 30));
    writeHostFile(project.folder.path() / "project.json", c.project());
    // The stand-alone programs of the build run the indicator simulation.
    sys::setApplicationFolder(CString(fs::path(CELLORIA_GSLIB_DIR).parent_path().string().c_str()));
    BasePropModAlg::resetGeostatDllAnswerForTesting();
    ms::RecordingSink sink;
    bool ok = false;
    {
        ms::ScopedSink scoped(sink);
        ok = hostrun::runProject(project.options(), nullptr);
    }
    sys::setApplicationFolder(CString());
    BasePropModAlg::resetGeostatDllAnswerForTesting();
    EXPECT_EQ(ok, *c.error == 0);
    EXPECT_EQ(sink.texts("error"), *c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{});
    EXPECT_EQ(sink.texts("warning"), *c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
    // Nothing was modelled before the error.
    const std::vector<std::string> texts = sink.texts("progressText");
    const auto modelling = [](const std::string& t) { return t.rfind("Modeling", 0) == 0; };
    EXPECT_TRUE(!*c.error || std::none_of(texts.begin(), texts.end(), modelling)) << ::testing::PrintToString(texts);
}

INSTANTIATE_TEST_SUITE_P(Table, CelloriaHostZoneWithoutData, testing::ValuesIn(kHostZonesWithoutData),
                         [](const testing::TestParamInfo<HostZoneWithoutData>& info) {
                             return fixtures::caseName(info.param.name);
                         });

// W3's survey from `from` to `to` m of measured depth, vertical through its column.
std::string hostSurveyBetween(double from, double to) {
    const HostWell& well = kHostWells[2];
    const double x = kHostX0 + 100.0 * well.i + 50.0, y = kHostY0 + 100.0 * well.j + 50.0;
    char text[300];
    std::snprintf(text, sizeof text, "MD X Y TVD\n%.1f %.1f %.1f %.1f\n%.1f %.1f %.1f %.1f\n", from, x, y, from, to, x,
                  y, to);
    return text;
}

// A well whose logs and survey do not fully meet: W3's files as the case writes them.
struct HostWellReach {
    const char* name;
    std::function<std::string()> las, survey;
    int cells;            // the upscaled cells of W3
    const char* warning;  // its one warning ("": none)
};

void PrintTo(const HostWellReach& c, std::ostream* out) { *out << c.name; }

const HostWellReach kHostWellReaches[] = {
    {"logs in feet over values in metres", [] { return hostReplaced(hostLasText(2), "DEPT.M", "DEPT.F"); },
     [] { return hostSurveyText(kHostWells[2]); }, 0,
     "well W3 (W3.las) gives no upscaled cell: no defined sample of its logs lies in a cell that its path crosses: "
     "its 60 defined samples lie at MD 606.7 to 624.7 m, its survey (W3.dev) covers MD 0.0 to 2100.0 m and its path "
     "crosses the cells at MD 2000.0 to 2040.0 m"},
    {"logs beyond the survey, which ends above the grid", [] { return hostLasText(2); },
     [] { return hostSurveyBetween(0, 1995); }, 0, ""},
    {"survey beginning inside the grid", [] { return hostLasText(2); }, [] { return hostSurveyBetween(2012, 2100); }, 3,
     "well W3 (W3.las, W3.dev): 22 of its 60 defined samples could not be placed, for its survey begins inside the "
     "grid's cells: its logs cover MD 1990.5 to 2049.5 m, its survey MD 2012.0 to 2100.0 m, and its path crosses the "
     "cells at MD 2012.0 to 2040.0 m"},
    {"survey ending inside the grid", [] { return hostLasText(2); }, [] { return hostSurveyBetween(0, 2025); }, 3,
     "well W3 (W3.las, W3.dev): 25 of its 60 defined samples could not be placed, for its survey ends inside the "
     "grid's cells: its logs cover MD 1990.5 to 2049.5 m, its survey MD 0.0 to 2025.0 m, and its path crosses the "
     "cells at MD 2000.0 to 2025.0 m"},
    {"survey beginning above the grid", [] { return hostLasText(2); }, [] { return hostSurveyBetween(1995, 2100); }, 4,
     ""},
    // On the grid's top or base face: the samples beyond it lie outside the reservoir, and none is lost.
    {"survey beginning on the grid's top face", [] { return hostLasText(2); },
     [] { return hostSurveyBetween(2000, 2100); }, 4, ""},
    {"survey ending on the grid's base face", [] { return hostLasText(2); }, [] { return hostSurveyBetween(0, 2040); },
     4, ""},
};

class CelloriaHostWellReach : public testing::TestWithParam<HostWellReach> {};

// Regression: a LAS in feet over values in metres put its samples at MD 607-625 m, and the warning that the well gave
// no cell did not say why; a survey whose first station lay inside the grid dropped the samples above it without a
// word. The well's warning gives the count of samples not placed, the logs' and the survey's ranges and where the
// path crosses the cells; samples beyond a survey that begins or ends outside the cells are no loss.
TEST_P(CelloriaHostWellReach, TheWellsWarningSaysWhereLogsAndSurveyMeet) {
    const HostWellReach& c = GetParam();
    HostProject project;
    writeHostFile(project.folder.path() / "W3.las", c.las());
    writeHostFile(project.folder.path() / "W3.dev", c.survey());
    ms::RecordingSink sink;
    ms::ScopedSink scoped(sink);
    std::string report;
    bool ok = hostrun::runProject(project.options(), &report);
    if (c.cells == 0 && !*c.warning) {
        // The path of a survey that ends above the grid crosses no cell: an error of its own.
        EXPECT_FALSE(ok);
        EXPECT_EQ(sink.texts("error"),
                  std::vector<std::string>{"well W3 (W3.dev): its path does not cross an active cell of the grid"});
        return;
    }
    ASSERT_TRUE(ok) << ::testing::PrintToString(sink.texts("error"));
    std::vector<std::string> wells;
    for (const std::string& text : sink.texts("warning"))
        if (text.rfind("well ", 0) == 0) wells.push_back(text);
    EXPECT_EQ(wells, *c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
    const std::string count = c.cells ? std::to_string(c.cells) + " upscaled cells" : "no upscaled cell";
    EXPECT_NE(report.find("Well W3: " + count + "\n"), std::string::npos) << report;
}

INSTANTIATE_TEST_SUITE_P(Table, CelloriaHostWellReach, testing::ValuesIn(kHostWellReaches),
                         [](const testing::TestParamInfo<HostWellReach>& info) {
                             return fixtures::caseName(info.param.name);
                         });

// Regression: porosity samples of 0 under settings whose minimum lies above them passed without a word (the result
// kept the 0 at the well cells and clamped the cells near them). Each zone, or facies with settings of its own,
// with upscaled cells outside its limits is named with their count, the limits and the farthest value, in a warning
// and in the report; a value on a limit is inside.
TEST(CelloriaHostRun, RegressionUpscaledCellsOutsideTheLimitsOfTheirSettingsAreWarnedOf) {
    struct Case {
        const char* name;
        double porosity;        // W1's porosity wherever it logs one; W2 and W3 log 0.07 to 0.31
        std::string base, top;  // zone Base's settings, zone Top's facies settings
        std::vector<std::string> warnings;
    };
    const std::string top = R"("facies": { "0": { "method": 7 }, "1": { "method": 7 } })";
    const Case cases[] = {
        {"on the minimum", 0.0, R"("method": 7, "minimum": 0.0, "maximum": 0.4)", top, {}},
        {"below the zone's minimum",
         0.0,
         R"("method": 7, "minimum": 0.01, "maximum": 0.4)",
         top,
         {"model Poro, zone Base, facies shale (code 0): 2 upscaled cells of PoroWells outside the limits of the "
          "settings (minimum 0.01, maximum 0.4); the lowest holds 0.0"}},
        {"above the zone's maximum",
         0.9,
         R"("method": 7, "minimum": 0.0, "maximum": 0.4)",
         top,
         {"model Poro, zone Base, facies shale (code 0): 2 upscaled cells of PoroWells outside the limits of the "
          "settings (minimum 0.0, maximum 0.4); the highest holds 0.9"}},
        // Regression: a cell holding a limit that a float holds only rounded (0.02, 0.33) was warned of as outside.
        {"on a minimum a float rounds", 0.02, R"("method": 7, "minimum": 0.02, "maximum": 0.4)", top, {}},
        {"just below it",
         0.0199999,
         R"("method": 7, "minimum": 0.02, "maximum": 0.4)",
         top,
         {"model Poro, zone Base, facies shale (code 0): 2 upscaled cells of PoroWells outside the limits of the "
          "settings (minimum 0.02, maximum 0.4); the lowest holds 0.0199999"}},
        {"just above it", 0.0200001, R"("method": 7, "minimum": 0.02, "maximum": 0.4)", top, {}},
        {"on a maximum a float rounds", 0.33, R"("method": 7, "minimum": 0.0, "maximum": 0.33)", top, {}},
        {"just above that",
         0.330001,
         R"("method": 7, "minimum": 0.0, "maximum": 0.33)",
         top,
         {"model Poro, zone Base, facies shale (code 0): 2 upscaled cells of PoroWells outside the limits of the "
          "settings (minimum 0.0, maximum 0.33); the highest holds 0.330001"}},
        {"below a facies' minimum",
         0.0,
         R"("method": 7)",
         R"("facies": { "0": { "method": 7, "minimum": 0.01 }, "1": { "method": 7, "maximum": 0.5 } })",
         {"model Poro, zone Top, facies shale (code 0): 2 upscaled cells of PoroWells outside the limits of the "
          "settings (minimum 0.01); the lowest holds 0.0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostProject project;
        writeHostFile(project.folder.path() / "W1.las", hostLasText(0, 0, nullptr, c.porosity));
        std::string text = hostProjectWithFaciesNames(R"({ "0": "shale", "1": "sand" })");
        text = hostReplaced(text, R"("method": 7, "minimum": 0.0, "maximum": 0.4)", c.base);
        text = hostReplaced(text, top, c.top);
        writeHostFile(project.folder.path() / "project.json", text);
        ms::RecordingSink sink;
        ms::ScopedSink scoped(sink);
        std::string report;
        ASSERT_TRUE(hostrun::runProject(project.options(), &report)) << ::testing::PrintToString(sink.texts("error"));
        std::vector<std::string> warnings;
        for (const std::string& w : sink.texts("warning"))
            if (w.rfind("model Poro", 0) == 0 && w.find("limits") != std::string::npos) warnings.push_back(w);
        EXPECT_EQ(warnings, c.warnings);
        for (const std::string& w : c.warnings)
            EXPECT_NE(report.find("    WARNING: " + w + "\n"), std::string::npos) << report;
    }
}


// A facies that the data do not hold (simulated from its proportion alone) has no cell modelled from data of its own
// in the porosity modelled per facies: its cells are filled from the other facies' cells, and a warning in the
// terminal and in the report names the model, the zone, the facies and the count of those cells.
TEST(CelloriaHostRun, CellsOfAFaciesWithoutDataAreSaidWithTheirCount) {
    HostProject project;
    std::string text = hostFaciesRecordsProject(R"({ "2": { "proportion": 30 } })");
    text = hostReplaced(text, R"("average": "most_of" })",
                        R"("average": "most_of", "facies_names": { "0": "shale", "1": "sand", "2": "silt" } })");
    text = hostReplaced(text, R"("1": { "method": 7 } })", R"("1": { "method": 7 }, "2": { "method": 7 } })");
    writeHostFile(project.folder.path() / "project.json", text);
    // The facies are simulated by the stand-alone program.
    sys::setApplicationFolder(CString(fs::path(CELLORIA_GSLIB_DIR).parent_path().string().c_str()));
    BasePropModAlg::resetGeostatDllAnswerForTesting();
    ms::RecordingSink sink;
    std::string report;
    std::vector<hostrun::ArchiveItem> written;
    bool ok = false;
    {
        ms::ScopedSink scoped(sink);
        ok = hostrun::runProject(project.options(), &report, &written);
    }
    sys::setApplicationFolder(CString());
    BasePropModAlg::resetGeostatDllAnswerForTesting();
    ASSERT_TRUE(ok) << ::testing::PrintToString(sink.texts("error"));

    const hostrun::ArchiveItem* facies = hostItem(written, "property Facies");
    const hostrun::ArchiveItem* poro = hostItem(written, "property Poro");
    ASSERT_TRUE(facies && poro);
    int silt = 0;
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < kHostNj; ++j)
            for (int i = 0; i < kHostNi; ++i)
                if (hostValueAt(*facies, i, j, k) == 2.0f) {
                    ++silt;
                    EXPECT_TRUE(isDef(hostValueAt(*poro, i, j, k))) << i << "," << j << "," << k;
                }
    ASSERT_GT(silt, 0) << "the simulation gave no cell of code 2";
    const std::string warning = "model Poro, zone Top, facies silt (code 2): " + std::to_string(silt) +
                                (silt == 1 ? " cell" : " cells") +
                                " filled from neighbouring cells of other facies (no modelled cell of this facies in "
                                "the zone reaches them)";
    std::vector<std::string> fills;
    for (const std::string& w : sink.texts("warning"))
        if (w.find("neighbouring cells of other facies") != std::string::npos) fills.push_back(w);
    EXPECT_EQ(fills, std::vector<std::string>{warning});
    EXPECT_NE(report.find("    WARNING: " + warning + "\n"), std::string::npos) << report;
}

// The project of the test before: zone Top's facies simulated with a silt (code 2) that no well holds, its porosity
// by `silt` (the settings of facies 2 of model Poro in zone Top).
std::string hostSiltWithoutDataProject(const std::string& silt) {
    std::string text = hostFaciesRecordsProject(R"({ "2": { "proportion": 30 } })");
    text = hostReplaced(text, R"("average": "most_of" })",
                        R"("average": "most_of", "facies_names": { "0": "shale", "1": "sand", "2": "silt" } })");
    return hostReplaced(text, R"("1": { "method": 7 } })", R"("1": { "method": 7 }, "2": )" + silt + " }");
}

// Regression: a facies without data simulated by method 8 through a transformation chain took values from a made-up
// distribution (0.003 to 0.98 under a normal score, up to 21 under a logarithm) and the run said nothing; without a
// chain it failed naming only the zone. Without a chain and with both limits (output limits, no distribution) it
// drew its values between the limits and said nothing, by 8 and by 28. On both routes and with each chain the
// facies' run fails now: the library's reason and the step's failure name the model, the zone and the facies and say
// what the user can do, and nothing is written.
TEST(CelloriaHostRun, RegressionAFaciesWithoutDataIsNotSimulatedFromAMadeUpDistribution) {
    const std::string where = "model Poro, zone Top, facies silt (code 2): ";
    const std::string advice =
        "; no upscaled cell of PoroWells lies in this facies in the zone: give the facies data "
        "(a well through it), or a method that needs none (7, inverse distance, whose cells "
        "are then filled from the other facies, with their count said)";
    const std::string drawn =
        "No upscaled cells found: the simulation draws its values from the distribution of the "
        "upscaled cells, and none holds a value.";
    const std::string tails = "No upscaled cells found, give min and max (in absolute values),";
    const std::string limits = R"(, "minimum": 0.15, "maximum": 0.35)";
    struct Case {
        std::string method, settings, reason;
    };
    const Case cases[] = {{"8", R"(, "transformations": ["normal_score"])", drawn},
                          {"8", R"(, "transformations": ["logarithmic", "normal_score"])", drawn},
                          {"8", "", tails},
                          {"8", limits, tails},
                          {"8", R"(, "minimum": 0.15)", tails},
                          {"28", R"(, "transformations": ["normal_score"])", drawn},
                          {"28", limits, tails}};
    for (const bool inProcess : {false, true})
        for (const auto& [method, chain, reason] : cases) {
            SCOPED_TRACE((inProcess ? "in process " : "programs ") + method + chain);
            HostProject project;
            writeHostFile(project.folder.path() / "project.json",
                          hostSiltWithoutDataProject(R"({ "method": )" + method + R"(, "seed": 5)" + chain + " }"));
            const fixtures::EngineRoute route(inProcess);
            ms::RecordingSink sink;
            {
                ms::ScopedSink scoped(sink);
                EXPECT_FALSE(hostrun::runProject(project.options(), nullptr));
            }
            const std::vector<std::string> errors = sink.texts("error");
            ASSERT_GE(errors.size(), 2u) << ::testing::PrintToString(errors);
            EXPECT_EQ(errors[0].substr(0, where.size() + reason.size()), where + reason);
            const std::string failed = where + "the modelling step failed (method " + method + "): " + reason;
            EXPECT_EQ(errors.back().substr(0, failed.size()), failed) << errors.back();
            EXPECT_EQ(errors.back().substr(errors.back().size() - advice.size()), advice) << errors.back();
            EXPECT_EQ(errors.back().find('\n'), std::string::npos);
            EXPECT_EQ(sink.count("question"), 1);
            EXPECT_FALSE(fs::exists(project.output()));
        }
}

// The chains a method can run are read and run: kriging and interpolation take any chain (kriging the logarithm is
// common), Gaussian simulation one that ends in the normal score, on both routes.
TEST(CelloriaHostRun, EachMethodRunsTheChainsItTakes) {
    const std::string base = R"("Base": { "method": 7, "minimum": 0.0, "maximum": 0.4 })";
    const std::string settings[] = {R"({ "method": 16, "transformations": ["logarithmic"] })",
                                    R"({ "method": 7, "transformations": ["logarithmic"] })",
                                    R"({ "method": 8, "transformations": ["logarithmic", "normal_score"] })",
                                    R"({ "method": 28, "transformations": ["normal_score"] })"};
    for (const bool inProcess : {false, true})
        for (const std::string& own : settings) {
            SCOPED_TRACE((inProcess ? "in process " : "programs ") + own);
            HostProject project;
            writeHostFile(project.folder.path() / "project.json",
                          hostReplaced(hostProjectText(), base, R"("Base": )" + own));
            const fixtures::EngineRoute route(inProcess);
            ms::RecordingSink sink;
            ms::ScopedSink scoped(sink);
            EXPECT_TRUE(hostrun::runProject(project.options(), nullptr))
                << ::testing::PrintToString(sink.texts("error"));
        }
}

// A facies whose run failed (kriging without data here, or the simulation of the test before, with limits or
// without), kept by answering "yes, go on": the zone's fill gives its cells the other facies' values, and the run says
// so with their count, in the terminal and in the report.
TEST(CelloriaHostRun, CellsOfAFailedFaciesKeptAtTheUsersWordAreSaidWithTheirCount) {
    const std::pair<std::string, std::string> runs[] = {{"16", ""},
                                                        {"8", ""},
                                                        {"8", R"(, "minimum": 0.15, "maximum": 0.35)"},
                                                        {"28", R"(, "minimum": 0.15, "maximum": 0.35)"}};
    for (const auto& [method, limits] : runs) {
        SCOPED_TRACE("method " + method + limits);
        HostProject project;
        writeHostFile(project.folder.path() / "project.json",
                      hostSiltWithoutDataProject(R"({ "method": )" + method + limits + " }"));
        const fixtures::EngineRoute route(true);
        ms::RecordingSink sink;
        sink.scriptYes(true);
        std::string report;
        std::vector<hostrun::ArchiveItem> written;
        bool ok = false;
        {
            ms::ScopedSink scoped(sink);
            ok = hostrun::runProject(project.options(), &report, &written);
        }
        ASSERT_TRUE(ok) << ::testing::PrintToString(sink.texts("error"));
        const hostrun::ArchiveItem* facies = hostItem(written, "property Facies");
        const hostrun::ArchiveItem* poro = hostItem(written, "property Poro");
        ASSERT_TRUE(facies && poro);
        int silt = 0;
        float lowest = UNDEF_FLOAT, highest = -UNDEF_FLOAT;  // of the other facies' cells
        std::vector<float> siltValues;
        for (int k = 0; k < 2; ++k)
            for (int j = 0; j < kHostNj; ++j)
                for (int i = 0; i < kHostNi; ++i) {
                    const float value = hostValueAt(*poro, i, j, k);
                    if (hostValueAt(*facies, i, j, k) == 2.0f) {
                        ++silt;
                        siltValues.push_back(value);
                        continue;
                    }
                    if (!isDef(value)) continue;
                    lowest = std::min(lowest, value);
                    highest = std::max(highest, value);
                }
        ASSERT_GT(silt, 0) << "the simulation gave no cell of code 2";
        for (const float value : siltValues) {
            ASSERT_TRUE(isDef(value));
            EXPECT_GE(value, lowest);
            EXPECT_LE(value, highest);
        }
        const std::string start =
            "model Poro, zone Top, facies silt (code 2): " + std::to_string(silt) + (silt == 1 ? " cell" : " cells") +
            " filled from neighbouring cells of other facies (the run of this facies by method " + method + " failed: ";
        std::vector<std::string> fills;
        for (const std::string& w : sink.texts("warning"))
            if (w.find("neighbouring cells of other facies") != std::string::npos) fills.push_back(w);
        ASSERT_EQ(fills.size(), 1u) << ::testing::PrintToString(fills);
        EXPECT_EQ(fills[0].substr(0, start.size()), start) << fills[0];
        EXPECT_NE(fills[0].find("give the facies data"), std::string::npos) << fills[0];
        EXPECT_NE(report.find("    WARNING: " + fills[0] + "\n"), std::string::npos) << report;
    }
}

// "horizontal" with the methods that interpolate horizontally (7 and 18, in a zone and as a facies' method) runs,
// and so does method 6 following the layers. (On this grid of flat layers both geometries give one result.)
TEST(CelloriaHostRun, HorizontalRunsWithTheMethodsThatInterpolateSo) {
    // Method 6 runs in process or by the stand-alone route as the process first finds: asked afresh for this test.
    BasePropModAlg::resetGeostatDllAnswerForTesting();
    const auto porosity = [](const std::string& top, const std::string& base) {
        HostProject project;
        std::string text = hostReplaced(hostProjectText(), R"("0": { "method": 7 })", top);
        text = hostReplaced(text, R"("method": 7, "minimum": 0.0, "maximum": 0.4)", base);
        writeHostFile(project.folder.path() / "project.json", text);
        ms::RecordingSink sink;
        ms::ScopedSink scoped(sink);
        std::vector<hostrun::ArchiveItem> written;
        EXPECT_TRUE(hostrun::runProject(project.options(), nullptr, &written))
            << ::testing::PrintToString(sink.texts("error"));
        std::vector<float> values;
        if (const hostrun::ArchiveItem* poro = hostItem(written, "property Poro"))
            for (int k = 0; k < 4; ++k)
                for (int j = 0; j < kHostNj; ++j)
                    for (int i = 0; i < kHostNi; ++i) values.push_back(hostValueAt(*poro, i, j, k));
        return values;
    };
    const std::vector<float> following = porosity(R"("0": { "method": 18 })", R"("method": 7)");
    ASSERT_EQ(following.size(), size_t(kHostNi * kHostNj * 4));
    EXPECT_EQ(porosity(R"("0": { "method": 18, "horizontal": true })", R"("method": 7, "horizontal": true)"),
              following);
    EXPECT_EQ(porosity(R"("0": { "method": 6, "horizontal": false })", R"("method": 6)").size(), following.size());
    BasePropModAlg::resetGeostatDllAnswerForTesting();
}

// ---- units of the logs ----

// One rule of the units a log is read in: a curve under a unit, its values, and what the reader makes of it.
struct HostUnitRule {
    const char* name;
    const char* curve;  // "MNEM.UNIT"
    std::vector<const char*> values;
    const char* refused;      // part of the error ("": the curve is taken)
    const char* unsaid = "";  // not part of the error
    double factor = 1;        // taken: the factor into the unit the run models in
};

void PrintTo(const HostUnitRule& rule, std::ostream* out) { *out << rule.name; }

const HostUnitRule kHostUnitRules[] = {
    // Regression: a permeability in darcy was modelled as millidarcy.
    {"permeability in darcy", "PERM.D", {"0.12", "1.5"}, "", "", 1000},
    {"permeability in darcy, lower case", "PERM.d", {"0.12", "1.5"}, "", "", 1000},
    {"permeability in millidarcy", "PERM.MD", {"120", "1500"}, "", "", 1},
    {"permeability without a unit", "PERM.", {"120", "1500"}, "", "", 1},
    {"permeability in an unknown unit",
     "PERM.M2",
     {"1e-13"},
     "w.las, line 8: the permeability curve PERM is in \"M2\"; permeability is read in MD (millidarcy) or D (darcy)"},
    // Regression: 1e35 mD went into the model.
    {"permeability no rock has",
     "PERM.MD",
     {"120", "1e35"},
     "w.las, line 11: permeability 1e+35 mD in curve PERM is above 10^9 mD, more than any rock has; it may be a null "
     "value that the file does not declare (its NULL is -999.25)"},
    {"permeability in darcy no rock has",
     "PERM.D",
     {"0.1", "2e6"},
     "w.las, line 11: permeability 2e+06 D in curve PERM is above 10^9 mD"},
    {"negative permeability beside the NULL value",
     "PERM.MD",
     {"120", "-9999"},
     "w.las, line 11: negative permeability -9999 in curve PERM; it may be a null value that the file does not "
     "declare (its NULL is -999.25)"},
    {"negative permeability",
     "PERM.MD",
     {"-5"},
     "w.las, line 10: negative permeability -5 in curve PERM",
     "null value"},
    // Regression: a tight rock logged in percent was read as a fraction under PCT, P.U. and percent.
    {"tight porosity under %",
     "PHIT.%",
     {"0.30", "0.89"},
     "w.las, line 8: the porosity curve PHIT is in percent (unit %); porosity is read as a fraction (V/V)"},
    {"tight porosity under PU", "PHIT.PU", {"0.30", "0.89"}, "the porosity curve PHIT is in percent (unit PU)"},
    {"tight porosity under P.U. with dots",
     "PHIT.P.U.",
     {"0.30", "0.89"},
     "the porosity curve PHIT is in percent (unit P.U.)"},
    {"tight porosity under PCT", "PHIT.PCT", {"0.30", "0.89"}, "the porosity curve PHIT is in percent (unit PCT)"},
    {"tight porosity under percent",
     "PHIT.percent",
     {"0.30", "0.89"},
     "the porosity curve PHIT is in percent (unit percent)"},
    {"porosity as a fraction", "PHIT.V/V", {"0.30", "0.89"}, "", "", 1},
    // Regression: taken for a permeability in darcy by its unit, and multiplied by 1000.
    {"porosity under darcy",
     "PHIT.D",
     {"0.05", "0.30"},
     "w.las, line 8: the porosity curve PHIT is in \"D\", a permeability unit; porosity is read as a fraction (V/V)"},
    {"porosity under millidarcy", "PHIT.mD", {"0.05", "0.30"}, "the porosity curve PHIT is in \"mD\", a permeability"},
    {"permeability under a fraction unit",
     "PERM.V/V",
     {"0.05", "0.30"},
     "w.las, line 8: the permeability curve PERM is in \"V/V\"; permeability is read in MD"},
    {"permeability under percent", "PERM.%", {"5", "30"}, "the permeability curve PERM is in \"%\""},
    {"porosity in percent without a unit",
     "PHIT.",
     {"12", "25.5"},
     "w.las, line 10: porosity 12 in curve PHIT is above 1: porosity is read as a fraction (V/V), and the values "
     "look like percent (no unit)"},
    // Regression: quoted as "porosity 1" with the hint that the fractions beside it looked like percent.
    {"porosity just above 1",
     "PHIT.V/V",
     {"0.25", "1.0000001", "0.3"},
     "w.las, line 11: porosity 1.0000001 in curve PHIT is above 1: porosity is read as a fraction (V/V)",
     "percent"},
    {"porosity of a null value not declared",
     "PHIT.V/V",
     {"0.25", "-9999"},
     "negative porosity -9999 in curve PHIT; it may be a null value that the file does not declare"},
};

// Regression: a permeability log in darcy was modelled as millidarcy (a sand mean of 49 instead of 113 mD), and the
// report said "unit mD". The same logs in mD and in D give the same upscaled cells and results.
TEST(CelloriaHostRun, RegressionAPermeabilityInDarcyIsModelledInMillidarcyAndTheReportSaysSo) {
    const std::string project =
        hostReplaced(hostProjectWithPermeability(), "\n  ]\n}",
                     ",\n    { \"output\": \"Perm\", \"data\": \"PermWells\", \"zones\": { \"Top\": { \"method\": 7 }, "
                     "\"Base\": { \"method\": 7 } } }\n  ]\n}");
    std::vector<hostrun::ArchiveItem> written[2];
    std::string report[2];
    for (int darcy = 0; darcy < 2; ++darcy) {
        HostProject host;
        writeHostFile(host.folder.path() / "project.json", project);
        for (int w = 0; w < 3; ++w)
            writeHostFile(host.folder.path() / (std::string(kHostWells[w].name) + ".las"),
                          darcy ? hostLasWithPermeability(w, 13 + 7 * w, "0.45", "0.12", "D")
                                : hostLasWithPermeability(w, 13 + 7 * w, "450", "120", "MD"));
        ms::RecordingSink sink;
        ms::ScopedSink scoped(sink);
        ASSERT_TRUE(hostrun::runProject(host.options(), &report[darcy], &written[darcy]))
            << ::testing::PrintToString(sink.texts("error"));
    }
    for (const char* label : {"property PermWells", "property Perm"}) {
        const hostrun::ArchiveItem* md = hostItem(written[0], label);
        const hostrun::ArchiveItem* d = hostItem(written[1], label);
        ASSERT_TRUE(md && d) << label;
        ASSERT_EQ(md->bits.size(), d->bits.size());
        for (size_t cell = 0; cell < md->bits.size(); ++cell) {
            const float expected = md->valueAt(cell);
            if (isDef(expected))
                EXPECT_NEAR(d->valueAt(cell), expected, 1e-5 * expected) << label << " cell " << cell;
            else
                EXPECT_FALSE(isDef(d->valueAt(cell))) << label << " cell " << cell;
        }
    }
    EXPECT_NE(report[0].find("  Perm (log PERM, unit mD)\n"), std::string::npos) << report[0];
    EXPECT_NE(report[1].find("  Perm (log PERM, unit mD, read in D)\n"), std::string::npos) << report[1];
}

class CelloriaHostUnitRule : public testing::TestWithParam<HostUnitRule> {};

TEST_P(CelloriaHostUnitRule, IsReadOrRefusedNamingTheUnit) {
    const HostUnitRule& rule = GetParam();
    std::string text =
        "~VERSION\n VERS. 2.0 : version\n WRAP. NO : one line per depth\n~WELL\n NULL. -999.25 : null value\n"
        "~CURVE\n DEPT.M : depth\n " +
        std::string(rule.curve) + " : log\n~ASCII\n";
    for (size_t n = 0; n < rule.values.size(); ++n) text += std::to_string(1000 + n) + " " + rule.values[n] + "\n";
    hostinput::LasData las;
    std::string error;
    ASSERT_TRUE(hostinput::parseLas(text, "w.las", las, error)) << error;
    const bool taken = hostinput::checkLogValues(las, las.curves[0], false, "w.las", error);
    EXPECT_EQ(taken, *rule.refused == 0) << error;
    if (taken) {
        EXPECT_EQ(hostinput::logValueFactor(las.curves[0], false), rule.factor);
        return;
    }
    EXPECT_NE(error.find(rule.refused), std::string::npos) << error;
    if (*rule.unsaid) { EXPECT_EQ(error.find(rule.unsaid), std::string::npos) << error; }
}

INSTANTIATE_TEST_SUITE_P(Table, CelloriaHostUnitRule, testing::ValuesIn(kHostUnitRules),
                         [](const testing::TestParamInfo<HostUnitRule>& info) {
                             return fixtures::caseName(info.param.name);
                         });

// ---- two runs on one output ----

// Starts `second` at the first progress text of the run it records: the run is under way and holds its output.
class SecondRunSink : public ms::RecordingSink {
public:
    explicit SecondRunSink(std::function<void()> second) : second_(std::move(second)) {}
    bool progressText(const CString& text) override {
        if (second_) std::exchange(second_, nullptr)();
        return RecordingSink::progressText(text);
    }

private:
    std::function<void()> second_;
};

// Regression: two runs on one output folder both reported success, and the folder held only one of them.
TEST(CelloriaHostProgram, RegressionASecondRunOnAnOutputInUseRefusesAtOnce) {
    HostProject project;
    writeHostFile(project.folder.path() / "other.json",
                  hostReplaced(hostProjectText(), "\"method\": 7 }", "\"method\": 7, \"seed\": 5 }"));
    const std::string inUse = project.output().string() + ": the output folder is in use by another run";
    HostProgramRun program;
    bool inProcess = true;
    SecondRunSink sink([&] {
        // Another program on the same output, and another run in this process.
        program = runHostProgram("--project-file other.json " + project.folder.path().string(), project.folder.path());
        hostrun::RunOptions other = project.options();
        other.projectFile = "other.json";
        inProcess = hostrun::runProject(other, nullptr);
    });
    std::string report;
    {
        ms::ScopedSink scoped(sink);
        EXPECT_TRUE(hostrun::runProject(project.options(), &report));
    }
    EXPECT_EQ(program.exitCode, 1);
    EXPECT_NE(program.printed.find("error: " + inUse), std::string::npos) << program.printed;
    EXPECT_FALSE(inProcess);
    const std::vector<std::string> errors = sink.texts("error");
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_EQ(errors[0].rfind(inUse, 0), 0u) << errors[0];
    // The first run's outputs, whole, and no lock left behind.
    EXPECT_EQ(readWholeFile(project.output() / hostrun::kReportFile), report);
    EXPECT_FALSE(fs::exists(project.output().string() + ".lock"));

    // A lock file that a killed run left (the system released its lock) stops nothing; the output folder named
    // with a trailing separator is the same folder, locked beside it.
    writeHostFile(project.output().string() + ".lock", "");
    const HostProgramRun after = runHostProgram(
        "--output " + project.output().string() + "/ " + project.folder.path().string(), project.folder.path());
    EXPECT_EQ(after.exitCode, 0) << after.printed;
    EXPECT_FALSE(fs::exists(project.output().string() + ".lock"));
    EXPECT_FALSE(fs::exists(project.output() / ".lock"));
}

}  // namespace

namespace {

// ---- a run ended outright ----

// Starts a program with the test's environment and `extra` ("NAME=value", replacing a variable of that name), its
// stdout and stderr into `log`; its pid, or -1.
pid_t spawnWithEnvironment(std::vector<std::string> args, const std::vector<std::string>& extra,
                           const std::string& log) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        const auto replaced = [&](const std::string& e) {
            return variable.compare(0, e.find('=') + 1, e, 0, e.find('=') + 1) == 0;
        };
        if (std::none_of(extra.begin(), extra.end(), replaced)) environment.push_back(variable);
    }
    environment.insert(environment.end(), extra.begin(), extra.end());
    const auto pointers = [](std::vector<std::string>& texts) {
        std::vector<char*> out;
        for (std::string& text : texts) out.push_back(text.data());
        out.push_back(nullptr);
        return out;
    };
    std::vector<char*> argv = pointers(args), envp = pointers(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The state letter and the parent of a process from /proc ('\0' when it is gone).
std::pair<char, pid_t> processState(pid_t pid) {
    const std::string stat = readWholeFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 4 > stat.size()) return {'\0', 0};
    return {stat[close + 2], pid_t(std::atoi(stat.c_str() + close + 4))};
}

// The processes whose parent is `parent`.
std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> children;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
        const pid_t pid = pid_t(std::atoi(name.c_str()));
        if (processState(pid).second == parent) children.push_back(pid);
    }
    return children;
}

// Whether a process still runs: one that is gone, or ended and not yet reaped, does not.
bool isRunning(pid_t pid) {
    const char state = processState(pid).first;
    return state != '\0' && state != 'Z' && state != 'X';
}

// Calls `done` every 20 ms until it is true or `seconds` have passed; its last answer.
bool waitFor(const std::function<bool()>& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The user's folders beside the output whose names look like those a run makes ("<output>.<kind>-" and six letters
// or digits), each holding a file of its own.
struct UserFoldersBeside {
    std::map<std::string, std::string> files;  // folder name -> the text of the file it holds
    explicit UserFoldersBeside(const fs::path& project) : project_(project) {
        for (const char* name : {"output.old-backup", "output.old-241214", "output.tmp-before", "output.work-2026ab"}) {
            fs::create_directory(project / name);
            files[name] = std::string("the user's own, in ") + name + "\n";
            writeHostFile(project / name / "notes.txt", files[name]);
        }
    }
    // Each is there as it was, and no message names it.
    void expectUntouched(const std::vector<std::string>& messages) const {
        for (const auto& [name, text] : files) {
            EXPECT_EQ(namesIn(project_ / name), std::vector<std::string>{"notes.txt"}) << name;
            EXPECT_EQ(readWholeFile(project_ / name / "notes.txt"), text) << name;
            for (const std::string& message : messages) EXPECT_EQ(message.find(name), std::string::npos) << message;
        }
    }

private:
    fs::path project_;
};

struct KilledRun {
    const char* name;
    const char* stopAt;  // the progress text the run is killed at; null: killed while a stand-alone program runs
};

// Regression: a run ended by SIGKILL left its staging folder (with complete-looking results) beside the output for
// good, and its stand-alone program ran on without it, with its work folder in the temporary folder; the next run
// on that output neither removed nor mentioned them.
TEST(CelloriaHostProgram, RegressionARunKilledAtAnyStepLeavesNothingOnceTheNextRunOnItsOutputIsDone) {
    const std::string app = fs::path(CELLORIA_GSLIB_DIR).parent_path().string();
    const KilledRun steps[] = {
        {"reading", "Reading the project"}, {"modelling", nullptr}, {"writing", "Writing the archive"}};
    for (const KilledRun& step : steps) {
        SCOPED_TRACE(step.name);
        HostProject project;
        writeHostFile(project.folder.path() / "project.json", hostProgramsProjectText());
        const UserFoldersBeside user(project.folder.path());
        const std::vector<std::string> projectFiles = namesIn(project.folder.path());
        WorkFolder temporary, logs;
        const std::vector<std::string> privateTemp{"TMPDIR=" + temporary.path().string()};
        const auto run = [&](std::vector<std::string> args, const std::vector<std::string>& extra) {
            return spawnWithEnvironment(std::move(args), extra, logs.file("log.txt"));
        };
        // An earlier output, which stays whole.
        int status = 0;
        waitpid(run({CELLORIA_HOST_STOP_AT_EXE, "-", app, project.folder.path().string()}, privateTemp), &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readWholeFile(logs.file("log.txt"));
        const std::string earlierReport = readWholeFile(project.output() / hostrun::kReportFile);

        std::vector<std::string> environment = privateTemp;
        if (!step.stopAt) environment.push_back("CELLORIA_STANDIN=sleep=60");
        const pid_t killed =
            run({CELLORIA_HOST_STOP_AT_EXE, step.stopAt ? step.stopAt : "-", app, project.folder.path().string()},
                environment);
        ASSERT_GT(killed, 0);
        pid_t engine = 0;
        if (step.stopAt) {
            ASSERT_EQ(waitpid(killed, &status, WUNTRACED), killed);
            ASSERT_TRUE(WIFSTOPPED(status)) << readWholeFile(logs.file("log.txt"));
        } else {
            ASSERT_TRUE(waitFor(
                [&] {
                    const std::vector<pid_t> children = childrenOf(killed);
                    engine = children.empty() ? 0 : children.front();
                    return engine != 0;
                },
                60))
                << readWholeFile(logs.file("log.txt"));
        }
        kill(killed, SIGKILL);
        waitpid(killed, &status, 0);
        if (engine) {
            EXPECT_TRUE(waitFor([&] { return !isRunning(engine); }, 10)) << "the stand-alone program runs on";
            if (isRunning(engine)) kill(engine, SIGKILL);
        }
        // What the killed run left beside the output besides its lock file.
        std::vector<std::string> left;
        for (const std::string& name : namesIn(project.folder.path()))
            if (name.rfind("output.", 0) == 0 && name != "output.lock" && !user.files.count(name)) left.push_back(name);
        if (std::string(step.name) == "writing") {
            EXPECT_TRUE(std::any_of(left.begin(), left.end(), [](const std::string& n) {
                return n.rfind("output.tmp-", 0) == 0;
            })) << ::testing::PrintToString(left);
        }
        EXPECT_EQ(readWholeFile(project.output() / hostrun::kReportFile), earlierReport);

        const pid_t next = run({CELLORIA_HOST_EXE, "--app-folder", app, project.folder.path().string()}, privateTemp);
        waitpid(next, &status, 0);
        const std::string printed = readWholeFile(logs.file("log.txt"));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << printed;
        // One line names what was removed; a lock file alone is taken over without a word.
        const std::string said = "warning: " + project.output().string() +
                                 ": an earlier run on this output was ended before it finished; removed what it left: ";
        EXPECT_EQ(printed.find(said) != std::string::npos, !left.empty()) << printed;
        std::vector<std::string> expected = projectFiles;
        expected.push_back("output");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(namesIn(project.folder.path()), expected);
        EXPECT_EQ(namesIn(temporary.path()), std::vector<std::string>{});
        user.expectUntouched({printed});
    }
}

// ---- folders beside the output that are not a run's ----

// A run with its messages; true when it succeeded.
bool runRecorded(const hostrun::RunOptions& options, ms::RecordingSink& sink) {
    ms::ScopedSink scoped(sink);
    return hostrun::runProject(options, nullptr);
}

std::vector<std::string> allTexts(const ms::RecordingSink& sink) {
    std::vector<std::string> texts = sink.texts("warning");
    for (const std::string& error : sink.texts("error")) texts.push_back(error);
    return texts;
}

const char* const kEndedBefore = ": an earlier run on this output was ended before it finished";

// No message speaks of an earlier run's leftovers.
void expectNoWordOfAnEarlierRun(const ms::RecordingSink& sink) {
    for (const std::string& text : allTexts(sink)) EXPECT_EQ(text.find(kEndedBefore), std::string::npos) << text;
}

// Regression: a run took every folder beside the output named like its own side folders for a killed run's
// leftovers, by the name alone: an ordinary run, and a run that failed on a broken project file, removed the user's
// output.old-backup, output.old-241214, output.tmp-before and output.work-2026ab with their files and warned of an
// earlier run that was never killed; with no output in place, the user's output.old-backup was renamed to output.
// A run now removes or moves only what its record names.
TEST(CelloriaHostProgram, RegressionFoldersNamedLikeARunsOwnAreTheUsersAndLeftAsTheyAre) {
    HostProject project;
    const UserFoldersBeside user(project.folder.path());
    {
        // No output in place: the run makes it, and puts no folder of the user's there (one holding notes.txt would
        // not be replaced: the run would fail).
        ms::RecordingSink sink;
        EXPECT_TRUE(runRecorded(project.options(), sink)) << ::testing::PrintToString(sink.lines());
        expectNoWordOfAnEarlierRun(sink);
        user.expectUntouched(allTexts(sink));
    }
    const std::string earlier = readWholeFile(project.output() / hostrun::kReportFile);
    {
        // A run that replaces the output, and one that fails on its project file.
        ms::RecordingSink sink;
        EXPECT_TRUE(runRecorded(project.options(), sink));
        writeHostFile(project.folder.path() / "project.json", "{ \"grid\": ");
        EXPECT_FALSE(runRecorded(project.options(), sink));
        expectNoWordOfAnEarlierRun(sink);
        user.expectUntouched(allTexts(sink));
        EXPECT_EQ(readWholeFile(project.output() / hostrun::kReportFile), earlier);
        EXPECT_FALSE(fs::exists(project.output().string() + ".lock"));
    }
}

// A run on `output` ended outright inside the swap: in a child process, its staging and work folders made and the
// earlier output moved aside, then the process ends with no clean-up of its own (as SIGKILL ends it). Whether the
// child got that far.
bool runKilledInsideTheSwap(const fs::path& output) {
    const pid_t killed = fork();
    if (killed == 0) {
        try {
            hostrun::OutputFolder folder(output);
            folder.makeSide(hostrun::SideKind::Staging);
            folder.makeSide(hostrun::SideKind::Work);
            folder.moveAside();
        } catch (...) { _exit(1); }
        _exit(0);
    }
    int status = 0;
    return waitpid(killed, &status, 0) == killed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A run ended outright between moving the earlier output aside and putting the new one in its place: the next run
// puts the earlier output back from the record (not a user's folder named like it, whatever the directory's order)
// and removes the killed run's own folders, naming only those. A record that names the user's folders (by a
// forged or stale line) moves nothing: their device and inode are not the recorded ones.
TEST(CelloriaHostProgram, RegressionTheEarlierOutputIsPutBackOnlyFromTheKilledRunsRecord) {
    HostProject project;
    {
        ms::RecordingSink sink;
        ASSERT_TRUE(runRecorded(project.options(), sink)) << ::testing::PrintToString(sink.lines());
    }
    const std::string earlier = readWholeFile(project.output() / hostrun::kReportFile);
    const UserFoldersBeside user(project.folder.path());
    writeHostFile(project.folder.path() / "project.json", "{ \"grid\": ");  // the next run fails after the clean-up

    ASSERT_TRUE(runKilledInsideTheSwap(project.output()));
    ASSERT_FALSE(fs::exists(project.output()));
    std::vector<std::string> own;
    for (const std::string& name : namesIn(project.folder.path()))
        if (name.rfind("output.", 0) == 0 && name != "output.lock" && !user.files.count(name)) own.push_back(name);
    ASSERT_EQ(own.size(), 3u) << ::testing::PrintToString(own);

    ms::RecordingSink sink;
    EXPECT_FALSE(runRecorded(project.options(), sink));
    const std::vector<std::string> warnings = sink.texts("warning");
    ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(sink.lines());
    EXPECT_EQ(warnings[0].rfind(project.output().string() + kEndedBefore + "; removed what it left: ", 0), 0u)
        << warnings[0];
    for (const std::string& name : own) EXPECT_NE(warnings[0].find(name), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("is put back"), std::string::npos) << warnings[0];
    EXPECT_EQ(readWholeFile(project.output() / hostrun::kReportFile), earlier);
    user.expectUntouched(allTexts(sink));
    std::vector<std::string> expected = {"output"};
    for (const auto& entry : user.files) expected.push_back(entry.first);
    std::vector<std::string> beside;
    for (const std::string& name : namesIn(project.folder.path()))
        if (name.rfind("output", 0) == 0) beside.push_back(name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(beside, expected);

    // A record naming the user's folders, with an identity they do not hold or a name no run makes, and no output
    // in place: nothing moves and nothing is said.
    fs::rename(project.output(), project.folder.path() / "earlier");
    writeHostFile(project.output().string() + ".lock",
                  "celloria-host output record 1\n"
                  "made old 1 2 output.old-backup\n"
                  "aside 1 2 output.old-241214\n"
                  "made tmp 0 0 ../output.tmp-before\n"
                  "made work 1 2 output.work-2026ab\n");
    ms::RecordingSink forged;
    EXPECT_FALSE(runRecorded(project.options(), forged));
    expectNoWordOfAnEarlierRun(forged);
    EXPECT_FALSE(fs::exists(project.output()));
    user.expectUntouched(allTexts(forged));
    EXPECT_FALSE(fs::exists(project.output().string() + ".lock"));
}

// Regression: the record was read word by word, so an output whose name holds white space was never recovered:
// after a run killed inside the swap, the next run left its staging and work folders and the earlier output in
// "my out.old-XXXXXX" for good, said nothing, and removed the lock file with the record. Any name a folder can have
// is recorded and read back; a name with a line break, which a record line cannot hold, is refused before anything
// is made.
TEST(CelloriaHostProgram, RegressionAnOutputNamedWithSpacesTabsOrAnyLettersIsRecoveredAfterAKill) {
    for (const std::string name : {"output", "my out", "my  out ", "tab\tout", "sortie d\u2019\u00e9t\u00e9"}) {
        SCOPED_TRACE(::testing::PrintToString(name));
        HostProject project;
        hostrun::RunOptions options = project.options();
        options.output = project.folder.path() / name;
        {
            ms::RecordingSink sink;
            ASSERT_TRUE(runRecorded(options, sink)) << ::testing::PrintToString(sink.lines());
        }
        const std::string earlier = readWholeFile(options.output / hostrun::kReportFile);
        const std::vector<std::string> before = namesIn(project.folder.path());
        ASSERT_TRUE(runKilledInsideTheSwap(options.output));
        std::vector<std::string> left;
        for (const std::string& n : namesIn(project.folder.path()))
            if (n.rfind(name + ".", 0) == 0 && n != name + ".lock") left.push_back(n);
        ASSERT_EQ(left.size(), 3u) << ::testing::PrintToString(left);

        // The next run fails on its project file, after the clean-up.
        writeHostFile(project.folder.path() / "project.json", "{ \"grid\": ");
        ms::RecordingSink sink;
        EXPECT_FALSE(runRecorded(options, sink));
        const std::vector<std::string> warnings = sink.texts("warning");
        ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(sink.lines());
        const std::string shown = str::visibleText(options.output.string());
        EXPECT_EQ(warnings[0].rfind(shown + kEndedBefore + "; removed what it left: ", 0), 0u) << warnings[0];
        for (const std::string& n : left) EXPECT_NE(warnings[0].find(str::visibleText(n)), std::string::npos);
        EXPECT_NE(warnings[0].find("is put back"), std::string::npos) << warnings[0];
        EXPECT_EQ(readWholeFile(options.output / hostrun::kReportFile), earlier);
        EXPECT_EQ(namesIn(project.folder.path()), before);
    }
}

// An output folder whose name holds a line break is refused, naming it, before its folder, the folders on its way
// or its lock file are made.
TEST(CelloriaHostProgram, AnOutputNameWithALineBreakIsRefusedBeforeAnythingIsMade) {
    HostProject project;
    const std::vector<std::string> before = namesIn(project.folder.path());
    hostrun::RunOptions options = project.options();
    options.output = project.folder.path() / "new" / "my\nout";
    ms::RecordingSink sink;
    EXPECT_FALSE(runRecorded(options, sink));
    const std::vector<std::string> errors = sink.texts("error");
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(sink.lines());
    EXPECT_EQ(errors[0], str::visibleText(options.output.string()) +
                             ": the output folder's name holds a line break, which the record of its run (" +
                             str::visibleText(options.output.string()) + ".lock) cannot hold; nothing was done");
    EXPECT_EQ(namesIn(project.folder.path()), before);
}

// The lock file holds the run's record: one that is a link is refused (a run writes there and would write through
// it), and its target is left as it was; a lock file with other text is taken over as before.
TEST(CelloriaHostProgram, ALockFileThatIsALinkIsRefusedAndOneWithOtherTextIsTakenOver) {
    HostProject project;
    const fs::path target = project.folder.path() / "target.txt";
    writeHostFile(target, "not a lock\n");
    fs::create_symlink(target, project.output().string() + ".lock");
    ms::RecordingSink sink;
    EXPECT_FALSE(runRecorded(project.options(), sink));
    const std::vector<std::string> errors = sink.texts("error");
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(sink.lines());
    EXPECT_NE(errors[0].find("output.lock is a link"), std::string::npos) << errors[0];
    EXPECT_EQ(readWholeFile(target), "not a lock\n");
    EXPECT_FALSE(fs::exists(project.output()));

    fs::remove(project.output().string() + ".lock");
    writeHostFile(project.output().string() + ".lock", "some other text\nmade tmp\n");
    ms::RecordingSink again;
    EXPECT_TRUE(runRecorded(project.options(), again)) << ::testing::PrintToString(again.lines());
    expectNoWordOfAnEarlierRun(again);
    EXPECT_FALSE(fs::exists(project.output().string() + ".lock"));
}

// Regression: a modelling step that failed said only "the modelling step failed (method 6)": the reason the library
// gave (here: the in-process engine kriges into float properties only, and the facies model holds codes) is carried
// into the step's failure.
TEST(CelloriaHostRun, RegressionAFailedModellingStepSaysTheLibrarysReason) {
    HostProject project;
    writeHostFile(project.folder.path() / "project.json", hostProjectText(6));
    WorkFolder marked;
    writeHostFile(marked.path() / "use_geostat_dll.lock", "");
    sys::setApplicationFolder(CString(marked.path().string().c_str()));
    // The process keeps its first answer whether the engines run in process: asked afresh here, and after.
    BasePropModAlg::resetGeostatDllAnswerForTesting();
    ms::RecordingSink sink;
    const bool ran = runRecorded(project.options(), sink);
    sys::setApplicationFolder(CString());
    BasePropModAlg::resetGeostatDllAnswerForTesting();
    EXPECT_FALSE(ran);
    const std::vector<std::string> errors = sink.texts("error");
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(),
              "model Facies, zone Top: the modelling step failed (method 6): Error in running the new "
              "kriging program: the property is not a float property")
        << ::testing::PrintToString(errors);
}

}  // namespace
