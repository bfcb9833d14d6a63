// The typed reads of a cached FileStream, as the map and sprite loaders make
// them, beside the same loads done by hand with boost::endian over the same
// buffer. The ratio row is the stream's time over the hand-written loop's
// (1 means no overhead), both measured alternately in one run.

#include <framework/core/filestream.h>

#include <benchmark/benchmark.h>
#include <boost/endian/conversion.hpp>

#include <chrono>
#include <random>
#include <string>

namespace {

// One record: a u8, a u16 and a u32, like a tile's item entry.
constexpr int RecordSize = 7;
constexpr int Records = 1 << 16;

const std::string& recordBytes()
{
    static const std::string bytes = [] {
        std::mt19937 random(5);
        std::string b(std::size_t(Records) * RecordSize, '\0');
        for (char& c : b)
            c = static_cast<char>(random());
        return b;
    }();
    return bytes;
}

uint64 streamPass(FileStream& stream)
{
    stream.seek(0);
    uint64 sum = 0;
    for (int i = 0; i < Records; ++i) {
        sum += stream.getU8();
        sum += stream.getU16();
        sum += stream.getU32();
    }
    return sum;
}

uint64 rawPass(const std::string& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    uint64 sum = 0;
    for (int i = 0; i < Records; ++i, p += RecordSize) {
        sum += p[0];
        sum += boost::endian::load_little_u16(p + 1);
        sum += boost::endian::load_little_u32(p + 3);
    }
    return sum;
}

void BM_FileStreamCachedReads(benchmark::State& state)
{
    FileStreamPtr stream(new FileStream("records.bin", recordBytes()));
    for (auto _ : state)
        benchmark::DoNotOptimize(streamPass(*stream));
    state.SetItemsProcessed(state.iterations() * Records * 3);
}

void BM_RawEndianLoads(benchmark::State& state)
{
    const std::string& bytes = recordBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(rawPass(bytes));
    state.SetItemsProcessed(state.iterations() * Records * 3);
}

template<class Pass> double seconds(Pass&& pass)
{
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(pass());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FileStreamVsRawRatio(benchmark::State& state)
{
    FileStreamPtr stream(new FileStream("records.bin", recordBytes()));
    const std::string& bytes = recordBytes();
    double streamSeconds = 0, rawSeconds = 0;
    for (auto _ : state) {
        streamSeconds += seconds([&] { return streamPass(*stream); });
        rawSeconds += seconds([&] { return rawPass(bytes); });
    }
    state.counters["filestream/raw"] = streamSeconds / rawSeconds;
}

} // namespace

BENCHMARK(BM_FileStreamCachedReads);
BENCHMARK(BM_RawEndianLoads);
BENCHMARK(BM_FileStreamVsRawRatio)->Iterations(300);
