// The network layer beside its peers, each ratio row measured in one run:
// XTEA of a 64 KiB buffer and of a 100-byte frame against Crypto++'s XTEA,
// and a framed send -> loopback echo -> receive round trip against a plain
// Boost.Asio client moving the same bytes. Adler-32 against zlib is in
// bench_stdext.cpp. Ratios are our time / the peer's time (below 1: ours is faster).
#include <framework/net/netiocontext.h>
#include <framework/net/outputmessage.h>
#include <framework/net/protocol.h>
#include <framework/net/xtea.h>

#include "netpeers.h"

#include <benchmark/benchmark.h>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <cryptopp/tea.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using boost::asio::ip::tcp;

const XteaKey BenchKey = {0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210};

// The framed size of a 100-byte payload: inner length and padding to 8.
constexpr std::size_t SmallFrame = 104;

// Reads the clock once on each side of all the rounds, so the cost of reading it is spread over
// them; the steady clock cannot jump back in between.
template<class Body> double secondsFor(Body&& body, int rounds)
{
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r)
        body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Crypto++ reads big-endian words where the framing has little-endian ones;
// the work per block is the same, so it runs on the bytes as they are.
class CryptoppXtea
{
public:
    CryptoppXtea() : m_encryption(m_key, sizeof(m_key)), m_decryption(m_key, sizeof(m_key)) {}
    void encipher(uint8* data, std::size_t size)
    {
        // Works in place, one 8-byte block after another. A tail shorter than 8 bytes would be
        // left as it is, so callers pass multiples of 8.
        for (std::size_t offset = 0; offset + 8 <= size; offset += 8)
            m_encryption.ProcessBlock(data + offset);
    }
    void decipher(uint8* data, std::size_t size)
    {
        for (std::size_t offset = 0; offset + 8 <= size; offset += 8)
            m_decryption.ProcessBlock(data + offset);
    }

private:
    // Has to stay declared before the two ciphers: members are initialised in declaration order,
    // and both constructors read the key bytes.
    uint8 m_key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    CryptoPP::XTEA::Encryption m_encryption;
    CryptoPP::XTEA::Decryption m_decryption;
};

void BM_Xtea_Ours(benchmark::State& state)
{
    std::vector<uint8> data(static_cast<std::size_t>(state.range(0)), 0x5A);
    for (auto _ : state) {
        xteaEncipher(data.data(), data.size(), BenchKey);
        // Deciphering restores the buffer, so every iteration starts from the same bytes.
        xteaDecipher(data.data(), data.size(), BenchKey);
        benchmark::DoNotOptimize(data.data());
    }
    // Times 2 because each iteration passes over the buffer twice, once in each direction.
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * 2);
}

void BM_Xtea_Cryptopp(benchmark::State& state)
{
    std::vector<uint8> data(static_cast<std::size_t>(state.range(0)), 0x5A);
    CryptoppXtea cipher;
    for (auto _ : state) {
        cipher.encipher(data.data(), data.size());
        cipher.decipher(data.data(), data.size());
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * 2);
}

void BM_XteaVsCryptoppRatio(benchmark::State& state)
{
    std::vector<uint8> data(static_cast<std::size_t>(state.range(0)), 0x5A);
    CryptoppXtea cipher;
    // Evens out the work per timing: 104 bytes get 500 rounds, 65536 bytes get 2.
    const int rounds = data.size() > 1024 ? 2 : 500;
    double ours = 0, peer = 0;
    for (auto _ : state) {
        // Both sides are timed in turn within each iteration, so a change in machine speed during
        // the run falls on both sums.
        ours += secondsFor(
            [&] {
                xteaEncipher(data.data(), data.size(), BenchKey);
                xteaDecipher(data.data(), data.size(), BenchKey);
            },
            rounds);
        peer += secondsFor(
            [&] {
                cipher.encipher(data.data(), data.size());
                cipher.decipher(data.data(), data.size());
            },
            rounds);
    }
    benchmark::DoNotOptimize(data.data());
    state.counters["ours/cryptopp"] = ours / peer;
}

// Drives the network layer from the calling thread, one handler at a time, testing the condition
// between handlers; it returns at once if the condition already holds.
void runUntil(const std::function<bool()>& done)
{
    while (!done()) {
        // An io_context that has run out of work stays stopped, and run_one would then return
        // without running anything until restart is called.
        g_netIoContext.restart();
        g_netIoContext.run_one();
    }
}

