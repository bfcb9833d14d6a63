/*
 * Checks events, the dispatcher that queues them and the cached clock that decides when they are
 * due. addEvent fills a list that poll works through in passes, while scheduleEvent and cycleEvent
 * fill a heap ordered by due time, compared with g_clock. Time moves only when g_clock.update is
 * called, so a test must step the clock before it polls. After shutdown the dispatcher accepts
 * nothing more. The thread test uses the global g_dispatcher with real time: many threads post,
 * but only the main thread polls and runs the callbacks.
 */
#include <framework/core/clock.h>
#include <framework/core/eventdispatcher.h>
#include <framework/stdext/exception.h>
#include <framework/stdext/time.h>

#include <gtest/gtest.h>
#include <support/capture.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The search goes on one character after each match, so overlapping matches are counted too.
int occurrences(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Each test owns a dispatcher and steps the cached clock itself, so due times
// are reached without waiting for them.
class DispatcherTest : public ::testing::Test
{
protected:
    void SetUp() override { setMillis(1000000); }
    // The clock is global, so the made-up time has to be replaced by a real reading before other
    // tests use it.
    void TearDown() override { g_clock.update(); }
    // The clock counts in microseconds, hence the factor of 1000.
    void setMillis(ticks_t ms) { g_clock.update(ms * 1000); }
    void advance(ticks_t ms) { setMillis(g_clock.millis() + ms); }
    // Posts an event that posts itself again every time it runs.
    void startEndlessChain(long& runs)
    {
        repost = [this, &runs] {
            ++runs;
            dispatcher.addEvent(repost);
        };
        dispatcher.addEvent(repost);
    }

    EventDispatcher dispatcher;
    std::function<void()> repost;
};

} // namespace

TEST(Event, RunsOnceAndReleasesItsCallback)
{
    auto held = std::make_shared<int>(0);
    int runs = 0;
    EventPtr event(new Event([held, &runs] { ++runs; }));
    // One reference is this variable and the other is the copy captured in the callback. The count
    // shows when the callback is destroyed, even while the event itself lives on.
    EXPECT_EQ(held.use_count(), 2);
    event->execute();
    event->execute();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(event->isExecuted());
    EXPECT_EQ(held.use_count(), 1);

    // An event without a callback can be executed without harm, but does not count as executed.
    EventPtr empty(new Event);
    empty->execute();
    EXPECT_FALSE(empty->isExecuted());
}

TEST(Event, CancelReleasesTheCallbackAndPreventsTheRun)
{
    auto held = std::make_shared<int>(0);
    bool ran = false;
    EventPtr event(new Event([held, &ran] { ran = true; }));
    event->cancel();
    // The callback goes at the moment of cancel, not when the event is destroyed, so whatever it
    // captured is freed early.
    EXPECT_EQ(held.use_count(), 1);
    event->execute();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(event->isCanceled());
    EXPECT_FALSE(event->isExecuted());
}

TEST(Event, ThrowingCallbackIsReleasedAndCountsAsRun)
{
    auto held = std::make_shared<int>(0);
    EventPtr event(new Event([held] { throw stdext::exception("boom"); }));
    EXPECT_THROW(event->execute(), stdext::exception);
    EXPECT_EQ(held.use_count(), 1);
    // A callback that throws is spent like one that returned: it is released and will not be tried
    // again.
    EXPECT_TRUE(event->isExecuted());
}

