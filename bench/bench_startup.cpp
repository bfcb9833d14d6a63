// Start-up and memory of the real program on the sample data directory, with
// one module of the benchmark's own added (loaded last) that reports frames:
// - the time from starting kestrune to its first drawn frame, and its resident
//   memory then, beside a minimal program that opens the same GLX window,
//   OpenAL device and LuaJIT state and draws one frame (the ratio row runs
//   both alternately);
// - resident memory and the Lua heap after 1,000 frames and again 10,000
//   frames later, with the frame limits lifted so the frames take seconds;
// - the share of a core the sample program takes when left running.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* const ProbeDescriptor = R"(Module
  name: bench_probe
  description: Reports the first frame and the memory after many frames
  autoload: true
  autoload-priority: 9999
  scripts: [ bench_probe ]
  @onLoad: |
    BenchProbe.init()
)";

const char* const ProbeScript = R"lua(BenchProbe = {}

local target = tonumber(g_app.getStartupOptions():match("--bench%-frames (%d+)")) or 0
local frames = 0

local function residentKiB()
  local file = io.open("/proc/self/status")
  if not file then return -1 end
  local status = file:read("*a")
  file:close()
  return tonumber(status:match("VmRSS:%s*(%d+)")) or -1
end

local function report()
  g_logger.info("bench: frames " .. frames .. " rss " .. residentKiB() ..
                " lua " .. math.floor(collectgarbage("count")))
end

function BenchProbe.init()
  if target > 0 then
    g_app.setBackgroundPaneMaxFps(0)
    g_app.setForegroundPaneMaxFps(0)
    g_window.setVerticalSync(false)
  end
  -- The first turn always draws, and every turn draws without limits.
  connect(g_app, {
    onFrameTimeUpdate = function() frames =
        frames + 1 if frames == 1 then g_logger.info("bench: first frame") end if target > 0 and
        (frames == 1000 or frames == 1000 + target) then report() end end })
end
)lua";

void writeText(const fs::path& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary) << text;
}

// The sample data with the probe module, enciphered with the build's keys,
// in a folder that also becomes the program's home; removed at exit.
class BenchFolder
{
public:
    BenchFolder() : m_dir(fs::temp_directory_path() / ("kestrune-bench-startup-" + std::to_string(getpid())))
    {
        fs::remove_all(m_dir);
        const fs::path plain = m_dir / "plain" / "bench_probe";
        fs::create_directories(plain);
        writeText(plain / "bench_probe.kgx", ProbeDescriptor);
        writeText(plain / "bench_probe.ksx", ProbeScript);
        const std::string build = "'" KESTRUNE_BUILD_DATA "' '" + (m_dir / "plain").string() + "' '" +
                                  (m_dir / "probe").string() + "' '" KESTRUNE_KEY_MATERIAL_FILE "'";
        m_ready = std::system(build.c_str()) == 0;
        fs::copy(KESTRUNE_SAMPLE_DATA, m_dir / "data", fs::copy_options::recursive);
        if (m_ready)
            fs::copy(m_dir / "probe", m_dir / "data", fs::copy_options::recursive);
    }
    ~BenchFolder()
    {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    const fs::path& path() const { return m_dir; }
    bool ready() const { return m_ready; }

private:
    fs::path m_dir;
    bool m_ready = false;
};

const BenchFolder& benchFolder()
{
    static BenchFolder folder;
    return folder;
}

// A program started in the folder, its home there too, its standard output
// read line by line (standard error dropped).
class Running
{
public:
    Running(const std::string& binary, const std::vector<std::string>& args) : m_start(Clock::now())
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const std::string folder = benchFolder().path().string();
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

