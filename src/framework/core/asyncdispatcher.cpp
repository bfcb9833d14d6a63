#include "asyncdispatcher.h"
#include "logger.h"

#include <framework/stdext/format.h>

AsyncDispatcher g_asyncDispatcher;

AsyncDispatcher::~AsyncDispatcher()
{
    // A joinable thread must not be destroyed; whoever forgot to stop the
    // queue still gets an orderly end of its workers.
    stop();
}

void AsyncDispatcher::spawn_thread()
{
    std::lock_guard lock(m_mutex);
    m_running = true;
    m_threads.emplace_back(&AsyncDispatcher::exec_loop, this);
}

void AsyncDispatcher::stop()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(m_mutex);
        m_running = false;
        threads.swap(m_threads);
    }
    m_condition.notify_all();
    for (std::thread& thread : threads)
        thread.join();
}

void AsyncDispatcher::clear()
{
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(m_mutex);
        dropped.swap(m_tasks);
    }
    // Destroyed outside the mutex: dropping a packaged task wakes its waiters.
}

bool AsyncDispatcher::isRunning()
{
    std::lock_guard lock(m_mutex);
    return m_running;
}

void AsyncDispatcher::dispatch(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(job));
    }
    m_condition.notify_all();
}

void AsyncDispatcher::exec_loop()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        m_condition.wait(lock, [this] { return !m_running || !m_tasks.empty(); });
        if (!m_running)
            return;

        std::function<void()> job = std::move(m_tasks.front());
        m_tasks.pop_front();
        lock.unlock();
        try {
            job();
        } catch (const std::exception& e) {
            g_logger.error(stdext::format("async job failed: %s", e.what()));
        } catch (...) {
            g_logger.error("async job failed with an unknown error");
        }
        job = nullptr;
        lock.lock();
    }
}
