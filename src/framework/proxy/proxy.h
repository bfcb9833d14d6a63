#pragma once

#include "relayframe.h"

#include <framework/stdext/types.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

class Proxy;
class Session;
typedef std::shared_ptr<Proxy> ProxyPtr;
typedef std::shared_ptr<Session> SessionPtr;

// The periods and limits of proxies and sessions. Tests shorten them; they
// are set only while the manager is idle.
struct ProxyTimings
{
    std::chrono::milliseconds checkPeriod{2500};
    std::chrono::milliseconds connectLimit{12500};
    std::chrono::milliseconds pingLimit{7500};
    std::chrono::milliseconds sessionCheckPeriod{500};
    std::chrono::milliseconds sessionTimeout{30000};
};

class ResolveRequest;

// One TCP connection to one relay proxy: keeps itself connected, pings, and
// carries the frames of this client's sessions. Everything but start,
// terminate and the published values runs on the proxy manager's worker.
class Proxy : public std::enable_shared_from_this<Proxy>
{
public:
    enum State { Idle = 0, Connecting = 1, Connected = 2, Ready = 3 };
    static constexpr uint32 DisconnectedPing = 5000;

    Proxy(boost::asio::io_context& ioContext, const std::string& host, uint16 port, uint16 destinationPort,
          int priority);
    ~Proxy();

    // Any thread: both only post their work to the worker.
    void start();
    void terminate();

    void openSession(uint32 sessionId, uint16 destinationPort);
    void closeSession(uint32 sessionId);
    // Queued whole; written one frame at a time, in order, once connected.
    void send(const ProxyPacketPtr& frame);

    // Published for the main thread.
    const std::string& getHost() const { return m_host; }
    uint16 getPort() const { return m_port; }
    uint16 getDestinationPort() const { return m_destinationPort; }
    int getPriority() const { return m_priority; }
    uint32 getPing() const { return m_ping; }
    int getState() const { return m_state; }
    bool isTerminated() const { return m_terminated; }
    // Priority plus ping, summed as unsigned 32-bit values: lower is better.
    uint32 getScore() const { return uint32(m_priority) + m_ping.load(); }
    std::string getResolvedAddress() const;
    std::string getDebugInfo() const;

private:
    void check(const boost::system::error_code& error);
    void armCheck();
    void connect();
    void onResolve(uint32 generation, const boost::system::error_code& error, const boost::asio::ip::address& address);
    void onConnect(uint32 generation, const boost::system::error_code& error);
    void disconnect();
    void sendPing();
    void onPing();
    void readHeader();
    void onHeader(uint32 generation, const boost::system::error_code& error, std::size_t count);
    void onPacket(uint32 generation, const boost::system::error_code& error, std::size_t count);
    void writeFront();
    void onWrite(uint32 generation, const boost::system::error_code& error, std::size_t count);
    void cancelResolve();
    int64 elapsedMillis() const;
    std::string label() const;

    boost::asio::io_context& m_ioContext;
    boost::asio::steady_timer m_checkTimer;
    boost::asio::ip::tcp::socket m_socket;
    // Name resolution runs outside the io service, so that nothing waits
    // for a resolver that hangs; see ResolveRequest.
    std::shared_ptr<ResolveRequest> m_resolve;
    std::atomic<int> m_state{Idle};
    const std::string m_host;
    const uint16 m_port;
    const uint16 m_destinationPort;
    std::atomic<bool> m_terminated{false};
    std::array<uint8, RelayFrame::MaxBodySize> m_receiveBuffer;
    std::deque<ProxyPacketPtr> m_sendQueue;
    bool m_writing = false;
    bool m_waitingPingReply = false;
    std::atomic<uint32> m_ping{0};
    const int m_priority;
    std::chrono::steady_clock::time_point m_stateTime;
    std::atomic<uint32> m_framesIn{0}, m_framesOut{0}, m_bytesIn{0}, m_bytesOut{0};
    std::atomic<uint32> m_connectionAttempts{0};
    std::atomic<uint32> m_openSessions{0};
    mutable std::mutex m_addressMutex;
    std::string m_resolvedAddress;
    // Counts sockets, so that completions of an earlier one are ignored
    // instead of disconnecting its successor.
    uint32 m_generation = 0;
};
