// The kit's working folder, program runs and debug-file checks. The programs started are the probe built
// beside this test (RUN_PROBE), linked into a "GsLib" folder below an application folder of the test's own.
#include "celloria/geostat/GeoEASKit.h"

#include "celloria/geostat/UsersModAlg.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/VirtualFloatProperty.h"
#include "host/util/ApplicationFolder.h"
#include "host/util/RecordingSink.h"
#include "tests/fixtures/WorkFolder.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/fixtures/ScopedProcessState.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Records the details and buttons of each question too.
class QuestionSink : public ms::RecordingSink {
public:
    // Each call appends one entry to each of the three vectors, so index n of infos, buttonLists
    // and defaults belongs to the same question as the nth entry of texts("question"); the answer
    // given back is the base sink's, which the tests script with scriptAnswer.
    int question(const CString& text, const CString& info, const std::vector<CString>& buttons,
                 int defaultButton) override {
        infos.push_back(info.str());
        // The new empty list is filled in place through back(), so a question with no buttons
        // still takes one slot and the indices stay aligned.
        buttonLists.emplace_back();
        for (const CString& b : buttons) buttonLists.back().push_back(b.str());
        defaults.push_back(defaultButton);
        return RecordingSink::question(text, info, buttons, defaultButton);
    }
    // The details text passed with each question, which the tests compare with the whole debug
    // file.
    std::vector<std::string> infos;
    std::vector<std::vector<std::string>> buttonLists;
    std::vector<int> defaults;
};


// Creates or truncates the file and writes the text unchanged, adding no newline.
void writeFile(const fs::path& name, const std::string& text) { std::ofstream(name) << text; }

// Kits started without a grid or filter, so that only folders, program runs and debug files are
// exercised; app_ is the application folder whose GsLib subfolder holds the programs, and work_ is
// a separate folder the runs work in.
class KitRunTest : public ::testing::Test {
protected:
    // The current folder is saved because the kit changes the process's current folder, and
    // setting an empty temporary folder keeps an earlier test's preferred folder out of this one.
    void SetUp() override {
        original_ = fs::current_path();
        // The GsLib subfolder must exist before installProbe links a program into it and before
        // the application folder is set.
        fs::create_directory(app_.path() / "GsLib");
        sys::setApplicationFolder(CString(app_.path().string()));
        GeoEASKit::setTempDir(CString());
    }
    // The current folder goes back first, since the kit leaves it at the application folder, not
    // at the folder the test started in.
    void TearDown() override {
        fs::current_path(original_);
        sys::setApplicationFolder(CString());
        GeoEASKit::setTempDir(CString());
    }
    // Zone "Z1" is the name that shows up in the kit's messages; the grid and filter are both
    // null.
    static GeoEASKit makeKit() { return GeoEASKit(static_cast<PillarGrid2*>(nullptr), nullptr, "Z1", 2, 5); }
    // Installs the probe as the GsLib program `name`.
    void installProbe(const std::string& name) { fs::create_symlink(RUN_PROBE, app_.path() / "GsLib" / name); }
    // The full path the kit is expected to name in its messages about a program.
    std::string gsLib(const std::string& name) const { return (app_.path() / "GsLib" / name).string(); }

    fs::path original_;
    WorkFolder app_;
    WorkFolder work_;
    QuestionSink sink_;
    // Declared after sink_, so it is made after the sink and ended before it, and every message of
    // the test, the kit's destructors included, reaches sink_.
    ms::ScopedSink scoped_{sink_};
};

TEST_F(KitRunTest, WorkingFolderReportsEmptyAndMissingAndReturnsToTheApplicationFolder) {
    {
        GeoEASKit kit = makeKit();
        // An empty path and a missing folder each fail with their own error, in this order.
        EXPECT_FALSE(kit.setWorkingDirectory(""));
        EXPECT_FALSE(kit.setWorkingDirectory(CString((work_.path() / "missing").string())));
        EXPECT_EQ(sink_.texts("error"),
                  (std::vector<std::string>{"The directory for loading/saving the files is empty",
                                            "Can not set the directory for loading/saving the files"}));
        ASSERT_TRUE(kit.setWorkingDirectory(CString(work_.path().string())));
        // Success moves the process into the folder, given in canonical form.
        EXPECT_EQ(fs::current_path(), fs::canonical(work_.path()));
    }
    // Ending the kit returns the process to the application folder, not to the folder it was in
    // before.
    EXPECT_EQ(fs::current_path(), fs::canonical(app_.path()));
}

