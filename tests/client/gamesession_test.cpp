/*
 * Drives the global g_game through sign-in, play and game end, and checks both the state it is in
 * and the ordered text of what it sent and raised. The recording protocol and the script handlers
 * append to one Lua table, which events() joins with '|' and empties, so an expectation covers
 * just what happened since the previous read. Most tests play the server by calling the process
 * functions directly; those about pings and silence connect to a local peer. The game, its
 * settings and the protocol's static switches outlive a test, so the fixture puts them back around
 * each one. Scheduled work runs when stepClock moves the clock and polls the dispatcher.
 */
#include "support/net/nettesting.h"

#include <client/clientbindings.h>
#include <client/container.h>
#include <client/game.h>
#include <client/item.h>
#include <client/localplayer.h>
#include <client/protocolgame.h>
#include <client/thingtypemanager.h>
#include <framework/core/clock.h>
#include <framework/core/eventdispatcher.h>
#include <framework/luaengine/luainterface.h>

#include <boost/asio/error.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// A game protocol whose senders only note what they would send, in the same
// list the script handlers write to, so a test reads one sequence. Given a
// port, its login connects there for real.
class TestProtocolGame : public ProtocolGame
{
public:
    // Static, because the game makes the protocol itself during loginWorld and a test has no
    // instance to configure beforehand. Set it before login(); with 0 nothing connects and the
    // session stays logging until the test calls the next step.
    static inline uint16 s_port = 0;
    // The answer sendPing gives the session; false plays a protocol that could not send the ping.
    static inline bool s_pingGoesOut = true;

    // Notes the host and port exactly as the session passed them on, which is how the tests see
    // that loginWorld kept its arguments in order.
    void login(const std::string& account, const std::string& password, const std::string& host, uint16 port,
               const std::string& character, const std::string& token, const std::string& sessionKey,
               uint16 extra) override
    {
        // The password is left out on purpose: a test sees it nowhere.
        note("send login " + account + " " + host + ":" + std::to_string(port) + " " + character + " " + token + " " +
             sessionKey + " " + std::to_string(extra));
        // Goes to the local peer whatever host was asked for, so the name in login() never has to
        // resolve.
        if (s_port != 0)
            connect("127.0.0.1", s_port);
    }
    void sendEnterGame() override { note("send enterGame"); }
    void sendLogout() override { note("send logout"); }
    bool sendPing() override
    {
        // A refusal is noted too, so a test can tell a ping that was tried and refused from one
        // the session never asked for.
        note(s_pingGoesOut ? "send ping" : "ping refused");
        return s_pingGoesOut;
    }
    void sendPingBack() override { note("send pingBack"); }
    void sendChangeFightModes(int fight, int chase, bool safe, int pvp) override
    {
        // std::to_string turns the bool into a number, so safe reads 1 or 0 here, while the script
        // handlers write the same value as true or false. Expectations mix both forms.
        note("send fightModes " + std::to_string(fight) + " " + std::to_string(chase) + " " + std::to_string(safe) +
             " " + std::to_string(pvp));
    }

protected:
    // Reads on, so what the peer sends counts as activity.
    void onConnect() override { recv(); }
    void onRecv(const InputMessagePtr&) override { recv(); }

private:
    // Needs the recorder table that SetUp's script defines, so no protocol may send before that
    // script has run. The recorder looks up the global events at each call, and so keeps working
    // after events() has replaced the table with a new one.
    static void note(const std::string& text) { g_lua.callGlobalField("recorder", "note", text); }
};

// The events recorded in every test unless it replaces or clears the handler. An event missing
// from this list leaves no trace in events(), so an expectation of an empty text says nothing
// about it.
const char* const kSessionEvents[] = {"onLogin",
                                      "onPendingGame",
                                      "onEnterGame",
                                      "onGameStart",
                                      "onGameEnd",
                                      "onConnectionError",
                                      "onConnectionFailing",
                                      "onDeath",
                                      "onGMActions",
                                      "onFightModeChange",
                                      "onChaseModeChange",
                                      "onSafeFightChange",
                                      "onPVPModeChange",
                                      "onPing",
                                      "onPingBack",
                                      "onOpenOutfitWindow",
                                      "onAddVip",
                                      "onVipStateChange"};

// Features the tests here switch on. They are cleared before each test and not after it, so a test
// that enables another feature must add it here or it stays on for the tests that follow.
const int kFeatures[] = {Dvk::GameClientPing,         Dvk::GameExtendedClientPing, Dvk::GameLoginPending,
                         Dvk::GameFormatCreatureName, Dvk::GamePlayerMounts,       Dvk::GamePVPMode};

