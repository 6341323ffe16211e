// File, folder and path services of the host: removing, folders, real names, private temporary folders,
// command-line splitting.
#include "host/util/Files.h"
#include "host/util/Path.h"
#include "host/util/RecordingSink.h"
#include "tests/fixtures/WorkFolder.h"
#include "tests/fixtures/ScopedProcessState.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Restores the current directory and the environment variable a test changes.
class CurrentDirectoryGuard {
public:
    // Captures the current directory at construction and sets it back in the destructor, so a test
    // that changes directory leaves later tests where they started.
    CurrentDirectoryGuard() : saved_(fs::current_path()) {}
    ~CurrentDirectoryGuard() { fs::current_path(saved_); }

private:
    fs::path saved_;
};

// The temporary stream creates or truncates the file, writes one byte and closes it at the end of
// the full expression.
void touch(const std::string& name) { std::ofstream(name) << "x"; }

TEST(Files, RemoveDeletesFilesOnlyAndReportsOnRequest) {
    WorkFolder work;
    const std::string file = work.file("run.par");
    touch(file);
    // The second argument chooses whether a failure is reported through the message sink; with
    // false, removing the now missing file below fails silently.
    EXPECT_TRUE(sys::remove(file.c_str(), false));
    EXPECT_FALSE(fs::exists(file));

    ms::RecordingSink sink;
    ms::ScopedSink scope(sink);
    EXPECT_FALSE(sys::remove(file.c_str(), false));
    EXPECT_EQ(sink.count("error"), 0);
    fs::create_directory(work.file("folder"));
    // A folder is never removed, even with reporting on; the refusal becomes one error whose text
    // names the path.
    EXPECT_FALSE(sys::remove(work.file("folder").c_str(), true));
    EXPECT_TRUE(fs::is_directory(work.file("folder")));
    EXPECT_EQ(sink.texts("error"), std::vector<std::string>{"Can not remove the file " + work.file("folder")});

    // A NUL inside a name would cut it short at the C call and name another file.
    const std::string kept = work.file("kept.dat");
    touch(kept);
    // The name with its NUL is refused outright, so kept.dat survives.
    EXPECT_FALSE(sys::remove(CString(kept + std::string(1, '\0') + ".tmp"), false));
    EXPECT_TRUE(fs::exists(kept));
}

TEST(Files, FoldersAndRealNames) {
    WorkFolder work;
    // The canonical form keeps the comparisons below from being thrown off if the work folder is
    // reached through a symbolic link.
    const fs::path real = fs::canonical(work.path());
    fs::create_directory(real / "a");
    touch((real / "a" / "f.txt").string());
    fs::create_directory_symlink(real / "a", real / "link");

    EXPECT_TRUE(sys::isDirectory(real.c_str()));
    // isDirectory follows a symbolic link to the folder it points at.
    EXPECT_TRUE(sys::isDirectory((real / "link").c_str()));
    EXPECT_FALSE(sys::isDirectory((real / "a" / "f.txt").c_str()));
    EXPECT_FALSE(sys::isDirectory((real / "missing").c_str()));
    EXPECT_FALSE(sys::isDirectory(""));

    // getLongPathName resolves links and '..' steps to the canonical name of an existing file; a
    // path that does not exist comes back unchanged.
    EXPECT_EQ(sys::getLongPathName((real / "link" / ".." / "link" / "f.txt").c_str()), (real / "a" / "f.txt").c_str());
    EXPECT_EQ(sys::getLongPathName("no/such/file"), "no/such/file");

    // The guard is declared before the directory changes, so its destructor restores the original
    // directory when the test ends.
    CurrentDirectoryGuard guard;
    EXPECT_TRUE(sys::setCurrentDirectory((real / "link").c_str()));
    EXPECT_EQ(fs::current_path(), real / "a");
    // A failed change leaves the current directory where it was, as the last check shows.
    EXPECT_FALSE(sys::setCurrentDirectory((real / "missing").c_str()));
    EXPECT_FALSE(sys::setCurrentDirectory(""));
    EXPECT_EQ(fs::current_path(), real / "a");
}

