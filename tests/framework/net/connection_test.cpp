#include "support/net/nettesting.h"

#include <framework/luaengine/luainterface.h>
#include <framework/net/netiocontext.h>

#include <boost/asio/write.hpp>

namespace {

ConnectionPtr connectTo(uint16 port, bool& connected)
{
    ConnectionPtr connection(new Connection);
    connection->connect("127.0.0.1", port, [&connected] { connected = true; });
    return connection;
}

void writeText(const ConnectionPtr& connection, const std::string& text)
{
    connection->write(reinterpret_cast<const uint8*>(text.data()), text.size());
}

// Keeps each delivery as a string.
Connection::RecvCallback keepInto(std::vector<std::string>& reads)
{
    return [&reads](const uint8* bytes, std::size_t size) {
        reads.emplace_back(reinterpret_cast<const char*>(bytes), size);
    };
}

} // namespace

class ConnectionTest : public NetTest
{
protected:
    // A connection to the peer, once both ends are up.
    ConnectionPtr connectedTo(LocalPeer& peer)
    {
        auto connected = std::make_shared<bool>(false);
        ConnectionPtr connection(new Connection);
        connection->connect("127.0.0.1", peer.port(), [connected] { *connected = true; });
        EXPECT_TRUE(pollUntil([&] { return *connected && peer.accepted(); }));
        return connection;
    }
};

TEST_F(ConnectionTest, WritesOfOneTurnLeaveInOneSocketWrite)
{
    LocalPeer peer;
    bool connected = false;
    ConnectionPtr connection = connectTo(peer.port(), connected);
    ASSERT_TRUE(pollUntil([&] { return connected && peer.accepted(); }));
    peer.readAll();

    const uint64 before = Connection::getSocketWriteCount();
    for (int i = 0; i < 50; ++i)
        writeText(connection, std::to_string(i) + ",");
    ASSERT_TRUE(pollUntil([&] { return peer.received().size() == 140; }));
    EXPECT_EQ(Connection::getSocketWriteCount() - before, 1u);
    EXPECT_EQ(peer.received().substr(0, 10), "0,1,2,3,4,");
    EXPECT_EQ(peer.received().substr(128), "46,47,48,49,");

    // A write after that flush is a batch of its own, and the buffer came
    // back to the pool for it.
    EXPECT_GE(Connection::getOutputPoolSize(), 1u);
    writeText(connection, "next");
    ASSERT_TRUE(pollUntil([&] { return peer.received().size() == 144; }));
    EXPECT_EQ(Connection::getSocketWriteCount() - before, 2u);

    // What is written right before close still leaves, then the peer sees the end.
    writeText(connection, "last");
    connection->close();
    ASSERT_TRUE(pollUntil([&] { return peer.sawEof(); }));
    EXPECT_EQ(peer.received().substr(140), "nextlast");
}

TEST_F(ConnectionTest, ABatchWaitsForTheWriteBeforeIt)
{
    LocalPeer peer;
    bool connected = false;
    ConnectionPtr connection = connectTo(peer.port(), connected);
    ASSERT_TRUE(pollUntil([&] { return connected && peer.accepted(); }));

    // More than the socket takes at once, so the first write is still going
    // while the later turns queue theirs; the bytes must not interleave.
    std::string expected(16 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < expected.size(); ++i)
        expected[i] = static_cast<char>('a' + i % 26);
    writeText(connection, expected);
    for (int turn = 0; turn < 5; ++turn) {
        g_netIoContext.restart();
        g_netIoContext.poll();
        const std::string marker = "<turn " + std::to_string(turn) + ">";
        writeText(connection, marker);
        expected += marker;
    }
    peer.readAll();
    ASSERT_TRUE(pollUntil([&] { return peer.received().size() == expected.size(); }));
    EXPECT_TRUE(peer.received() == expected);
    connection->close();
}

