#pragma once

// Rows that run ours and its peer alternately in one run, so both see the
// same machine state, and report the ratio of their times (ours / peer).

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <functional>

inline double seconds(const std::function<void()>& body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The calling thread's own CPU time: a driver's worker threads are left out.
inline double threadCpuSeconds(const std::function<void()>& body)
{
    auto now = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
    };
    const double start = now();
    body();
    return now() - start;
}

inline void ratioRow(benchmark::State& state, const std::function<void()>& ours, const std::function<void()>& peer)
{
    double oursSeconds = 0, peerSeconds = 0;
    for (auto _ : state) {
        oursSeconds += seconds(ours);
        peerSeconds += seconds(peer);
    }
    state.counters["ours/peer"] = oursSeconds / peerSeconds;
}
