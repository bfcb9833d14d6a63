#include "eventdispatcher.h"
#include "clock.h"
#include "logger.h"

#include <framework/stdext/exception.h>
#include <framework/stdext/format.h>

#include <algorithm>

EventDispatcher g_dispatcher;

namespace {
// The loop continues when native work fails: the failure is reported and the
// remaining events of the poll still run.
void executeGuarded(Event& event)
{
    try {
        event.execute();
    } catch (const std::exception& e) {
        g_logger.error(stdext::format("event callback failed: %s", e.what()));
    }
}
} // namespace

void EventDispatcher::shutdown()
{
    for (int polls = 0; !eventListEmpty(); ++polls) {
        if (polls == MaxShutdownPolls) {
            g_logger.error(
                stdext::format("event list still not empty after %d polls at shutdown, dropping it", MaxShutdownPolls));
            break;
        }
        poll();
    }

    std::deque<EventPtr> leftEvents;
    ScheduledEventQueue leftScheduled;
    {
        std::lock_guard lock(m_mutex);
        m_disabled = true;
        m_frontPushed.store(0, std::memory_order_relaxed);
        leftEvents.swap(m_eventList);
        std::swap(leftScheduled, m_scheduledEventList);
    }
    // Released outside the lock: a callback's captures may post while they are
    // destroyed, and those posts are refused now.
    for (const EventPtr& event : leftEvents)
        event->cancel();
    while (!leftScheduled.empty()) {
        leftScheduled.top()->cancel();
        leftScheduled.pop();
    }
}

void EventDispatcher::poll()
{
    pollScheduledEvents();
    pollEventList();
}

void EventDispatcher::pollScheduledEvents()
{
    std::unique_lock lock(m_mutex);
    // Bounded by the count on entry, so a cycled event that is far behind
    // cannot keep this loop going.
    for (std::size_t n = m_scheduledEventList.size(); n > 0 && !m_scheduledEventList.empty(); --n) {
        if (m_scheduledEventList.top()->remainingTicks() > 0)
            break;
        ScheduledEventPtr event = m_scheduledEventList.top();
        m_scheduledEventList.pop();
        lock.unlock();

        executeGuarded(*event);
        if (!event->nextCycle()) {
            event.reset();
            lock.lock();
            continue;
        }
        lock.lock();
        if (m_disabled) {
            lock.unlock();
            event->cancel();
            event.reset();
            lock.lock();
            continue;
        }
        m_scheduledEventList.push(std::move(event));
    }
}

void EventDispatcher::pollEventList()
{
    for (int pass = 0;; ++pass) {
        // A pass takes the whole list at once, so running it costs one lock
        // instead of one per event; what is appended meanwhile waits for the
        // next pass. Local, because a callback may poll again.
        std::deque<EventPtr> batch;
        {
            std::lock_guard lock(m_mutex);
            if (m_eventList.empty())
                return;
            if (pass == MaxPollPasses)
                break;
            batch.swap(m_eventList);
            m_frontPushed.store(0, std::memory_order_relaxed);
        }
        while (!batch.empty()) {
            EventPtr event = std::move(batch.front());
            batch.pop_front();
            executeGuarded(*event);
            event.reset();
            runFrontPushed();
        }
    }
    reportCrowdedList();
}

void EventDispatcher::runFrontPushed()
{
    // Events pushed to the front during a pass run next, before the rest of
    // the pass. They are the first m_frontPushed of the list, the last pushed
    // in front.
    while (m_frontPushed.load(std::memory_order_relaxed) > 0) {
        EventPtr event;
        {
            std::lock_guard lock(m_mutex);
            if (m_frontPushed.load(std::memory_order_relaxed) == 0 || m_eventList.empty())
                return;
            m_frontPushed.fetch_sub(1, std::memory_order_relaxed);
            event = std::move(m_eventList.front());
            m_eventList.pop_front();
        }
        executeGuarded(*event);
    }
}

void EventDispatcher::reportCrowdedList()
{
    const ticks_t now = g_clock.millis();
    if (!m_crowdedSeen) {
        m_crowdedSeen = true;
        m_crowdedMark = now;
        return;
    }
    if (now - m_crowdedMark > 100) {
        g_logger.error("ATTENTION the event list is not getting empty, this could be caused by some bad code");
        m_crowdedMark = now;
    }
}

bool EventDispatcher::eventListEmpty()
{
    std::lock_guard lock(m_mutex);
    return m_eventList.empty();
}

EventPtr EventDispatcher::addEvent(std::function<void()> callback, bool pushFront)
{
    EventPtr event(new Event(std::move(callback)));
    {
        std::lock_guard lock(m_mutex);
        if (!m_disabled) {
            if (pushFront) {
                m_eventList.push_front(event);
                m_frontPushed.fetch_add(1, std::memory_order_relaxed);
            } else {
                m_eventList.push_back(event);
            }
            return event;
        }
    }
    // Refused after shutdown: an event without callback that never runs. The
    // given callback is released here, outside the lock.
    return EventPtr(new Event);
}

ScheduledEventPtr EventDispatcher::scheduleEvent(std::function<void()> callback, int delay)
{
    ScheduledEventPtr event(new ScheduledEvent(std::move(callback), std::max(delay, 10), 1));
    {
        std::lock_guard lock(m_mutex);
        if (!m_disabled) {
            m_scheduledEventList.push(event);
            return event;
        }
    }
    return ScheduledEventPtr(new ScheduledEvent({}, delay, 1));
}

ScheduledEventPtr EventDispatcher::cycleEvent(std::function<void()> callback, int delay)
{
    // A cycle without a pause would run on every poll, up to the whole heap's
    // size each time; the caller has to say how often it wants to run.
    if (delay < 1)
        throw stdext::exception(stdext::format("cycleEvent needs a delay of at least 1 ms, got %d", delay));
    ScheduledEventPtr event(new ScheduledEvent(std::move(callback), delay, 0));
    {
        std::lock_guard lock(m_mutex);
        if (!m_disabled) {
            m_scheduledEventList.push(event);
            return event;
        }
    }
    return ScheduledEventPtr(new ScheduledEvent({}, delay, 0));
}
