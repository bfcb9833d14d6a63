#include "support/sound/soundtesting.h"

#include <framework/core/asyncdispatcher.h>
#include <framework/sound/soundchannel.h>
#include <framework/sound/soundfile.h>
#include <framework/sound/soundmanager.h>
#include <framework/sound/soundsource.h>
#include <framework/sound/streamsoundsource.h>
#include <framework/stdext/exception.h>

#include <support/capture.h>

#include <gmock/gmock.h>

#include <future>

using ::testing::HasSubstr;

namespace {
bool isStream(const SoundSourcePtr& source)
{
    return dynamic_cast<StreamSoundSource*>(source.get()) != nullptr;
}
} // namespace

// A bare name gains the extension and plays at full gain when asked for 0.
TEST_F(SoundTest, PlaysNameWithDefaultExtensionAndGain)
{
    sine("click", 1, 22050, 1, 0.5f);
    const SoundSourcePtr source = g_sounds.play("/sounds/click", 0, 0);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->getName(), "/sounds/click.ogg");
    EXPECT_EQ(source->getGain(), 1.0f);
    finishLoads();
    const std::vector<float> levels = run(0.6);
    EXPECT_GT(levels[3], 0.15f);
    // Vorbis keeps a 0.5 sine within a percent or two of its RMS; a mono
    // source is panned to both sides.
    const float level = fullLevel("/sounds/click.ogg");
    EXPECT_TRUE(levelNear(levels[3], level, level));
}

// Small sounds are decoded once into a shared buffer; one PCM byte-pair
// more than the limit and the sound streams instead.
TEST_F(SoundTest, PreloadCachesUpToTheLimit)
{
    // 16-bit mono: 50000 frames are exactly the limit's bytes.
    writeOgg(tmp.file("sounds/fits.ogg"), 1, 22050, 50000, [](int, int64 i) { return 0.4f * ((i / 25) % 2); });
    writeOgg(tmp.file("sounds/over.ogg"), 1, 22050, 50001, [](int, int64 i) { return 0.4f * ((i / 25) % 2); });
    ASSERT_EQ(g_sounds.loadSoundFile("/sounds/fits.ogg")->getSize(), 100000);
    ASSERT_EQ(g_sounds.loadSoundFile("/sounds/over.ogg")->getSize(), 100002);

    g_sounds.preload("/sounds/fits");
    g_sounds.preload("/sounds/over");
    const SoundSourcePtr fits = g_sounds.play("/sounds/fits");
    const SoundSourcePtr over = g_sounds.play("/sounds/over");
    EXPECT_FALSE(isStream(fits));
    EXPECT_TRUE(isStream(over));

    // The cached sound plays at once, without a poll or the worker.
    std::vector<float> levels = run(0.1);
    EXPECT_GT(levels[0], 0.1f);
    g_sounds.stopAll();
    run(0.2);
    EXPECT_FALSE(fits->isPlaying());
}

// The poll never waits for a file: a stream whose file is still opening
// stays silent, and starts at the first poll after the opening.
TEST_F(SoundTest, StreamStartsAtFirstPollAfterItsFileOpened)
{
    const std::string file = sine("music", 2, 44100, 3, 0.4f);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    g_asyncDispatcher.dispatch([released] { released.wait(); });

    const SoundSourcePtr source = g_sounds.play(file);
    ASSERT_TRUE(source);
    for (float level : run(0.5))
        EXPECT_EQ(level, 0.0f);
    EXPECT_TRUE(source->isPlaying());

    release.set_value();
    finishLoads();
    std::vector<float> levels = run(0.4);
    EXPECT_GT(levels[2], 0.1f);
}

TEST_F(SoundTest, PollWorksAtMostEvery100Ms)
{
    const std::string file = sine("music", 1, 22050, 2, 0.4f);
    // Polls work at 10020 and 10120 ms; the run ends at 10140.
    run(0.14);
    const SoundSourcePtr source = g_sounds.play(file);
    const auto* stream = dynamic_cast<StreamSoundSource*>(source.get());
    finishLoads();
    run(0.06);
    EXPECT_TRUE(stream->isWaitingForFile()) << "a poll within 100 ms of the last did work";
    run(0.04);
    EXPECT_FALSE(stream->isWaitingForFile());
}

TEST_F(SoundTest, DisabledAudioPlaysNothing)
{
    const std::string file = sine("click", 1, 22050, 1, 0.4f);
    g_sounds.preload(file);
    const SoundSourcePtr cached = g_sounds.play(file);
    const SoundSourcePtr streamed = g_sounds.play(sine("long", 1, 22050, 6, 0.4f));
    finishLoads();
    EXPECT_GT(run(0.3).back(), 0.1f);

    g_sounds.setAudioEnabled(false);
    EXPECT_FALSE(g_sounds.isAudioEnabled());
    EXPECT_FALSE(g_sounds.play(file));
    EXPECT_FALSE(g_sounds.getChannel(1)->play(file));
    for (float level : run(0.5))
        EXPECT_LT(level, 1e-4f);
    EXPECT_FALSE(cached->isPlaying());
    EXPECT_FALSE(streamed->isPlaying());

    g_sounds.enableAudio();
    EXPECT_TRUE(g_sounds.isAudioEnabled());
    EXPECT_TRUE(g_sounds.play(file));
}

// A stream stopped or disabled while its file opens never starts later.
TEST_F(SoundTest, StoppedWhileOpeningNeverStarts)
{
    const std::string file = sine("music", 1, 22050, 3, 0.4f);
    for (int how = 0; how < 3; ++how) {
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        g_asyncDispatcher.dispatch([released] { released.wait(); });
        const SoundSourcePtr source = g_sounds.play(file);
        if (how == 0)
            source->stop();
        else if (how == 1)
            source->setFading(SoundSource::FadingOff, 1);
        else
            g_sounds.setAudioEnabled(false);
        g_sounds.enableAudio();
        release.set_value();
        finishLoads();
        for (float level : run(1))
            EXPECT_LT(level, 1e-4f) << "case " << how;
        EXPECT_FALSE(source->isPlaying());
    }
}

TEST_F(SoundTest, WithoutDeviceNothingPlays)
{
    g_sounds.terminate();
    const std::string file = sine("click", 1, 22050, 1, 0.4f);
    g_sounds.enableAudio();
    EXPECT_FALSE(g_sounds.isAudioEnabled());
    EXPECT_FALSE(g_sounds.play(file));
    g_sounds.preload(file);
    EXPECT_FALSE(g_sounds.getChannel(3)->play(file));
    g_sounds.poll();
    // TearDown's terminate finds nothing left to close.
}

// Shut-down after the task queue stopped: a load that never ran, or one
// the queue dropped, is a cancelled load; neither hangs nor throws.
TEST_F(SoundTest, TerminateAfterTaskQueueStopped)
{
    const std::string file = sine("music", 1, 22050, 2, 0.4f);
    for (bool dropped : {false, true}) {
        g_asyncDispatcher.stop();
        ASSERT_TRUE(g_sounds.play(file));
        if (dropped)
            g_asyncDispatcher.clear();
        EXPECT_NO_THROW(g_sounds.terminate());
        g_asyncDispatcher.clear();
        ASSERT_NO_FATAL_FAILURE(startSound());
    }
}
