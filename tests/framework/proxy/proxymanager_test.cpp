#include "support/proxy/proxytesting.h"

#include <boost/format.hpp>

namespace {
std::string key(uint16 port)
{
    return "127.0.0.1:" + std::to_string(port);
}
} // namespace

class ProxyManagerTest : public ProxyTest
{
};

TEST_F(ProxyManagerTest, FreshProxyDebugLineAndTheLineAfterADisconnect)
{
    RelayCluster relays(1);
    // Idle: the proxy is made and started, but nothing of it has run.
    g_proxy.terminate();
    g_proxy.addProxy("127.0.0.1", relays.relayPort(0), 10);
    EXPECT_EQ(g_proxy.getProxiesDebugInfo()[key(relays.relayPort(0))],
              "P: 10 RP: 0 In: 0 (0)  Out: 0 (0) Conns: 0 Sess: 0 R:  DPort: 0");
    EXPECT_EQ(g_proxy.getPing(), 0u);

    g_proxy.init();
    ASSERT_TRUE(waitReady(1));
    ASSERT_EQ(relays.command("kill 0"), "ok");
    const ProxyPtr proxy = g_proxy.getProxyList().front();
    ASSERT_TRUE(pollUntil([&] { return proxy->getPing() == Proxy::DisconnectedPing; }));
    const std::string line = g_proxy.getProxiesDebugInfo()[key(relays.relayPort(0))];
    EXPECT_EQ(line.rfind("P: 5010 RP: 5000 In: ", 0), 0u) << line;
    EXPECT_NE(line.find(" R: 127.0.0.1 DPort: 0"), std::string::npos) << line;
    EXPECT_EQ(g_proxy.getPing(), 5000u);
}

TEST_F(ProxyManagerTest, ProxyListFromScripts)
{
    RelayCluster relays(2);
    const uint16 a = relays.relayPort(0), b = relays.relayPort(1);
    // Idle, so that no proxy has measured a ping yet, however long the
    // script takes on a busy machine.
    g_proxy.terminate();
    runLua((boost::format(R"(
        g_proxy.addProxy('127.0.0.1', %1%, 10)
        g_proxy.addProxy('127.0.0.1', %1%, 99)        -- same host and port: ignored
        g_proxy.addProxy('localhost', %1%, 10)        -- another host text
        g_proxy.addExtendedProxy('127.0.0.1', %2%, 7171, 5)
        g_proxy.addExtendedProxy('127.0.0.1', %2%, 7172, 5)
        g_proxy.addExtendedProxy('127.0.0.1', %2%, 7171, 5) -- ignored
    )") % a %
            b)
               .str());
    EXPECT_EQ(g_proxy.getProxyList().size(), 4u);
    EXPECT_TRUE(g_proxy.hasProxies());
    std::vector<uint16> ports;
    for (const ProxyPtr& proxy : g_proxy.getProxyList())
        ports.push_back(proxy->getDestinationPort());
    EXPECT_EQ(ports, (std::vector<uint16>{0, 0, 7171, 7172}));
    EXPECT_EQ(evalLua<int>("g_proxy.getPing()"), 0);
    EXPECT_EQ(evalLua<int>((boost::format("g_proxy.getProxies()['127.0.0.1:%d']") % a).str()), 0);
    EXPECT_EQ(
        evalLua<std::string>((boost::format("g_proxy.getProxiesDebugInfo()['127.0.0.1:%d']:sub(1, 5)") % b).str()),
        "P: 5 ");

    runLua((boost::format("g_proxy.removeExtendedProxy('127.0.0.1', %d, 7172)") % b).str());
    EXPECT_EQ(g_proxy.getProxyList().size(), 3u);
    runLua((boost::format("g_proxy.removeProxy('127.0.0.1', %d)") % b).str());
    runLua((boost::format("g_proxy.removeProxy('127.0.0.1', %d)") % a).str());
    ASSERT_EQ(g_proxy.getProxyList().size(), 1u);
    EXPECT_EQ(g_proxy.getProxyList().front()->getHost(), "localhost");
    runLua("g_proxy.clear()");
    EXPECT_FALSE(g_proxy.hasProxies());

    runLua("g_proxy.setMaxActiveProxies(0)");
    EXPECT_EQ(g_proxy.getMaxActiveProxies(), 1);
    runLua("g_proxy.setMaxActiveProxies(3)");
    EXPECT_EQ(g_proxy.getMaxActiveProxies(), 3);
    // What the proxies were given to do runs out while their relays are up.
    g_proxy.init();
}

TEST_F(ProxyManagerTest, PingFiguresFollowTheRelays)
{
    RelayCluster relays(2);
    relays.command("pingdelay 0 60");
    relays.command("pingdelay 1 120");
    g_proxy.addProxy("127.0.0.1", relays.relayPort(0), 0);
    g_proxy.addProxy("127.0.0.1", relays.relayPort(1), 0);
    ASSERT_TRUE(waitReady(2));
    // A second round of pings carries the first measurement to the relay.
    ASSERT_TRUE(pollUntil([&] { return relays.relayStats(1)["pings"].size() >= 3; }));
    const std::map<std::string, uint32> pings = g_proxy.getProxies();
    EXPECT_GE(pings.at(key(relays.relayPort(0))), 60u);
    EXPECT_LT(pings.at(key(relays.relayPort(0))), 120u);
    EXPECT_GE(pings.at(key(relays.relayPort(1))), 120u);
    EXPECT_EQ(g_proxy.getPing(), pings.at(key(relays.relayPort(0))));
    const nlohmann::json seen = relays.relayStats(1)["pings"];
    EXPECT_EQ(seen[0].get<uint32>(), 0u) << "the first ping carries the unmeasured value";
    EXPECT_GE(seen.back().get<uint32>(), 120u);
}

