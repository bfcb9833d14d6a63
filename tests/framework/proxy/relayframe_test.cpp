#include <framework/proxy/relayframe.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
std::vector<uint8> body(uint32 session, uint32 packet, uint32 third, const std::vector<uint8>& data = {})
{
    std::vector<uint8> bytes;
    for (uint32 v : {session, packet, third})
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8(v >> (8 * i)));
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}
} // namespace

TEST(RelayFrame, DecodesEachKindAndRefusesWhatDoesNotFit)
{
    struct Case
    {
        const char* what;
        std::vector<uint8> body;
        RelayFrame::Kind kind;
        std::vector<uint8> relayed;
    };
    const Case cases[] = {
        {"11 bytes", std::vector<uint8>(11, 1), RelayFrame::Malformed, {}},
        {"empty", {}, RelayFrame::Malformed, {}},
        {"ping reply, bare", body(0, 7, 9), RelayFrame::Ping, {}},
        {"ping reply with data", body(0, 0, 0, {1, 2, 3}), RelayFrame::Ping, {}},
        {"session closed", body(5, 0xFFFFFFFF, 0), RelayFrame::SessionClosed, {}},
        {"data without a size field", body(5, 1, 0), RelayFrame::Malformed, {}},
        {"data with one size byte", body(5, 1, 0, {3}), RelayFrame::Malformed, {}},
        {"data, empty relayed frame", body(5, 1, 0, {0, 0}), RelayFrame::Data, {0, 0}},
        {"data, whole", body(5, 1, 0, {3, 0, 'a', 'b', 'c'}), RelayFrame::Data, {3, 0, 'a', 'b', 'c'}},
        {"data, one byte short", body(5, 1, 0, {3, 0, 'a', 'b'}), RelayFrame::Malformed, {}},
        {"data, size 0xFFFF in a short frame", body(5, 1, 0, {0xFF, 0xFF, 'a'}), RelayFrame::Malformed, {}},
        {"data with bytes after the relayed frame",
         body(5, 2, 1, {1, 0, 'x', 'y', 'z'}),
         RelayFrame::Data,
         {1, 0, 'x'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RelayFrame::Decoded frame = RelayFrame::decode(c.body.data(), c.body.size());
        EXPECT_EQ(frame.kind, c.kind);
        if (c.kind == RelayFrame::Data) {
            EXPECT_EQ(std::vector<uint8>(frame.relayed, frame.relayed + frame.relayedSize), c.relayed);
        }
    }
    const auto data = body(0x11223344, 0x55667788, 0x99AABBCC, {0, 0});
    const RelayFrame::Decoded frame = RelayFrame::decode(data.data(), data.size());
    EXPECT_EQ(frame.sessionId, 0x11223344u);
    EXPECT_EQ(frame.packetId, 0x55667788u);
    EXPECT_EQ(frame.third, 0x99AABBCCu);
}

TEST(RelayFrame, BuildsTheFramesOfTheTable)
{
    const uint32 instance = RelayFrame::clientInstance();
    std::vector<uint8> ping = {16, 0};
    const auto pingBody = body(0, 0, instance, {0x88, 0x13, 0, 0});
    ping.insert(ping.end(), pingBody.begin(), pingBody.end());
    EXPECT_EQ(*RelayFrame::makePing(5000), ping);
    EXPECT_EQ(RelayFrame::clientInstance(), instance);

    std::vector<uint8> open = {12, 0};
    const auto openBody = body(42, 0, 7171);
    open.insert(open.end(), openBody.begin(), openBody.end());
    EXPECT_EQ(*RelayFrame::makeOpenSession(42, 7171), open);

    std::vector<uint8> close = {12, 0};
    const auto closeBody = body(42, 0xFFFFFFFF, 0);
    close.insert(close.end(), closeBody.begin(), closeBody.end());
    EXPECT_EQ(*RelayFrame::makeCloseSession(42), close);

    const std::vector<uint8> relayed = {3, 0, 'a', 'b', 'c'};
    std::vector<uint8> data = {17, 0};
    const auto dataBody = body(42, 3, 2, relayed);
    data.insert(data.end(), dataBody.begin(), dataBody.end());
    EXPECT_EQ(*RelayFrame::makeData(42, 3, 2, relayed), data);
}
