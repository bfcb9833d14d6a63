/*
 * Checks the version rules of the global g_game: which client and protocol versions it accepts,
 * which features a version switches on, what scripts are told, and how the message modes are
 * numbered. A client version that differs from the current one rebuilds the whole feature set, so
 * changes made by hand last only until the next such call. Client and protocol version are held
 * apart, and a refused value leaves both the versions and the features as they were. The protocol
 * version also builds the message mode map that the translate functions read. Since g_game is one
 * object for the process, the order of the calls matters inside each test.
 */
#include "clienttesting.h"

#include <client/game.h>
#include <client/messagemode.h>
#include <support/thrown.h>

#include <stdexcept>

namespace {

// Catches std::out_of_range alone, so an exception of another type leaves the helper and fails the
// test instead of passing as text.
std::string outOfRangeOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::out_of_range& e) {
        return e.what();
    }
    return "no error";
}

int featureCount()
{
    int on = 0;
    // Counts the 101 feature numbers from 0 to 100. Going one further would throw, as 101 is
    // already outside the set.
    for (int f = 0; f <= 100; ++f)
        on += g_game.getFeature(f);
    return on;
}

} // namespace

using GameVersionsTest = ClientTest;

TEST_F(GameVersionsTest, EveryClientVersionInstallsTheSameFiftyDefaults)
{
    const std::vector<int> on = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 17, 18,
                                 20, 21, 22, 23, 24, 29, 35, 36, 40, 41, 42, 43, 44, 45, 46, 47, 48,
                                 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 61, 62, 63, 64, 71};
    // Fifty numbers here, a total of fifty below and each of these on together prove the exact
    // set: no other feature can be on.
    ASSERT_EQ(on.size(), 50u);
    EXPECT_EQ(featureCount(), 0);
    for (int version : {1090, 740, 0, 860}) {
        g_game.setClientVersion(version);
        EXPECT_EQ(g_game.getClientVersion(), version);
        EXPECT_EQ(featureCount(), 50) << version;
        for (int f : on)
            EXPECT_TRUE(g_game.getFeature(f)) << f;
        // Dirties the set on purpose: 25 is not a default and 1 is. The next version in the loop
        // must drop 25 and bring 1 back, or its count and its list fail.
        g_game.enableFeature(25);
        g_game.disableFeature(1);
    }
    // The current version again changes nothing, not even the features.
    g_game.setClientVersion(860);
    EXPECT_TRUE(g_game.getFeature(25));
    EXPECT_FALSE(g_game.getFeature(1));
    // One version further is a real change, so the defaults are installed anew and both changes by
    // hand are lost.
    g_game.setClientVersion(861);
    EXPECT_FALSE(g_game.getFeature(25));
    EXPECT_TRUE(g_game.getFeature(1));
}

