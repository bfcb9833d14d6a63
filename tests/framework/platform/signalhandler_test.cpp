#include <framework/core/eventdispatcher.h>
#include <framework/luaengine/luabindings.h>
#include <framework/platform/signalhandler.h>

#include <support/capture.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>

#include <unistd.h>

namespace {

// The application's side of the seam: a close request counted on the main
// thread, and the two states the handler asks about.
class SignalHandlerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_signalHandler.install([this] { ++m_closes; }, [this] { return m_stopping.load(); },
                                [this] { return m_terminated.load(); });
    }
    void TearDown() override { g_signalHandler.restoreDefault(); }

    // Sends the signal to the whole process, as a terminal or `kill` does, and
    // waits until the handler has dealt with it, so two signals are never merged.
    void send(int signal)
    {
        ASSERT_EQ(kill(getpid(), signal), 0);
        ASSERT_TRUE(g_signalHandler.waitHandled(++m_sent, 10000));
    }

    // The closes that reached the main thread.
    int closes()
    {
        g_dispatcher.poll();
        return m_closes;
    }

    int m_closes = 0;
    int m_sent = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_terminated{false};
};

} // namespace

TEST_F(SignalHandlerTest, SignalsWhileACloseWaitsAreOneCloseAndEachLaterOneANewClose)
{
    send(SIGINT);
    send(SIGINT);
    EXPECT_EQ(closes(), 1);
    // the close ran (and, say, a script vetoed it): the user asks again
    send(SIGTERM);
    send(SIGINT);
    EXPECT_EQ(closes(), 2);
    send(SIGINT);
    EXPECT_EQ(closes(), 3);
}

TEST_F(SignalHandlerTest, AScriptRunningWhenTheSignalComesIsInterrupted)
{
    g_lua.init();
    std::atomic<bool> ready{false}, started{false};
    LuaGlobals().function("started", [&] { started = true; }).function("tick", [] {});
    std::thread sender([&] {
        ready = true;
        while (!started)
            std::this_thread::yield();
        kill(getpid(), SIGINT);
    });
    while (!ready)
        std::this_thread::yield();
    std::string error;
    stdoutOf([&] {
        try {
            // Interpreted: under the sanitizer, another thread's allocation
            // after the JIT registered a trace deadlocks its unwinder.
            g_lua.loadBuffer("jit.off() started() while true do tick() end", "=spin");
            g_lua.safeCall(0, 0);
        } catch (const LuaException& e) {
            error = e.what();
        }
    });
    sender.join();
    ASSERT_TRUE(g_signalHandler.waitHandled(++m_sent, 10000));
    EXPECT_NE(error.find("script interrupted by a close request"), std::string::npos) << error;
    EXPECT_EQ(closes(), 1);
    // the request ended with the run it stopped
    g_lua.loadBuffer("local n = 0 for i = 1, 1000 do n = n + i; tick() end return n", "=next");
    EXPECT_EQ(g_lua.safeCall(0, 1), 1);
    EXPECT_EQ(g_lua.popInteger(), 500500);
    g_lua.terminate();
}

TEST_F(SignalHandlerTest, TheCloseRunsOnTheThreadThatPolls)
{
    std::thread::id ranOn;
    g_signalHandler.install([&] { ranOn = std::this_thread::get_id(); });
    send(SIGTERM);
    EXPECT_EQ(ranOn, std::thread::id());
    g_dispatcher.poll();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(SignalHandlerTest, NothingIsPostedWhileStoppingOrTerminated)
{
    const struct
    {
        bool stopping;
        bool terminated;
        int signal;
    } cases[] = {
        {true, false, SIGINT},
        {false, true, SIGINT},
        {true, true, SIGTERM},
        {false, true, SIGTERM},
    };
    for (const auto& c : cases) {
        m_stopping = c.stopping;
        m_terminated = c.terminated;
        send(c.signal);
        EXPECT_EQ(closes(), 0) << c.stopping << c.terminated << c.signal;
    }
    // A signal ignored while stopping did not use up the one close.
    m_stopping = m_terminated = false;
    send(SIGINT);
    EXPECT_EQ(closes(), 1);
}

TEST(SignalHandlerDeathTest, AfterRestoringAnInterruptEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // A background job of a shell starts with SIGINT ignored.
            signal(SIGINT, SIG_DFL);
            g_signalHandler.install([] {});
            g_signalHandler.restoreDefault();
            kill(getpid(), SIGINT);
            for (;;)
                pause();
        },
        testing::KilledBySignal(SIGINT), "");
}

// A run that never reaches the interrupt (here native code that blocks; a
// loop the JIT compiled is the other case) cannot close in order: the next
// signal ends the program as if nobody handled it.
TEST(SignalHandlerDeathTest, ARunThatIgnoresTheInterruptEndsByTheNextSignal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            signal(SIGINT, SIG_DFL);
            g_signalHandler.install([] {});
            g_lua.init();
            LuaGlobals().function("block", [] {
                std::thread([] {
                    kill(getpid(), SIGINT);
                    g_signalHandler.waitHandled(1, 10000);
                    kill(getpid(), SIGINT);
                }).detach();
                for (;;)
                    pause();
            });
            g_lua.loadBuffer("block()", "=block");
            g_lua.safeCall(0, 0);
        },
        testing::KilledBySignal(SIGINT), "");
}

TEST(SignalHandler, ThreadsStartedAfterInstallKeepTheSignalsBlocked)
{
    int closes = 0;
    g_signalHandler.install([&] { ++closes; });
    sigset_t seen;
    std::thread([&] { pthread_sigmask(SIG_BLOCK, nullptr, &seen); }).join();
    g_signalHandler.restoreDefault();
    EXPECT_TRUE(sigismember(&seen, SIGINT));
    EXPECT_TRUE(sigismember(&seen, SIGTERM));

    sigset_t now;
    pthread_sigmask(SIG_BLOCK, nullptr, &now);
    EXPECT_FALSE(sigismember(&now, SIGINT));
}

TEST(SignalHandler, RestoringGivesBackWhatTheProcessHadBefore)
{
    struct sigaction previous
    {
    };
    signal(SIGTERM, SIG_IGN);
    g_signalHandler.install([] {});
    g_signalHandler.restoreDefault();
    sigaction(SIGTERM, nullptr, &previous);
    signal(SIGTERM, SIG_DFL);
    EXPECT_EQ(previous.sa_handler, SIG_IGN);
}
