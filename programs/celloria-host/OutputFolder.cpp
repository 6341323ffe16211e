#include "programs/celloria-host/OutputFolder.h"

#include "celloria/geostat/GeoEASKit.h"
#include "host/util/MessageText.h"
#include "host/util/Messages.h"
#include "programs/celloria-host/HostWorkflow.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hostrun {

namespace fs = std::filesystem;

namespace {

const char* const kRecordHeader = "celloria-host output record 1";

// The one table of the side folders' kinds: the tag in their names is made and recognised from here only.
struct SideKindName {
    SideKind kind;
    const char* tag;
};
constexpr SideKindName kSideKinds[] = {{SideKind::Staging, "tmp"}, {SideKind::Work, "work"}, {SideKind::Aside, "old"}};

// Whether `name` is "<base>.<tag>-XXXXXX" as mkdtemp makes it: the record's names are checked against it, so that a
// record that was tampered with cannot name anything else.
bool isSideName(const std::string& name, const std::string& base, SideKind kind) {
    const std::string prefix = base + "." + sideTag(kind) + "-";
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) return false;
    return std::all_of(name.begin() + std::ptrdiff_t(prefix.size()), name.end(),
                       [](unsigned char c) { return std::isalnum(c) != 0; });
}

// The device and inode of a folder (not through a link); false when it is no folder.
bool folderIdentity(const fs::path& path, uint64_t& device, uint64_t& inode) {
    struct stat st = {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    device = uint64_t(st.st_dev);
    inode = uint64_t(st.st_ino);
    return true;
}

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return ::ftruncate(fd, off_t(text.size())) == 0;
}

std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, size_t(n));
        at += n;
        if (text.size() > (1u << 20)) break;  // a record is a few lines: anything larger is no record of ours
    }
    return text;
}

}  // namespace

void warn(const std::string& message) { ms::warning(CString(str::visibleText(message).c_str())); }

const char* sideTag(SideKind kind) {
    for (const SideKindName& k : kSideKinds)
        if (k.kind == kind) return k.tag;
    return "";
}

OutputFolder::OutputFolder(const fs::path& output)
    : output_(output),
      parent_(output.parent_path().empty() ? fs::path(".") : output.parent_path()),
      lockPath_(output.string() + ".lock") {
    // The record names each side folder on a line of its own, so a name with a line break could not be read back:
    // refused before anything is made.
    if (output.filename().string().find('\n') != std::string::npos)
        throw StepFailure{output.string() + ": the output folder's name holds a line break, which the record of " +
                          "its run (" + lockPath_ + ") cannot hold; nothing was done"};
    // The folder the lock goes in, as the outputs would make it.
    std::error_code ec;
    if (!output.parent_path().empty()) fs::create_directories(output.parent_path(), ec);
    // A run that ends between this open and the lock removes the file it held: the lock is then taken again on the
    // file of that name. The lock belongs to one open file, so two runs in one process exclude each other too.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        const int fd = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno == ELOOP)
            throw StepFailure{output.string() + ": the output folder cannot be locked: " + lockPath_ +
                              " is a link (a run records its folders in that file, and follows no link there)"};
        if (fd < 0)
            throw StepFailure{output.string() + ": the output folder cannot be locked: " + lockPath_ +
                              " cannot be created (" + std::strerror(errno) + ")"};
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int reason = errno;
            ::close(fd);
            if (reason == EWOULDBLOCK)
                throw StepFailure{output.string() + ": the output folder is in use by another run (which holds " +
                                  lockPath_ + "); nothing was done"};
            throw StepFailure{output.string() + ": the output folder cannot be locked: " + lockPath_ + " (" +
                              std::strerror(reason) + ")"};
        }
        struct stat held = {};
        struct stat named = {};
        if (::fstat(fd, &held) == 0 && !S_ISREG(held.st_mode)) {
            ::close(fd);
            throw StepFailure{output.string() + ": the output folder cannot be locked: " + lockPath_ +
                              " is not a file"};
        }
        if (::lstat(lockPath_.c_str(), &named) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            fd_ = fd;
        else
            ::close(fd);
    }
    if (fd_ < 0)
        throw StepFailure{output.string() + ": the output folder cannot be locked: " + lockPath_ + " keeps changing"};

    try {
        takeOverRecord();
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

void OutputFolder::takeOverRecord() {
    // What a run ended outright recorded in the file it held.
    std::vector<Entry> found;
    std::istringstream lines(readAll(fd_));
    std::string line;
    const std::string base = output_.filename().string();
    if (std::getline(lines, line) && line == kRecordHeader) {
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::string verb, tag;
            Entry entry;
            if (!(words >> verb)) continue;
            if (verb == "made") {
                if (!(words >> tag)) continue;
                const auto known = std::find_if(std::begin(kSideKinds), std::end(kSideKinds),
                                                [&](const SideKindName& k) { return tag == k.tag; });
                if (known == std::end(kSideKinds)) continue;
                entry.kind = known->kind;
            } else if (verb == "aside") {
                entry.aside = true;
                entry.kind = SideKind::Aside;
            } else {
                continue;
            }
            // The name is the rest of the line after one space, as written: spaces and tabs in it too.
            if (!(words >> entry.device >> entry.inode) || words.get() != ' ' || !std::getline(words, entry.name) ||
                !isSideName(entry.name, base, entry.kind))
                continue;
            found.push_back(entry);
        }
    }
    recover(found);
    writeRecord();
}

