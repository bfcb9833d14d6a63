#include "support/net/nettesting.h"

#include <framework/net/outputmessage.h>

#include <boost/asio/write.hpp>
#include <boost/format.hpp>

namespace {

struct Options
{
    bool checksum;
    bool xtea;
};

const XteaKey TestKey = {0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210};

std::string peerOptions(const Options& options)
{
    std::string arguments;
    if (options.checksum)
        arguments += " --checksum";
    if (options.xtea)
        arguments += (boost::format(" --xtea %d,%d,%d,%d") % TestKey[0] % TestKey[1] % TestKey[2] % TestKey[3]).str();
    return arguments;
}

std::string describe(const Options& options)
{
    return std::string(options.checksum ? "checksum" : "no checksum") + (options.xtea ? ", xtea" : ", no xtea");
}

RecordingProtocolPtr protocolWith(const Options& options)
{
    RecordingProtocolPtr protocol(new RecordingProtocol);
    protocol->setXteaKey(TestKey[0], TestKey[1], TestKey[2], TestKey[3]);
    if (options.checksum)
        protocol->enableChecksum();
    if (options.xtea)
        protocol->enableXteaEncryption();
    return protocol;
}

void sendPayload(const ProtocolPtr& protocol, const std::string& payload)
{
    OutputMessagePtr message(new OutputMessage);
    message->addBytes(reinterpret_cast<const uint8*>(payload.data()), payload.size());
    protocol->send(message);
    EXPECT_EQ(message->getMessageSize(), 0);
}

const Options AllOptions[] = {{false, false}, {true, false}, {false, true}, {true, true}};

} // namespace

class FramingTest : public NetTest
{
protected:
    // Sends the payloads in one loop turn to a peer that checks each frame
    // against its own encoding and echoes it in its own frames, which are
    // taken apart here.
    void exchange(const Options& options, const std::string& peerMode, const std::vector<std::string>& payloads)
    {
        SCOPED_TRACE(describe(options) + " " + peerMode);
        PeerProcess peer(framePeer(peerOptions(options) + " " + peerMode + " echo"));
        RecordingProtocolPtr protocol = protocolWith(options);
        protocol->connect("127.0.0.1", peer.port());
        ASSERT_TRUE(pollUntil([&] { return protocol->connected; }));

        const uint64 writesBefore = Connection::getSocketWriteCount();
        for (const std::string& payload : payloads)
            sendPayload(protocol, payload);
        ASSERT_TRUE(pollUntil([&] { return protocol->payloads.size() == payloads.size(); }));
        // Everything written in that one turn left in one socket write.
        EXPECT_EQ(Connection::getSocketWriteCount() - writesBefore, 1u);

        for (std::size_t i = 0; i < payloads.size(); ++i)
            EXPECT_EQ(protocol->payloads[i], "ok:" + payloads[i])
                << "payload " << i << " of size " << payloads[i].size();
        EXPECT_TRUE(protocol->errors.empty());
        protocol->disconnect();
        EXPECT_EQ(peer.finish(), (boost::format("frames %d\n") % payloads.size()).str());
    }
};

TEST_F(FramingTest, FramesMatchAnIndependentPeerInBothDirections)
{
    // Sizes around the XTEA block: the inner length makes 6 bytes fill one block.
    const std::vector<std::string> payloads = {
        "", "a", "abc", "abcdef", "abcdefg", "abcdefgh", std::string(100, 'x'), std::string("\0\xFF\x80", 3)};
    // Replies one frame per read, several frames in one write, and every frame
    // cut into single bytes.
    for (const Options& options : AllOptions) {
        exchange(options, "", payloads);
        exchange(options, "--batch 4", payloads);
    }
    for (const Options& options : AllOptions)
        exchange(options, "--split", {"abc", "abcdefg"});
}

TEST_F(FramingTest, CarriesTheLargestFrames)
{
    // The echo adds 3 bytes; 65520 keeps every reply inside the input buffer.
    std::string payload(65520, '\0');
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>(i * 7);
    for (const Options& options : AllOptions)
        exchange(options, "", {payload});
}