// Gives each test an offline game with a valid version, the recording protocol and fresh handlers,
// and helpers to sign in, step time and read the recorded sequence.
class GameSessionTest : public NetTest
{
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        registerClientBindings();
        // The clock counts in microseconds, so this puts every test at one second, and stepClock
        // goes on from there.
        g_clock.update(1000 * 1000);
        // A protocol version of 0 makes loginWorld refuse, so a test that signs in needs this set
        // first.
        g_game.setProtocolVersion(1090);
        g_game.setClientVersion(1090);
        // Each test switches on what it is about.
        for (int feature : kFeatures)
            g_game.disableFeature(feature);
        g_game.setProtocolGameFactory([] { return ProtocolGamePtr(new TestProtocolGame); });
        TestProtocolGame::s_port = 0;
        TestProtocolGame::s_pingGoesOut = true;
        // show() writes a value as text that can be compared: a table becomes its key=value pairs
        // sorted by the key's text, since pairs() has no fixed order. The tuple (1, "one") arrives
        // as a table and reads {1=1,2=one}. Objects read just 'object', so a test that cares about
        // their content sets its own handler. record() counts with select('#', ...), so a nil
        // argument is written as nil and not dropped.
        run(R"(
            events = {}
            local function show(value)
                if type(value) == 'table' then
                    local keys = {}
                    for key in pairs(value) do table.insert(keys, key) end
                    table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
                    local parts = {}
                    for _, key in ipairs(keys) do table.insert(parts, tostring(key) .. '=' .. show(value[key])) end
                    return '{' .. table.concat(parts, ',') .. '}'
                elseif type(value) == 'userdata' then
                    return 'object'
                end
                return tostring(value)
            end
            function record(name)
                return function(...)
                    local parts = {name}
                    for i = 1, select('#', ...) do table.insert(parts, show(select(i, ...))) end
                    table.insert(events, table.concat(parts, ' '))
                end
            end
            recorder = {note = function(text) table.insert(events, text) end}
        )");
        // Has to follow the script above, which defines the record function that listen() calls.
        for (const char* event : kSessionEvents)
            listen(event);
    }

    void TearDown() override
    {
        // Cancelling ends a session the test left open, but one that never came online keeps its
        // names and player, so the reset has to follow. The poll further down runs what these
        // steps queued while the Lua state and the handlers are still there.
        g_game.cancelLogin();
        g_game.resetGameStates();
        g_game.setProtocolGameFactory(nullptr);
        g_game.setProtocolVersion(0);
        g_game.setClientVersion(0);
        // The limit is a static setting that ConnectionCheck lowers; left low, it would report
        // silence in later tests.
        Game::setConnectionSilenceLimit(5000);
        g_dispatcher.poll();
        NetTest::TearDown();
    }

    // The log reaches the test at a dispatcher poll.
    bool loggedNow(const std::string& text)
    {
        g_dispatcher.poll();
        return logged(text);
    }
    static void listen(const std::string& event) { run("g_game." + event + " = record('" + event + "')"); }
    static std::string events()
    {
        // Reading also empties the list. Tests call this without using the result to drop what
        // their preparation recorded.
        const std::string text = eval<std::string>("table.concat(events, '|')");
        run("events = {}");
        return text;
    }
    static void login()
    {
        run("g_game.loginWorld('acc', 'hunter2', 'Mistral', 'world.test', 7172, 'Knight', 'tok', 'key', 3)");
    }
    static void stepClock(int ms)
    {
        // The time moves before the poll, so an event scheduled 1000 ms ahead runs within a
        // stepClock(1000), and the code it runs already sees the new time.
        g_clock.update(g_clock.micros() + ms * 1000);
        g_dispatcher.poll();
    }
    // Names the session's state in one word for the tables. Online is asked first, as death is a
    // condition of an online game; pending is a part of logging, told apart by a flag on the
    // player. The cast also covers a missing player, which then reads as plain logging.
    static std::string state()
    {
        if (g_game.isOnline())
            return g_game.isDead() ? "dead" : "online";
        if (!g_game.isLogging())
            return "offline";
        const auto* player = dynamic_cast<LocalPlayer*>(g_game.getLocalPlayer().get());
        return player && player->isPending() ? "pending" : "logging";
    }
};

} // namespace

