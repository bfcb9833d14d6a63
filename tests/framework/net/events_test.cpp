#include "support/net/nettesting.h"

#include <framework/luaengine/luainterface.h>

#include <boost/asio/write.hpp>
#include <boost/format.hpp>

class ProtocolEventsTest : public NetTest
{
protected:
    // A script protocol that reads as soon as it is connected and counts its events.
    void connectScript(uint16 port)
    {
        runLua((boost::format(R"(
            events = { connects = 0, errors = 0 }
            protocol = Protocol.create()
            protocol.onConnect = function(self) events.connects = events.connects + 1; self:recv() end
            protocol.onError = function(self, message, code)
                events.errors = events.errors + 1; events.message = message; events.code = code
            end
            protocol:connect('127.0.0.1', %d))") %
                port)
                   .str());
    }
    int errors() { return evalLua<int>("events.errors"); }
    int connects() { return evalLua<int>("events.connects"); }
    ConnectionPtr connection() { return evalLua<ConnectionPtr>("protocol:getConnection()"); }
};

TEST_F(ProtocolEventsTest, EachFailureReachesOnErrorOnceAndCloses)
{
    enum Peer { Refuses, Silent, ClosesAtOnce, Resets, SendsOversizedFrame };
    struct Case
    {
        const char* name;
        Peer peer;
        boost::system::error_code expected;
    };
    const Case cases[] = {
        {"refused", Refuses, boost::asio::error::connection_refused},
        {"time-out", Silent, boost::asio::error::timed_out},
        {"end of stream", ClosesAtOnce, boost::asio::error::eof},
        {"reset", Resets, boost::asio::error::connection_reset},
        // A frame larger than the input buffer can hold.
        {"refused frame", SendsOversizedFrame, boost::system::errc::make_error_code(boost::system::errc::bad_message)},
    };
    Connection::setTimeouts(std::chrono::milliseconds(300), std::chrono::milliseconds(300));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<LocalPeer> peer;
        uint16 port = unusedPort();
        if (c.peer != Refuses) {
            peer = std::make_unique<LocalPeer>();
            port = peer->port();
        }
        connectScript(port);
        ConnectionPtr stream = connection();
        if (c.peer != Refuses) {
            ASSERT_TRUE(pollUntil([&] { return peer->accepted() && connects() == 1; }));
            peer->readAll();
            if (c.peer == ClosesAtOnce)
                peer->socket().shutdown(boost::asio::socket_base::shutdown_send);
            else if (c.peer == Resets)
                peer->reset();
            else if (c.peer == SendsOversizedFrame)
                boost::asio::write(peer->socket(), boost::asio::buffer(std::string("\xff\xff")));
        }
        ASSERT_TRUE(pollUntil([&] { return errors() > 0; }));
        ASSERT_TRUE(settled(std::move(stream)));
        EXPECT_EQ(errors(), 1);
        EXPECT_EQ(evalLua<int>("events.code"), c.expected.value());
        EXPECT_EQ(evalLua<std::string>("events.message"), c.expected.message());
        EXPECT_FALSE(evalLua<bool>("protocol:isConnected()"));
        EXPECT_FALSE(evalLua<bool>("protocol:isConnecting()"));
        if (c.peer == Silent || c.peer == SendsOversizedFrame) {
            EXPECT_TRUE(pollUntil([&] { return peer->sawEof(); }));
        }
        runLua("protocol = nil");
    }
}

TEST_F(ProtocolEventsTest, ConnectingAgainClosesTheOldConnectionSilently)
{
    LocalPeer first;
    connectScript(first.port());
    ASSERT_TRUE(pollUntil([&] { return first.accepted() && connects() == 1; }));
    first.readAll();
    ConnectionPtr old = connection();

    LocalPeer second;
    runLua((boost::format("protocol:connect('127.0.0.1', %d)") % second.port()).str());
    ASSERT_TRUE(pollUntil([&] { return second.accepted() && connects() == 2; }));
    // The old stream ended, and neither its end nor its pending read reached
    // the protocol.
    ASSERT_TRUE(pollUntil([&] { return first.sawEof(); }));
    ASSERT_TRUE(settled(std::move(old)));
    EXPECT_EQ(errors(), 0);
    EXPECT_TRUE(evalLua<bool>("protocol:isConnected()"));

    // The new connection carries frames: a 3-byte body with both options off.
    runLua("message = OutputMessage.create(); message:addU8(1); message:addU16(0x0302); protocol:send(message)");
    second.readAll();
    ASSERT_TRUE(pollUntil([&] { return second.received().size() == 5; }));
    EXPECT_EQ(second.received(), std::string("\x03\x00\x01\x02\x03", 5));

    runLua("protocol:disconnect(); protocol = nil; message = nil");
    ASSERT_TRUE(pollUntil([&] { return second.sawEof(); }));
    EXPECT_EQ(errors(), 0);
}

TEST_F(ProtocolEventsTest, ScriptsReceiveFramesAndKeys)
{
    LocalPeer peer;
    connectScript(peer.port());
    runLua(R"(
        received = {}
        protocol.onRecv = function(self, message)
            table.insert(received, message:getString())
            table.insert(received, tostring(message:eof()))
        end)");
    ASSERT_TRUE(pollUntil([&] { return peer.accepted() && connects() == 1; }));
    boost::asio::write(peer.socket(), boost::asio::buffer(std::string("\x04\x00\x02\x00hi", 6)));
    ASSERT_TRUE(pollUntil([&] { return evalLua<int>("#received") == 2; }));
    EXPECT_EQ(evalLua<std::string>("received[1]"), "hi");
    EXPECT_EQ(evalLua<std::string>("received[2]"), "true");

    runLua("protocol:setXteaKey(1, 2, 3, 0xFFFFFFFF); key = protocol:getXteaKey()");
    EXPECT_EQ(evalLua<std::string>("table.concat(key, ',')"), "1,2,3,4294967295");
    runLua("protocol:generateXteaKey(); again = protocol:getXteaKey()");
    EXPECT_EQ(evalLua<int>("#again"), 4);
    EXPECT_NE(evalLua<std::string>("table.concat(again, ',')"), "1,2,3,4294967295");
    // Script errors from message reads are Lua errors, not crashes.
    runLua("ok, err = pcall(function() InputMessage.create():getU8() end)");
    EXPECT_NE(evalLua<std::string>("tostring(err)").find("InputMessage eof reached"), std::string::npos);
    runLua("protocol:disconnect(); protocol = nil");
}
