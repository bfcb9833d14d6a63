#pragma once

#include "proxy.h"
#include "session.h"

#include <framework/stdext/types.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

// The relay service: keeps relay proxies connected and pinged, and carries
// line-protocol streams through them as sessions. Proxies and sessions run on
// a worker thread of its own; the main thread manages the proxy list, creates
// and closes sessions and hands frames over, all by posting to the worker.
class ProxyManager
{
public:
    ProxyManager();
    // A manager still running at exit stops without its orderly shut-down.
    ~ProxyManager();

    void init();
    void terminate();
    // Every session ends with end of file; every proxy is terminated.
    void clear();

    bool isActive() const { return m_running; }
    // Whether a live proxy is configured: then 127.0.0.1 is relayed too.
    bool hasProxies();

    void addProxy(const std::string& host, uint16 port, int priority);
    void addExtendedProxy(const std::string& host, uint16 port, uint16 destinationPort, int priority);
    void removeProxy(const std::string& host, uint16 port);
    void removeExtendedProxy(const std::string& host, uint16 port, uint16 destinationPort);
    void setMaxActiveProxies(int maxProxies) { m_maxActiveProxies = maxProxies > 0 ? maxProxies : 1; }
    int getMaxActiveProxies() const { return m_maxActiveProxies; }

    // Keyed "host:port"; a later proxy with the same key wins.
    std::map<std::string, uint32> getProxies();
    std::map<std::string, std::string> getProxiesDebugInfo();
    // The smallest measured ping; 0 when none is measured.
    uint32 getPing();

    // 0 when either callback is empty. Both are called on the worker.
    uint32 createSession(uint16 port, ProxyRecvCallback recvCallback, ProxyDisconnectCallback disconnectCallback);
    void closeSession(uint32 sessionId);
    // False when no live session has this id.
    bool send(uint32 sessionId, const ProxyPacketPtr& packet);

    // Main thread, for inspection.
    std::vector<ProxyPtr> getProxyList();
    SessionPtr getSession(uint32 sessionId);

    // Set only while idle: the worker reads them without a lock.
    void setTimings(const ProxyTimings& timings) { m_timings = timings; }
    const ProxyTimings& getTimings() const { return m_timings; }

    // Worker thread only.
    ProxySet& workerProxies() { return m_activeProxies; }
    SessionPtr findWorkerSession(uint32 sessionId);
    void registerWorkerSession(const SessionPtr& session);
    void unregisterWorkerSession(const SessionPtr& session);

private:
    // Without a destination port, any destination port matches.
    void addProxyEntry(const std::string& host, uint16 port, std::optional<uint16> destinationPort, int priority);
    void removeProxyEntries(const std::string& host, uint16 port, std::optional<uint16> destinationPort);
    template<typename F> void forLiveProxies(F&& visit);
    uint32 newSessionId();

    boost::asio::io_context m_ioContext;
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> m_work;
    bool m_running = false;
    std::thread m_worker;
    int m_maxActiveProxies = 2;
    std::vector<std::weak_ptr<Proxy>> m_proxies;
    std::vector<std::weak_ptr<Session>> m_sessions;
    ProxySet m_activeProxies;
    std::unordered_map<uint32, std::weak_ptr<Session>> m_sessionMap;
    ProxyTimings m_timings;
};

extern ProxyManager g_proxy;
