#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

// Long jobs off the main thread. With one worker, jobs run one after the
// other in order of submission. A job touches only what it was handed and
// thread-safe services; its result returns through a future or a posted event.
class AsyncDispatcher
{
public:
    ~AsyncDispatcher();

    void spawn_thread();
    // The job in progress completes; jobs still waiting are not started.
    void stop();
    // Drops every waiting job unrun; a future of a dropped job reports a broken promise.
    void clear();
    // False until the first worker starts, and again from the moment stop begins.
    bool isRunning();

    // A job that fails is a defect of that job; it is logged and the worker goes on.
    void dispatch(std::function<void()> job);

    // The job's value, or the exception it threw, reaches the future.
    template<class F> std::future<std::invoke_result_t<F>> schedule(F&& job)
    {
        typedef std::invoke_result_t<F> R;
        auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(job));
        std::future<R> result = task->get_future();
        dispatch([task] { (*task)(); });
        return result;
    }

private:
    void exec_loop();

    std::deque<std::function<void()>> m_tasks;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_running = false;
};

extern AsyncDispatcher g_asyncDispatcher;
