#pragma once

#include <framework/stdext/types.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <algorithm>
#include <string>

// The far end of the network fuzz targets: one listener on 127.0.0.1 for the
// whole run, and per input one accepted socket that writes what the target
// gives it without ever waiting, up to a bound well inside the loopback's
// socket buffers. What it wrote is what the target's reader of the whole
// stream holds the client to.
class FuzzPeer
{
public:
    static constexpr std::size_t MaxWritten = 256 * 1024;

    FuzzPeer() : m_socket(listener().context) {}
    ~FuzzPeer() { reset(); }

    static uint16 port() { return listener().acceptor.local_endpoint().port(); }
    // The connection the client has made.
    void accept()
    {
        listener().acceptor.accept(m_socket);
        m_socket.non_blocking(true);
    }
    // As much as the socket takes at once; true when it took all.
    bool write(const std::string& bytes)
    {
        boost::system::error_code error;
        const std::size_t room = MaxWritten - m_written.size();
        const std::size_t sent =
            m_socket.write_some(boost::asio::buffer(bytes.data(), std::min(bytes.size(), room)), error);
        if (error)
            return false;
        m_written.append(bytes, 0, sent);
        return sent == bytes.size();
    }
    const std::string& written() const { return m_written; }
    // A reset, so that neither end waits out a closed connection's time.
    void reset()
    {
        if (!m_socket.is_open())
            return;
        boost::system::error_code ignored;
        m_socket.set_option(boost::asio::socket_base::linger(true, 0), ignored);
        m_socket.close(ignored);
    }

private:
    struct Listener
    {
        boost::asio::io_context context;
        boost::asio::ip::tcp::acceptor acceptor{
            context, boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)};
    };
    static Listener& listener()
    {
        static Listener s_listener;
        return s_listener;
    }

    boost::asio::ip::tcp::socket m_socket;
    std::string m_written;
};
