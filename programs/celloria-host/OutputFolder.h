#pragma once
// The life of a run's output folder: the lock that holds it for one run, the folders the run makes beside it, the
// swap that puts the new outputs in its place, and the clean-up after a run that was ended outright.
//
// Beside the output folder <output> a run makes, each by mkdtemp ("XXXXXX" six random letters or digits):
//   <output>.tmp-XXXXXX   the staging folder the outputs are written into;
//   <output>.work-XXXXXX  the stand-alone programs' work folder (the library's temporary folder for the run);
//   <output>.old-XXXXXX   the earlier output, moved aside while the new one takes its place.
// The run records each one in its lock file <output>.lock (its kind, name, device and inode) as soon as it is made,
// and before the earlier output is moved aside, the earlier output's own device and inode. Only what that record
// names, still holding the recorded device and inode, is the run's: a folder beside the output whose name merely
// looks like one of these is the user's and is never removed, moved or named.
//
// The lock is an exclusive flock on the lock file, taken before anything else and kept to the end of the run; the
// system releases it when the process dies, so the file of a killed run is taken over by the next run, which finds
// the killed run's record in it: it removes the folders the record names and puts the earlier output back when the
// output itself is gone and the record shows the aside folder holds it; one warning says what it did. At its normal
// end a run has removed everything it made and removes the lock file too (still locked); a folder that could not
// be removed stays in the record, and the lock file with it, for the next run.
//
// Record format (text, one entry a line; lines that do not parse are ignored, so a torn write loses nothing but the
// clean-up of that entry; a name is the rest of its line after one space, as it is, so an output folder whose name
// holds a line break is refused):
//   celloria-host output record 1
//   made <tmp|work|old> <device> <inode> <name>     a folder the run made
//   aside <device> <inode> <name>                   the earlier output, about to be moved to <name>
//
// Failures throw StepFailure naming the output folder and the system's reason. Not thread-safe: one object per
// run; two runs on one output in one process exclude each other through the lock (the second fails at once).
#include "platform/mfc/CString.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace hostrun {

// A failed step of a run: the message is reported once, by runProject (empty: already reported).
struct StepFailure {
    std::string message;
};

// A warning of the run through ms::warning, with whatever a terminal would act on in the names it quotes made
// visible.
void warn(const std::string& message);

// The kinds of folder a run makes beside its output folder.
enum class SideKind { Staging, Work, Aside };

// The tag of a kind in the folder's name, "<output>.<tag>-XXXXXX": "tmp", "work", "old".
const char* sideTag(SideKind kind);

class OutputFolder {
public:
    // Locks `output` (the folder itself: a link already resolved, no trailing separator) and cleans up what a run
    // ended outright left, as its record says. Throws StepFailure when the output is in use by another run or the
    // lock file cannot be made.
    explicit OutputFolder(const std::filesystem::path& output);
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    const std::filesystem::path& path() const { return output_; }

    // Makes a fresh private folder of `kind` beside the output and records it. Throws StepFailure.
    std::filesystem::path makeSide(SideKind kind);
    // Removes a folder made by makeSide with what it holds, and drops it from the record; a folder that cannot be
    // removed stays recorded. The system's reason when it fails, else empty.
    std::string removeSide(const std::filesystem::path& side);

    // Refuses an earlier output folder that a run cannot replace: one holding anything but a run's outputs (not
    // this program's to delete), or one whose files cannot be removed. Throws StepFailure.
    void checkReplaceable() const;
    // Puts the staging folder (made by makeSide) in place of the output folder by one rename, so that the output
    // folder holds either the earlier run's files or this run's, never a mix. An earlier output folder is moved
    // aside first and removed after (a warning when it cannot be). Throws StepFailure with the earlier output back
    // in place when the swap fails.
    void replaceWith(const std::filesystem::path& staging);

    // The first half of replaceWith: the earlier output moved aside, recorded. Kept for tests that end a run
    // between the two halves.
    std::filesystem::path moveAside();

private:
    struct Entry {
        bool aside = false;  // "aside": the earlier output's identity; else "made"
        SideKind kind = SideKind::Staging;
        uint64_t device = 0, inode = 0;
        std::string name;
    };
    void takeOverRecord();
    void writeRecord();
    void forget(const std::string& name);
    void recover(const std::vector<Entry>& found);

    std::filesystem::path output_, parent_;
    std::string lockPath_;
    int fd_ = -1;
    std::vector<Entry> record_;
};

// A folder a run makes beside its output, removed again (and dropped from the record) when this goes out of scope,
// unless it has been consumed (the staging folder once it is the output).
class SideFolder {
public:
    SideFolder(OutputFolder& output, SideKind kind) : output_(output), path_(output.makeSide(kind)) {}
    ~SideFolder() {
        if (!path_.empty()) output_.removeSide(path_);
    }
    SideFolder(const SideFolder&) = delete;
    SideFolder& operator=(const SideFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

protected:
    OutputFolder& output_;
    std::filesystem::path path_;
};

// The folder the stand-alone programs' work folders go in for one run, made the library's preferred temporary
// folder (GeoEASKit::setTempDir, a process-wide setting) for the run; the earlier setting is put back at its end.
// So runs that use the external programs must not overlap in one process.
class EngineWorkFolder : public SideFolder {
public:
    explicit EngineWorkFolder(OutputFolder& output);
    ~EngineWorkFolder();

private:
    CString previous_;
};

}  // namespace hostrun
