#pragma once

#include "support/net/nettesting.h"

#include <framework/proxy/proxymanager.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <nlohmann/json.hpp>

#include <string>
#include <thread>
#include <vector>

// The relay service of relaypeer.py: a few relays sharing their sessions,
// forwarding to an echo backend; driven through its control port.
class RelayCluster
{
public:
    explicit RelayCluster(int relays = 3);
    ~RelayCluster();
    std::string command(const std::string& line);
    uint16 relayPort(int relay) const { return m_ports.at(relay); }
    uint16 echoPort() const { return m_ports.back(); }
    // What each relay saw: conns, pings, data (packet ids), opens, closes, acks.
    nlohmann::json stats();
    nlohmann::json relayStats(int relay) { return stats().at(relay); }
    // Raw bytes sent to the client through the relay's newest connection.
    void inject(int relay, const std::vector<uint8>& bytes);

private:
    PeerProcess m_process;
    boost::asio::io_context m_context;
    boost::asio::ip::tcp::socket m_control;
    std::vector<uint16> m_ports;
};

// The proxy manager running with periods short enough for tests, and a
// relay cluster to talk to.
class ProxyTest : public NetTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    static ProxyTimings fastTimings();
    // Restarts the manager with other periods.
    void restart(const ProxyTimings& timings);
    // Waits until this many proxies are ready.
    bool waitReady(std::size_t count);
    // The session a relayed protocol uses, as the relays saw it opened.
    uint32 openedSession(RelayCluster& relays, int relay);

    std::thread::id m_mainThread = std::this_thread::get_id();
};

// A recording protocol that also checks that it is only ever entered on the
// main thread, where every Lua call must stay.
class MainThreadProtocol : public RecordingProtocol
{
public:
    std::thread::id mainThread = std::this_thread::get_id();
    bool offThread = false;

protected:
    void onConnect() override;
    void onRecv(const InputMessagePtr& inputMessage) override;
    void onError(const boost::system::error_code& error) override;
};
typedef stdext::shared_object_ptr<MainThreadProtocol> MainThreadProtocolPtr;

void sendText(const ProtocolPtr& protocol, const std::string& payload);
// A relay data frame as the relays send it.
std::vector<uint8> dataFrame(uint32 sessionId, uint32 packetId, uint32 acknowledgement, const std::string& relayed);
// A line-protocol frame without options: u16 size and the payload.
std::string lineFrame(const std::string& payload);