// One broken frame from the peer, then a good one: the broken one is logged
// and raised as one error, and the connection closes, so the good frame is
// never taken from a stream that can no longer be trusted.
TEST_F(FramingTest, BrokenFramesAreLoggedRaisedAndClose)
{
    struct Case
    {
        Options options;
        std::string frame;
        std::vector<std::string> logs;
    };
    const Case cases[] = {
        {{true, false}, "bad-checksum", {"got a network message with invalid checksum"}},
        {{false, true}, "xtea-12-bytes", {"invalid encrypted network message", "failed to decrypt message"}},
        {{true, true}, "xtea-12-bytes", {"invalid encrypted network message", "failed to decrypt message"}},
        {{false, true}, "inner-length-65535", {"invalid decrypted network message", "failed to decrypt message"}},
        {{false, true}, "inner-length-7", {"invalid decrypted network message"}},
        {{true, false}, "body-2", {"InputMessage eof reached"}},
        {{false, true}, "body-0", {"InputMessage eof reached"}},
        {{false, false}, "body-65529", {"InputMessage max buffer size reached"}},
        {{true, true}, "body-65535", {"InputMessage max buffer size reached"}},
        // The largest body that fits gets as far as its checksum.
        {{true, true}, "body-65534", {"got a network message with invalid checksum"}},
    };
    std::string allLogs;
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.options) + " " + c.frame);
        for (const std::string& line : m_logs)
            allLogs += line + "\n";
        m_logs.clear();
        PeerProcess peer(framePeer(peerOptions(c.options) + " hostile " + c.frame));
        RecordingProtocolPtr protocol = protocolWith(c.options);
        protocol->readOnRecv = false;
        protocol->connect("127.0.0.1", peer.port());
        ASSERT_TRUE(pollUntil([&] { return !protocol->errors.empty(); }));
        // The peer exits once it sees the stream end: nothing more can follow.
        EXPECT_EQ(peer.finish(), "");
        ASSERT_TRUE(pollUntil([&] { return logged(c.logs.back()); }));
        for (const std::string& line : c.logs)
            EXPECT_EQ(countLogged(line), 1) << line;
        EXPECT_EQ(protocol->errors, std::vector<boost::system::error_code>{
                                        boost::system::errc::make_error_code(boost::system::errc::bad_message)});
        EXPECT_TRUE(protocol->payloads.empty());
        EXPECT_FALSE(protocol->isConnected());
    }
    // The lines name the function that refused the frame.
    EXPECT_NE(allLogs.find("invalid encrypted network message\nat:\n\t[C++]: Protocol::xteaDecrypt"),
              std::string::npos);
    EXPECT_NE(allLogs.find("failed to decrypt message\nat:\n\t[C++]: Protocol::internalRecvData"), std::string::npos);
}

TEST_F(FramingTest, ASecondRecvWhileAFrameIsPendingIsRefused)
{
    LocalPeer peer;
    RecordingProtocolPtr protocol = protocolWith({true, false});
    protocol->readOnConnect = false;
    protocol->readOnRecv = false;
    protocol->connect("127.0.0.1", peer.port());
    ASSERT_TRUE(pollUntil([&] { return protocol->connected && peer.accepted(); }));

    protocol->recv();
    protocol->recv();
    ASSERT_TRUE(pollUntil([&] { return logged("recv while a frame is still being read: refused"); }));
    // Two frames with the checksum of their body: "first", then "second".
    boost::asio::write(peer.socket(), boost::asio::buffer(std::string("\x09\x00\x29\x02\x57\x06"
                                                                      "first"
                                                                      "\x0a\x00\x7d\x02\xca\x08"
                                                                      "second",
                                                                      23)));
    ASSERT_TRUE(pollUntil([&] { return protocol->payloads.size() == 1; }));
    protocol->recv();
    ASSERT_TRUE(pollUntil([&] { return protocol->payloads.size() == 2; }));
    EXPECT_EQ(protocol->payloads, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(protocol->errors.empty());
    EXPECT_EQ(countLogged("refused"), 1);
    protocol->disconnect();
}

TEST_F(FramingTest, RelayHostsTakeTheProxyRoute)
{
    // No proxy is configured: "proxy" still relays, 127.0.0.1 goes direct.
    RecordingProtocolPtr relayed(new RecordingProtocol);
    relayed->readOnConnect = false;
    relayed->connect("proxy", 7171);
    EXPECT_TRUE(relayed->connected);
    EXPECT_TRUE(relayed->isConnected());
    EXPECT_FALSE(relayed->isConnecting());
    EXPECT_FALSE(relayed->getConnection());
    sendPayload(relayed, "dropped by the relay");
    relayed->disconnect();
    EXPECT_FALSE(relayed->isConnected());

    RecordingProtocolPtr direct(new RecordingProtocol);
    direct->connect("127.0.0.1", unusedPort());
    EXPECT_FALSE(direct->connected);
    EXPECT_TRUE(direct->isConnecting());
    ASSERT_TRUE(direct->getConnection());
    direct->disconnect();
}

TEST_F(FramingTest, SendingWithoutAConnectionDropsTheFrame)
{
    RecordingProtocolPtr protocol(new RecordingProtocol);
    protocol->enableChecksum();
    sendPayload(protocol, "nowhere");
    protocol->recv();
    EXPECT_TRUE(protocol->payloads.empty());
}
