/*
 * Checks the configuration objects that g_configs hands out: how they are created, read, changed,
 * saved enciphered and given up. There is one settings object, obtained with loadSettings and
 * saved by terminate; other files go through load or create and are written only by an explicit
 * save. A settings file that cannot be read is reported and replaced by an empty object, while the
 * same failure in another file is thrown to the caller. The fixture points the global g_resources
 * at a fresh write directory and calls init before each test. The openssl tool reads and writes
 * the files from outside, so a mistake shared by both directions of the code would show.
 */
#include "support/core/resourcetesting.h"

#include <framework/core/configmanager.h>
#include <framework/qzml/qzmldocument.h>
#include <framework/stdext/exception.h>

#include <gtest/gtest.h>
#include <support/capture.h>

#include <deque>
#include <filesystem>
#include <iterator>

namespace fs = std::filesystem;

namespace {

class ConfigTest : public ResourcesTest
{
protected:
    // The write directory must be set before a test loads a configuration, because loading a
    // missing file creates it there. Notices are collected as "title|text" instead of being shown.
    void SetUp() override
    {
        ResourcesTest::SetUp();
        writeDir = tmp.file("write");
        ASSERT_TRUE(g_resources.setWriteDir(writeDir));
        g_configs.init();
        g_configs.setMessageBoxHandler(
            [this](const std::string& title, const std::string& text) { boxes.push_back(title + "|" + text); });
    }
    // terminate may save the settings, so it runs while the directories of the base fixture still
    // stand. The handler captures this fixture and g_configs outlives it, so it has to be cleared
    // before the fixture is gone.
    void TearDown() override
    {
        stdoutOf([] { g_configs.terminate(); });
        g_configs.setMessageBoxHandler({});
        ResourcesTest::TearDown();
    }

    // The settings file as the openssl tool deciphers it.
    std::string savedText(const std::string& name)
    {
        return opensslDecipher(buildKeys().key0, buildKeys().iv0, writeDir + name);
    }
    // The name is appended to the directory as it is and must start with a slash. The file goes
    // straight to disk, without passing through g_resources.
    void writeSettings(const std::string& name, const std::string& qzml)
    {
        writeBytes(tmp.file("plain"), qzml);
        opensslEncipher(buildKeys().key0, buildKeys().iv0, tmp.file("plain"), writeDir + name);
    }

