#pragma once

#include "proxy.h"
#include "relayframe.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/system/error_code.hpp>

#include <atomic>
#include <functional>
#include <map>
#include <set>

typedef std::function<void(const ProxyPacketPtr&)> ProxyRecvCallback;
typedef std::function<void(const boost::system::error_code&)> ProxyDisconnectCallback;
// Ordered by identity, so that every walk over it is repeatable.
typedef std::set<ProxyPtr> ProxySet;

// One relayed line-protocol stream: numbers its frames, sends each through the
// best few proxies at once, takes them back from whichever delivers first,
// drops duplicates, restores the order, and resends what the other side has
// not acknowledged to every proxy it takes into use. Its maps and chosen set
// belong to the manager's worker; the main thread only starts, sends and
// terminates, and each of those posts.
class Session : public std::enable_shared_from_this<Session>
{
public:
    // Frames held ahead of the next expected one; a peer that runs further
    // ahead ends the session instead of filling our memory.
    static constexpr uint32 MaxHeldFrames = 1024;

    Session(boost::asio::io_context& ioContext, uint32 id, uint16 port, ProxyRecvCallback recvCallback,
            ProxyDisconnectCallback disconnectCallback);

    uint32 getId() const { return m_id; }
    uint16 getPort() const { return m_port; }
    bool isTerminated() const { return m_terminated; }
    // Frames sent and not yet acknowledged, as last seen by the worker.
    std::size_t getUnacknowledgedCount() const { return m_unacknowledged; }
    std::size_t getChosenCount() const { return m_chosenCount; }
    // How often the worker has weighed the proxies: once it has moved on by
    // two, the proxies as they stood before were weighed at least once.
    uint32 getCheckCount() const { return m_checkCount; }

    void start(int maxProxies);
    // A frame that cannot fit a data frame ends the session.
    void send(const ProxyPacketPtr& frame);
    // Any thread; the first call wins.
    void terminate(const boost::system::error_code& error);

    // Worker: a data frame for this session from one of its proxies.
    void onProxyFrame(uint32 packetId, uint32 acknowledgement, const ProxyPacketPtr& frame);

private:
    void check(const boost::system::error_code& error);
    void selectProxies();
    void sendFrame(const ProxyPacketPtr& frame);
    void publish();

    boost::asio::io_context& m_ioContext;
    boost::asio::steady_timer m_checkTimer;
    const uint32 m_id;
    const uint16 m_port;
    std::atomic<bool> m_terminated{false};
    ProxyRecvCallback m_recvCallback;
    ProxyDisconnectCallback m_disconnectCallback;
    ProxySet m_chosenProxies;
    int m_maxProxies = 1;
    std::map<uint32, ProxyPacketPtr> m_receivedFrames;
    std::map<uint32, ProxyPacketPtr> m_sentFrames;
    uint32 m_nextReceiveId = 1;
    uint32 m_nextSendId = 1;
    std::chrono::steady_clock::time_point m_lastActivity;
    std::atomic<std::size_t> m_unacknowledged{0};
    std::atomic<std::size_t> m_chosenCount{0};
    std::atomic<uint32> m_checkCount{0};
};
