#include "server.h"
#include "connection.h"
#include "netiocontext.h"

#include <framework/core/logger.h>
#include <framework/luaengine/luainterface.h>
#include <framework/stdext/format.h>

using boost::asio::ip::tcp;

Server::Server(uint16 port) : m_acceptor(g_netIoContext)
{
    const tcp::endpoint endpoint(tcp::v4(), port);
    m_acceptor.open(endpoint.protocol());
    m_acceptor.set_option(tcp::acceptor::reuse_address(true));
    m_acceptor.bind(endpoint);
    m_acceptor.listen(tcp::acceptor::max_listen_connections);
}

ServerPtr Server::create(uint16 port)
{
    try {
        return ServerPtr(new Server(port));
    } catch (const std::exception& e) {
        g_logger.error(stdext::format("Failed to initialize server: %s", e.what()));
        return nullptr;
    }
}

void Server::close()
{
    m_isOpen = false;
    if (!m_acceptor.is_open())
        return;
    m_acceptor.cancel();
    m_acceptor.close();
}

void Server::acceptNext()
{
    ConnectionPtr connection(new Connection);
    connection->setConnecting();
    m_acceptor.async_accept(connection->getSocket(),
                            [self = static_self_cast<Server>(), connection](const boost::system::error_code& error) {
                                self->onAccept(connection, error);
                            });
}

void Server::onAccept(const ConnectionPtr& connection, const boost::system::error_code& error)
{
    if (!error)
        connection->setAccepted(true);
    callLuaField("onAccept", connection, error.message(), error.value());
}
