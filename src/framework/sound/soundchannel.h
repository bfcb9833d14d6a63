#pragma once

#include "declarations.h"

#include <framework/luaengine/luaobject.h>

#include <deque>
#include <string>

// A numbered lane such as music or ambience: one sound at a time, every
// sound scaled by the channel's gain, and an endless shuffled playlist that
// the manager's poll advances.
class SoundChannel : public LuaObject
{
public:
    explicit SoundChannel(int id) : m_id(id) {}

    // Cuts the current sound off and starts this one; a gain of 0 stands for
    // full gain, which the channel's gain then scales.
    SoundSourcePtr play(const std::string& file, float fadeTime = 0, float gain = 0);
    // Ends the playlist; the current sound fades out when fadeTime > 0.
    void stop(float fadeTime = 0);
    // Adds to the playlist and reshuffles all of it; starts nothing.
    void enqueue(const std::string& file, float fadeTime = 0, float gain = 0);
    void update();

    void enable();
    void disable();
    void setEnabled(bool enable);
    void setGain(float gain);

    bool isEnabled() const { return m_enabled; }
    int getId() const { return m_id; }
    float getGain() const { return m_gain; }

private:
    struct QueueEntry
    {
        std::string file;
        float fadeTime;
        float gain;
    };

    std::deque<QueueEntry> m_queue;
    SoundSourcePtr m_currentSource;
    bool m_enabled = true;
    int m_id;
    float m_gain = 1.0f;
};