// The login with and without the pending step, and each way out, as the
// parser and the scripts drive them: the state after each step and the
// events and messages in their order.
TEST_F(GameSessionTest, SessionStatesAndTheirEvents)
{
    // One action with the state and the recorded text expected right after it. An empty text means
    // that the action must send and raise nothing.
    struct Step
    {
        const char* action;
        const char* state;
        const char* events;
    };
    struct Case
    {
        const char* name;
        bool pendingFeature;
        std::vector<Step> steps;
    };
    // The cases run one after another on the same game, so each has to end offline for the next to
    // start. An end of stream closes the session without an error event, while any other error
    // here raises onConnectionError first. The text and the number 111 are what Linux gives for a
    // refused connection.
    const Case cases[] = {
        {"login with the pending step",
         true,
         {{"login", "logging", "send login acc world.test:7172 Knight tok key 3"},
          {"processLogin", "logging", "onLogin"},
          {"processPendingGame", "pending", "onPendingGame|send enterGame"},
          {"processEnterGame", "logging", "onEnterGame"},
          {"processGameStart", "online", "send fightModes 1 0 1 0|onGameStart"},
          {"eof", "offline", "onGameEnd"}}},
        {"login without it",
         false,
         {{"login", "logging", "send login acc world.test:7172 Knight tok key 3"},
          {"processLogin", "logging", "onLogin"},
          {"processGameStart", "online", "send fightModes 1 0 1 0|onGameStart"},
          {"processDeath", "dead", "onDeath 1 50"},
          {"connectionRefused", "offline", "onConnectionError Connection refused 111|onGameEnd"}}},
        {"connection error while logging",
         false,
         {{"login", "logging", "send login acc world.test:7172 Knight tok key 3"},
          {"connectionRefused", "offline", "onConnectionError Connection refused 111"}}},
        {"end of stream while logging",
         false,
         {{"login", "logging", "send login acc world.test:7172 Knight tok key 3"}, {"eof", "offline", ""}}},
        {"safe logout waits for the server",
         false,
         {{"login", "logging", "send login acc world.test:7172 Knight tok key 3"},
          {"safeLogout", "logging", ""},
          {"processGameStart", "online", "send fightModes 1 0 1 0|onGameStart"},
          {"safeLogout", "online", "send logout"},
          {"eof", "offline", "onGameEnd"}}},
        {"forced logout",
         false,
         {{"login", "logging", "send login acc world.test:7172 Knight tok key 3"},
          {"forceLogout", "logging", ""},
          {"processGameStart", "online", "send fightModes 1 0 1 0|onGameStart"},
          {"forceLogout", "offline", "send logout|onGameEnd"},
          {"forceLogout", "offline", ""}}},
        {"cancel while logging",
         false,
         {{"login", "logging", "send login acc world.test:7172 Knight tok key 3"},
          {"cancelLogin", "offline", "send logout"},
          {"cancelLogin", "offline", ""}}},
        {"cancel while online",
         false,
         {{"login", "logging", "send login acc world.test:7172 Knight tok key 3"},
          {"processGameStart", "online", "send fightModes 1 0 1 0|onGameStart"},
          {"cancelLogin", "offline", "send logout|onGameEnd"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_game.setFeature(Dvk::GameLoginPending, c.pendingFeature);
        EXPECT_EQ(state(), "offline");
        // Remembers whether any step reached online, since the last one has gone offline again by
        // the time the names and the player are checked.
        bool wentOnline = false;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.action);
            const std::string action = step.action;
            // The names compared here are calls the parser or the connection would make. Whatever
            // is left, such as safeLogout, runs as a script function of g_game, so a new server
            // message needs its own branch while a new script call needs none.
            if (action == "login")
                login();
            else if (action == "processLogin")
                g_game.processLogin();
            else if (action == "processPendingGame")
                g_game.processPendingGame(0x10000001);
            else if (action == "processEnterGame")
                g_game.processEnterGame();
            else if (action == "processGameStart")
                g_game.processGameStart();
            else if (action == "processDeath")
                g_game.processDeath(1, 50);
            else if (action == "eof")
                g_game.processConnectionError(boost::asio::error::eof);
            else if (action == "connectionRefused")
                g_game.processConnectionError(boost::asio::error::connection_refused);
            else
                run("g_game." + action + "()");
            EXPECT_EQ(state(), step.state);
            EXPECT_EQ(events(), step.events);
            wentOnline = wentOnline || g_game.isOnline();
        }
        EXPECT_FALSE(g_game.getProtocolGame());
        // Only a game end empties the names and lets the player go; a login
        // that never started keeps them until the next one resets.
        EXPECT_EQ(g_game.getCharacterName(), wentOnline ? "" : "Knight");
        EXPECT_EQ(static_cast<bool>(g_game.getLocalPlayer()), !wentOnline);
    }
}

TEST_F(GameSessionTest, LoginNamesTheSessionAndItsPlayer)
{
    login();
    EXPECT_EQ(g_game.getCharacterName(), "Knight");
    EXPECT_EQ(g_game.getWorldName(), "Mistral");
    EXPECT_EQ(eval<std::string>("g_game.getLocalPlayer():getName()"), "Knight");
    // GameLoginPending is still off here: the message alone marks the player pending and gives it
    // its id.
    g_game.processPendingGame(77);
    EXPECT_EQ(g_game.getLocalPlayer()->getId(), 77u);
    EXPECT_TRUE(eval<bool>("g_game.getLocalPlayer():isPending()"));
    // Nothing the session logged or raised carries the password.
    events();
    for (const std::string& line : m_logs)
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
}

TEST_F(GameSessionTest, LoginRefusals)
{
    login();
    // Logging, not online: still refused.
    EXPECT_NE(errorOf("g_game.loginWorld('a', 'p', 'w', 'h', 1, 'Other', '', '', 0)")
                  .find("Unable to login into a world while already online or logging."),
              std::string::npos);
    EXPECT_EQ(g_game.getCharacterName(), "Knight");
    g_game.cancelLogin();
    // Drops the first sign-in and its cancelling, so that the empty list at the end shows the
    // second refusal sent nothing.
    events();

    // Version 0 counts as not set. The refusal comes before a protocol is made or a name is
    // changed, so the character is still the one of the cancelled login.
    g_game.setProtocolVersion(0);
    EXPECT_NE(errorOf("g_game.loginWorld('a', 'p', 'w', 'h', 1, 'Other', '', '', 0)")
                  .find("Must set a valid game protocol version before logging."),
              std::string::npos);
    EXPECT_FALSE(g_game.getProtocolGame());
    EXPECT_EQ(g_game.getCharacterName(), "Knight");
    EXPECT_EQ(events(), "");
}

// A handler that throws is logged; the state changes around its event happen all the same.
TEST_F(GameSessionTest, ThrowingHandlersLeaveNoHalfChangedSession)
{
    // These four replace the recording handlers, so their events are missing from the expected
    // text below. onEnterGame keeps its recorder and still shows up between the messages sent.
    run(R"(
        for _, name in ipairs({'onGameStart', 'onGameEnd', 'onPendingGame', 'onConnectionError'}) do
            g_game[name] = function() error('handler broke') end
        end
    )");
    g_game.enableFeature(Dvk::GameLoginPending);
    login();
    g_game.processPendingGame(5);
    EXPECT_EQ(state(), "pending");
    g_game.processEnterGame();
    g_game.processGameStart();
    EXPECT_EQ(state(), "online");
    g_game.processConnectionError(boost::asio::error::connection_reset);
    EXPECT_EQ(state(), "offline");
    EXPECT_FALSE(g_game.getLocalPlayer());
    // Each message that belongs after a broken handler is still there: enterGame goes out although
    // onPendingGame threw just before it.
    EXPECT_EQ(events(),
              "send login acc world.test:7172 Knight tok key 3|send enterGame|onEnterGame|send fightModes 1 0 1 0");
    g_dispatcher.poll();
    // One failure for each of the four broken handlers: pending, game start, connection error and
    // game end. The poll before it brings the log lines over.
    EXPECT_EQ(countLogged("protected lua call failed"), 4);
}

// Messages in an order no sound server sends: the session stays consistent
// and touches nothing that is not there.
TEST_F(GameSessionTest, HostileMessageOrders)
{
    // No session at all.
    g_game.processPendingGame(1);
    g_game.processEnterGame();
    g_game.processGameStart();
    g_game.processDeath(0, 0);
    g_game.processPing();
    g_game.processWalkCancel(Dvk::North);
    g_game.processInventoryChange(1, nullptr);
    g_game.processPingBack();
    g_game.processConnectionError(boost::asio::error::connection_reset);
    run("g_game.safeLogout() g_game.forceLogout() g_game.cancelLogin() g_game.ping()");
    EXPECT_FALSE(g_game.isOnline());
    EXPECT_FALSE(g_game.isLogging());
    EXPECT_TRUE(loggedNow("processGameStart: no local player"));
    EXPECT_TRUE(loggedNow("processWalkCancel: no local player"));
    // Only the events that need no session went out.
    EXPECT_EQ(events(), "onPing|onPingBack -1");
    // Clears whatever the stray messages left behind, so the sign-in below starts from a known
    // state.
    g_game.resetGameStates();

    // Enter game without pending, then a second game start.
    login();
    g_game.processEnterGame();
    g_game.processGameStart();
    // The second start is ignored: the expected text holds one set of fight modes and one
    // onGameStart.
    g_game.processGameStart();
    EXPECT_EQ(events(),
              "send login acc world.test:7172 Knight tok key 3|onEnterGame|send fightModes 1 0 1 0|onGameStart");
    EXPECT_EQ(state(), "online");
    // A pending message after the start does not take the game back.
    g_game.processEnterGame();
    EXPECT_EQ(state(), "online");
    g_game.cancelLogin();
    events();

    // A logout while logging only asks the server.
    login();
    // Nothing is sent at this point and the sign-in goes on: the server's login message still
    // raises onLogin.
    run("g_game.safeLogout()");
    g_game.processLogin();
    EXPECT_EQ(state(), "logging");
    EXPECT_EQ(events(), "send login acc world.test:7172 Knight tok key 3|onLogin");
}

// Every message the session only passes on, with its arguments in order.
TEST_F(GameSessionTest, MessageEventsPassTheirArguments)
{
    // An event, the call that should raise it, and the arguments as show() writes them. The text
    // leaves out the event's name, which the loop puts in front.
    struct Row
    {
        const char* event;
        std::function<void()> process;
        const char* recorded;
    };
    const Position position(100, 200, 7);
    // Serves for every message that carries a list. Two tuples become a table of tables,
    // {1={1=1,2=one},2={1=2,2=two}}.
    const std::vector<std::tuple<int, std::string>> entries{{1, "one"}, {2, "two"}};
    // The rows also leave state in the game, the GM actions and the vip entries, which the checks
    // after the loop read. Rows that use position or entries capture by reference, which holds as
    // both outlive the loop.
    const Row rows[] = {
        {"onUpdateNeeded", [] { g_game.processUpdateNeeded(std::string("sig"), std::string("url")); }, "sig url"},
        {"onLoginError", [] { g_game.processLoginError(std::string("bad")); }, "bad"},
        {"onLoginAdvice", [] { g_game.processLoginAdvice(std::string("advice")); }, "advice"},
        {"onLoginWait", [] { g_game.processLoginWait(std::string("wait"), 30); }, "wait 30"},
        {"onLoginToken", [] { g_game.processLoginToken(true); }, "true"},
        {"onPlayerHelpersUpdate", [] { g_game.processPlayerHelpers(4); }, "4"},
        {"onTextMessage", [] { g_game.processTextMessage(17, std::string("hello"), 9); }, "17 hello 9"},
        {"onAutoLootMessage", [&] { g_game.processAutoLootMessage(entries); }, "{1={1=1,2=one},2={1=2,2=two}}"},
        {"onTalk", [&] { g_game.processTalk(std::string("Bob"), 20, 1, std::string("hi"), 5, position); },
         "Bob 20 1 hi 5 {x=100,y=200,z=7}"},
        {"onGuildStashHistory", [&] { g_game.processGuildStashHistory(entries); }, "{1={1=1,2=one},2={1=2,2=two}}"},
        {"onChannelList", [&] { g_game.processChannelList(entries); }, "{1={1=1,2=one},2={1=2,2=two}}"},
        {"onOpenChannel", [] { g_game.processOpenChannel(3, std::string("Trade")); }, "3 Trade"},
        {"onOpenPrivateChannel", [] { g_game.processOpenPrivateChannel(std::string("Ann")); }, "Ann"},
        {"onOpenOwnPrivateChannel", [] { g_game.processOpenOwnPrivateChannel(9, std::string("Own")); }, "9 Own"},
        {"onCloseChannel", [] { g_game.processCloseChannel(3); }, "3"},
        {"onRuleViolationChannel", [] { g_game.processRuleViolationChannel(4); }, "4"},
        {"onRuleViolationRemove", [] { g_game.processRuleViolationRemove(std::string("Ann")); }, "Ann"},
        {"onRuleViolationCancel", [] { g_game.processRuleViolationCancel(std::string("Ann")); }, "Ann"},
        {"onRuleViolationLock", [] { g_game.processRuleViolationLock(); }, ""},
        {"onTutorialHint", [] { g_game.processTutorialHint(12); }, "12"},
        {"onAddAutomapFlag", [&] { g_game.processAddAutomapFlag(position, 2, std::string("camp")); },
         "{x=100,y=200,z=7} 2 camp"},
        {"onRemoveAutomapFlag", [&] { g_game.processRemoveAutomapFlag(position, 2, std::string("camp")); },
         "{x=100,y=200,z=7} 2 camp"},
        {"onOpenNpcTrade", [&] { g_game.processOpenNpcTrade(entries, 6); }, "{1={1=1,2=one},2={1=2,2=two}} 6"},
        {"onPlayerGoods", [&] { g_game.processPlayerGoods(1000, entries, 7); }, "1000 {1={1=1,2=one},2={1=2,2=two}} 7"},
        {"onCloseNpcTrade", [] { g_game.processCloseNpcTrade(); }, ""},
        {"onOwnTrade", [&] { g_game.processOwnTrade(std::string("Me"), entries); }, "Me {1={1=1,2=one},2={1=2,2=two}}"},
        {"onCounterTrade", [&] { g_game.processCounterTrade(std::string("You"), entries); },
         "You {1={1=1,2=one},2={1=2,2=two}}"},
        {"onCloseTrade", [] { g_game.processCloseTrade(); }, ""},
        {"onEditText", [] { g_game.processEditText(1, 2, 3, std::string("t"), std::string("w"), std::string("d")); },
         "1 2 3 t w d"},
        {"onEditList", [] { g_game.processEditList(1, 2, std::string("l")); }, "1 2 l"},
        {"onMirraLogOpen", [] { g_game.processMirraLogOpen(); }, ""},
        {"onMirraLog", [&] { g_game.processMirraLog(entries); }, "{1={1=1,2=one},2={1=2,2=two}}"},
        {"onModalDialog", [] { g_game.processModalDialog(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11); },
         "1 2 3 4 5 6 7 8 9 10 11"},
        {"onDailyTasksWindow",
         [] { g_game.processDailyTasksWindow(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16); },
         "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16"},
        {"onQuilloWindow", [] { g_game.processQuilloWindow(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11); },
         "1 2 3 4 5 6 7 8 9 10 11"},
        {"onCloseNpcSellWindow", [] { g_game.processCloseNpcSellWindow(); }, ""},
        {"onNpcSellWindow", [] { g_game.processNpcSellWindow(1, 2, 3); }, "1 2 3"},
        {"onRemoveNpcDialog", [] { g_game.processRemoveNpcDialog(); }, ""},
        {"onNpcDialog", [] { g_game.processNpcDialog(1, 2, 3, 4, 5, 6, 7, 8); }, "1 2 3 4 5 6 7 8"},
        {"onGMActions",
         [] {
             g_game.processGMActions({1, 0, 3});
         },
         "{1=1,2=0,3=3}"},
        {"onAddVip", [] { g_game.processVipAdd(42, "Ann", 1, "friend", 3, true); }, "42 Ann 1 friend 3 true"},
        {"onVipStateChange", [] { g_game.processVipStateChange(43, 2); }, "43 2"},
    };
    // The fixture already listens to some events of the table, such as onGMActions and onAddVip;
    // without this their first, unheard call would be recorded and fail.
    for (const char* event : kSessionEvents)
        run(std::string("g_game.") + event + " = nil");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.event);
        // Unheard, an event costs nothing and raises nothing.
        row.process();
        EXPECT_EQ(events(), "");
        listen(row.event);
        // The second run of the same message, now heard. What a row stores must therefore be
        // replaced and not added to, which the counts after the loop rely on.
        row.process();
        const std::string recorded = row.recorded;
        // An event without arguments records its bare name, so the blank is added only where
        // arguments follow.
        EXPECT_EQ(events(), std::string(row.event) + (recorded.empty() ? "" : " " + recorded));
        run(std::string("g_game.") + row.event + " = nil");
    }
    // Both runs of the row delivered the same three values and the list still has three: a new
    // message replaces the old one.
    EXPECT_EQ(g_game.getGMActions(), (std::vector<uint8>{1, 0, 3}));
    // The state change of an unknown id leaves an entry of its own.
    ASSERT_EQ(g_game.getVips().size(), 2u);
    EXPECT_EQ(g_game.getVips().at(42).name, "Ann");
    // Entry 43 was never added; the state change made it, with a status and an empty name.
    EXPECT_EQ(g_game.getVips().at(43).status, 2u);
    EXPECT_EQ(g_game.getVips().at(43).name, "");
}

