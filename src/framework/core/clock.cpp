#include "clock.h"

#include <framework/stdext/time.h>

#include <chrono>

Clock g_clock;

void Clock::update()
{
    update(stdext::micros());
}

void Clock::update(ticks_t micros)
{
    m_currentMicros.store(micros, std::memory_order_relaxed);
    m_currentMillis.store(micros / 1000, std::memory_order_relaxed);
    m_currentSeconds.store(static_cast<float>(micros) / 1000000.0f, std::memory_order_relaxed);
}

int64 Clock::timeSinceEpochMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}
