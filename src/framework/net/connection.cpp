/*
 * Carries a TCP byte stream through Boost.Asio handlers: connect resolves a host name, then
 * connects the socket. write gathers bytes in a buffer that a zero-delay timer hands to
 * flushOutput, and handleWrite flushes what gathered meanwhile. read and readUntil share beginRead
 * and end in handleRead, which gives the bytes to the callback and then drops them from the input
 * buffer. Timers turn a stalled step into an error, which handleError reports before close resets
 * the state. The stream generation, raised by connect and close, tells late read handlers that
 * their stream is gone.
 */
#include "connection.h"
#include "netiocontext.h"

#include <framework/core/logger.h>
#include <framework/stdext/time.h>

#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>

#include <cstring>

using boost::asio::ip::tcp;

// Emptied buffers shared by all connections, so that a new batch can reuse memory that has already
// grown.
std::list<Connection::StreamBufferPtr> Connection::s_outputStreamPool;
std::chrono::milliseconds Connection::s_readTimeout = std::chrono::seconds(60);
std::chrono::milliseconds Connection::s_writeTimeout = std::chrono::seconds(60);
uint64 Connection::s_socketWrites = 0;

namespace {
// Cancelling a timer or closing the socket completes what was pending with this code, so handlers
// take it as a wanted stop and report nothing.
bool isAborted(const boost::system::error_code& error)
{
    return error == boost::asio::error::operation_aborted;
}
} // namespace

Connection::Connection()
    : m_readTimer(g_netIoContext), m_writeTimer(g_netIoContext), m_delayedWriteTimer(g_netIoContext),
      m_resolver(g_netIoContext), m_socket(g_netIoContext), m_inputStream(MaxInputBufferSize),
      m_activityTime(stdext::millis())
{
}

Connection::~Connection()
{
    // Every handler held a reference, so none can run after this.
    try {
        // close throws when the socket fails to close, and an exception leaving a destructor would
        // end the program.
        close();
    } catch (const std::exception& e) {
        g_logger.error(std::string("closing a connection failed: ") + e.what());
    }
}

// Counts from the next time a timer is armed; waits already running keep their old limit.
void Connection::setTimeouts(std::chrono::milliseconds readTimeout, std::chrono::milliseconds writeTimeout)
{
    s_readTimeout = readTimeout;
    s_writeTimeout = writeTimeout;
}

void Connection::armTimer(boost::asio::steady_timer& timer, std::chrono::milliseconds timeout)
{
    // Setting a new expiry also cancels the wait pending on this timer, whose handler then sees
    // the aborted code and does nothing.
    timer.expires_after(timeout);
    timer.async_wait([self = static_self_cast<Connection>()](const boost::system::error_code& error) {
        self->handleTimeout(error);
    });
}

void Connection::connect(const std::string& host, uint16 port, const std::function<void()>& connectCallback)
{
    m_connected = false;
    m_connecting = true;
    // close skips pending output while an error is set, so one left from the earlier stream must
    // not reach the new one.
    m_error.clear();
    m_connectCallback = connectCallback;
    // What an earlier attempt left pending completes as cancelled, and a
    // socket left open by an earlier stream would refuse the new connect.
    m_resolver.cancel();
    m_delayedWriteTimer.cancel();
    m_outputStream = nullptr;
    if (m_socket.is_open()) {
        boost::system::error_code ignored;
        m_socket.close(ignored);
    }
    m_reading = false;
    // A read handler of the earlier stream may still be queued; its older number makes handleRead
    // drop it.
    ++m_streamGeneration;
    m_inputStream.consume(m_inputStream.size());

    m_resolver.async_resolve(host, std::to_string(port), tcp::resolver::address_configured,
                             [self = static_self_cast<Connection>()](const boost::system::error_code& error,
                                                                     const tcp::resolver::results_type& results) {
                                 self->handleResolve(error, results);
                             });
    armTimer(m_readTimer, s_readTimeout);
}

void Connection::handleResolve(const boost::system::error_code& error, const tcp::resolver::results_type& results)
{
    m_readTimer.cancel();
    if (isAborted(error))
        return;
    if (error)
        return handleError(error);
    if (results.empty())
        return handleError(boost::asio::error::host_not_found);
    // Only the first resolved endpoint is tried; if it fails, the attempt ends in handleError.
    connectToEndpoint(results.begin()->endpoint());
}

void Connection::connectToEndpoint(const tcp::endpoint& endpoint)
{
    m_socket.async_connect(endpoint, [self = static_self_cast<Connection>()](const boost::system::error_code& error) {
        self->handleConnect(error);
    });
    armTimer(m_readTimer, s_readTimeout);
}

void Connection::handleConnect(const boost::system::error_code& error)
{
    m_readTimer.cancel();
    m_activityTime = stdext::millis();
    if (isAborted(error))
        return;
    if (error) {
        // m_connecting must still be set here: with m_connected false, it is what makes
        // handleError call close.
        handleError(error);
    } else {
        // Set before the callback runs, because write and beginRead ignore calls while it is
        // false.
        m_connected = true;
        boost::system::error_code ignored;
        m_socket.set_option(tcp::no_delay(true), ignored);
        // Moved out: the callback may close this connection or drop its owner.
        if (auto callback = std::move(m_connectCallback))
            callback();
    }
    m_connecting = false;
}

