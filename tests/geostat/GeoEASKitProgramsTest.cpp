// Runs of the engine programs built beside the library (BUILD_DIR/GsLib) through the kit: the files the
// library writes go through sgsim.exe and kt3d.exe and come back through the kit's readers; a failed, a
// cancelled and a result-less run end as they should. The programs' test hooks are set through the
// environment variable CELLORIA_STANDIN around each run.
#include "celloria/geostat/GeoEASKit.h"
#include "celloria/geostat/GsLibStrings.h"
#include "celloria/geostat/Kt3DAlg.h"
#include "celloria/geostat/SgSimAlg.h"
#include "celloria/modelling/Cell3Info.h"
#include "celloria/modelling/DsKriging.h"
#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/properties/FloatProperty.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/Undef.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/util/ApplicationFolder.h"
#include "host/util/RecordingSink.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/fixtures/WorkFolder.h"
#include "tests/fixtures/ScopedProcessState.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const Index3 kCells(6, 5, 6);
const Vertex3 kCellSize(10.0, 20.0, 2.0);
constexpr int kTop = 1;  // the zone's layers kTop .. kBase
constexpr int kBase = 4;
const Index3 kNoVolume(5, 4, 2);
constexpr float kBefore = 42.0f;  // the output's value before a run

// Sets the programs' test hooks for one scope.
struct StandInHooks : ScopedEnvironment {
    explicit StandInHooks(const char* hooks) : ScopedEnvironment("CELLORIA_STANDIN", hooks) {}
};

// The processes whose parent is this process, from /proc.
std::set<pid_t> childProcesses() {
    std::set<pid_t> children;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        std::getline(in, stat);
        // "pid (command) state ppid ...": the command may hold blanks and parentheses.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 1));
        char state = 0;
        long parent = 0;
        if (fields >> state >> parent && parent == ::getpid()) children.insert(static_cast<pid_t>(std::stol(name)));
    }
    return children;
}

// Notes the children alive while a run waits (the programs are this process's only children).
class WatchingSink : public ms::RecordingSink {
public:
    bool progressWorking() override {
        const std::set<pid_t> now = childProcesses();
        seen.insert(now.begin(), now.end());
        return RecordingSink::progressWorking();
    }
    std::set<pid_t> seen;
};

Cell3Info datum(const Index3& cell, float value) {
    Cell3Info info;
    info.setCell(cell);
    info.setValue(value);
    return info;
}

class KitProgramsTest : public ::testing::Test {
protected:
    void SetUp() override {
        original_ = fs::current_path();
        sys::setApplicationFolder(CString(BUILD_DIR));
        // Run folders are made inside the test's own folder, which goes with everything in it.
        GeoEASKit::setTempDir(CString(temp_.path().string()));
        for (int n = 0; n < kCells.i * kCells.j * kCells.k; ++n) filter_->setCellDefAt(n, true);
        for (int k = 0; k < kCells.k; ++k) filter_->setCellDefAt(Index3(0, 4, k), false);
        output_ = makeOutput();
    }
    void TearDown() override {
        fs::current_path(original_);
        GeoEASKit::setTempDir(CString());
        sys::setApplicationFolder(CString());
    }

    GeoEASKit makeKit() { return GeoEASKit(grid_.get(), filter_.get(), "Z1", kTop, kBase); }
    static shared::Ptr<FloatProperty> makeOutput() {
        shared::Ptr<FloatProperty> p = FloatProperty::createByCellSize(kCells);
        for (int n = 0; n < kCells.i * kCells.j * kCells.k; ++n) p->setFloatAt(n, kBefore);
        return p;
    }
    static std::string gsLib(const std::string& program) { return std::string(BUILD_DIR) + "/GsLib/" + program; }

    // The run set-up of method 8 (sgsim.exe) or 16 (kt3d.exe) as the zone's settings and grid give it.
    GsLibStrings makeRun(int method) const {
        shared::Ptr<Interpolate3Style> style = Interpolate3Style::create();
        style->setMethod(static_cast<geoEnums::GlobalInterpType>(method));
        style->getVariogram().setRange(Vertex3(200.0, 150.0, 20.0));
        style->getKriging().setKrigingType(DsKriging::ORDINARY);
        GsLibStrings run;
        EXPECT_TRUE(run.initialize(*style, *grid_, kTop, kBase));
        EXPECT_TRUE(run.initializeExpert(*style));
        run.initializeSearchRadius(*style);
        EXPECT_TRUE(run.initializeVariogram(*style));
        run.initializeKriging(*style);
        run.initializeTransfTails(*style, -1.0, 3.0);
        EXPECT_TRUE(run.makeFileNames(*style, "Z1", "Z1"));
        return run;
    }