TEST_F(KitRunTest, TemporaryFolderIsFreshPrivateAndRemovedWhenEmpty) {
    // A preferred folder holding an earlier run's result: the kit works in a new folder inside it.
    writeFile(work_.path() / "Sgsim_Z1_result.out", "stale\n");
    // A trailing slash on the preferred folder is accepted.
    GeoEASKit::setTempDir(CString(work_.path().string() + "/"));
    fs::path made;
    {
        GeoEASKit kit = makeKit();
        ASSERT_TRUE(kit.setTmpDirectory());
        made = kit.getWorkingDirectory().str();
        EXPECT_EQ(made.parent_path(), fs::canonical(work_.path()));
        EXPECT_EQ(fs::current_path(), made);
        // The relative name is looked up in the new run folder, which is now the current folder,
        // so the stale file there is out of reach.
        EXPECT_FALSE(fs::exists("Sgsim_Z1_result.out"));
        struct stat info {};
        ASSERT_EQ(::stat(made.c_str(), &info), 0);
        // Only the owner may read, write or enter the run folder.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
    // An empty run folder is removed when its kit ends.
    EXPECT_FALSE(fs::exists(made));
    // No line points at a folder that is gone.
    EXPECT_TRUE(sink_.texts("messageLog").empty()) << ::testing::PrintToString(sink_.texts("messageLog"));

    // A folder that still holds files stays, and the log says where.
    {
        GeoEASKit kit = makeKit();
        ASSERT_TRUE(kit.setTmpDirectory());
        made = kit.getWorkingDirectory().str();
        // Leaving a file in the run folder makes the kit keep the folder when it ends.
        writeFile(made / "keep.txt", "x");
    }
    EXPECT_TRUE(fs::exists(made / "keep.txt"));
    // Exactly one log line, naming the folder that was kept.
    ASSERT_EQ(sink_.texts("messageLog").size(), 1u);
    EXPECT_NE(sink_.texts("messageLog")[0].find(made.string()), std::string::npos);
    EXPECT_TRUE(sink_.texts("error").empty());

    // A copy shares the folder without owning it: its end leaves the folder to the original; a move hands it on.
    {
        GeoEASKit kit = makeKit();
        ASSERT_TRUE(kit.setTmpDirectory());
        made = kit.getWorkingDirectory().str();
        { GeoEASKit copy = kit; }
        EXPECT_TRUE(fs::exists(made));
        GeoEASKit moved = std::move(kit);
        { GeoEASKit spent = std::move(kit); }
        EXPECT_TRUE(fs::exists(made));
    }
    // The folder goes when the kit it was moved into ends.
    EXPECT_FALSE(fs::exists(made));
}

TEST_F(KitRunTest, MissingPreferredFolderFallsBackToTheSystemTemporaryFolder) {
    // The preferred folder does not exist, so setTmpDirectory has to fall back to TMPDIR.
    GeoEASKit::setTempDir(CString((app_.path() / "missing").string()));
    {
        // TMPDIR points at work_ for the scope, so the fallback folder can be checked and is
        // removed with work_.
        const ScopedEnvironment tmpdir("TMPDIR", work_.path().c_str());
        GeoEASKit kit = makeKit();
        EXPECT_TRUE(kit.setTmpDirectory());
        EXPECT_EQ(fs::path(kit.getWorkingDirectory().str()).parent_path(), fs::canonical(work_.path()));
    }
    // The fallback does not create the missing preferred folder.
    EXPECT_FALSE(fs::exists(app_.path() / "missing"));
}

TEST_F(KitRunTest, MissingProgramIsReported) {
    GeoEASKit kit = makeKit();
    ASSERT_TRUE(kit.setWorkingDirectory(CString(work_.path().string())));
    // No probe is installed, so GsLib/kt3d.exe does not exist; the run fails without starting
    // anything.
    EXPECT_FALSE(kit.runGsLib("kt3d.exe", "kt3d.par", false));
    EXPECT_EQ(sink_.texts("error"),
              (std::vector<std::string>{"Can not find the " + gsLib("kt3d.exe") +
                                        " program.\nIt must be installed at the same location as Tarvik.exe"}));
}

TEST_F(KitRunTest, ProgramGetsPlainArgumentsTheFolderAndNoInput) {
    installProbe("kt3d.exe");
    GeoEASKit kit = makeKit();
    ASSERT_TRUE(kit.setWorkingDirectory(CString(work_.path().string())));
    // The argument string holds shell syntax to show that it is split on blanks only and handed
    // over without a shell.
    ASSERT_TRUE(kit.runGsLib("kt3d.exe", "a.par; touch x $(id)", false));
    // The probe's record in its working folder: four words kept literally ("a.par;" with its
    // semicolon, "$(id)" unexpanded), the run folder as its working folder, and standard input
    // already at end of file.
    EXPECT_EQ(readWholeFile(work_.path() / "record.txt"),
              "arg:a.par;\narg:touch\narg:x\narg:$(id)\ncwd:" + fs::canonical(work_.path()).string() + "\nstdin:eof\n");
    // No x was made, so "touch" never ran as a command.
    EXPECT_FALSE(fs::exists(work_.path() / "x"));
    EXPECT_TRUE(sink_.texts("error").empty());
}

TEST_F(KitRunTest, FailedProgramEndsTheRunWithItsStatusLogged) {
    installProbe("sgsim.exe");
    // The argument tells the probe how to end: exit with status 3, or crash.
    for (const std::string& how : {std::string("exit=3"), std::string("crash")}) {
        SCOPED_TRACE(how);
        sink_.clear();
        GeoEASKit kit = makeKit();
        ASSERT_TRUE(kit.setWorkingDirectory(CString(work_.path().string())));
        EXPECT_FALSE(kit.runGsLib("sgsim.exe", CString(how), false));
        EXPECT_EQ(sink_.texts("error"),
                  (std::vector<std::string>{"Error in running the " + gsLib("sgsim.exe") + " program for zone Z1"}));
        // One log line per failed run, holding the exit status or the number of the signal that
        // ended the probe.
        ASSERT_EQ(sink_.texts("messageLog").size(), 1u);
        const std::string status = how == "crash" ? "signal " + std::to_string(SIGSEGV) : "exit status 3";
        EXPECT_NE(sink_.texts("messageLog")[0].find(status), std::string::npos) << sink_.texts("messageLog")[0];
    }
}

TEST_F(KitRunTest, CancelledRunEndsSilentlyAndLeavesNoProcess) {
    installProbe("sgsim.exe");
    GeoEASKit kit = makeKit();
    ASSERT_TRUE(kit.setWorkingDirectory(CString(work_.path().string())));
    // The sink cancels the run once it has been asked about progress 20 times.
    sink_.cancelAfter(20);  // about a second of waiting
    EXPECT_FALSE(kit.runGsLib("sgsim.exe", "sleep=30", false));
    EXPECT_TRUE(sink_.texts("error").empty());
    // The probe writes its own process id into pid.txt in the run folder.
    const std::string pid = readWholeFile(work_.path() / "pid.txt");
    ASSERT_FALSE(pid.empty());
    errno = 0;
    // kill with signal 0 still succeeds on a child that has ended but not been waited for, so
    // ESRCH shows the probe was both stopped and reaped.
    EXPECT_EQ(::kill(std::stoi(pid), 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST_F(KitRunTest, DebugFileIsReadWithCountsAndLimit) {
    GeoEASKit kit = makeKit();
    ASSERT_TRUE(kit.setWorkingDirectory(CString(work_.path().string())));
    // The second-to-last line ends in CR LF, to show that the carriage return is dropped from the
    // text.
    writeFile(work_.path() / "run.dbg", "ERROR one\nfine\nWARNING two\r\nERROR three\n");
    CString text;
    int errors = -1, warnings = -1;
    ASSERT_TRUE(kit.loadDbg(std::string("run.dbg"), text, 10000, &errors, &warnings));
    EXPECT_EQ(text.str(), "ERROR one\nfine\nWARNING two\nERROR three\n");
    // A line counts as an error or a warning by its ERROR or WARNING start; the line "fine" counts
    // as neither.
    EXPECT_EQ(errors, 2);
    EXPECT_EQ(warnings, 1);
    // The text stops growing at the limit; the counts still cover the whole file.
    ASSERT_TRUE(kit.loadDbg(CString("run.dbg"), text, 5, &errors, &warnings));
    // Whole lines are appended until the text reaches the limit: "ERROR one\n" is 10 characters,
    // already past 5, so nothing follows it.
    EXPECT_EQ(text.str(), "ERROR one\n");
    EXPECT_EQ(errors, 2);
    EXPECT_FALSE(kit.loadDbg(CString("missing.dbg"), text, 10000, &errors, &warnings));
    // A path that climbs out with "../" is refused even when it names this very file; the counts
    // may be null.
    EXPECT_FALSE(
        kit.loadDbg(CString("../") + work_.path().filename().string() + "/run.dbg", text, 10000, nullptr, nullptr));
    // Neither failed read writes an error message.
    EXPECT_TRUE(sink_.texts("error").empty());
}

TEST_F(KitRunTest, DebugFileCheckAsksWithCountsPathAndRemarks) {
    GeoEASKit kit = makeKit();
    ASSERT_TRUE(kit.setWorkingDirectory(CString(work_.path().string())));
    const std::string dbg = "ERROR a\nWARNING b\nERROR c\n";
    writeFile(work_.path() / "sgsim.dbg", dbg);
    const std::string remarks = "- Using a Gaussian variogram.\n";
    bool ignoreWarnings = false, ignoreErrors = false;

    // Answer 2 is the third button, "&Cancel", so the check returns false to stop the run.
    sink_.scriptAnswer(2);
    EXPECT_FALSE(kit.checkDbgFile(std::string("sgsim.dbg"), "T", CString(remarks), &ignoreWarnings, &ignoreErrors));
    ASSERT_EQ(sink_.texts("question").size(), 1u);
    // The question joins the title, the counts, the file's full path, the remarks and the closing
    // question, in this order.
    EXPECT_EQ(sink_.texts("question")[0],
              "T 2 error(s) and 1 warning(s)\n(Filepath: " + fs::canonical(work_.path()).string() +
                  "/sgsim.dbg )\n\nThis may be caused by: \n" + remarks + "\nWhat would you like to do?");
    EXPECT_EQ(sink_.infos[0], dbg);
    EXPECT_EQ(sink_.buttonLists[0], (std::vector<std::string>{"Ignore &All", "&Ignore", "&Cancel"}));
    // The first button, "Ignore &All", is the default.
    EXPECT_EQ(sink_.defaults[0], 0);

    sink_.scriptAnswer(1);
    // Answer 1, "&Ignore", lets the run go on for this file only and sets neither flag.
    EXPECT_TRUE(kit.checkDbgFile(CString("sgsim.dbg"), "T", CString(remarks), &ignoreWarnings, &ignoreErrors));
    EXPECT_FALSE(ignoreErrors || ignoreWarnings);

    // Empty remarks: nothing is read or asked.
    EXPECT_TRUE(kit.checkDbgFile(CString("sgsim.dbg"), "T", "", &ignoreWarnings, &ignoreErrors));
    // With empty remarks no question is asked, so the count stays at the two from before.
    EXPECT_EQ(sink_.texts("question").size(), 2u);
}

TEST_F(KitRunTest, IgnoreAllSilencesOnlyWhatWasFound) {
    GeoEASKit kit = makeKit();
    ASSERT_TRUE(kit.setWorkingDirectory(CString(work_.path().string())));
    writeFile(work_.path() / "errors.dbg", "ERROR 1\nERROR 2\nERROR 3\n");
    writeFile(work_.path() / "warnings.dbg", "WARNING 1\n");
    bool ignoreWarnings = false, ignoreErrors = false;

    // Answer 0 is "Ignore &All"; the file holds only errors, so only ignoreErrors is set.
    sink_.scriptAnswer(0);
    EXPECT_TRUE(kit.checkDbgFile(CString("errors.dbg"), "T", "r", &ignoreWarnings, &ignoreErrors));
    ASSERT_EQ(sink_.texts("question").size(), 1u);
    // A zero count is left out of the question, so there is no warning part.
    EXPECT_EQ(sink_.texts("question")[0].rfind("T 3 error(s)\n(Filepath: ", 0), 0u);
    EXPECT_TRUE(ignoreErrors);
    EXPECT_FALSE(ignoreWarnings);

    // With ignoreErrors set, a file holding only errors asks nothing more and lets the run go on.
    EXPECT_TRUE(kit.checkDbgFile(CString("errors.dbg"), "T", "r", &ignoreWarnings, &ignoreErrors));
    EXPECT_EQ(sink_.texts("question").size(), 1u);
    sink_.scriptAnswer(2);
    // The warnings were not silenced, so this file still asks, and Cancel stops the run.
    EXPECT_FALSE(kit.checkDbgFile(CString("warnings.dbg"), "T", "r", &ignoreWarnings, &ignoreErrors));
    EXPECT_EQ(sink_.texts("question").size(), 2u);
    EXPECT_EQ(sink_.texts("question")[1].rfind("T 1 warning(s)\n", 0), 0u);
    // An unreadable debug file does not stop the run.
    EXPECT_TRUE(kit.checkDbgFile(CString("missing.dbg"), "T", "r", &ignoreWarnings, &ignoreErrors));
}

TEST_F(KitRunTest, BivariateCheckNeedsBothMarkersEarlyAndCanBeSilenced) {
    GeoEASKit kit = makeKit();
    ASSERT_TRUE(kit.setWorkingDirectory(CString(work_.path().string())));
    const std::string first = "Secondary class definitions\n";
    const std::string second = "0 ********************\n";
    // The filler puts more than 10000 characters between the two markers, so the second one is no
    // longer near enough to the start to count.
    const std::string filler = std::string(10000, '-') + "\n";
    writeFile(work_.path() / "one.dbg", first);
    writeFile(work_.path() / "late.dbg", first + filler + second);
    writeFile(work_.path() / "both.dbg", first + second);

    kit.checkDbgFileBT(CString("one.dbg"), "T");
    kit.checkDbgFileBT(std::string("late.dbg"), "T");
    // Neither a lone first marker nor a late second one raises a question.
    EXPECT_TRUE(sink_.texts("question").empty());

    sink_.scriptAnswer(0);
    kit.checkDbgFileBT(CString("both.dbg"), "T");
    ASSERT_EQ(sink_.texts("question").size(), 1u);
    EXPECT_EQ(sink_.texts("question")[0],
              "T that there is not enough spread in the secondary data points for the intervals in bivariate "
              "distribution. \n\nThis may cause an error in the execution. ");
    EXPECT_EQ(sink_.infos[0], first + second);
    // Answer 0 is "Ignore &all", which keeps the second check of the same file below from asking
    // again.
    EXPECT_EQ(sink_.buttonLists[0], (std::vector<std::string>{"Ignore &all", "&OK"}));
    kit.checkDbgFileBT(CString("both.dbg"), "T");
    EXPECT_EQ(sink_.texts("question").size(), 1u);
}

// Files of the process may grow to `bytes` for the scope; a write past that fails with EFBIG, as on a full disk,
// instead of ending the process.
class ScopedFileSizeLimit {
public:
    // Only the soft limit is lowered and the hard limit stays; SIGXFSZ is ignored before the limit
    // takes hold, so an oversized write returns EFBIG instead of ending the process.
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit small = saved_;
        small.rlim_cur = bytes;
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
    }
    // Restores the saved limit first, then the earlier handler.
    ~ScopedFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    // Copying is barred because each copy would restore the limit and handler again when it ends.
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = SIG_DFL;
};

// The zone name given here is the one the kit's messages name.
shared::Ptr<UsersModAlg> runOfZone(const char* zone) {
    shared::Ptr<UsersModAlg> run = UsersModAlg::create();
    run->setExtZoneName(zone);
    return run;
}

// A full temporary folder gave "Disk full: <file>" without the folder, so the user did not learn that the
// temporary folder (TMPDIR) was full; and the failure was counted over the process, so that another run stopped
// on it. The message names the folder the kit made its run folder in, and the failure counts for the run whose
// kit it was, not for another.
TEST_F(KitRunTest, RegressionAWriteFailureNamedNoFolderAndCountedForEveryRun) {
    const fs::path preferred = work_.path() / "preferred";
    const fs::path user = work_.path() / "user";
    fs::create_directory(preferred);
    fs::create_directory(user);
    // TMPDIR points at work_, so the kit's temporary run folder is made inside its canonical path.
    const std::string temporary = fs::canonical(work_.path()).string();
    struct Case {
        const char* where;
        std::function<bool(GeoEASKit&)> makeFolder;
        std::string place;
    };
    const std::vector<Case> cases = {
        {"temporary folder", [](GeoEASKit& kit) { return kit.setTmpDirectory(); },
         "the temporary folder " + temporary + " (TMPDIR)"},
        {"preferred folder",
         [&](GeoEASKit& kit) {
             // The preferred folder is set only for this case; the loop clears it again before
             // each case.
             GeoEASKit::setTempDir(CString(preferred.string()));
             return kit.setTmpDirectory();
         },
         "the folder " + fs::canonical(preferred).string()},
        {"user's folder", [&](GeoEASKit& kit) { return kit.setRunDirectory(CString(user.string())); },
         "the folder " + fs::canonical(user).string()},
    };
    const ScopedEnvironment tmpdir("TMPDIR", work_.path().c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        GeoEASKit::setTempDir(CString());
        // Two runs of different zones, so a failure can be checked against the run whose kit wrote
        // the file and no other.
        shared::Ptr<UsersModAlg> failing = runOfZone("Upper");
        shared::Ptr<UsersModAlg> other = runOfZone("Lower");
        sink_.clear();
        {
            // Each kit is built from its run, and its work-file failures are counted on that run.
            GeoEASKit kit(*failing);
            GeoEASKit otherKit(*other);
            ASSERT_TRUE(c.makeFolder(kit));
            bool saved = true;
            {
                // With a 16-byte limit, writing the cut values fails partway through.
                const ScopedFileSizeLimit full(16);
                saved = kit.saveCrossPlotCutValues(std::string("cuts.dat"), DoubleVector{0.5, 1.5});
            }
            EXPECT_FALSE(saved);
            EXPECT_EQ(sink_.texts("error"),
                      std::vector<std::string>{"Unknown file error: cuts.dat (File too large). The work files of zone "
                                               "Upper are written in " +
                                               c.place});
            EXPECT_EQ(failing->workFileFailures(), 1);
            EXPECT_EQ(other->workFileFailures(), 0);
            // Once the limit is lifted, the other run's kit writes in its own temporary folder,
            // and the other run's count stays zero.
            ASSERT_TRUE(otherKit.setTmpDirectory());
            EXPECT_TRUE(otherKit.saveCrossPlotCutValues(std::string("cuts.dat"), DoubleVector{0.5}));
            EXPECT_EQ(other->workFileFailures(), 0);
        }
        // The user's folder is emptied so the next case starts with it as the test made it.
        fs::remove_all(user);
        fs::create_directory(user);
    }
}

// Every cell's value runs out of memory.
class MemoryShortProperty final : public VirtualFloatProperty {
public:
    // One node more than cells on each axis, so the property covers exactly the given cells.
    explicit MemoryShortProperty(const Index3& cells) { setNodeSize(Index3(cells.i + 1, cells.j + 1, cells.k + 1)); }
    // Every read throws, so the first cell saveProperty reads ends the save with want of memory.
    float getAtCell(const Index3&) const override { AfxThrowMemoryException(); }
};

// A reader called without `report` wrote an error and counted a work-file failure when the file could not be
// read (its callers report the failure themselves), and want of memory counted as a work-file failure. Now such
// a reader fails silently, a reader with `report` names the file, and want of memory is reported as such.
TEST_F(KitRunTest, RegressionAQuietReaderSpokeAndWantOfMemoryWasAFileFailure) {
    const Index3 cells(2, 2, 1);
    shared::Ptr<PillarGrid2> grid = fixtures::makeBoxGrid(cells, Vertex3(10, 10, 1), Vertex3(0, 0, -1000));
    shared::Ptr<UsersModAlg> run = runOfZone("Z1");
    run->setPillarGrid(grid.get(), nullptr);
    run->setZone(0, 0, false);
    GeoEASKit kit(*run);
    ASSERT_TRUE(kit.setWorkingDirectory(CString(work_.path().string())));
    // A folder named like a result file can be opened but yields no line, which the kit reports as
    // an I/O error.
    fs::create_directory(work_.path() / "folder.out");  // opens, but no line can be read from it
    shared::Ptr<FloatProperty> values = FloatProperty::createByCellSize(cells);

    // Without report, the failed read leaves no message at all and no counted failure.
    EXPECT_FALSE(kit.loadProperty(std::string("folder.out"), values.get(), false));
    EXPECT_TRUE(sink_.lines().empty()) << ::testing::PrintToString(sink_.lines());
    EXPECT_EQ(run->workFileFailures(), 0);

    EXPECT_FALSE(kit.loadProperty(std::string("folder.out"), values.get(), true));
    // With report, the error names the file, and the run's failure count rises to one.
    EXPECT_EQ(sink_.texts("error"), std::vector<std::string>{"Hardware I/O error: folder.out"});
    EXPECT_EQ(run->workFileFailures(), 1);

    sink_.clear();
    const shared::Ptr<MemoryShortProperty> short_(new MemoryShortProperty(cells));
    EXPECT_FALSE(kit.saveProperty(std::string("p.dat"), short_.get(), false));
    // Want of memory gets its own message even with report false, and is not counted as a
    // work-file failure, so the count stays at one.
    EXPECT_EQ(sink_.kinds(), std::vector<std::string>{"outOfMemory"});
    EXPECT_EQ(run->workFileFailures(), 1);
}

}  // namespace
