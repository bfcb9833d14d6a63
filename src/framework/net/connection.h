#pragma once

#include "declarations.h"

#include <framework/luaengine/luaobject.h>
#include <framework/stdext/types.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/streambuf.hpp>

#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <string>

// One outgoing or accepted TCP connection, driven by completion handlers on
// g_netIoContext, so everything here runs on the main thread. Every pending
// operation holds a counted reference: the connection lives until its last
// handler has run. The first error reaches the owner once, through the error
// callback, and closes the connection.
class Connection : public LuaObject
{
public:
    typedef std::function<void(const boost::system::error_code&)> ErrorCallback;
    typedef std::function<void(const uint8*, std::size_t)> RecvCallback;
    typedef std::shared_ptr<boost::asio::streambuf> StreamBufferPtr;

    // The most bytes a read waits for: a peer that never sends the
    // delimiter of readUntil meets this bound instead of our memory's.
    enum { MaxInputBufferSize = 65536 };

    Connection();
    ~Connection() override;

    void connect(const std::string& host, uint16 port, const std::function<void()>& connectCallback);
    void close();

    void write(const uint8* buffer, std::size_t size);
    // One read at a time: a read asked for while another is pending is
    // refused with a logged error, since both would fill the one input buffer.
    void read(uint16 bytes, const RecvCallback& callback);
    void readUntil(const std::string& what, const RecvCallback& callback);

    void setErrorCallback(const ErrorCallback& errorCallback) { m_errorCallback = errorCallback; }

    bool isConnected() const { return m_connected; }
    bool isConnecting() const { return m_connecting; }
    // From a read's request until its bytes are delivered.
    bool isReading() const { return m_reading; }
    ticks_t getActivityTime() const { return m_activityTime; }
    const boost::system::error_code& getError() const { return m_error; }
    uint32 getIp();

    boost::asio::ip::tcp::socket& getSocket() { return m_socket; }
    // For a connection that a server accepted into its socket.
    void setAccepted(bool connected);
    void setConnecting() { m_connecting = true; }

    static void clearOutputPool() { s_outputStreamPool.clear(); }
    static std::size_t getOutputPoolSize() { return s_outputStreamPool.size(); }
    // The time-outs of reads (resolve and connect included) and of writes;
    // 60 s each unless a test shortens them.
    static void setTimeouts(std::chrono::milliseconds readTimeout, std::chrono::milliseconds writeTimeout);
    // How many socket writes all connections have started: writes queued in
    // one loop turn share one.
    static uint64 getSocketWriteCount() { return s_socketWrites; }

private:
    void handleResolve(const boost::system::error_code& error,
                       const boost::asio::ip::tcp::resolver::results_type& results);
    void connectToEndpoint(const boost::asio::ip::tcp::endpoint& endpoint);
    void handleConnect(const boost::system::error_code& error);
    void handleDelayedWrite(const boost::system::error_code& error);
    void flushOutput();
    void handleWrite(const boost::system::error_code& error, std::size_t bytes, const StreamBufferPtr& buffer);
    template<typename Start> void beginRead(const RecvCallback& callback, Start start);
    void startRead(uint16 bytes);
    void startReadUntil(const std::string& what);
    void handleRead(const boost::system::error_code& error, std::size_t bytes, uint32 generation);
    void handleTimeout(const boost::system::error_code& error);
    void handleError(const boost::system::error_code& error);
    void armTimer(boost::asio::steady_timer& timer, std::chrono::milliseconds timeout);
    // What close can still send without blocking the main loop.
    void sendPendingOutput();

    std::function<void()> m_connectCallback;
    ErrorCallback m_errorCallback;
    RecvCallback m_recvCallback;

    boost::asio::steady_timer m_readTimer;
    boost::asio::steady_timer m_writeTimer;
    boost::asio::steady_timer m_delayedWriteTimer;
    boost::asio::ip::tcp::resolver m_resolver;
    boost::asio::ip::tcp::socket m_socket;

    StreamBufferPtr m_outputStream;
    boost::asio::streambuf m_inputStream;
    // True while a receive callback runs over the input buffer.
    bool m_delivering = false;
    bool m_reading = false;
    // Counts closes, so that a read asked for on one stream neither starts
    // nor completes on a stream opened after it.
    uint32 m_streamGeneration = 0;
    bool m_writing = false;
    bool m_connected = false;
    bool m_connecting = false;
    boost::system::error_code m_error;
    ticks_t m_activityTime;

    static std::list<StreamBufferPtr> s_outputStreamPool;
    static std::chrono::milliseconds s_readTimeout;
    static std::chrono::milliseconds s_writeTimeout;
    static uint64 s_socketWrites;
};
