// Deciphering a 64 MiB enciphered file: the resource manager's reader (file
// read through PhysFS and AES-256-CBC through EVP) beside the openssl tool
// deciphering the same file to /dev/null, each process started and waited for.
// The ratio row alternates the two in one run: our time / openssl's time.
// Both read the whole file and decipher every byte through a small buffer;
// ours also keeps the plain text, in one fresh 64 MiB string that the tool
// never has to fill. The in-memory row shows the cipher step by itself.
#include "benchratio.h"

#include <framework/core/resourcemanager.h>

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

extern char** environ;

namespace {

constexpr std::size_t FileSize = std::size_t(64) << 20;

// A key of the benchmark's own; the build's key material plays no part here.
const std::string Key(32, '\x42');
const std::string Iv(16, '\x17');
const char* const KeyHex = "4242424242424242424242424242424242424242424242424242424242424242";
const char* const IvHex = "17171717171717171717171717171717";

struct CipherBench
{
    CipherBench()
    {
        char pattern[] = "/tmp/kestrune-bench-XXXXXX";
        dir = mkdtemp(pattern);
        resources.init(nullptr);
        resources.addMachine(Key, Iv, Machine::GeneralFiles);
        resources.addSearchPath(dir);
        std::string plain(FileSize - 1, '\0');
        std::mt19937 random(7);
        for (char& c : plain)
            c = static_cast<char>(random());
        file = dir + "/big.kcx";
        fileContents = resources.getMachine(Machine::GeneralFiles).encipher(plain);
        std::ofstream(file, std::ios::binary) << fileContents;
    }
    ~CipherBench()
    {
        resources.terminate();
        std::filesystem::remove_all(dir);
    }

    std::string cipherText() { return fileContents; }
    std::size_t ours() { return resources.readCipheredFileContents("/big.kcx").size(); }

    void openssl()
    {
        const char* argv[] = {"openssl", "enc", "-d",         "-aes-256-cbc", "-K",        KeyHex, "-iv",
                              IvHex,     "-in", file.c_str(), "-out",         "/dev/null", nullptr};
        pid_t pid = 0;
        int status = 0;
        if (posix_spawnp(&pid, "openssl", nullptr, nullptr, const_cast<char**>(argv), environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::abort();
    }

    std::string dir;
    std::string file;
    std::string fileContents;
    ResourceManager resources;
};

CipherBench& bench()
{
    static CipherBench instance;
    return instance;
}

void BM_Cipher_ReadCipheredFile64MiB(benchmark::State& state)
{
    bench();
    for (auto _ : state)
        benchmark::DoNotOptimize(bench().ours());
    state.SetBytesProcessed(int64_t(state.iterations()) * FileSize);
}

void BM_Cipher_DecipherInMemory64MiB(benchmark::State& state)
{
    const Machine& machine = bench().resources.getMachine(Machine::GeneralFiles);
    std::string cipher = bench().cipherText();
    for (auto _ : state) {
        state.PauseTiming();
        std::string copy = cipher;
        state.ResumeTiming();
        benchmark::DoNotOptimize(machine.decipher(std::move(copy)).size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * FileSize);
}

void BM_Cipher_OpensslDecipherFile64MiB(benchmark::State& state)
{
    bench();
    for (auto _ : state)
        bench().openssl();
    state.SetBytesProcessed(int64_t(state.iterations()) * FileSize);
}

void BM_Cipher_OursVsOpensslRatio(benchmark::State& state)
{
    double oursSeconds = 0;
    double opensslSeconds = 0;
    for (auto _ : state) {
        oursSeconds += seconds([] { benchmark::DoNotOptimize(bench().ours()); });
        opensslSeconds += seconds([] { bench().openssl(); });
    }
    state.counters["ours/openssl"] = oursSeconds / opensslSeconds;
}

} // namespace

BENCHMARK(BM_Cipher_ReadCipheredFile64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cipher_DecipherInMemory64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cipher_OpensslDecipherFile64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cipher_OursVsOpensslRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
