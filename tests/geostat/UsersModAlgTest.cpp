// The user-program method: the files it hands over, the program run in a fresh folder inside the record's
// folder, the output read back, and every refusal. The program is the user probe built beside this test.
#include "celloria/geostat/UsersModAlg.h"

#include "celloria/modelling/Interpolate3Style.h"
#include "celloria/modelling/MainPropModAlg.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/welldata/LogInCell.h"
#include "celloria/welldata/LogInCells.h"
#include "celloria/welldata/LogsInCells.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/Undef.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/util/ApplicationFolder.h"
#include "host/util/RecordingSink.h"
#include "tests/fixtures/CaseNames.h"
#include "tests/fixtures/GridFixtures.h"
#include "tests/fixtures/WorkFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A 4 by 3 by 4 grid, 48 cells; the zone is layers k = 2 and 3, both ends included, as the loops
// below walk it.
const Index3 kUserCells(4, 3, 4);
constexpr int kUserTop = 2, kUserBase = 3;  // zone 2

class UsersModAlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved so TearDown can put the process working directory back, whatever a run did to it.
        original_ = fs::current_path();
        sys::setApplicationFolder(CString(app_.path().string()));
        // The probe is linked into the record's folder under the name that setExe gives, so the
        // program is found there; the error text of the exit-code test names this same path.
        fs::create_symlink(USER_PROBE, settingsFolder_.path() / "prog");
        // Every output cell starts at 7 so an untouched cell can be told apart; input cycles 0,
        // 0.25, 0.5, 0.75, 1.0 by n % 5, so n = 7 holds 0.5.
        for (int n = 0; n < output_->getNoCells(); ++n) {
            output_->setFloatAt(n, 7.0f);
            input_->setFloatAt(n, 0.25f * float(n % 5));
        }
        // One undefined input cell inside the zone, to check that the undefined value survives the
        // trip through the files.
        input_->setFloatAt(Index3(1, 1, 2), UNDEF_FLOAT);
        alg_->setPillarGrid(grid_.get(), nullptr);
        alg_->setNewProperty(output_.get());
        alg_->setOldProperty(input_.get());
        alg_->setZone(kUserTop, kUserBase, false);
        alg_->setExtZoneName("Z2");
        DsUser& user = settings_->getUser();
        user.setDir(CString(settingsFolder_.path().string()));
        // The record's undefined value; the round-trip test finds it written as -999.500000 and
        // expects it read back as undefined.
        user.setUndef(-999.5f);
        user.useUpscaled(false);
        user.setInput("in.dat");
        user.setKeyout("keyout.dat");
        user.setInputA("a.dat");
        user.setInputB("b.dat");
        user.setExe("prog");
        // The tests rely on the probe copying the file named by this argument to out.dat, so with
        // in.dat the zone's output equals its input.
        user.setArgs("in.dat");
        user.setOutput("out.dat");
    }
    void TearDown() override {
        fs::current_path(original_);
        sys::setApplicationFolder(CString());
    }
    DsUser& user() { return settings_->getUser(); }
    // Switches on writing the input, running the program and reading the output; keyout, A, B and
    // upscaled stay as SetUp left them.
    void useInputAndProgram() {
        user().useInput(true);
        user().useExe(true);
        user().useOutput(true);
    }
    // The run folders made inside the record's folder.
    std::vector<fs::path> runFolders() const {
        std::vector<fs::path> folders;
        for (const auto& entry : fs::directory_iterator(settingsFolder_.path()))
            if (entry.is_directory()) folders.push_back(entry.path());
        return folders;
    }
    // The one run folder; empty when there is not exactly one.
    fs::path runFolder() const {
        const std::vector<fs::path> folders = runFolders();
        // An empty path means zero or several run folders, which the callers reject with an
        // assertion.
        return folders.size() == 1 ? folders[0] : fs::path();
    }
    float out(const Index3& cell) const { return output_->getFloatAt(cell); }

    fs::path original_;
    WorkFolder app_;
    WorkFolder settingsFolder_;
    shared::Ptr<PillarGrid2> grid_ = fixtures::makeZonedGrid(kUserCells, Vertex3(100.0, 100.0, 10.0), {2, 2});
    shared::Ptr<FloatProperty> output_ = FloatProperty::createByCellSize(kUserCells);
    shared::Ptr<FloatProperty> input_ = FloatProperty::createByCellSize(kUserCells);
    shared::Ptr<Interpolate3Style> settings_ = Interpolate3Style::create();
    shared::Ptr<UsersModAlg> alg_ = UsersModAlg::create();
    // Records every message by kind, so tests compare error texts in order.
    ms::RecordingSink sink_;
    // Installs the sink for the test's lifetime; being declared after sink_, it is destroyed first
    // and never outlives the sink.
    ms::ScopedSink scoped_{sink_};
};

