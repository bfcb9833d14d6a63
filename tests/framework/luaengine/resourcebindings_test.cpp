#include "support/luaengine/luatest.h"

#include <framework/core/configmanager.h>
#include <framework/core/resourcescriptfiles.h>
#include <framework/luaengine/bindings/bindings.h>
#include <framework/luaengine/luascriptfiles.h>

#include <support/core/resourcetesting.h>

#include <filesystem>

namespace {

// Scripts over g_resources and g_configs, with the resource manager's own
// reader in place for script files.
class ResourceBindingsTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        registerResourceBindings();
        registerConfigBindings();
        startResources(tmp);
        root = tmp.file("root");
        std::filesystem::create_directories(root);
        ASSERT_TRUE(g_resources.addSearchPath(root));
        ASSERT_TRUE(g_resources.setWriteDir(tmp.file("write")));
        setScriptFiles(std::make_unique<ResourceScriptFiles>());
    }
    void TearDown() override
    {
        setScriptFiles(nullptr);
        stdoutOf([] { g_configs.terminate(); });
        stopResources();
        LuaTest::TearDown();
    }
    // Runs the code as the chunk of a script file with that virtual name.
    void runAs(const std::string& code, const std::string& scriptName)
    {
        try {
            g_lua.loadBuffer(code, "@" + scriptName);
            g_lua.safeCall(0, 0);
        } catch (const LuaException& e) {
            ADD_FAILURE() << e.what();
        }
    }

    TempDir tmp;
    std::string root;
};

TEST_F(ResourceBindingsTest, PathsResolveAgainstTheRunningScript)
{
    runAs("resolved = g_resources.resolvePath('foo.png') absolute = g_resources.resolvePath('//a//b.png')",
          "/modules/game/x.ksx");
    EXPECT_EQ(eval<std::string>("resolved"), "/modules/game/foo.png");
    EXPECT_EQ(eval<std::string>("absolute"), "/a/b.png");
    EXPECT_EQ(eval<std::string>("g_resources.resolvePath('foo.png')"), "/foo.png");
    EXPECT_EQ(eval<std::string>("g_resources.guessFilePath('game', 'ksx')"), "game.ksx");
    EXPECT_TRUE(eval<bool>("g_resources.isFileType('game.ksx', 'ksx')"));
}

TEST_F(ResourceBindingsTest, ScriptsReadAndWriteFiles)
{
    writeBytes(root + "/modules/game/data.bin", std::string("a\0b", 3));
    runAs(R"(
        data = g_resources.readFileContents('data.bin')
        assert(g_resources.fileExists('data.bin') and g_resources.directoryExists('/modules'))
        assert(g_resources.writeFileContents('/copy.bin', data))
        listed = g_resources.listDirectoryFiles('/modules/game')
    )",
          "/modules/game/x.ksx");
    EXPECT_EQ(eval<std::string>("data"), std::string("a\0b", 3));
    EXPECT_EQ(fileContents(tmp.file("write/copy.bin")), std::string("a\0b", 3));
    EXPECT_EQ(eval<std::string>("listed[1]"), "data.bin");
    EXPECT_EQ(eval<std::string>("g_resources.getSearchPaths()[1]"), root);
    EXPECT_TRUE(eval<bool>("g_resources.setWriteDir(g_resources.getWriteDir(), true)"));

    EXPECT_NE(errorOf("g_resources.readFileContents('/missing.txt')").find("unable to open file '/missing.txt': "),
              std::string::npos);
}

TEST_F(ResourceBindingsTest, EncipheredScriptsAreLoadedThroughTheResourceManager)
{
    // One script written by the enciphering writer, one by openssl.
    ASSERT_TRUE(g_resources.makeDir("/modules/game"));
    ASSERT_TRUE(g_resources.writeCipheredFileContents("/modules/game/helper.ksx", "helped = (helped or 0) + 1\n"));
    writeBytes(tmp.file("plain"), "dofile('helper') loaded = g_resources.resolvePath('x')\n");
    opensslEncipher(buildKeys().key0, buildKeys().iv0, tmp.file("plain"), root + "/modules/game/main.ksx");
    run("dofile('/modules/game/main.ksx')");
    EXPECT_EQ(eval<int>("helped"), 1);
    EXPECT_EQ(eval<std::string>("loaded"), "/modules/game/x");
}

TEST_F(ResourceBindingsTest, ScriptsAddTheThingMachineOnlyOnce)
{
    g_lua.polymorphicPush(g_resources.getMachine(0).encipher(std::string(48, 'k')));
    g_lua.setGlobal("message");
    const std::string out = stdoutOf([&] { run("g_resources.addMachineFromMsg(message)"); });
    EXPECT_EQ(out, "[addMachine]: Machine type already exists.\n");
    g_lua.polymorphicPush(undecipherable(g_resources.getMachine(0)));
    g_lua.setGlobal("garbage");
    EXPECT_NE(errorOf("g_resources.addMachineFromMsg(garbage)").find("unable to decrypt cipher text"),
              std::string::npos);
}

TEST_F(ResourceBindingsTest, ScriptsReadAndWriteSettings)
{
    g_configs.init();
    stdoutOf([] { g_configs.loadSettings("/config.kcx"); });
    run(R"(
        local settings = g_configs.getSettings()
        settings:setValue('volume', 80)
        settings:setList('servers', {'one', 'two'})
        settings:setNode('window', {width = 800, maximized = true})
        window = settings:getNode('window')
        assert(settings:save())
        other = g_configs.create('/other.kcx')
        other:setValue('x', 'y')
    )");
    EXPECT_EQ(eval<std::string>("g_configs.getSettings():getValue('volume')"), "80");
    EXPECT_EQ(eval<std::string>("g_configs.getSettings():getList('servers')[2]"), "two");
    EXPECT_EQ(eval<int>("window.width"), 800);
    EXPECT_TRUE(eval<bool>("g_configs.get('/other.kcx') == other"));
    EXPECT_TRUE(eval<bool>("g_configs.unload('/other.kcx')"));
    EXPECT_FALSE(eval<bool>("g_configs.unload('/other.kcx')"));
    EXPECT_EQ(eval<std::string>("g_configs.getSettings():getFileName()"), "/config.kcx");
    run("other = nil window = nil");
    EXPECT_EQ(g_resources.readCipheredFileContents("/config.kcx").find("volume: 80"), 0u);
}

} // namespace
