#include "proxy.h"
#include "proxymanager.h"
#include "session.h"

#include <framework/core/logger.h>
#include <framework/stdext/endian.h>
#include <framework/stdext/format.h>

#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <netdb.h>
#include <sys/socket.h>

#include <thread>

using boost::asio::ip::tcp;

// getaddrinfo cannot be interrupted, so each lookup runs on a detached thread
// of its own and nothing ever waits for it: cancelling only makes sure that a
// late answer is dropped instead of reaching a proxy or an io service that is
// gone. The lock orders the answer's post against the cancel.
class ResolveRequest
{
public:
    void cancel()
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
    }
    template<typename F> void deliver(F&& post)
    {
        std::lock_guard lock(m_mutex);
        if (!m_cancelled)
            post();
    }

private:
    std::mutex m_mutex;
    bool m_cancelled = false;
};

namespace {
boost::asio::ip::address firstAddress(const std::string& host, uint16 port, boost::system::error_code& error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG | AI_NUMERICSERV;
    addrinfo* results = nullptr;
    boost::asio::ip::address address;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &results) != 0 || !results) {
        error = boost::asio::error::host_not_found;
        return address;
    }
    if (results->ai_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(results->ai_addr);
        boost::asio::ip::address_v4::bytes_type bytes;
        std::memcpy(bytes.data(), &in->sin_addr, bytes.size());
        address = boost::asio::ip::address_v4(bytes);
    } else if (results->ai_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(results->ai_addr);
        boost::asio::ip::address_v6::bytes_type bytes;
        std::memcpy(bytes.data(), &in6->sin6_addr, bytes.size());
        address = boost::asio::ip::address_v6(bytes, in6->sin6_scope_id);
    } else {
        error = boost::asio::error::address_family_not_supported;
    }
    freeaddrinfo(results);
    return address;
}
} // namespace

Proxy::Proxy(boost::asio::io_context& ioContext, const std::string& host, uint16 port, uint16 destinationPort,
             int priority)
    : m_ioContext(ioContext), m_checkTimer(ioContext), m_socket(ioContext), m_host(host), m_port(port),
      m_destinationPort(destinationPort), m_priority(priority)
{
}

Proxy::~Proxy()
{
    cancelResolve();
}

void Proxy::start()
{
    boost::asio::post(m_ioContext, [self = shared_from_this()] {
        g_proxy.workerProxies().insert(self);
        self->check({});
    });
}

void Proxy::terminate()
{
    if (m_terminated.exchange(true))
        return;
    boost::asio::post(m_ioContext, [self = shared_from_this()] {
        g_proxy.workerProxies().erase(self);
        self->cancelResolve();
        boost::system::error_code ignored;
        self->m_socket.close(ignored);
        self->m_ping = DisconnectedPing;
        self->m_state = Idle;
        self->m_checkTimer.cancel();
        ++self->m_generation;
        self->m_sendQueue.clear();
        self->m_writing = false;
    });
}

void Proxy::cancelResolve()
{
    if (m_resolve) {
        m_resolve->cancel();
        m_resolve.reset();
    }
}

int64 Proxy::elapsedMillis() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_stateTime)
               .count() +
           50;
}

void Proxy::check(const boost::system::error_code& error)
{
    if (error == boost::asio::error::operation_aborted || m_terminated)
        return;
    const ProxyTimings& timings = g_proxy.getTimings();
    const int64 elapsed = elapsedMillis();
    switch (m_state) {
    case Idle:
        connect();
        break;
    case Connecting:
        if (elapsed > timings.connectLimit.count())
            disconnect();
        break;
    case Connected:
        if (m_waitingPingReply && elapsed > timings.connectLimit.count())
            disconnect();
        break;
    case Ready:
        if (!m_waitingPingReply)
            sendPing();
        else if (elapsed > timings.pingLimit.count())
            disconnect();
        break;
    }
    armCheck();
}

void Proxy::armCheck()
{
    m_checkTimer.expires_after(g_proxy.getTimings().checkPeriod);
    m_checkTimer.async_wait(
        [self = shared_from_this()](const boost::system::error_code& error) { self->check(error); });
}

