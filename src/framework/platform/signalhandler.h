#pragma once

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <mutex>
#include <thread>

// Turns SIGINT and SIGTERM into close requests for the application: one at
// a time, a signal that comes while one waits to run is part of it; once it
// has run (even vetoed by a script) the next signal is a new one. A script
// that still keeps the main thread from the close half a second after the
// signal is interrupted, so that the close can run; when that run has not
// stopped by the next signal (a loop the JIT compiled, a script that caught
// the error), that signal ends the program by its default action.
//
// The signal handler itself only writes the signal's number into a pipe (the
// one thing that is safe in a signal handler); a thread of our own reads it
// and decides, then posts the close request to g_dispatcher, whose posting is
// thread-safe, so the close runs on the main thread at its next poll. The
// thread that installs blocks both signals, and so does every thread started
// after it, so their system calls are not interrupted; the receiving thread
// leaves them open, and the kernel delivers them there.
//
// The application plugs in with install(): what a close is, and whether it is
// stopping or terminated. Those two predicates are asked on the receiving
// thread, so they must read state that is safe to read from there.
class SignalHandler
{
public:
    typedef std::function<bool()> Predicate;

    ~SignalHandler();

    // Installs the handlers and starts receiving. Call before other threads
    // start, so that they inherit the blocked signals. Installing again first
    // undoes the previous installation.
    void install(std::function<void()> closeRequest, Predicate isStopping = {}, Predicate isTerminated = {});
    // SIGINT and SIGTERM are handled as before install again: by default,
    // unless the process was started with them ignored. The receiving thread
    // ends, and the calling thread (the one that installed) gets back the
    // signal mask it had.
    void restoreDefault();

    bool isInstalled() const { return m_receiver.joinable(); }

    // How many SIGINT and SIGTERM the receiver has dealt with since install;
    // waits at most timeoutMs for at least count of them. True when reached.
    bool waitHandled(int count, int timeoutMs);

private:
    void receive(int readFd);
    void onSignal(int signal);
    // Waits a short while for the posted close to start running.
    bool waitCloseStarted();
    // Posts the close request to the main thread unless one is posted.
    void postClose();
    // Runs on the main thread: the close request, then once more when a
    // signal came while it ran and the application is not on its way out.
    void runClose();
    [[noreturn]] void endByDefault(int signal);

    std::function<void()> m_closeRequest;
    Predicate m_isStopping;
    Predicate m_isTerminated;
    // A close is posted and has not run yet.
    std::atomic<bool> m_closePosted{false};
    // A close request is running on the main thread; a signal meanwhile is
    // kept for after it (under m_mutex), so it cannot start a second close
    // before the first has said whether the application stops.
    bool m_closeRunning = false;
    bool m_closeAgain = false;

    std::thread m_receiver;
    int m_pipe[2] = {-1, -1};
    sigset_t m_previousMask;
    struct sigaction m_previousActions[2];

    std::mutex m_mutex;
    std::condition_variable m_handledChanged;
    int m_handled = 0;
};

extern SignalHandler g_signalHandler;
