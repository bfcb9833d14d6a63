// Feeds arbitrary bytes to the frame decoder and to the reads of the input
// message, which take everything a server sends: no crash, no read outside
// the 64 KiB buffer, and every position stays inside the message or the read
// is refused. The first byte picks the framing options (bit 0 checksum,
// bit 1 XTEA), the rest is one frame; the decoded payload then drives reads.

#include "fuzzcheck.h"

#include <framework/net/inputmessage.h>
#include <framework/net/protocol.h>
#include <framework/stdext/exception.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Reads chosen by the message's own bytes until one is refused.
void readAround(InputMessage& message)
{
    try {
        for (int i = 0; i < 256; ++i) {
            switch (message.getU8() % 10) {
            case 0:
                message.getU16();
                break;
            case 1:
                message.getU32();
                break;
            case 2:
                message.getU64();
                break;
            case 3:
                message.getString();
                break;
            case 4:
                message.getDouble();
                break;
            case 5:
                message.getPoint();
                break;
            case 6:
                message.peekU32();
                break;
            case 7:
                message.skipBytes(message.getU8());
                break;
            case 8:
                message.setReadPos(message.getU16());
                break;
            case 9:
                message.decryptRsa(message.getU8());
                break;
            }
            check(message.getReadPos() <= InputMessage::BUFFER_MAXSIZE,
                  "message.getReadPos() <= InputMessage::BUFFER_MAXSIZE");
        }
    } catch (const stdext::exception&) {
    }
    check(message.getBuffer().size() <= InputMessage::BUFFER_MAXSIZE,
          "message.getBuffer().size() <= InputMessage::BUFFER_MAXSIZE");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static ProtocolPtr plain, checksum, xtea, both;
    if (!plain) {
        plain = ProtocolPtr(new Protocol);
        checksum = ProtocolPtr(new Protocol);
        checksum->enableChecksum();
        xtea = ProtocolPtr(new Protocol);
        xtea->enableXteaEncryption();
        both = ProtocolPtr(new Protocol);
        both->enableChecksum();
        both->enableXteaEncryption();
        for (const ProtocolPtr& protocol : {xtea, both})
            protocol->setXteaKey(0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210);
    }
    const ProtocolPtr protocols[] = {plain, checksum, xtea, both};
    const ProtocolPtr& protocol = protocols[data[0] & 3];

    if (protocol->decodeFrame(data + 1, size - 1)) {
        InputMessage& message = *protocol->getInputMessage();
        // The payload starts behind the header room and ends inside the frame.
        check(message.getReadPos() == InputMessage::MAX_HEADER_SIZE,
              "message.getReadPos() == InputMessage::MAX_HEADER_SIZE");
        check(message.getUnreadSize() >= 0 && static_cast<size_t>(message.getUnreadSize()) <= size,
              "message.getUnreadSize() >= 0 && static_cast<size_t>(message.getUnreadSize()) <= size");
        readAround(message);
    }

    InputMessage message;
    try {
        message.setBuffer(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    } catch (const stdext::exception&) {
        check(size - 1 + InputMessage::MAX_HEADER_SIZE > InputMessage::BUFFER_MAXSIZE,
              "size - 1 + InputMessage::MAX_HEADER_SIZE > InputMessage::BUFFER_MAXSIZE");
        return 0;
    }
    readAround(message);
    return 0;
}