TEST_F(DispatcherTest, ScheduleDelayHasATenMillisecondFloor)
{
    struct Case
    {
        int delay;
        int due;
    };
    // Delays below 10 are raised to 10, and larger ones are kept. A delay of 5 set at 5000000 is
    // due at 5000010: the poll at 5000009 must not run it, the one at 5000010 must.
    const Case cases[] = {{-5, 10}, {0, 10}, {5, 10}, {10, 10}, {11, 11}, {250, 250}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        // The clock is set back for each case, which works because the earlier one-shot events
        // have already left the heap.
        setMillis(5000000);
        bool ran = false;
        ScheduledEventPtr event = dispatcher.scheduleEvent([&ran] { ran = true; }, c.delay);
        EXPECT_EQ(event->ticks(), g_clock.millis() + c.due);
        EXPECT_EQ(event->remainingTicks(), c.due);
        EXPECT_EQ(event->delay(), std::max(c.delay, 10));
        EXPECT_EQ(event->maxCycles(), 1);

        advance(c.due - 1);
        dispatcher.poll();
        EXPECT_FALSE(ran);
        advance(1);
        dispatcher.poll();
        EXPECT_TRUE(ran);
        EXPECT_TRUE(event->isExecuted());
        EXPECT_EQ(event->cyclesExecuted(), 1);

        // A one-shot event does not come back.
        advance(1000);
        ran = false;
        dispatcher.poll();
        EXPECT_FALSE(ran);
    }
}

TEST_F(DispatcherTest, ScheduledEventsRunEarliestFirstAndEqualTicksBothRun)
{
    std::vector<int> order;
    // The events are added out of order on purpose, so the order of the runs can come only from
    // their due times.
    dispatcher.scheduleEvent([&] { order.push_back(30); }, 30);
    dispatcher.scheduleEvent([&] { order.push_back(20); }, 20);
    dispatcher.scheduleEvent([&] { order.push_back(21); }, 20);
    dispatcher.scheduleEvent([&] { order.push_back(10); }, 10);
    advance(30);
    dispatcher.poll();
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0], 10);
    // Equal due times come out in heap order: either way round is right.
    EXPECT_TRUE((order[1] == 20 && order[2] == 21) || (order[1] == 21 && order[2] == 20));
    EXPECT_EQ(order[3], 30);
}

TEST_F(DispatcherTest, RemainingTicksIsNegativeWhenOverdueAndDoesNotWrap)
{
    ScheduledEventPtr event = dispatcher.scheduleEvent([] {}, 10);
    advance(25);
    // Due after 10 and looked at after 25 gives 10 - 25 = -15.
    EXPECT_EQ(event->remainingTicks(), -15);

    // Overdue by more than the 32-bit range: still overdue, and still runs.
    bool ran = false;
    ScheduledEventPtr late = dispatcher.scheduleEvent([&ran] { ran = true; }, 10);
    advance(ticks_t(INT_MAX) + 1000);
    // The true difference is 10 - (INT_MAX + 1000), below what an int can hold. It is clamped to
    // INT_MIN; cutting it to 32 bits would give a positive number and the event would look as if
    // it were still to come.
    EXPECT_EQ(late->remainingTicks(), INT_MIN);
    dispatcher.poll();
    EXPECT_TRUE(ran);
}

TEST_F(DispatcherTest, CycledEventKeepsItsRhythmAndIsBoundedPerPoll)
{
    int runs = 0;
    ScheduledEventPtr cycle = dispatcher.cycleEvent([&runs] { ++runs; }, 10);
    const ticks_t start = cycle->ticks();
    // Zero stands for no limit on the number of cycles; a one-shot event has 1.
    EXPECT_EQ(cycle->maxCycles(), 0);

    advance(15); // runs late; the next due time still follows the first one
    dispatcher.poll();
    EXPECT_EQ(runs, 1);
    // The next due time is the old one plus 10, not the time of the late run plus 10. With a start
    // at 0 it was due at 10, ran at 15 and is next due at 20, so delays do not add up.
    EXPECT_EQ(cycle->ticks(), start + 10);

    // Far behind, it runs at most as many times as the heap held events on entry.
    ScheduledEventPtr far = dispatcher.scheduleEvent([] {}, 100000);
    advance(1000);
    dispatcher.poll();
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(cycle->cyclesExecuted(), 3);
    EXPECT_EQ(cycle->ticks(), start + 30);
}

