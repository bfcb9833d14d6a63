#include "framecounter.h"
#include "clock.h"

#include <algorithm>

namespace {

// One pair for every counter of the process: with the two panes' counters
// updated once each per visible turn, background first, every third call
// measures the length of one loop turn.
int sharedCallCount = 0;
ticks_t sharedPreviousCall = 0;

} // namespace

FrameCounter::FrameCounter() : m_lastFpsUpdate(g_clock.micros()) {}

void FrameCounter::addFrame()
{
    ++m_frames;
    m_lastFrameTime = g_clock.micros();
}

bool FrameCounter::update()
{
    const ticks_t now = g_clock.micros();
    if (sharedCallCount >= 2) {
        sharedCallCount = 0;
        m_lastFrameInterval = now - sharedPreviousCall;
    } else {
        ++sharedCallCount;
    }
    sharedPreviousCall = now;

    const ticks_t sinceRefresh = now - m_lastFpsUpdate;
    if (sinceRefresh < 100000)
        return false;
    // The window is taken as exactly 100 ms, however long it really lasted.
    m_fps = m_frames * 10;
    m_lastFpsUpdate = now;
    m_frames = 0;
    return true;
}

void FrameCounter::setMaxFps(int maxFps)
{
    maxFps = std::min(maxFps, 1000);
    if (maxFps < 1)
        maxFps = 0;
    m_maxFps = maxFps;
    m_minFrameDelay = maxFps != 0 ? 1000000 / maxFps : 0;
}

void FrameCounter::resetSharedSampling()
{
    sharedCallCount = 0;
    sharedPreviousCall = 0;
}
