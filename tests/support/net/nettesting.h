#pragma once

#include "support/luaengine/luatest.h"

#include <framework/net/connection.h>
#include <framework/net/inputmessage.h>
#include <framework/net/protocol.h>

#include <boost/asio/ip/tcp.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// Runs the network's I/O service and the dispatcher (which delivers log
// lines) until done is true; false when the limit passed first.
bool pollNetworkUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));
// Lets what a test left pending complete as cancelled; after the test's
// script references are collected.
void drainNetwork();

// A fresh Lua state with the network classes per test, the log recorded, and
// the network's I/O service drained afterwards.
class NetTest : public ::testing::Test, protected LuaScripting
{
protected:
    void SetUp() override;
    void TearDown() override;

    bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        return pollNetworkUntil(done, limit);
    }
    // Whether a logged line holds the text.
    bool logged(const std::string& text) const;
    int countLogged(const std::string& text) const;
    // Takes over the caller's reference and polls until every operation the
    // connection started has run its handler (each holds a reference): from
    // then on it can report nothing more.
    bool settled(ConnectionPtr&& connection);
    // The network tests' names for running a chunk and reading an expression.
    static void runLua(const std::string& code) { run(code); }
    template<typename T> static T evalLua(const std::string& expression) { return eval<T>(expression); }

    std::vector<std::string> m_logs;
};

// A peer program on 127.0.0.1 that prints "port N" first, then serves.
class PeerProcess
{
public:
    explicit PeerProcess(const std::string& command);
    ~PeerProcess();
    uint16 port() const { return m_port; }
    // What it printed after the port, once it has exited.
    std::string finish();

private:
    FILE* m_pipe = nullptr;
    uint16 m_port = 0;
};

// The framing peer (framepeer.py) with these arguments.
std::string framePeer(const std::string& arguments);
// The game-side peer (gamepeer.py: a login server) with these arguments.
std::string gamePeer(const std::string& arguments);

// A listener on 127.0.0.1 inside g_netIoContext: it accepts one client and
// then does what the test asks of the accepted socket.
class LocalPeer
{
public:
    LocalPeer();
    // Runs the handlers it still has pending, while they can reach it.
    ~LocalPeer();
    uint16 port() const { return m_acceptor.local_endpoint().port(); }
    bool accepted() const { return m_accepted; }
    boost::asio::ip::tcp::socket& socket() { return m_socket; }
    // Everything the client sent until it closed; true once it did.
    void readAll();
    bool sawEof() const { return m_eof; }
    const std::string& received() const { return m_received; }
    int readCount() const { return m_reads; }
    // Closes with a reset instead of an orderly end.
    void reset();

private:
    boost::asio::ip::tcp::acceptor m_acceptor;
    boost::asio::ip::tcp::socket m_socket;
    bool m_accepted = false;
    bool m_eof = false;
    int m_reads = 0;
    std::string m_received;
    char m_chunk[65536];
};

// A port on 127.0.0.1 that nothing listens on (just released by a listener).
uint16 unusedPort();

// A protocol that keeps every payload it receives and reads on, as the game
// protocol does; errors are counted instead of raised to scripts.
class RecordingProtocol : public Protocol
{
public:
    std::vector<std::string> payloads;
    std::vector<boost::system::error_code> errors;
    bool connected = false;
    bool readOnConnect = true;
    bool readOnRecv = true;

protected:
    void onConnect() override;
    void onRecv(const InputMessagePtr& inputMessage) override;
    void onError(const boost::system::error_code& error) override;
};
typedef stdext::shared_object_ptr<RecordingProtocol> RecordingProtocolPtr;
