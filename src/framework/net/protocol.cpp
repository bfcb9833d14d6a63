#include "protocol.h"
#include "connection.h"
#include "inputmessage.h"
#include "netiocontext.h"
#include "outputmessage.h"

#include <framework/core/logger.h>
#include <framework/luaengine/luainterface.h>
#include <framework/stdext/exception.h>

#include <boost/asio/post.hpp>

#include <random>

Protocol::Protocol() : m_inputMessage(new InputMessage) {}

Protocol::~Protocol()
{
    disconnect();
}

void Protocol::dropRoute()
{
    if (m_proxySessionId != 0) {
        if (g_proxy.isActive())
            g_proxy.closeSession(m_proxySessionId);
        m_proxySessionId = 0;
    }
    if (m_connection) {
        m_connection->close();
        m_connection = nullptr;
    }
}

void Protocol::connect(const std::string& host, uint16 port)
{
    // The old route's callbacks go with it, so nothing it still delivers can
    // reach this protocol's new stream.
    dropRoute();
    const uint32 generation = ++m_routeGeneration;
    m_disconnected = false;

    if (host == "proxy" || host == "0.0.0.0" || (host == "127.0.0.1" && g_proxy.hasProxies())) {
        ProtocolPtr self = asProtocol();
        m_proxySessionId = g_proxy.createSession(
            port, [self, generation](const ProxyPacketPtr& packet) { self->onProxyFrame(generation, packet); },
            [self, generation](const boost::system::error_code& error) {
                self->onProxyDisconnected(generation, error);
            });
        onConnect();
        return;
    }

    m_connection = ConnectionPtr(new Connection);
    m_connection->setErrorCallback(
        [self = asProtocol()](const boost::system::error_code& error) { self->onError(error); });
    m_connection->connect(host, port, [self = asProtocol()] { self->onConnect(); });
}

void Protocol::disconnect()
{
    m_disconnected = true;
    dropRoute();
}

bool Protocol::isConnected()
{
    if (isRelayed())
        return !m_disconnected;
    return m_connection && m_connection->isConnected();
}

bool Protocol::isConnecting()
{
    if (isRelayed())
        return false;
    return m_connection && m_connection->isConnecting();
}

void Protocol::generateXteaKey()
{
    std::random_device device;
    std::uniform_int_distribution<uint32> distribution(0, 0xFFFFFFFF);
    for (uint32& word : m_xteaKey)
        word = distribution(device);
}

int Protocol::headerSize() const
{
    return 2 + (m_checksumEnabled ? 4 : 0) + (m_xteaEncryptionEnabled ? 2 : 0);
}

void Protocol::send(const OutputMessagePtr& outputMessage)
{
    try {
        if (m_xteaEncryptionEnabled)
            xteaEncrypt(outputMessage);
        if (m_checksumEnabled)
            outputMessage->prependChecksum();
        outputMessage->prependMessageSize();
    } catch (const stdext::exception&) {
        // A half-framed message is of no use to the caller.
        outputMessage->reset();
        throw;
    }

    const uint8* frame = outputMessage->getHeaderBuffer();
    const std::size_t size = outputMessage->getFramedSize();
    if (isRelayed())
        g_proxy.send(m_proxySessionId, std::make_shared<std::vector<uint8>>(frame, frame + size));
    else if (m_connection)
        m_connection->write(frame, size);
    outputMessage->reset();
}

void Protocol::xteaEncrypt(const OutputMessagePtr& outputMessage)
{
    outputMessage->prependMessageSize();
    const int rest = outputMessage->getMessageSize() % 8;
    if (rest != 0)
        outputMessage->addPaddingBytes(8 - rest, 0);
    xteaEncipher(outputMessage->getHeaderBuffer(), outputMessage->getFramedSize(), m_xteaKey);
}

void Protocol::resetInputMessage()
{
    m_inputMessage->reset();
    m_inputMessage->setHeaderSize(headerSize());
}

void Protocol::recv()
{
    if (isRelayed())
        return;
    // The frame being read lives in the input message: it is not reset under it.
    if (m_connection && m_connection->isReading()) {
        g_logger.traceError("recv while a frame is still being read: refused");
        return;
    }
    resetInputMessage();
    if (!m_connection)
        return;
    m_connection->read(
        2, [self = asProtocol()](const uint8* buffer, std::size_t size) { self->onHeaderReceived(buffer, size); });
}

