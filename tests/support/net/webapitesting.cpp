#include "support/net/webapitesting.h"

#include <framework/core/asyncdispatcher.h>
#include <framework/core/eventdispatcher.h>
#include <support/capture.h>
#include <support/lines.h>

#include <fstream>
#include <future>

using nlohmann::json;

std::unique_ptr<TempDir> WebApiTest::s_certs;

namespace {

const char* const Recorder = R"(
events = {}
local function show(v)
    if type(v) == 'table' then
        local parts = {}
        for i, e in ipairs(v) do parts[i] = show(e) end
        return '{' .. table.concat(parts, ',') .. '}'
    elseif type(v) == 'string' then
        return string.format('%q', v)
    end
    return tostring(v)
end
local function record(name)
    return function(...)
        local parts = {}
        for i = 1, select('#', ...) do parts[i] = show((select(i, ...))) end
        table.insert(events, name .. '(' .. table.concat(parts, ',') .. ')')
    end
end
g_game = {
    onWebCharacterList = record('onWebCharacterList'),
    onWebProxyList = record('onWebProxyList'),
    onWebAuthError = record('onWebAuthError'),
}
function takeEvents()
    local text = table.concat(events, ' ')
    events = {}
    return text
end
)";

const char* const Ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";

// A certificate for the given subject names, signed by the test CA.
void makeCertificate(const std::string& dir, const std::string& name, const std::string& altNames)
{
    commandOutput("cd " + dir + " && openssl req " + Ec + " -keyout " + name + ".key -out " + name +
                  ".csr -subj /CN=" + name + " 2>/dev/null && printf 'subjectAltName=" + altNames +
                  "\\nextendedKeyUsage=serverAuth\\n' > " + name + ".ext && openssl x509 -req -in " + name +
                  ".csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 -extfile " + name + ".ext -out " + name +
                  ".crt 2>/dev/null");
}

} // namespace

void WebApiTest::SetUpTestSuite()
{
    s_certs = std::make_unique<TempDir>();
    const std::string dir = s_certs->path().string();
    commandOutput("cd " + dir + " && openssl req -x509 " + Ec +
                  " -keyout ca.key -out ca.crt -days 2 -subj '/CN=Kestrune Test CA'"
                  " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign"
                  " 2>/dev/null");
    makeCertificate(dir, "server", "IP:127.0.0.1");
    makeCertificate(dir, "otherhost", "DNS:other.example,IP:127.0.0.2");
    commandOutput("cd " + dir + " && openssl req -x509 " + Ec +
                  " -keyout selfsigned.key -out selfsigned.crt -days 2 -subj /CN=127.0.0.1"
                  " -addext subjectAltName=IP:127.0.0.1 2>/dev/null");
}

void WebApiTest::TearDownTestSuite()
{
    // The worker's TLS state goes with its thread.
    g_asyncDispatcher.stop();
    s_certs.reset();
}

void WebApiTest::SetUp()
{
    NetTest::SetUp();
    if (!g_asyncDispatcher.isRunning())
        g_asyncDispatcher.spawn_thread();
    runLua(Recorder);
    m_savedSettings = WebApi::settings();
    WebApiSettings settings = m_savedSettings;
    settings.caFile = s_certs->file("ca.crt");
    WebApi::setSettings(settings);
}

void WebApiTest::TearDown()
{
    stopServer();
    WebApi::setSettings(m_savedSettings);
    NetTest::TearDown();
}

void WebApiTest::serve(const json& script, const std::string& cert)
{
    stopServer();
    const std::string scriptFile = m_dir.file("script.json");
    std::ofstream(scriptFile) << script.dump();
    m_stopFile = m_dir.file("stop");
    std::filesystem::remove(m_stopFile);
    m_server =
        std::make_unique<PeerProcess>(std::string("python3 ") + KESTRUNE_WEB_PEER + " " + s_certs->file(cert + ".crt") +
                                      " " + s_certs->file(cert + ".key") + " " + scriptFile + " " + m_stopFile);
    WebApiSettings settings = WebApi::settings();
    settings.baseUrl = "https://127.0.0.1:" + std::to_string(m_server->port()) + "/";
    WebApi::setSettings(settings);
}

std::vector<json> WebApiTest::requests()
{
    std::vector<json> seen;
    if (!m_server)
        return seen;
    std::ofstream(m_stopFile) << "stop";
    for (const std::string& line : splitLines(m_server->finish())) {
        if (line.rfind("REQ ", 0) == 0)
            seen.push_back(json::parse(line.substr(4)));
    }
    m_server.reset();
    return seen;
}

std::string WebApiTest::signIn(const std::vector<std::pair<std::string, std::string>>& accounts)
{
    const std::size_t logsBefore = m_logs.size();
    const std::string out = stdoutOf([&] {
        for (const auto& [login, password] : accounts)
            g_asyncDispatcher.dispatch([login, password] { webLoginTask(login, password); });
        // Queued behind the sign-ins: once it ran, their results are posted.
        std::future<void> idle = g_asyncDispatcher.schedule([] {});
        EXPECT_TRUE(pollUntil([&] { return idle.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        g_dispatcher.poll();
        g_dispatcher.poll();
    });
    EXPECT_EQ(out.find("SECRET"), std::string::npos) << out;
    for (std::size_t i = logsBefore; i < m_logs.size(); ++i)
        EXPECT_EQ(m_logs[i].find("SECRET"), std::string::npos) << m_logs[i];
    return out;
}

std::string WebApiTest::events()
{
    return evalLua<std::string>("takeEvents()");
}
