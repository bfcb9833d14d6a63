#include "proxymanager.h"

#include <framework/core/logger.h>
#include <framework/stdext/format.h>

#include <boost/asio/error.hpp>

#include <algorithm>
#include <chrono>

ProxyManager g_proxy;

ProxyManager::ProxyManager() = default;

ProxyManager::~ProxyManager()
{
    if (m_worker.joinable()) {
        m_work.reset();
        m_ioContext.stop();
        m_worker.join();
    }
}

void ProxyManager::init()
{
    if (m_running)
        return;
    m_ioContext.restart();
    m_work.emplace(m_ioContext.get_executor());
    m_running = true;
    m_worker = std::thread([this] {
        for (;;) {
            try {
                m_ioContext.run();
                return;
            } catch (const std::exception& e) {
                g_logger.error(stdext::format("proxy manager: %s", e.what()));
            }
        }
    });
}

void ProxyManager::terminate()
{
    if (!m_running)
        return;
    m_running = false;
    clear();
    m_work.reset();
    // Terminated proxies close their sockets and cancel their timers and
    // lookups, so the worker runs out of work at once.
    m_worker.join();
    m_ioContext.stop();
}

void ProxyManager::clear()
{
    for (const std::weak_ptr<Session>& entry : m_sessions)
        if (SessionPtr session = entry.lock())
            session->terminate(boost::asio::error::eof);
    m_sessions.clear();
    for (const std::weak_ptr<Proxy>& entry : m_proxies)
        if (ProxyPtr proxy = entry.lock())
            proxy->terminate();
    m_proxies.clear();
}

template<typename F> void ProxyManager::forLiveProxies(F&& visit)
{
    for (const std::weak_ptr<Proxy>& entry : m_proxies)
        if (ProxyPtr proxy = entry.lock())
            visit(proxy);
}

bool ProxyManager::hasProxies()
{
    return std::any_of(m_proxies.begin(), m_proxies.end(), [](const auto& entry) { return !entry.expired(); });
}

void ProxyManager::addProxy(const std::string& host, uint16 port, int priority)
{
    addProxyEntry(host, port, std::nullopt, priority);
}

void ProxyManager::addExtendedProxy(const std::string& host, uint16 port, uint16 destinationPort, int priority)
{
    addProxyEntry(host, port, destinationPort, priority);
}

void ProxyManager::addProxyEntry(const std::string& host, uint16 port, std::optional<uint16> destinationPort,
                                 int priority)
{
    bool exists = false;
    forLiveProxies([&](const ProxyPtr& proxy) {
        exists |= proxy->getHost() == host && proxy->getPort() == port &&
                  (!destinationPort || proxy->getDestinationPort() == *destinationPort);
    });
    if (exists)
        return;
    auto proxy = std::make_shared<Proxy>(m_ioContext, host, port, destinationPort.value_or(0), priority);
    proxy->start();
    m_proxies.push_back(proxy);
}

void ProxyManager::removeProxy(const std::string& host, uint16 port)
{
    removeProxyEntries(host, port, std::nullopt);
}

void ProxyManager::removeExtendedProxy(const std::string& host, uint16 port, uint16 destinationPort)
{
    removeProxyEntries(host, port, destinationPort);
}

void ProxyManager::removeProxyEntries(const std::string& host, uint16 port, std::optional<uint16> destinationPort)
{
    std::erase_if(m_proxies, [&](const std::weak_ptr<Proxy>& entry) {
        ProxyPtr proxy = entry.lock();
        if (!proxy)
            return true;
        if (proxy->getHost() != host || proxy->getPort() != port ||
            (destinationPort && proxy->getDestinationPort() != *destinationPort))
            return false;
        proxy->terminate();
        return true;
    });
}

std::map<std::string, uint32> ProxyManager::getProxies()
{
    std::map<std::string, uint32> proxies;
    forLiveProxies([&](const ProxyPtr& proxy) {
        proxies[stdext::format("%s:%d", proxy->getHost(), proxy->getPort())] = proxy->getPing();
    });
    return proxies;
}

std::map<std::string, std::string> ProxyManager::getProxiesDebugInfo()
{
    std::map<std::string, std::string> proxies;
    forLiveProxies([&](const ProxyPtr& proxy) {
        proxies[stdext::format("%s:%d", proxy->getHost(), proxy->getPort())] = proxy->getDebugInfo();
    });
    return proxies;
}

uint32 ProxyManager::getPing()
{
    uint32 best = 0;
    forLiveProxies([&](const ProxyPtr& proxy) {
        const uint32 ping = proxy->getPing();
        if (ping != 0 && (best == 0 || ping < best))
            best = ping;
    });
    return best;
}

uint32 ProxyManager::newSessionId()
{
    const auto nanos =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    uint32 id = uint32(nanos);
    // Two sessions must never share an id, however close their creations.
    while (id == 0 || getSession(id))
        ++id;
    return id;
}

uint32 ProxyManager::createSession(uint16 port, ProxyRecvCallback recvCallback,
                                   ProxyDisconnectCallback disconnectCallback)
{
    if (!recvCallback || !disconnectCallback)
        return 0;
    auto session = std::make_shared<Session>(m_ioContext, newSessionId(), port, std::move(recvCallback),
                                             std::move(disconnectCallback));
    session->start(m_maxActiveProxies);
    m_sessions.push_back(session);
    return session->getId();
}

void ProxyManager::closeSession(uint32 sessionId)
{
    if (!m_running)
        return;
    std::erase_if(m_sessions, [&](const std::weak_ptr<Session>& entry) {
        SessionPtr session = entry.lock();
        if (!session)
            return true;
        if (session->getId() != sessionId)
            return false;
        session->terminate(boost::asio::error::eof);
        return true;
    });
}

bool ProxyManager::send(uint32 sessionId, const ProxyPacketPtr& packet)
{
    SessionPtr session = getSession(sessionId);
    if (!session)
        return false;
    session->send(packet);
    return true;
}

std::vector<ProxyPtr> ProxyManager::getProxyList()
{
    std::vector<ProxyPtr> proxies;
    forLiveProxies([&](const ProxyPtr& proxy) { proxies.push_back(proxy); });
    return proxies;
}

SessionPtr ProxyManager::getSession(uint32 sessionId)
{
    for (const std::weak_ptr<Session>& entry : m_sessions)
        if (SessionPtr session = entry.lock(); session && session->getId() == sessionId)
            return session;
    return nullptr;
}

SessionPtr ProxyManager::findWorkerSession(uint32 sessionId)
{
    auto it = m_sessionMap.find(sessionId);
    return it != m_sessionMap.end() ? it->second.lock() : nullptr;
}

void ProxyManager::registerWorkerSession(const SessionPtr& session)
{
    m_sessionMap[session->getId()] = session;
}

void ProxyManager::unregisterWorkerSession(const SessionPtr& session)
{
    auto it = m_sessionMap.find(session->getId());
    if (it != m_sessionMap.end() && it->second.lock() == session)
        m_sessionMap.erase(it);
}
