/*
 * Checks sys::exists in a scratch WorkFolder. A regular file and a folder count as existing; a
 * missing name, a dangling symbolic link and an empty CString do not.
 */
#include "host/util/Files.h"
#include "tests/fixtures/WorkFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

TEST(Files, ExistsForFilesAndFoldersOnly) {
    WorkFolder work;
    std::ofstream(work.file("marker.lock")) << "x";
    fs::create_directory(work.path() / "folder");
    fs::create_symlink(work.path() / "gone", work.path() / "dangling");
    EXPECT_TRUE(sys::exists(CString(work.file("marker.lock"))));
    EXPECT_TRUE(sys::exists(CString(work.file("folder"))));
    EXPECT_FALSE(sys::exists(CString(work.file("missing"))));
    EXPECT_FALSE(sys::exists(CString(work.file("dangling"))));
    EXPECT_FALSE(sys::exists(CString()));
    // With the NUL cut off, this name would be the existing file at a C call, yet it is still
    // reported as absent.
    EXPECT_FALSE(sys::exists(CString(std::string(work.file("marker.lock")) + std::string(1, '\0'))));
}