TEST_F(ProxyManagerTest, SilentProxyFallsBackToIdleAndReadsDown)
{
    RelayCluster relays(1);
    relays.command("silent 0 1");
    g_proxy.addProxy("127.0.0.1", relays.relayPort(0), 0);
    const ProxyPtr proxy = g_proxy.getProxyList().front();
    ASSERT_TRUE(pollUntil([&] { return proxy->getState() == Proxy::Connected; }));
    const auto connected = std::chrono::steady_clock::now();
    ASSERT_TRUE(pollUntil([&] { return proxy->getState() != Proxy::Connected; }));
    // Limit 600 ms, of which 50 are granted for the check's own lateness.
    EXPECT_GE(std::chrono::steady_clock::now() - connected, std::chrono::milliseconds(500));
    EXPECT_EQ(proxy->getPing(), Proxy::DisconnectedPing);

    // Answering again, it becomes ready; silent once more, it times out on
    // the shorter limit of a ready proxy.
    relays.command("silent 0 0");
    ASSERT_TRUE(pollUntil([&] { return proxy->getState() == Proxy::Ready; }));
    relays.command("silent 0 1");
    const auto silent = std::chrono::steady_clock::now();
    ASSERT_TRUE(pollUntil([&] { return proxy->getState() != Proxy::Ready; }));
    EXPECT_LT(std::chrono::steady_clock::now() - silent, std::chrono::milliseconds(600));
    EXPECT_EQ(g_proxy.getPing(), 5000u);
}

TEST_F(ProxyManagerTest, MalformedRelayFramesDisconnectTheProxyWithALoggedError)
{
    RelayCluster relays(1);
    g_proxy.addProxy("127.0.0.1", relays.relayPort(0), 0);
    struct Case
    {
        const char* what;
        std::vector<uint8> bytes;
        const char* log;
    };
    const Case cases[] = {
        {"size field 11", {11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "sent a frame of 11 bytes"},
        {"size field 0", {0, 0}, "sent a frame of 0 bytes"},
        {"relayed size beyond the frame",
         dataFrame(77, 1, 0,
                   std::string("\x09\x00"
                               "abc",
                               5)),
         "does not hold its relayed frame"},
        {"no room for the relayed size", dataFrame(77, 1, 0, "a"), "does not hold its relayed frame"},
    };
    uint32 connections = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(waitReady(1));
        ASSERT_TRUE(pollUntil([&] { return relays.relayStats(0)["conns"].get<uint32>() == connections; }));
        relays.inject(0, c.bytes);
        ASSERT_TRUE(pollUntil([&] { return logged(c.log); }));
        // Disconnected, then connected afresh by a later check.
        ASSERT_TRUE(pollUntil([&] { return relays.relayStats(0)["conns"].get<uint32>() == connections + 1; }));
        ++connections;
    }
    // A frame that announces 65535 bytes and never sends them swallows the
    // ping replies: the ping limit ends the connection.
    ASSERT_TRUE(waitReady(1));
    relays.inject(0, {0xFF, 0xFF, 1, 2, 3});
    EXPECT_TRUE(pollUntil([&] { return relays.relayStats(0)["conns"].get<uint32>() == connections + 1; }));
}

TEST_F(ProxyManagerTest, AddressLiteralConnectsAndTerminateDoesNotWaitForALookup)
{
    RelayCluster relays(1);
    g_proxy.addProxy("127.0.0.1", relays.relayPort(0), 0);
    // A name that only a resolver can answer, and one it may take long over.
    g_proxy.addProxy("relay.kestrune.invalid", 7000, 0);
    ASSERT_TRUE(waitReady(1));
    EXPECT_EQ(g_proxy.getProxyList().front()->getResolvedAddress(), "127.0.0.1");
    // The fixture's tear-down times the terminate.
}

TEST_F(ProxyManagerTest, WithAProxyConfiguredLoopbackIsRelayedAndLocalhostIsNot)
{
    RelayCluster relays(1);
    RecordingProtocolPtr before(new RecordingProtocol);
    before->connect("127.0.0.1", unusedPort());
    EXPECT_TRUE(before->getConnection());
    before->disconnect();

    g_proxy.addProxy("127.0.0.1", relays.relayPort(0), 0);
    RecordingProtocolPtr relayed(new RecordingProtocol);
    relayed->connect("127.0.0.1", relays.echoPort());
    EXPECT_FALSE(relayed->getConnection());
    EXPECT_TRUE(relayed->connected);
    RecordingProtocolPtr direct(new RecordingProtocol);
    direct->connect("localhost", unusedPort());
    EXPECT_TRUE(direct->getConnection());
    direct->disconnect();
    relayed->disconnect();
}
