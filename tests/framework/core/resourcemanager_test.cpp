#include "support/core/resourcetesting.h"

#include <framework/stdext/exception.h>

#include <gtest/gtest.h>
#include <support/capture.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A zip archive made by the zip tool from the given files.
void makeZip(const std::string& zipFile, const std::string& contentDir, const std::string& options = "")
{
    fs::create_directories(fs::path(zipFile).parent_path());
    commandOutput("cd '" + contentDir + "' && zip -q -X -r " + options + " '" + zipFile + "' .");
}

std::string readError(const std::string& name)
{
    try {
        g_resources.readFileContents(name);
    } catch (const stdext::exception& e) {
        return e.what();
    }
    return "no error";
}

// The program's own start-up order: write directory, work directory, data directory.
class SearchPathTest : public ResourcesTest
{
protected:
    void SetUp() override
    {
        ResourcesTest::SetUp();
        writeBytes(tmp.file("data/same.txt"), "data");
        writeBytes(tmp.file("same.txt"), "current");
        writeBytes(tmp.file("cur.txt"), "current");
        writeBytes(tmp.file("write/same.txt"), "write");
        writeBytes(tmp.file("write/cur.txt"), "write");
        writeBytes(tmp.file("write/saved.txt"), "write");
        writeDir = tmp.file("write/");
        ASSERT_TRUE(g_resources.setWriteDir(writeDir));
        ASSERT_TRUE(stdoutOf([] {
                        EXPECT_TRUE(g_resources.discoverWorkDir("data"));
                    }).find("Found work dir at '" + tmp.path().string() + "/'") != std::string::npos);
        ASSERT_TRUE(g_resources.addSearchPath(g_resources.getWorkDir() + "data", true));
    }
    std::string writeDir;
};

TEST_F(SearchPathTest, DataShadowsCurrentDirectoryWhichShadowsTheWriteDirectory)
{
    EXPECT_EQ(g_resources.readFileContents("/same.txt"), "data");
    EXPECT_EQ(g_resources.readFileContents("/cur.txt"), "current");
    EXPECT_EQ(g_resources.readFileContents("/saved.txt"), "write");
    EXPECT_EQ(g_resources.getWorkDir(), tmp.path().string() + "/");
    EXPECT_EQ(g_resources.getWriteDir(), writeDir);
    EXPECT_EQ(g_resources.getSearchPaths(), (std::deque<std::string>{tmp.file("data"), writeDir}));
    EXPECT_EQ(g_resources.getRealDir("/same.txt"), tmp.file("data"));
    EXPECT_EQ(g_resources.getRealDir("/saved.txt"), writeDir);
    EXPECT_EQ(g_resources.getRealDir("/missing.txt"), "");
}

TEST_F(SearchPathTest, PackagesGoInFrontAndTheFirstListedWins)
{
    for (const char* name : {"b", "a"}) {
        writeBytes(tmp.file(std::string("pack_") + name + "/same.txt"), std::string("package ") + name);
        writeBytes(tmp.file(std::string("pack_") + name + "/only_" + name + ".txt"), name);
        makeZip(tmp.file(std::string("data/packs/") + name + ".zip"), tmp.file(std::string("pack_") + name));
    }
    writeBytes(tmp.file("data/packs/notes.txt"), "not a package");
    EXPECT_EQ(g_resources.listDirectoryFiles("/packs"), (std::list<std::string>{"a.zip", "b.zip", "notes.txt"}));

    g_resources.searchAndAddPackages("/packs", ".zip");
    EXPECT_EQ(g_resources.readFileContents("/same.txt"), "package a");
    EXPECT_EQ(g_resources.readFileContents("/only_b.txt"), "b");
    EXPECT_EQ(g_resources.getSearchPaths().front(), tmp.file("data") + "/packs/a.zip");
    EXPECT_EQ(g_resources.getRealDir("/same.txt"), tmp.file("data") + "/packs/a.zip");
}

TEST_F(SearchPathTest, APackageThatIsNoArchiveIsLoggedAndSkipped)
{
    writeBytes(tmp.file("data/packs/broken.zip"), "this is not a zip archive");
    writeBytes(tmp.file("pack/inner.txt"), "inner");
    makeZip(tmp.file("data/packs/good.zip"), tmp.file("pack"));
    const std::string out = stdoutOf([] { g_resources.searchAndAddPackages("/packs", ".zip"); });
    EXPECT_NE(out.find("ERROR: Unable to read package '" + tmp.file("data") + "/packs/broken.zip': "),
              std::string::npos)
        << out;
    EXPECT_EQ(g_resources.readFileContents("/inner.txt"), "inner");
}

