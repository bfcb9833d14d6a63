#include "support/core/resourcetesting.h"
#include "support/luaengine/luatest.h"

#include <framework/core/modulemanager.h>
#include <framework/core/resourcescriptfiles.h>
#include <framework/luaengine/bindings/bindings.h>
#include <framework/luaengine/luainterface.h>

#include <gtest/gtest.h>
#include <support/capture.h>

#include <filesystem>
#include <fstream>

namespace {

// Modules enciphered by the openssl tool in a mounted data folder, run by a
// fresh Lua state with the framework's bindings; every module is unloaded and
// forgotten afterwards and the state must hold no references.
class ModuleTest : public ResourcesTest, protected LuaScripting
{
protected:
    void SetUp() override
    {
        ResourcesTest::SetUp();
        m_data = mountDir("data");
        openLua();
        registerModuleBindings();
        setScriptFiles(std::make_unique<ResourceScriptFiles>());
    }
    void TearDown() override
    {
        stdoutOf([] {
            g_modules.unloadModules();
            g_modules.clear();
        });
        closeLua();
        setScriptFiles(nullptr);
        ResourcesTest::TearDown();
    }

    // A data file under its virtual path ("/a/a.kgx").
    void write(const std::string& path, const std::string& text)
    {
        std::ofstream(tmp.file("plain")) << text;
        opensslEncipher(buildKeys().key0, buildKeys().iv0, tmp.file("plain"), m_data + path);
    }
    void writeModule(const std::string& name, const std::string& body)
    {
        write("/" + name + "/" + name + ".kgx", "Module\n  name: " + name + "\n" + body);
    }

