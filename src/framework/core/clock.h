#pragma once

#include <framework/stdext/types.h>

#include <atomic>

// The time of the current loop turn. The main loop refreshes it at fixed
// points, so everything that runs in one turn sees the same time.
class Clock
{
public:
    // Caches the process clock's current reading.
    void update();
    // Caches the given reading (microseconds of the process clock); lets a
    // caller step time deterministically instead of waiting for it.
    void update(ticks_t micros);

    ticks_t micros() const { return m_currentMicros.load(std::memory_order_relaxed); }
    ticks_t millis() const { return m_currentMillis.load(std::memory_order_relaxed); }
    float seconds() const { return m_currentSeconds.load(std::memory_order_relaxed); }

    // Wall-clock time, uncached.
    int64 timeSinceEpochMs() const;

private:
    // Written on the main thread; atomic because threads that schedule events
    // read millis to compute their due time.
    std::atomic<ticks_t> m_currentMicros{0};
    std::atomic<ticks_t> m_currentMillis{0};
    std::atomic<float> m_currentSeconds{0};
};

extern Clock g_clock;
