// Starting external programs: argument vector without a shell, folder, stdin, kept output, exit status,
// deaths by signal and cancel. The programs are the probe built beside this test (PROCESS_PROBE).
#include "host/util/Files.h"
#include "host/util/RecordingSink.h"
#include "tests/fixtures/WorkFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

const std::string probe = PROCESS_PROBE;

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::vector<std::string> linesOf(const CString& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text.str()) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// A sink that asks for the cancel once the probe has written its pid file, so the run is cancelled while
// the program surely lives.
class CancelWhenStarted : public ms::RecordingSink {
public:
    explicit CancelWhenStarted(std::string pidFile) : pidFile_(std::move(pidFile)) {}
    bool progressWorking() override {
        if (fs::exists(pidFile_)) requestCancel();
        return RecordingSink::progressWorking();
    }

private:
    std::string pidFile_;
};

std::vector<pid_t> readPids(const std::string& file) {
    std::vector<pid_t> pids;
    std::ifstream in(file);
    for (pid_t pid; in >> pid;) pids.push_back(pid);
    return pids;
}

// Gone: no such process, or one that has ended and waits only for its reaper.
bool isGone(pid_t pid) {
    if (::kill(pid, 0) != 0) return errno == ESRCH;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// A killed process that is not our child ends when the kernel has delivered the signal; give it that moment.
bool becomesGone(pid_t pid) {
    for (int i = 0; i < 100 && !isGone(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return isGone(pid);
}

class ProcessTest : public ::testing::Test {
protected:
    bool run(const std::string& commandLine, const CString& application = CString()) {
        return sys::runProcess(application, CString(commandLine), true, false, &started_, folder_.c_str(), &exitCode_,
                               &output_);
    }

    WorkFolder work_;
    std::string folder_ = fs::canonical(work_.path()).string();
    ms::RecordingSink sink_;
    ms::ScopedSink scope_{sink_};
    bool started_ = false;
    int exitCode_ = 99;
    CString output_;
};

TEST_F(ProcessTest, ArgumentsReachTheProgramUnexpandedInItsFolderWithEmptyStdin) {
    ASSERT_TRUE(run(quoted(probe) + " record a.par; touch x $(id) \"two words\" \"\""));
    EXPECT_TRUE(started_);
    EXPECT_EQ(exitCode_, 0);
    EXPECT_EQ(linesOf(output_), (std::vector<std::string>{"arg:a.par;", "arg:touch", "arg:x", "arg:$(id)",
                                                          "arg:two words", "arg:", "cwd:" + folder_, "stdin:eof"}));
    EXPECT_FALSE(fs::exists(fs::path(folder_) / "x"));
    EXPECT_EQ(sink_.count("messageLog"), 0);

    // A named application replaces the first word of the command line as the program.
    ASSERT_TRUE(run("anything record z", probe.c_str()));
    EXPECT_EQ(linesOf(output_).front(), "arg:z");
}

TEST_F(ProcessTest, NonZeroStatusAndSignalsFailAfterAStartAndAreLogged) {
    EXPECT_FALSE(run(quoted(probe) + " exit 3"));
    EXPECT_TRUE(started_);
    EXPECT_EQ(exitCode_, 3);
    ASSERT_EQ(sink_.texts("messageLog").size(), 1u);
    EXPECT_EQ(sink_.texts("messageLog")[0], probe + " ended with exit status 3; its last output:\nfailing\n");

    sink_.clear();
    EXPECT_FALSE(run(quoted(probe) + " signal " + std::to_string(SIGSEGV)));
    EXPECT_TRUE(started_);
    EXPECT_EQ(exitCode_, 128 + SIGSEGV);
    ASSERT_EQ(sink_.texts("messageLog").size(), 1u);
    EXPECT_EQ(sink_.texts("messageLog")[0], probe + " was ended by signal " + std::to_string(SIGSEGV));
    EXPECT_EQ(sink_.count("error"), 0);
}

// With SIGCHLD ignored the system collects the status itself: an unknown end is no success.
TEST_F(ProcessTest, ALostExitStatusIsNoSuccess) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    ::sigaction(SIGCHLD, &ignore, &previous);
    const bool result = run(quoted(probe) + " exit 0");
    ::sigaction(SIGCHLD, &previous, nullptr);
    EXPECT_FALSE(result);
    EXPECT_TRUE(started_);
    EXPECT_EQ(exitCode_, -1);
    EXPECT_EQ(sink_.texts("messageLog"), std::vector<std::string>{"The exit status of " + probe + " is not known"});
}

TEST_F(ProcessTest, AProgramThatCannotBeExecutedIsNotStarted) {
    const std::string dataFile = folder_ + "/data.txt";
    std::ofstream(dataFile) << "not a program\n";
    ::chmod(dataFile.c_str(), 0755);
    fs::create_directory(folder_ + "/dir");
    for (const std::string& program : {folder_ + "/missing.exe", dataFile, folder_ + "/dir", std::string("")}) {
        SCOPED_TRACE(program);
        started_ = true;
        EXPECT_FALSE(run(quoted(program) + " a.par"));
        EXPECT_FALSE(started_);
        EXPECT_EQ(exitCode_, -1);
    }
    // A NUL in the command line would cut an argument short.
    EXPECT_FALSE(run(quoted(probe) + " record a" + std::string(1, '\0') + "b"));
    EXPECT_FALSE(started_);
    // A working folder that does not exist: nothing can start there.
    folder_ += "/gone";
    EXPECT_FALSE(run(quoted(probe) + " record"));
    EXPECT_FALSE(started_);
}

TEST_F(ProcessTest, KeepsTheLastFourKilobytesOfOutput) {
    ASSERT_TRUE(run(quoted(probe) + " spew 20000"));
    EXPECT_EQ(output_.GetLength(), 4096);
    EXPECT_TRUE(output_.str().ends_with("line 19999\nline 20000\n"));
}

TEST_F(ProcessTest, CancelEndsTheProgramAndReturnsFalseWithoutMessage) {
    CancelWhenStarted sink(folder_ + "/pid.txt");
    ms::ScopedSink scope(sink);
    EXPECT_FALSE(run(quoted(probe) + " sleep 30"));
    EXPECT_TRUE(started_);
    EXPECT_GT(sink.count("progressWorking"), 0);
    EXPECT_EQ(sink.count("error") + sink.count("messageLog"), 0);
    const std::vector<pid_t> pids = readPids(folder_ + "/pid.txt");
    ASSERT_EQ(pids.size(), 1u);
    EXPECT_TRUE(isGone(pids[0]));
}

// A program that ignores SIGTERM, and the program it started, are killed after the grace time.
TEST_F(ProcessTest, CancelKillsAStubbornProcessGroup) {
    CancelWhenStarted sink(folder_ + "/pid.txt");
    ms::ScopedSink scope(sink);
    EXPECT_FALSE(run(quoted(probe) + " stubborn"));
    const std::vector<pid_t> pids = readPids(folder_ + "/pid.txt");
    ASSERT_EQ(pids.size(), 2u);
    EXPECT_TRUE(isGone(pids[0]));
    EXPECT_TRUE(becomesGone(pids[1]));
}

TEST_F(ProcessTest, ACancelRequestedBeforeTheStartStartsNothing) {
    sink_.requestCancel();
    EXPECT_FALSE(run(quoted(probe) + " sleep 30"));
    EXPECT_FALSE(started_);
    EXPECT_FALSE(fs::exists(folder_ + "/pid.txt"));
}

}  // namespace
