#include "scheduledevent.h"
#include "clock.h"

#include <algorithm>
#include <limits>

ScheduledEvent::ScheduledEvent(std::function<void()> callback, int delay, int maxCycles)
    : Event(std::move(callback)), m_ticks(g_clock.millis() + delay), m_delay(delay), m_maxCycles(maxCycles)
{
}

void ScheduledEvent::execute()
{
    if (m_canceled || !m_callback || !mayRunAgain()) {
        m_callback = nullptr;
        ++m_cyclesExecuted;
        return;
    }
    // Held outside the member while it runs: a callback that cancels its own
    // event releases m_callback, which must not destroy the running function.
    std::function<void()> callback = std::move(m_callback);
    m_callback = nullptr;
    try {
        callback();
    } catch (...) {
        // A callback that throws still uses up its cycle, so a failing one-shot
        // event is not rescheduled; a cycled one keeps its rhythm.
        finishCycle(std::move(callback));
        throw;
    }
    finishCycle(std::move(callback));
}

void ScheduledEvent::finishCycle(std::function<void()>&& callback)
{
    ++m_cyclesExecuted;
    m_executed = true;
    if (!m_canceled && mayRunAgain())
        m_callback = std::move(callback);
}

bool ScheduledEvent::nextCycle()
{
    if (m_callback && !m_canceled && mayRunAgain()) {
        m_ticks += m_delay;
        return true;
    }
    m_callback = nullptr;
    return false;
}

int ScheduledEvent::remainingTicks() const
{
    const ticks_t remaining = m_ticks - g_clock.millis();
    return static_cast<int>(
        std::clamp<ticks_t>(remaining, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
