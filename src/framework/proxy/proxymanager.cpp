#include "proxymanager.h"

ProxyManager g_proxy;

void ProxyManager::init()
{
    m_running = true;
}

void ProxyManager::terminate()
{
    m_running = false;
}

uint32 ProxyManager::createSession(uint16, ProxyRecvCallback recvCallback, ProxyDisconnectCallback disconnectCallback)
{
    if (!recvCallback || !disconnectCallback)
        return 0;
    return ++m_lastSessionId;
}

void ProxyManager::closeSession(uint32) {}

bool ProxyManager::send(uint32, const ProxyPacketPtr&)
{
    return false;
}
