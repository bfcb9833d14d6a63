/*
 * Brings the client's global objects up before a test and down after it, in three fixture layers
 * whose SetUp each runs the layer below first: scripts and log, then a temporary data root, then
 * graphics. Log messages and timed events arrive at a dispatcher poll, so logLines and stepClockTo
 * poll before they return. loadThings joins the parts: it sets the layout, writes both files with
 * it and has the client load them.
 */
#include "clienttesting.h"
#include "support/graphics/graphicstesting.h"

#include <client/game.h>
#include <client/clientbindings.h>
#include <client/spritemanager.h>
#include <client/thingtypemanager.h>
#include <framework/core/clock.h>
#include <framework/core/eventdispatcher.h>
#include <framework/core/logger.h>
#include <framework/luaengine/luainterface.h>
#include <framework/net/netbindings.h>

void ClientTest::SetUp()
{
    g_lua.init();
    // The game's classes build on the framework's, as in the program.
    registerNetBindings();
    registerClientBindings();
    g_things.init();
    g_logger.setOnLog([this](Fw::LogLevel, const std::string& message, int64) { m_logs.push_back(message); });
}

void ClientTest::TearDown()
{
    // Polls while the log callback and Lua are still there, since queued work may use either.
    g_dispatcher.poll();
    // The callback captures this fixture, so it must be gone before the fixture is destroyed.
    g_logger.setOnLog(nullptr);
    g_sprites.unload();
    g_things.terminate();
    g_game.setProtocolVersion(0);
    g_game.setClientVersion(0);
    // Collected before the state closes, so that objects only scripts still held are released
    // first.
    g_lua.collectGarbage();
    g_lua.terminate();
}

const std::vector<std::string>& ClientTest::logLines()
{
    g_dispatcher.poll();
    return m_logs;
}

void ClientTest::useLayout(const appearance::Layout& layout)
{
    g_game.setClientVersion(layout.version);
    g_game.setFeature(Dvk::GameSpritesU32, layout.u32Sprites);
    g_game.setFeature(Dvk::GameSpritesAlphaChannel, layout.alpha);
    g_game.setFeature(Dvk::GameItemAnimations, layout.animations);
    g_game.setFeature(Dvk::GameCreatureFrameGroups, layout.groups);
}

void ClientTest::stepClockTo(ticks_t millis)
{
    // The clock takes microseconds: 1000 ms goes in as 1000000.
    g_clock.update(millis * 1000);
    g_dispatcher.poll();
}

void ClientTest::runLua(const std::string& code)
{
    g_lua.loadBuffer(code, "=test");
    g_lua.safeCall(0, 0);
}

std::string ClientTest::evalLua(const std::string& expression)
{
    g_lua.evaluateExpression(expression);
    return g_lua.polymorphicPop<std::string>();
}

void ClientFilesTest::SetUp()
{
    ClientTest::SetUp();
    startResources(tmp);
    m_root = tmp.file("data");
    std::filesystem::create_directories(m_root);
    ASSERT_TRUE(g_resources.addSearchPath(m_root));
    // What starting the resources logged is not the test's.
    logLines();
    m_logs.clear();
}

void ClientFilesTest::TearDown()
{
    ClientTest::TearDown();
    stopResources();
}

void ClientFilesTest::writeEnciphered(const std::string& path, const std::string& plain)
{
    const BuildKeys& keys = buildKeys();
    const bool thingFile = path.ends_with(".kdpx") || path.ends_with(".kspx");
    // The plain copy lies beside the data root, not in it, so the resource manager does not find
    // it there.
    writeBytes(tmp.file("plain"), plain);
    opensslEncipher(thingFile ? keys.key1 : keys.key0, thingFile ? keys.iv1 : keys.iv0, tmp.file("plain"),
                    m_root + path);
}

void ClientThingsTest::SetUp()
{
    ClientFilesTest::SetUp();
    std::string reason;
    // Skipping here returns from SetUp, and the test body does not run.
    if (!graphicstesting::openGraphics(reason))
        GTEST_SKIP() << reason;
    graphicstesting::resetTarget();
    // What bringing up graphics logged is not the test's.
    logLines();
    m_logs.clear();
}

void ClientThingsTest::loadThings(const appearance::Dat& dat, const appearance::Spr& spr,
                                  const appearance::Layout& layout)
{
    useLayout(layout);
    writeEnciphered("/things/items.kdpx", appearance::datFile(dat, layout));
    writeEnciphered("/things/sprites.kspx", appearance::sprFile(spr, layout));
    ASSERT_TRUE(g_things.loadDat("/things/items"));
    ASSERT_TRUE(g_sprites.loadSpr("/things/sprites"));
}
