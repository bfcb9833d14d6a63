// Drives a real connection on 127.0.0.1 from a peer that writes what the
// input says, cut where the input says, while the client asks for frames (a
// protocol) or header blocks (raw HTTP) whenever the input says, pending
// reads included. What arrives must be exactly what a reader of the whole
// stream would take out of it, in order: frames split across reads or joined
// in one are taken apart alike, a refused frame ends the stream with one
// error, and no read ever reaches past the input buffer.
//
// Input: one mode byte (bit 0 checksum, bit 1 XTEA, bit 2 raw HTTP), then
// steps: n % 4 == 0 writes the next (n >> 2) + 1 input bytes, 1 writes
// ((n >> 2) + 1) KiB of the next byte, 2 asks for the next frame or block,
// 3 runs what the connection has ready.

#include "fuzzcheck.h"
#include "fuzzpeer.h"

#include <framework/core/logger.h>
#include <framework/net/connection.h>
#include <framework/net/inputmessage.h>
#include <framework/net/netiocontext.h>
#include <framework/net/protocol.h>
#include <framework/stdext/endian.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

const XteaKey Key = {0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210};
const std::string Delimiter = "\r\n\r\n";

class FrameClient : public Protocol
{
public:
    std::vector<std::string> payloads;
    int errors = 0;
    bool connected = false;

protected:
    void onConnect() override { connected = true; }
    void onRecv(const InputMessagePtr& message) override
    {
        payloads.emplace_back(reinterpret_cast<const char*>(message->getReadBuffer()), message->getUnreadSize());
    }
    void onError(const boost::system::error_code&) override
    {
        ++errors;
        disconnect();
    }
};

void configure(Protocol& protocol, uint8 mode)
{
    protocol.setXteaKey(Key[0], Key[1], Key[2], Key[3]);
    if (mode & 1)
        protocol.enableChecksum();
    if (mode & 2)
        protocol.enableXteaEncryption();
}

void runReady()
{
    for (int turn = 0; turn < 64; ++turn) {
        g_netIoContext.restart();
        if (g_netIoContext.poll() == 0)
            break;
    }
}

// The reader of the whole stream that the client is held to.
struct Expected
{
    std::vector<std::string> items;
    // The next item can never be taken: a refused frame, or a header block
    // longer than the input buffer.
    bool refused = false;
};

Expected framesOf(const std::string& stream, uint8 mode)
{
    static FrameClient* decoders[4] = {};
    FrameClient*& decoder = decoders[mode & 3];
    if (!decoder) {
        decoder = new FrameClient;
        configure(*decoder, mode);
    }
    const int headerSize = 2 + ((mode & 1) ? 4 : 0) + ((mode & 2) ? 2 : 0);
    const std::size_t room = InputMessage::BUFFER_MAXSIZE - (InputMessage::MAX_HEADER_SIZE - headerSize + 2);
    Expected expected;
    std::size_t pos = 0;
    while (pos + 2 <= stream.size()) {
        const std::size_t size = stdext::readLE16(reinterpret_cast<const uint8*>(stream.data() + pos));
        if (size > room) {
            expected.refused = true;
            break;
        }
        if (pos + 2 + size > stream.size())
            break;
        if (!decoder->decodeFrame(reinterpret_cast<const uint8*>(stream.data() + pos), size + 2)) {
            expected.refused = true;
            break;
        }
        InputMessage& message = *decoder->getInputMessage();
        expected.items.emplace_back(reinterpret_cast<const char*>(message.getReadBuffer()), message.getUnreadSize());
        pos += 2 + size;
    }
    return expected;
}

Expected blocksOf(const std::string& stream)
{
    Expected expected;
    std::size_t pos = 0;
    while (pos < stream.size()) {
        const std::size_t found = stream.find(Delimiter, pos);
        const std::size_t end = found == std::string::npos ? std::string::npos : found + Delimiter.size();
        if (end == std::string::npos || end - pos > Connection::MaxInputBufferSize) {
            expected.refused = stream.size() - pos >= Connection::MaxInputBufferSize;
            break;
        }
        expected.items.push_back(stream.substr(pos, end - pos));
        pos = end;
    }
    return expected;
}

