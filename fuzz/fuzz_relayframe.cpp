// Feeds arbitrary bytes to the relay frame decoder as a relay's stream: u16
// size, then that many bytes, frame after frame, as the proxy reads them. No crash, no read outside the frame, and a
// data frame's relayed frame always lies inside its body.

#include "fuzzcheck.h"

#include <framework/proxy/relayframe.h>
#include <framework/stdext/endian.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::size_t pos = 0;
    while (pos + 2 <= size) {
        const std::size_t length = stdext::readLE16(data + pos);
        pos += 2;
        if (length < RelayFrame::MinBodySize || pos + length > size)
            break;
        // A heap copy of exactly the frame, so that any read past it meets
        // the sanitizer's redzone.
        auto* body = static_cast<uint8*>(std::malloc(length));
        std::memcpy(body, data + pos, length);
        const RelayFrame::Decoded frame = RelayFrame::decode(body, length);
        if (frame.kind == RelayFrame::Data) {
            check(frame.relayed == body + RelayFrame::MinBodySize, "frame.relayed == body + RelayFrame::MinBodySize");
            check(frame.relayedSize >= 2 && RelayFrame::MinBodySize + frame.relayedSize <= length,
                  "frame.relayedSize >= 2 && RelayFrame::MinBodySize + frame.relayedSize <= length");
            check(stdext::readLE16(frame.relayed) + 2u == frame.relayedSize,
                  "stdext::readLE16(frame.relayed) + 2u == frame.relayedSize");
        }
        std::free(body);
        pos += length;
    }
    return 0;
}