OutputFolder::~OutputFolder() {
    // What could not be removed stays recorded, with the lock file, for the next run.
    if (record_.empty()) ::unlink(lockPath_.c_str());
    ::close(fd_);
}

void OutputFolder::recover(const std::vector<Entry>& found) {
    // Each recorded name whose folder still holds a recorded identity is the killed run's.
    std::vector<std::string> names;
    for (const Entry& e : found)
        if (std::find(names.begin(), names.end(), e.name) == names.end()) names.push_back(e.name);
    std::string removed, restored, notRestored;
    bool any = false;
    for (const std::string& name : names) {
        uint64_t device = 0, inode = 0;
        if (!folderIdentity(parent_ / name, device, inode)) continue;
        const Entry* made = nullptr;
        const Entry* aside = nullptr;
        for (const Entry& e : found)
            if (e.name == name && e.device == device && e.inode == inode) (e.aside ? aside : made) = &e;
        if (!made && !aside) continue;
        any = true;
        std::error_code ec;
        // The earlier output, moved aside and not replaced: put back.
        if (aside && !fs::exists(fs::symlink_status(output_, ec))) {
            fs::rename(parent_ / name, output_, ec);
            if (!ec) {
                restored = name;
            } else {
                // Never removed: it is the only copy of the earlier output. The next run tries again.
                notRestored =
                    "; its earlier output stays in " + name + ": it could not be put back (" + ec.message() + ")";
                record_.push_back(*aside);
            }
            continue;
        }
        fs::remove_all(parent_ / name, ec);
        removed += (removed.empty() ? "" : ", ") + name + (ec ? " (failed: " + ec.message() + ")" : "");
        if (ec) record_.push_back(made ? *made : *aside);  // tried again by the next run
    }
    if (!any) return;
    std::string text = output_.string() + ": an earlier run on this output was ended before it finished";
    if (!removed.empty()) text += "; removed what it left: " + removed;
    if (!restored.empty()) text += "; its earlier output (" + restored + ") is put back";
    text += notRestored;
    warn(text);
}

void OutputFolder::writeRecord() {
    std::string text = std::string(kRecordHeader) + "\n";
    for (const Entry& e : record_) {
        text += e.aside ? std::string("aside") : std::string("made ") + sideTag(e.kind);
        text += " " + std::to_string(e.device) + " " + std::to_string(e.inode) + " " + e.name + "\n";
    }
    if (!writeAll(fd_, text))
        throw StepFailure{output_.string() + ": the output folder's record " + lockPath_ + " cannot be written (" +
                          std::strerror(errno) + ")"};
}

void OutputFolder::forget(const std::string& name) {
    const auto gone = std::remove_if(record_.begin(), record_.end(), [&](const Entry& e) { return e.name == name; });
    if (gone == record_.end()) return;
    record_.erase(gone, record_.end());
    try {
        writeRecord();
    } catch (const StepFailure&) {
        // A stale line names a folder that no longer holds its identity: the next run passes it by.
    }
}