TEST_F(GameSessionTest, PlayerModesRaiseInOrderAndSendNothing)
{
    login();
    events();
    g_game.processPlayerModes(3, 1, false, 2);
    // Modes that come from the server are stored and raised but not sent back. The PvP mode is
    // raised as well although GamePVPMode is off.
    EXPECT_EQ(events(), "onFightModeChange 3|onChaseModeChange 1|onSafeFightChange false|onPVPModeChange 2");
    EXPECT_EQ(g_game.getFightMode(), 3);
    EXPECT_FALSE(g_game.isSafeFight());
    // A game start sends what is stored.
    g_game.processGameStart();
    EXPECT_EQ(events(), "send fightModes 3 1 0 2|onGameStart");
}

TEST_F(GameSessionTest, OutfitWindowMakesItsCreatures)
{
    Outfit outfit;
    outfit.setId(128);
    outfit.setMount(368);
    const std::vector<std::tuple<int, std::string, int>> outfits{{128, "Citizen", 3}};
    const std::vector<std::tuple<int, std::string>> mounts{{368, "Horse"}};
    // The recorder would write the creatures as 'object', so this handler reads their outfits. A
    // mount that is nil reads as none.
    run(R"(
        g_game.onOpenOutfitWindow = function(creature, outfits, mount, mounts)
            local mountType = mount and mount:getOutfit().type or 'none'
            table.insert(events, creature:getOutfit().type .. ' ' .. creature:getDirection() .. ' ' ..
                         tostring(mountType) .. ' ' .. outfits[1][2] .. ' ' .. mounts[1][2])
        end
    )");
    // Needs no session: the creatures are made from the outfit given. With GamePlayerMounts off no
    // mount creature is passed, even though the outfit names mount 368.
    g_game.processOpenOutfitWindow(outfit, outfits, mounts);
    EXPECT_EQ(events(), "128 2 none Citizen Horse");
    g_game.enableFeature(Dvk::GamePlayerMounts);
    g_game.processOpenOutfitWindow(outfit, outfits, mounts);
    EXPECT_EQ(events(), "128 2 368 Citizen Horse");
}

