/*
 * Runs network tests on one thread: nothing happens on a socket until a helper here polls
 * g_netIoContext, and the dispatcher is polled in turn with it. The far end is either a child
 * process that prints its port or a LocalPeer on the same io context. Protocol callbacks, peer
 * reads and log lines are collected in members for the test to check after polling.
 */
#include "support/net/nettesting.h"

#include <framework/core/eventdispatcher.h>
#include <framework/core/logger.h>
#include <framework/luaengine/luainterface.h>
#include <framework/net/netbindings.h>
#include <framework/net/netiocontext.h>

#include <boost/asio/ip/tcp.hpp>

void NetTest::SetUp()
{
    openLua();
    registerNetBindings();
    Connection::setTimeouts(std::chrono::seconds(60), std::chrono::seconds(60));
    g_logger.setOnLog([this](Fw::LogLevel, const std::string& message, int64) { m_logs.push_back(message); });
}

void NetTest::TearDown()
{
    // Collecting first lets go of what scripts held, and draining then runs the remaining handlers
    // while Lua and the log callback still exist. The callback captures this fixture, so it must
    // be removed before the fixture goes.
    g_lua.collectGarbage();
    drainNetwork();
    g_logger.setOnLog(nullptr);
    closeLua();
    Connection::clearOutputPool();
}

void drainNetwork()
{
    // One round may not be enough, since a network handler can queue a dispatcher event and that
    // event can start network work. restart is needed because an io context that ran out of work
    // stays stopped.
    for (int i = 0; i < 3; ++i) {
        g_netIoContext.restart();
        g_netIoContext.poll();
        g_dispatcher.poll();
    }
}

bool pollNetworkUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        g_netIoContext.restart();
        // Waits 5 ms at most, so the dispatcher and the time limit get their turn on a quiet
        // network.
        g_netIoContext.run_one_for(std::chrono::milliseconds(5));
        g_dispatcher.poll();
    }
    return true;
}

int NetTest::countLogged(const std::string& text) const
{
    int count = 0;
    // Counts lines, not occurrences: a line holding the text twice adds 1.
    for (const std::string& line : m_logs)
        count += line.find(text) != std::string::npos;
    return count;
}

bool NetTest::logged(const std::string& text) const
{
    return countLogged(text) > 0;
}

bool NetTest::settled(ConnectionPtr&& connection)
{
    // Takes over the caller's reference, so a use count of 1 means that handlers and scripts have
    // let go of the connection.
    const ConnectionPtr held = std::move(connection);
    // Script references are freed by the collector, not by the handlers.
    g_lua.collectGarbage();
    return pollUntil([&] { return held.use_count() == 1; });
}

std::string framePeer(const std::string& arguments)
{
    return std::string("python3 ") + KESTRUNE_NET_PEER + " " + arguments;
}

std::string gamePeer(const std::string& arguments)
{
    return std::string("python3 ") + KESTRUNE_GAME_PEER + " " + arguments;
}

PeerProcess::PeerProcess(const std::string& command)
{
    m_pipe = popen(command.c_str(), "r");
    if (!m_pipe) {
        ADD_FAILURE() << "cannot start " << command;
        return;
    }
    unsigned port = 0;
    if (std::fscanf(m_pipe, "port %u", &port) != 1)
        ADD_FAILURE() << "no port from " << command;
    // After "port 7171" the scan stops before the newline; dropping it leaves finish only the
    // output that follows.
    std::fgetc(m_pipe); // the line's end
    m_port = static_cast<uint16>(port);
}

std::string PeerProcess::finish()
{
    std::string output;
    if (!m_pipe)
        return output;
    char chunk[256];
    // Blocks until the peer closes its output. Clearing m_pipe afterwards makes a second call,
    // such as the destructor's, return empty at once.
    while (std::size_t read = std::fread(chunk, 1, sizeof(chunk), m_pipe))
        output.append(chunk, read);
    pclose(m_pipe);
    m_pipe = nullptr;
    return output;
}

PeerProcess::~PeerProcess()
{
    finish();
}

uint16 unusedPort()
{
    using boost::asio::ip::tcp;
    boost::asio::io_context context;
    tcp::acceptor acceptor(context, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0));
    // The system picked the port; the acceptor closes on return, so it no longer listens there.
    return acceptor.local_endpoint().port();
}

void RecordingProtocol::onConnect()
{
    connected = true;
    if (readOnConnect)
        recv();
}

void RecordingProtocol::onRecv(const InputMessagePtr& inputMessage)
{
    std::string payload;
    while (!inputMessage->eof())
        payload += static_cast<char>(inputMessage->getU8());
    payloads.push_back(payload);
    // Each recv is asked for separately; without this one, reading pauses until the test calls
    // recv.
    if (readOnRecv)
        recv();
}

void RecordingProtocol::onError(const boost::system::error_code& error)
{
    errors.push_back(error);
    disconnect();
}

using boost::asio::ip::tcp;

LocalPeer::LocalPeer()
    : m_acceptor(g_netIoContext, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)), m_socket(g_netIoContext)
{
    m_acceptor.async_accept(m_socket, [this](const boost::system::error_code& error) { m_accepted = !error; });
}

LocalPeer::~LocalPeer()
{
    boost::system::error_code ignored;
    m_socket.close(ignored);
    m_acceptor.close(ignored);
    // Closing completes pending operations with an error, and their handlers capture this, so they
    // are run here while the object still exists.
    g_netIoContext.restart();
    g_netIoContext.poll();
}

void LocalPeer::readAll()
{
    m_socket.async_read_some(boost::asio::buffer(m_chunk),
                             [this](const boost::system::error_code& error, std::size_t bytes) {
                                 // Any error ends the chain of reads, so m_eof is set by a reset
                                 // or a close as well as by a normal end.
                                 if (error) {
                                     m_eof = true;
                                     return;
                                 }
                                 ++m_reads;
                                 m_received.append(m_chunk, bytes);
                                 readAll();
                             });
}

void LocalPeer::reset()
{
    // Lingering for zero seconds makes close abort the TCP connection, so the other side sees a
    // reset and not an orderly end.
    m_socket.set_option(boost::asio::socket_base::linger(true, 0));
    m_socket.close();
}