// With every switch off, execute still succeeds, removes the run folder it made, and leaves the
// output at 7.
TEST_F(UsersModAlgTest, EverySwitchOffWritesNothingStartsNothingAndSucceeds) {
    EXPECT_TRUE(alg_->execute(*settings_));
    EXPECT_TRUE(runFolders().empty());  // the empty run folder is gone again
    EXPECT_EQ(out(Index3(0, 0, 2)), 7.0f);
    EXPECT_TRUE(sink_.texts("error").empty());
}

// An empty folder and a missing folder fail with two different messages, in that order, and the
// missing folder is not created.
TEST_F(UsersModAlgTest, FolderThatIsEmptyOrMissingIsReported) {
    useInputAndProgram();
    user().setDir("");
    EXPECT_FALSE(alg_->execute(*settings_));
    user().setDir(CString((settingsFolder_.path() / "missing").string()));
    EXPECT_FALSE(alg_->execute(*settings_));
    EXPECT_EQ(sink_.texts("error"),
              (std::vector<std::string>{"The directory for loading/saving the files is empty",
                                        "Can not set the directory for loading/saving the files"}));
    EXPECT_FALSE(fs::exists(settingsFolder_.path() / "missing"));
}

TEST_F(UsersModAlgTest, ProgramRunsInItsOwnFolderWithUnexpandedArgumentsAndFillsTheOutput) {
    useInputAndProgram();
    // Quotes, $( ), ; and * would all be changed by a shell; the record shows the program got them
    // word for word, with the quoted pair kept as one argument.
    user().setArgs("in.dat \"two words\" $(id);x *");
    ASSERT_TRUE(alg_->execute(*settings_)) << ::testing::PrintToString(sink_.lines());
    const fs::path run = runFolder();
    ASSERT_FALSE(run.empty());
    // Masking with perms::all drops the special bits, so the run folder must be exactly owner
    // read, write and execute.
    EXPECT_EQ(fs::status(run).permissions() & fs::perms::all, fs::perms::owner_all);
    // The probe records its arguments, its working directory and that its standard input was at
    // end of file; canonical resolves links so the path compares equal.
    EXPECT_EQ(readFileLines(run / "record.txt"),
              (std::vector<std::string>{"arg:in.dat", "arg:two words", "arg:$(id);x", "arg:*",
                                        "cwd:" + fs::canonical(run).string(), "stdin:eof"}));
    // The undefined value is the record's, written and read back.
    const std::string written = readWholeFile(run / "in.dat");
    // The undefined value stands alone on a line with six decimals.
    EXPECT_NE(written.find("\n-999.500000\n"), std::string::npos);
    for (int k = kUserTop; k <= kUserBase; ++k)
        for (int j = 0; j < kUserCells.j; ++j)
            for (int i = 0; i < kUserCells.i; ++i) {
                const Index3 cell(i, j, k);
                // The undefined input cell was written as -999.5, so reading it back must yield
                // undefined again rather than that number.
                if (!isDef(input_->getFloatAt(cell)))
                    EXPECT_TRUE(!isDef(out(cell)));
                else
                    EXPECT_EQ(out(cell), input_->getFloatAt(cell));
            }
    EXPECT_EQ(out(Index3(0, 0, 0)), 7.0f);  // outside the zone
    // Nothing of the run lands in the record's folder itself.
    EXPECT_FALSE(fs::exists(settingsFolder_.path() / "in.dat"));
    EXPECT_FALSE(fs::exists(settingsFolder_.path() / "out.dat"));
}

// Here no input is written: the program is pointed at a hand-made file whose only undefined entry
// is its first value.
TEST_F(UsersModAlgTest, OutputRecordWithTheUndefinedValueReadsBackUndefined) {
    user().useExe(true);
    user().useOutput(true);
    // The temporary stream writes the three header lines and closes at the end of the statement,
    // before the append below.
    std::ofstream(settingsFolder_.file("given.dat")) << "given\n1\nValue\n";
    {
        std::ofstream given(settingsFolder_.file("given.dat"), std::ios::app);
        // Two zone layers of 4 by 3 cells give 24 values; only the first is the record's undefined
        // value.
        for (int n = 0; n < kUserCells.i * kUserCells.j * 2; ++n) given << (n == 0 ? "-999.5" : "1.5") << "\n";
    }
    user().setArgs(CString(settingsFolder_.file("given.dat").c_str()));
    ASSERT_TRUE(alg_->execute(*settings_));
    int undefinedCount = 0;
    for (int n = 0; n < output_->getNoCells(); ++n) undefinedCount += !isDef(output_->getFloatAt(n)) ? 1 : 0;
    // All 48 cells are counted: the 24 outside the zone stay 7 and 23 zone cells read 1.5, so
    // exactly one is undefined.
    EXPECT_EQ(undefinedCount, 1);
}