// With the feature on, the first letter of the name and each letter after a blank become capitals.
// A hyphen starts no new word, double blanks stay, and a digit is left as it is. The \xe9 row is
// one byte per character, as in Latin-1, where \xc9 is its capital.
TEST_F(GameSessionTest, FormatCreatureName)
{
    const struct
    {
        bool feature;
        std::string name;
        std::string formatted;
    } cases[] = {
        {false, "sir knight", "sir knight"},
        {true, "sir knight", "Sir Knight"},
        {true, "a  b", "A  B"},
        {true, "jean-luc", "Jean-luc"},
        {true, "", ""},
        {true, "\xe9lan", "\xc9lan"},
        {true, "9 lives", "9 Lives"},
    };
    for (const auto& c : cases) {
        g_game.setFeature(Dvk::GameFormatCreatureName, c.feature);
        EXPECT_EQ(g_game.formatCreatureName(c.name), c.formatted) << c.name;
    }
}

// The game end closes the containers before the reset empties the map.
TEST_F(GameSessionTest, GameEndClosesContainersAndKeepsTheCutScene)
{
    login();
    g_game.processGameStart();
    const ContainerPtr second(new Container(2));
    const ContainerPtr first(new Container(1));
    // Set in the order 2, 1 so the expected closing order, 1 before 2, shows that it follows the
    // ids. The empty slot 5 must be passed over at the game end.
    g_game.setContainer(2, second);
    g_game.setContainer(1, first);
    g_game.setContainer(5, nullptr);
    // The containers go through Lua globals just long enough for the script to attach onClose. The
    // handlers stay with the objects after the globals are cleared.
    g_lua.pushObject(first);
    g_lua.setGlobal("first");
    g_lua.pushObject(second);
    g_lua.setGlobal("second");
    run(R"(
        first.onClose = function() table.insert(events, 'close 1') end
        second.onClose = function() table.insert(events, 'close 2') end
        first, second = nil, nil
    )");
    g_game.setInCutScene(true);
    events();
    g_game.processGameEnd();
    EXPECT_EQ(events(), "onGameEnd|close 1|close 2");
    EXPECT_FALSE(g_game.getContainer(1));
    EXPECT_TRUE(g_game.isInCutScene());
    EXPECT_EQ(g_game.getCharacterName(), "");
    // The game end leaves this flag as it was, so the test has to clear it or later tests would
    // start in a cut scene.
    g_game.setInCutScene(false);
}