void Proxy::connect()
{
    m_sendQueue.clear();
    m_writing = false;
    ++m_connectionAttempts;
    m_waitingPingReply = false;
    m_state = Connecting;
    m_openSessions = 0;
    // The connect limit counts from here, so that a lookup slower than one
    // check period is waited for instead of being abandoned at every check.
    m_stateTime = std::chrono::steady_clock::now();
    const uint32 generation = ++m_generation;

    cancelResolve();
    auto request = std::make_shared<ResolveRequest>();
    m_resolve = request;
    try {
        std::thread([request, host = m_host, port = m_port, executor = m_ioContext.get_executor(),
                     proxy = weak_from_this(), generation] {
            boost::system::error_code error;
            const boost::asio::ip::address address = firstAddress(host, port, error);
            request->deliver([&] {
                boost::asio::post(executor, [proxy, generation, error, address] {
                    if (ProxyPtr self = proxy.lock())
                        self->onResolve(generation, error, address);
                });
            });
        }).detach();
    } catch (const std::system_error& e) {
        g_logger.error(stdext::format("cannot resolve relay proxy %s: %s", label(), e.what()));
        m_state = Idle;
    }
}

void Proxy::onResolve(uint32 generation, const boost::system::error_code& error,
                      const boost::asio::ip::address& resolved)
{
    if (m_terminated || generation != m_generation)
        return;
    m_resolve.reset();
    boost::asio::ip::address address = resolved;
    if (error) {
        boost::system::error_code literal;
        address = boost::asio::ip::make_address(m_host, literal);
        if (literal) {
            m_state = Idle;
            return;
        }
    }
    {
        std::lock_guard lock(m_addressMutex);
        m_resolvedAddress = address.to_string();
    }
    m_socket = tcp::socket(m_ioContext);
    m_stateTime = std::chrono::steady_clock::now();
    m_socket.async_connect(tcp::endpoint(address, m_port),
                           [self = shared_from_this(), generation](const boost::system::error_code& error) {
                               self->onConnect(generation, error);
                           });
}

void Proxy::onConnect(uint32 generation, const boost::system::error_code& error)
{
    if (m_terminated || generation != m_generation)
        return;
    if (error) {
        m_state = Idle;
        return;
    }
    boost::system::error_code ignored;
    m_socket.set_option(tcp::no_delay(true), ignored);
    m_socket.set_option(boost::asio::socket_base::send_buffer_size(65536), ignored);
    m_socket.set_option(boost::asio::socket_base::receive_buffer_size(65536), ignored);
    m_state = Connected;
    readHeader();
    // What sessions handed over while the socket was connecting goes first.
    if (!m_writing && !m_sendQueue.empty())
        writeFront();
    sendPing();
}

void Proxy::disconnect()
{
    boost::system::error_code ignored;
    m_socket.close(ignored);
    // The ping first: whoever sees the state fall also reads the ping as down.
    m_ping = DisconnectedPing;
    m_state = Idle;
    ++m_generation;
    m_writing = false;
}

void Proxy::sendPing()
{
    m_stateTime = std::chrono::steady_clock::now();
    m_waitingPingReply = true;
    send(RelayFrame::makePing(m_ping));
}

void Proxy::onPing()
{
    if (m_state == Connected)
        m_state = Ready;
    m_waitingPingReply = false;
    m_ping = uint32(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_stateTime).count());
}

void Proxy::openSession(uint32 sessionId, uint16 destinationPort)
{
    send(RelayFrame::makeOpenSession(sessionId, destinationPort));
    ++m_openSessions;
}

void Proxy::closeSession(uint32 sessionId)
{
    send(RelayFrame::makeCloseSession(sessionId));
    // The count restarts at each connect, so a session opened on an earlier
    // connection may close on this one: it must not wrap below zero.
    uint32 open = m_openSessions;
    while (open > 0 && !m_openSessions.compare_exchange_weak(open, open - 1)) {
    }
}