    // Writes the data, keyout and parameter files of a run into the kit's fresh run folder.
    bool writeRunFiles(GeoEASKit& kit, const GsLibStrings& run, bool sgsim) {
        if (!kit.setTmpDirectory()) return false;
        const Qmk::Geostat::GsLibParams& p = run.params;
        int count = 0;
        bool any = false;
        if (!kit.saveWells(CString(p.datafl.c_str()), &data_, Vertex3(p.xinc, p.yinc, p.zinc), false, true, nullptr,
                           &count) ||
            count != static_cast<int>(data_.size()) || !kit.saveKeyout(CString(p.keyoutfl.c_str()), &any) || !any)
            return false;
        return sgsim ? SgSimAlg::saveParameters(run.parFile, run, false, false, false)
                     : Kt3DAlg::saveParameters(run.parFile, run, false);
    }

    // Cells of the zone with volume that the filter admits.
    static bool isRunCell(const DefGrid3& filter, const Index3& cell) {
        return cell.k >= kTop && cell.k <= kBase && filter.isCellDefAt(cell) && !(cell == kNoVolume);
    }

    fs::path original_;
    WorkFolder temp_;
    shared::Ptr<PillarGrid2> grid_ = fixtures::makeGridWithInactiveCells(kCells, kCellSize, {kNoVolume});
    shared::Ptr<DefGrid3> filter_ = DefGrid3::create(kCells);
    shared::Ptr<FloatProperty> output_;
    Cell3InfoArray data_{datum(Index3(1, 1, 2), 0.25f), datum(Index3(4, 3, 4), 1.75f), datum(Index3(2, 0, 1), -0.5f),
                         datum(Index3(3, 2, 3), 1.0f), datum(Index3(5, 0, 4), 2.5f)};
    WatchingSink sink_;
    ms::ScopedSink scoped_{sink_};
};

TEST_F(KitProgramsTest, SgsimFillsEveryFilterCellAndHonoursTheData) {
    GsLibStrings run = makeRun(8);
    ASSERT_EQ(run.program.str(), "sgsim.exe");
    {
        GeoEASKit kit = makeKit();
        ASSERT_TRUE(writeRunFiles(kit, run, true));
        ASSERT_TRUE(kit.runGsLib(run.program, run.parFile, false));
        ASSERT_TRUE(kit.loadProperty(CString(run.params.outfl.c_str()), output_.get(), true));
    }
    EXPECT_TRUE(sink_.texts("error").empty());
    int simulated = 0;
    for (int k = 0; k < kCells.k; ++k)
        for (int j = 0; j < kCells.j; ++j)
            for (int i = 0; i < kCells.i; ++i) {
                const Index3 cell(i, j, k);
                const float v = output_->getFloatAt(cell);
                if (isRunCell(*filter_, cell)) {
                    EXPECT_TRUE(isDef(v) && v != kBefore) << i << " " << j << " " << k;
                    ++simulated;
                } else if (cell == kNoVolume) {
                    EXPECT_FALSE(isDef(v));  // keyed out: the program's undefined value
                } else {
                    EXPECT_EQ(v, kBefore) << i << " " << j << " " << k;  // outside the filter or the zone
                }
            }
    EXPECT_EQ(simulated, 6 * 5 * 4 - 4 - 1);
    for (const Cell3Info& d : data_) EXPECT_NEAR(output_->getFloatAt(d.getCell()), d.getFloatValue(), 1e-5);
}

TEST_F(KitProgramsTest, Kt3dGivesEstimateAndVarianceZeroAtTheData) {
    GsLibStrings run = makeRun(16);
    ASSERT_EQ(run.program.str(), "kt3d.exe");
    shared::Ptr<FloatProperty> variance = makeOutput();
    {
        GeoEASKit kit = makeKit();
        ASSERT_TRUE(writeRunFiles(kit, run, false));
        ASSERT_TRUE(kit.runGsLib(run.program, run.parFile, false));
        ASSERT_TRUE(kit.loadProperties(CString(run.params.outfl.c_str()),
                                       {{output_.get(), 0, 0}, {variance.get(), 1, 0}}, true));
    }
    EXPECT_TRUE(sink_.texts("error").empty());
    for (int k = kTop; k <= kBase; ++k)
        for (int j = 0; j < kCells.j; ++j)
            for (int i = 0; i < kCells.i; ++i) {
                const Index3 cell(i, j, k);
                if (!isRunCell(*filter_, cell)) continue;
                const float estimate = output_->getFloatAt(cell), v = variance->getFloatAt(cell);
                ASSERT_TRUE(isDef(estimate) && isDef(v)) << i << " " << j << " " << k;
                // Ordinary kriging interpolates within the data's range.
                EXPECT_GE(estimate, -0.5f - 1e-4f);
                EXPECT_LE(estimate, 2.5f + 1e-4f);
                EXPECT_GE(v, 0.0f);
            }
    for (const Cell3Info& d : data_) {
        EXPECT_NEAR(output_->getFloatAt(d.getCell()), d.getFloatValue(), 1e-5);
        EXPECT_NEAR(variance->getFloatAt(d.getCell()), 0.0f, 1e-6);
    }
    // Away from the data the variance is not zero.
    EXPECT_GT(variance->getFloatAt(Index3(0, 3, 1)), 1e-3f);
    EXPECT_EQ(output_->getFloatAt(Index3(0, 4, 2)), kBefore);  // outside the filter
}