        std::vector<std::string> argv{binary}, env{"HOME=" + folder};
        argv.insert(argv.end(), args.begin(), args.end());
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("HOME=", 0) != 0)
                env.emplace_back(*e);
        std::vector<char*> argp, envp;
        for (std::string& a : argv)
            argp.push_back(a.data());
        for (std::string& e : env)
            envp.push_back(e.data());
        argp.push_back(nullptr);
        envp.push_back(nullptr);
        if (posix_spawn(&m_pid, binary.c_str(), &actions, nullptr, argp.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        m_out = fdopen(out[0], "r");
    }
    ~Running() { stop(); }

    // The first line that holds the text, empty when the program ends first.
    std::string waitForLine(const std::string& text)
    {
        char line[4096];
        while (m_out && fgets(line, sizeof line, m_out))
            if (std::string(line).find(text) != std::string::npos)
                return line;
        return {};
    }
    double secondsSinceStart() const { return std::chrono::duration<double>(Clock::now() - m_start).count(); }

    double residentMiB() const
    {
        std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmRSS:", 0) == 0)
                return std::atof(line.c_str() + 6) / 1024.0;
        return 0;
    }

    // User and system time of the process so far.
    double cpuSeconds() const
    {
        std::ifstream stat("/proc/" + std::to_string(m_pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        // The name in parentheses may hold blanks; the fields after it do not.
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        double ticks = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i)
            if (i >= 14)
                ticks += std::atof(field.c_str());
        return ticks / double(sysconf(_SC_CLK_TCK));
    }

    // SIGINT, the rest of the output, the exit status.
    int stop()
    {
        if (m_pid <= 0)
            return -1;
        kill(m_pid, SIGINT);
        char line[4096];
        while (m_out && fgets(line, sizeof line, m_out)) {
        }
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        if (m_out)
            fclose(m_out);
        m_out = nullptr;
        return status;
    }

private:
    Clock::time_point m_start;
    pid_t m_pid = -1;
    FILE* m_out = nullptr;
};

struct FirstFrame
{
    bool reached = false;
    double seconds = 0;
    double residentMiB = 0;
};

FirstFrame firstFrame(const std::string& binary, const std::string& line)
{
    Running run(binary, {});
    FirstFrame frame;
    frame.reached = !run.waitForLine(line).empty();
    frame.seconds = run.secondsSinceStart();
    frame.residentMiB = run.residentMiB();
    return frame;
}

FirstFrame oursFirstFrame()
{
    return firstFrame(KESTRUNE_BINARY, "bench: first frame");
}

// Each iteration one fresh process; its time to the first frame is the row's.
void firstFrames(benchmark::State& state, FirstFrame (*start)())
{
    double resident = 0;
    for (auto _ : state) {
        const FirstFrame frame = start();
        if (!frame.reached) {
            state.SkipWithError("the program ended before its first frame (is there a display?)");
            return;
        }
        state.SetIterationTime(frame.seconds);
        resident += frame.residentMiB;
    }
    state.counters["rss_MiB"] = resident / double(state.iterations());
}

void BM_Startup_ToFirstFrame(benchmark::State& state)
{
    if (!benchFolder().ready()) {
        state.SkipWithError("cannot build the probe module");
        return;
    }
    firstFrames(state, oursFirstFrame);
}
BENCHMARK(BM_Startup_ToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

#ifdef KESTRUNE_MINIMAL_CLIENT
FirstFrame peerFirstFrame()
{
    return firstFrame(KESTRUNE_MINIMAL_CLIENT, "first frame");
}

void BM_Startup_MinimalClientToFirstFrame(benchmark::State& state)
{
    firstFrames(state, peerFirstFrame);
}
BENCHMARK(BM_Startup_MinimalClientToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

// Both alternately, so load on the machine weighs on both alike.
void BM_StartupVsMinimalClientRatio(benchmark::State& state)
{
    if (!benchFolder().ready()) {
        state.SkipWithError("cannot build the probe module");
        return;
    }
    FirstFrame ours, peer;
    for (auto _ : state) {
        const FirstFrame a = oursFirstFrame(), b = peerFirstFrame();
        if (!a.reached || !b.reached) {
            state.SkipWithError("a program ended before its first frame (is there a display?)");
            return;
        }
        ours.seconds += a.seconds;
        peer.seconds += b.seconds;
        ours.residentMiB += a.residentMiB;
        peer.residentMiB += b.residentMiB;
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = ours.seconds * 1000 / n;
    state.counters["peer_ms"] = peer.seconds * 1000 / n;
    state.counters["ours/peer"] = ours.seconds / peer.seconds;
    state.counters["ours_rss_MiB"] = ours.residentMiB / n;
    state.counters["peer_rss_MiB"] = peer.residentMiB / n;
}
BENCHMARK(BM_StartupVsMinimalClientRatio)->Unit(benchmark::kMillisecond)->Iterations(10);
#endif

// The sample program left running with its own frame limits: the share of a
// core it takes (Xvfb's share is not counted).
void BM_Idle_SampleProgramCpu(benchmark::State& state)
{
    if (!benchFolder().ready()) {
        state.SkipWithError("cannot build the probe module");
        return;
    }
    for (auto _ : state) {
        Running run(KESTRUNE_BINARY, {});
        if (run.waitForLine("bench: first frame").empty()) {
            state.SkipWithError("kestrune ended before its first frame (is there a display?)");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const double before = run.cpuSeconds();
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        state.counters["core_share"] = (run.cpuSeconds() - before) / wall;
    }
}
BENCHMARK(BM_Idle_SampleProgramCpu)->Unit(benchmark::kMillisecond)->Iterations(1);

// "bench: frames N rss KiB lua KiB" → {rss, lua}.
std::pair<double, double> memoryOf(const std::string& line)
{
    std::istringstream in(line.substr(line.find("frames")));
    std::string word;
    double frames = 0, rss = 0, lua = 0;
    in >> word >> frames >> word >> rss >> word >> lua;
    return {rss, lua};
}

void BM_Memory_AcrossTenThousandFrames(benchmark::State& state)
{
    if (!benchFolder().ready()) {
        state.SkipWithError("cannot build the probe module");
        return;
    }
    const int frames = 10000;
    for (auto _ : state) {
        Running run(KESTRUNE_BINARY, {"--bench-frames", std::to_string(frames)});
        const std::string first = run.waitForLine("bench: frames 1000 ");
        const auto start = Clock::now();
        const std::string last = run.waitForLine("bench: frames " + std::to_string(1000 + frames) + " ");
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (first.empty() || last.empty()) {
            state.SkipWithError("kestrune ended before it drew its frames (is there a display?)");
            return;
        }
        const auto [rssBefore, luaBefore] = memoryOf(first);
        const auto [rssAfter, luaAfter] = memoryOf(last);
        state.counters["rss_at_1000_MiB"] = rssBefore / 1024;
        state.counters["rss_growth_KiB"] = rssAfter - rssBefore;
        state.counters["lua_heap_growth_KiB"] = luaAfter - luaBefore;
        state.counters["frames/s"] = frames / seconds;
        // A page or two comes and goes with the allocator; a leak of a few
        // hundred bytes a frame shows as megabytes.
        state.SetLabel(rssAfter - rssBefore > 1024 ? "memory GROWS" : "no growth");
    }
}
BENCHMARK(BM_Memory_AcrossTenThousandFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
