#include <framework/core/eventdispatcher.h>
#include <framework/platform/signalhandler.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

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

TEST_F(SignalHandlerTest, TwoInterruptsPostOneClose)
{
    send(SIGINT);
    EXPECT_EQ(closes(), 1);
    send(SIGINT);
    send(SIGTERM);
    EXPECT_EQ(closes(), 1);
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
