/*
 * Drives the client's login protocol against a separate peer process that deciphers the request
 * and prints what it read. The fixture puts small data files, a key and a build machine into the
 * global managers. Its login() starts the peer, runs a Lua script that logs in and reads two
 * replies, and folds the peer's printed lines and the script's tables into one Exchange. The tests
 * change features, version or key first, then call login() and compare the Exchange. That state is
 * global, so the fixture sets it up again before each test.
 */
#include "clienttesting.h"
#include "support/capture.h"
#include "support/hex.h"
#include "support/net/nettesting.h"

#include <client/game.h>
#include <client/spritemanager.h>
#include <client/thingtypemanager.h>
#include <framework/core/buildsettings.h>
#include <framework/core/resourcemanager.h>
#include <framework/graphics/graphics.h>
#include <framework/util/crypt.h>

#include <nlohmann/json.hpp>

#include <boost/format.hpp>

#include <sstream>

using nlohmann::json;

namespace {

// The login server's key; the peer deciphers with d.
const char* const RsaN =
    "16196201058911939865749984581546591751848415664915863034783233392088535078223767738508579247540134310118569758"
    "81240481533193354591568576243387396578933685981718396972280734794841539843845769643527989373168593022478728131"
    "29623586162172266678823964205965005027768310797154908504788033495590977883838413384786913";
const char* const RsaD =
    "87961210352907926154941361553166583795953531403840626363281753227124712611077492884437166967925904527221302993"
    "02835414988624909589651698159953553936552890136530386817670033375572153746145275477831218369561778341122114801"
    "6199167149420078971334475286845793489859386385049195284425454082195069139836792519485633";
// Bytes in one RSA block. The expected padding is what the fields leave of it, and a request whose
// fields need more is refused.
constexpr int RsaSize = 128;

// login() asks the game which of these are on and tells the peer, which needs them to know what
// fields to expect. A feature that a case switches has to be in this list.
const int LoginFeatures[] = {1, 2, 60, 62, 63, 64, 65, 67, 69};

using appearance::str;
using appearance::u16;
using appearance::u32;
using appearance::u8;

// Takes the token from the client's own builder, so the tests check where it lands in a request,
// not how it is made. It has 48 bytes, 96 hex digits.
std::string tokenHex()
{
    const auto token = buildLoginClientToken();
    return hexOf(std::string(token.begin(), token.end()));
}

// What the peer printed: the request's fields, or the line it ended with, and
// the client's frames after the request.
struct Exchange
{
    // Stays null unless the peer prints a request, so tests check is_object() before they rely on
    // its fields.
    json request;
    std::string refusal;
    std::vector<std::string> frames;
    std::vector<std::string> replies;
    std::vector<std::string> errors;
};

} // namespace

class ProtocolLoginTest : public ClientFilesTest
{
protected:
    void SetUp() override
    {
        ClientFilesTest::SetUp();
        g_crypt.rsaSetPublicKey(RsaN, "65537");
        g_game.setProtocolVersion(1090);
        g_game.setClientVersion(1090);
        g_resources.clearMachines();
        stdoutOf([] { g_resources.addBuildMachines(); });
        // The signatures of loaded files, not the zeros of none, written as
        // the default features read them.
        const appearance::Layout layout{1090, true, true, true, true};
        writeEnciphered("/items.kdpx", appearance::datFile(appearance::Dat{}, layout));
        writeEnciphered("/sprites.kspx", appearance::sprFile(appearance::Spr{}, layout));
        ASSERT_TRUE(g_things.loadDat("/items"));
        ASSERT_TRUE(g_sprites.loadSpr("/sprites"));
    }
    void TearDown() override
    {
        // Collected first, so that protocols the scripts have let go of are gone before the
        // network is drained. The base class takes down the rest after that.
        g_lua.collectGarbage();
        drainNetwork();
        ClientFilesTest::TearDown();
        Connection::clearOutputPool();
        // Undoes the setCustomOs(10) of DefaultRequestBytes, since the game object outlives the
        // test.
        g_game.setCustomOs(-1);
    }

