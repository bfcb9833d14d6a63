#pragma once

#include "connection.h"
#include "declarations.h"
#include "inputmessage.h"
#include "xtea.h"

#include <framework/core/logger.h>
#include <framework/luaengine/luaobject.h>
#include <framework/proxy/proxymanager.h>
#include <framework/stdext/types.h>

#include <boost/system/error_code.hpp>

#include <atomic>
#include <string>
#include <vector>

// The base of every message-oriented connection: frames outgoing messages
// (size, optional Adler-32 of what follows it, optional XTEA with an inner
// length) and takes incoming frames apart in the reverse order, over a direct
// connection or a relay session of the proxy manager. Raises "onConnect",
// "onRecv" and "onError" on itself unless a derived protocol overrides them.
class Protocol : public LuaObject
{
public:
    Protocol();
    ~Protocol() override;

    void connect(const std::string& host, uint16 port);
    void disconnect();

    bool isConnected();
    bool isConnecting();
    ConnectionPtr getConnection() { return m_connection; }
    void setConnection(const ConnectionPtr& connection) { m_connection = connection; }

    void generateXteaKey();
    void setXteaKey(uint32 k0, uint32 k1, uint32 k2, uint32 k3) { m_xteaKey = {k0, k1, k2, k3}; }
    std::vector<uint32> getXteaKey() const { return {m_xteaKey.begin(), m_xteaKey.end()}; }
    void enableXteaEncryption() { m_xteaEncryptionEnabled = true; }
    void enableChecksum() { m_checksumEnabled = true; }

    virtual void send(const OutputMessagePtr& outputMessage);
    // Direct connections: reads the next frame; each call delivers at most one.
    virtual void recv();

    ProtocolPtr asProtocol() { return static_self_cast<Protocol>(); }

    // Takes one whole frame (its size field first) apart into the input
    // message, as a relayed frame is: false, and logged, when it is refused.
    bool decodeFrame(const uint8* frame, std::size_t size);
    const InputMessagePtr& getInputMessage() const { return m_inputMessage; }

protected:
    virtual void onConnect();
    virtual void onRecv(const InputMessagePtr& inputMessage);
    virtual void onError(const boost::system::error_code& error);

private:
    bool isRelayed() const { return m_proxySessionId != 0; }
    int headerSize() const;
    void resetInputMessage();
    void onHeaderReceived(const uint8* buffer, std::size_t size);
    void internalRecvData(const uint8* buffer, std::size_t size);
    // A direct stream's frame was refused: raised as "Bad message", then closed.
    void refuseFrame();
    // Appends a frame's body and checks and deciphers it as the options say.
    // Its lines name the caller, the function that took the frame in.
    bool decodeBody(const uint8* buffer, std::size_t size, const LogCaller& caller = LogCaller::current());
    void xteaEncrypt(const OutputMessagePtr& outputMessage);
    bool xteaDecrypt();
    // The relay's callbacks run on its worker thread and only hand over to
    // the main thread; a hand-over meant for an earlier session is dropped.
    void onProxyFrame(uint32 generation, const ProxyPacketPtr& packet);
    void onProxyDisconnected(uint32 generation, const boost::system::error_code& error);
    void processProxyFrame(uint32 generation, const ProxyPacketPtr& packet);
    // Whatever connection or session the protocol had: closed, callbacks dropped.
    void dropRoute();

    std::atomic<bool> m_disconnected{false};
    uint32 m_proxySessionId = 0;
    XteaKey m_xteaKey{};
    bool m_checksumEnabled = false;
    bool m_xteaEncryptionEnabled = false;
    ConnectionPtr m_connection;
    InputMessagePtr m_inputMessage;
    // Counts the routes taken; main thread only.
    uint32 m_routeGeneration = 0;
};
