#pragma once

#include "event.h"
#include "scheduledevent.h"

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <queue>
#include <vector>

// The main thread's queue of deferred work. Posting is safe from any thread;
// poll and shutdown belong to the main thread.
class EventDispatcher
{
public:
    // Runs what is queued until nothing is left (within a bound), cancels every
    // scheduled event and refuses new ones from then on.
    void shutdown();
    // Runs the due scheduled events, then the event list in passes.
    void poll();

    EventPtr addEvent(std::function<void()> callback, bool pushFront = false);
    // Due after max(delay, 10) ms of the process clock.
    ScheduledEventPtr scheduleEvent(std::function<void()> callback, int delay);
    // Runs every delay ms until canceled; a delay below 1 throws stdext::exception.
    ScheduledEventPtr cycleEvent(std::function<void()> callback, int delay);

    // A pass ends once it ran the events it started with; events posted during
    // a pass wait for the next one, and a poll runs at most this many passes.
    static constexpr int MaxPollPasses = 51;
    // A chain of events that keeps re-posting itself must not hang the exit.
    static constexpr int MaxShutdownPolls = 100;

private:
    struct LaterFirst
    {
        bool operator()(const ScheduledEventPtr& a, const ScheduledEventPtr& b) const
        {
            return a->ticks() > b->ticks();
        }
    };
    typedef std::priority_queue<ScheduledEventPtr, std::vector<ScheduledEventPtr>, LaterFirst> ScheduledEventQueue;

    void pollScheduledEvents();
    void pollEventList();
    void runFrontPushed();
    void reportCrowdedList();
    bool eventListEmpty();

    std::deque<EventPtr> m_eventList;
    // How many events at the front of m_eventList were pushed there during
    // the pass in progress. Changed under the lock; read without it by the
    // poll between events, which then takes the lock.
    std::atomic<int> m_frontPushed{0};
    ScheduledEventQueue m_scheduledEventList;
    bool m_disabled = false;
    std::mutex m_mutex;

    // Main thread only: the time of the last complaint about a list that does
    // not empty, so the complaint comes at most every 100 ms.
    bool m_crowdedSeen = false;
    ticks_t m_crowdedMark = 0;
};

extern EventDispatcher g_dispatcher;
