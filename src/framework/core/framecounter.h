#pragma once

#include <framework/stdext/types.h>

// Frame timing and the frame-rate limit of one draw pane. Times are
// microseconds of g_clock's cached reading.
class FrameCounter
{
public:
    FrameCounter();

    // Counts one drawn frame at the clock's current time.
    void addFrame();
    // Refreshes fps once 100 ms have passed since the last refresh; true when
    // it did. Also takes part in the shared interval sampling (see the .cpp).
    bool update();

    // At most 1000; anything below 1 means unlimited (0).
    void setMaxFps(int maxFps);

    int getFrames() const { return m_frames; }
    int getFps() const { return m_fps; }
    int getMaxFps() const { return m_maxFps; }
    ticks_t getLastFrameTime() const { return m_lastFrameTime; }
    ticks_t getLastFrameInterval() const { return m_lastFrameInterval; }
    ticks_t getMinFrameDelay() const { return m_minFrameDelay; }
    ticks_t getLastFpsUpdate() const { return m_lastFpsUpdate; }

    // Forgets the sampling shared by every counter, so a new loop (or a test)
    // starts from the same state as the process did.
    static void resetSharedSampling();

private:
    int m_frames = 0;
    ticks_t m_lastFrameTime = 0;
    ticks_t m_lastFrameInterval = 0;
    int m_fps = 0;
    int m_maxFps = 0;
    ticks_t m_minFrameDelay = 0;
    ticks_t m_lastFpsUpdate;
};
