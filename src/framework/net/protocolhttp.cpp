#include "protocolhttp.h"
#include "connection.h"

#include <framework/luaengine/luainterface.h>

ProtocolHttp::~ProtocolHttp()
{
    disconnect();
}

void ProtocolHttp::connect(const std::string& host, uint16 port)
{
    // The earlier connection's callbacks go with it: nothing it still
    // delivers reaches the new exchange.
    disconnect();
    m_connection = ConnectionPtr(new Connection);
    m_connection->setErrorCallback(
        [self = static_self_cast<ProtocolHttp>()](const boost::system::error_code& error) { self->onError(error); });
    m_connection->connect(host, port, [self = static_self_cast<ProtocolHttp>()] { self->onConnect(); });
}

void ProtocolHttp::disconnect()
{
    if (m_connection) {
        m_connection->close();
        m_connection = nullptr;
    }
}

void ProtocolHttp::send(const std::string& message)
{
    if (m_connection)
        m_connection->write(reinterpret_cast<const uint8*>(message.data()), message.size());
}

void ProtocolHttp::recv()
{
    if (!m_connection)
        return;
    m_connection->readUntil("\r\n\r\n", [self = static_self_cast<ProtocolHttp>()](
                                            const uint8* buffer, std::size_t size) { self->onRecv(buffer, size); });
}

void ProtocolHttp::onConnect()
{
    callLuaField("onConnect");
}

void ProtocolHttp::onRecv(const uint8* buffer, std::size_t size)
{
    callLuaField("onRecv", std::string(reinterpret_cast<const char*>(buffer), size));
}

void ProtocolHttp::onError(const boost::system::error_code& error)
{
    callLuaField("onError", error.message(), error.value());
    disconnect();
}