TEST_F(KitProgramsTest, FailedOrCrashedProgramEndsTheRunWithItsStatusLogged) {
    const GsLibStrings run = makeRun(8);
    for (const std::string hooks : {"exit=3", "crash"}) {
        SCOPED_TRACE(hooks);
        sink_.clear();
        GeoEASKit kit = makeKit();
        ASSERT_TRUE(writeRunFiles(kit, run, true));
        {
            StandInHooks set(hooks.c_str());
            EXPECT_FALSE(kit.runGsLib(run.program, run.parFile, false));
        }
        EXPECT_EQ(sink_.texts("error"),
                  (std::vector<std::string>{"Error in running the " + gsLib("sgsim.exe") + " program for zone Z1"}));
        const std::string status = hooks == "crash" ? "signal " + std::to_string(SIGABRT) : "exit status 3";
        int logged = 0;
        for (const std::string& text : sink_.texts("messageLog"))
            if (text.find(gsLib("sgsim.exe")) == 0 && text.find(status) != std::string::npos) ++logged;
        EXPECT_EQ(logged, 1);
    }
}

TEST_F(KitProgramsTest, StaleResultInThePreferredFolderIsNeverRead) {
    const GsLibStrings run = makeRun(8);
    ASSERT_EQ(run.params.outfl, "Sgsim_Z1_result.out");
    // A complete result of an earlier run where the preferred temporary folder is.
    std::string stale = "sgsim\n1\nvalue\n";
    for (int n = 0; n < kCells.i * kCells.j * (kBase - kTop + 1); ++n) stale += "7\n";
    std::ofstream(temp_.path() / "Sgsim_Z1_result.out") << stale;
    {
        GeoEASKit kit = makeKit();
        ASSERT_TRUE(writeRunFiles(kit, run, true));
        {
            StandInHooks set("no-result");
            ASSERT_TRUE(kit.runGsLib(run.program, run.parFile, false));
        }
        EXPECT_FALSE(kit.loadProperty(CString(run.params.outfl.c_str()), output_.get(), true));
    }
    EXPECT_EQ(sink_.texts("error"), (std::vector<std::string>{"Can not open file Sgsim_Z1_result.out for reading Z1"}));
    for (int n = 0; n < kCells.i * kCells.j * kCells.k; ++n) ASSERT_EQ(output_->getFloatAt(n), kBefore) << n;
}

TEST_F(KitProgramsTest, CancelStopsASleepingProgramAndLeavesNoProcess) {
    const GsLibStrings run = makeRun(8);
    GeoEASKit kit = makeKit();
    ASSERT_TRUE(writeRunFiles(kit, run, true));
    sink_.clear();
    sink_.cancelAfter(10);  // about half a second of waiting
    const auto start = std::chrono::steady_clock::now();
    {
        StandInHooks set("sleep=30");
        EXPECT_FALSE(kit.runGsLib(run.program, run.parFile, false));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Well before the program's own 30 s, with room for a loaded machine.
    EXPECT_LT(seconds, 10.0);
    // Nothing said: the run only reported that it was working.
    for (const std::string& line : sink_.lines()) EXPECT_EQ(line, "progressWorking");
    ASSERT_FALSE(sink_.seen.empty());
    for (const pid_t pid : sink_.seen) {
        errno = 0;
        EXPECT_EQ(::kill(pid, 0), -1) << pid;
        EXPECT_EQ(errno, ESRCH);
        errno = 0;
        EXPECT_EQ(::kill(-pid, 0), -1) << "group " << pid;  // the program led its own group
        EXPECT_EQ(errno, ESRCH);
    }
    EXPECT_TRUE(childProcesses().empty());
    EXPECT_FALSE(fs::exists(fs::path(kit.getWorkingDirectory().str()) / run.params.outfl));
}

}  // namespace
