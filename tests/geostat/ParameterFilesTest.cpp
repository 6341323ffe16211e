// The engine programs' parameter files: every layout against its golden file (every field a distinct value,
// so a swapped or missing field shows), line counts and the lines that depend on the flags and the facies
// in use, the same bytes under a decimal-comma locale, and the message for a file that cannot be opened.
#include "celloria/geostat/GsLibStrings.h"
#include "celloria/geostat/Ik3DAlg.h"
#include "celloria/geostat/Kt3DAlg.h"
#include "celloria/geostat/SgSimAlg.h"
#include "celloria/geostat/SiSimAlg.h"
#include "host/util/RecordingSink.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/fixtures/WorkFolder.h"
#include "tests/geostat/ParameterFileFixtures.h"
#include "tests/fixtures/ScopedProcessState.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using parameterfiles::makeIndicatorRun;
using parameterfiles::makeIndicatorZone;
using parameterfiles::makeRun;
using parameterfiles::makeZone;

std::vector<std::string> splitBlanks(const std::string& line) {
    std::vector<std::string> tokens(1);
    for (char c : line) {
        if (c == ' ')
            tokens.emplace_back();
        else
            tokens.back() += c;
    }
    return tokens;
}

bool sameNumber(const std::string& a, const std::string& b) {
    double x = 0.0, y = 0.0;
    auto [endA, errA] = std::from_chars(a.data(), a.data() + a.size(), x);
    auto [endB, errB] = std::from_chars(b.data(), b.data() + b.size(), y);
    return errA == std::errc() && errB == std::errc() && endA == a.data() + a.size() && endB == b.data() + b.size() &&
           x == y;
}

// Line by line: blanks, names, integers and comments exactly; a token that differs only in how a number is
// written passes when both read back as the same value.
void expectSameLines(const std::vector<std::string>& actual, const std::vector<std::string>& golden) {
    ASSERT_EQ(actual.size(), golden.size());
    for (size_t n = 0; n < golden.size(); ++n) {
        if (actual[n] == golden[n]) continue;
        const std::vector<std::string> a = splitBlanks(actual[n]), g = splitBlanks(golden[n]);
        bool same = a.size() == g.size();
        for (size_t t = 0; same && t < g.size(); ++t) same = a[t] == g[t] || sameNumber(a[t], g[t]);
        EXPECT_TRUE(same) << "line " << n + 1 << "\n  written: " << actual[n] << "\n  golden:  " << golden[n];
    }
}

using Writer = std::function<bool(const CString& file)>;

struct Layout {
    const char* name;
    Writer write;
};

using fixtures::PrintTo;

// The indicator layouts come from a zone with a facies out of use: one variogram group per facies in use.
std::vector<Layout> layouts() {
    return {
        {"kt3d", [](const CString& f) { return Kt3DAlg::saveParameters(f, makeRun(), false); }},
        {"ik3d",
         [](const CString& f) { return ParameterFileTestAccess::ik3d(f, makeIndicatorRun(), *makeIndicatorZone()); }},
        {"sgsim_standard",
         [](const CString& f) { return SgSimAlg::saveParameters(f, makeRun(), false, false, false); }},
        {"sgsim_partner", [](const CString& f) { return SgSimAlg::saveParameters(f, makeRun(), false, true, false); }},
        {"sisim_standard",
         [](const CString& f) {
             return ParameterFileTestAccess::sisim(f, makeIndicatorRun(), *makeIndicatorZone(), false);
         }},
        {"sisim_partner",
         [](const CString& f) {
             return ParameterFileTestAccess::sisim(f, makeIndicatorRun(), *makeIndicatorZone(), true);
         }},
    };
}

class GoldenLayout : public ::testing::TestWithParam<Layout> {};

TEST_P(GoldenLayout, MatchesTheGoldenFileLineByLine) {
    WorkFolder folder;
    const std::string file = folder.file("run.par");
    ASSERT_TRUE(GetParam().write(file.c_str()));
    const std::string golden = std::string(GOLDEN_FOLDER) + "/" + GetParam().name + ".par";
    if (std::getenv("CELLORIA_UPDATE_GOLDEN"))
        std::filesystem::copy_file(file, golden, std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(std::filesystem::exists(golden)) << golden;
    expectSameLines(readFileLines(file), readFileLines(golden));
    // Every line, the last included, ends with a newline.
    const std::string bytes = readWholeFile(file);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), '\n');
}

TEST_P(GoldenLayout, WritesTheSameBytesUnderADecimalCommaLocale) {
    WorkFolder folder;
    ASSERT_TRUE(GetParam().write(folder.file("c.par").c_str()));
    ScopedLocale decimalComma(kDecimalCommaLocale);
    if (!decimalComma.active()) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    const bool written = GetParam().write(folder.file("de.par").c_str());
    decimalComma.restore();
    ASSERT_TRUE(written);
    EXPECT_EQ(readWholeFile(folder.file("de.par")), readWholeFile(folder.file("c.par")));
}

