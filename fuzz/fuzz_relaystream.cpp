// A real relay proxy connection on 127.0.0.1, fed the input as the relay's
// stream in chunks, with three sessions behind it that have each sent a few
// frames: pings, session endings and data frames of any order, repeats, gaps
// and acknowledgements reach the proxy's reads and the sessions' ordering.
// What each session delivers, whether it ended, and how many of its frames
// stay unacknowledged must be what a reader of the whole stream expects; a
// malformed frame leaves the stream. After the input a marker frame (with
// padding to finish a frame the input left open) shows that the proxy has
// read everything before it, so the comparison is exact.
//
// Input: one byte for the chunk length (1..256), then the stream.

#include "fuzzcheck.h"
#include "fuzzpeer.h"

#include <framework/core/logger.h>
#include <framework/net/netiocontext.h>
#include <framework/proxy/proxy.h>
#include <framework/proxy/proxymanager.h>
#include <framework/proxy/relayframe.h>
#include <framework/proxy/session.h>
#include <framework/stdext/endian.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint32 MarkerSession = 3;
constexpr std::size_t SentPerSession = 3;

// One session as a reader of the whole stream sees it.
struct ExpectedSession
{
    uint32 next = 1;
    uint32 released = 0;
    std::map<uint32, std::string> held;
    std::vector<std::string> delivered;
    bool ended = false;

    void data(uint32 packetId, uint32 acknowledgement, std::string frame)
    {
        if (ended || packetId < next)
            return;
        if (packetId - next >= Session::MaxHeldFrames) {
            ended = true;
            return;
        }
        released = std::max(released, acknowledgement);
        if (!held.emplace(packetId, std::move(frame)).second)
            return;
        while (!held.empty() && held.begin()->first == next) {
            delivered.push_back(std::move(held.begin()->second));
            held.erase(held.begin());
            ++next;
        }
    }
    std::size_t unacknowledged() const
    {
        return ended ? 0 : SentPerSession - std::min<std::size_t>(SentPerSession, released);
    }
};

struct ExpectedStream
{
    std::array<ExpectedSession, 4> sessions; // by id; 0 is unused
    bool disconnected = false;
    // Bytes still missing from a frame the stream left open.
    std::size_t missing = 0;
};

ExpectedStream read(const std::string& stream)
{
    ExpectedStream expected;
    const auto* bytes = reinterpret_cast<const uint8*>(stream.data());
    std::size_t pos = 0;
    while (true) {
        if (pos == stream.size())
            break;
        if (pos + 2 > stream.size()) {
            expected.missing = pos + 2 - stream.size();
            break;
        }
        const std::size_t size = stdext::readLE16(bytes + pos);
        if (size < RelayFrame::MinBodySize) {
            expected.disconnected = true;
            break;
        }
        if (pos + 2 + size > stream.size()) {
            expected.missing = pos + 2 + size - stream.size();
            break;
        }
        const RelayFrame::Decoded frame = RelayFrame::decode(bytes + pos + 2, size);
        const bool known = frame.sessionId >= 1 && frame.sessionId <= MarkerSession;
        if (frame.kind == RelayFrame::Malformed) {
            expected.disconnected = true;
            break;
        }
        if (frame.kind == RelayFrame::SessionClosed && known)
            expected.sessions[frame.sessionId].ended = true;
        if (frame.kind == RelayFrame::Data && known)
            expected.sessions[frame.sessionId].data(
                frame.packetId, frame.third,
                std::string(reinterpret_cast<const char*>(frame.relayed), frame.relayedSize));
        pos += 2 + size;
    }
    return expected;
}

struct Arrived
{
    std::vector<std::string> delivered;
    bool ended = false;
};

// The manager's worker, played by this thread.
void runReady(boost::asio::io_context& worker)
{
    for (int turn = 0; turn < 64; ++turn) {
        worker.restart();
        g_netIoContext.restart();
        if (worker.poll() + g_netIoContext.poll() == 0)
            break;
    }
}

bool runUntil(boost::asio::io_context& worker, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        worker.restart();
        worker.run_one_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static boost::asio::io_context worker;
    const std::size_t chunk = std::size_t(data[0]) + 1;

    ProxyPtr proxy = std::make_shared<Proxy>(worker, "127.0.0.1", FuzzPeer::port(), 0, 0);
    proxy->start();
    check(runUntil(worker, [&] { return proxy->getState() == Proxy::Connected; }), "the proxy did not connect");
    FuzzPeer peer;
    peer.accept();

    std::array<Arrived, 4> arrived;
    std::vector<SessionPtr> sessions;
    for (uint32 id = 1; id <= MarkerSession; ++id) {
        Arrived& into = arrived[id];
        SessionPtr session = std::make_shared<Session>(
            worker, id, 7171,
            [&into](const ProxyPacketPtr& frame) { into.delivered.emplace_back(frame->begin(), frame->end()); },
            [&into](const boost::system::error_code&) { into.ended = true; });
        session->start(2);
        for (std::size_t i = 0; i < SentPerSession; ++i)
            session->send(std::make_shared<std::vector<uint8>>(3, uint8(i)));
        sessions.push_back(session);
    }
    runReady(worker);

    for (std::size_t pos = 1; pos < size; pos += chunk) {
        peer.write(std::string(reinterpret_cast<const char*>(data + pos), std::min(chunk, size - pos)));
        runReady(worker);
    }

    // Finish what the input left open, then the marker.
    ExpectedStream expected = read(peer.written());
    for (int round = 0; round < 3 && !expected.disconnected && expected.missing > 0; ++round) {
        peer.write(std::string(expected.missing, '\0'));
        expected = read(peer.written());
    }
    bool marked = false;
    if (!expected.disconnected && expected.missing == 0) {
        const uint32 markerId = expected.sessions[MarkerSession].next;
        const ProxyPacketPtr marker = RelayFrame::makeData(MarkerSession, markerId, 0, {2, 0, 'o', 'k'});
        marked = peer.write(std::string(marker->begin(), marker->end()));
        expected = read(peer.written());
    }
    // Without a sentinel (the input ended the marker's session, or filled
    // what may be written) only the proxy's and the sessions' safety is checked.
    const std::size_t markerCount = expected.sessions[MarkerSession].delivered.size();
    const bool exact = (marked && !expected.sessions[MarkerSession].ended) || expected.disconnected;
    if (expected.disconnected)
        check(runUntil(worker, [&] { return proxy->getState() == Proxy::Idle; }), "the proxy stayed connected");
    else if (exact)
        check(runUntil(worker, [&] { return arrived[MarkerSession].delivered.size() == markerCount; }),
              "the marker never arrived");
    runReady(worker);

    if (exact) {
        for (uint32 id = 1; id <= MarkerSession; ++id) {
            check(arrived[id].delivered == expected.sessions[id].delivered, "a session delivered other frames");
            check(arrived[id].ended == expected.sessions[id].ended, "a session ended otherwise");
            check(sessions[id - 1]->getUnacknowledgedCount() == expected.sessions[id].unacknowledged(),
                  "a session kept other frames unacknowledged");
        }
    }

    peer.reset();
    for (const SessionPtr& session : sessions)
        session->terminate(boost::asio::error::eof);
    proxy->terminate();
    runReady(worker);
    g_logger.clearServerLogs();
    return 0;
}
