#include "support/proxy/proxytesting.h"

#include <boost/format.hpp>

namespace {
std::vector<uint32> ids(const nlohmann::json& list)
{
    return list.get<std::vector<uint32>>();
}

std::vector<std::string> numbered(int count, const std::string& prefix = "frame ")
{
    std::vector<std::string> payloads;
    for (int i = 1; i <= count; ++i)
        payloads.push_back(prefix + std::to_string(i));
    return payloads;
}
} // namespace

class SessionTest : public ProxyTest
{
protected:
    // Until the session has weighed the proxies as they stand now.
    bool weighed(uint32 id)
    {
        const SessionPtr session = g_proxy.getSession(id);
        if (!session)
            return false;
        const uint32 start = session->getCheckCount();
        return pollUntil([&] { return session->getCheckCount() >= start + 2; });
    }
    // Relays 0..n-1 added with these priorities, all ready.
    void addRelays(RelayCluster& relays, const std::vector<int>& priorities)
    {
        for (std::size_t i = 0; i < priorities.size(); ++i)
            g_proxy.addProxy("127.0.0.1", relays.relayPort(int(i)), priorities[i]);
        ASSERT_TRUE(waitReady(priorities.size()));
    }
    MainThreadProtocolPtr connectThrough(RelayCluster& relays)
    {
        MainThreadProtocolPtr protocol(new MainThreadProtocol);
        protocol->connect("proxy", relays.echoPort());
        EXPECT_TRUE(protocol->connected);
        return protocol;
    }
    // The relays that carry the session, by their open-session frames.
    std::vector<int> carriers(RelayCluster& relays, int count)
    {
        std::vector<int> opened;
        for (int i = 0; i < count; ++i)
            if (!relays.relayStats(i)["opens"].empty())
                opened.push_back(i);
        return opened;
    }
};

TEST_F(SessionTest, FramesComeBackOnceEachAndInOrderThroughTwoRelays)
{
    RelayCluster relays(2);
    addRelays(relays, {0, 0});
    MainThreadProtocolPtr protocol = connectThrough(relays);
    protocol->enableChecksum();
    ASSERT_TRUE(pollUntil([&] { return carriers(relays, 2).size() == 2; }));

    const std::vector<std::string> payloads = numbered(50);
    for (const std::string& payload : payloads)
        sendText(protocol, payload);
    ASSERT_TRUE(pollUntil([&] { return protocol->payloads.size() >= payloads.size(); }));
    // Each relay carried every frame; the echo got each once.
    std::vector<uint32> all;
    for (uint32 id = 1; id <= payloads.size(); ++id)
        all.push_back(id);
    EXPECT_EQ(ids(relays.relayStats(0)["data"]), all);
    EXPECT_EQ(ids(relays.relayStats(1)["data"]), all);
    EXPECT_EQ(protocol->payloads, payloads);
    EXPECT_TRUE(protocol->errors.empty());
    EXPECT_FALSE(protocol->offThread);

    protocol->disconnect();
    ASSERT_TRUE(pollUntil([&] { return relays.relayStats(0)["closes"].size() == 1; }));
}

TEST_F(SessionTest, ReorderedAndRepeatedFramesAreDeliveredOnceInOrder)
{
    RelayCluster relays(2);
    addRelays(relays, {0, 0});
    relays.command("script 2@0,1@1,1@0,3@1");
    MainThreadProtocolPtr protocol = connectThrough(relays);
    ASSERT_TRUE(pollUntil([&] { return carriers(relays, 2).size() == 2; }));
    for (const std::string& payload : numbered(3))
        sendText(protocol, payload);
    ASSERT_TRUE(pollUntil([&] { return protocol->payloads.size() == 3; }));
    EXPECT_EQ(protocol->payloads, numbered(3));

    // Late copies of what was delivered are dropped.
    const uint32 session = openedSession(relays, 0);
    relays.inject(0, dataFrame(session, 2, 0, lineFrame("late copy")));
    relays.inject(1, dataFrame(session, 4, 0, lineFrame("frame 4")));
    ASSERT_TRUE(pollUntil([&] { return protocol->payloads.size() == 4; }));
    EXPECT_EQ(protocol->payloads.back(), "frame 4");
}