// Copies the bytes, so the caller may reuse its buffer on return. The first write of a batch arms
// the timer and later ones only append: writes of 10, 20 and 30 bytes in one turn leave as one
// socket write of 60.
void Connection::write(const uint8* buffer, std::size_t size)
{
    if (!m_connected)
        return;
    if (!m_outputStream) {
        if (!s_outputStreamPool.empty()) {
            m_outputStream = std::move(s_outputStreamPool.front());
            s_outputStreamPool.pop_front();
        } else {
            m_outputStream = std::make_shared<boost::asio::streambuf>();
        }
        m_delayedWriteTimer.expires_after(std::chrono::milliseconds(0));
        m_delayedWriteTimer.async_wait([self = static_self_cast<Connection>()](const boost::system::error_code& error) {
            self->handleDelayedWrite(error);
        });
    }
    auto space = m_outputStream->prepare(size);
    std::memcpy(space.data(), buffer, size);
    m_outputStream->commit(size);
}

void Connection::handleDelayedWrite(const boost::system::error_code& error)
{
    if (isAborted(error) || !m_connected)
        return;
    // A write still in flight takes the batch when it completes: two writes
    // at once on one socket could interleave their bytes.
    if (m_writing)
        return;
    flushOutput();
}

void Connection::flushOutput()
{
    if (!m_connected || !m_outputStream)
        return;
    // Detaches the batch, so that writes made during the send gather in another buffer. The
    // handler's copy of the pointer keeps this one alive, as the socket reads straight from its
    // memory.
    StreamBufferPtr buffer = std::move(m_outputStream);
    m_outputStream = nullptr;
    m_writing = true;
    ++s_socketWrites;
    boost::asio::async_write(
        m_socket, buffer->data(),
        [self = static_self_cast<Connection>(), buffer](const boost::system::error_code& error, std::size_t bytes) {
            self->handleWrite(error, bytes, buffer);
        });
    armTimer(m_writeTimer, s_writeTimeout);
}

void Connection::handleWrite(const boost::system::error_code& error, std::size_t, const StreamBufferPtr& buffer)
{
    m_writeTimer.cancel();
    // Cleared before flushOutput below can set it again for the next batch.
    m_writing = false;
    if (isAborted(error))
        return;
    // The pool must hold empty buffers only, since write appends to whatever it takes from there.
    buffer->consume(buffer->size());
    s_outputStreamPool.push_back(buffer);
    if (!m_connected)
        return;
    if (error)
        return handleError(error);
    // Sends what was written while this batch was in flight; its own delayed write found m_writing
    // set and left it. With nothing gathered this returns at once.
    flushOutput();
}

void Connection::read(uint16 bytes, const RecvCallback& callback)
{
    beginRead(callback, [bytes](Connection& connection) { connection.startRead(bytes); });
}

template<typename Start> void Connection::beginRead(const RecvCallback& callback, Start start)
{
    if (!m_connected)
        return;
    if (m_reading) {
        g_logger.traceError("a read is already pending on this connection; the second one is refused");
        return;
    }
    // Set at the request, not when the socket read starts, so that a postponed read also refuses a
    // second one.
    m_reading = true;
    m_recvCallback = callback;
    // Called from a receive callback, the bytes being delivered are still in
    // the buffer until it returns; the read starts once they are gone.
    if (m_delivering) {
        // The callback may close and reconnect before this posted handler runs, so being connected
        // is not enough: the generation must match too.
        boost::asio::post(g_netIoContext,
                          [self = static_self_cast<Connection>(), start, generation = m_streamGeneration] {
                              if (self->m_connected && self->m_streamGeneration == generation)
                                  start(*self);
                          });
        return;
    }
    start(*this);
}

void Connection::startRead(uint16 bytes)
{
    // readUntil can receive bytes beyond its delimiter, and they stay in the buffer for this read.
    // With 10 bytes asked for and 4 buffered, 6 more are read, yet handleRead is given 10, the
    // amount to deliver. When all are buffered, it completes without waiting for the peer.
    const std::size_t buffered = std::min<std::size_t>(m_inputStream.size(), bytes);
    boost::asio::async_read(m_socket, m_inputStream, boost::asio::transfer_exactly(bytes - buffered),
                            [self = static_self_cast<Connection>(), bytes,
                             generation = m_streamGeneration](const boost::system::error_code& error, std::size_t) {
                                self->handleRead(error, bytes, generation);
                            });
    armTimer(m_readTimer, s_readTimeout);
}

void Connection::readUntil(const std::string& what, const RecvCallback& callback)
{
    beginRead(callback, [what](Connection& connection) { connection.startReadUntil(what); });
}