// Pings pair with their answers on the loop's clock, over a real connection.
TEST_F(GameSessionTest, PingPairing)
{
    LocalPeer peer;
    // Has to be set before login(), which connects at once.
    TestProtocolGame::s_port = peer.port();
    g_game.enableFeature(Dvk::GameClientPing);
    login();
    ASSERT_TRUE(pollUntil([] { return g_game.getProtocolGame()->isConnected(); }));
    g_game.processGameStart();
    events();
    EXPECT_EQ(g_game.getPing(), -1);

    // Counting from the game start: the first ping goes out at 1000 ms. The one the script asks
    // for is held back, and the step to 2000 sends none either, because the first is still
    // unanswered.
    stepClock(1000);
    EXPECT_EQ(events(), "send ping");
    // Unanswered: no second ping.
    run("g_game.ping()");
    stepClock(1000);
    EXPECT_EQ(events(), "");

    g_game.processPingBack();
    EXPECT_EQ(events(), "onPingBack 1000");
    stepClock(40);
    // getPing goes by the time since the last ping went out and keeps growing after its answer:
    // sent at 1000, read at 2040, it gives 1040. The next ping follows one second after the
    // answer, at 3000.
    EXPECT_EQ(g_game.getPing(), 1040);
    stepClock(960);
    EXPECT_EQ(events(), "send ping");
    stepClock(40);
    g_game.processPingBack();
    EXPECT_EQ(events(), "onPingBack 40");
    EXPECT_EQ(g_game.getPing(), 40);
    stepClock(700);
    // Sent at 3000 and read at 3740. The answer that came at 3040 stays at 40, which is the value
    // the stray answer below reports again.
    EXPECT_EQ(g_game.getPing(), 740);

    // An answer with no ping out is logged, keeps the old value, and pinging goes on.
    g_game.processPingBack();
    EXPECT_EQ(events(), "onPingBack 40");
    EXPECT_TRUE(loggedNow("got an invalid ping from server"));
    // The two answers scheduled two pings: only the last stands.
    stepClock(1000);
    EXPECT_EQ(events(), "send ping");
    stepClock(1000);
    EXPECT_EQ(events(), "");

    // The ping from the server is answered.
    g_game.processPing();
    EXPECT_EQ(events(), "onPing|send pingBack");
}

