#include <framework/core/asyncdispatcher.h>
#include <framework/core/eventdispatcher.h>
#include <framework/stdext/exception.h>

#include <gtest/gtest.h>
#include <support/capture.h>

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
// Records the order in which jobs ran, from whichever thread.
class Journal
{
public:
    void add(int id)
    {
        std::lock_guard lock(m_mutex);
        m_ids.push_back(id);
    }
    std::vector<int> ids()
    {
        std::lock_guard lock(m_mutex);
        return m_ids;
    }

private:
    std::mutex m_mutex;
    std::vector<int> m_ids;
};
} // namespace

TEST(AsyncDispatcher, JobsWaitForTheWorkerAndRunInOrder)
{
    AsyncDispatcher queue;
    Journal journal;
    for (int id = 1; id <= 5; ++id)
        queue.dispatch([&journal, id] { journal.add(id); });
    std::future<int> last = queue.schedule([&journal] {
        journal.add(6);
        return 42;
    });
    EXPECT_FALSE(queue.isRunning());
    EXPECT_TRUE(journal.ids().empty());

    queue.spawn_thread();
    EXPECT_EQ(last.get(), 42);
    EXPECT_EQ(journal.ids(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    queue.stop();
}

TEST(AsyncDispatcher, ScheduleDeliversValueOrException)
{
    AsyncDispatcher queue;
    queue.spawn_thread();
    std::future<std::string> text = queue.schedule([] { return std::string("done"); });
    std::future<int> failing = queue.schedule([]() -> int { throw stdext::exception("job failed"); });
    std::future<void> nothing = queue.schedule([] {});

    EXPECT_EQ(text.get(), "done");
    try {
        failing.get();
        ADD_FAILURE() << "the job's exception did not reach the future";
    } catch (const stdext::exception& e) {
        EXPECT_STREQ(e.what(), "job failed");
    }
    EXPECT_NO_THROW(nothing.get());
    queue.stop();
}

TEST(AsyncDispatcher, StopWaitsForTheRunningJobAndSkipsTheRest)
{
    AsyncDispatcher queue;
    std::promise<void> started;
    std::promise<void> release;
    std::atomic<bool> longJobEnded{false};
    std::atomic<bool> behindRan{false};
    queue.dispatch([&] {
        started.set_value();
        release.get_future().wait();
        longJobEnded = true;
    });
    std::future<int> behind = queue.schedule([&] {
        behindRan = true;
        return 1;
    });
    queue.spawn_thread();
    started.get_future().wait();

    std::atomic<bool> endedBeforeStopReturned{false};
    std::thread stopper([&] {
        queue.stop();
        endedBeforeStopReturned = longJobEnded.load();
    });
    while (queue.isRunning())
        std::this_thread::yield();
    release.set_value();
    stopper.join();

    EXPECT_TRUE(endedBeforeStopReturned);
    EXPECT_FALSE(behindRan);

    // Shut-down drops what was left; its waiter learns of it.
    queue.clear();
    try {
        behind.get();
        ADD_FAILURE() << "a dropped job's future must not hold a value";
    } catch (const std::future_error& e) {
        EXPECT_EQ(e.code(), std::future_errc::broken_promise);
    }
}

TEST(AsyncDispatcher, StopWithoutWorkersReturnsAtOnce)
{
    AsyncDispatcher queue;
    queue.stop();
    EXPECT_FALSE(queue.isRunning());
}

TEST(AsyncDispatcher, FailingDispatchedJobIsLoggedAndTheWorkerGoesOn)
{
    AsyncDispatcher queue;
    queue.spawn_thread();
    const std::string out = stdoutOf([&queue] {
        queue.dispatch([] { throw stdext::exception("job defect"); });
        std::future<int> next = queue.schedule([] { return 7; });
        EXPECT_EQ(next.get(), 7);
        queue.stop();
    });
    EXPECT_NE(out.find("ERROR: async job failed: job defect"), std::string::npos) << out;
}

TEST(AsyncDispatcher, JobsSubmitJobsAndHandResultsToTheMainThread)
{
    AsyncDispatcher queue;
    queue.spawn_thread();
    const std::thread::id mainThread = std::this_thread::get_id();
    std::promise<std::thread::id> deliveredOn;
    std::future<std::thread::id> delivered = deliveredOn.get_future();
    std::atomic<bool> posted{false};

    queue.dispatch([&] {
        // A job may queue more work and post to the main thread's dispatcher.
        queue.dispatch([&] {
            const std::thread::id worker = std::this_thread::get_id();
            g_dispatcher.addEvent([&, worker] {
                EXPECT_NE(worker, std::this_thread::get_id());
                deliveredOn.set_value(std::this_thread::get_id());
            });
            posted = true;
        });
    });
    while (!posted)
        std::this_thread::yield();
    queue.stop();

    g_dispatcher.poll();
    ASSERT_EQ(delivered.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(delivered.get(), mainThread);
}
