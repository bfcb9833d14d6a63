#pragma once

#include <framework/stdext/types.h>

#include <boost/system/error_code.hpp>

#include <functional>
#include <memory>
#include <vector>

typedef std::shared_ptr<std::vector<uint8>> ProxyPacketPtr;
// Both are called on the manager's worker thread.
typedef std::function<void(const ProxyPacketPtr&)> ProxyRecvCallback;
typedef std::function<void(const boost::system::error_code&)> ProxyDisconnectCallback;

// The relay-proxy manager. Until the proxies land it has no worker thread and
// no proxies: sessions get ids but carry nothing, and every frame handed to
// one is refused. init and terminate keep their places in start-up and
// shut-down; the session interface is the one the line protocols use.
class ProxyManager
{
public:
    void init();
    void terminate();

    bool isActive() const { return m_running; }
    bool hasProxies() const { return false; }

    // 0 when either callback is empty.
    uint32 createSession(uint16 port, ProxyRecvCallback recvCallback, ProxyDisconnectCallback disconnectCallback);
    void closeSession(uint32 sessionId);
    // False when no live session has this id.
    bool send(uint32 sessionId, const ProxyPacketPtr& packet);

private:
    bool m_running = false;
    uint32 m_lastSessionId = 0;
};

extern ProxyManager g_proxy;