TEST_F(GameSessionTest, PingsGoOutOnlyWhenTheyCan)
{
    LocalPeer peer;
    TestProtocolGame::s_port = peer.port();
    login();
    ASSERT_TRUE(pollUntil([] { return g_game.getProtocolGame()->isConnected(); }));
    g_game.processGameStart();
    events();
    // Neither ping feature: nothing is sent, not even when a script asks.
    run("g_game.ping()");
    stepClock(3000);
    EXPECT_EQ(events(), "");

    // The extended ping refused (extended opcodes off): nothing waits for an answer.
    g_game.enableFeature(Dvk::GameExtendedClientPing);
    // A refused ping must not count as one on its way. If it did, the second call would be held
    // back as unanswered and nothing more would be sent.
    TestProtocolGame::s_pingGoesOut = false;
    run("g_game.ping()");
    EXPECT_EQ(events(), "ping refused");
    TestProtocolGame::s_pingGoesOut = true;
    run("g_game.ping()");
    EXPECT_EQ(events(), "send ping");
}

TEST_F(GameSessionTest, ExtendedPingNeedsExtendedOpcodes)
{
    g_game.enableFeature(Dvk::GameExtendedClientPing);
    // The real class and not the recording one, so that its own sendPing runs. A new protocol has
    // extended opcodes off, so it refuses and logs before it needs a connection.
    const ProtocolGamePtr protocol(new ProtocolGame);
    EXPECT_FALSE(protocol->sendPing());
    EXPECT_TRUE(loggedNow("Unable to send extended opcode 2, extended opcodes are not enabled"));
}

