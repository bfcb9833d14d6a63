/*
 * Runs whole sign-ins against a scripted HTTPS service and compares the events raised for scripts,
 * the requests the service saw and the lines printed. A sign-in makes three requests in order: the
 * login yields a token, the session yields the account id and proxies, and the characters are
 * fetched under that id. A failed step does not stop the later ones, but one error event at most
 * is expected per sign-in. Tests that change the settings do so before signing in, and those with
 * several cases stop the server between them.
 */
#include "support/net/webapitesting.h"

#include <support/capture.h>

#include <framework/core/asyncdispatcher.h>
#include <framework/core/eventdispatcher.h>

#include <nlohmann/json.hpp>

#include <future>

using nlohmann::json;

namespace {

// The quote and the backslash have to be escaped in JSON, so a body pasted together without
// escaping would not parse back to these values. Password and Token both contain SECRET, a mark
// that can be searched for in printed output.
const char* const Login = "knight\"of\\ni";
const char* const Password = "pa\"ss\\wd-SECRET";
const char* const Token = "tok-SECRET-9f8e";

// The replies of a service that signs the account in, with its session and characters.
json signedIn(const std::string& session, const std::string& characters, const std::string& charactersPath)
{
    // A script maps a path to the list of its replies, and a reply is an object with a body and
    // optional settings such as status or sleep. The innermost braces make the object, the pair
    // around them the list.
    return {{"/auth/login", {{{"body", std::string(R"({"accessToken":")") + Token + "\"}"}}}},
            {"/auth/session", {{{"body", session}}}},
            {charactersPath, {{{"body", characters}}}}};
}

// Holds gaps on purpose: the second warning has no reason, and the third proxy has neither port
// nor priority. The proxies are not sorted by priority, which shows whether their order is kept.
const char* const SessionReply = R"({"account":{"id":77,"premiumExpiresDays":30,"premiumExpiresAtTimestamp":1700000000,
    "warnings":[{"reason":"spam"},{}],"warningsToBan":3,"remainingWarningsToBan":1},
    "proxies":[{"host":"p1.example","port":7100,"priority":2},{"host":"p2.example","port":7200,"priority":1},
               {"host":"p3.example"}]})";

} // namespace

TEST_F(WebApiTest, SignInRaisesTheCharacterListAndTheProxiesInOrder)
{
    serve(signedIn(SessionReply, R"({"characters":[{"id":1,"name":"Knight","server":"Alpha"},
                                               {"name":"NoId","server":"Beta"}]})",
                   "/accounts/77/characters"));
    signIn(Login, Password);

    // Missing numbers arrive as 0, as for NoId and p3.example. Behind the characters come the
    // premium days and end, the number of warnings (2), the first one's reason, and the two ban
    // counters.
    EXPECT_EQ(events(), "onWebCharacterList({{1,\"Knight\",\"Alpha\"},{0,\"NoId\",\"Beta\"}},30,1700000000,2,"
                        "\"spam\",3,1) "
                        "onWebProxyList({{\"p1.example\",7100,2},{\"p2.example\",7200,1},{\"p3.example\",0,0}})");
    EXPECT_TRUE(logged("Hey"));

    const std::vector<json> seen = requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0]["method"], "POST");
    EXPECT_EQ(seen[0]["path"], "/auth/login");
    // Both sides are compared as parsed JSON, so neither the order of keys nor the style of
    // escaping matters.
    EXPECT_EQ(json::parse(seen[0]["body"].get<std::string>()),
              json({{"login", Login}, {"password", Password}, {"origin", "client"}}));
    // There is no token before the login is answered; the two later requests carry the one it
    // returned.
    EXPECT_FALSE(seen[0]["headers"].contains("authorization"));
    for (const json& request : seen) {
        EXPECT_EQ(request["headers"]["content-type"], "application/json");
        EXPECT_EQ(request["headers"]["user-agent"], "bryx-client");
    }
    EXPECT_EQ(seen[1]["method"], "GET");
    EXPECT_EQ(seen[1]["path"], "/auth/session");
    EXPECT_EQ(seen[1]["headers"]["authorization"], std::string("bearer ") + Token);
    EXPECT_EQ(seen[2]["path"], "/accounts/77/characters");
    EXPECT_EQ(seen[2]["headers"]["authorization"], std::string("bearer ") + Token);
    EXPECT_EQ(seen[2]["body"], "");
}