TEST_F(DispatcherTest, CycledEventCanceledFromItsCallbackStopsAndLeavesTheHeap)
{
    int runs = 0;
    // Declared before the call because the callback refers to it. The capture is by reference and
    // so does not add to the use count checked at the end.
    ScheduledEventPtr cycle;
    cycle = dispatcher.cycleEvent(
        [&] {
            if (++runs == 2)
                cycle->cancel();
        },
        5);
    // The rounds continue well past the cancel, so a cycle that was put back into the heap would
    // run again and raise the count.
    for (int i = 0; i < 6; ++i) {
        advance(5);
        dispatcher.poll();
    }
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(cycle->isCanceled());
    EXPECT_FALSE(cycle->nextCycle());
    // The heap let go of it: this test holds the only reference.
    EXPECT_EQ(cycle.use_count(), 1);
}

TEST_F(DispatcherTest, CycleEventRefusesADelayBelowOne)
{
    // Unlike scheduleEvent, which raises a small delay to its floor, cycleEvent throws for a delay
    // below 1.
    for (int delay : {0, -1, INT_MIN}) {
        SCOPED_TRACE(delay);
        EXPECT_THROW(dispatcher.cycleEvent([] {}, delay), stdext::exception);
    }
    EXPECT_NO_THROW(dispatcher.cycleEvent([] {}, 1));
}

TEST_F(DispatcherTest, PushFrontFromARunningEventRunsInTheSamePass)
{
    std::string order;
    dispatcher.addEvent([&] {
        order += 'A';
        dispatcher.addEvent([&] { order += 'E'; });
        // The second argument puts the event at the front of what is left of the list, so D runs
        // directly after A and before B and C, which were queued earlier.
        dispatcher.addEvent([&] { order += 'D'; }, true);
    });
    dispatcher.addEvent([&] { order += 'B'; });
    dispatcher.addEvent([&] { order += 'C'; });
    dispatcher.poll();
    // E was appended during the pass, so it waits for the next one.
    EXPECT_EQ(order, "ADBCE");
}

TEST_F(DispatcherTest, SelfRepostingEventRunsOncePerPassAndIsReportedRateLimited)
{
    long runs = 0;
    startEndlessChain(runs);

    struct Step
    {
        ticks_t advanceMs;
        bool reported;
    };
    // The first crowded poll only sets the mark; afterwards a report needs
    // more than 100 ms since the previous mark.
    const Step steps[] = {{0, false}, {0, false}, {100, false}, {1, true}, {0, false}, {50, false}, {51, true}};
    for (const Step& step : steps) {
        advance(step.advanceMs);
        runs = 0;
        const std::string out = stdoutOf([this] { dispatcher.poll(); });
        // Each pass runs the chain once and finds its successor waiting, so only the limit on
        // passes ends the poll.
        EXPECT_EQ(runs, EventDispatcher::MaxPollPasses);
        EXPECT_EQ(occurrences(out, "ERROR: ATTENTION the event list is not getting empty, this could be caused by "
                                   "some bad code"),
                  step.reported ? 1 : 0);
    }
    // The chain still adds to the local counter, so it is ended here while that exists. The output
    // is captured because shutdown complains about the list.
    stdoutOf([this] { dispatcher.shutdown(); });
}

TEST_F(DispatcherTest, FailingCallbackIsLoggedAndThePollGoesOn)
{
    std::string order;
    int cycleRuns = 0;
    dispatcher.addEvent([&] { order += '1'; });
    dispatcher.addEvent([] { throw stdext::exception("native failure"); });
    dispatcher.addEvent([] { throw std::runtime_error("plain failure"); });
    dispatcher.addEvent([&] { order += '2'; });
    // The cycle fails on every run and must still be put back into the heap; otherwise the second
    // poll would not run it.
    ScheduledEventPtr cycle = dispatcher.cycleEvent(
        [&] {
            ++cycleRuns;
            throw stdext::exception("cycle failure");
        },
        10);

    const std::string out = stdoutOf([this] {
        for (int i = 0; i < 2; ++i) {
            advance(10);
            dispatcher.poll();
        }
    });

    // Both failing callbacks stand between these two, so "12" shows that neither an
    // stdext::exception nor another standard exception stops the poll.
    EXPECT_EQ(order, "12");
    EXPECT_EQ(cycleRuns, 2);
    EXPECT_NE(out.find("ERROR: event callback failed: native failure"), std::string::npos) << out;
    EXPECT_NE(out.find("ERROR: event callback failed: plain failure"), std::string::npos) << out;
    EXPECT_EQ(occurrences(out, "ERROR: event callback failed: cycle failure"), 2) << out;
}