TEST_P(GoldenLayout, ReportsAFileThatCannotBeOpenedAndWritesNothing) {
    WorkFolder folder;
    const std::string file = folder.file("missing/run.par");
    ms::RecordingSink sink;
    ms::ScopedSink scope(sink);
    EXPECT_FALSE(GetParam().write(file.c_str()));
    ASSERT_EQ(sink.events().size(), 1u);
    EXPECT_EQ(sink.events()[0].kind, "error");
    EXPECT_EQ(sink.events()[0].text, "Can not open file " + file + " for saving.\n(For zone: Z1)");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "missing"));
}

INSTANTIATE_TEST_SUITE_P(ParameterFiles, GoldenLayout, ::testing::ValuesIn(layouts()),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

std::vector<std::string> write(const Writer& writer) {
    WorkFolder folder;
    const std::string file = folder.file("run.par");
    EXPECT_TRUE(writer(file.c_str()));
    return readFileLines(file);
}

TEST(Kt3dParameters, SecondaryFlagAndUndefinedMeanReadBack) {
    const std::vector<std::string> plain =
        write([](const CString& f) { return Kt3DAlg::saveParameters(f, makeRun(), false); });
    const std::vector<std::string> secondary =
        write([](const CString& f) { return Kt3DAlg::saveParameters(f, makeRun(), true); });
    ASSERT_EQ(plain.size(), 27u);
    ASSERT_EQ(secondary.size(), 27u);
    EXPECT_EQ(plain[2], "0 1 2 3 4 0 0 -columns for DH,X,Y,Z,var,sec var.");
    EXPECT_EQ(secondary[2], "0 1 2 3 4 0 5 -columns for DH,X,Y,Z,var,sec var.");
    for (size_t n = 0; n < plain.size(); ++n)
        if (n != 2) { EXPECT_EQ(plain[n], secondary[n]) << n + 1; }

    // Line 20: ktype, two blanks, then the simple kriging mean, which reads back as the largest float.
    const std::vector<std::string> tokens = splitBlanks(plain[19]);
    ASSERT_GE(tokens.size(), 4u);
    EXPECT_EQ(tokens[0], "21");
    EXPECT_EQ(tokens[1], "");
    float mean = 0.0f;
    ASSERT_EQ(std::from_chars(tokens[2].data(), tokens[2].data() + tokens[2].size(), mean).ec, std::errc());
    EXPECT_EQ(mean, FLT_MAX);
}

struct SgsimCase {
    const char* name;
    bool secondary, partner, cokriging;
    size_t lines;
    int ktypeLine;  // 1-based physical line of the kriging type
    const char* ktypeValues;
};

class SgsimLayouts : public ::testing::TestWithParam<SgsimCase> {};

TEST_P(SgsimLayouts, FlagsChangeOnlyTheirLines) {
    const SgsimCase& c = GetParam();
    const std::vector<std::string> lines = write(
        [&](const CString& f) { return SgSimAlg::saveParameters(f, makeRun(), c.secondary, c.partner, c.cokriging); });
    ASSERT_EQ(lines.size(), c.lines);
    EXPECT_EQ(lines[2], c.secondary ? "1  2  3  4  0  5   -columns for X,Y,Z,vr,wt,sec.var."
                                    : "1  2  3  4  0  0   -columns for X,Y,Z,vr,wt,sec.var.");
    EXPECT_EQ(lines[static_cast<size_t>(c.ktypeLine - 1)],
              std::string(c.ktypeValues) + "  -ktype: 0=SK,1=OK,2=LVM,3=EXDR,4=COLC");
    EXPECT_EQ(lines[c.partner ? 10 : 8], "11  12    -columns for primary and wt or secondary");
    if (c.partner) { EXPECT_EQ(lines[6], "Z_cut.dat"); }
}

INSTANTIATE_TEST_SUITE_P(ParameterFiles, SgsimLayouts,
                         ::testing::Values(SgsimCase{"Standard", false, false, false, 36, 30, "21"},
                                           SgsimCase{"StandardSecondary", true, false, false, 36, 30, "21"},
                                           SgsimCase{"StandardCokriging", false, false, true, 36, 30, "21 0.625 0.875"},
                                           SgsimCase{"Partner", false, true, false, 48, 32, "21"},
                                           SgsimCase{"PartnerCokriging", true, true, true, 48, 32, "21"}),
                         [](const ::testing::TestParamInfo<SgsimCase>& info) { return std::string(info.param.name); });

// The variogram groups follow the facies in use: k groups of 3 lines (6 for the partner), the zone variogram
// repeated under the median approximation, none for a position out of use.
struct GroupCase {
    const char* name;
    std::vector<bool> inUse;
    bool median;
    std::vector<int> positions;  // the variograms' positions, -1 for the zone variogram
};

class VariogramGroups : public ::testing::TestWithParam<GroupCase> {};

TEST_P(VariogramGroups, OneGroupPerFaciesInUse) {
    const GroupCase& c = GetParam();
    const GsLibStrings run = makeRun();
    const shared::Ptr<Interpolate3Style> zone = makeZone(c.inUse, c.median);
    const size_t k = c.positions.size();
    const std::vector<std::string> ik3d =
        write([&](const CString& f) { return ParameterFileTestAccess::ik3d(f, run, *zone); });
    const std::vector<std::string> standard =
        write([&](const CString& f) { return ParameterFileTestAccess::sisim(f, run, *zone, false); });
    const std::vector<std::string> partner =
        write([&](const CString& f) { return ParameterFileTestAccess::sisim(f, run, *zone, true); });
    ASSERT_EQ(ik3d.size(), 25 + 3 * k);
    ASSERT_EQ(standard.size(), 38 + 3 * k);
    ASSERT_EQ(partner.size(), 34 + 6 * k);

    // The nugget lines name the chosen variogram (each has a nugget of its own).
    const std::vector<std::string> nuggets = {"1 0.2  -nst, nugget effect", "1 100.125  -nst, nugget effect",
                                              "1 200.125  -nst, nugget effect", "1 300.125  -nst, nugget effect",
                                              "1 400.125  -nst, nugget effect"};
    for (size_t g = 0; g < k; ++g) {
        const std::string& expected = nuggets[static_cast<size_t>(c.positions[g] + 1)];
        EXPECT_EQ(ik3d[25 + 3 * g], expected) << g;
        EXPECT_EQ(standard[38 + 3 * g], expected) << g;
        EXPECT_EQ(partner[34 + 6 * g], expected) << g;
    }
}

INSTANTIATE_TEST_SUITE_P(
    ParameterFiles, VariogramGroups,
    ::testing::Values(GroupCase{"OwnVariograms", {true, true, true, true}, false, {0, 1, 2, 3}},
                      GroupCase{"SkipsFaciesOutOfUse", {false, true, false, true}, false, {1, 3}},
                      GroupCase{"MedianRepeatsTheZoneVariogram", {true, false, true, true}, true, {-1, -1, -1}},
                      GroupCase{"NoFaciesInUse", {false, false}, false, {}}),
    [](const ::testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.name); });

