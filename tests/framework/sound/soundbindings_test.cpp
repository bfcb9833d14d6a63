/*
 * Runs Lua snippets against the real sound manager and checks both what the scripts see and what
 * the loopback device renders. Each test passes a script to errorOf, where an empty result means
 * it ran without error, and then measures the output from C++. The snippets of one test share the
 * Lua state, so a global such as file or source set in one is still there for the next.
 */
#include "support/luaengine/luatest.h"
#include "support/sound/soundtesting.h"

#include <framework/luaengine/luainterface.h>
#include <framework/sound/soundbindings.h>
#include <framework/sound/soundmanager.h>

namespace {

// The sound manager on the loopback device, driven from scripts.
class SoundBindingsTest : public SoundTest, protected LuaScripting
{
protected:
    void SetUp() override
    {
        // The sound side comes up first and the bindings go in last, since they need an open Lua
        // state; TearDown undoes this in reverse.
        SoundTest::SetUp();
        openLua();
        registerSoundBindings();
    }
    void TearDown() override
    {
        closeLua();
        SoundTest::TearDown();
    }

    // Only the last window of the half second counts, so a sound's start or the tail of a stopped
    // one does not affect the result.
    float level() { return SoundTest::run(0.5).back(); }
};

} // namespace

TEST_F(SoundBindingsTest, EveryNameIsThere)
{
    EXPECT_TRUE(holdsExactly("g_sounds", {"preload", "play", "getChannel", "stopAll", "enableAudio", "disableAudio",
                                          "setAudioEnabled", "isAudioEnabled"}));
    EXPECT_EQ(errorOf(R"(
        for _, class in ipairs({ 'SoundSource', 'CombinedSoundSource', 'StreamSoundSource', 'SoundChannel' }) do
            assert(type(_G[class]) == 'table', class)
        end
        local channel = g_sounds.getChannel(3)
        for _, name in ipairs({ 'play', 'stop', 'enqueue', 'enable', 'disable', 'setGain', 'getGain', 'setEnabled',
                                'isEnabled', 'getId' }) do
            assert(type(channel[name]) == 'function', 'SoundChannel:' .. name)
        end
        assert(channel:getId() == 3 and channel:getClassName() == 'SoundChannel')
        assert(g_sounds.getChannel(3) == channel)
    )"),
              "");
}

// disableAudio switches audio off, the way scripts that call it mean it.
TEST_F(SoundBindingsTest, AudioSwitchesOnAndOff)
{
    // Five seconds outlast both level() calls, so the silence after disableAudio cannot come from
    // the file running out.
    setGlobalString("file", sine("tone", 1, 22050, 5, 0.5f));
    ASSERT_EQ(errorOf("source = g_sounds.play(file)"), "");
    finishLoads();
    ASSERT_GT(level(), 0.05f);

    EXPECT_EQ(errorOf(R"(
        g_sounds.disableAudio()
        assert(not g_sounds.isAudioEnabled())
        assert(g_sounds.play(file) == nil)
    )"),
              "");
    EXPECT_LT(level(), 1e-4f);

    EXPECT_EQ(errorOf(R"(
        g_sounds.enableAudio()
        assert(g_sounds.isAudioEnabled())
        g_sounds.setAudioEnabled(false)
        assert(not g_sounds.isAudioEnabled())
        g_sounds.setAudioEnabled(true)
        assert(g_sounds.isAudioEnabled())
    )"),
              "");
}

// What a script plays is heard at the level it asked for: no gain is full
// gain, a channel scales it, and a gain that is no number is silence.
TEST_F(SoundBindingsTest, ScriptsPlayAtTheirGain)
{
    // Two seconds of 16-bit mono at 22050 Hz make 88200 bytes of samples.
    const std::string file = sine("click", 1, 22050, 2, 0.5f);
    setGlobalString("file", file);
    // Small enough to be cached, so it plays as a plain source.
    g_sounds.preload(file);
    const float full = fullLevel(file);
    ASSERT_GT(full, 0.05f);

    struct Case
    {
        const char* script;
        float heard;
    };
    // The last case uses another channel, so the 0.5 set on channel 1 does not carry over; 0/0 is
    // NaN in Lua.
    const std::vector<Case> cases{
        {"source = g_sounds.play(file)", 1.0f},
        {"source = g_sounds.play(file, 0, 0.5)", 0.5f},
        {"local c = g_sounds.getChannel(1) c:setGain(0.5) source = c:play(file)", 0.5f},
        {"local c = g_sounds.getChannel(2) c:setGain(0/0) assert(c:getGain() == 0) source = c:play(file)", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ASSERT_EQ(errorOf(c.script), "");
        EXPECT_EQ(errorOf("assert(source:getClassName() == 'SoundSource', source:getClassName())"), "");
        EXPECT_TRUE(levelNear(level(), c.heard * full, full));
        // Dropping the global releases the script's reference, and the short run lets the stopped
        // sound fade from the output before the next case is measured.
        ASSERT_EQ(errorOf("g_sounds.stopAll() source = nil"), "");
        SoundTest::run(0.2);
    }
}

// Two seconds of 16-bit stereo at 44100 Hz make 352800 bytes.
TEST_F(SoundBindingsTest, StreamedSoundsReachScriptsAsTheirClass)
{
    // Above the preload threshold, so it streams.
    setGlobalString("file", sine("music", 2, 44100, 2, 0.5f));
    EXPECT_EQ(errorOf(R"(
        local source = g_sounds.play(file)
        assert(source:getClassName() == 'StreamSoundSource', source:getClassName())
        g_sounds.stopAll()
    )"),
              "");
    // The script may stop the stream while its file is still opening, so the load is finished
    // before teardown.
    finishLoads();
}

TEST_F(SoundBindingsTest, FailuresBecomeScriptErrors)
{
    EXPECT_NE(errorOf("g_sounds.preload('/sounds/missing.ogg')").find("unable to open"), std::string::npos);
    writeFile("text.ogg", "not a sound at all");
    EXPECT_NE(errorOf("g_sounds.preload('/sounds/text.ogg')").find("unknown sound file format"), std::string::npos);
    // Called with a dot, the method takes nil as its object.
    EXPECT_NE(errorOf("SoundChannel.setGain(nil, 1)")
                  .find("failed to call a member function because the passed object is nil"),
              std::string::npos);
}