// With upscaled input and no well records on the algorithm, there is nothing to save and the run
// stops.
TEST_F(UsersModAlgTest, UpscaledInputWithoutRecordsIsReported) {
    user().useInput(true);
    user().useUpscaled(true);
    EXPECT_FALSE(alg_->execute(*settings_));
    EXPECT_EQ(sink_.texts("error").back(),
              "Can not save the input property, check if the zone have any upscaled cells");
}

// B has a property but A has none: A fails first, and the recursive walk shows b.dat was written
// nowhere, not even in the run folder.
TEST_F(UsersModAlgTest, ExtraInputWithoutPropertyStopsBeforeTheNext) {
    user().useInputA(true);
    user().useInputB(true);
    user().setPropB(input_.get());
    EXPECT_FALSE(alg_->execute(*settings_));
    EXPECT_EQ(sink_.texts("error").back(), "Can not save the input A property in the file a.dat");
    for (const auto& entry : fs::recursive_directory_iterator(settingsFolder_.path()))
        EXPECT_NE(entry.path().filename(), "b.dat");
}

// The run folder is kept with the input already written, so that file is still there after the
// program could not be found.
TEST_F(UsersModAlgTest, MissingProgramIsReportedAndKeepsTheInputs) {
    useInputAndProgram();
    user().setExe("celloria-no-such-user-program");
    EXPECT_FALSE(alg_->execute(*settings_));
    EXPECT_EQ(sink_.texts("error").back(),
              "Can not find the celloria-no-such-user-program program.\nIt must be installed at the same location as "
              "Tarvik.exe");
    ASSERT_FALSE(runFolder().empty());
    EXPECT_TRUE(fs::exists(runFolder() / "in.dat"));
}

// A program that writes nothing must not have a file of an earlier run, or one planted in the record's folder,
// read as its output.
TEST_F(UsersModAlgTest, ProgramThatWritesNothingNeverReadsAStaleOutput) {
    useInputAndProgram();
    // With this argument the probe writes no output file.
    user().setArgs("none");
    // A stale out.dat in the record's folder, outside the run folder, must not be taken as the
    // program's output.
    std::ofstream(settingsFolder_.file("out.dat")) << "stale\n1\nValue\n1\n1\n1\n";
    EXPECT_FALSE(alg_->execute(*settings_));
    EXPECT_EQ(sink_.texts("error").back(), "Can not load output file out.dat");
    EXPECT_EQ(out(Index3(0, 0, 2)), 7.0f);
}

TEST_F(UsersModAlgTest, FailingExitAfterAFullOutputLeavesTheOutputUnread) {
    useInputAndProgram();
    // The probe writes a full output and then exits with status 3; the nonzero status alone must
    // stop the output being read.
    user().setArgs("in.dat exit=3");
    EXPECT_FALSE(alg_->execute(*settings_));
    // The message names the program by its resolved path in the record's folder and the zone by
    // its external name.
    const std::string program = fs::canonical(settingsFolder_.path()).string() + "/prog";
    EXPECT_EQ(sink_.texts("error").back(), "Error in running the " + program + " program for zone Z2");
    EXPECT_EQ(out(Index3(0, 0, 2)), 7.0f);
}

// The program ran and wrote out.dat in its run folder, but with the output switch off that file is
// never loaded.
TEST_F(UsersModAlgTest, OutputSwitchOffKeepsTheOutput) {
    user().useInput(true);
    user().useExe(true);
    EXPECT_TRUE(alg_->execute(*settings_));
    EXPECT_EQ(out(Index3(0, 0, 2)), 7.0f);
    ASSERT_FALSE(runFolder().empty());
    EXPECT_TRUE(fs::exists(runFolder() / "out.dat"));
}

// label names the test case, name is the file name under test, and file is a name that must not
// appear in the record's folder, or empty for no check.
struct UserNameCase {
    const char* label;
    const char* name;
    const char* file;
};