// The values of the account and of each entry, as scripts receive them.
TEST_F(WebApiTest, AccountValuesReachScriptsAsThePartsSay)
{
    std::string warnings300 = "[";
    // Only the first entry has a reason. The count reaches scripts in 8 bits, so 300 warnings are
    // reported as 300 - 256 = 44.
    for (int i = 0; i < 300; ++i)
        warnings300 += i ? ",{}" : R"({"reason":"r0"})";
    warnings300 += "]";

    // In the last case 65537 days wrap in 16 bits to 1, and port 70000.5 first loses its fraction
    // and then wraps to 70000 - 65536 = 4464. The priority is signed and stays -3.
    struct Case
    {
        std::string session;
        std::string characters;
        std::string expected;
    } cases[] = {
        {R"({"account":{"premiumExpiresDays":null,"premiumExpiresAtTimestamp":null,"warnings":[]}})",
         R"({"characters":[{"id":5}]})", R"(onWebCharacterList({{5,"",""}},0,0,0,"",0,0) onWebProxyList({}))"},
        {R"({"account":{"warnings":)" + warnings300 + "}}", R"({"characters":[{"id":5}]})",
         R"(onWebCharacterList({{5,"",""}},0,0,44,"r0",0,0) onWebProxyList({}))"},
        // Floating-point numbers lose their fraction, booleans count as 1 and 0,
        // wider numbers keep the field's width.
        {R"({"account":{"premiumExpiresDays":65537,"warningsToBan":true,"remainingWarningsToBan":2.9,"warnings":null},
            "proxies":[{"host":"h","port":70000.5,"priority":-3}]})",
         R"({"characters":[{"id":7.9,"name":"A","server":"S"}]})",
         R"(onWebCharacterList({{7,"A","S"}},1,0,0,"",1,2) onWebProxyList({{"h",4464,-3}}))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.session);
        // None of these sessions gives an account id, so it counts as 0 and the characters are
        // asked for under /accounts/0.
        serve(signedIn(c.session, c.characters, "/accounts/0/characters"));
        signIn(Login, Password);
        EXPECT_EQ(events(), c.expected);
        stopServer();
    }
}

TEST_F(WebApiTest, AnAccountWithoutCharactersRaisesNoEvent)
{
    serve(signedIn(SessionReply, R"({"characters":[]})", "/accounts/77/characters"));
    const std::string out = signIn(Login, Password);
    // The session did list proxies, but without a character their event is held back as well.
    EXPECT_EQ(events(), "");
    EXPECT_TRUE(logged("the account has no characters"));
    // An empty account is reported in the log but not as an error.
    EXPECT_EQ(out.find("[Error"), std::string::npos) << out;
}

TEST_F(WebApiTest, ARefusedSignInRaisesOnlyTheServicesMessage)
{
    // The two later requests are answered with 401 as well, to show that their failures add lines
    // to the output but no second event.
    serve({{"/auth/login", {{{"status", 401}, {"body", R"({"message":"Account name or password is not correct."})"}}}},
           {"/auth/session", {{{"status", 401}, {"body", "{}"}}}},
           {"/accounts/0/characters", {{{"status", 401}, {"body", "{}"}}}}});
    const std::string out = signIn(Login, Password);

    EXPECT_EQ(events(), R"(onWebAuthError("Account name or password is not correct."))");
    EXPECT_NE(out.find("[Error - WebApi::sendSessionInfoRequest] http code is not 200 (401)\n"), std::string::npos);
    EXPECT_NE(out.find("[Error - WebApi::sendAccountCharactersRequest] http code is not 200 (401)\n"),
              std::string::npos);
    const std::vector<json> seen = requests();
    ASSERT_EQ(seen.size(), 3u);
    // A refused login leaves no token, and the header is then left out altogether instead of being
    // sent empty.
    EXPECT_FALSE(seen[1]["headers"].contains("authorization"));
    EXPECT_FALSE(seen[2]["headers"].contains("authorization"));
}

