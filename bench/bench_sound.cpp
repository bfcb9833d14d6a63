// Ogg Vorbis decoding of one 60-second stereo file through our sound file
// reader, beside the system's decoder (oggdec) on the same file; both use
// libvorbisfile, so near parity is the aim. Then the sound manager's poll
// while four such streams play and refill: its longest call is what a loop
// turn can lose to sound.

#include <framework/core/asyncdispatcher.h>
#include <framework/core/clock.h>
#include <framework/core/resourcemanager.h>
#include <framework/sound/soundfile.h>
#include <framework/sound/soundmanager.h>
#include <framework/sound/soundsource.h>

#include "support/sound/oggwriter.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/alext.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace {

const int RATE = 44100;

// A folder with the file, mounted for the resource manager.
struct SoundFixture
{
    SoundFixture()
    {
        dir = std::filesystem::temp_directory_path() / ("kestrune-bench-sound-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        path = (dir / "music.ogg").string();
        writeOgg(path, 2, RATE, 60LL * RATE, [](int c, int64 i) {
            // A chord with a slow swell, so the encoder works as on music.
            const double t = static_cast<double>(i) / RATE;
            const double swell = 0.6 + 0.4 * std::sin(t * 0.7 + c);
            return static_cast<float>(0.25 * swell *
                                      (std::sin(2 * M_PI * 220 * t) + 0.5 * std::sin(2 * M_PI * 330 * t + c) +
                                       0.25 * std::sin(2 * M_PI * 440 * t)));
        });
        g_resources.init(nullptr);
        g_resources.addSearchPath(dir.string());
    }
    ~SoundFixture()
    {
        g_resources.terminate();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    std::filesystem::path dir;
    std::string path;
};

SoundFixture& fixture()
{
    static SoundFixture f;
    return f;
}

void BM_OggDecode_Ours(benchmark::State& state)
{
    fixture();
    std::vector<char> chunk(102400);
    int64 bytes = 0;
    for (auto _ : state) {
        const SoundFilePtr file = g_sounds.loadSoundFile("/music.ogg");
        for (int got; (got = file->read(chunk.data(), static_cast<int>(chunk.size()))) > 0;)
            bytes += got;
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_OggDecode_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OggDecode_Oggdec(benchmark::State& state)
{
    const std::string command = "oggdec -Q -o /dev/null '" + fixture().path + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("oggdec failed (vorbis-tools installed?)");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64>(state.iterations()) * 60 * RATE * 4);
}
BENCHMARK(BM_OggDecode_Oggdec)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each iteration is one 100 ms turn: the clock steps, the device renders the
// turn's frames (not timed), and the poll is timed.
void BM_SoundPoll_FourStreams(benchmark::State& state)
{
    fixture();
    if (!g_asyncDispatcher.isRunning())
        g_asyncDispatcher.spawn_thread();
    ALCdevice* device = alcLoopbackOpenDeviceSOFT(nullptr);
    const ALCint attributes[] = {ALC_FREQUENCY,  RATE, ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT, 0};
    ticks_t nowMs = 1000;
    g_clock.update(nowMs * 1000);
    g_sounds.init(device, attributes);
    g_sounds.enableAudio();
    for (int i = 0; i < 4; ++i)
        g_sounds.play("/music.ogg");
    g_asyncDispatcher.schedule([] {}).wait();

    std::vector<float> rendered(RATE / 10 * 2);
    double longest = 0;
    for (auto _ : state) {
        nowMs += 100;
        g_clock.update(nowMs * 1000);
        const auto start = std::chrono::steady_clock::now();
        g_sounds.poll();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        longest = std::max(longest, seconds);
        alcRenderSamplesSOFT(device, rendered.data(), RATE / 10);
    }
    state.counters["longest_poll_ms"] = longest * 1000;
    g_sounds.terminate();
}
// 50 s of play: every stream refills many times over.
BENCHMARK(BM_SoundPoll_FourStreams)->Iterations(500)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
