#pragma once

#include "support/sound/oggwriter.h"

#include <framework/sound/declarations.h>
#include <framework/stdext/types.h>

#include <support/tempdir.h>

#include <gtest/gtest.h>

#include <AL/alc.h>

#include <functional>
#include <string>
#include <vector>

// The RMS of each window of windowFrames frames of interleaved stereo.
std::vector<float> rmsEnvelope(const std::vector<float>& stereo, int windowFrames);

// The sound manager on OpenAL Soft's loopback device, the resource manager
// on a folder of the test's own and a running task queue. Time is the
// test's: every loop turn steps the clock, polls and renders exactly the
// frames of that turn.
class SoundTest : public ::testing::Test
{
protected:
    enum { RATE = 44100, TURN_MS = 20, WINDOW_MS = 100 };

    void SetUp() override;
    void TearDown() override;
    // The worker and the manager on a fresh loopback device.
    void startSound();

    // Writes a sine fixture under /sounds and answers its virtual path.
    std::string sine(const std::string& name, int channels, int rate, double seconds, float amplitude);
    std::string writeFile(const std::string& name, const std::string& bytes);

    // Runs loop turns for the given time and answers the RMS of every 100 ms.
    std::vector<float> run(double seconds);
    std::vector<float> render(int frames);
    // Renders without any poll, as a main loop that stalls; the RMS of every 100 ms.
    std::vector<float> stall(double seconds);
    // Every job handed to the worker so far has finished.
    void finishLoads();
    // The steady level of a file played at full gain.
    float fullLevel(const std::string& file);

    TempDir tmp;
    ALCdevice* m_device = nullptr;
    ticks_t m_nowMs = 10000;
};

// Levels within tolerance of each other, relative to the reference.
::testing::AssertionResult levelNear(float actual, float expected, float reference, float tolerance = 0.04f);