    std::string writeDir;
    std::vector<std::string> boxes;
};

const char* const CorruptNotice = "Error|Your config seems to be corrupted.\nYour saved settings were NOT loaded.";

TEST_F(ConfigTest, AMissingSettingsFileIsCreatedEmptyAndSavedEnciphered)
{
    const ConfigPtr settings = g_configs.loadSettings("/config.kcx");
    ASSERT_EQ(settings, g_configs.getSettings());
    // The new file has no bytes at all. Enciphered empty content would take 16, so nothing has
    // been saved yet at this point.
    EXPECT_EQ(fs::file_size(writeDir + "/config.kcx"), 0u);
    EXPECT_EQ(settings->getFileName(), "/config.kcx");

    settings->setValue("volume", "80");
    settings->setList("servers", {"one", "two words", "three"});
    ASSERT_TRUE(settings->save());
    EXPECT_EQ(fs::file_size(writeDir + "/config.kcx") % 16, 0u);
    const std::string text = savedText("/config.kcx");
    EXPECT_NE(text.find("volume: 80"), std::string::npos) << text;

    // What was saved reads back through a fresh object.
    const ConfigPtr reread = g_configs.load("/config.kcx");
    // The settings object is not shared with load, so the same name gives a second object that has
    // to read the saved file.
    EXPECT_NE(reread, settings);
    EXPECT_EQ(reread->getValue("volume"), "80");
    EXPECT_EQ(reread->getList("servers"), (std::vector<std::string>{"one", "two words", "three"}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ConfigTest, SettingsWrittenByOpensslAreRead)
{
    writeSettings("/config.kcx", "window-size: 800 600\nlast-account: knight\nhotkeys\n  - F1\n  - F2\n");
    const ConfigPtr settings = g_configs.loadSettings("/config.kcx");
    EXPECT_EQ(settings->getValue("last-account"), "knight");
    EXPECT_EQ(settings->getValue("window-size"), "800 600");
    EXPECT_EQ(settings->getList("hotkeys"), (std::vector<std::string>{"F1", "F2"}));
    // A key that holds a list has no single value, and a missing key is no error: both give an
    // empty result.
    EXPECT_EQ(settings->getValue("hotkeys"), "");
    EXPECT_EQ(settings->getValue("missing"), "");
    EXPECT_EQ(settings->getList("missing"), std::vector<std::string>{});
}

TEST_F(ConfigTest, KeysAreReplacedNotRepeated)
{
    const ConfigPtr settings = g_configs.loadSettings("/config.kcx");
    settings->setValue("key", "first");
    settings->setValue("key", "second");
    EXPECT_EQ(settings->getValue("key"), "second");

    settings->setList("list", {"a"});
    // Setting an empty list removes the key, so exists() is false afterwards instead of reporting
    // an empty entry.
    settings->setList("list", {});
    EXPECT_FALSE(settings->exists("list"));
    EXPECT_EQ(settings->getList("list"), std::vector<std::string>{});

    settings->setValue("", "ignored");
    EXPECT_FALSE(settings->exists(""));
    settings->remove("key");
    EXPECT_FALSE(settings->exists("key"));
    settings->setValue("key", "third");

    ASSERT_TRUE(settings->save());
    const std::string text = savedText("/config.kcx");
    // The whole text is compared, so a leftover of the removed list, of the empty key or of an
    // earlier value would show.
    EXPECT_EQ(text, "key: third\n");
}

TEST_F(ConfigTest, NodeSettingsCopyAWholeTree)
{
    const ConfigPtr settings = g_configs.loadSettings("/config.kcx");
    const QZMLNodePtr tree = QZMLNode::create("anything", true);
    tree->writeAt("width", 10);
    tree->writeAt("height", 20);
    settings->setNode("window", tree);
    // Writing to the source after setNode must not reach the settings, which still say 10. A
    // stored reference would turn that into 99.
    tree->writeAt("width", 99);
    ASSERT_TRUE(settings->getNode("window"));
    EXPECT_EQ(settings->getNode("window")->valueAt<int>("width"), 10);

    const QZMLNodePtr more = QZMLNode::create("other", true);
    more->writeAt("height", 30);
    more->writeAt("maximized", true);
    // Merging works key by key: height goes from 20 to 30, maximized is added and width stays 10.
    // The setNode further down replaces the whole node instead, so width disappears.
    settings->mergeNode("window", more);
    const QZMLNodePtr window = settings->getNode("window");
    EXPECT_EQ(window->valueAt<int>("width"), 10);
    EXPECT_EQ(window->valueAt<int>("height"), 30);
    EXPECT_TRUE(window->valueAt<bool>("maximized"));

    settings->setNode("window", more);
    EXPECT_FALSE(settings->getNode("window")->get("width"));
    EXPECT_FALSE(settings->getNode("missing"));
}

TEST_F(ConfigTest, AnEmptySettingsFileLoadsWithoutDeciphering)
{
    writeBytes(writeDir + "/config.kcx", "");
    ResourceManager bare;
    // A manager without machines can read the file, which shows that empty content needs no key.
    EXPECT_EQ(bare.readCipheredFileContents("/config.kcx"), "");
    const ConfigPtr settings = g_configs.loadSettings("/config.kcx");
    EXPECT_FALSE(settings->exists("anything"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ConfigTest, UnreadableSettingsAreKeptAsideAndReplacedAtShutDown)
{
    // Both fail whatever the build's keys are; a file enciphered with other
    // keys would, once in a few hundred builds, pass the padding check.
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"not a multiple of the block", std::string(17, 'x')},
        {"a syntax error", g_resources.getMachine(0).encipher("good: 1\n b\n")},
    };
    // The second is kept beside the first copy, never over it.
    const char* const kept[] = {"/config.kcx.bak", "/config.kcx.bak.1"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        writeBytes(writeDir + "/config.kcx", c.bytes);
        boxes.clear();
        // The previous round ended with terminate, so the manager is started again. The message
        // box handler is not set again: it survives both calls.
        g_configs.init();
        ConfigPtr settings;
        const std::string out = stdoutOf([&] { settings = g_configs.loadSettings("/config.kcx"); });
        ASSERT_EQ(settings, g_configs.getSettings()) << c.what;
        EXPECT_EQ(boxes, std::vector<std::string>{CorruptNotice}) << c.what;
        EXPECT_NE(out.find("ERROR: Unable to load settings file '/config.kcx': "), std::string::npos) << out;
        EXPECT_EQ(settings->getFileName(), "/config.kcx");
        EXPECT_FALSE(settings->exists("good"));
        EXPECT_EQ(fileContents(writeDir + kept[i]), c.bytes) << c.what;

        settings->setValue("fresh", "yes");
        // terminate saves the settings object, which puts a readable file in the place of the
        // unreadable one. The copy kept aside must not change by this.
        stdoutOf([] { g_configs.terminate(); });
        EXPECT_EQ(savedText("/config.kcx"), "fresh: yes\n") << c.what;
        EXPECT_EQ(fileContents(writeDir + kept[i]), c.bytes) << c.what;
        // In the second round this checks that the copy made in the first one is still intact.
        EXPECT_EQ(fileContents(writeDir + kept[0]), cases[0].bytes) << c.what;
    }
}

TEST_F(ConfigTest, WithoutAMessageBoxTheNoticeIsLogged)
{
    // An empty handler sends the notice to the log, where the text appears without the "Error"
    // title.
    g_configs.setMessageBoxHandler({});
    writeBytes(writeDir + "/config.kcx", std::string(17, 'x'));
    const std::string out = stdoutOf([] { g_configs.loadSettings("/config.kcx"); });
    EXPECT_NE(out.find("ERROR: Your config seems to be corrupted.\nYour saved settings were NOT loaded."),
              std::string::npos)
        << out;
}

TEST_F(ConfigTest, AnUnreadableFileOfTheDataDirectoryIsNeverMovedAside)
{
    // The second argument puts the directory ahead of the write directory in the search order, so
    // its file is the one that is found.
    const std::string data = mountDir("data", true);
    writeBytes(data + "/config.kcx", std::string(17, 'x'));
    stdoutOf([] { g_configs.loadSettings("/config.kcx"); });
    // The user is still told, but a copy is kept aside only for a file in the write directory, and
    // here the unreadable one lies elsewhere.
    EXPECT_EQ(boxes, std::vector<std::string>{CorruptNotice});
    EXPECT_TRUE(fs::exists(data + "/config.kcx"));
    EXPECT_FALSE(fs::exists(data + "/config.kcx.bak"));
    EXPECT_FALSE(fs::exists(writeDir + "/config.kcx.bak"));
}

TEST_F(ConfigTest, SavedSettingsWinOverTheDataDirectorysDefaults)
{
    const std::string data = mountDir("data", true);
    const std::string behind = mountDir("behind", false);
    writeBytes(tmp.file("defaults"), "default: 1\n");
    // writeSettings would put the file into the write directory, so the defaults are enciphered by
    // hand.
    opensslEncipher(buildKeys().key0, buildKeys().iv0, tmp.file("defaults"), data + "/config.kcx");
    const std::deque<std::string> order = g_resources.getSearchPaths();

    // Nothing saved yet: the defaults.
    EXPECT_TRUE(g_configs.loadSettings("/config.kcx")->exists("default"));
    EXPECT_EQ(g_resources.getSearchPaths(), order);

    writeSettings("/config.kcx", "saved: 1\n");
    g_configs.init();
    const ConfigPtr settings = g_configs.loadSettings("/config.kcx");
    EXPECT_TRUE(settings->exists("saved"));
    EXPECT_FALSE(settings->exists("default"));
    EXPECT_TRUE(boxes.empty());
    // Every other file is searched as before: the data directory first.
    EXPECT_EQ(g_resources.getSearchPaths(), order);
    // A plain lookup still finds the data directory's file even though loadSettings has just read
    // the saved one. The preference for the write directory belongs to loadSettings and leaves the
    // search order alone.
    EXPECT_EQ(g_resources.getRealDir("/config.kcx"), data);
    EXPECT_EQ(behind, order.back());
}

TEST_F(ConfigTest, EmptyFileNamesAreRefused)
{
    // Starting from a non-null pointer makes sure that the null seen later was returned by the
    // call.
    ConfigPtr got = ConfigPtr(new Config);
    std::string out = stdoutOf([&] { got = g_configs.loadSettings(""); });
    EXPECT_EQ(out, "ERROR: Must provide a configuration file to load.\n");
    EXPECT_FALSE(got);
    got = ConfigPtr(new Config);
    out = stdoutOf([&] { got = g_configs.load(""); });
    EXPECT_EQ(out, "ERROR: Must provide a configuration file to load.\n");
    EXPECT_FALSE(got);
}

TEST_F(ConfigTest, OtherFilesAreLoadedOnceAndSavedOnlyWhenAsked)
{
    const ConfigPtr a = g_configs.load("/a.kcx");
    EXPECT_EQ(g_configs.load("/a.kcx"), a);
    EXPECT_EQ(g_configs.get("/a.kcx"), a);
    // Objects are found by the exact name they were loaded under; the missing slash is not filled
    // in.
    EXPECT_FALSE(g_configs.get("a.kcx"));
    // create on a loaded name returns the existing object instead of starting an empty one.
    EXPECT_EQ(g_configs.create("/a.kcx"), a);
    const ConfigPtr b = g_configs.create("/b.kcx");
    EXPECT_TRUE(fs::exists(writeDir + "/b.kcx"));

    a->setValue("unsaved", "1");
    b->setValue("saved", "1");
    ASSERT_TRUE(b->save());
    // Set after the save, so this value must be lost: unload gives the object up without writing
    // it.
    b->setValue("after", "1");
    EXPECT_FALSE(g_configs.unload("/missing.kcx"));
    EXPECT_TRUE(g_configs.unload("/b.kcx"));
    EXPECT_FALSE(g_configs.get("/b.kcx"));

    // Unloaded objects hold nothing and write nothing.
    EXPECT_EQ(b->getFileName(), "");
    EXPECT_FALSE(b->save());
    b->setValue("x", "1");
    EXPECT_FALSE(b->exists("x"));
    EXPECT_FALSE(b->unload());

    stdoutOf([] { g_configs.terminate(); });
    EXPECT_EQ(a->getFileName(), "");
    // terminate does not save ordinary files, so the value set on this one never reached the disk
    // and the file is as empty as when load created it.
    EXPECT_EQ(fs::file_size(writeDir + "/a.kcx"), 0u);
    EXPECT_EQ(savedText("/b.kcx"), "saved: 1\n");
}

TEST_F(ConfigTest, LoadFailuresOfOtherFilesReachTheCaller)
{
    // 20 bytes are no multiple of the 16-byte block, so deciphering fails whatever the key is.
    writeBytes(writeDir + "/broken.kcx", std::string(20, 'x'));
    try {
        g_configs.load("/broken.kcx");
        ADD_FAILURE() << "loaded";
    } catch (const stdext::exception& e) {
        EXPECT_STREQ(e.what(), "unable to decrypt cipher text");
    }
    // The failed object is not registered, so the name does not stay taken by a half-loaded
    // configuration.
    EXPECT_FALSE(g_configs.get("/broken.kcx"));
    EXPECT_TRUE(boxes.empty());
}

} // namespace
