// A line protocol's round trips through the proxy manager and one relay,
// beside the same round trips over a direct connection and through socat as a
// plain relay hop, all to one loopback echo and in one run. Each row reports
// frames per second (one frame in flight) and the round trip's p50 and p99
// in microseconds; what the relay route adds is its row minus the direct one.
// The relay here is a small blocking one written from the relay frame table.
#include <framework/luaengine/luainterface.h>
#include <framework/net/netiocontext.h>
#include <framework/net/outputmessage.h>
#include <framework/net/protocol.h>
#include <framework/proxy/proxymanager.h>
#include <framework/stdext/endian.h>

#include "netpeers.h"

#include <benchmark/benchmark.h>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <csignal>
#include <mutex>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using boost::asio::ip::tcp;

std::vector<uint8> relayFrame(uint32 session, uint32 packet, uint32 third, const std::vector<uint8>& data)
{
    return *RelayFrame::makeData(session, packet, third, data);
}

// One proxy connection: answers pings, opens each session to its game port
// on 127.0.0.1, and numbers what comes back. No reordering is needed with a
// single relay on one stream.
void relay(LoopbackListener::SocketPtr client)
{
    std::mutex writeMutex;
    auto send = [&](const std::vector<uint8>& frame) {
        std::lock_guard lock(writeMutex);
        boost::system::error_code ignored;
        boost::asio::write(*client, boost::asio::buffer(frame), ignored);
    };
    boost::asio::io_context context;
    std::vector<std::shared_ptr<tcp::socket>> backends;
    std::vector<std::thread> readers;
    std::atomic<uint32> received{0};
    boost::system::error_code error;
    std::vector<uint8> body(65535);
    for (;;) {
        uint8 header[2];
        if (boost::asio::read(*client, boost::asio::buffer(header), error) != 2)
            break;
        const std::size_t size = stdext::readLE16(header);
        if (size < 12 || boost::asio::read(*client, boost::asio::buffer(body.data(), size), error) != size)
            break;
        const uint32 session = stdext::readLE32(&body[0]), packet = stdext::readLE32(&body[4]);
        if (session == 0) {
            send(std::vector<uint8>{12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        } else if (packet == 0) {
            auto backend = std::make_shared<tcp::socket>(context);
            backend->connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), stdext::readLE32(&body[8])));
            backend->set_option(tcp::no_delay(true));
            backends.push_back(backend);
            readers.emplace_back([backend, session, &send, &received] {
                boost::system::error_code error;
                std::vector<uint8> frame(65537);
                for (uint32 next = 1;; ++next) {
                    if (boost::asio::read(*backend, boost::asio::buffer(frame.data(), 2), error) != 2)
                        return;
                    const std::size_t length = stdext::readLE16(frame.data());
                    if (boost::asio::read(*backend, boost::asio::buffer(frame.data() + 2, length), error) != length)
                        return;
                    send(relayFrame(session, next, received,
                                    std::vector<uint8>(frame.begin(), frame.begin() + 2 + length)));
                }
            });
        } else if (packet != 0xFFFFFFFF && !backends.empty()) {
            received = packet;
            boost::asio::write(*backends.back(), boost::asio::buffer(body.data() + 12, size - 12), error);
        }
    }
    // A close would not wake a reader blocked on its backend; a shut-down does.
    for (auto& backend : backends)
        backend->shutdown(tcp::socket::shutdown_both, error);
    for (auto& reader : readers)
        reader.join();
}

template<typename F> void pollUntil(F&& done)
{
    while (!done()) {
        g_netIoContext.restart();
        g_netIoContext.run_one_for(std::chrono::milliseconds(1));
    }
}

struct Backends
{
    Backends() : relayServer(relay)
    {
        g_lua.init();
        g_proxy.init();
        // socat as the plain hop: one listening port, forwarding to the echo.
        // Everything the child needs is made before the fork: the echo server
        // must live in this process, and a forked child of a threaded process
        // may do no more than exec.
        socatPort = freeLoopbackPort();
        const std::string listen = "TCP-LISTEN:" + std::to_string(socatPort) + ",bind=127.0.0.1,reuseaddr,fork";
        const std::string target = "TCP:127.0.0.1:" + std::to_string(echoServer().port()) + ",nodelay";
        socatPid = fork();
        if (socatPid == 0) {
            execlp("socat", "socat", listen.c_str(), target.c_str(), nullptr);
            _exit(127);
        }
    }
    ~Backends()
    {
        if (socatPid > 0) {
            kill(socatPid, SIGTERM);
            waitpid(socatPid, nullptr, 0);
        }
        g_proxy.terminate();
    }
    LoopbackListener relayServer;
    uint16 socatPort = 0;
    pid_t socatPid = -1;
};

Backends& backends()
{
    static Backends instance;
    return instance;
}

enum Route { Direct, Socat, Relay };

void roundTrips(benchmark::State& state, Route route)
{
    Backends& hosts = backends();
    g_proxy.clear();
    stdext::shared_object_ptr<EchoProtocol> protocol(new EchoProtocol);
    if (route == Relay) {
        g_proxy.addProxy("127.0.0.1", hosts.relayServer.port(), 0);
        // Wait until the proxy is ready and the session carries frames.
        pollUntil([] { return g_proxy.getProxyList().front()->getState() == Proxy::Ready; });
        protocol->connect("proxy", echoServer().port());
    } else {
        const uint16 port = route == Direct ? echoServer().port() : hosts.socatPort;
        for (int attempt = 0; attempt < 100 && !protocol->connected; ++attempt) {
            protocol->connect("127.0.0.1", port);
            pollUntil([&] { return protocol->connected || !protocol->isConnecting(); });
            if (!protocol->connected)
                std::this_thread::sleep_for(std::chrono::milliseconds(20)); // socat still starting
        }
        if (!protocol->connected) {
            state.SkipWithError("no connection to the echo (is socat installed?)");
            return;
        }
    }
    const std::vector<uint8> payload(state.range(0), 0x42);
    OutputMessagePtr message(new OutputMessage);
    // One trip first: the relay route picks its proxy on the way.
    message->addBytes(payload.data(), payload.size());
    protocol->send(message);
    pollUntil([&] { return protocol->received != 0; });
    std::vector<double> micros;
    for (auto _ : state) {
        const int before = protocol->received;
        const auto start = std::chrono::steady_clock::now();
        message->addBytes(payload.data(), payload.size());
        protocol->send(message);
        pollUntil([&] { return protocol->received != before; });
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    protocol->disconnect();
    g_proxy.clear();
    std::sort(micros.begin(), micros.end());
    if (!micros.empty()) {
        state.counters["p50_us"] = micros[micros.size() / 2];
        state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ProxyRoundTrip_Direct(benchmark::State& state)
{
    roundTrips(state, Direct);
}
void BM_ProxyRoundTrip_Socat(benchmark::State& state)
{
    roundTrips(state, Socat);
}
void BM_ProxyRoundTrip_Relay(benchmark::State& state)
{
    roundTrips(state, Relay);
}

} // namespace

BENCHMARK(BM_ProxyRoundTrip_Direct)->Arg(100)->Arg(4000)->UseRealTime();
BENCHMARK(BM_ProxyRoundTrip_Socat)->Arg(100)->Arg(4000)->UseRealTime();
BENCHMARK(BM_ProxyRoundTrip_Relay)->Arg(100)->Arg(4000)->UseRealTime();