void Proxy::readHeader()
{
    boost::asio::async_read(m_socket, boost::asio::buffer(m_receiveBuffer.data(), 2),
                            [self = shared_from_this(),
                             generation = m_generation](const boost::system::error_code& error, std::size_t count) {
                                self->onHeader(generation, error, count);
                            });
}

void Proxy::onHeader(uint32 generation, const boost::system::error_code& error, std::size_t count)
{
    if (m_terminated || generation != m_generation)
        return;
    if (error || count != 2) {
        disconnect();
        return;
    }
    ++m_framesIn;
    m_bytesIn += 2;
    const uint16 size = stdext::readLE16(m_receiveBuffer.data());
    if (size < RelayFrame::MinBodySize) {
        g_logger.error(stdext::format("relay proxy %s sent a frame of %d bytes, below the least of 12", label(), size));
        disconnect();
        return;
    }
    boost::asio::async_read(
        m_socket, boost::asio::buffer(m_receiveBuffer.data(), size),
        [self = shared_from_this(), generation](const boost::system::error_code& error, std::size_t count) {
            self->onPacket(generation, error, count);
        });
}

void Proxy::onPacket(uint32 generation, const boost::system::error_code& error, std::size_t count)
{
    if (m_terminated || generation != m_generation)
        return;
    if (error || count < RelayFrame::MinBodySize) {
        disconnect();
        return;
    }
    m_bytesIn += uint32(count);
    const RelayFrame::Decoded frame = RelayFrame::decode(m_receiveBuffer.data(), count);
    switch (frame.kind) {
    case RelayFrame::Ping:
        readHeader();
        onPing();
        break;
    case RelayFrame::SessionClosed:
        if (SessionPtr session = g_proxy.findWorkerSession(frame.sessionId))
            session->terminate(boost::asio::error::eof);
        readHeader();
        break;
    case RelayFrame::Data:
        if (SessionPtr session = g_proxy.findWorkerSession(frame.sessionId))
            session->onProxyFrame(
                frame.packetId, frame.third,
                std::make_shared<std::vector<uint8>>(frame.relayed, frame.relayed + frame.relayedSize));
        readHeader();
        break;
    case RelayFrame::Malformed:
        g_logger.error(stdext::format(
            "relay proxy %s sent a data frame of %d bytes that does not hold its relayed frame", label(), int(count)));
        disconnect();
        break;
    }
}

void Proxy::send(const ProxyPacketPtr& frame)
{
    m_sendQueue.push_back(frame);
    if (!m_writing && (m_state == Connected || m_state == Ready))
        writeFront();
}

void Proxy::writeFront()
{
    m_writing = true;
    const ProxyPacketPtr& frame = m_sendQueue.front();
    boost::asio::async_write(m_socket, boost::asio::buffer(*frame),
                             [self = shared_from_this(), frame,
                              generation = m_generation](const boost::system::error_code& error, std::size_t count) {
                                 self->onWrite(generation, error, count);
                             });
}

void Proxy::onWrite(uint32 generation, const boost::system::error_code& error, std::size_t count)
{
    if (m_terminated || generation != m_generation)
        return;
    m_writing = false;
    if (error) {
        disconnect();
        return;
    }
    ++m_framesOut;
    m_bytesOut += uint32(count);
    m_sendQueue.pop_front();
    if (!m_sendQueue.empty())
        writeFront();
}

std::string Proxy::getResolvedAddress() const
{
    std::lock_guard lock(m_addressMutex);
    return m_resolvedAddress;
}

std::string Proxy::label() const
{
    return stdext::format("%s:%d", m_host, m_port);
}

std::string Proxy::getDebugInfo() const
{
    const uint32 ping = m_ping;
    return stdext::format("P: %lld RP: %u In: %u (%u)  Out: %u (%u) Conns: %u Sess: %u R: %s DPort: %u",
                          (long long)m_priority + ping, ping, m_framesIn.load(), m_bytesIn.load(), m_framesOut.load(),
                          m_bytesOut.load(), m_connectionAttempts.load(), m_openSessions.load(), getResolvedAddress(),
                          m_destinationPort);
}
