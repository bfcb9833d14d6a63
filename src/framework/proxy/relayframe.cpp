#include "relayframe.h"

#include <framework/stdext/endian.h>

#include <algorithm>
#include <chrono>

namespace RelayFrame {

namespace {
template<typename T> void put(uint8* p, T value)
{
    const auto bytes = stdext::toLE(value);
    std::copy(bytes.begin(), bytes.end(), p);
}

ProxyPacketPtr makeFrame(uint32 sessionId, uint32 packetId, uint32 third, std::size_t dataSize)
{
    auto frame = std::make_shared<std::vector<uint8>>(HeaderSize + dataSize);
    uint8* p = frame->data();
    put<uint16>(p, uint16(MinBodySize + dataSize));
    put<uint32>(p + 2, sessionId);
    put<uint32>(p + 6, packetId);
    put<uint32>(p + 10, third);
    return frame;
}

const uint32 s_clientInstance = uint32(
    std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
} // namespace

Decoded decode(const uint8* body, std::size_t size)
{
    Decoded frame;
    if (size < MinBodySize || size > MaxBodySize)
        return frame;
    frame.sessionId = stdext::readLE32(body);
    frame.packetId = stdext::readLE32(body + 4);
    frame.third = stdext::readLE32(body + 8);
    if (frame.sessionId == 0) {
        frame.kind = Ping;
        return frame;
    }
    if (frame.packetId == ClosePacketId) {
        frame.kind = SessionClosed;
        return frame;
    }
    if (size < MinBodySize + 2)
        return frame;
    const std::size_t length = stdext::readLE16(body + MinBodySize);
    if (size < MinBodySize + 2 + length)
        return frame;
    frame.kind = Data;
    frame.relayed = body + MinBodySize;
    frame.relayedSize = 2 + length;
    return frame;
}

uint32 clientInstance()
{
    return s_clientInstance;
}

ProxyPacketPtr makePing(uint32 currentPing)
{
    ProxyPacketPtr frame = makeFrame(0, 0, s_clientInstance, 4);
    put<uint32>(frame->data() + HeaderSize, currentPing);
    return frame;
}

ProxyPacketPtr makeOpenSession(uint32 sessionId, uint16 destinationPort)
{
    return makeFrame(sessionId, 0, destinationPort, 0);
}

ProxyPacketPtr makeCloseSession(uint32 sessionId)
{
    return makeFrame(sessionId, ClosePacketId, 0, 0);
}

ProxyPacketPtr makeData(uint32 sessionId, uint32 packetId, uint32 acknowledgement, const std::vector<uint8>& relayed)
{
    ProxyPacketPtr frame = makeFrame(sessionId, packetId, acknowledgement, relayed.size());
    std::copy(relayed.begin(), relayed.end(), frame->begin() + HeaderSize);
    return frame;
}

} // namespace RelayFrame
