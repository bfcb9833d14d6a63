#pragma once

// Loopback peers of the network benchmarks: a listener that serves each
// client on a thread of its own, the echo served by it, and a protocol that
// counts what comes back and reads on after every frame.

#include <framework/net/protocol.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/socket.h>

class LoopbackListener
{
public:
    typedef std::shared_ptr<boost::asio::ip::tcp::socket> SocketPtr;

    explicit LoopbackListener(std::function<void(SocketPtr)> serve)
        : m_acceptor(m_context, {boost::asio::ip::make_address("127.0.0.1"), 0})
    {
        m_thread = std::thread([this, serve] {
            for (;;) {
                auto socket = std::make_shared<boost::asio::ip::tcp::socket>(m_context);
                boost::system::error_code error;
                m_acceptor.accept(*socket, error);
                std::lock_guard lock(m_mutex);
                if (error || m_stopping)
                    return;
                socket->set_option(boost::asio::ip::tcp::no_delay(true), error);
                m_clients.push_back(socket);
                m_served.emplace_back(serve, socket);
            }
        });
    }
    // Closing a descriptor does not wake a thread blocked on it: the accept
    // is woken by one last connection and each served socket is shut down,
    // so every thread can be joined before the sockets go.
    ~LoopbackListener()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        boost::system::error_code ignored;
        boost::asio::ip::tcp::socket wake(m_context);
        wake.connect(m_acceptor.local_endpoint(), ignored);
        m_thread.join();
        for (const SocketPtr& client : m_clients)
            ::shutdown(client->native_handle(), SHUT_RDWR);
        for (std::thread& served : m_served)
            served.join();
    }
    uint16 port() const { return m_acceptor.local_endpoint().port(); }

private:
    boost::asio::io_context m_context;
    boost::asio::ip::tcp::acceptor m_acceptor;
    std::mutex m_mutex;
    bool m_stopping = false;
    std::vector<SocketPtr> m_clients;
    std::vector<std::thread> m_served;
    std::thread m_thread;
};

// A port nobody listens on at the moment, for a peer process to bind.
inline uint16 freeLoopbackPort()
{
    boost::asio::io_context context;
    boost::asio::ip::tcp::acceptor acceptor(context, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return acceptor.local_endpoint().port();
}

// Every byte goes straight back.
inline void echoBytes(LoopbackListener::SocketPtr socket)
{
    std::vector<uint8> chunk(65536);
    boost::system::error_code error;
    while (std::size_t bytes = socket->read_some(boost::asio::buffer(chunk), error))
        if (boost::asio::write(*socket, boost::asio::buffer(chunk.data(), bytes), error) != bytes)
            return;
}

inline LoopbackListener& echoServer()
{
    static LoopbackListener server(echoBytes);
    return server;
}

class EchoProtocol : public Protocol
{
public:
    bool connected = false;
    int received = 0;

protected:
    void onConnect() override
    {
        connected = true;
        recv();
    }
    void onRecv(const InputMessagePtr&) override
    {
        ++received;
        recv();
    }
    void onError(const boost::system::error_code&) override { connected = false; }
};