TEST_F(GameVersionsTest, VersionsOutsideTheRangeAreRefusedAndChangeNothing)
{
    g_game.setClientVersion(800);
    g_game.setProtocolVersion(810);
    // Has to follow setClientVersion, which resets the features. 90 is no default, so it would
    // vanish if a refused version still rebuilt the set.
    g_game.enableFeature(90);
    const struct
    {
        std::function<void()> call;
        const char* error;
    } cases[] = {
        {[] { g_game.setClientVersion(739); }, "Client version 739 not supported"},
        {[] { g_game.setClientVersion(1091); }, "Client version 1091 not supported"},
        {[] { g_game.setProtocolVersion(-1); }, "Protocol version -1 not supported"},
        {[] { g_game.setProtocolVersion(1); }, "Protocol version 1 not supported"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(thrownMessage(c.call), c.error);
    EXPECT_EQ(g_game.getClientVersion(), 800);
    EXPECT_EQ(g_game.getProtocolVersion(), 810);
    EXPECT_TRUE(g_game.getFeature(90));
    // 0 is accepted although it lies below 740; the numbers between, such as 1, are refused.
    for (int version : {0, 740, 1090}) {
        EXPECT_EQ(thrownMessage([&] { g_game.setProtocolVersion(version); }), "no error");
        EXPECT_EQ(g_game.getProtocolVersion(), version);
    }
}

TEST_F(GameVersionsTest, FeatureNumbersOutsideZeroToHundredThrow)
{
    EXPECT_FALSE(g_game.getFeature(100));
    g_game.setFeature(100, true);
    EXPECT_TRUE(g_game.getFeature(100));
    g_game.setFeature(0, true);
    EXPECT_TRUE(g_game.getFeature(0));
    for (int f : {101, -1, 1000}) {
        EXPECT_EQ(outOfRangeOf([f] { g_game.getFeature(f); }), "invalid bitset<N> position") << f;
        EXPECT_EQ(outOfRangeOf([f] { g_game.enableFeature(f); }), "invalid bitset<N> position");
        EXPECT_EQ(outOfRangeOf([f] { g_game.disableFeature(f); }), "invalid bitset<N> position");
        EXPECT_EQ(outOfRangeOf([f] { g_game.setFeature(f, true); }), "invalid bitset<N> position");
    }
    // A script sees the text as a Lua error.
    runLua("ok, err = pcall(g_game.getFeature, 101)");
    EXPECT_EQ(evalLua("tostring(ok) .. ' ' .. tostring(err:find('invalid bitset<N> position', 1, true) ~= nil)"),
              "false true");
}

TEST_F(GameVersionsTest, ScriptsHearVersionChangesOnce)
{
    runLua(R"(
        heard = {}
        g_game.onProtocolVersionChange = function(v) table.insert(heard, 'protocol ' .. v) end
        g_game.onClientVersionChange = function(v) table.insert(heard, 'client ' .. v) end
        g_game.setProtocolVersion(1090)
        g_game.setProtocolVersion(1090)
        g_game.setClientVersion(1090)
        g_game.setClientVersion(1090)
        pcall(g_game.setClientVersion, 5)
        g_game.setProtocolVersion(0)
    )");
    // Six setter calls give three entries: the two repeats and the refused 5 are silent, while the
    // change to 0 is reported like any other.
    EXPECT_EQ(evalLua("table.concat(heard, ', ')"), "protocol 1090, client 1090, protocol 0");
    EXPECT_EQ(evalLua("tostring(g_game.getProtocolVersion()) .. ' ' .. g_game.getClientVersion()"), "0 1090");
}

TEST_F(GameVersionsTest, OsSignatureAndLanguageAreKept)
{
    EXPECT_EQ(g_game.getOs(), 10); // the build's system is "windows"
    // 0 is a system number of its own and does not mean "unset"; it takes -1 to return to the
    // build's system.
    g_game.setCustomOs(0);
    EXPECT_EQ(g_game.getOs(), 0);
    g_game.setCustomOs(-1);
    EXPECT_EQ(g_game.getOs(), 10);
    runLua("g_game.setCustomOs(3) g_game.setClientSignature('sig') g_game.setLanguage(4)");
    EXPECT_EQ(evalLua("g_game.getOs() .. g_game.getClientSignature() .. g_game.getLanguage()"), "3sig4");
    // g_game outlives this test, so the values set from Lua are replaced before another test runs
    // in the same process.
    g_game.setCustomOs(-1);
    g_game.setLanguage(1);
    g_game.setClientSignature("");
}

TEST_F(GameVersionsTest, TheMessageModeMapIsBuiltByTheProtocolVersion)
{
    // Empty before any protocol version was accepted (in a process of its own).
    if (messageModeMap().empty()) {
        EXPECT_EQ(translateMessageModeToServer(1), 255);
        EXPECT_FALSE(translateMessageModeFromServer(1));
    }
    g_game.setProtocolVersion(860);
    // 53 is the sum of the ranges below: 11 modes from 0 to 10, 31 from 11 to 41, six single pairs
    // and five from 99 to 103.
    EXPECT_EQ(messageModeMap().size(), 53u);

    std::map<int, int> expected;
    for (int m = 0; m <= 10; ++m)
        expected[m] = m;
    for (int m = 11; m <= 41; ++m)
        expected[m] = m + 1;
    for (auto [m, b] : {std::pair{52, 43}, {53, 53}, {54, 44}, {55, 55}, {60, 60}, {61, 61}})
        expected[m] = b;
    for (int m = 99; m <= 103; ++m)
        expected[m] = m;
    // The way to the server is narrower than the map: modes above 50 give 255 even when they have
    // an entry, as do modes without one.
    for (int mode = 0; mode < 256; ++mode) {
        const auto it = expected.find(mode);
        const int out = it == expected.end() || mode > 50 ? 255 : it->second;
        EXPECT_EQ(translateMessageModeToServer(mode), out) << mode;
    }
    for (const auto& [mode, byte] : expected) {
        const auto back = translateMessageModeFromServer(byte);
        ASSERT_TRUE(back) << byte;
        EXPECT_EQ(*back, mode);
    }
    // 11 is the gap left by the shift, since mode 10 is byte 10 and mode 11 is byte 12. 45 follows
    // the last pair of the 40s, and 104 follows the last range.
    for (int byte : {11, 45, 104, 255})
        EXPECT_FALSE(translateMessageModeFromServer(byte)) << byte;
    EXPECT_EQ(translateMessageModeToServer(52), 255);
    // Mode 52 works in one direction only: byte 43 is read as 52, but 52 is sent as 255.
    EXPECT_EQ(*translateMessageModeFromServer(43), 52);
}