TEST_F(ConnectionTest, ReadsExactCountsAndUpToDelimiters)
{
    LocalPeer peer;
    ConnectionPtr connection = connectedTo(peer);
    std::vector<std::string> reads;
    const Connection::RecvCallback keep = keepInto(reads);
    // A count of 0 completes at once, empty.
    connection->read(0, keep);
    ASSERT_TRUE(pollUntil([&] { return reads.size() == 1; }));
    EXPECT_EQ(reads[0], "");

    boost::asio::write(peer.socket(), boost::asio::buffer(std::string("HEAD\r\n\r\nbody12")));
    connection->readUntil("\r\n\r\n", keep);
    ASSERT_TRUE(pollUntil([&] { return reads.size() == 2; }));
    EXPECT_EQ(reads[1], "HEAD\r\n\r\n");
    // What came after the delimiter is delivered first; the rest waits for the peer.
    connection->read(4, keep);
    ASSERT_TRUE(pollUntil([&] { return reads.size() == 3; }));
    EXPECT_EQ(reads[2], "body");
    connection->read(5, [&](const uint8* bytes, std::size_t size) {
        keep(bytes, size);
        // A read started from inside a delivery starts after it.
        connection->read(1, keep);
    });
    boost::asio::write(peer.socket(), boost::asio::buffer(std::string("345Z")));
    ASSERT_TRUE(pollUntil([&] { return reads.size() == 5; }));
    EXPECT_EQ(reads[3], "12345");
    EXPECT_EQ(reads[4], "Z");

    // A block of the whole input buffer is delivered with its full count.
    const std::string block = std::string(Connection::MaxInputBufferSize - 4, 'a') + "\r\n\r\n";
    boost::asio::write(peer.socket(), boost::asio::buffer(block));
    connection->readUntil("\r\n\r\n", keep);
    ASSERT_TRUE(pollUntil([&] { return reads.size() == 6; }));
    EXPECT_EQ(reads[5].size(), block.size());
    EXPECT_TRUE(connection->isConnected());
    connection->close();
}

TEST_F(ConnectionTest, ASecondReadWhileOneIsPendingIsRefused)
{
    LocalPeer peer;
    ConnectionPtr connection = connectedTo(peer);
    std::vector<std::string> reads;
    connection->read(4, keepInto(reads));
    EXPECT_TRUE(connection->isReading());
    // Neither takes the buffer or the callback of the pending read.
    connection->readUntil("\r\n\r\n", [&](const uint8*, std::size_t) { reads.emplace_back("refused"); });
    connection->read(2, [&](const uint8*, std::size_t) { reads.emplace_back("refused"); });
    ASSERT_TRUE(pollUntil([&] { return countLogged("a read is already pending") == 2; }));

    boost::asio::write(peer.socket(), boost::asio::buffer(std::string("abcdefgh\r\n\r\n")));
    ASSERT_TRUE(pollUntil([&] { return reads.size() == 1; }));
    EXPECT_FALSE(connection->isReading());
    // The refused reads took nothing: the rest is there for the next one.
    connection->readUntil("\r\n\r\n", keepInto(reads));
    ASSERT_TRUE(pollUntil([&] { return reads.size() == 2; }));
    EXPECT_EQ(reads, (std::vector<std::string>{"abcd", "efgh\r\n\r\n"}));
    EXPECT_TRUE(connection->isConnected());

    // A read still pending when the connection is made again went with the
    // old stream: the new one reads.
    connection->read(1, keepInto(reads));
    LocalPeer next;
    bool again = false;
    connection->connect("127.0.0.1", next.port(), [&] { again = true; });
    ASSERT_TRUE(pollUntil([&] { return again && next.accepted(); }));
    connection->read(3, keepInto(reads));
    boost::asio::write(next.socket(), boost::asio::buffer(std::string("new")));
    ASSERT_TRUE(pollUntil([&] { return reads.size() == 3; }));
    EXPECT_EQ(reads.back(), "new");
    connection->close();
}