    // Logs in at a peer that speaks the session's features and replies "one"
    // and "two". The script reads on after the first reply; after the second
    // it sends "after" (or runs afterSecond), then cancels.
    Exchange login(const std::string& account, const std::string& password, const std::string& token = "",
                   bool stayLoggedIn = false, const std::string& afterSecond = "")
    {
        std::string features;
        for (int feature : LoginFeatures)
            if (g_game.getFeature(feature))
                features += std::to_string(feature) + ",";
        PeerProcess peer(
            gamePeer("--features " + features + " --rsa " + RsaN + "," + RsaD + " --reply one --reply two login"));
        // The tables and done are reset on each call, so one test can log in more than once.
        // protocol is a global so that code after the login can still reach it. Either the second
        // reply or an error sets done, whichever ends the exchange.
        runLua(R"(
            replies, errors, done = {}, {}, false
            protocol = ProtocolLogin.create()
            protocol.onConnect = function() raisedConnect = true end
            if extendedData then protocol.getLoginExtendedData = function() return extendedData end end
            protocol.onRecv = function(self, message)
                local text = ''
                while not message:eof() do text = text .. string.char(message:getU8()) end
                table.insert(replies, text)
                if #replies == 1 then self:recv() return end
                )" +
               (afterSecond.empty() ? "local out = OutputMessage.create() out:addString('after') self:send(out)"
                                    : afterSecond) +
               R"(
                self:cancelLogin()
                done = true
            end
            protocol.onError = function(self, message, code)
                table.insert(errors, message)
                done = true
            end)");
        // Passed as Lua globals, not pasted into the script text, so quotes or backslashes in them
        // need no escaping.
        g_lua.pushString(account);
        g_lua.setGlobal("account");
        g_lua.pushString(password);
        g_lua.setGlobal("password");
        g_lua.pushString(token);
        g_lua.setGlobal("token");
        runLua((boost::format("protocol:login('127.0.0.1', %d, account, password, token, %s)") % peer.port() %
                (stayLoggedIn ? "true" : "false"))
                   .str());
        EXPECT_TRUE(pollNetworkUntil([&] { return evalLua("tostring(done)") == "true"; }));
        // The login handles the connection itself: had the script's onConnect run, raisedConnect
        // would be true.
        EXPECT_EQ(evalLua("tostring(raisedConnect)"), "nil");

        Exchange exchange;
        for (int i = 1; evalLua("tostring(replies[" + std::to_string(i) + "])") != "nil"; ++i)
            exchange.replies.push_back(evalLua("replies[" + std::to_string(i) + "]"));
        for (int i = 1; evalLua("tostring(errors[" + std::to_string(i) + "])") != "nil"; ++i)
            exchange.errors.push_back(evalLua("errors[" + std::to_string(i) + "]"));
        // After an error the script has not cancelled, so it is done here for both endings, before
        // finish() gathers the peer's output.
        runLua("protocol:cancelLogin()");
        std::istringstream lines(peer.finish());
        for (std::string line; std::getline(lines, line);) {
            // The prefixes "request " and "frame " are 8 and 6 characters long. Any other line
            // except "closed" is kept as the refusal, and a later one replaces an earlier one.
            if (line.starts_with("request "))
                exchange.request = json::parse(line.substr(8));
            else if (line.starts_with("frame "))
                exchange.frames.push_back(line.substr(6));
            else if (line != "closed")
                exchange.refusal = line;
        }
        // No log line may show the password. An empty one is skipped because find("") succeeds on
        // every line.
        for (const std::string& logLine : logLines())
            EXPECT_TRUE(password.empty() || logLine.find(password) == std::string::npos) << logLine;
        return exchange;
    }

    // The request was sent and answered both ways.
    static void expectAnswered(const Exchange& exchange)
    {
        EXPECT_EQ(exchange.refusal, "");
        EXPECT_EQ(exchange.replies, (std::vector<std::string>{"one", "two"}));
        EXPECT_TRUE(exchange.errors.empty());
    }
};

// The default features: checksum, the zero byte, the client version and the
// enciphered block with its key, which enciphers both directions afterwards.
TEST_F(ProtocolLoginTest, DefaultRequestBytes)
{
    g_game.setCustomOs(10);
    runLua("extendedData = 'ext'");
    const Exchange exchange = login("knight", "sesame");
    expectAnswered(exchange);
    ASSERT_TRUE(exchange.request.is_object()) << exchange.refusal;

    // The client draws new key words for each request, so they are taken from this one and the
    // expected bytes are built around them.
    const json& key = exchange.request["xteaKey"];
    const std::string header = u8(1) + u16(10) + u16(1090) + u32(1090) + u32(appearance::Dat{}.signature) +
                               u32(appearance::Spr{}.signature) + u32(KESTRUNE_LOGIN_CLIENT_ID) + u8(0);
    // With a zero in front, the block read as a number stays below a modulus that fills 128 bytes.
    std::string block = u8(0);
    for (const json& word : key)
        block += u32(word.get<uint32>());
    block += str("knight") + str("sesame");
    std::string tail = str("ext");
    // The token and the extended data follow the password, and zeros fill the block up to 128
    // bytes. 48 is the token's size, and the factor 2 turns bytes into hex digits.
    const std::string plain = hexOf(header + block) + tokenHex() + hexOf(tail) +
                              std::string(2 * (RsaSize - block.size() - 48 - tail.size()), '0');
    EXPECT_EQ(exchange.request["plain"], plain);

    // The key is the one the client enciphers with from then on.
    const std::string clientKey = evalLua("table.concat(protocol:getXteaKey(), ',')");
    EXPECT_EQ(clientKey, (boost::format("%d,%d,%d,%d") % key[0].get<uint32>() % key[1].get<uint32>() %
                          key[2].get<uint32>() % key[3].get<uint32>())
                             .str());
    EXPECT_EQ(exchange.frames, (std::vector<std::string>{hexOf(str("after"))}));
}