class UsersModAlgNameTest : public UsersModAlgTest, public ::testing::WithParamInterface<UserNameCase> {};

// File names come from project files: only plain names inside the run folder are used.
TEST_P(UsersModAlgNameTest, NameThatIsNoPlainNameFailsAsAnOpenFailure) {
    user().useInput(true);
    user().setInput(GetParam().name);
    EXPECT_FALSE(alg_->execute(*settings_));
    EXPECT_EQ(sink_.texts("error"),
              (std::vector<std::string>{std::string("Can not open file ") + GetParam().name + " for saving Z2",
                                        "Can not save the input property, check if the zone have any upscaled cells"}));
    // Here "../escape.dat" would land in the record's folder, the parent of the run folder, so it
    // must be absent.
    if (*GetParam().file) { EXPECT_FALSE(fs::exists(settingsFolder_.path() / GetParam().file)); }
}

// The label becomes the test name, because the names themselves hold / and . which test names
// cannot contain.
INSTANTIATE_TEST_SUITE_P(Names, UsersModAlgNameTest,
                         ::testing::Values(UserNameCase{"ParentFolder", "../escape.dat", "escape.dat"},
                                           UserNameCase{"SubFolder", "sub/in.dat", ""}, UserNameCase{"Dot", ".", ""},
                                           UserNameCase{"DotDot", "..", ""}),
                         [](const auto& info) { return std::string(info.param.label); });

// The whole run through the driver: a program writing the data file's mean into every keyed record.
TEST_F(UsersModAlgTest, DriverRunFillsTheZoneWithTheProgramsMeanAndKeepsTheWells) {
    // Three well samples, at (0,0,2) = 1, (0,0,3) = 2 and (3,2,3) = 6; the conditioning property
    // holds these and is undefined elsewhere.
    shared::Ptr<LogsInCells> wells = LogsInCells::create();
    shared::Ptr<LogInCells> well = LogInCells::create();
    const std::vector<std::pair<Index3, float>> samples = {
        {Index3(0, 0, 2), 1.0f}, {Index3(0, 0, 3), 2.0f}, {Index3(3, 2, 3), 6.0f}};
    shared::Ptr<FloatProperty> conditioning = FloatProperty::createByCellSize(kUserCells);
    for (int n = 0; n < conditioning->getNoCells(); ++n) conditioning->setFloatAt(n, UNDEF_FLOAT);
    for (const auto& [cell, value] : samples) {
        LogInCell record;
        record.setCell(cell);
        record.setPropValue(value);
        well->push_back(record);
        conditioning->setFloatAt(cell, value);
    }
    wells->push_back(well.get());
    shared::Ptr<FloatProperty> copy = FloatProperty::createByCellSize(kUserCells);
    shared::Ptr<MainPropModAlg> driver = MainPropModAlg::create();
    driver->setPillarGrid(grid_.get(), nullptr);
    driver->setNewProperty(output_.get());
    driver->setOldProperty(conditioning.get());
    driver->setLogsInCells(wells.get());
    driver->setZone(kUserTop, kUserBase, false);
    driver->setExtZoneName("Z2");
    driver->setCopyProperty(copy.get());
    settings_->setMethod(geoEnums::GlobalInterpType(15));
    settings_->doCalculate(true);
    useInputAndProgram();
    // Upscaled input with keyout writes the well cells and their keys; the probe's "mean" mode
    // writes that data's mean into every keyed record.
    user().useUpscaled(true);
    user().useKeyout(true);
    user().setArgs("mean in.dat keyout.dat -999.5");

    ASSERT_TRUE(driver->mainExecute(settings_.get(), false)) << ::testing::PrintToString(sink_.texts("error"));
    EXPECT_TRUE(sink_.texts("error").empty());
    // (1 + 2 + 6) / 3 = 3.
    const float mean = 3.0f;
    for (int k = 0; k < kUserCells.k; ++k)
        for (int j = 0; j < kUserCells.j; ++j)
            for (int i = 0; i < kUserCells.i; ++i) {
                const Index3 cell(i, j, k);
                // Layers 0 and 1 lie above the zone and keep 7; layer 3 is the last, so no cell
                // lies below it.
                if (k < kUserTop)
                    EXPECT_EQ(out(cell), 7.0f) << i << j << k;
                else if (isDef(conditioning->getFloatAt(cell)))
                    EXPECT_EQ(out(cell), conditioning->getFloatAt(cell)) << i << j << k;
                else
                    EXPECT_FLOAT_EQ(out(cell), mean) << i << j << k;
            }
}

}  // namespace
