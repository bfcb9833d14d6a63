#pragma once

#include "event.h"

#include <framework/stdext/types.h>

// An event due at a time of the process clock (`g_clock` millis); with
// maxCycles 0 it runs every `delay` ms until canceled.
class ScheduledEvent : public Event
{
public:
    ScheduledEvent(std::function<void()> callback, int delay, int maxCycles);

    void execute() override;
    // Moves the due time on by one delay when another cycle may run; the next
    // due time follows the previous one, not the time the event actually ran.
    bool nextCycle();

    ticks_t ticks() const { return m_ticks; }
    // Negative when overdue; saturated to the 32-bit range instead of wrapping.
    int remainingTicks() const;
    int delay() const { return m_delay; }
    int cyclesExecuted() const { return m_cyclesExecuted; }
    int maxCycles() const { return m_maxCycles; }

private:
    void finishCycle(std::function<void()>&& callback);
    bool mayRunAgain() const { return m_maxCycles == 0 || m_cyclesExecuted < m_maxCycles; }

    ticks_t m_ticks;
    int m_delay;
    int m_maxCycles;
    int m_cyclesExecuted = 0;
};

typedef stdext::shared_object_ptr<ScheduledEvent> ScheduledEventPtr;