// What arrived is a beginning of what was expected; an error only where the
// stream cannot be read on.
void checkArrived(const std::vector<std::string>& arrived, int errors, const Expected& expected)
{
    check(arrived.size() <= expected.items.size(), "more arrived than the stream holds");
    for (std::size_t i = 0; i < arrived.size(); ++i)
        check(arrived[i] == expected.items[i], "an item differs from the stream's");
    check(errors <= 1, "more than one error");
    if (errors == 1)
        check(expected.refused && arrived.size() == expected.items.size(), "an error where the stream reads on");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8 mode = data[0];
    const bool http = mode & 4;

    stdext::shared_object_ptr<FrameClient> frames(new FrameClient);
    configure(*frames, mode);
    ConnectionPtr connection;
    std::vector<std::string> blocks;
    int httpErrors = 0;
    bool httpConnected = false;
    if (http) {
        connection = ConnectionPtr(new Connection);
        connection->setErrorCallback([&](const boost::system::error_code&) { ++httpErrors; });
        connection->connect("127.0.0.1", FuzzPeer::port(), [&] { httpConnected = true; });
    } else {
        frames->connect("127.0.0.1", FuzzPeer::port());
    }
    for (int i = 0; i < 2000 && !(http ? httpConnected : frames->connected); ++i) {
        g_netIoContext.restart();
        g_netIoContext.run_one_for(std::chrono::milliseconds(5));
    }
    check(http ? httpConnected : frames->connected, "no connection to the peer");
    if (!http)
        connection = frames->getConnection();
    FuzzPeer peer;
    peer.accept();
    const auto expected = [&] { return http ? blocksOf(peer.written()) : framesOf(peer.written(), mode); };

    int accepted = 0;
    std::size_t pos = 1;
    while (pos < size) {
        const uint8 step = data[pos++];
        const std::size_t length = (step >> 2) + 1;
        switch (step % 4) {
        case 0: {
            const std::size_t taken = std::min(length, size - pos);
            peer.write(std::string(reinterpret_cast<const char*>(data + pos), taken));
            pos += taken;
            break;
        }
        case 1:
            if (pos < size)
                peer.write(std::string(length * 1024, static_cast<char>(data[pos++])));
            break;
        case 2:
            // Only a read asked for while none is pending may start.
            accepted += connection->isConnected() && !connection->isReading();
            if (http)
                connection->readUntil(Delimiter, [&](const uint8* bytes, std::size_t count) {
                    blocks.emplace_back(reinterpret_cast<const char*>(bytes), count);
                });
            else
                frames->recv();
            break;
        case 3:
            runReady();
            break;
        }
    }
    runReady();
    const Expected last = expected();
    const std::vector<std::string>& arrived = http ? blocks : frames->payloads;
    const int& errors = http ? httpErrors : frames->errors;
    // A pending read that the stream can answer is answered, one way or the other.
    if (connection->isReading() && (last.items.size() > arrived.size() || last.refused)) {
        for (int i = 0; i < 10000 && connection->isReading(); ++i) {
            g_netIoContext.restart();
            g_netIoContext.run_one_for(std::chrono::milliseconds(1));
        }
        check(!connection->isReading(), "a read that the stream can answer stays pending");
    }
    checkArrived(arrived, errors, last);
    // Every read that started ended in a delivery or an error, or still waits.
    check(std::size_t(accepted) == arrived.size() + errors + connection->isReading(),
          "a read ended without a delivery or an error");

    peer.reset();
    frames->disconnect();
    connection->close();
    for (int i = 0; i < 2000 && connection.use_count() > 1; ++i) {
        g_netIoContext.restart();
        g_netIoContext.run_one_for(std::chrono::milliseconds(1));
    }
    // The lines of refused frames are not kept from one input to the next.
    g_logger.clearServerLogs();
    return 0;
}