void Protocol::onHeaderReceived(const uint8* buffer, std::size_t size)
{
    uint16 bodySize;
    try {
        m_inputMessage->appendBytes(buffer, size);
        bodySize = m_inputMessage->getU16();
    } catch (const stdext::exception& e) {
        g_logger.traceError(e.what());
        return refuseFrame();
    }
    if (!m_connection)
        return;
    // Refused before its bytes are waited for.
    if (bodySize > InputMessage::BUFFER_MAXSIZE - m_inputMessage->getReadPos()) {
        g_logger.traceError("InputMessage max buffer size reached");
        return refuseFrame();
    }
    m_connection->read(bodySize, [self = asProtocol()](const uint8* body, std::size_t bodyBytes) {
        self->internalRecvData(body, bodyBytes);
    });
}

void Protocol::internalRecvData(const uint8* buffer, std::size_t size)
{
    if (!isConnected()) {
        g_logger.traceError("received data while disconnected");
        return;
    }
    if (decodeBody(buffer, size))
        onRecv(m_inputMessage);
    else
        refuseFrame();
}

void Protocol::refuseFrame()
{
    // Past a refused frame the stream cannot be trusted, and left as it is it
    // would wait for a recv that never comes: the owner hears of it as of any
    // other error, and this connection closes whatever the handler does.
    ConnectionPtr connection = m_connection;
    onError(boost::system::errc::make_error_code(boost::system::errc::bad_message));
    if (connection)
        connection->close();
}

bool Protocol::decodeBody(const uint8* buffer, std::size_t size, const LogCaller& caller)
{
    try {
        m_inputMessage->appendBytes(buffer, size);
        if (m_checksumEnabled && !m_inputMessage->verifyChecksum()) {
            g_logger.traceError("got a network message with invalid checksum", caller);
            return false;
        }
        if (m_xteaEncryptionEnabled && !xteaDecrypt()) {
            g_logger.traceError("failed to decrypt message", caller);
            return false;
        }
    } catch (const stdext::exception& e) {
        g_logger.traceError(e.what(), caller);
        return false;
    }
    return true;
}

bool Protocol::decodeFrame(const uint8* frame, std::size_t size)
{
    resetInputMessage();
    if (size < 2) {
        g_logger.traceError("InputMessage eof reached");
        return false;
    }
    try {
        m_inputMessage->appendBytes(frame, 2);
        // The frame's own length is what counts, not this field.
        m_inputMessage->getU16();
    } catch (const stdext::exception& e) {
        g_logger.traceError(e.what());
        return false;
    }
    return decodeBody(frame + 2, size - 2);
}

bool Protocol::xteaDecrypt()
{
    const int encryptedSize = m_inputMessage->getUnreadSize();
    if (encryptedSize % 8 != 0) {
        g_logger.traceError("invalid encrypted network message");
        return false;
    }
    xteaDecipher(m_inputMessage->getReadBuffer(), encryptedSize, m_xteaKey);
    const int innerLength = m_inputMessage->getU16();
    if (innerLength + 2 > encryptedSize) {
        g_logger.traceError("invalid decrypted network message");
        return false;
    }
    m_inputMessage->setMessageSize(m_inputMessage->getMessageSize() - (encryptedSize - (innerLength + 2)));
    return true;
}

void Protocol::onProxyFrame(uint32 generation, const ProxyPacketPtr& packet)
{
    if (m_disconnected)
        return;
    boost::asio::post(g_netIoContext,
                      [self = asProtocol(), generation, packet] { self->processProxyFrame(generation, packet); });
}

void Protocol::processProxyFrame(uint32 generation, const ProxyPacketPtr& packet)
{
    if (m_disconnected || generation != m_routeGeneration || packet->size() < 2)
        return;
    if (decodeFrame(packet->data(), packet->size()))
        onRecv(m_inputMessage);
}

void Protocol::onProxyDisconnected(uint32 generation, const boost::system::error_code& error)
{
    if (m_disconnected)
        return;
    boost::asio::post(g_netIoContext, [self = asProtocol(), generation, error] {
        if (self->m_disconnected || generation != self->m_routeGeneration)
            return;
        self->m_disconnected = true;
        self->onError(error);
    });
}

void Protocol::onConnect()
{
    callLuaField("onConnect");
}

void Protocol::onRecv(const InputMessagePtr& inputMessage)
{
    callLuaField("onRecv", inputMessage);
}

void Protocol::onError(const boost::system::error_code& error)
{
    callLuaField("onError", error.message(), error.value());
    disconnect();
}
