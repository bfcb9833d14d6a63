#include "support/proxy/proxytesting.h"

#include <framework/net/outputmessage.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <boost/format.hpp>

#include <iomanip>
#include <sstream>

using boost::asio::ip::tcp;

RelayCluster::RelayCluster(int relays)
    : m_process(std::string("python3 ") + KESTRUNE_RELAY_PEER + " " + std::to_string(relays)), m_control(m_context)
{
    m_control.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), m_process.port()));
    std::istringstream ports(command("ports"));
    unsigned port;
    while (ports >> port)
        m_ports.push_back(uint16(port));
    EXPECT_EQ(m_ports.size(), std::size_t(relays + 1));
}

RelayCluster::~RelayCluster()
{
    boost::system::error_code ignored;
    m_control.close(ignored);
}

std::string RelayCluster::command(const std::string& line)
{
    boost::asio::write(m_control, boost::asio::buffer(line + "\n"));
    boost::asio::streambuf reply;
    boost::asio::read_until(m_control, reply, '\n');
    std::string text((std::istreambuf_iterator<char>(&reply)), std::istreambuf_iterator<char>());
    return text.substr(0, text.size() - 1);
}

nlohmann::json RelayCluster::stats()
{
    return nlohmann::json::parse(command("stats"));
}

void RelayCluster::inject(int relay, const std::vector<uint8>& bytes)
{
    std::ostringstream hex;
    for (uint8 byte : bytes)
        hex << std::hex << std::setw(2) << std::setfill('0') << int(byte);
    EXPECT_EQ(command((boost::format("inject %d %s") % relay % hex.str()).str()), "ok");
}

ProxyTimings ProxyTest::fastTimings()
{
    ProxyTimings timings;
    timings.checkPeriod = std::chrono::milliseconds(40);
    timings.connectLimit = std::chrono::milliseconds(600);
    timings.pingLimit = std::chrono::milliseconds(400);
    timings.sessionCheckPeriod = std::chrono::milliseconds(20);
    timings.sessionTimeout = std::chrono::seconds(10);
    return timings;
}

void ProxyTest::SetUp()
{
    NetTest::SetUp();
    g_proxy.setTimings(fastTimings());
    g_proxy.setMaxActiveProxies(2);
    // Sessions that earlier tests made while the manager was idle end first.
    g_proxy.clear();
    g_proxy.init();
}

void ProxyTest::TearDown()
{
    const auto start = std::chrono::steady_clock::now();
    g_proxy.terminate();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500)) << "terminate took long";
    g_proxy.setTimings(ProxyTimings());
    g_proxy.setMaxActiveProxies(2);
    NetTest::TearDown();
}

void ProxyTest::restart(const ProxyTimings& timings)
{
    g_proxy.terminate();
    g_proxy.setTimings(timings);
    g_proxy.init();
}

bool ProxyTest::waitReady(std::size_t count)
{
    return pollUntil([&] {
        std::size_t ready = 0;
        for (const ProxyPtr& proxy : g_proxy.getProxyList())
            ready += proxy->getState() == Proxy::Ready;
        return ready >= count;
    });
}

uint32 ProxyTest::openedSession(RelayCluster& relays, int relay)
{
    uint32 session = 0;
    EXPECT_TRUE(pollUntil([&] {
        nlohmann::json opens = relays.relayStats(relay)["opens"];
        if (opens.empty())
            return false;
        session = opens.back().get<uint32>();
        return true;
    }));
    return session;
}

void MainThreadProtocol::onConnect()
{
    offThread |= std::this_thread::get_id() != mainThread;
    RecordingProtocol::onConnect();
}

void MainThreadProtocol::onRecv(const InputMessagePtr& inputMessage)
{
    offThread |= std::this_thread::get_id() != mainThread;
    RecordingProtocol::onRecv(inputMessage);
}

void MainThreadProtocol::onError(const boost::system::error_code& error)
{
    offThread |= std::this_thread::get_id() != mainThread;
    RecordingProtocol::onError(error);
}

void sendText(const ProtocolPtr& protocol, const std::string& payload)
{
    OutputMessagePtr message(new OutputMessage);
    message->addBytes(reinterpret_cast<const uint8*>(payload.data()), payload.size());
    protocol->send(message);
}

std::string lineFrame(const std::string& payload)
{
    std::string frame;
    frame += char(payload.size() & 0xFF);
    frame += char(payload.size() >> 8);
    return frame + payload;
}

std::vector<uint8> dataFrame(uint32 sessionId, uint32 packetId, uint32 acknowledgement, const std::string& relayed)
{
    std::vector<uint8> bytes(relayed.begin(), relayed.end());
    ProxyPacketPtr frame = RelayFrame::makeData(sessionId, packetId, acknowledgement, bytes);
    return *frame;
}