// Holds both connections to the echo server, one framed and one plain, so that either kind of trip
// can be timed from the same object without counting the connecting.
class RoundTrips
{
public:
    explicit RoundTrips(std::size_t payloadSize)
        : m_protocol(new EchoProtocol), m_message(new OutputMessage), m_payload(payloadSize, 0x42),
          m_plain(m_plainContext)
    {
        // Key, checksum and encryption are set before connecting, so they are in place for the
        // first message.
        m_protocol->setXteaKey(BenchKey[0], BenchKey[1], BenchKey[2], BenchKey[3]);
        m_protocol->enableChecksum();
        m_protocol->enableXteaEncryption();
        m_protocol->connect("127.0.0.1", echoServer().port());
        runUntil([&] { return m_protocol->connected; });

        // The plain client moves as many bytes as one framed message holds.
        m_plain.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), echoServer().port()));
        // Turns off Nagle's algorithm, which could hold back small writes. The option needs an
        // open socket, so it follows the connect.
        m_plain.set_option(tcp::no_delay(true));
        // For 100 payload bytes: (100 + 2 + 7) / 8 = 13 blocks, 104 bytes, and 110 with the 6 in
        // front. For 16384 it comes to 16398.
        m_frame.resize(2 + 4 + ((m_payload.size() + 2 + 7) / 8) * 8);
        m_reply.resize(m_frame.size());
    }
    ~RoundTrips() { m_protocol->disconnect(); }

    void ours()
    {
        // The count is taken before sending, so the wait ends on the reply to this message and not
        // on an earlier one.
        const int before = m_protocol->received;
        m_message->addBytes(m_payload.data(), m_payload.size());
        m_protocol->send(m_message);
        runUntil([&] { return m_protocol->received != before; });
    }
    void plain()
    {
        bool done = false;
        // Write and read are both started before the context runs, so a reply can be taken in
        // while the rest of the frame is still going out.
        boost::asio::async_write(m_plain, boost::asio::buffer(m_frame),
                                 [](const boost::system::error_code&, std::size_t) {});
        // The handler refers to the local flag, which is sound because the loop below does not
        // leave before the handler has set it.
        boost::asio::async_read(m_plain, boost::asio::buffer(m_reply),
                                [&](const boost::system::error_code&, std::size_t) { done = true; });
        // One restart per trip is enough: the pending read keeps the context supplied with work
        // until the flag is set.
        m_plainContext.restart();
        while (!done)
            m_plainContext.run_one();
    }

private:
    stdext::shared_object_ptr<EchoProtocol> m_protocol;
    OutputMessagePtr m_message;
    std::vector<uint8> m_payload;
    // Declared before the socket, which is built on it and must be destroyed first.
    boost::asio::io_context m_plainContext;
    tcp::socket m_plain;
    std::vector<uint8> m_frame;
    std::vector<uint8> m_reply;
};

void BM_RoundTrip_Framed(benchmark::State& state)
{
    RoundTrips trips(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        trips.ours();
}

void BM_RoundTrip_PlainAsio(benchmark::State& state)
{
    RoundTrips trips(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        trips.plain();
}

void BM_RoundTripVsPlainAsioRatio(benchmark::State& state)
{
    RoundTrips trips(static_cast<std::size_t>(state.range(0)));
    double ours = 0, peer = 0;
    for (auto _ : state) {
        // 50 trips per timing; the ratio is taken from the summed times after the loop, not
        // averaged over iterations.
        ours += secondsFor([&] { trips.ours(); }, 50);
        peer += secondsFor([&] { trips.plain(); }, 50);
    }
    state.counters["framed/plain"] = ours / peer;
}

} // namespace

BENCHMARK(BM_Xtea_Ours)->Arg(SmallFrame)->Arg(65536);
BENCHMARK(BM_Xtea_Cryptopp)->Arg(SmallFrame)->Arg(65536);
// With 50 fixed iterations, the small frame gets 25,000 rounds a side and the large buffer 100.
BENCHMARK(BM_XteaVsCryptoppRatio)->Arg(SmallFrame)->Arg(65536)->Iterations(50);
// The argument is the payload size, before framing. Real time is used because waiting on the
// socket takes hardly any CPU time in this thread.
BENCHMARK(BM_RoundTrip_Framed)->Arg(100)->Arg(16384)->UseRealTime();
BENCHMARK(BM_RoundTrip_PlainAsio)->Arg(100)->Arg(16384)->UseRealTime();
// 20 iterations of 50 trips give 1,000 round trips for each side.
BENCHMARK(BM_RoundTripVsPlainAsioRatio)->Arg(100)->Arg(16384)->Iterations(20)->UseRealTime();
