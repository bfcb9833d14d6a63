/*
 * Plays generated sine files through the global sound manager and judges the result by measured
 * loudness as well as by the state the source reports. The fade tests first take the file's full
 * level as a yardstick, then start the source, call finishLoads so that the file is ready, and
 * sample with run, whose windows last a tenth of a second: index 10 is one second in. Fades are
 * checked as fractions of that level, stops as near silence, and the gain read back at the end
 * must be exact.
 */
#include "support/sound/soundtesting.h"

#include <framework/sound/soundmanager.h>
#include <framework/sound/soundsource.h>

#include <cmath>
#include <limits>

namespace {
// The first window that sounds at all.
std::size_t onset(const std::vector<float>& levels, float full)
{
    // Gives the vector's size when no window is loud enough, so the result must be checked before
    // it is used as an index. The threshold is half a percent of the full level, which a 2 s fade
    // to 0.8 passes after about 0.0125 s.
    for (std::size_t i = 0; i < levels.size(); ++i)
        if (levels[i] > 0.005f * full)
            return i;
    return levels.size();
}
} // namespace

TEST_F(SoundTest, FadeInReachesItsGain)
{
    const std::string file = sine("music", 1, 22050, 8, 0.5f);
    const float full = fullLevel(file);
    const SoundSourcePtr source = g_sounds.play(file, 2, 0.8f);
    finishLoads();
    const std::vector<float> levels = run(3.5);
    const std::size_t start = onset(levels, full);
    // Ends the test unless sound starts within three windows. The 3.5 s run gives about 35
    // windows, so start + 10 and start + 21 then lie inside the vector.
    ASSERT_LT(start, 3u);
    for (std::size_t i = start + 1; i < levels.size(); ++i)
        EXPECT_GE(levels[i], levels[i - 1] - 0.01f * full) << "window " << i;
    EXPECT_TRUE(levelNear(levels[start + 10], 0.4f * full, full, 0.08f));
    // The 2 s fade takes 20 windows from the onset, so from the 21st on the level must hold at the
    // target.
    for (std::size_t i = start + 21; i < levels.size(); ++i)
        EXPECT_TRUE(levelNear(levels[i], 0.8f * full, full, 0.03f)) << "window " << i;
    EXPECT_EQ(source->getGain(), 0.8f);
}

struct TakeOverCase
{
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must differ between cases.
    const char* what;
    SoundSource::FadeState first;
    SoundSource::FadeState second;
    // The fraction of the gain heard when the second fade takes over.
    float levelAtSwitch;
    // True when the second fade is the fade-out, which must leave the source stopped; false when
    // the sound must end at its whole gain.
    bool endsStopped;
};

class FadeTakeOverTest : public SoundTest, public ::testing::WithParamInterface<TakeOverCase>
{
};

// A fade that takes over a running one continues from the level reached,
// and a fade-out that ends puts back the gain the sound was faded toward.
TEST_P(FadeTakeOverTest, ContinuesFromCurrentLevel)
{
    const TakeOverCase c = GetParam();
    const std::string file = sine("music", 1, 22050, 30, 0.5f);
    const float full = fullLevel(file);
    const SoundSourcePtr source = g_sounds.play(file, 0, 0.8f);
    finishLoads();
    // With a fade time of 0 the sound starts at 0.8, so the first fade begins on a source that is
    // already heard at its whole gain.
    run(0.3);
    source->setFading(c.first, 2);
    const std::vector<float> before = run(1);
    EXPECT_TRUE(levelNear(before.back(), c.levelAtSwitch * 0.8f * full, full, 0.07f));

    // The 2 s stand for the whole way between silence and the gain, so a fade taken over half way
    // needs one second: from 0.4 down to 0, or from 0.4 up to 0.8. The run of 1.5 s leaves about
    // half a second to judge the end state.
    source->setFading(c.second, 2);
    const std::vector<float> after = run(1.5);
    EXPECT_TRUE(levelNear(after[0], before.back(), full, 0.05f)) << "the level jumped at the switch";
    if (c.endsStopped) {
        for (std::size_t i = 1; i < 9; ++i)
            EXPECT_LE(after[i], after[i - 1] + 0.01f * full);
        // 2 s of fade-out from half way: silent after one second.
        for (std::size_t i = 12; i < after.size(); ++i)
            EXPECT_LT(after[i], 1e-4f);
        EXPECT_FALSE(source->isPlaying());
    } else {
        EXPECT_TRUE(levelNear(after.back(), 0.8f * full, full, 0.03f));
    }

    // The gain is the one faded toward or from, never a partial one.
    EXPECT_EQ(source->getGain(), 0.8f);
    // Reading the gain back is not enough, since a partial gain could still be the one in effect
    // for the output. Playing again and measuring 0.8 of the full level rules that out.
    source->play();
    const std::vector<float> replay = run(0.4);
    EXPECT_TRUE(levelNear(replay.back(), 0.8f * full, full, 0.03f));
}

