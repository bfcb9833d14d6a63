#include "support/sound/soundtesting.h"

#include <framework/sound/soundmanager.h>
#include <framework/sound/streamsoundsource.h>

#include <support/capture.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>

using ::testing::HasSubstr;

namespace {
std::size_t sounding(const std::vector<float>& levels, float threshold)
{
    return static_cast<std::size_t>(
        std::count_if(levels.begin(), levels.end(), [=](float l) { return l > threshold; }));
}

std::vector<float> operator+(std::vector<float> a, const std::vector<float>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
} // namespace

// Far more than the four queued pieces: refills keep the level steady to
// the end, and then the source stops itself and leaves the manager.
TEST_F(SoundTest, LongStreamPlaysToItsEndOnce)
{
    const std::string file = sine("music", 2, 44100, 6, 0.5f);
    const SoundSourcePtr source = g_sounds.play(file);
    finishLoads();
    const std::vector<float> levels = run(7.5);
    const float full = levels[5];
    ASSERT_GT(full, 0.1f);
    std::size_t first = 0;
    while (levels[first] < 0.5f * full)
        ++first;
    for (std::size_t i = first + 1; i < first + 59; ++i)
        EXPECT_TRUE(levelNear(levels[i], full, full, 0.03f)) << "window " << i;
    EXPECT_NEAR(static_cast<double>(sounding(levels, 0.5f * full)), 60, 1);
    for (std::size_t i = first + 61; i < levels.size(); ++i)
        EXPECT_LT(levels[i], 1e-4f);
    EXPECT_FALSE(source->isPlaying());
}

// Shorter than one piece: it plays once and stops itself at the next update
// after OpenAL has played it.
TEST_F(SoundTest, StreamShorterThanOnePiecePlaysOnce)
{
    const std::string file = sine("blip", 2, 44100, 0.3, 0.5f);
    const SoundSourcePtr source = g_sounds.play(file);
    finishLoads();
    std::vector<float> levels = run(0.5);
    EXPECT_NEAR(static_cast<double>(sounding(levels, 0.05f)), 3, 1);
    EXPECT_FALSE(source->isPlaying());
    levels = run(1);
    EXPECT_EQ(sounding(levels, 1e-4f), 0u);
}

// A loop that stalls longer than the queue lasts: the next poll logs the
// underrun and playing resumes where the queue ran dry, nothing heard twice
// and nothing skipped.
TEST_F(SoundTest, UnderrunIsLoggedAndRecovers)
{
    // A level that rises each second shows where in the file playing is.
    writeOgg(tmp.file("sounds/steps.ogg"), 2, 44100, 6 * 44100, [](int, int64 i) {
        return 0.08f * static_cast<float>(i / 44100 + 1) * static_cast<float>(std::sin(i * 0.0627));
    });
    const SoundSourcePtr source = g_sounds.play("/sounds/steps");
    finishLoads();
    std::vector<float> levels = run(0.6);
    std::string log;
    log = stdoutOf([&] { levels = levels + stall(3.5); });
    EXPECT_THAT(log, Not(HasSubstr("underrun")));
    log = stdoutOf([&] { levels = levels + run(5); });
    EXPECT_THAT(log, HasSubstr("audio buffer underrun"));
    EXPECT_THAT(log, HasSubstr("StreamSoundSource::update"));

    const float step = levels[3];
    ASSERT_GT(step, 0.01f);
    // Windows that straddle a start or an end sit between the steps.
    std::vector<int> heard;
    for (float level : levels) {
        const float steps = level / step;
        if (std::fabs(steps - std::round(steps)) < 0.05f && steps > 0.5f)
            heard.push_back(static_cast<int>(std::lround(steps)));
    }
    EXPECT_NEAR(static_cast<double>(heard.size()), 60, 4) << "six seconds of sound, each heard once";
    for (std::size_t i = 1; i < heard.size(); ++i) {
        EXPECT_GE(heard[i], heard[i - 1]) << "heard again at " << i;
        EXPECT_LE(heard[i], heard[i - 1] + 1) << "skipped at " << i;
    }
    EXPECT_FALSE(source->isPlaying());
}
