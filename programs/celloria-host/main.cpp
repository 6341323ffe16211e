// Command-line host: drives the library on a project folder the way the host application would.
// Usage: celloria-host [options] <project-folder>   runs the project's workflow (project.json)
//        celloria-host info <archive>              lists what a project archive holds
// A folder without its project file, or a path that the system cannot look at, is an error (exit 1).
#include "host/util/ApplicationFolder.h"
#include "host/util/MessageText.h"
#include "host/util/Messages.h"
#include "programs/celloria-host/HostWorkflow.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <pthread.h>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

extern "C" const char* celloriaVersion();

namespace {

// Host messages go to the terminal: messages to stderr, print lines to stdout; a progress line on stderr
// only when it is a terminal. Questions take the answer given on the command line (a button index), else
// their default; Ctrl-C sets the cancel flag, which the library sees through ms::isCancelRequested and the
// false answers of the progress calls. A progress text shows the characters a terminal would act on made visible
// (str::visibleText), as the host's own messages do, so that it stays on its line.
class ConsoleSink : public ms::Sink {
public:
    explicit ConsoleSink(std::optional<int> answer) : answer_(answer), terminal_(isatty(STDERR_FILENO) == 1) {}
    ~ConsoleSink() override { clearProgress(); }

    void message(Kind kind, const CString& text) override {
        clearProgress();
        const char* prefix = kind == Kind::error || kind == Kind::errorLog       ? "error: "
                             : kind == Kind::warning || kind == Kind::warningLog ? "warning: "
                                                                                 : "";
        std::fprintf(kind == Kind::print ? stdout : stderr, "%s%s\n", prefix, text.GetString());
    }
    void outOfMemory() override { std::fprintf(stderr, "error: out of memory\n"); }
    int question(const CString& text, const CString&, const std::vector<CString>& buttons, int defaultButton) override {
        clearProgress();
        const int chosen = answer_ && *answer_ >= 0 && *answer_ < int(buttons.size()) ? *answer_ : defaultButton;
        // A button's '&' marks its menu accelerator, which means nothing on a terminal.
        std::string label = chosen >= 0 && chosen < int(buttons.size()) ? buttons[size_t(chosen)].GetString() : "?";
        label.erase(std::remove(label.begin(), label.end(), '&'), label.end());
        std::fprintf(stderr, "question: %s\nanswer: %s (%s)\n", text.GetString(), label.c_str(),
                     answer_ ? "--answer" : "default");
        return chosen;
    }
    bool progressText(const CString& text) override {
        text_ = str::visibleText(text.GetString());
        show(-1);
        return !isCancelRequested();
    }
    bool progress(int done, int total) override {
        if (total > 0) show(int(100.0 * done / total));
        return !isCancelRequested();
    }

    // Ends the progress line, so that what the program prints next starts a line of its own.
    void clearProgress() {
        if (!shown_) return;
        std::fputs("\r\033[K", stderr);
        shown_ = false;
    }

private:
    void show(int percent) {
        if (!terminal_) return;
        char line[160];
        if (percent >= 0)
            std::snprintf(line, sizeof line, "\r%.120s %3d%%\033[K", text_.c_str(), percent);
        else
            std::snprintf(line, sizeof line, "\r%.120s\033[K", text_.c_str());
        std::fputs(line, stderr);
        shown_ = true;
    }

    std::optional<int> answer_;
    bool terminal_;
    bool shown_ = false;
    std::string text_;
};

// The sink whose cancel flag Ctrl-C sets (an atomic store: safe in a signal handler).
std::atomic<ms::Sink*> cancelTarget{nullptr};

extern "C" void onInterrupt(int) {
    if (ms::Sink* target = cancelTarget.load()) target->setCancelFlag(true);
}

}  // namespace

