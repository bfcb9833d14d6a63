// Posting N events and running them in one poll, against boost::asio's
// io_context doing the same; the ratio row says how the two compare.
#include <framework/core/eventdispatcher.h>

#include <benchmark/benchmark.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <chrono>

namespace {
constexpr int EventsPerIteration = 1000;

void BM_DispatcherPostPoll(benchmark::State& state)
{
    long counter = 0;
    for (auto _ : state) {
        for (int i = 0; i < EventsPerIteration; ++i)
            g_dispatcher.addEvent([&counter] { ++counter; });
        g_dispatcher.poll();
    }
    benchmark::DoNotOptimize(counter);
    state.SetItemsProcessed(state.iterations() * EventsPerIteration);
}

void BM_AsioPostPoll(benchmark::State& state)
{
    boost::asio::io_context context;
    long counter = 0;
    for (auto _ : state) {
        for (int i = 0; i < EventsPerIteration; ++i)
            boost::asio::post(context, [&counter] { ++counter; });
        context.restart();
        context.poll();
    }
    benchmark::DoNotOptimize(counter);
    state.SetItemsProcessed(state.iterations() * EventsPerIteration);
}

// Both sides measured in the same run, alternating, so the ratio compares
// like with like on this machine; reported as dispatcher time / asio time.
template<class Body> double secondsPerRound(Body&& body, int rounds)
{
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r)
        body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void BM_DispatcherVsAsioRatio(benchmark::State& state)
{
    boost::asio::io_context context;
    long counter = 0;
    auto dispatcherRound = [&] {
        for (int i = 0; i < EventsPerIteration; ++i)
            g_dispatcher.addEvent([&counter] { ++counter; });
        g_dispatcher.poll();
    };
    auto asioRound = [&] {
        for (int i = 0; i < EventsPerIteration; ++i)
            boost::asio::post(context, [&counter] { ++counter; });
        context.restart();
        context.poll();
    };
    double dispatcherSeconds = 0;
    double asioSeconds = 0;
    for (auto _ : state) {
        dispatcherSeconds += secondsPerRound(dispatcherRound, 20);
        asioSeconds += secondsPerRound(asioRound, 20);
    }
    benchmark::DoNotOptimize(counter);
    state.counters["dispatcher/asio"] = dispatcherSeconds / asioSeconds;
}
} // namespace

BENCHMARK(BM_DispatcherPostPoll);
BENCHMARK(BM_AsioPostPoll);
BENCHMARK(BM_DispatcherVsAsioRatio)->Iterations(200);
