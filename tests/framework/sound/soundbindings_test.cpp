#include "support/sound/soundtesting.h"

#include <framework/luaengine/luainterface.h>
#include <framework/sound/soundbindings.h>
#include <framework/sound/soundmanager.h>

namespace {

// The sound manager on the loopback device, driven from scripts.
class SoundBindingsTest : public SoundTest
{
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        g_lua.init();
        registerSoundBindings();
    }
    void TearDown() override
    {
        g_lua.clearStack();
        g_lua.terminate();
        SoundTest::TearDown();
    }

    void setString(const std::string& name, const std::string& value)
    {
        g_lua.pushString(value);
        g_lua.setGlobal(name);
    }
    // The script's error text, empty when it ran through.
    std::string run(const std::string& code)
    {
        try {
            g_lua.loadBuffer(code, "=test");
            g_lua.safeCall(0, 0);
        } catch (const LuaException& e) {
            return e.what();
        }
        return {};
    }
    float level() { return SoundTest::run(0.5).back(); }
};

} // namespace

TEST_F(SoundBindingsTest, EveryNameIsThere)
{
    EXPECT_EQ(run(R"(
        local function check(tbl, label, names)
            local count = 0
            for _, v in pairs(tbl) do if type(v) == 'function' then count = count + 1 end end
            assert(count == #names, label .. ' has ' .. count .. ' functions')
            for _, name in ipairs(names) do assert(type(tbl[name]) == 'function', label .. '.' .. name) end
        end
        check(g_sounds, 'g_sounds', { 'preload', 'play', 'getChannel', 'stopAll', 'enableAudio', 'disableAudio',
                                      'setAudioEnabled', 'isAudioEnabled' })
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
    setString("file", sine("tone", 1, 22050, 5, 0.5f));
    ASSERT_EQ(run("source = g_sounds.play(file)"), "");
    finishLoads();
    ASSERT_GT(level(), 0.05f);

    EXPECT_EQ(run(R"(
        g_sounds.disableAudio()
        assert(not g_sounds.isAudioEnabled())
        assert(g_sounds.play(file) == nil)
    )"),
              "");
    EXPECT_LT(level(), 1e-4f);

    EXPECT_EQ(run(R"(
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
    const std::string file = sine("click", 1, 22050, 2, 0.5f);
    setString("file", file);
    // Small enough to be cached, so it plays as a plain source.
    g_sounds.preload(file);
    const float full = fullLevel(file);
    ASSERT_GT(full, 0.05f);

    struct Case
    {
        const char* script;
        float heard;
    };
    const std::vector<Case> cases{
        {"source = g_sounds.play(file)", 1.0f},
        {"source = g_sounds.play(file, 0, 0.5)", 0.5f},
        {"local c = g_sounds.getChannel(1) c:setGain(0.5) source = c:play(file)", 0.5f},
        {"local c = g_sounds.getChannel(2) c:setGain(0/0) assert(c:getGain() == 0) source = c:play(file)", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ASSERT_EQ(run(c.script), "");
        EXPECT_EQ(run("assert(source:getClassName() == 'SoundSource', source:getClassName())"), "");
        EXPECT_TRUE(levelNear(level(), c.heard * full, full));
        ASSERT_EQ(run("g_sounds.stopAll() source = nil"), "");
        SoundTest::run(0.2);
    }
}

TEST_F(SoundBindingsTest, StreamedSoundsReachScriptsAsTheirClass)
{
    // Above the preload threshold, so it streams.
    setString("file", sine("music", 2, 44100, 2, 0.5f));
    EXPECT_EQ(run(R"(
        local source = g_sounds.play(file)
        assert(source:getClassName() == 'StreamSoundSource', source:getClassName())
        g_sounds.stopAll()
    )"),
              "");
    finishLoads();
}

TEST_F(SoundBindingsTest, FailuresBecomeScriptErrors)
{
    EXPECT_NE(run("g_sounds.preload('/sounds/missing.ogg')").find("unable to open"), std::string::npos);
    writeFile("text.ogg", "not a sound at all");
    EXPECT_NE(run("g_sounds.preload('/sounds/text.ogg')").find("unknown sound file format"), std::string::npos);
    EXPECT_NE(
        run("SoundChannel.setGain(nil, 1)").find("failed to call a member function because the passed object is nil"),
        std::string::npos);
}
