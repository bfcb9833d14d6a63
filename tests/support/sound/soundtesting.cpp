/*
 * Drives the sound manager against a loopback device, where audio is produced only when the test
 * asks for it. SetUp prepares the resources and calls startSound; a test then writes files under
 * /sounds, plays them and advances time with run or stall. Both return the rendered output as RMS
 * levels through rmsEnvelope, and m_nowMs carries the test's time from one call to the next.
 */
#include "support/sound/soundtesting.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/alext.h>

#include <framework/core/asyncdispatcher.h>
#include <framework/core/clock.h>
#include <framework/core/resourcemanager.h>
#include <framework/sound/soundmanager.h>
#include <framework/sound/soundsource.h>

#include <cmath>
#include <filesystem>
#include <fstream>

// Both channels share one level per window, hence the factor 2. A trailing part shorter than a
// window is dropped, so input below one window gives an empty result.
std::vector<float> rmsEnvelope(const std::vector<float>& stereo, int windowFrames)
{
    std::vector<float> levels;
    const std::size_t window = static_cast<std::size_t>(windowFrames) * 2;
    for (std::size_t at = 0; at + window <= stereo.size(); at += window) {
        double sum = 0;
        for (std::size_t i = at; i < at + window; ++i)
            sum += static_cast<double>(stereo[i]) * stereo[i];
        levels.push_back(static_cast<float>(std::sqrt(sum / static_cast<double>(window))));
    }
    return levels;
}

::testing::AssertionResult levelNear(float actual, float expected, float reference, float tolerance)
{
    // The margin scales with the reference: at 0.5 and a tolerance of 0.04, a difference of up to
    // 0.02 passes.
    if (std::fabs(actual - expected) <= tolerance * reference)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "level " << actual / reference << " of full, expected "
                                         << expected / reference;
}

void SoundTest::SetUp()
{
    ASSERT_TRUE(g_resources.init(nullptr));
    ASSERT_TRUE(g_resources.addSearchPath(tmp.path().string()));
    startSound();
}

void SoundTest::startSound()
{
    // TearDown leaves the worker running, so a later test in the same process may find it started.
    if (!g_asyncDispatcher.isRunning())
        g_asyncDispatcher.spawn_thread();

    m_device = alcLoopbackOpenDeviceSOFT(nullptr);
    ASSERT_TRUE(m_device);
    ASSERT_TRUE(alcIsRenderFormatSupportedSOFT(m_device, RATE, ALC_STEREO_SOFT, ALC_FLOAT_SOFT));
    // HRTF is turned off because its filtering would change the measured levels. The list ends
    // with 0.
    const ALCint attributes[] = {ALC_FREQUENCY,
                                 RATE,
                                 ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT,
                                 ALC_HRTF_SOFT,
                                 ALC_FALSE,
                                 0};
    // The clock takes microseconds. It is set before init so that the manager starts on the test's
    // time.
    g_clock.update(m_nowMs * 1000);
    g_sounds.init(m_device, attributes);
    g_sounds.enableAudio();
    ASSERT_TRUE(g_sounds.isAudioEnabled());
}

void SoundTest::TearDown()
{
    g_sounds.terminate();
    g_resources.terminate();
}

std::string SoundTest::sine(const std::string& name, int channels, int rate, double seconds, float amplitude)
{
    writeSine(tmp.file("sounds/" + name + ".ogg"), channels, rate, seconds, amplitude);
    return "/sounds/" + name + ".ogg";
}

std::string SoundTest::writeFile(const std::string& name, const std::string& bytes)
{
    std::filesystem::create_directories(tmp.path() / "sounds");
    std::ofstream(tmp.file("sounds/" + name), std::ios::binary) << bytes;
    return "/sounds/" + name;
}

std::vector<float> SoundTest::run(double seconds)
{
    // For 0.5 seconds this gives 25 turns of 882 frames, which make five windows of 4410 frames.
    const int turns = static_cast<int>(std::lround(seconds * 1000 / static_cast<int>(TURN_MS)));
    const int frames = RATE * TURN_MS / 1000;
    std::vector<float> rendered(static_cast<std::size_t>(turns) * frames * 2);
    for (int turn = 0; turn < turns; ++turn) {
        m_nowMs += TURN_MS;
        g_clock.update(m_nowMs * 1000);
        // Polling comes after the clock step and before rendering, so the manager's changes for
        // this turn are heard in its own frames.
        g_sounds.poll();
        alcRenderSamplesSOFT(m_device, rendered.data() + static_cast<std::size_t>(turn) * frames * 2, frames);
    }
    return rmsEnvelope(rendered, RATE * WINDOW_MS / 1000);
}

std::vector<float> SoundTest::stall(double seconds)
{
    std::vector<float> rendered(static_cast<std::size_t>(seconds * static_cast<int>(RATE)) * 2);
    // All frames are rendered in one go and the clock jumps afterwards, so the next poll sees the
    // whole gap at once.
    alcRenderSamplesSOFT(m_device, rendered.data(), static_cast<ALCsizei>(rendered.size() / 2));
    m_nowMs += static_cast<ticks_t>(seconds * 1000);
    g_clock.update(m_nowMs * 1000);
    return rmsEnvelope(rendered, RATE * WINDOW_MS / 1000);
}

void SoundTest::finishLoads()
{
    // Waiting on an empty job works because it queues behind the earlier ones and a single worker
    // takes them in order.
    g_asyncDispatcher.schedule([] {}).wait();
}

float SoundTest::fullLevel(const std::string& file)
{
    const SoundSourcePtr source = g_sounds.play(file, 0, 1.0f);
    finishLoads();
    // Loading is finished before time advances, so the level does not depend on the worker's
    // speed; the last window, 0.4 to 0.5 seconds, is the one returned.
    const std::vector<float> levels = run(0.5);
    g_sounds.stopAll();
    // Lets the stop play out before the caller measures anything else.
    run(0.2);
    return levels.back();
}