TEST_F(SessionTest, AcknowledgedFramesAreReleased)
{
    RelayCluster relays(1);
    addRelays(relays, {0});
    relays.command("hold 1");
    MainThreadProtocolPtr protocol = connectThrough(relays);
    const uint32 id = openedSession(relays, 0);
    const SessionPtr session = g_proxy.getSession(id);
    ASSERT_TRUE(session);
    for (const std::string& payload : numbered(6))
        sendText(protocol, payload);
    ASSERT_TRUE(pollUntil([&] { return relays.relayStats(0)["data"].size() == 6; }));
    // The worker counts a frame just after it went out, so the relay may see it first.
    EXPECT_TRUE(pollUntil([&] { return session->getUnacknowledgedCount() == 6u; }))
        << session->getUnacknowledgedCount();

    relays.inject(0, dataFrame(id, 1, 5, lineFrame("ack 5")));
    ASSERT_TRUE(pollUntil([&] { return session->getUnacknowledgedCount() == 1; }));
    ASSERT_TRUE(pollUntil([&] { return protocol->payloads.size() == 1; }));
    EXPECT_EQ(protocol->payloads.front(), "ack 5");

    // What the session sends next acknowledges what it has received.
    sendText(protocol, "after");
    ASSERT_TRUE(pollUntil([&] { return relays.relayStats(0)["acks"].size() == 7; }));
    EXPECT_EQ(relays.relayStats(0)["acks"].back().get<uint32>(), 1u);
}

TEST_F(SessionTest, KilledRelayIsReplacedAndGetsEveryUnacknowledgedFrame)
{
    RelayCluster relays(3);
    addRelays(relays, {100, 150, 400});
    relays.command("hold 1");
    MainThreadProtocolPtr protocol = connectThrough(relays);
    ASSERT_TRUE(pollUntil([&] { return carriers(relays, 3) == std::vector<int>{0, 1}; }));
    for (const std::string& payload : numbered(3))
        sendText(protocol, payload);
    ASSERT_TRUE(pollUntil([&] { return relays.relayStats(1)["data"].size() == 3; }));
    EXPECT_TRUE(relays.relayStats(2)["data"].empty());

    relays.command("kill 0");
    ASSERT_TRUE(pollUntil([&] { return relays.relayStats(2)["data"].size() == 3; }));
    EXPECT_EQ(ids(relays.relayStats(2)["data"]), (std::vector<uint32>{1, 2, 3}));
    EXPECT_EQ(ids(relays.relayStats(2)["opens"]).size(), 1u);

    relays.command("hold 0");
    ASSERT_TRUE(pollUntil([&] { return protocol->payloads.size() == 3; }));
    EXPECT_EQ(protocol->payloads, numbered(3));
    EXPECT_TRUE(protocol->errors.empty());
}

TEST_F(SessionTest, TerminatedProxyLeavesTheChosenSet)
{
    RelayCluster relays(2);
    g_proxy.setMaxActiveProxies(1);
    addRelays(relays, {0, 500});
    MainThreadProtocolPtr protocol = connectThrough(relays);
    ASSERT_TRUE(pollUntil([&] { return carriers(relays, 2) == std::vector<int>{0}; }));
    g_proxy.removeProxy("127.0.0.1", relays.relayPort(0));
    ASSERT_TRUE(pollUntil([&] { return carriers(relays, 2).size() == 2; }));
    sendText(protocol, "moved");
    ASSERT_TRUE(pollUntil([&] { return protocol->payloads.size() == 1; }));
    EXPECT_TRUE(relays.relayStats(0)["data"].empty());
    EXPECT_TRUE(protocol->errors.empty());
}

