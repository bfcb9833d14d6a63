// Time from starting kestrune on the sample data directory to its first loop
// turn ("onRun"), judged against the limit of one second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

static void BM_StartupToRun(benchmark::State& state)
{
    const fs::path dir = fs::temp_directory_path() / ("kestrune-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::remove(dir / "data");
    fs::create_directory_symlink(KESTRUNE_SAMPLE_DATA, dir / "data");
    // The sample client logs "client: running" from its onRun handler.
    const std::string command = "cd '" + dir.string() + "' && HOME='" + dir.string() +
                                "' DISPLAY= && echo $$ && exec '" KESTRUNE_BINARY "'";
    for (auto _ : state) {
        FILE* out = popen(command.c_str(), "r");
        if (!out) {
            state.SkipWithError("cannot start kestrune");
            break;
        }
        char line[4096];
        // The shell's own pid, which the program keeps through exec.
        const pid_t pid = fgets(line, sizeof line, out) ? static_cast<pid_t>(std::atol(line)) : 0;
        bool running = false;
        while (!running && fgets(line, sizeof line, out))
            running = std::string(line).find("client: running") != std::string::npos;
        state.PauseTiming();
        if (pid > 0)
            kill(pid, SIGINT);
        while (fgets(line, sizeof line, out)) {
        }
        pclose(out);
        state.ResumeTiming();
        if (!running) {
            state.SkipWithError("kestrune ended before onRun");
            break;
        }
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_StartupToRun)->Unit(benchmark::kMillisecond)->Iterations(10);
