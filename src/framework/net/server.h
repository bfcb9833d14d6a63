#pragma once

#include "declarations.h"

#include <framework/luaengine/luaobject.h>
#include <framework/stdext/types.h>

#include <boost/asio/ip/tcp.hpp>

// A TCP listener for scripts on an IPv4 port of every local interface. Each
// acceptNext accepts one connection and raises "onAccept" with it, the
// error's text and its value (0 on success).
class Server : public LuaObject
{
public:
    explicit Server(uint16 port);

    // Nil (and logged) when the port cannot be listened on.
    static ServerPtr create(uint16 port);

    void close();
    bool isOpen() const { return m_isOpen; }
    void acceptNext();

private:
    void onAccept(const ConnectionPtr& connection, const boost::system::error_code& error);

    bool m_isOpen = true;
    boost::asio::ip::tcp::acceptor m_acceptor;
};