INSTANTIATE_TEST_SUITE_P(
    Fades, FadeTakeOverTest,
    ::testing::Values(TakeOverCase{"OutDuringIn", SoundSource::FadingOn, SoundSource::FadingOff, 0.5f, true},
                      TakeOverCase{"InDuringOut", SoundSource::FadingOff, SoundSource::FadingOn, 0.5f, false}),
    [](const ::testing::TestParamInfo<TakeOverCase>& info) { return info.param.what; });

TEST_F(SoundTest, FadeOutRestoresGainAfterStopping)
{
    const std::string file = sine("music", 1, 22050, 8, 0.5f);
    const float full = fullLevel(file);
    const SoundSourcePtr source = g_sounds.play(file, 0, 0.6f);
    finishLoads();
    run(0.3);
    source->setFading(SoundSource::FadingOff, 1);
    // The 1 s fade covers ten windows: 0.6 at the start, 0.3 at window 5, silence from window 11
    // on. Window 10 is not checked because the end of the fade may fall inside it.
    const std::vector<float> levels = run(1.5);
    EXPECT_TRUE(levelNear(levels[0], 0.6f * full, full, 0.07f));
    EXPECT_TRUE(levelNear(levels[5], 0.3f * full, full, 0.07f));
    for (std::size_t i = 11; i < levels.size(); ++i)
        EXPECT_LT(levels[i], 1e-4f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->getGain(), 0.6f);
}

TEST_F(SoundTest, SilentAfterStop)
{
    const std::string cached = sine("click", 2, 44100, 1, 0.5f);
    g_sounds.preload(cached);
    const std::string streamed = sine("music", 2, 44100, 5, 0.5f);
    for (const std::string& file : {cached, streamed}) {
        const SoundSourcePtr source = g_sounds.play(file);
        finishLoads();
        EXPECT_GT(run(0.3).back(), 0.1f) << file;
        source->stop();
        const std::vector<float> levels = run(0.5);
        // Window 0 is left unchecked, as it may still hold sound from around the moment of the
        // stop.
        for (std::size_t i = 1; i < levels.size(); ++i)
            EXPECT_LT(levels[i], 1e-4f) << file;
        EXPECT_FALSE(source->isPlaying()) << file;
    }
}

// Values from scripts that OpenAL refuses never reach an assertion of a
// later checked call, and gains stay finite and not negative.
TEST_F(SoundTest, BadValuesFromScriptsAreHarmless)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::string file = sine("click", 1, 22050, 1, 0.5f);
    g_sounds.preload(file);
    const struct
    {
        const char* what;
        std::function<void(SoundSource&)> set;
    } cases[] = {
        {"gain NaN", [=](SoundSource& s) { s.setGain(nan); }},
        {"gain -1", [](SoundSource& s) { s.setGain(-1); }},
        {"gain inf", [=](SoundSource& s) { s.setGain(inf); }},
        {"pitch -1", [](SoundSource& s) { s.setPitch(-1); }},
        {"pitch NaN", [=](SoundSource& s) { s.setPitch(nan); }},
        {"distance -5", [](SoundSource& s) { s.setReferenceDistance(-5); }},
        {"fade NaN", [=](SoundSource& s) { s.setFading(SoundSource::FadingOn, nan); }},
        {"fade -3", [](SoundSource& s) { s.setFading(SoundSource::FadingOff, -3); }},
    };
    for (const auto& c : cases) {
        // Each case gets a new source, so a bad value set in one case can't influence the next.
        const SoundSourcePtr source = g_sounds.play(file);
        ASSERT_TRUE(source) << c.what;
        c.set(*source);
        // Infinity passes the comparison with zero, so isfinite is what refuses it; NaN fails
        // both.
        EXPECT_TRUE(std::isfinite(source->getGain()) && source->getGain() >= 0) << c.what;
        run(0.2);
        // These are the later calls on which an error left over from the bad value would show.
        source->stop();
        source->play();
        source->stop();
    }
    const SoundSourcePtr source = g_sounds.play(file, nan, nan);
    ASSERT_TRUE(source);
    // A gain that is not a number becomes silence here, not the default loudness.
    EXPECT_EQ(source->getGain(), 0.0f);
    run(0.2);
}