TEST_F(SessionTest, MuchBetterCandidateReplacesTheWorstChosen)
{
    RelayCluster relays(4);
    addRelays(relays, {100, 150});
    MainThreadProtocolPtr protocol = connectThrough(relays);
    const uint32 id = openedSession(relays, 0);
    ASSERT_TRUE(pollUntil([&] { return carriers(relays, 2).size() == 2; }));

    // 140 + 20 is not below 150: kept out. A frame sent once the session has
    // weighed it reaches both first relays, so neither was replaced.
    g_proxy.addProxy("127.0.0.1", relays.relayPort(2), 140);
    ASSERT_TRUE(waitReady(3));
    ASSERT_TRUE(weighed(id));
    sendText(protocol, "marker");
    ASSERT_TRUE(pollUntil([&] { return relays.relayStats(0)["data"].size() == 1; }));
    ASSERT_TRUE(pollUntil([&] { return relays.relayStats(1)["data"].size() == 1; }));
    EXPECT_TRUE(relays.relayStats(2)["opens"].empty());

    // 100 + 20 is: opened, and the 150 proxy is closed.
    g_proxy.addProxy("127.0.0.1", relays.relayPort(3), 100);
    ASSERT_TRUE(pollUntil([&] { return !relays.relayStats(3)["opens"].empty(); }));
    ASSERT_TRUE(pollUntil([&] { return !relays.relayStats(1)["closes"].empty(); }));
    EXPECT_EQ(ids(relays.relayStats(1)["closes"]), std::vector<uint32>{id});
    EXPECT_TRUE(relays.relayStats(0)["closes"].empty());
    EXPECT_EQ(g_proxy.getSession(id)->getChosenCount(), 2u);
}

TEST_F(SessionTest, OneProxyWhenTheMaximumIsSetToZero)
{
    RelayCluster relays(2);
    g_proxy.setMaxActiveProxies(0);
    addRelays(relays, {0, 0});
    MainThreadProtocolPtr protocol = connectThrough(relays);
    ASSERT_TRUE(pollUntil([&] { return carriers(relays, 2).size() == 1; }));
    const uint32 id = openedSession(relays, carriers(relays, 2).front());
    ASSERT_TRUE(weighed(id));
    EXPECT_EQ(g_proxy.getSession(id)->getChosenCount(), 1u);
    // Its echo comes back once the relays have seen everything sent before it.
    sendText(protocol, "marker");
    ASSERT_TRUE(pollUntil([&] { return protocol->payloads.size() == 1; }));
    EXPECT_EQ(carriers(relays, 2).size(), 1u);
}

TEST_F(SessionTest, FrameSizeLimit)
{
    RelayCluster relays(1);
    addRelays(relays, {0});
    MainThreadProtocolPtr largest = connectThrough(relays);
    const std::string payload(65519, 'x'); // a 65521-byte line frame
    sendText(largest, payload);
    ASSERT_TRUE(pollUntil([&] { return largest->payloads.size() == 1; }));
    EXPECT_EQ(largest->payloads.front(), payload);

    MainThreadProtocolPtr tooLarge = connectThrough(relays);
    sendText(tooLarge, payload + "x");
    ASSERT_TRUE(pollUntil([&] { return tooLarge->errors.size() == 1; }));
    EXPECT_EQ(tooLarge->errors.front(), boost::asio::error::eof);
    EXPECT_TRUE(logged("cannot carry a frame of 65522 bytes"));
    EXPECT_TRUE(largest->errors.empty());
}