TEST_F(SearchPathTest, RemovingTheWorkDirectoryUnmountsItButKeepsTheList)
{
    const auto before = g_resources.getSearchPaths();
    EXPECT_TRUE(g_resources.removeSearchPath(g_resources.getWorkDir()));
    EXPECT_EQ(g_resources.getSearchPaths(), before);
    EXPECT_EQ(g_resources.readFileContents("/cur.txt"), "write");
    EXPECT_FALSE(g_resources.removeSearchPath(g_resources.getWorkDir()));
}

TEST_F(SearchPathTest, ANewWriteDirectoryReplacesTheOldOneInTheSearchPath)
{
    const std::string other = tmp.file("other");
    ASSERT_TRUE(g_resources.setWriteDir(other));
    EXPECT_TRUE(fs::is_directory(other));
    EXPECT_EQ(g_resources.getSearchPaths(), (std::deque<std::string>{tmp.file("data"), other}));
    EXPECT_FALSE(g_resources.fileExists("/saved.txt"));
    EXPECT_TRUE(g_resources.writeFileContents("/new.txt", "new"));
    EXPECT_EQ(fileContents(other + "/new.txt"), "new");
}

TEST_F(ResourcesTest, AddSearchPathTriesANameInsideEachMountedDirectory)
{
    fs::create_directories(tmp.file("base/sub"));
    writeBytes(tmp.file("base/sub/x.txt"), "x");
    ASSERT_TRUE(g_resources.addSearchPath(tmp.file("base/")));
    EXPECT_TRUE(g_resources.addSearchPath("sub", true));
    EXPECT_EQ(g_resources.getSearchPaths().front(), tmp.file("base/sub"));
    EXPECT_EQ(g_resources.readFileContents("/x.txt"), "x");

    const std::string out = stdoutOf([] { EXPECT_FALSE(g_resources.addSearchPath("nowhere")); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(g_resources.getSearchPaths().size(), 2u);
}

TEST_F(ResourcesTest, DiscoverWorkDirUnmountsADirectoryWithoutTheFile)
{
    writeBytes(tmp.file("x.txt"), "x");
    EXPECT_FALSE(g_resources.discoverWorkDir("data"));
    EXPECT_EQ(g_resources.getWorkDir(), "");
    EXPECT_FALSE(g_resources.fileExists("/x.txt"));

    g_resources.setPlatformHooks({});
    EXPECT_FALSE(g_resources.discoverWorkDir("x.txt"));
}

TEST_F(ResourcesTest, FilesAndDirectoriesAreTellApart)
{
    mountDir("root");
    writeBytes(tmp.file("root/dir/file.txt"), "x");
    const struct
    {
        const char* name;
        bool file, directory;
    } cases[] = {
        {"/dir/file.txt", true, false},    {"/dir", false, true}, {"dir", false, true}, {"/missing", false, false},
        {"/dir/file.txt/x", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(g_resources.fileExists(c.name), c.file) << c.name;
        EXPECT_EQ(g_resources.directoryExists(c.name), c.directory) << c.name;
    }
}

TEST_F(ResourcesTest, ReadFileContentsGivesEveryByte)
{
    mountDir("root");
    std::string bytes;
    for (int i = 0; i < 70000; ++i)
        bytes += static_cast<char>(i * 31);
    writeBytes(tmp.file("root/bin.dat"), bytes);
    writeBytes(tmp.file("root/empty.dat"), "");
    EXPECT_EQ(g_resources.readFileContents("/bin.dat"), bytes);
    EXPECT_EQ(g_resources.readFileContents("empty.dat"), "");
    EXPECT_EQ(readError("/missing.txt").rfind("unable to open file '/missing.txt': ", 0), 0u)
        << readError("/missing.txt");
    EXPECT_EQ(readError("missing.txt").rfind("unable to open file '/missing.txt': ", 0), 0u);
}

// A package entry whose header claims more bytes than the archive holds: a
// short read is a read error, never a truncated file or a buffer of the
// claimed size.
TEST_F(ResourcesTest, AShortReadIsAnErrorNotATruncatedFile)
{
    writeBytes(tmp.file("pack/entry.txt"), std::string(100, 'e'));
    const std::string zip = tmp.file("short.zip");
    makeZip(zip, tmp.file("pack"), "-0");
    std::string bytes = fileContents(zip);
    const uint32 claimed = 0x7ffffff0;
    auto patch = [&](std::size_t at) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>((claimed >> (8 * i)) & 0xff);
    };
    ASSERT_EQ(bytes.compare(0, 4, "PK\x03\x04"), 0);
    patch(18);
    patch(22);
    const std::size_t central = bytes.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    patch(central + 20);
    patch(central + 24);
    writeBytes(zip, bytes);

    ASSERT_TRUE(g_resources.addSearchPath(zip));
    const std::string error = readError("/entry.txt");
    EXPECT_EQ(error.rfind("unable to open file '/entry.txt': ", 0), 0u) << error;
}

TEST_F(ResourcesTest, WritesGoToTheWriteDirectoryWhole)
{
    ASSERT_TRUE(g_resources.setWriteDir(tmp.file("write")));
    ASSERT_TRUE(g_resources.writeFileContents("/a.txt", std::string("one\0two", 7)));
    EXPECT_EQ(fileContents(tmp.file("write/a.txt")), std::string("one\0two", 7));
    ASSERT_TRUE(g_resources.writeFileContents("a.txt", "replaced"));
    EXPECT_EQ(fileContents(tmp.file("write/a.txt")), "replaced");
    EXPECT_EQ(g_resources.readFileContents("/a.txt"), "replaced");
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.file("write")), fs::directory_iterator()), 1);

    EXPECT_TRUE(g_resources.makeDir("/sub/deeper"));
    EXPECT_TRUE(g_resources.writeFileContents("/sub/deeper/b.txt", "b"));
    EXPECT_EQ(fileContents(tmp.file("write/sub/deeper/b.txt")), "b");
    EXPECT_TRUE(g_resources.deleteFile("/sub/deeper/b.txt"));
    EXPECT_FALSE(fs::exists(tmp.file("write/sub/deeper/b.txt")));
    EXPECT_FALSE(g_resources.deleteFile("/sub/deeper/b.txt"));
}

