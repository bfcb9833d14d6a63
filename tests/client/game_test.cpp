#include "support/graphics/graphicstesting.h"
#include "support/luaengine/luatest.h"
#include "support/net/nettesting.h"

#include <client/client.h>
#include <client/game.h>
#include <client/map.h>
#include <framework/core/asyncdispatcher.h>
#include <framework/core/eventdispatcher.h>
#include <framework/luaengine/luainterface.h>
#include <framework/net/webapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

namespace {

class GameTest : public ::testing::Test, protected LuaScripting
{
protected:
    // A fresh state and the client's start; false where the build cannot start it here.
    static bool startClient()
    {
#ifdef KESTRUNE_GLES
        // The GLES build makes the named shader programs on any driver, so the
        // client's start needs the context the program would have by then.
        if (!graphicstesting::useGraphics())
            return false;
#endif
        openLua();
        initClient();
        return true;
    }
};

} // namespace

// Scripts sign in through g_game; the answer comes back as an event on the
// main thread, never inside the call.
TEST_F(GameTest, LoginAuthAnswersOnTheMainThreadLater)
{
    if (!startClient())
        return;
    // The client's start gives the map its aware range and shows animations.
    EXPECT_EQ(g_map.getAwareRange().top, 10);
    EXPECT_EQ(g_map.getAwareRange().right, 13);
    EXPECT_EQ(g_map.getAwareRange().bottom, 11);
    EXPECT_EQ(g_map.getAwareRange().left, 12);
    EXPECT_TRUE(g_map.isShowingAnimations());
    g_map.createTile(Position(100, 100, 7));
    if (!g_asyncDispatcher.isRunning())
        g_asyncDispatcher.spawn_thread();
    const WebApiSettings saved = WebApi::settings();
    WebApiSettings settings = saved;
    settings.baseUrl = "https://127.0.0.1:1/"; // nothing listens there
    WebApi::setSettings(settings);

    run(R"(
        answers = {}
        g_game.onWebAuthError = function(message) table.insert(answers, message) end
        g_game.loginAuth('knight', 'secret')
        g_game.loginAuth('knight', 'secret')
    )");
    EXPECT_EQ(eval<std::string>("tostring(#answers)"), "0");

    std::future<void> idle = g_asyncDispatcher.schedule([] {});
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (idle.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < end)
        ;
    g_dispatcher.poll();

    EXPECT_EQ(eval<std::string>("table.concat(answers, '|')"),
              "The sign-in request failed (Couldn't connect to server).|"
              "The sign-in request failed (Couldn't connect to server).");

    WebApi::setSettings(saved);
    // As the application does at shut-down.
    g_asyncDispatcher.stop();
    terminateClient();
    EXPECT_TRUE(g_map.getTiles().empty());
    g_map.setAwareRange(AwareRange());
    g_map.setShowAnimations(false);
    g_lua.collectGarbage();
    closeLua();
}

// The client's start leaves the session in its reset state, and its end lets
// a session still logging go without a word to the server.
TEST_F(GameTest, ClientStartAndEndBracketTheSession)
{
    if (!startClient())
        return;
    EXPECT_EQ(g_game.getFightMode(), 1);
    EXPECT_FALSE(g_game.isOnline());
    EXPECT_FALSE(g_game.isLogging());
    g_game.setProtocolVersion(1090);
    // Logging from the call on, whatever the connection attempt brings later.
    run("g_game.loginWorld('acc', 'pw', 'World', '127.0.0.1', 9, 'Knight', '', '', 0)");
    EXPECT_TRUE(g_game.isLogging());
    EXPECT_TRUE(g_game.getLocalPlayer());
    terminateClient();
    EXPECT_FALSE(g_game.getProtocolGame());
    EXPECT_FALSE(g_game.getLocalPlayer());
    EXPECT_FALSE(g_game.isLogging());
    g_game.setProtocolVersion(0);
    g_map.setAwareRange(AwareRange());
    g_map.setShowAnimations(false);
    g_lua.collectGarbage();
    // The dropped connection's attempt ends as cancelled here, not in a later test.
    drainNetwork();
    closeLua();
}