namespace {

// The usage text: on stdout with status 0 when asked for, on stderr with status 2 after a wrong command line.
int usage(bool asked = false) {
    std::fprintf(asked ? stdout : stderr,
                 "usage: celloria-host [--output DIR] [--project-file NAME] [--app-folder DIR] [--answer N]"
                 " PROJECT_FOLDER\n"
                 "       celloria-host info ARCHIVE\n"
                 "  --output DIR         where results, report and archive go (default PROJECT_FOLDER/output)\n"
                 "  --project-file NAME  the project file in the folder (default project.json)\n"
                 "  --app-folder DIR     the application folder (marker files, external programs; default: the\n"
                 "                       program's folder)\n"
                 "  --answer N           answer every question with button N (0 yes, 1 no; 0..2 for three)\n"
                 "  -h, --help           print this text\n");
    return asked ? 0 : 2;
}

int runInfo(const char* file) {
    std::vector<hostrun::ArchiveItem> items;
    if (!hostrun::readArchive(file, items)) return 1;
    std::fputs(hostrun::describeArchive(items).c_str(), stdout);
    return 0;
}

// Makes a path from the command line absolute against the folder the program started in (an empty one stays
// empty: nothing is there).
std::filesystem::path absolutePath(const std::string& path) {
    return path.empty() ? std::filesystem::path() : std::filesystem::absolute(path);
}

// Whether a folder from the command line is there; a path the system cannot look at throws
// std::filesystem::filesystem_error, which main reports.
bool isFolder(const std::filesystem::path& folder) {
    return std::filesystem::is_directory(hostrun::pathStatus(folder));
}

int run(const std::vector<std::string>& positional, const std::string& output, const std::string& appFolder,
        hostrun::RunOptions& options, ConsoleSink& console) {
    if (positional.size() == 2 && positional[0] == "info") return runInfo(positional[1].c_str());
    if (positional.size() != 1) return usage();
    // Every path given is made absolute against the folder the program started in, before anything runs: the
    // library's program runner changes the current folder.
    if (!output.empty()) options.output = absolutePath(output);
    if (!appFolder.empty()) {
        const std::filesystem::path folder = absolutePath(appFolder);
        if (!isFolder(folder)) {
            ms::error(CString(str::visibleText("Application folder not found: " + folder.string()).c_str()));
            return 1;
        }
        sys::setApplicationFolder(CString(folder.string().c_str()));
    }
    const std::filesystem::path project = absolutePath(positional[0]);
    if (!isFolder(project)) {
        ms::error(CString(str::visibleText("Project folder not found: " + project.string()).c_str()));
        return 1;
    }
    // The project file is named within the project folder (an absolute name stays as it is).
    options.projectFile = (project / options.projectFile).string();
    std::printf("Celloria %s on project %s\n", celloriaVersion(), str::visibleText(project.string()).c_str());
    std::fflush(stdout);

    options.project = project;
    std::string report;
    std::vector<hostrun::StepTime> times;
    const bool ok = hostrun::runProject(options, &report, nullptr, &times);
    std::signal(SIGINT, SIG_DFL);
    cancelTarget.store(nullptr);
    // The last step's progress line ("Writing the results ...") is still on the terminal.
    console.clearProgress();
    if (!ok) {
        std::printf("failed: no output written\n");
        return 1;
    }
    const std::filesystem::path outputFolder = options.output.empty() ? project / "output" : options.output;
    std::printf("%s\nTime per step\n", report.c_str());
    for (const hostrun::StepTime& t : times) std::printf("  %-48s %8.3f s\n", t.step.c_str(), t.seconds);
    std::string files = hostrun::kResultsFile;
    if (std::filesystem::exists(outputFolder / hostrun::kFaciesFile)) files += std::string(", ") + hostrun::kFaciesFile;
    std::printf("\nWritten to %s: %s, %s, %s\n", str::visibleText(outputFolder.string()).c_str(), files.c_str(),
                hostrun::kReportFile, hostrun::kArchiveFile);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    hostrun::RunOptions options;
    std::optional<int> answer;
    std::vector<std::string> positional;
    std::string output, appFolder;
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        const bool hasValue = a + 1 < argc;
        if (arg == "-h" || arg == "--help") {
            return usage(true);
        } else if (arg == "--output" && hasValue) {
            output = argv[++a];
        } else if (arg == "--project-file" && hasValue) {
            options.projectFile = argv[++a];
        } else if (arg == "--app-folder" && hasValue) {
            appFolder = argv[++a];
        } else if (arg == "--answer" && hasValue) {
            const std::string value = argv[++a];
            if (value == "yes" || value == "0")
                answer = 0;
            else if (value == "no" || value == "1")
                answer = 1;
            else if (value == "2")
                answer = 2;
            else
                return usage();
        } else if (arg.rfind("--", 0) == 0) {
            return usage();
        } else {
            positional.push_back(arg);
        }
    }
    ConsoleSink console(answer);
    ms::ScopedSink installed(console);
    cancelTarget.store(&console);
    std::signal(SIGINT, onInterrupt);
    // Started with Ctrl-C blocked (as some launchers start programs), the program still takes it as a cancel
    // request; one that came before this point arrives now.
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr);
    try {
        return run(positional, output, appFolder, options, console);
    } catch (const std::filesystem::filesystem_error& e) {
        ms::error(CString(str::visibleText(hostrun::pathError(e.path1(), e.code())).c_str()));
        return 1;
    }
}