TEST_F(ResourcesTest, AFailedWriteReportsFailureAndKeepsTheOldFile)
{
    ASSERT_TRUE(g_resources.setWriteDir(tmp.file("write")));
    ASSERT_TRUE(g_resources.writeFileContents("/settings.kcx", "old settings"));

    // The file-size limit makes the system refuse the bytes past it, as a
    // full disk would.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &small);
    bool written = true;
    const std::string out =
        stdoutOf([&] { written = g_resources.writeFileContents("/settings.kcx", std::string(5000, 'n')); });
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(written);
    EXPECT_NE(out.find("ERROR: unable to write file '/settings.kcx': "), std::string::npos) << out;
    EXPECT_EQ(fileContents(tmp.file("write/settings.kcx")), "old settings");
    EXPECT_FALSE(fs::exists(tmp.file("write/settings.kcx.tmp")));
}

TEST_F(ResourcesTest, WritesThatCannotHappenAreLoggedFailures)
{
    bool written = true;
    std::string out = stdoutOf([&] { written = g_resources.writeFileContents("/a.txt", "a"); });
    EXPECT_FALSE(written);
    EXPECT_NE(out.find("ERROR: "), std::string::npos);

    ASSERT_TRUE(g_resources.setWriteDir(tmp.file("write")));
    out = stdoutOf([&] { written = g_resources.writeFileContents("/no/such/dir.txt", "a"); });
    EXPECT_FALSE(written);
    EXPECT_NE(out.find("ERROR: "), std::string::npos);

    // A directory stands where the file should go: nothing of it is touched.
    fs::create_directories(tmp.file("write/taken/inside"));
    out = stdoutOf([&] { written = g_resources.writeFileContents("/taken", "a"); });
    EXPECT_FALSE(written);
    EXPECT_NE(out.find("ERROR: unable to write file '/taken': "), std::string::npos) << out;
    EXPECT_TRUE(fs::is_directory(tmp.file("write/taken/inside")));
    EXPECT_FALSE(fs::exists(tmp.file("write/taken.tmp")));
}

TEST_F(ResourcesTest, SetWriteDirNeverRemovesAFileAtThePath)
{
    writeBytes(tmp.file("occupied"), "precious");
    bool set = true;
    const std::string out = stdoutOf([&] { set = g_resources.setWriteDir(tmp.file("occupied")); });
    EXPECT_FALSE(set);
    EXPECT_NE(out.find("ERROR: Unable to set write directory '" + tmp.file("occupied") + "': "), std::string::npos)
        << out;
    EXPECT_EQ(fileContents(tmp.file("occupied")), "precious");
    EXPECT_EQ(g_resources.getWriteDir(), "");

    const std::string out2 = stdoutOf([&] { set = g_resources.setWriteDir(tmp.file("missing/parent")); });
    EXPECT_FALSE(set);
    EXPECT_NE(out2.find("ERROR: Unable to create write directory '" + tmp.file("missing/parent") + "': "),
              std::string::npos)
        << out2;
}

