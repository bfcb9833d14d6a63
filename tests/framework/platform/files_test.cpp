/*
 * Runs the platform object's file and folder calls against real entries in a temporary folder and
 * compares the results with what the filesystem then shows. The fixture builds the same set of
 * files, folders and links anew for each of its tests, so a test may delete or overwrite them
 * freely. The later tests need no such entries; they check the temporary path, the current folder
 * and the traceback text, and the first two of these change process-wide settings and put them
 * back.
 */
#include "support/platform/platformtesting.h"

#include <framework/platform/platform.h>

#include <support/tempdir.h>
#include <support/capture.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace platformtesting;

namespace {

// A folder with one of each kind of entry the operations must tell apart.
class FilesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before anything reads it.
        std::ofstream(dir.file("file"), std::ios::binary) << "contents";
        fs::create_directory(dir.path() / "folder");
        fs::create_directory(dir.path() / "folder-with-entry");
        std::ofstream(dir.file("folder-with-entry/inner")) << "x";
        fs::create_symlink(dir.path() / "file", dir.path() / "link-to-file");
        fs::create_directory_symlink(dir.path() / "folder", dir.path() / "link-to-folder");
        // Nothing may create "missing" here: this link has to point nowhere, and the tests use
        // that name for an absent entry.
        fs::create_symlink(dir.path() / "missing", dir.path() / "dangling");
    }

    TempDir dir;
};

} // namespace