// The connection check reports a silence once, and its end once.
TEST_F(GameSessionTest, ConnectionCheck)
{
    // In milliseconds, and shorter than the 250 ms sleeps below, so that each sleep is sure to
    // count as silence.
    Game::setConnectionSilenceLimit(200);
    // Without a session there is no connection to be fine.
    EXPECT_FALSE(g_game.isConnectionOk());
    LocalPeer peer;
    TestProtocolGame::s_port = peer.port();
    login();
    // Not connected yet: counted as fine.
    EXPECT_TRUE(g_game.isConnectionOk());
    // Waits for the peer's side too, since the test writes to the peer's socket later.
    ASSERT_TRUE(pollUntil([&] { return g_game.getProtocolGame()->isConnected() && peer.accepted(); }));
    g_game.processGameStart();
    events();
    // Runs the periodic check. Silence is measured in real time: this moves the game clock by far
    // more than 200 ms and still reports nothing, while the sleep below leaves the clock alone and
    // makes the connection fail.
    stepClock(1000);
    EXPECT_EQ(events(), "");

    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_FALSE(g_game.isConnectionOk());
    stepClock(1000);
    EXPECT_EQ(events(), "onConnectionFailing true");
    stepClock(1000);
    EXPECT_EQ(events(), "");

    // A frame of one byte.
    const char frame[] = {1, 0, 0x42};
    // The first two bytes are the length, low byte first, and 0x42 is the body. The content does
    // not matter, only that something arrives.
    boost::asio::write(peer.socket(), boost::asio::buffer(frame, sizeof frame));
    const ticks_t before = g_game.getProtocolGame()->getConnection()->getActivityTime();
    ASSERT_TRUE(pollUntil([&] { return g_game.getProtocolGame()->getConnection()->getActivityTime() != before; }));
    EXPECT_TRUE(g_game.isConnectionOk());
    stepClock(1000);
    EXPECT_EQ(events(), "onConnectionFailing false");

    // Silent again, then the game ends: the end withdraws the report.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    stepClock(1000);
    EXPECT_EQ(events(), "onConnectionFailing true");
    g_game.forceLogout();
    // The withdrawal comes after onGameEnd. Scripts that show a warning for the silence get their
    // false even though the connection never recovered.
    EXPECT_EQ(events(), "send logout|onGameEnd|onConnectionFailing false");
    // The check ends with the game, so a later step reports nothing.
    stepClock(3000);
    EXPECT_EQ(events(), "");
}

TEST_F(GameSessionTest, InventoryAndWalkCancelReachThePlayer)
{
    g_things.init();
    login();
    const ItemPtr item = Item::create(100);
    // The session is only logging here; a player is enough for inventory changes, the game need
    // not be online.
    g_game.processInventoryChange(3, item);
    const auto* player = dynamic_cast<LocalPlayer*>(g_game.getLocalPlayer().get());
    ASSERT_TRUE(player);
    EXPECT_EQ(player->getInventoryItem(3), item);
    // An item worn by the player has x 0xFFFF and the slot as y, here slot 3. The session sets
    // this position when it hands the item over.
    EXPECT_EQ(item->getPosition(), Position(0xFFFF, 3, 0));
    // A null item empties the slot.
    g_game.processInventoryChange(3, nullptr);
    EXPECT_FALSE(player->getInventoryItem(3));
    // The cancel carries the direction the server wants: the player turns west and its walk
    // animation is back at phase 0.
    g_game.processWalkCancel(Dvk::West);
    EXPECT_EQ(player->getDirection(), Dvk::West);
    EXPECT_EQ(player->getWalkAnimationPhase(), 0);
    g_game.cancelLogin();
    g_things.terminate();
}