TEST_F(ConnectionTest, ADelimiterThatNeverComesEndsInOneError)
{
    LocalPeer peer;
    bool connected = false;
    ConnectionPtr connection = connectTo(peer.port(), connected);
    std::vector<boost::system::error_code> errors;
    connection->setErrorCallback([&](const boost::system::error_code& error) { errors.push_back(error); });
    ASSERT_TRUE(pollUntil([&] { return connected && peer.accepted(); }));

    boost::asio::write(peer.socket(), boost::asio::buffer(std::string(Connection::MaxInputBufferSize + 100, 'a')));
    bool delivered = false;
    connection->readUntil("\r\n\r\n", [&](const uint8*, std::size_t) { delivered = true; });
    ASSERT_TRUE(pollUntil([&] { return !errors.empty(); }));
    EXPECT_FALSE(delivered);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_FALSE(connection->isConnected());
    EXPECT_EQ(connection->getError(), errors[0]);
}

TEST_F(ConnectionTest, CloseIsSilentAndSafeInEveryState)
{
    ConnectionPtr idle(new Connection);
    idle->close();
    EXPECT_FALSE(idle->isConnected());

    // Closing during the resolve cancels it without an error.
    int errors = 0;
    bool connected = false;
    ConnectionPtr connection(new Connection);
    connection->setErrorCallback([&](const boost::system::error_code&) { ++errors; });
    connection->connect("localhost", unusedPort(), [&] { connected = true; });
    EXPECT_TRUE(connection->isConnecting());
    connection->close();
    EXPECT_FALSE(connection->isConnecting());
    // Writes and reads on a closed connection do nothing.
    writeText(connection, "lost");
    connection->read(1, [&](const uint8*, std::size_t) { ++errors; });
    ASSERT_TRUE(settled(std::move(connection)));
    EXPECT_EQ(errors, 0);
    EXPECT_FALSE(connected);
}

TEST_F(ConnectionTest, GetIpGivesTheIpv4PeerOrZero)
{
    ConnectionPtr idle(new Connection);
    EXPECT_EQ(idle->getIp(), 0u);
    EXPECT_TRUE(pollUntil([&] { return logged("Getting remote ip"); }));

    LocalPeer peer;
    bool connected = false;
    ConnectionPtr connection = connectTo(peer.port(), connected);
    ASSERT_TRUE(pollUntil([&] { return connected; }));
    // 127.0.0.1 with its first octet in the lowest-addressed byte.
    const uint32 ip = connection->getIp();
    EXPECT_EQ(reinterpret_cast<const uint8*>(&ip)[0], 127);
    EXPECT_EQ(reinterpret_cast<const uint8*>(&ip)[3], 1);
    connection->close();

    // An IPv6 peer has no such address: 0, logged, nothing thrown to the script.
    using boost::asio::ip::tcp;
    boost::system::error_code error;
    tcp::acceptor v6(g_netIoContext);
    v6.open(tcp::v6(), error);
    if (!error)
        v6.bind(tcp::endpoint(boost::asio::ip::make_address("::1"), 0), error);
    if (error)
        GTEST_SKIP() << "no IPv6 loopback here";
    v6.listen();
    tcp::socket accepted(g_netIoContext);
    v6.async_accept(accepted, [](const boost::system::error_code&) {});
    connected = false;
    ConnectionPtr connection6(new Connection);
    connection6->connect("::1", v6.local_endpoint().port(), [&] { connected = true; });
    ASSERT_TRUE(pollUntil([&] { return connected; }));
    LuaObjectPtr object = connection6;
    g_lua.pushObject(object);
    g_lua.setGlobal("connection6");
    EXPECT_EQ(evalLua<int>("connection6:getIp()"), 0);
    EXPECT_TRUE(pollUntil([&] { return logged("not an IPv4 address"); }));
    runLua("connection6 = nil");
    connection6->close();
}