TEST_F(FilesTest, FileExistsOnlyForThingsThatAreNotFolders)
{
    // Links are judged by their target, so a link to a file counts and a dangling one does not.
    // "file/under" asks for an entry below a regular file, which must give false like any absent
    // path.
    const struct
    {
        const char* entry;
        bool exists;
    } cases[] = {
        {"file", true},      {"link-to-file", true}, {"folder", false},     {"link-to-folder", false},
        {"dangling", false}, {"missing", false},     {"file/under", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(g_platform.fileExists(dir.file(c.entry)), c.exists) << c.entry;
    EXPECT_FALSE(g_platform.fileExists(""));
}

TEST_F(FilesTest, RemoveFileRemovesFilesAndLinksButNeverFolders)
{
    const struct
    {
        const char* entry;
        bool removed;
    } cases[] = {
        {"folder", false},  {"folder-with-entry", false}, {"link-to-folder", true},
        {"dangling", true}, {"missing", false},           {"file", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(g_platform.removeFile(dir.file(c.entry)), c.removed) << c.entry;
        // symlink_status looks at the link itself; a plain exists would follow it and call
        // "dangling" absent even before its removal. "missing" is excepted because its removal
        // fails although nothing is there.
        EXPECT_EQ(fs::exists(fs::symlink_status(dir.path() / c.entry)), !c.removed && c.entry != std::string("missing"))
            << c.entry;
    }
    // The link went, not what it pointed to.
    EXPECT_TRUE(fs::is_directory(dir.path() / "folder"));
    EXPECT_TRUE(fs::exists(dir.path() / "folder-with-entry/inner"));
    EXPECT_FALSE(g_platform.removeFile(""));
}

TEST_F(FilesTest, CopyFileReplacesTheTargetAndRefusesFolders)
{
    // The old content is 25 characters and the new one 8, so a copy that did not cut the target
    // short would leave a visible tail.
    std::ofstream(dir.file("target"), std::ios::binary) << "a much longer old content";
    EXPECT_TRUE(g_platform.copyFile(dir.file("file"), dir.file("target")));
    EXPECT_EQ(fileContents(dir.file("target")), "contents");
    EXPECT_TRUE(g_platform.copyFile(dir.file("file"), dir.file("new")));
    EXPECT_EQ(fileContents(dir.file("new")), "contents");

    EXPECT_FALSE(g_platform.copyFile(dir.file("missing"), dir.file("other")));
    EXPECT_FALSE(g_platform.copyFile(dir.file("folder"), dir.file("other")));
    EXPECT_FALSE(g_platform.copyFile(dir.file("file"), dir.file("folder")));
    // Copying a file onto itself must fail before the target is emptied; the last check of this
    // test shows that the contents survived.
    EXPECT_FALSE(g_platform.copyFile(dir.file("file"), dir.file("file")));
    EXPECT_FALSE(g_platform.copyFile(dir.file("file"), dir.file("missing/other")));
    // The refused copies must not leave an empty target behind.
    EXPECT_FALSE(fs::exists(dir.path() / "other"));
    EXPECT_EQ(fileContents(dir.file("file")), "contents");
}

TEST_F(FilesTest, ModificationTimeCountsHundredNanosecondsSince1601)
{
    // 2000-01-01 00:00:00 UTC is 125911584000000000 in those steps.
    const struct
    {
        // The expected value is (seconds + 11644473600) * 10000000 + nanoseconds / 100. For the
        // second case, 123456789 ns gives 1234567 steps and the last 89 ns are dropped. The case
        // with -86400 is one day before 1970, so negative times must work too.
        time_t seconds;
        long nanoseconds;
        uint64 expected;
    } cases[] = {
        {946684800, 0, 125911584000000000ULL},
        {946684800, 123456789, 125911584001234567ULL},
        {0, 0, 116444736000000000ULL},
        {-86400, 0, 116443872000000000ULL},
    };
    for (const auto& c : cases) {
        // utimensat takes the access time first and the modification time second; both are set
        // alike.
        const timespec times[2] = {{c.seconds, c.nanoseconds}, {c.seconds, c.nanoseconds}};
        ASSERT_EQ(utimensat(AT_FDCWD, dir.file("file").c_str(), times, 0), 0);
        EXPECT_EQ(g_platform.getFileModificationTime(dir.file("file")), c.expected) << c.seconds;
    }
    EXPECT_EQ(g_platform.getFileModificationTime(dir.file("missing")), 0u);
    EXPECT_EQ(g_platform.getFileModificationTime(""), 0u);
}

TEST(Platform, TempPathFollowsTheSystemSettingAndEndsWithASlash)
{
    TempDir dir;
    {
        ScopedEnv tmp("TMPDIR", dir.path().c_str());
        EXPECT_EQ(g_platform.getTempPath(), dir.path().string() + "/");
    }
    {
        // A setting that already ends in a slash must not get a second one.
        ScopedEnv tmp("TMPDIR", (dir.path().string() + "/").c_str());
        EXPECT_EQ(g_platform.getTempPath(), dir.path().string() + "/");
    }
    {
        ScopedEnv tmpdir("TMPDIR", nullptr), tmp("TMP", nullptr), temp("TEMP", nullptr), tempdir("TEMPDIR", nullptr);
        EXPECT_EQ(g_platform.getTempPath(), "/tmp/");
    }
    {
        // A setting that names no folder is no temporary folder.
        ScopedEnv tmp("TMPDIR", dir.file("missing").c_str());
        EXPECT_EQ(g_platform.getTempPath(), "/tmp/");
    }
}

TEST(Platform, CurrentDirEndsWithOneSlash)
{
    TempDir dir;
    const fs::path previous = fs::current_path();
    // The current folder belongs to the whole process, so both results are collected first and the
    // old folder is restored before any check, and before the temporary folder goes away.
    fs::current_path(dir.path());
    const std::string inside = g_platform.getCurrentDir();
    fs::current_path("/");
    const std::string root = g_platform.getCurrentDir();
    fs::current_path(previous);
    // The system reports the current folder with links resolved, so the expected path is made
    // canonical too.
    EXPECT_EQ(inside, fs::canonical(dir.path()).string() + "/");
    EXPECT_EQ(root, "/");
}

TEST(Platform, TracebackNamesTheNativeFunction)
{
    EXPECT_EQ(g_platform.traceback("Widget::addChild"), "\nat:\n\t[C++]: Widget::addChild");
}
