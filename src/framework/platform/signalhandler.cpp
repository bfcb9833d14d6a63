#include "signalhandler.h"

#include <framework/core/eventdispatcher.h>
#include <framework/core/logger.h>
#include <framework/luaengine/luainterface.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

SignalHandler g_signalHandler;

namespace {

constexpr int HandledSignals[2] = {SIGINT, SIGTERM};
// A byte that no signal number takes: tells the receiving thread to end.
constexpr unsigned char StopByte = 0;

// Written by install before the handler can run, read by the handler only.
volatile int s_writeFd = -1;

extern "C" void forwardSignal(int signal)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    // The write end does not block: with the pipe full, the receiver already
    // has more than enough to act on.
    [[maybe_unused]] const ssize_t n = write(s_writeFd, &byte, 1);
    errno = savedErrno;
}

sigset_t handledSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : HandledSignals)
        sigaddset(&set, signal);
    return set;
}

} // namespace

SignalHandler::~SignalHandler()
{
    restoreDefault();
}

void SignalHandler::install(std::function<void()> closeRequest, Predicate isStopping, Predicate isTerminated)
{
    restoreDefault();
    m_closeRequest = std::move(closeRequest);
    m_isStopping = std::move(isStopping);
    m_isTerminated = std::move(isTerminated);
    m_closePosted = false;
    m_closeRunning = false;
    m_closeAgain = false;
    {
        std::lock_guard lock(m_mutex);
        m_handled = 0;
    }

    if (pipe2(m_pipe, O_CLOEXEC) != 0)
        return;
    fcntl(m_pipe[1], F_SETFL, fcntl(m_pipe[1], F_GETFL) | O_NONBLOCK);
    s_writeFd = m_pipe[1];

    const sigset_t set = handledSet();
    pthread_sigmask(SIG_BLOCK, &set, &m_previousMask);

    struct sigaction action
    {
    };
    action.sa_handler = &forwardSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 2; ++i)
        sigaction(HandledSignals[i], &action, &m_previousActions[i]);

    const int readFd = m_pipe[0];
    m_receiver = std::thread([this, readFd] {
        const sigset_t open = handledSet();
        pthread_sigmask(SIG_UNBLOCK, &open, nullptr);
        receive(readFd);
    });
}

void SignalHandler::restoreDefault()
{
    if (!m_receiver.joinable())
        return;
    for (int i = 0; i < 2; ++i)
        sigaction(HandledSignals[i], &m_previousActions[i], nullptr);
    pthread_sigmask(SIG_SETMASK, &m_previousMask, nullptr);

    const unsigned char stop = StopByte;
    while (write(m_pipe[1], &stop, 1) < 0 && errno == EINTR) {
    }
    m_receiver.join();
    s_writeFd = -1;
    close(m_pipe[0]);
    close(m_pipe[1]);
    m_pipe[0] = m_pipe[1] = -1;
}

bool SignalHandler::waitHandled(int count, int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    return m_handledChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_handled >= count; });
}

void SignalHandler::receive(int readFd)
{
    for (;;) {
        unsigned char byte = StopByte;
        const ssize_t n = read(readFd, &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || byte == StopByte)
            return;
        onSignal(byte);
    }
}

bool SignalHandler::waitCloseStarted()
{
    std::unique_lock lock(m_mutex);
    return m_handledChanged.wait_for(lock, std::chrono::milliseconds(500), [&] { return !m_closePosted; });
}

void SignalHandler::endByDefault(int signal)
{
    g_logger.warning("the running script did not stop at the close request; the signal ends the program");
    struct sigaction action
    {
    };
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    // This thread alone takes the signal, so the default action happens here.
    raise(signal);
    std::_Exit(128 + signal);
}

void SignalHandler::postClose()
{
    if (m_closeRequest && !m_closePosted.exchange(true))
        g_dispatcher.addEvent([this] { runClose(); });
}

void SignalHandler::runClose()
{
    {
        std::lock_guard lock(m_mutex);
        m_closePosted = false;
        m_closeRunning = true;
        m_closeAgain = false;
    }
    m_handledChanged.notify_all();
    if (m_closeRequest)
        m_closeRequest();
    bool again = false;
    {
        std::lock_guard lock(m_mutex);
        m_closeRunning = false;
        again = m_closeAgain;
        m_closeAgain = false;
    }
    // After a vetoed close a later signal is a new close; once the
    // application stops, the signal that came meanwhile was part of this one.
    if (again && !(m_isStopping && m_isStopping()) && !(m_isTerminated && m_isTerminated()))
        postClose();
}

void SignalHandler::onSignal(int signal)
{
    if (signal == SIGINT || signal == SIGTERM) {
        // Once stopping or terminated the application is on its way out; a
        // second close would run into a half torn-down program.
        const bool stopping = m_isStopping && m_isStopping();
        const bool terminated = m_isTerminated && m_isTerminated();
        if (!stopping && !terminated) {
            const unsigned run = g_lua.runningScript();
            bool running = false;
            {
                std::lock_guard lock(m_mutex);
                running = m_closeRunning;
                if (running)
                    m_closeAgain = true;
            }
            if (!running)
                postClose();
            // A script that ends soon (an event handler) is left alone; one
            // that keeps the main thread from the close is interrupted.
            if (run != 0 && !waitCloseStarted() &&
                g_lua.interruptRunningScript(run) == LuaInterface::ScriptInterrupt::AlreadyRequested)
                endByDefault(signal);
        }
    }
    {
        std::lock_guard lock(m_mutex);
        ++m_handled;
    }
    m_handledChanged.notify_all();
}
