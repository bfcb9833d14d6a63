/*
 * Tests how scripts on disk are found, loaded and run through dofile, dofiles, loadfile, require
 * and the native loader. Each test writes its scripts into a temporary directory that the fixture
 * installs as the script root. The .ksx extension may be left out of a name; a leading slash
 * starts at the root, and a bare name starts at the running script's directory, or at the root
 * when no script runs.
 */
#include "support/luaengine/luatest.h"
#include "support/tempdir.h"

#include <framework/luaengine/luabindings.h>
#include <framework/luaengine/luascriptfiles.h>

#include <filesystem>
#include <fstream>

namespace {

class LuaScriptsTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        setScriptFiles(std::make_unique<PlainScriptFiles>(m_dir.path().string()));
    }
    void TearDown() override
    {
        // Taken out in the reverse order of setup, before the base teardown and before m_dir,
        // whose path it was given, is destroyed.
        setScriptFiles(nullptr);
        LuaTest::TearDown();
    }

    void write(const std::string& name, const std::string& text)
    {
        const std::filesystem::path path = m_dir.path() / name;
        std::filesystem::create_directories(path.parent_path());
        // Binary mode keeps the bytes unchanged, which the compiled chunk needs. The temporary
        // stream closes at the end of the statement, so the file is complete before a script loads
        // it.
        std::ofstream(path, std::ios::binary) << text;
    }

    TempDir m_dir;
};

TEST_F(LuaScriptsTest, DofileReturnsEveryResultAndResolvesAgainstTheRoot)
{
    write("mods/values.ksx", "return 1, 'two', 3");
    run("local a, b, c = dofile('mods/values') assert(a == 1 and b == 'two' and c == 3)");
    run("assert(select('#', dofile('/mods/values.ksx')) == 3)");
    // with no Lua function running, a relative name is relative to the root
    g_lua.loadScript("mods/values");
    // A result count of -1 keeps whatever the chunk returns; the call reports how many values that
    // was, and they stay on the stack until cleared.
    EXPECT_EQ(g_lua.safeCall(0, -1), 3);
    g_lua.clearStack();
}

TEST_F(LuaScriptsTest, DofileFailuresAreLuaErrors)
{
    write("broken.ksx", "local = 1");
    std::string error;
    stdoutOf([&] { error = errorOf("dofile('broken')"); });
    // The first 53 characters end with the line break after the message; the text behind it is not
    // compared.
    EXPECT_EQ(error.substr(0, 53), "LUA ERROR: /broken.ksx:1: '<name>' expected near '='\n") << error;
    EXPECT_EQ(errorOf("dofile('missing')"), "unable to open file '/missing.ksx': not found");
    EXPECT_EQ(errorOf("loadfile('missing')"), "unable to open file '/missing.ksx': not found");
}

TEST_F(LuaScriptsTest, ScriptsSeeTheirOwnDirectory)
{
    write("mods/game/where.ksx", "return dofile('sibling'), (function() return whereAmI() end)()");
    write("mods/game/sibling.ksx", "return 'sibling of where'");
    LuaGlobals().function("whereAmI", [] { return g_lua.getCurrentSourcePath(); });
    run("local s, dir = dofile('/mods/game/where') assert(s == 'sibling of where') assert(dir == '/mods/game', dir)");
    // Once the script has ended no Lua function is running, so there is no source directory to
    // report.
    EXPECT_EQ(g_lua.getCurrentSourcePath(), "");
}

TEST_F(LuaScriptsTest, LoadfileGivesTheChunk)
{
    write("chunk.ksx", "return ... or 'no args'");
    // Loading does not run the chunk: it becomes a function whose arguments arrive as the three
    // dots.
    run("local f = loadfile('chunk') assert(type(f) == 'function' and f() == 'no args' and f(5) == 5)");
}

TEST_F(LuaScriptsTest, DofilesRunsTheFilteredScriptsOfATree)
{
    write("tree/a.ksx", "ran[#ran + 1] = 'a'");
    write("tree/b_test.ksx", "ran[#ran + 1] = 'b_test'");
    write("tree/sub/c_test.ksx", "ran[#ran + 1] = 'c_test'");
    // Matches the name filter but lacks the script extension, so it must not run.
    write("tree/sub/d_test.txt", "ran[#ran + 1] = 'd_test.txt'");
    run("ran = {} dofiles('tree', true, 'test') table.sort(ran) assert(table.concat(ran, ',') == 'b_test,c_test', "
        "table.concat(ran, ','))");
    // Without further arguments the walk stays in the top directory and filters nothing, so c_test
    // in sub is left out. Sorting keeps the check independent of directory order.
    run("ran = {} dofiles('tree') table.sort(ran) assert(table.concat(ran, ',') == 'a,b_test', table.concat(ran, "
        "','))");
    // A surplus fourth argument is accepted and changes nothing.
    run("ran = {} dofiles('tree', false, 'test', 'extra') assert(table.concat(ran, ',') == 'b_test')");
}

TEST_F(LuaScriptsTest, ARecursiveWalkDoesNotFollowALinkCycle)
{
    write("loop/a.ksx", "ran = (ran or 0) + 1");
    // The link leads back to its own parent, so following it would run a.ksx again and raise ran
    // above 1.
    std::filesystem::create_directory_symlink(m_dir.path() / "loop", m_dir.path() / "loop" / "again");
    run("dofiles('loop', true) assert(ran == 1)");
}

TEST_F(LuaScriptsTest, RequireFindsScriptsBesideTheRequiringScript)
{
    // not as tail calls: those leave no frame of the requiring script behind
    write("mods/main.ksx", "local helper = require('helper') return helper");
    write("mods/helper.ksx", "return 'helped'");
    write("mods/lonely.ksx", "local absent = require('absent') return absent");
    run("assert(dofile('/mods/main') == 'helped')");
    const std::string error = errorOf("dofile('/mods/lonely')");
    // The searched path lies beside lonely.ksx, and the reason for the miss appears as its own
    // line in require's error.
    EXPECT_NE(error.find("\n\tunable to open file '/mods/absent.ksx': not found"), std::string::npos) << error;
}

TEST_F(LuaScriptsTest, PrecompiledChunksAreRefused)
{
    // string.dump returns the bytecode of a function, so the file is a genuine compiled chunk.
    write("compiled.ksx", eval<std::string>("string.dump(function() return 1 end)"));
    std::string error;
    stdoutOf([&] { error = errorOf("dofile('compiled')"); });
    EXPECT_NE(error.find("@/compiled.ksx: precompiled chunks are not accepted"), std::string::npos) << error;
}

TEST_F(LuaScriptsTest, NamesThatClimbOutOfTheRootAreNotFound)
{
    // The name keeps its dots in the message and is reported like a file that does not exist.
    EXPECT_EQ(errorOf("dofile('../outside')"), "unable to open file '/../outside.ksx': not found");
}

} // namespace
