/*
 * Keeps at most one source current and starts sounds through g_sounds, whose poll calls update.
 * play replaces the current source, enqueue only fills the playlist, and update drops a finished
 * source before starting the next entry. stop empties the playlist, whereas disable leaves it, so
 * enable can carry on from there.
 */
#include "soundchannel.h"
#include "soundgain.h"
#include "soundmanager.h"
#include "soundsource.h"

#include <algorithm>
#include <random>

SoundSourcePtr SoundChannel::play(const std::string& file, float fadeTime, float gain)
{
    if (!g_sounds.isAudioEnabled() || !m_enabled)
        return nullptr;

    if (m_currentSource) {
        m_currentSource->stop();
        m_currentSource = nullptr;
    }
    // The channel's gain is applied as it stands, so a channel at 0 is silent
    // instead of falling back to full gain.
    const float level = sanitizeSoundValue(gain == 0 ? 1.0f : gain) * m_gain;
    // playAtGain is used because SoundManager::play would turn a level of 0 into 1.0. With m_gain
    // at 0.5, an omitted gain gives 0.5 and a gain of 0.4 gives 0.2.
    m_currentSource = g_sounds.playAtGain(file, fadeTime, level);
    return m_currentSource;
}

void SoundChannel::stop(float fadeTime)
{
    m_queue.clear();
    if (!m_currentSource)
        return;
    if (fadeTime > 0) {
        // It stays current until it has stopped itself.
        m_currentSource->setFading(SoundSource::FadingOff, fadeTime);
    } else {
        m_currentSource->stop();
        m_currentSource = nullptr;
    }
}

void SoundChannel::enqueue(const std::string& file, float fadeTime, float gain)
{
    m_queue.push_back({g_sounds.resolveSoundFile(file), fadeTime, gain == 0 ? 1.0f : gain});
    std::mt19937 generator{std::random_device{}()};
    std::shuffle(m_queue.begin(), m_queue.end(), generator);
}

void SoundChannel::update()
{
    if (m_currentSource && !m_currentSource->isPlaying())
        m_currentSource = nullptr;
    if (m_currentSource)
        return;
    // Tested before the playlist turns, so a disabled channel keeps its place instead of rotating
    // past entries that play would refuse.
    if (m_queue.empty() || !g_sounds.isAudioEnabled() || !m_enabled)
        return;

    // The playlist repeats forever in its present order.
    QueueEntry entry = m_queue.front();
    m_queue.pop_front();
    m_queue.push_back(entry);
    play(entry.file, entry.fadeTime, entry.gain);
}

void SoundChannel::enable()
{
    if (!m_enabled) {
        m_enabled = true;
        update();
    }
}

void SoundChannel::disable()
{
    if (m_enabled) {
        m_enabled = false;
        if (m_currentSource) {
            m_currentSource->stop();
            m_currentSource = nullptr;
        }
    }
}

void SoundChannel::setEnabled(bool enable)
{
    if (enable)
        this->enable();
    else
        disable();
}

void SoundChannel::setGain(float gain)
{
    gain = sanitizeSoundValue(gain);
    if (m_currentSource)
        m_currentSource->setGain(gain);
    m_gain = gain;
}