fs::path OutputFolder::makeSide(SideKind kind) {
    std::string pattern = output_.string() + "." + sideTag(kind) + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw StepFailure{output_.string() + ": cannot create a folder beside it (" + std::strerror(errno) + ")"};
    Entry entry;
    entry.kind = kind;
    entry.name = fs::path(pattern).filename().string();
    if (!folderIdentity(pattern, entry.device, entry.inode)) {
        std::error_code ec;
        fs::remove(pattern, ec);
        throw StepFailure{output_.string() + ": cannot create a folder beside it"};
    }
    record_.push_back(entry);
    try {
        writeRecord();
    } catch (const StepFailure&) {
        record_.pop_back();
        std::error_code ec;
        fs::remove(pattern, ec);
        throw;
    }
    return pattern;
}

std::string OutputFolder::removeSide(const fs::path& side) {
    const std::string name = side.filename().string();
    const auto mine = [&] {
        uint64_t device = 0, inode = 0;
        if (!folderIdentity(side, device, inode)) return false;
        return std::any_of(record_.begin(), record_.end(),
                           [&](const Entry& e) { return e.name == name && e.device == device && e.inode == inode; });
    };
    std::error_code ec;
    if (mine()) fs::remove_all(side, ec);
    if (ec) return ec.message();
    forget(name);
    return "";
}

void OutputFolder::checkReplaceable() const {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(output_, ec);
    if (status.type() == fs::file_type::none) throw fs::filesystem_error("status", output_, ec);
    if (!fs::exists(status)) return;
    if (!fs::is_directory(status)) throw StepFailure{output_.string() + ": exists and is not a folder"};
    for (const fs::directory_entry& entry : fs::directory_iterator(output_, ec)) {
        const std::string name = entry.path().filename().string();
        if (name != kResultsFile && name != kFaciesFile && name != kReportFile && name != kArchiveFile)
            throw StepFailure{output_.string() + ": holds " + name +
                              ", which a run does not write; the folder is not replaced"};
    }
    if (ec) throw StepFailure{output_.string() + ": cannot be read (" + ec.message() + ")"};
    if (::access(output_.c_str(), W_OK | X_OK) != 0)
        throw StepFailure{output_.string() + ": the earlier output cannot be replaced: its files cannot be removed (" +
                          std::strerror(errno) + ")"};
}

fs::path OutputFolder::moveAside() {
    const fs::path aside = makeSide(SideKind::Aside);
    const std::string name = aside.filename().string();
    // The earlier output's identity is recorded before it moves, so that a run ended right after the move still
    // leaves a record proving what the aside folder holds.
    Entry earlier;
    earlier.aside = true;
    earlier.kind = SideKind::Aside;
    earlier.name = name;
    std::error_code ec;
    if (!folderIdentity(output_, earlier.device, earlier.inode)) {
        removeSide(aside);
        throw StepFailure{output_.string() + ": cannot be replaced (it is no longer a folder)"};
    }
    record_.push_back(earlier);
    writeRecord();
    fs::rename(output_, aside, ec);
    if (ec) {
        removeSide(aside);
        throw StepFailure{output_.string() + ": cannot be replaced (" + ec.message() + ")"};
    }
    return aside;
}

void OutputFolder::replaceWith(const fs::path& staging) {
    checkReplaceable();
    std::error_code ec;
    const bool exists = fs::exists(fs::symlink_status(output_, ec));
    // The staging folder was made private; the output folder gets the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    fs::permissions(staging, fs::perms(0777 & ~mask), ec);
    if (!exists) {
        fs::rename(staging, output_, ec);
        if (ec) throw StepFailure{output_.string() + ": cannot be written (" + ec.message() + ")"};
        forget(staging.filename().string());
        return;
    }
    const fs::path aside = moveAside();
    fs::rename(staging, output_, ec);
    if (ec) {
        std::error_code back;
        fs::rename(aside, output_, back);
        if (!back) forget(aside.filename().string());
        throw StepFailure{output_.string() + ": cannot be written (" + ec.message() + ")"};
    }
    forget(staging.filename().string());
    const std::string failed = removeSide(aside);
    if (!failed.empty()) warn(aside.string() + ": the earlier output could not be removed (" + failed + ")");
}

EngineWorkFolder::EngineWorkFolder(OutputFolder& output)
    : SideFolder(output, SideKind::Work), previous_(GeoEASKit::getTempDir()) {
    GeoEASKit::setTempDir(CString(path_.string().c_str()));
}

EngineWorkFolder::~EngineWorkFolder() { GeoEASKit::setTempDir(previous_); }

}  // namespace hostrun