void Connection::startReadUntil(const std::string& what)
{
    // The input buffer's bound ends the wait for a delimiter that never
    // comes with an error instead of unbounded memory.
    boost::asio::async_read_until(
        m_socket, m_inputStream, what,
        [self = static_self_cast<Connection>(), generation = m_streamGeneration](
            const boost::system::error_code& error, std::size_t bytes) { self->handleRead(error, bytes, generation); });
    armTimer(m_readTimer, s_readTimeout);
}

void Connection::handleRead(const boost::system::error_code& error, std::size_t bytes, uint32 generation)
{
    // A read of a stream closed since then has nothing to give the one after it.
    if (generation != m_streamGeneration)
        return;
    // Comes after the generation check, so that a stale read cannot stop the timer of the current
    // stream.
    m_readTimer.cancel();
    m_activityTime = stdext::millis();
    if (isAborted(error))
        return;
    // Cleared before the delivery, so that its callback can ask for the next read.
    m_reading = false;
    if (m_connected) {
        if (error) {
            handleError(error);
        } else if (auto callback = std::move(m_recvCallback)) {
            m_delivering = true;
            // The pointer leads into the input buffer and holds only during the call; a callback
            // that needs the bytes later must copy them.
            callback(static_cast<const uint8*>(m_inputStream.data().data()), bytes);
            m_delivering = false;
        }
    }
    // Removes just the delivered bytes; anything received beyond them stays for the next read.
    if (!error)
        m_inputStream.consume(bytes);
}

void Connection::handleTimeout(const boost::system::error_code& error)
{
    if (isAborted(error))
        return;
    // Reports the expiry as an ordinary error; the close that follows aborts the operation that
    // stalled.
    handleError(boost::asio::error::timed_out);
}

void Connection::handleError(const boost::system::error_code& error)
{
    if (isAborted(error))
        return;
    // Stored before the callback, which can then read it through getError, and before close, which
    // sends no pending output once it is set.
    m_error = error;
    // Moved out, so a later error does not report to it again.
    if (auto callback = std::move(m_errorCallback))
        callback(error);
    // The callback may already have closed the connection.
    if (m_connected || m_connecting)
        close();
}

// In non-blocking mode the write stops with an error once the socket's send buffer is full, and
// the rest of the batch is dropped. If the mode cannot be set, nothing is sent, as the write could
// then block.
void Connection::sendPendingOutput()
{
    if (m_writing || !m_outputStream)
        return;
    boost::system::error_code ignored;
    m_socket.non_blocking(true, ignored);
    if (!ignored)
        boost::asio::write(m_socket, m_outputStream->data(), ignored);
    m_outputStream = nullptr;
}

void Connection::close()
{
    // Makes a repeated close do nothing, such as the one from the destructor.
    if (!m_connected && !m_connecting)
        return;

    // What was written in this turn still leaves, as far as the socket takes
    // it at once; an asynchronous flush here would be aborted by the close.
    if (m_connected && !m_error)
        sendPendingOutput();

    // The state is reset before the socket is touched, so the connection counts as closed even if
    // the throw below happens.
    m_connected = false;
    m_connecting = false;
    m_delivering = false;
    m_reading = false;
    ++m_streamGeneration;
    m_connectCallback = nullptr;
    // The owner must set its error callback again before reusing this connection. A callback that
    // is running now is not destroyed here, since it was moved to a local first.
    m_errorCallback = nullptr;
    m_recvCallback = nullptr;
    m_outputStream = nullptr;

    m_resolver.cancel();
    m_readTimer.cancel();
    m_writeTimer.cancel();
    m_delayedWriteTimer.cancel();

    if (m_socket.is_open()) {
        boost::system::error_code error;
        m_socket.shutdown(tcp::socket::shutdown_both, error);
        // Overwrites the result of shutdown, which may fail on a socket that never connected; only
        // a failed close throws.
        m_socket.close(error);
        if (error)
            throw boost::system::system_error(error, "close");
    }
}

// Stands in for the resolve and connect steps, which an accepted socket does not go through.
void Connection::setAccepted(bool connected)
{
    m_connected = connected;
    m_connecting = false;
    m_activityTime = stdext::millis();
}

uint32 Connection::getIp()
{
    boost::system::error_code error;
    const tcp::endpoint endpoint = m_socket.remote_endpoint(error);
    if (error) {
        g_logger.error("Getting remote ip");
        return 0;
    }
    boost::asio::ip::address address = endpoint.address();
    // An IPv6 socket shows an IPv4 peer as a mapped address; unwrapping it lets that peer pass the
    // check below.
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        address = boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6());
    // An IPv6 peer has no address of this form; scripts get 0, not an error.
    if (!address.is_v4()) {
        g_logger.error("Getting remote ip: not an IPv4 address");
        return 0;
    }
    // The bytes keep network order in memory, so the number depends on the machine: 1, 2, 3, 4
    // gives 0x04030201 on a little-endian one.
    const auto bytes = address.to_v4().to_bytes();
    uint32 ip;
    std::memcpy(&ip, bytes.data(), sizeof(ip));
    return ip;
}