TEST_F(DispatcherTest, ShutdownDrainsTheListAndCancelsScheduledEvents)
{
    std::string order;
    // Each event posts the next only when it runs, so shutdown has to keep polling until the list
    // stays empty to reach c.
    dispatcher.addEvent([&] {
        order += 'a';
        dispatcher.addEvent([&] {
            order += 'b';
            dispatcher.addEvent([&] { order += 'c'; });
        });
    });
    auto held = std::make_shared<int>(0);
    bool scheduledRan = false;
    ScheduledEventPtr pending = dispatcher.scheduleEvent([held, &scheduledRan] { scheduledRan = true; }, 50);
    ScheduledEventPtr cycle = dispatcher.cycleEvent([held, &scheduledRan] { scheduledRan = true; }, 50);

    // The clock has not moved, so neither scheduled event is due. Shutdown cancels them without
    // running them, and cancelling frees the captured pointers although the test still holds both
    // events.
    dispatcher.shutdown();
    EXPECT_EQ(order, "abc");
    EXPECT_FALSE(scheduledRan);
    EXPECT_TRUE(pending->isCanceled());
    EXPECT_TRUE(cycle->isCanceled());
    EXPECT_EQ(held.use_count(), 1);
}

TEST_F(DispatcherTest, NothingIsQueuedAfterShutdown)
{
    dispatcher.shutdown();
    auto held = std::make_shared<int>(0);
    bool ran = false;
    // After shutdown the calls still return an event object, so callers need no null check. It
    // holds no callback and is neither executed nor cancelled.
    EventPtr event = dispatcher.addEvent([held, &ran] { ran = true; });
    ScheduledEventPtr scheduled = dispatcher.scheduleEvent([held, &ran] { ran = true; }, 5);
    ScheduledEventPtr cycle = dispatcher.cycleEvent([held, &ran] { ran = true; }, 5);
    EXPECT_EQ(held.use_count(), 1); // the refused callbacks are not kept
    EXPECT_EQ(scheduled->maxCycles(), 1);
    // The refused event reports the delay as it was asked for; the floor of 10 is not applied to
    // it.
    EXPECT_EQ(scheduled->delay(), 5);
    EXPECT_EQ(cycle->maxCycles(), 0);

    advance(100);
    dispatcher.poll();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(event->isExecuted());
    EXPECT_FALSE(event->isCanceled());
    EXPECT_FALSE(scheduled->isExecuted());
}

TEST_F(DispatcherTest, ShutdownEndsEvenWhenAChainNeverStops)
{
    long runs = 0;
    startEndlessChain(runs);
    const std::string out = stdoutOf([this] { dispatcher.shutdown(); });
    // Shutdown polls up to its limit and each poll makes its full number of passes, with one run
    // of the chain per pass. The product is formed in long to match the counter.
    EXPECT_EQ(runs, long(EventDispatcher::MaxShutdownPolls) * EventDispatcher::MaxPollPasses);
    EXPECT_NE(out.find("ERROR: event list still not empty after 100 polls at shutdown"), std::string::npos) << out;
    // The last event the chain posted was dropped unrun, and no more get in.
    bool ran = false;
    dispatcher.addEvent([&ran] { ran = true; });
    dispatcher.poll();
    EXPECT_FALSE(ran);
}