TEST_F(WebApiTest, AnUnreachableServiceEndsInAnError)
{
    WebApiSettings settings = WebApi::settings();
    // Nothing listens on this port, so the connection itself fails and no HTTP status ever exists;
    // the later steps report it as 0.
    settings.baseUrl = "https://127.0.0.1:" + std::to_string(unusedPort()) + "/";
    WebApi::setSettings(settings);
    const std::string out = signIn(Login, Password);

    EXPECT_EQ(events(), R"(onWebAuthError("The sign-in request failed (Couldn't connect to server)."))");
    // The login step reports the missing reply as a parser error, unlike the other two, which
    // report the http code.
    EXPECT_NE(out.find("[Error - WebApi::sendAccountAuthRequest] JSON parser error\n"), std::string::npos);
    EXPECT_NE(out.find("[Error - WebApi::sendSessionInfoRequest] http code is not 200 (0)\n"), std::string::npos);
    EXPECT_NE(out.find("[Error - WebApi::sendAccountCharactersRequest] http code is not 200 (0)\n"), std::string::npos);
    // One line for each of the three requests.
    EXPECT_EQ(countLogged("[Error - WebApi::performRequest]"), 3);
}

TEST_F(WebApiTest, ATimedOutRequestIsSentAgainUpToTheBound)
{
    WebApiSettings settings = WebApi::settings();
    // The service sleeps 3 seconds, ten times this limit, so every attempt at the login times out.
    // A bound of 2 counts the repeats and not the first try, which makes 1 + 2 = 3 attempts.
    settings.timeout = std::chrono::milliseconds(300);
    settings.retryBound = 2;
    WebApi::setSettings(settings);
    serve({{"/auth/login", {{{"sleep", 3}, {"body", "{}"}}}},
           {"/auth/session", {{{"status", 401}, {"body", "{}"}}}},
           {"/accounts/0/characters", {{{"status", 401}, {"body", "{}"}}}}});
    signIn(Login, Password);

    // Three attempts failed, yet the script hears of it once, after the last.
    EXPECT_EQ(events(), R"(onWebAuthError("The sign-in request failed (Timeout was reached)."))");
    int attempts = 0;
    for (const json& request : requests())
        attempts += request["path"] == "/auth/login";
    EXPECT_EQ(attempts, 3);
}

TEST_F(WebApiTest, ARetryStartsFromAnEmptyReply)
{
    WebApiSettings settings = WebApi::settings();
    settings.timeout = std::chrono::milliseconds(300);
    settings.retryBound = 1;
    WebApi::setSettings(settings);
    // The complete login reply is built first because the list below reuses it as the second
    // answer, behind the one that stalls.
    json script = signedIn(SessionReply, R"({"characters":[{"id":1,"name":"Knight","server":"Alpha"}]})",
                           "/accounts/77/characters");
    // The first answer stops halfway and stalls past the time-out.
    script["/auth/login"] = {{{"stall", true}, {"sleep", 3}, {"body", R"({"accessToken":"stale-token-value"})"}},
                             script["/auth/login"][0]};
    serve(script);
    signIn(Login, Password);

    EXPECT_EQ(events().substr(0, 20), "onWebCharacterList({");
    const std::vector<json> seen = requests();
    // Two logins, the session and the characters. Had the half reply been kept, the second would
    // have been appended to it and the text would not parse, so the good token in the session
    // request shows a fresh start.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[2]["headers"]["authorization"], std::string("bearer ") + Token);
}

// Certificate and host checks stay on: neither certificate gets a request through.
TEST_F(WebApiTest, UntrustedCertificatesAreRefused)
{
    // One certificate is signed by itself, the other is made out to a different host, so the two
    // checks are tried separately.
    for (const char* cert : {"selfsigned", "otherhost"}) {
        SCOPED_TRACE(cert);
        serve(signedIn(SessionReply, R"({"characters":[{"id":1}]})", "/accounts/77/characters"), cert);
        signIn(Login, Password);
        // The event reads the same for both, which is why the log is searched below for the two
        // separate causes.
        EXPECT_EQ(
            events(),
            R"(onWebAuthError("The sign-in request failed (SSL peer certificate or SSH remote key was not OK)."))");
        // The connection fails during the TLS handshake, before the login with its password is
        // sent.
        EXPECT_TRUE(requests().empty());
        stopServer();
    }
    EXPECT_TRUE(logged("self-signed certificate"));
    EXPECT_TRUE(logged("no alternative certificate subject name matches target host name"));
}

// Each bad reply ends in a line and an error event; none crashes or stays silent.
TEST_F(WebApiTest, BadRepliesEndInAnErrorEvent)
{
    const std::string invalid = R"(onWebAuthError("The sign-in service sent an invalid reply."))";
    // Well-formed JSON of 200000 bytes, so it parses and stays below the size limit. It is refused
    // as a type error, being a list where an object is needed.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    json serverError = signedIn("{}", "{}", "/accounts/0/characters");
    serverError["/accounts/0/characters"][0]["status"] = 500;
    // The line names the step at which the reply is turned down. Cases for a later step therefore
    // need good replies before it, which signedIn supplies.
    struct Case
    {
        const char* name;
        json script;
        std::string line;
        std::string event;
    } cases[] = {
        {"not json",
         {{"/auth/login", {{{"body", "<html>"}}}}},
         "[Error - WebApi::sendAccountAuthRequest] JSON parser error",
         invalid},
        {"token of the wrong type",
         {{"/auth/login", {{{"body", R"({"accessToken":5})"}}}}},
         "[Error - WebApi::sendAccountAuthRequest] JSON type error",
         invalid},
        {"reply not an object", signedIn("[1,2]", "{}", "/accounts/0/characters"),
         "[Error - WebApi::sendSessionInfoRequest] JSON type error", invalid},
        {"id out of range", signedIn(R"({"account":{"id":1e300}})", "{}", "/accounts/0/characters"),
         "[Error - WebApi::sendSessionInfoRequest] JSON type error", invalid},
        {"proxies not a list", signedIn(R"({"proxies":"p1"})", "{}", "/accounts/0/characters"),
         "[Error - WebApi::sendSessionInfoRequest] JSON type error", invalid},
        {"string id", signedIn("{}", R"({"characters":[{"id":"1","name":"x"}]})", "/accounts/0/characters"),
         "[Error - WebApi::sendAccountCharactersRequest] JSON type error", invalid},
        {"characters not a list", signedIn("{}", R"({"characters":{"id":1}})", "/accounts/0/characters"),
         "[Error - WebApi::sendAccountCharactersRequest] JSON type error", invalid},
        {"deeply nested", signedIn("{}", deep, "/accounts/0/characters"),
         "[Error - WebApi::sendAccountCharactersRequest] JSON type error", invalid},
        {"server error", serverError, "[Error - WebApi::sendAccountCharactersRequest] http code is not 200 (500)",
         R"(onWebAuthError("The sign-in service answered with http code 500."))"},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serve(c.script);
        const std::string out = signIn(Login, Password);
        EXPECT_EQ(events(), c.event);
        // The line is searched for and not compared with the whole output, since other steps may
        // print lines of their own.
        EXPECT_NE(out.find(c.line + "\n"), std::string::npos) << out;
        stopServer();
    }
}

TEST_F(WebApiTest, OversizedAndTruncatedRepliesAreNotRead)
{
    // The first reply is 1024 bytes repeated 2048 times, 2097152 in all and twice the limit. The
    // second breaks off after a few bytes, so less arrives than was announced.
    struct Case
    {
        json reply;
        std::string logLine;
        std::string event;
    } cases[] = {
        {{{"body", "[" + std::string(1023, ' ')}, {"repeat", 2048}},
         "reply body larger than 1048576 bytes",
         R"(onWebAuthError("The sign-in service's reply is too large."))"},
        {{{"body", R"({"characters":[{"id":1,"name":"Knight","server":"Alpha"}]})"}, {"truncate", 20}},
         "accounts/0/characters",
         R"(onWebAuthError("The sign-in request failed (Transferred a partial file)."))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        json script = signedIn("{}", "", "/accounts/0/characters");
        // Replaces the empty characters body set just above; the two earlier steps succeed in both
        // cases.
        script["/accounts/0/characters"] = {c.reply};
        serve(script);
        const std::string out = signIn(Login, Password);
        EXPECT_EQ(events(), c.event);
        EXPECT_TRUE(logged(c.logLine));
        // A reply that was not taken in full counts as http code 0, whatever status the service
        // had sent.
        EXPECT_NE(out.find("[Error - WebApi::sendAccountCharactersRequest] http code is not 200 (0)\n"),
                  std::string::npos);
        stopServer();
    }
}

TEST_F(WebApiTest, TwoSignInsRunOneAfterTheOtherInCallOrder)
{
    // Two replies for one path are handed out in turn, so the messages tell which sign-in got
    // which answer. Both logins yield no token, and the later requests of the first must still
    // finish before the second begins.
    serve({{"/auth/login", {{{"body", R"({"message":"first"})"}}, {{"body", R"({"message":"second"})"}}}}});
    signIn({{"one", "pw-SECRET-1"}, {"two", "pw-SECRET-2"}});

    EXPECT_EQ(events(), R"(onWebAuthError("first") onWebAuthError("second"))");
    std::vector<std::string> order;
    for (const json& request : requests()) {
        std::string path = request["path"];
        // The login's body is the one that names the account, so the name is added to the path
        // there to tell the two runs apart.
        if (path == "/auth/login")
            path += ":" + json::parse(request["body"].get<std::string>())["login"].get<std::string>();
        order.push_back(path);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"/auth/login:one", "/auth/session", "/accounts/0/characters",
                                               "/auth/login:two", "/auth/session", "/accounts/0/characters"}));
}

TEST_F(WebApiTest, Latin1TextIsSentAsUtf8)
{
    serve({{"/auth/login", {{{"body", R"({"message":"no"})"}}}}});
    // F6 and E4 are single Latin-1 letters that become the pairs C3 B6 and C3 A4 in UTF-8. The tab
    // is a control character, which JSON allows in a string only when escaped.
    signIn("J\xf6rg", "p\xe4ss\t-SECRET");
    EXPECT_EQ(events(), R"(onWebAuthError("no"))");
    const json body = json::parse(requests().at(0)["body"].get<std::string>());
    EXPECT_EQ(body["login"], "J\xc3\xb6rg");
    EXPECT_EQ(body["password"], "p\xc3\xa4ss\t-SECRET");
}

TEST_F(WebApiTest, OnlyHttpsIsSpoken)
{
    WebApiSettings settings = WebApi::settings();
    // The port is unused, so an attempt to connect would end in "Couldn't connect to server". The
    // text expected below shows that the scheme is turned down before that.
    settings.baseUrl = "http://127.0.0.1:" + std::to_string(unusedPort()) + "/";
    WebApi::setSettings(settings);
    signIn(Login, Password);
    EXPECT_EQ(events(), R"(onWebAuthError("The sign-in request failed (Unsupported protocol)."))");
}

// Closing the program waits for the job in progress: a sign-in gives up at once.
TEST_F(WebApiTest, AStoppingTaskQueueCutsTheSignInShort)
{
    // Far longer than the test should take: the sign-in has to end through the stop and not
    // through an answer.
    serve({{"/auth/login", {{{"sleep", 30}, {"body", "{}"}}}}});
    const std::string out = stdoutOf([&] {
        std::promise<void> started;
        // The job refers to the local promise, which is still alive because stop returns after the
        // job has ended.
        g_asyncDispatcher.dispatch([&started] {
            started.set_value();
            webLoginTask(Login, Password);
        });
        // A job under way completes on stop; one still waiting would never start.
        started.get_future().wait();
        g_asyncDispatcher.stop();
        // The sign-in ran on the task queue, so its event has to be polled here before events can
        // show it.
        g_dispatcher.poll();
    });
    EXPECT_EQ(events(),
              R"(onWebAuthError("The sign-in request failed (Operation was aborted by an application callback)."))");
    // Covers everything printed during the aborted sign-in: the password must not turn up in an
    // error line.
    EXPECT_EQ(out.find("SECRET"), std::string::npos);
}