TEST_F(ProtocolLoginTest, FieldsFollowTheFeatures)
{
    struct Case
    {
        std::string name;
        int clientVersion;
        std::vector<std::pair<int, bool>> features;
        std::string account;
        std::string token;
        bool stayLoggedIn;
        json expected;
    };
    const std::string vendor = g_graphics.getVendor(), renderer = g_graphics.getRenderer();
    const Case cases[] = {
        {"numeric account", 1090, {{2, false}}, "4294967295", "", false, {{"account", 4294967295u}}},
        {"content revision",
         1090,
         {{65, true}},
         "knight",
         "",
         false,
         {{"contentRevision", static_cast<uint16>(appearance::Dat{}.signature)},
          {"revisionZero", 0},
          {"account", "knight"}}},
        {"graphics below 1072",
         1071,
         {{60, true}},
         "knight",
         "",
         false,
         {{"graphicsOnes", {1, 1}}, {"vendorRenderer", renderer}, {"glVersion", g_graphics.getVersion()}}},
        {"graphics from 1072",
         1072,
         {{60, true}},
         "knight",
         "",
         false,
         {{"vendorRenderer", vendor + " " + renderer}, {"glVersion", g_graphics.getVersion()}}},
        {"authenticator",
         1090,
         {{67, true}},
         "knight",
         "123456",
         true,
         {{"authLead", 0}, {"authenticatorToken", "123456"}, {"clientToken", tokenHex()}}},
        {"authenticator, stay logged in",
         1090,
         {{67, true}, {69, true}},
         "knight",
         "123456",
         true,
         {{"authLead", 0}, {"authenticatorToken", "123456"}, {"stayLoggedIn", 1}}},
        {"authenticator, staying out",
         1090,
         {{67, true}, {69, true}},
         "knight",
         "",
         false,
         {{"authenticatorToken", ""}, {"stayLoggedIn", 0}}},
        // The block goes clear but padded; the second block is still enciphered.
        {"clear block",
         1090,
         {{63, false}, {67, true}},
         "knight",
         "654321",
         false,
         {{"account", "knight"}, {"blockPaddingZero", true}, {"authenticatorToken", "654321"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new version brings the default features back.
        g_game.setClientVersion(0);
        // Passing through 0 makes this a change of version even when two cases in a row use the
        // same one.
        g_game.setClientVersion(c.clientVersion);
        for (const auto& [feature, on] : c.features)
            g_game.setFeature(feature, on);
        // An empty extended-data string adds nothing, not even its length.
        runLua("extendedData = ''");
        const Exchange exchange = login(c.account, "sesame", c.token, c.stayLoggedIn);
        EXPECT_FALSE(exchange.request.contains("extendedData"));
        expectAnswered(exchange);
        ASSERT_TRUE(exchange.request.is_object()) << exchange.refusal;
        for (const auto& [field, value] : c.expected.items())
            EXPECT_EQ(exchange.request[field], value) << field;
        EXPECT_EQ(exchange.request.contains("xteaKey"), g_game.getFeature(63));
        EXPECT_EQ(exchange.request.contains("stayLoggedIn"), g_game.getFeature(69));
        if (g_game.getFeature(67)) {
            // What the second block has left, in hex digits: for the token "123456" that is 128 -
            // 3 - 6 = 119 bytes or 238 digits, and 236 once feature 69 takes one byte more.
            EXPECT_EQ(exchange.request["authPadding"].get<std::string>().size(),
                      2u * (RsaSize - 3 - c.token.size() - (g_game.getFeature(69) ? 1 : 0)));
        }
        // Both directions after the request as the features say.
        EXPECT_EQ(exchange.frames, (std::vector<std::string>{hexOf(str("after"))}));
    }
}

TEST_F(ProtocolLoginTest, TokenIsTheApplicationsWithAGeneralMachineOnly)
{
    EXPECT_EQ(login("knight", "sesame").request["clientToken"], tokenHex());
    // With no machine registered the token is 48 zero bytes. It keeps its place in the request,
    // and the login still goes through.
    g_resources.clearMachines();
    const Exchange exchange = login("knight", "sesame");
    expectAnswered(exchange);
    EXPECT_EQ(exchange.request["clientToken"], std::string(96, '0'));
}

TEST_F(ProtocolLoginTest, KeyWordsAndPaddingAreFreshForEveryRequest)
{
    // The padding compared below belongs to the authenticator block, which comes with this
    // feature.
    g_game.enableFeature(67);
    const Exchange first = login("knight", "sesame", "123456");
    const Exchange second = login("knight", "sesame", "123456");
    expectAnswered(first);
    expectAnswered(second);
    EXPECT_NE(first.request["xteaKey"], second.request["xteaKey"]);
    EXPECT_NE(first.request["authPadding"], second.request["authPadding"]);
}

// Once built, the request keeps no password: a second request from the
// same object carries an empty one.
TEST_F(ProtocolLoginTest, PasswordGoesNoFurtherThanTheRequest)
{
    // Without the cipher the peer's frame shows the second request in clear, so its bytes can be
    // searched.
    g_game.disableFeature(63);
    // The script sends a second login packet in place of "after". The peer has had its request by
    // then and reports this one as a frame.
    const Exchange exchange = login("knight", "sesame", "", false, "self:sendLoginPacket()");
    expectAnswered(exchange);
    EXPECT_EQ(exchange.request["password"], "sesame");
    ASSERT_EQ(exchange.frames.size(), 1u);
    // Account, empty password and token are searched for as one run, so a match proves that
    // nothing stands between them.
    const std::string accountAndPassword = hexOf(str("knight") + str(""));
    EXPECT_NE(exchange.frames[0].find(accountAndPassword + tokenHex()), std::string::npos) << exchange.frames[0];
}

// A request the server could not read as meant is never sent: it is logged,
// raised as "onError", and the connection closes.
TEST_F(ProtocolLoginTest, MalformedRequestsAreRefused)
{
    struct Case
    {
        std::string name;
        std::vector<std::pair<int, bool>> features;
        std::string account;
        std::string password;
        std::string token;
        std::string error;
    };
    const std::string notANumber = "the account must be a number from 0 to 4294967295";
    const std::string tooLong = "the login data do not fit in the RSA block";
    // The largest account, 4294967295, passes in FieldsFollowTheFeatures, and one more is refused
    // here. A plus sign or a leading blank is refused too, though a C number parser such as
    // strtoul would take it. For the long password, the zero byte, 16 key bytes, 6 of account, 60
    // of password and 48 of token already make 131, over 128. The long token fails because 3 + 126
    // is 129.
    const Case cases[] = {
        {"letters", {{2, false}}, "12ab", "sesame", "", notANumber},
        {"empty", {{2, false}}, "", "sesame", "", notANumber},
        {"negative", {{2, false}}, "-1", "sesame", "", notANumber},
        {"signed", {{2, false}}, "+7", "sesame", "", notANumber},
        {"blank", {{2, false}}, " 7", "sesame", "", notANumber},
        {"33 bits", {{2, false}}, "4294967296", "sesame", "", notANumber},
        {"long password", {}, "knight", std::string(60, 'p'), "", tooLong},
        {"long password, clear block", {{63, false}}, "knight", std::string(80, 'p'), "", tooLong},
        {"long token", {{67, true}}, "knight", "sesame", std::string(126, 't'), tooLong},
        {"no key", {}, "knight", "sesame", "", "no RSA key is set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_game.setClientVersion(0);
        g_game.setClientVersion(1090);
        for (const auto& [feature, on] : c.features)
            g_game.setFeature(feature, on);
        // Has to stay the last case, since the loop never puts the key back. SetUp does that for
        // the next test.
        if (c.name == "no key")
            g_crypt.rsaSetPublicKey("0", "0");
        // Cleared after the feature changes, so the check at the end sees the lines of this login
        // alone.
        m_logs.clear();
        const Exchange exchange = login(c.account, c.password, c.token);
        EXPECT_EQ(exchange.refusal, "no request");
        EXPECT_EQ(exchange.errors, std::vector<std::string>{c.error});
        EXPECT_TRUE(exchange.replies.empty());
        EXPECT_EQ(m_logs, std::vector<std::string>{"ERROR: login request refused: " + c.error});
    }
}

TEST_F(ProtocolLoginTest, ScriptClass)
{
    EXPECT_EQ(evalLua("tostring(type(ProtocolLogin.create))"), "function");
    runLua("p = ProtocolLogin.create()");
    for (const char* name : {"login", "cancelLogin", "sendLoginPacket", "onConnect", "connect", "getXteaKey", "recv"})
        EXPECT_EQ(evalLua(std::string("type(p.") + name + ")"), "function") << name;
    // Creating the object opens no connection; that is left to login().
    EXPECT_EQ(evalLua("tostring(p:isConnected())"), "false");
}
