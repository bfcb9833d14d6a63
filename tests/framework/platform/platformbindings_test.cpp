/*
 * Calls the g_platform functions from Lua to check that arguments and results survive the
 * crossing. SetUp opens Lua before it registers the bindings and then sets the globals helper and
 * dir, through which the scripts reach the helper program and the temporary folder.
 */
#include "support/platform/platformtesting.h"
#include "support/luaengine/luatest.h"

#include <framework/luaengine/luainterface.h>
#include <framework/platform/platformbindings.h>

#include <support/tempdir.h>

#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

using namespace platformtesting;

namespace {

class PlatformBindingsTest : public testing::Test, protected LuaScripting
{
protected:
    void SetUp() override
    {
        openLua();
        registerPlatformBindings();
        setGlobalString("helper", helperPath());
        setGlobalString("dir", m_dir.path().string());
    }
    void TearDown() override { closeLua(); }

    TempDir m_dir;
};

} // namespace

TEST_F(PlatformBindingsTest, EveryOperationIsThereUnderItsName)
{
    EXPECT_TRUE(
        holdsExactly("g_platform", {"spawnProcess", "getProcessId", "isProcessRunning", "copyFile", "fileExists",
                                    "removeFile", "killProcess", "getTempPath", "openDir", "openUrl", "openFileDialog",
                                    "getCPUName", "getTotalSystemMemory", "getOSName", "getFileModificationTime"}));
}

TEST_F(PlatformBindingsTest, ScriptsReachFilesProcessesAndNames)
{
    std::ofstream(m_dir.file("file")) << "contents";
    // The FIFO must exist before the script starts the helper that writes to it.
    makeFifo(m_dir.file("argv"));
    // A failed assert raises a Lua error. /proc/self/stat begins with the process id, which
    // read('*n') takes as a number. Folders count neither as existing files nor as removable ones,
    // and a missing file has the time 0.
    run(R"(
        assert(g_platform.getProcessId() == tonumber(io.open('/proc/self/stat'):read('*n')))
        assert(g_platform.fileExists(dir .. '/file') and not g_platform.fileExists(dir))
        assert(g_platform.copyFile(dir .. '/file', dir .. '/copy'))
        assert(g_platform.removeFile(dir .. '/copy') and not g_platform.removeFile(dir))
        assert(g_platform.getFileModificationTime(dir .. '/file') > 116444736000000000)
        assert(g_platform.getFileModificationTime(dir .. '/missing') == 0)
        assert(g_platform.getTempPath():sub(-1) == '/')
        assert(g_platform.getTotalSystemMemory() > 0)
        assert(type(g_platform.getCPUName()) == 'string' and g_platform.getOSName():find('(kernel ', 1, true))
        assert(not g_platform.isProcessRunning('') and not g_platform.killProcess(''))
        assert(g_platform.spawnProcess(helper, { 'argv', dir .. '/argv', 'a b', '"q"' }))
    )");
    // The FIFO gets its reader only here, after the script has ended, so spawnProcess cannot have
    // waited for the child. The helper uses up its first two arguments, the mode and the path, and
    // reports the other two.
    const std::optional<std::string> received = readFifo(m_dir.file("argv"), 10000);
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(splitZeroTerminated(*received), (std::vector<std::string>{"a b", "\"q\""}));
}