    std::string m_data;
};

TEST_F(ModuleTest, DependencyFaultsFailTheLoadAndLoadNothing)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> modules;
        bool loads;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases{
        {"cycle",
         {{"a", "  dependencies: [ b ]\n"}, {"b", "  dependencies: [ a ]\n"}},
         false,
         {"ERROR: Unable to load module 'a': dependency 'b' is recursively depending on itself"}},
        {"unknown dependency of a dependency",
         {{"a", "  dependencies: [ b ]\n"}, {"b", "  dependencies: [ zzz ]\n"}},
         false,
         {"ERROR: Unable to load module 'b': dependency 'zzz' was not found",
          "ERROR: Unable to load module 'a': dependency 'b' has failed to load"}},
        {"itself",
         {{"a", "  dependencies:\n    - a\n"}},
         false,
         {"ERROR: Unable to load module 'a': cannot depend on itself"}},
        // "[ ]" parses as one empty item; it must not become a module named "".
        {"empty lists",
         {{"a", "  dependencies: [ ]\n  scripts: [ ]\n  load-later: [ ]\n"}},
         true,
         {"Loaded module 'a' in "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [name, body] : c.modules)
            writeModule(name, body);
        stdoutOf([] { g_modules.discoverModules(); });
        bool loaded = false;
        const std::string out = stdoutOf([&] { loaded = g_modules.getModule("a")->load(); });
        EXPECT_EQ(loaded, c.loads);
        std::size_t at = 0;
        for (const std::string& line : c.lines) {
            at = out.find(line, at);
            ASSERT_NE(at, std::string::npos) << line << "\n" << out;
        }
        for (const ModulePtr& module : g_modules.getModules())
            EXPECT_EQ(module->isLoaded(), c.loads && module->getName() == "a") << module->getName();
        stdoutOf([] {
            g_modules.unloadModules();
            g_modules.clear();
        });
        std::filesystem::remove_all(m_data);
        std::filesystem::create_directories(m_data);
    }
}

TEST_F(ModuleTest, SandboxHoldsTheGlobalsOfItsScriptsAndIsWhatRequireGives)
{
    writeModule("s", "  sandboxed: true\n  scripts: [ main ]\n  @onUnload: |\n    unloadSawValue = value\n");
    write("/s/main.ksx", "value = 42\nsawString = type(string)\n");
    stdoutOf([] { g_modules.discoverModules(); });
    ASSERT_TRUE(stdoutOf([] { EXPECT_TRUE(g_modules.getModule("s")->load()); }).find("Loaded module 's'") !=
                std::string::npos);

    EXPECT_EQ(eval<std::string>("tostring(require('s').value)"), "42");
    EXPECT_EQ(eval<std::string>("require('s').sawString"), "table");
    EXPECT_EQ(eval<std::string>("tostring(rawget(_G, 'value'))"), "nil");
    EXPECT_EQ(eval<std::string>("tostring(require('s') == g_modules.getModule('s'):getSandbox())"), "true");

    g_lua.evaluateExpression("g_modules.getModule('s'):getSandbox()");
    const int sandbox = g_lua.ref();
    stdoutOf([] { g_modules.getModule("s")->unload(); });
    g_lua.getRef(sandbox);
    g_lua.setGlobal("oldSandbox");
    g_lua.unref(sandbox);
    EXPECT_EQ(eval<std::string>("tostring(next(oldSandbox))"), "nil");
    EXPECT_EQ(eval<std::string>("tostring(package.loaded.s)"), "nil");
    EXPECT_EQ(eval<std::string>("tostring(rawget(_G, 'unloadSawValue'))"), "nil");
}

TEST_F(ModuleTest, DiscoveryLooksOneLevelDownAndLogsBadDescriptors)
{
    writeModule("top", "");
    write("/x/y/deep.kgx", "Module\n  name: deep\n");
    write("/bad/bad.kgx", "Other\n  name: bad\n");
    const std::string out = stdoutOf([] { g_modules.discoverModules(); });
    EXPECT_NE(out.find("ERROR: Unable to discover module from file '/bad/bad.kgx': "), std::string::npos) << out;
    EXPECT_TRUE(g_modules.getModule("top"));
    EXPECT_FALSE(g_modules.getModule("deep"));
    EXPECT_FALSE(g_modules.getModule("bad"));
    EXPECT_EQ(g_modules.getModules().size(), 1u);

    EXPECT_TRUE(g_modules.discoverModule("/x/y/deep.kgx"));
    EXPECT_TRUE(g_modules.getModule("deep"));
}

TEST_F(ModuleTest, AutoLoadBandsAndUnloadOrder)
{
    writeModule("late", "  autoload: true\n  autoload-priority: 500\n");
    writeModule("first", "  autoload: true\n  autoload-priority: 10\n");
    stdoutOf([] { g_modules.discoverModules(); });
    for (int band : {99, 499}) {
        stdoutOf([band] { g_modules.autoLoadModules(band); });
        EXPECT_FALSE(g_modules.getModule("late")->isLoaded()) << band;
    }
    EXPECT_TRUE(g_modules.getModule("first")->isLoaded());
    stdoutOf([] { g_modules.autoLoadModules(999); });
    EXPECT_TRUE(g_modules.getModule("late")->isLoaded());
    EXPECT_EQ(g_modules.getModules().front()->getName(), "late");
    stdoutOf([] { g_modules.unloadModules(); });
    for (const ModulePtr& module : g_modules.getModules())
        EXPECT_FALSE(module->isLoaded()) << module->getName();
}

TEST_F(ModuleTest, AFailedAutomaticModuleIsTriedOnceNotInEveryLaterBand)
{
    writeModule("broken", "  autoload: true\n  autoload-priority: 10\n  scripts: [ main ]\n");
    write("/broken/main.ksx", "tries = (tries or 0) + 1\nerror('broken on purpose')\n");
    stdoutOf([] { g_modules.discoverModules(); });
    std::string out;
    for (int band : {99, 499, 999, 9999})
        out += stdoutOf([band] { g_modules.autoLoadModules(band); });
    EXPECT_EQ(eval<std::string>("tostring(tries)"), "1") << out;
    EXPECT_NE(out.find("Unable to load module 'broken'"), std::string::npos) << out;
    // asked for by name it is tried again
    stdoutOf([] { EXPECT_FALSE(g_modules.getModule("broken")->load()); });
    EXPECT_EQ(eval<std::string>("tostring(tries)"), "2");
}

} // namespace
