/*
 * Tests LockFileHelper, which looks for a marker file of a given bare name in the application
 * folder, and the application-folder accessors. The fixture's SetUp points the application folder
 * at an "app" folder inside a scratch WorkFolder. TearDown resets it to an empty CString, which
 * brings back the default. That default is the folder holding the running executable.
 */
#include "host/util/ApplicationFolder.h"
#include "host/util/LockFileHelper.h"
#include "tests/fixtures/WorkFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

class LockFileHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = work_.path();
        app_ = root_ / "app";
        fs::create_directory(app_);
        sys::setApplicationFolder(CString(app_.string()));
    }
    void TearDown() override { sys::setApplicationFolder(CString()); }
    static void touch(const fs::path& path) { std::ofstream(path) << "x"; }

    WorkFolder work_;
    fs::path root_;
    fs::path app_;
};

TEST_F(LockFileHelperTest, FindsAMarkerInTheApplicationFolderEveryTimeAnew) {
    LockFileHelper helper(std::string("noprogress.lock"));
    EXPECT_FALSE(helper.LockFileExists());
    touch(app_ / "noprogress.lock");
    // Nothing is cached: each LockFileExists call looks at the folder again.
    EXPECT_TRUE(helper.LockFileExists());
    fs::remove(app_ / "noprogress.lock");
    EXPECT_FALSE(helper.LockFileExists());
}

TEST_F(LockFileHelperTest, AcceptsOnlyBareNamesOfFiles) {
    touch(root_ / "x");
    fs::create_directory(app_ / "sub");
    touch(app_ / "sub" / "y");
    fs::create_directory(app_ / "VALUE_ZONES.lock");
    // Names with a separator or a parent step count as absent, as do an empty name and a folder
    // that carries the marker's name.
    for (const char* name : {"../x", "sub/y", "..", "", "VALUE_ZONES.lock"})
        EXPECT_FALSE(LockFileHelper(name).LockFileExists()) << name;
}

TEST(ApplicationFolder, DefaultsToTheProgramsFolder) {
    sys::setApplicationFolder(CString());
    fs::path folder(sys::getApplicationFolder().str());
    EXPECT_TRUE(fs::is_directory(folder));
    // /proc/self/exe is the Linux link to the running executable, so its parent is the program's
    // folder.
    EXPECT_EQ(fs::read_symlink("/proc/self/exe").parent_path(), folder);
    EXPECT_EQ(sys::getAppFolder(), sys::getApplicationFolder());
}