TEST_F(ResourcesTest, TheUserWriteDirectoryIsAHiddenFolderInTheHomeDirectory)
{
    const char* savedHome = std::getenv("HOME");
    const std::string home = tmp.file("home");
    fs::create_directories(home);
    // PhysFS learns the home directory when it starts.
    g_resources.terminate();
    setenv("HOME", home.c_str(), 1);
    const bool started = g_resources.init(nullptr);
    if (savedHome)
        setenv("HOME", savedHome, 1);
    else
        unsetenv("HOME");
    ASSERT_TRUE(started);

    EXPECT_EQ(g_resources.getUserDir(), home + "/");
    EXPECT_EQ(g_resources.getDefaultWriteDir("bryx"), home + "/.bryx/");
    ASSERT_TRUE(g_resources.setupUserWriteDir(".bryx"));
    EXPECT_TRUE(fs::is_directory(home + "/.bryx"));
    EXPECT_EQ(g_resources.getWriteDir(), home + "/.bryx");
    EXPECT_TRUE(g_resources.writeFileContents("/config.kcx", "c"));
    EXPECT_EQ(fileContents(home + "/.bryx/config.kcx"), "c");

    ASSERT_TRUE(g_resources.setWriteDir(g_resources.getDefaultWriteDir("bryx")));
    EXPECT_EQ(g_resources.getWriteDir(), home + "/.bryx/");
}

TEST(ResourcePathTest, ResolvePathRootsNamesAndFoldsDoubledSlashes)
{
    const struct
    {
        const char* path;
        const char* resolved;
    } cases[] = {
        {"foo.png", "/foo.png"}, {"/a//b.png", "/a/b.png"}, {"/a/b", "/a/b"}, {"dir/x.ksx", "/dir/x.ksx"}, {"", "/"},
        {"///c", "//c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(g_resources.resolvePath(c.path), c.resolved) << c.path;
}

TEST(ResourcePathTest, GuessFilePathAppendsAMissingExtension)
{
    const struct
    {
        const char* name;
        const char* type;
        const char* guessed;
    } cases[] = {
        {"game.ksx", "ksx", "game.ksx"},   {"game", "ksx", "game.ksx"},           {"game.KSX", "ksx", "game.KSX.ksx"},
        {"gameksx", "ksx", "gameksx.ksx"}, {"a.kdx.ksx", "kdx", "a.kdx.ksx.kdx"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(g_resources.guessFilePath(c.name, c.type), c.guessed) << c.name;
        EXPECT_EQ(g_resources.isFileType(c.name, c.type), std::string(c.name) == c.guessed) << c.name;
    }
}

TEST_F(ResourcesTest, ListingAVirtualDirectory)
{
    mountDir("one");
    mountDir("two");
    writeBytes(tmp.file("one/d/b.txt"), "");
    writeBytes(tmp.file("two/d/a.txt"), "");
    writeBytes(tmp.file("two/d/b.txt"), "");
    EXPECT_EQ(g_resources.listDirectoryFiles("/d"), (std::list<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(g_resources.listDirectoryFiles("/missing"), std::list<std::string>{});
}

TEST_F(ResourcesTest, ListingADiskDirectoryMountsWhatItEnters)
{
    writeBytes(tmp.file("disk/top.txt"), "top");
    writeBytes(tmp.file("disk/sub/inner.txt"), "inner");
    fs::create_symlink(tmp.file("disk"), tmp.file("disk/sub/loop"));
    const std::string disk = tmp.file("disk");

    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(g_resources.getDirectoryFiles(disk, true, false)), (std::vector<std::string>{"sub", "top.txt"}));
    EXPECT_EQ(sorted(g_resources.getDirectoryFiles(disk, false, true)),
              (std::vector<std::string>{disk + "/sub/inner.txt", disk + "/top.txt"}));
    EXPECT_EQ(g_resources.readFileContents("/inner.txt"), "inner");
    EXPECT_EQ(g_resources.readFileContents("/top.txt"), "top");
    EXPECT_EQ(g_resources.getDirectoryFiles(tmp.file("missing"), true, true), std::vector<std::string>{});
}

TEST_F(ResourcesTest, FileTimeAsksThePlatformAboutTheRealPath)
{
    mountDir("root");
    writeBytes(tmp.file("root/x.txt"), "x");
    EXPECT_EQ(g_resources.getRealPath("x.txt"), tmp.file("root") + "/x.txt");
    EXPECT_EQ(g_resources.getFileTime("x.txt"), 1u);
    EXPECT_EQ(g_resources.getFileTime("missing.txt"), 0u);
}

} // namespace