TEST_F(SessionTest, SessionEndings)
{
    RelayCluster relays(1);
    addRelays(relays, {0});

    // Closed by the relay, twice: one "end of file". A frame for another
    // session, sent after the closes on the same stream, marks the end of
    // what they caused.
    MainThreadProtocolPtr witness = connectThrough(relays);
    const uint32 witnessId = openedSession(relays, 0);
    MainThreadProtocolPtr closed = connectThrough(relays);
    ASSERT_TRUE(pollUntil([&] { return relays.relayStats(0)["opens"].size() == 2; }));
    const uint32 id = relays.relayStats(0)["opens"].back().get<uint32>();
    relays.command((boost::format("closesession 0 %d") % id).str());
    relays.command((boost::format("closesession 0 %d") % id).str());
    relays.inject(0, dataFrame(witnessId, 1, 0, lineFrame("marker")));
    ASSERT_TRUE(pollUntil([&] { return witness->payloads.size() == 1; }));
    EXPECT_EQ(closed->errors, std::vector<boost::system::error_code>{boost::asio::error::eof});
    EXPECT_FALSE(closed->isConnected());

    // Running too far ahead: refused.
    MainThreadProtocolPtr flooded = connectThrough(relays);
    ASSERT_TRUE(pollUntil([&] { return relays.relayStats(0)["opens"].size() == 3; }));
    const uint32 second = relays.relayStats(0)["opens"].back().get<uint32>();
    relays.inject(0, dataFrame(second, 1 + Session::MaxHeldFrames, 0, lineFrame("far ahead")));
    ASSERT_TRUE(pollUntil([&] { return !flooded->errors.empty(); }));
    EXPECT_EQ(flooded->errors.front(), boost::asio::error::eof);
    EXPECT_TRUE(logged("refused frame 1025"));

    // Within the bound, frames wait for the gap to close.
    MainThreadProtocolPtr gapped = connectThrough(relays);
    ASSERT_TRUE(pollUntil([&] { return relays.relayStats(0)["opens"].size() == 4; }));
    const uint32 third = relays.relayStats(0)["opens"].back().get<uint32>();
    relays.inject(0, dataFrame(third, Session::MaxHeldFrames, 0, lineFrame("last held")));
    relays.inject(0, dataFrame(third, 1, 0, lineFrame("first")));
    ASSERT_TRUE(pollUntil([&] { return gapped->payloads.size() == 1; }));
    EXPECT_TRUE(gapped->errors.empty());
    EXPECT_FALSE(witness->offThread || closed->offThread || flooded->offThread || gapped->offThread);
}

TEST_F(SessionTest, SilentSessionTimesOut)
{
    ProxyTimings timings = fastTimings();
    timings.sessionTimeout = std::chrono::milliseconds(300);
    restart(timings);
    RelayCluster relays(1);
    addRelays(relays, {0});
    relays.command("hold 1");
    // Taken before the session exists: the worker starts its silence at
    // some moment after this one, which a busy machine can put well before
    // connectThrough returns.
    const auto start = std::chrono::steady_clock::now();
    MainThreadProtocolPtr protocol = connectThrough(relays);
    ASSERT_TRUE(pollUntil([&] { return !protocol->errors.empty(); }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, timings.sessionTimeout);
    EXPECT_EQ(protocol->errors.front(), boost::system::error_code(10060, boost::system::system_category()));
}

TEST_F(SessionTest, FramesWaitForAProxyAndClearEndsEverySession)
{
    RelayCluster relays(1);
    MainThreadProtocolPtr protocol(new MainThreadProtocol);
    protocol->connect("proxy", relays.echoPort());
    sendText(protocol, "waiting");
    g_proxy.addProxy("127.0.0.1", relays.relayPort(0), 0);
    // The session was made before any relay; it sends what waited once one is ready.
    ASSERT_TRUE(pollUntil([&] { return relays.relayStats(0)["data"].size() == 1; }));

    g_proxy.clear();
    ASSERT_TRUE(pollUntil([&] { return !protocol->errors.empty(); }));
    EXPECT_EQ(protocol->errors.front(), boost::asio::error::eof);
    EXPECT_FALSE(g_proxy.hasProxies());
    EXPECT_EQ(g_proxy.createSession(1, nullptr, [](const boost::system::error_code&) {}), 0u);
}
