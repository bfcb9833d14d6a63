#include "support/sound/soundtesting.h"

#include <framework/core/asyncdispatcher.h>
#include <framework/sound/soundchannel.h>
#include <framework/sound/soundmanager.h>
#include <framework/sound/soundsource.h>

#include <cmath>
#include <future>

namespace {
// Which of the playlist's files a window is, by its level: the index, or -1.
int which(float level, const std::vector<float>& levels)
{
    for (std::size_t i = 0; i < levels.size(); ++i)
        if (std::fabs(level - levels[i]) < 0.08f * levels[i])
            return static_cast<int>(i);
    return -1;
}

// The files in the order they were heard, each run of windows counted once.
std::vector<int> order(const std::vector<float>& windows, const std::vector<float>& levels)
{
    std::vector<int> heard;
    int last = -1;
    for (float w : windows) {
        const int now = which(w, levels);
        if (now >= 0 && now != last)
            heard.push_back(now);
        if (w < 1e-4f)
            last = -1;
        else if (now >= 0)
            last = now;
    }
    return heard;
}
} // namespace

struct ChannelGainCase
{
    float channelGain;
    float playGain;
    float heard;
};

class ChannelGainTest : public SoundTest, public ::testing::WithParamInterface<ChannelGainCase>
{
};

// The channel scales every sound; no gain means full gain, and a channel at
// 0 is silent.
TEST_P(ChannelGainTest, ScalesTheSound)
{
    const ChannelGainCase c = GetParam();
    const std::string file = sine("click", 1, 22050, 1, 0.5f);
    g_sounds.preload(file);
    const float full = fullLevel(file);
    const SoundChannelPtr channel = g_sounds.getChannel(1);
    channel->setGain(c.channelGain);
    const SoundSourcePtr source = channel->play(file, 0, c.playGain);
    ASSERT_TRUE(source);
    EXPECT_FLOAT_EQ(source->getGain(), c.heard);
    EXPECT_TRUE(levelNear(run(0.3).back(), c.heard * full, full, 0.03f));
}

INSTANTIATE_TEST_SUITE_P(Gains, ChannelGainTest,
                         ::testing::Values(ChannelGainCase{1, 0, 1}, ChannelGainCase{0.5f, 0, 0.5f},
                                           ChannelGainCase{0.5f, 0.5f, 0.25f}, ChannelGainCase{0, 0, 0},
                                           ChannelGainCase{0, 0.7f, 0}));

TEST_F(SoundTest, ChannelGainChangesThePlayingSound)
{
    const std::string file = sine("music", 1, 22050, 4, 0.5f);
    const float full = fullLevel(file);
    const SoundChannelPtr channel = g_sounds.getChannel(2);
    EXPECT_EQ(channel, g_sounds.getChannel(2));
    EXPECT_EQ(channel->getId(), 2);
    const SoundSourcePtr source = channel->play(file, 0, 0.8f);
    finishLoads();
    run(0.3);
    channel->setGain(0.5f);
    EXPECT_EQ(source->getGain(), 0.5f);
    EXPECT_TRUE(levelNear(run(0.3).back(), 0.5f * full, full, 0.03f));
}

// Three cached tracks told apart by their levels.
class PlaylistTest : public SoundTest
{
protected:
    // Enqueues them; answers the full level of each.
    std::vector<float> enqueueTracks(SoundChannel& channel, double seconds)
    {
        const float amplitudes[] = {0.15f, 0.3f, 0.45f};
        std::vector<std::string> files;
        std::vector<float> levels;
        for (int i = 0; i < 3; ++i) {
            files.push_back(sine("track" + std::to_string(i), 1, 22050, seconds, amplitudes[i]));
            g_sounds.preload(files.back());
            levels.push_back(fullLevel(files.back()));
        }
        // Measured first: the measuring stops every channel, playlists included.
        for (const std::string& file : files)
            channel.enqueue(file);
        return levels;
    }
};

// Three files in some order, then the first of that order again; one at a
// time, never two together.
TEST_F(PlaylistTest, RepeatsItsShuffledOrder)
{
    const SoundChannelPtr channel = g_sounds.getChannel(1);
    const std::vector<float> levels = enqueueTracks(*channel, 0.6);
    const std::vector<float> windows = run(3.5);
    const std::vector<int> heard = order(windows, levels);
    ASSERT_GE(heard.size(), 5u);
    EXPECT_NE(heard[0], heard[1]);
    EXPECT_NE(heard[1], heard[2]);
    EXPECT_NE(heard[0], heard[2]);
    EXPECT_EQ(heard[3], heard[0]);
    EXPECT_EQ(heard[4], heard[1]);
    for (float w : windows)
        EXPECT_LT(w, levels[2] * 1.05f) << "two tracks at once";
}

// Cutting a track off or switching to another never leaves two heard
// together, however the files' openings finish.
TEST_F(SoundTest, SwitchingTracksNeverOverlaps)
{
    const std::string first = sine("first", 1, 22050, 6, 0.45f);
    const std::string second = sine("second", 1, 22050, 6, 0.15f);
    const float secondLevel = fullLevel(second);
    const SoundChannelPtr channel = g_sounds.getChannel(1);

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    g_asyncDispatcher.dispatch([released] { released.wait(); });
    channel->play(first);
    channel->play(second);
    release.set_value();
    finishLoads();
    for (float w : run(1))
        EXPECT_LT(w, secondLevel * 1.05f);

    channel->play(first);
    channel->play(second);
    finishLoads();
    const std::vector<float> windows = run(1);
    for (std::size_t i = 2; i < windows.size(); ++i)
        EXPECT_TRUE(levelNear(windows[i], secondLevel, secondLevel, 0.05f)) << "window " << i;
}

TEST_F(SoundTest, ChannelStopFadesOutAndEndsThePlaylist)
{
    const SoundChannelPtr channel = g_sounds.getChannel(1);
    std::vector<std::string> files;
    for (int i = 0; i < 3; ++i)
        files.push_back(sine("track" + std::to_string(i), 1, 22050, 5, 0.4f));
    const float full = fullLevel(files[0]);
    for (const std::string& file : files)
        channel->enqueue(file);
    run(0.1);
    finishLoads();
    run(1);
    channel->stop(2);
    const std::vector<float> windows = run(4);
    EXPECT_TRUE(levelNear(windows[10], 0.5f * full, full, 0.07f));
    for (std::size_t i = 1; i < 20; ++i)
        EXPECT_LE(windows[i], windows[i - 1] + 0.01f * full);
    for (std::size_t i = 21; i < windows.size(); ++i)
        EXPECT_LT(windows[i], 1e-4f) << "a further entry started";
}

// disable cuts the current sound and starts nothing; enable goes on with
// the entry after the one cut off.
TEST_F(PlaylistTest, DisableAndEnableResumeWithTheNextEntry)
{
    const SoundChannelPtr channel = g_sounds.getChannel(1);
    const std::vector<float> levels = enqueueTracks(*channel, 0.8);
    // Part-way into the third track.
    const std::vector<int> cycle = order(run(2.3), levels);
    ASSERT_EQ(cycle.size(), 3u);
    const int cut = cycle.back();
    const int next = cycle[(std::find(cycle.begin(), cycle.end(), cut) - cycle.begin() + 1) % 3];

    channel->disable();
    EXPECT_FALSE(channel->isEnabled());
    EXPECT_FALSE(channel->play("/sounds/track0.ogg"));
    for (float w : run(1.5))
        EXPECT_LT(w, 1e-4f);

    channel->setEnabled(true);
    const std::vector<int> after = order(run(0.5), levels);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after[0], next);
}
