#include "soundsource.h"
#include "soundbuffer.h"
#include "soundgain.h"

#include <framework/core/clock.h>
#include <framework/stdext/assert.h>

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>

SoundSource::SoundSource()
{
    alGenSources(1, &m_sourceId);
    VALIDATE(alGetError() == AL_NO_ERROR);
    alSourcef(m_sourceId, AL_REFERENCE_DISTANCE, 128);
}

SoundSource::~SoundSource()
{
    // Without a context the source went with it; there is nothing to stop.
    if (m_sourceId != 0 && alcGetCurrentContext()) {
        SoundSource::stop();
        alDeleteSources(1, &m_sourceId);
        VALIDATE(alGetError() == AL_NO_ERROR);
    }
    m_buffer = nullptr;
}

void SoundSource::play()
{
    alSourcePlay(m_sourceId);
    VALIDATE(alGetError() == AL_NO_ERROR);
}

void SoundSource::stop()
{
    alSourceStop(m_sourceId);
    VALIDATE(alGetError() == AL_NO_ERROR);
    releaseBuffer();
}

void SoundSource::releaseBuffer()
{
    if (m_buffer) {
        alSourcei(m_sourceId, AL_BUFFER, AL_NONE);
        VALIDATE(alGetError() == AL_NO_ERROR);
        m_buffer = nullptr;
    }
}

bool SoundSource::isBuffering()
{
    int state = AL_PLAYING;
    alGetSourcei(m_sourceId, AL_SOURCE_STATE, &state);
    return state != AL_STOPPED;
}

void SoundSource::setBuffer(const SoundBufferPtr& buffer)
{
    alSourcei(m_sourceId, AL_BUFFER, static_cast<ALint>(buffer->getBufferId()));
    VALIDATE(alGetError() == AL_NO_ERROR);
    m_buffer = buffer;
}

// The setters take values from scripts unchecked; a value OpenAL refuses
// leaves its error behind, which the next checked call would take for its own.
void SoundSource::setLooping(bool looping)
{
    alSourcei(m_sourceId, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    alGetError();
}

void SoundSource::setRelative(bool relative)
{
    alSourcei(m_sourceId, AL_SOURCE_RELATIVE, relative ? AL_TRUE : AL_FALSE);
    alGetError();
}

void SoundSource::setReferenceDistance(float distance)
{
    alSourcef(m_sourceId, AL_REFERENCE_DISTANCE, distance);
    alGetError();
}

void SoundSource::setGain(float gain)
{
    gain = sanitizeSoundValue(gain);
    m_gain = gain;
    if (m_fadeState == NoFading) {
        applyGain(gain);
    } else {
        m_fadeGain = gain;
        applyGain(fadeLevel(fadeClock()) * gain);
    }
}

void SoundSource::applyGain(float gain)
{
    alSourcef(m_sourceId, AL_GAIN, gain);
    alGetError();
}

void SoundSource::setPitch(float pitch)
{
    alSourcef(m_sourceId, AL_PITCH, pitch);
    alGetError();
}

void SoundSource::setPosition(const Point& pos)
{
    alSource3f(m_sourceId, AL_POSITION, static_cast<float>(pos.x), static_cast<float>(pos.y), 0);
    alGetError();
}

void SoundSource::setVelocity(const Point& velocity)
{
    alSource3f(m_sourceId, AL_VELOCITY, static_cast<float>(velocity.x), static_cast<float>(velocity.y), 0);
    alGetError();
}

float SoundSource::fadeClock()
{
    return static_cast<float>(g_clock.millis()) / 1000.0f;
}

float SoundSource::fadeLevel(float now) const
{
    const float done = m_fadeTime > 0 ? std::clamp((now - m_fadeStartTime) / m_fadeTime, 0.0f, 1.0f) : 1.0f;
    switch (m_fadeState) {
    case FadingOn:
        return done;
    case FadingOff:
        return 1.0f - done;
    default:
        return 1.0f;
    }
}

void SoundSource::setFading(FadeState state, float fadeTime)
{
    fadeTime = sanitizeSoundValue(fadeTime);
    const float now = fadeClock();
    // A fresh fade-in starts from silence, a fresh fade-out from full gain;
    // one that takes over a running fade starts from where that one stands.
    const bool running = m_fadeState != NoFading;
    const float level = running ? fadeLevel(now) : (state == FadingOn ? 0.0f : 1.0f);

    m_fadeState = state;
    m_fadeTime = fadeTime;
    m_fadeGain = m_gain;
    if (state == FadingOn)
        m_fadeStartTime = now - level * fadeTime;
    else if (state == FadingOff)
        m_fadeStartTime = now - (1.0f - level) * fadeTime;
    else
        m_fadeStartTime = now;

    if (state == FadingOn || running)
        applyGain(fadeLevel(now) * m_gain);
}

void SoundSource::restartFadeIn()
{
    if (m_fadeState == FadingOn) {
        m_fadeStartTime = fadeClock();
        applyGain(0);
    }
}

void SoundSource::update()
{
    if (m_fadeState == NoFading)
        return;
    const float now = fadeClock();
    const float elapsed = now - m_fadeStartTime;
    if (elapsed < m_fadeTime) {
        applyGain(fadeLevel(now) * m_fadeGain);
        return;
    }
    const FadeState ended = m_fadeState;
    m_fadeState = NoFading;
    // Stopped before the gain goes back up, so the restored level is not
    // heard for a moment; a later play starts at it.
    if (ended == FadingOff)
        stop();
    applyGain(m_fadeGain);
}
