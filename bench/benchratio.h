#pragma once

// Rows that run ours and its peer alternately in one run, so both see the
// same machine state, and report the ratio of their times (ours / peer).

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

inline double seconds(const std::function<void()>& body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
