// Command-line host: drives the library on a project folder the way the host application would.
// Usage: celloria-host [options] <project-folder>   runs the project's workflow (project.json)
//        celloria-host info <archive>              lists what a project archive holds
// A folder without a project file gets the grid summary of its grid.grdecl.
#include "celloria/dataanalysis/ArchiveRecords.h"
#include "celloria/properties/CellValues.h"
#include "celloria/properties/FloatProperty.h"
#include "celloria/properties/PropertyFilter.h"
#include "host/grid3d/DefGrid3.h"
#include "host/math/StatDesc.h"
#include "host/pillargrid/CornerPointFile.h"
#include "host/pillargrid/PillarGrid2.h"
#include "host/base/Variable.h"
#include "host/util/Messages.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CFile.h"
#include "programs/celloria-host/HostWorkflow.h"
#include "host/util/ApplicationFolder.h"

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
// false answers of the progress calls.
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
        text_ = text.GetString();
        show(-1);
        return !isCancelRequested();
    }
    bool progress(int done, int total) override {
        if (total > 0) show(int(100.0 * done / total));
        return !isCancelRequested();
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
    void clearProgress() {
        if (!shown_) return;
        std::fputs("\r\033[K", stderr);
        shown_ = false;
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

struct ProjectSettings {
    int32_t version = 1;
    Variable<int> minPoints{3};
    DoubleVector limits{0.0, 0.35};
    CString name = "example";

    void serialize(CArchive& ar) {
        int v = serializeVersionChecked(ar, version);
        minPoints.serialize(ar, true);
        serializeVectorBuffer(ar, limits, true);
        if (ar.IsStoring())
            ar << name;
        else
            ar >> name;
        (void)v;
    }
};

bool runSettingsRoundTrip(const std::filesystem::path& workFolder) {
    const std::string path = (workFolder / "settings.arc").string();
    ProjectSettings settings;
    settings.minPoints.setExpr("wells - 1");
    try {
        {
            CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
            CArchive ar(&file, CArchive::store);
            settings.serialize(ar);
            ar.Close();
        }
        ProjectSettings loaded;
        loaded.name = "";
        loaded.limits.clear();
        CFile file(path.c_str(), CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        try {
            loaded.serialize(ar);
        } catch (CArchiveException* e) {
            ms::error(archiveErrorMessage(*e, ar, "ProjectSettings"));
            e->Delete();
            ar.Abort();
            return false;
        }
        ar.Close();
        std::printf("settings archive: %s (%llu bytes)\n", path.c_str(),
                    static_cast<unsigned long long>(file.GetLength()));
        std::printf("  name: %s\n  min points: %d (expression \"%s\")\n  limits: %zu values [%g, %g]\n",
                    loaded.name.GetString(), loaded.minPoints.get(), loaded.minPoints.getExpr().GetString(),
                    loaded.limits.size(), loaded.limits.empty() ? 0.0 : loaded.limits.front(),
                    loaded.limits.empty() ? 0.0 : loaded.limits.back());
        return loaded.name == settings.name && loaded.limits == settings.limits &&
               loaded.minPoints.get() == settings.minPoints.get() &&
               loaded.minPoints.getExpr() == settings.minPoints.getExpr();
    } catch (CException* e) {
        ms::error(e->message());
        e->Delete();
        return false;
    }
}

// Reads the project's corner-point grid, turns its float keywords into cell properties, reports their
// volume-weighted statistics over the cells with volume, and stores them in a project archive in the work
// folder, which is read back to check that nothing was lost.
bool runGridProject(const std::filesystem::path& project, const std::filesystem::path& workFolder) {
    const std::filesystem::path gridFile = project / "grid.grdecl";
    if (!std::filesystem::exists(gridFile)) {
        std::printf("no grid.grdecl in the project\n");
        return true;
    }
    shared::Ptr<PillarGrid2> grid;
    std::vector<CornerPointKeyword> keywords;
    CornerPointFile::Layout layout;
    if (!CornerPointFile::read(gridFile.string().c_str(), grid, &keywords, &layout)) return false;
    const Index3 n = grid->getCell3Size();
    const DefGrid3* withVolume = grid->getVolumeGrid();
    const PropertyFilter cellsWithVolume(withVolume);
    double volume = 0;
    for (int k = 0; k < n.k; ++k)
        for (int j = 0; j < n.j; ++j)
            for (int i = 0; i < n.i; ++i)
                if (withVolume->isCellDefAt(Index3(i, j, k))) volume += grid->getCellVolume(Index3(i, j, k), 1.0);
    std::printf("grid: %d x %d x %d cells, %d with volume, bulk volume %.6g%s\n", n.i, n.j, n.k,
                withVolume->getNoDefCells(), volume, layout.kReversed ? " (stored deepest layer first)" : "");

    std::vector<shared::Ptr<FloatProperty>> properties;
    for (const CornerPointKeyword& keyword : keywords) {
        if (keyword.integer) continue;
        shared::Ptr<FloatProperty> property = FloatProperty::createByCellSize(n);
        if (!property) return false;
        for (int c = 0; c < static_cast<int>(keyword.floatValues.size()); ++c)
            property->setFloatAt(c, keyword.floatValues[static_cast<size_t>(c)]);
        StatDesc stats(false, false, true);
        property->findStatDescForFilter(stats, cellsWithVolume, grid.get(), 1.0);
        std::printf("  %s: %d cells, min %.4g, max %.4g, volume-weighted mean %.4g\n", keyword.name.GetString(),
                    stats.getDefCount(), stats.getMin(), stats.getMax(), stats.getMean());
        properties.push_back(property);
    }

    const std::string path = (workFolder / "properties.arc").string();
    try {
        {
            CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
            CArchive ar(&file, CArchive::store);
            ar << static_cast<int32_t>(properties.size());
            for (const shared::Ptr<FloatProperty>& property : properties) ar.WriteObject(property.get());
            ar.Close();
        }
        CFile file(path.c_str(), CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        int32_t count = 0;
        bool same = false;
        try {
            ar >> count;
            same = count == static_cast<int32_t>(properties.size());
            for (int32_t p = 0; same && p < count; ++p) {
                shared::Ptr<Storable> object = Storable::load(ar);
                const FloatProperty* loaded = FloatProperty::narrow(object.get());
                same = loaded && loaded->getSize() == properties[static_cast<size_t>(p)]->getSize();
                for (int c = 0; same && c < loaded->getSize(); ++c)
                    same = loaded->getFloatAt(c) == properties[static_cast<size_t>(p)]->getFloatAt(c);
            }
        } catch (CArchiveException* e) {
            ms::error(archiveErrorMessage(*e, ar, "property list"));
            e->Delete();
            ar.Abort();
            return false;
        }
        ar.Close();
        std::printf("property archive: %d properties, %llu bytes, %s\n", count,
                    static_cast<unsigned long long>(file.GetLength()), same ? "read back unchanged" : "CHANGED");
        return same;
    } catch (CException* e) {
        ms::error(e->message());
        e->Delete();
        return false;
    }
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

// A folder without a project file: the summary of its grid and the settings archive check.
int runGridOnly(const std::filesystem::path& project) {
    std::string pattern = (std::filesystem::temp_directory_path() / "celloria-host-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        ms::error("Cannot create a work folder");
        return 1;
    }
    const std::filesystem::path work(pattern);
    bool ok = runGridProject(project, work);
    ok = runSettingsRoundTrip(work) && ok;
    std::error_code ignored;
    std::filesystem::remove_all(work, ignored);
    std::printf(ok ? "done\n" : "failed\n");
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    hostrun::RunOptions options;
    std::optional<int> answer;
    std::vector<std::string> positional;
    // Every path given is made absolute against the folder the program started in, before anything runs: the
    // library's program runner changes the current folder.
    std::error_code noPath;
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        const bool hasValue = a + 1 < argc;
        if (arg == "-h" || arg == "--help") {
            return usage(true);
        } else if (arg == "--output" && hasValue) {
            options.output = std::filesystem::absolute(argv[++a], noPath);
        } else if (arg == "--project-file" && hasValue) {
            options.projectFile = argv[++a];
        } else if (arg == "--app-folder" && hasValue) {
            sys::setApplicationFolder(CString(std::filesystem::absolute(argv[++a], noPath).string().c_str()));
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

    if (positional.size() == 2 && positional[0] == "info") return runInfo(positional[1].c_str());
    if (positional.size() != 1) return usage();
    const std::filesystem::path project = std::filesystem::absolute(positional[0], noPath);
    if (!std::filesystem::is_directory(project)) {
        ms::error(CString("Project folder not found: ") + project.string().c_str());
        return 1;
    }
    // The project file is named within the project folder (an absolute name stays as it is).
    options.projectFile = (project / options.projectFile).string();
    std::printf("Celloria %s on project %s\n", celloriaVersion(), project.string().c_str());
    std::fflush(stdout);
    if (!std::filesystem::exists(project / options.projectFile)) return runGridOnly(project);

    options.project = project;
    std::string report;
    std::vector<hostrun::StepTime> times;
    const bool ok = hostrun::runProject(options, &report, nullptr, &times);
    std::signal(SIGINT, SIG_DFL);
    cancelTarget.store(nullptr);
    if (!ok) {
        std::printf("failed: no output written\n");
        return 1;
    }
    const std::filesystem::path output = options.output.empty() ? project / "output" : options.output;
    std::printf("%s\nTime per step\n", report.c_str());
    for (const hostrun::StepTime& t : times) std::printf("  %-48s %8.3f s\n", t.step.c_str(), t.seconds);
    std::printf("\nWritten to %s: %s, %s, %s\n", output.string().c_str(), hostrun::kResultsFile, hostrun::kReportFile,
                hostrun::kArchiveFile);
    return 0;
}