TEST(DispatcherThreads, EveryEventPostedFromManyThreadsRunsExactlyOnce)
{
    constexpr int Threads = 6;
    constexpr int PerThread = 5000;
    // Atomics cannot be moved, so the vector gets its full size here and never grows. One counter
    // per event tells a lost event from one that ran twice, which a single total could not.
    std::vector<std::atomic<int>> runs(Threads * PerThread);
    std::atomic<int> done{0};
    std::atomic<bool> go{false};

    std::vector<std::thread> posters;
    for (int t = 0; t < Threads; ++t) {
        posters.emplace_back([&, t] {
            // The threads wait here until all of them have been started, so that they post at the
            // same time and not one after another.
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < PerThread; ++i) {
                // Each thread has its own block of numbers: thread 2 with i = 7 gets 2 * 5000 + 7
                // = 10007, which no other pair can give.
                const int id = t * PerThread + i;
                auto run = [&runs, &done, id] {
                    runs[id].fetch_add(1);
                    done.fetch_add(1);
                };
                // The three ways of posting take turns, so the back of the list, its front and the
                // heap are all used from several threads at once.
                switch (i % 3) {
                case 0:
                    g_dispatcher.addEvent(run);
                    break;
                case 1:
                    g_dispatcher.addEvent(run, true);
                    break;
                default:
                    g_dispatcher.scheduleEvent(run, 0);
                    break;
                }
            }
        });
    }

    const std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<bool> offMainThread{false};
    g_dispatcher.addEvent([&] { offMainThread = std::this_thread::get_id() != mainThread; });

    g_clock.update();
    go = true;
    // The scheduled third becomes due by real time; the deadline only keeps a
    // lost event from hanging the suite.
    const ticks_t deadline = stdext::millis() + 60000;
    while (done.load() < Threads * PerThread && stdext::millis() < deadline) {
        // The clock has to be refreshed in each round. With a frozen reading the scheduled events
        // would never become due and the loop would run until the deadline.
        g_clock.update();
        g_dispatcher.poll();
    }
    // The threads use local variables by reference, so they must end before the function can
    // return, also when the deadline has passed.
    for (std::thread& poster : posters)
        poster.join();
    g_clock.update();
    // One more poll after the last post gives a duplicate that is still queued the chance to run
    // and be counted.
    g_dispatcher.poll();

    EXPECT_FALSE(offMainThread.load());
    ASSERT_EQ(done.load(), Threads * PerThread);
    for (int id = 0; id < Threads * PerThread; ++id)
        ASSERT_EQ(runs[id].load(), 1) << "event " << id;
}

TEST(Clock, CachesItsReadingUntilUpdated)
{
    g_clock.update(1234567);
    EXPECT_EQ(g_clock.micros(), 1234567);
    // Milliseconds are cut off, not rounded: 1234567 microseconds give 1234.
    EXPECT_EQ(g_clock.millis(), 1234);
    EXPECT_FLOAT_EQ(g_clock.seconds(), 1.234567f);

    // The real clock is read on both sides of the update, so the cached reading must lie between
    // the two without any tolerance.
    const ticks_t before = stdext::micros();
    g_clock.update();
    const ticks_t after = stdext::micros();
    EXPECT_GE(g_clock.micros(), before);
    EXPECT_LE(g_clock.micros(), after);
    EXPECT_EQ(g_clock.millis(), g_clock.micros() / 1000);

    const ticks_t cached = g_clock.micros();
    // Waits until real time has moved on. Without this, the check below could pass simply because
    // no time had gone by.
    while (stdext::micros() == cached)
        std::this_thread::yield();
    EXPECT_EQ(g_clock.micros(), cached);
}

TEST(Clock, TimeSinceEpochIsRealMilliseconds)
{
    // time() reads a coarse clock that can lag the precise one by a tick, so
    // allow a second on either side: what matters is the unit and the epoch.
    const int64 before = int64(std::time(nullptr)) * 1000 - 1000;
    const int64 now = g_clock.timeSinceEpochMs();
    // One second covers the fraction that time() cuts off and another covers its lag. At 50.9
    // seconds time() gives 50, so 50900 has to lie from 49000 up to but not including 52000.
    const int64 after = int64(std::time(nullptr)) * 1000 + 2000;
    EXPECT_GE(now, before);
    EXPECT_LT(now, after);
}