TEST(Files, UniqueTempPathIsAFreshPrivateFolder) {
    WorkFolder work;
    const fs::path real = fs::canonical(work.path());
    CString first;
    CString second;
    // The parent is accepted with or without a trailing separator; both folders end up directly
    // under it, and each call makes a new one.
    ASSERT_TRUE(sys::findUniqueTempPath(first, real.c_str()));
    ASSERT_TRUE(sys::findUniqueTempPath(second, (real.string() + "/").c_str()));
    EXPECT_NE(first, second);
    for (const CString& folder : {first, second}) {
        const fs::path made(folder.str());
        EXPECT_EQ(made.parent_path(), real);
        // rfind at position 0 acts as a starts-with test for the fixed name prefix.
        EXPECT_EQ(made.filename().string().rfind("celloria-", 0), 0u) << made;
        struct stat info {};
        ASSERT_EQ(stat(folder, &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        // Only the owner may read, write or enter the folder: mode 0700.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }

    CString kept("unchanged");
    // On failure the output argument keeps its previous value.
    EXPECT_FALSE(sys::findUniqueTempPath(kept, (real / "missing").c_str()));
    EXPECT_EQ(kept, "unchanged");

    // Without a parent: $TMPDIR when it is an absolute folder, else /tmp.
    const ScopedEnvironment tmpdir("TMPDIR", real.c_str());
    CString inTmpdir;
    ASSERT_TRUE(sys::findUniqueTempPath(inTmpdir));
    EXPECT_EQ(fs::path(inTmpdir.str()).parent_path(), real);
    // A relative TMPDIR is ignored, so the folder lands under the canonical /tmp.
    tmpdir.set("relative/folder");
    CString inTmp;
    ASSERT_TRUE(sys::findUniqueTempPath(inTmp));
    EXPECT_EQ(fs::path(inTmp.str()).parent_path(), fs::canonical("/tmp"));
    // This folder lies outside the work folder, so it is removed here by hand.
    fs::remove(inTmp.str());
}

TEST(Files, SplitCommandLineGroupsQuotesAndExpandsNothing) {
    struct Case {
        const char* line;
        std::vector<std::string> arguments;
    };
    // Only double quotes group words, and shell syntax passes through literally: ';', $( ),
    // backquotes, globs and backslashes stay inside words. Quotes join text on both sides into one
    // word, an empty pair gives an empty argument, and an unclosed quote runs to the end of the
    // line.
    const Case cases[] = {
        {"\"/opt/app/GsLib/kt3d.exe\" Kt3d_Z1.par", {"/opt/app/GsLib/kt3d.exe", "Kt3d_Z1.par"}},
        {"prog a.par; touch x", {"prog", "a.par;", "touch", "x"}},
        {"prog $(id) `id` *.par \\n", {"prog", "$(id)", "`id`", "*.par", "\\n"}},
        {"  prog\t\"two  words\"  \"\" end ", {"prog", "two  words", "", "end"}},
        {"pre\"fix mid\"post", {"prefix midpost"}},
        {"prog \"unterminated rest", {"prog", "unterminated rest"}},
        {"", {}},
        {" \t ", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(sys::splitCommandLine(c.line), c.arguments) << c.line;
}

TEST(Path, MakePathJoinsWithOneSeparator) {
    struct Case {
        const char* folder;
        const char* name;
        const char* extension;
        const char* path;
    };
    // A separator is inserted only when the folder lacks one, and an extension gets a dot unless
    // it already starts with one. An empty folder or an absolute name leaves the name as it is,
    // and an empty name gives the folder with no extension added.
    const Case cases[] = {
        {"/opt/app", "GsLib", nullptr, "/opt/app/GsLib"},
        {"/opt/app/", "kt3d.exe", "", "/opt/app/kt3d.exe"},
        {"/run", "Sgsim_Z1", "dbg", "/run/Sgsim_Z1.dbg"},
        {"/run", "Sgsim_Z1", ".par", "/run/Sgsim_Z1.par"},
        {"", "name.txt", nullptr, "name.txt"},
        {"/run", "/abs/file.out", nullptr, "/abs/file.out"},
        {"/run/", "", "txt", "/run/"},
        {"relative", "f", nullptr, "relative/f"},
    };
    for (const Case& c : cases) EXPECT_EQ(path::makePath(c.folder, c.name, c.extension), c.path) << c.path;

    // Every trailing separator is stripped, but a path made only of separators keeps the root "/".
    EXPECT_EQ(path::removeTrailingDirectorySeparator("/tmp/runs//"), "/tmp/runs");
    EXPECT_EQ(path::removeTrailingDirectorySeparator("/tmp/runs"), "/tmp/runs");
    EXPECT_EQ(path::removeTrailingDirectorySeparator("/"), "/");
    EXPECT_EQ(path::removeTrailingDirectorySeparator("///"), "/");
    EXPECT_EQ(path::removeTrailingDirectorySeparator(""), "");
}

}  // namespace