TEST(SisimParameters, PartnerGroupsCarryTheirPositionsFilesAndCoefficients) {
    const std::vector<std::string> lines = write([](const CString& f) {
        return ParameterFileTestAccess::sisim(f, makeRun(), *makeZone({false, true, true, false}, false), true);
    });
    ASSERT_EQ(lines.size(), 34u + 12u);
    EXPECT_EQ(lines[37], "Z_facies1_lva.dat  -file with local azimuth");
    EXPECT_EQ(lines[38], "0.55  -correlation coefficient for collocated cosim (use LVM if <0)");
    EXPECT_EQ(lines[39], "nofile  -file with local varying correlation coefficient");
    EXPECT_EQ(lines[43], "nofile  -file with local azimuth");
    EXPECT_EQ(lines[44], "-9999.0  -correlation coefficient for collocated cosim (use LVM if <0)");
    EXPECT_EQ(lines[45], "Z_facies2_lvcc.dat  -file with local varying correlation coefficient");
}

TEST(IndicatorParameters, EqualProportionsOfThreeCodesReadBackAsAThird) {
    GsLibStrings run = makeRun();
    run.params.ncat = 3;
    run.params.categories = {0, 1, 2};
    run.params.globalPdf = {1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f};
    const shared::Ptr<Interpolate3Style> zone = makeZone({true, true, true}, false);
    const std::vector<std::string> ik3d =
        write([&](const CString& f) { return ParameterFileTestAccess::ik3d(f, run, *zone); });
    const std::vector<std::string> sisim =
        write([&](const CString& f) { return ParameterFileTestAccess::sisim(f, run, *zone, false); });
    EXPECT_EQ(ik3d[6], "0 1 2   -thresholds / categories");
    EXPECT_EQ(sisim[3], "0 1 2   -thresholds / categories");
    for (const std::string& line : {ik3d[7], sisim[4]}) {
        const std::vector<std::string> tokens = splitBlanks(line);
        ASSERT_GE(tokens.size(), 3u) << line;
        for (size_t t = 0; t < 3; ++t) {
            float value = 0.0f;
            ASSERT_EQ(std::from_chars(tokens[t].data(), tokens[t].data() + tokens[t].size(), value).ec, std::errc());
            EXPECT_EQ(value, 1.0f / 3.0f) << line;
        }
    }
}

TEST(IndicatorParameters, CategoryCountBeyondTheListsWritesOnlyWhatTheyHold) {
    GsLibStrings run = makeRun();
    run.params.ncat = 9;
    const std::vector<std::string> lines =
        write([&](const CString& f) { return ParameterFileTestAccess::ik3d(f, run, *makeZone({true}, false)); });
    EXPECT_EQ(lines[6], "15 16 17 19   -thresholds / categories");
    EXPECT_EQ(lines[7], "0.25 0.2 0.35 0.4   -global cdf / pdf");
}

}  // namespace
