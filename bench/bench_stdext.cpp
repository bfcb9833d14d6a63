// Adler-32 against zlib and stdext::format against snprintf. Each of ours
// carries a "speedup" counter: the peer's time over ours, measured in the same
// run on the same input (above 1 means ours is faster).

#include <framework/stdext/format.h>
#include <framework/stdext/math.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

// Times both sides over interleaved rounds so that a busy machine slows both alike.
template<typename Ours, typename Peer> double speedup(Ours ours, Peer peer)
{
    using clock = std::chrono::steady_clock;
    // Sums over 20 rounds of 200 calls a side, so each side is timed over 4,000 calls. Clock reads
    // surround a batch of 200, not each call, which keeps their own cost small against short
    // inputs.
    clock::duration oursTime{}, peerTime{};
    for (int round = 0; round < 20; ++round) {
        auto t0 = clock::now();
        for (int i = 0; i < 200; ++i)
            ours();
        auto t1 = clock::now();
        for (int i = 0; i < 200; ++i)
            peer();
        auto t2 = clock::now();
        oursTime += t1 - t0;
        peerTime += t2 - t1;
    }
    // Peer over ours: 3 ms against 2 ms gives 1.5. Both sides made the same number of calls, so
    // the totals divide directly.
    return std::chrono::duration<double>(peerTime).count() / std::chrono::duration<double>(oursTime).count();
}

std::vector<uint8> random_bytes(std::size_t size)
{
    std::vector<uint8> data(size);
    // The fixed seed gives equal bytes for equal sizes, so the separate benchmarks below hash the
    // same input.
    std::mt19937 rng(1);
    for (auto& b : data)
        b = static_cast<uint8>(rng());
    return data;
}

uint32 zlib_adler32(const std::vector<uint8>& data)
{
    // An Adler-32 sum starts at 1, not 0; another start value would give a different checksum from
    // the standard one.
    return static_cast<uint32>(adler32_z(1, data.data(), data.size()));
}

void BM_Adler32_Kestrune(benchmark::State& state)
{
    const auto data = random_bytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(stdext::adler32(data.data(), data.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
    // Runs after the timed loop, so these extra calls don't count towards the row's own time or
    // its bytes per second.
    state.counters["speedup"] = speedup([&] { benchmark::DoNotOptimize(stdext::adler32(data.data(), data.size())); },
                                        [&] { benchmark::DoNotOptimize(zlib_adler32(data)); });
}

void BM_Adler32_Zlib(benchmark::State& state)
{
    const auto data = random_bytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(zlib_adler32(data));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

// Keep this size list equal to the zlib one below, so that each row has its counterpart.
BENCHMARK(BM_Adler32_Kestrune)->Arg(7)->Arg(16)->Arg(31)->Arg(64)->Arg(1024)->Arg(16 << 10)->Arg(1 << 20);
BENCHMARK(BM_Adler32_Zlib)->Arg(7)->Arg(16)->Arg(31)->Arg(64)->Arg(1024)->Arg(16 << 10)->Arg(1 << 20);

// Argument sets of the kinds the program formats.
const std::string moduleName = "Knight of the Round";
const std::string hostName = "login.example.test";

// Case numbers and arguments must match snprintf_case, or the speedup compares different work. Any
// number other than 0, 1 or 2 takes the default case.
std::string format_case(int which)
{
    switch (which) {
    case 0:
        return stdext::format("Unable to load module '%s'", moduleName);
    case 1:
        return stdext::format("%d/%d", 1234, 5678);
    case 2:
        return stdext::format("%s:%s", hostName, moduleName);
    default:
        return stdext::format("%d.%d (%d, %d)", uint16(1098), uint8(7), 32000, -41);
    }
}

int snprintf_case(int which, char* buffer, std::size_t size)
{
    switch (which) {
    case 0:
        return std::snprintf(buffer, size, "Unable to load module '%s'", moduleName.c_str());
    case 1:
        return std::snprintf(buffer, size, "%d/%d", 1234, 5678);
    case 2:
        return std::snprintf(buffer, size, "%s:%s", hostName.c_str(), moduleName.c_str());
    default:
        // The casts spell out the promotion to int that a variadic call applies to small integers.
        // The text is "1098.7 (32000, -41)", so the call returns 19.
        return std::snprintf(buffer, size, "%d.%d (%d, %d)", int(uint16(1098)), int(uint8(7)), 32000, -41);
    }
}

void snprintf_once(int which)
{
    // The longest text, case 0, takes 43 characters and a terminator, so nothing is truncated.
    char buffer[256];
    benchmark::DoNotOptimize(snprintf_case(which, buffer, sizeof(buffer)));
    // Keeps the written text observable as well as the returned length.
    benchmark::DoNotOptimize(buffer);
}

void BM_Format_Kestrune(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(format_case(which));
    state.counters["speedup"] =
        speedup([&] { benchmark::DoNotOptimize(format_case(which)); }, [&] { snprintf_once(which); });
}

void BM_Format_Snprintf(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    for (auto _ : state)
        snprintf_once(which);
}

// 0: one string, 1: two ints, 2: two strings, 3: u16, u8 and two ints.
BENCHMARK(BM_Format_Kestrune)->DenseRange(0, 3);
// DenseRange includes both ends, giving four rows, one for each case.
BENCHMARK(BM_Format_Snprintf)->DenseRange(0, 3);

} // namespace
