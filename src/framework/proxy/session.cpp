#include "session.h"
#include "proxymanager.h"

#include <framework/core/logger.h>
#include <framework/net/netiocontext.h>
#include <framework/stdext/format.h>

#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>

Session::Session(boost::asio::io_context& ioContext, uint32 id, uint16 port, ProxyRecvCallback recvCallback,
                 ProxyDisconnectCallback disconnectCallback)
    : m_ioContext(ioContext), m_checkTimer(ioContext), m_id(id), m_port(port), m_recvCallback(std::move(recvCallback)),
      m_disconnectCallback(std::move(disconnectCallback))
{
}

void Session::start(int maxProxies)
{
    m_maxProxies = maxProxies;
    boost::asio::post(m_ioContext, [self = shared_from_this()] {
        g_proxy.registerWorkerSession(self);
        self->m_lastActivity = std::chrono::steady_clock::now();
        self->check({});
    });
}

void Session::check(const boost::system::error_code& error)
{
    if (error == boost::asio::error::operation_aborted || m_terminated)
        return;
    const ProxyTimings& timings = g_proxy.getTimings();
    if (std::chrono::steady_clock::now() - m_lastActivity > timings.sessionTimeout) {
        terminate(boost::system::error_code(10060, boost::system::system_category()));
        return;
    }
    selectProxies();
    ++m_checkCount;
    m_checkTimer.expires_after(timings.sessionCheckPeriod);
    m_checkTimer.async_wait(
        [self = shared_from_this()](const boost::system::error_code& error) { self->check(error); });
}

void Session::selectProxies()
{
    const ProxySet& active = g_proxy.workerProxies();
    // A terminated proxy is no longer among the active ones, so the walk
    // below would never meet it again: it leaves here, and the session can
    // move on to another proxy.
    for (auto it = m_chosenProxies.begin(); it != m_chosenProxies.end();) {
        if ((*it)->isTerminated() || !active.count(*it))
            it = m_chosenProxies.erase(it);
        else
            ++it;
    }

    ProxyPtr best, worst, candidate;
    uint32 bestScore = 0, worstScore = 0, candidateScore = 0;
    for (const ProxyPtr& proxy : active) {
        if (proxy->getDestinationPort() != 0 && proxy->getDestinationPort() != m_port)
            continue;
        const bool chosen = m_chosenProxies.count(proxy) != 0;
        if (proxy->getState() != Proxy::Ready) {
            if (chosen)
                m_chosenProxies.erase(proxy);
            continue;
        }
        const uint32 score = proxy->getScore();
        if (chosen) {
            if (!best || score < bestScore) {
                best = proxy;
                bestScore = score;
            }
            if (!worst || score > worstScore) {
                worst = proxy;
                worstScore = score;
            }
        } else if (!candidate || score < candidateScore) {
            candidate = proxy;
            candidateScore = score;
        }
    }

    if (candidate) {
        const bool replace = worst && worst != best && candidateScore + 20 < worstScore;
        if (int(m_chosenProxies.size()) != m_maxProxies || replace) {
            candidate->openSession(m_id, m_port);
            m_chosenProxies.insert(candidate);
            for (const auto& [packetId, frame] : m_sentFrames)
                candidate->send(frame);
            if (int(m_chosenProxies.size()) > m_maxProxies && worst) {
                worst->closeSession(m_id);
                m_chosenProxies.erase(worst);
            }
        }
    }
    publish();
}

void Session::onProxyFrame(uint32 packetId, uint32 acknowledgement, const ProxyPacketPtr& frame)
{
    if (m_terminated || packetId < m_nextReceiveId)
        return;
    if (packetId - m_nextReceiveId >= MaxHeldFrames) {
        g_logger.error(stdext::format("relay session %u refused frame %u: more than %u frames ahead of frame %u", m_id,
                                      packetId, MaxHeldFrames, m_nextReceiveId));
        terminate(boost::asio::error::eof);
        return;
    }
    m_sentFrames.erase(m_sentFrames.begin(), m_sentFrames.upper_bound(acknowledgement));
    m_lastActivity = std::chrono::steady_clock::now();
    publish();
    if (!m_receivedFrames.emplace(packetId, frame).second || packetId != m_nextReceiveId)
        return;
    while (!m_receivedFrames.empty() && m_receivedFrames.begin()->first == m_nextReceiveId) {
        ++m_nextReceiveId;
        if (m_recvCallback)
            m_recvCallback(m_receivedFrames.begin()->second);
        m_receivedFrames.erase(m_receivedFrames.begin());
    }
}

void Session::send(const ProxyPacketPtr& frame)
{
    if (!frame || frame->empty() || frame->size() > RelayFrame::MaxRelayedSize) {
        g_logger.error(
            stdext::format("relay session %u cannot carry a frame of %d bytes", m_id, frame ? int(frame->size()) : 0));
        terminate(boost::asio::error::eof);
        return;
    }
    boost::asio::post(m_ioContext, [self = shared_from_this(), frame] { self->sendFrame(frame); });
}

void Session::sendFrame(const ProxyPacketPtr& frame)
{
    if (m_terminated)
        return;
    const uint32 packetId = m_nextSendId++;
    ProxyPacketPtr data = RelayFrame::makeData(m_id, packetId, m_nextReceiveId - 1, *frame);
    m_sentFrames.emplace(packetId, data);
    for (const ProxyPtr& proxy : m_chosenProxies)
        proxy->send(data);
    publish();
}

void Session::terminate(const boost::system::error_code& error)
{
    if (m_terminated.exchange(true))
        return;
    boost::asio::post(m_ioContext, [self = shared_from_this(), error] {
        g_proxy.unregisterWorkerSession(self);
        if (self->m_disconnectCallback)
            self->m_disconnectCallback(error);
        for (const ProxyPtr& proxy : self->m_chosenProxies)
            proxy->closeSession(self->m_id);
        self->m_chosenProxies.clear();
        self->m_checkTimer.cancel();
        self->m_sentFrames.clear();
        self->m_receivedFrames.clear();
        self->publish();
        // The callbacks hold their owners (line protocols); those must be
        // released on the main thread, where they were made and live.
        boost::asio::post(g_netIoContext, [recv = std::move(self->m_recvCallback),
                                           disconnect = std::move(self->m_disconnectCallback)] {});
        self->m_recvCallback = nullptr;
        self->m_disconnectCallback = nullptr;
    });
}

void Session::publish()
{
    m_unacknowledged = m_sentFrames.size();
    m_chosenCount = m_chosenProxies.size();
}
