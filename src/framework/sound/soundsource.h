#pragma once

#include "declarations.h"

#include <framework/luaengine/luaobject.h>
#include <framework/stdext/types.h>
#include <framework/util/point.h>

#include <string>

// One OpenAL source playing a whole decoded buffer. Fading is driven by the
// sound manager's poll, so its resolution is that of the poll.
class SoundSource : public LuaObject
{
public:
    enum FadeState { NoFading, FadingOn, FadingOff };

    SoundSource();
    ~SoundSource() override;

    SoundSource(const SoundSource&) = delete;
    SoundSource& operator=(const SoundSource&) = delete;

    virtual void play();
    virtual void stop();
    // A source never played counts as buffering.
    virtual bool isBuffering();
    virtual bool isPlaying() { return isBuffering(); }

    virtual void setLooping(bool looping);
    virtual void setRelative(bool relative);
    virtual void setReferenceDistance(float distance);
    // The level the source plays at when no fade holds it lower. During a
    // fade it becomes the level the fade works toward or from.
    virtual void setGain(float gain);
    virtual void setPitch(float pitch);
    virtual void setPosition(const Point& pos);
    virtual void setVelocity(const Point& velocity);
    // A fade started while another runs continues from the level reached.
    virtual void setFading(FadeState state, float fadeTime);
    virtual void update();

    void setName(const std::string& name) { m_name = name; }
    std::string getName() const { return m_name; }
    void setBuffer(const SoundBufferPtr& buffer);
    float getGain() const { return m_gain; }
    FadeState getFadeState() const { return m_fadeState; }

protected:
    // The fading time base: the loop turn's clock, like the poll that drives it.
    static float fadeClock();
    // AL_GAIN alone; the target gain stays.
    void applyGain(float gain);
    // Where the running fade stands, 0 (silent) to 1 (full gain).
    float fadeLevel(float now) const;
    // A fade-in waiting for its sound starts counting when the sound starts.
    void restartFadeIn();
    void releaseBuffer();

    uint32 m_sourceId = 0;
    std::string m_name;
    SoundBufferPtr m_buffer;
    FadeState m_fadeState = NoFading;
    float m_fadeStartTime = 0;
    float m_fadeTime = 0;
    float m_fadeGain = 0;
    float m_gain = 1.0f;
};

// Known to scripts as a class of its own; it adds nothing.
class CombinedSoundSource : public SoundSource
{
};
