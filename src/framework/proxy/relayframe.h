#pragma once

#include <framework/stdext/types.h>

#include <cstddef>
#include <memory>
#include <vector>

typedef std::shared_ptr<std::vector<uint8>> ProxyPacketPtr;

// The frames spoken with a relay proxy. Every frame: u16 size of what follows
// (at least 12), u32 session id (0 for pings), u32 packet id, u32 third field,
// then the data; all little-endian.
namespace RelayFrame {

constexpr std::size_t HeaderSize = 14;
constexpr std::size_t MinBodySize = 12;
constexpr std::size_t MaxBodySize = 0xFFFF;
// A relayed line-protocol frame must fit a data frame's 16-bit size.
constexpr std::size_t MaxRelayedSize = MaxBodySize - MinBodySize - 2;
constexpr uint32 ClosePacketId = 0xFFFFFFFF;

enum Kind { Ping, SessionClosed, Data, Malformed };

struct Decoded
{
    Kind kind = Malformed;
    uint32 sessionId = 0;
    uint32 packetId = 0;
    uint32 third = 0;
    // Data frames: the relayed line-protocol frame, its own size field first.
    const uint8* relayed = nullptr;
    std::size_t relayedSize = 0;
};

// Takes apart one received frame body (everything after its size field).
// Pure and bounded: it reads only the bytes it was given.
Decoded decode(const uint8* body, std::size_t size);

// The value a ping carries in its third field, fixed for the life of the process.
uint32 clientInstance();

ProxyPacketPtr makePing(uint32 currentPing);
ProxyPacketPtr makeOpenSession(uint32 sessionId, uint16 destinationPort);
ProxyPacketPtr makeCloseSession(uint32 sessionId);
// The caller keeps relayed frames within MaxRelayedSize.
ProxyPacketPtr makeData(uint32 sessionId, uint32 packetId, uint32 acknowledgement, const std::vector<uint8>& relayed);

} // namespace RelayFrame
