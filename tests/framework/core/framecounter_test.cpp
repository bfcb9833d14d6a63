/*
 * Drives frame counters with a clock set by hand, in microseconds, so each window and interval is
 * exact. The clock and the sampling state are shared between counters, so the order of updates
 * decides the results.
 */
#include <framework/core/clock.h>
#include <framework/core/framecounter.h>

#include <gtest/gtest.h>

namespace {

TEST(FrameCounterTest, MaxFpsIsClampedAndGivesTheFrameDelay)
{
    struct Case
    {
        int set;
        int maxFps;
        ticks_t minFrameDelay;
    };
    // The delay is a million divided by the clamped rate, without the fraction: 60 gives 16666.
    // Zero and negative rates give 0 for both.
    const Case cases[] = {
        {5000, 1000, 1000}, {1001, 1000, 1000}, {1000, 1000, 1000}, {60, 60, 16666},
        {3, 3, 333333},     {1, 1, 1000000},    {0, 0, 0},          {-3, 0, 0},
    };
    for (const Case& c : cases) {
        FrameCounter counter;
        counter.setMaxFps(c.set);
        EXPECT_EQ(counter.getMaxFps(), c.maxFps) << c.set;
        EXPECT_EQ(counter.getMinFrameDelay(), c.minFrameDelay) << c.set;
    }
}

TEST(FrameCounterTest, FpsIsTenTimesTheFramesOfAWindowOfAtLeastAHundredMilliseconds)
{
    g_clock.update(1000000);
    FrameCounter counter;
    for (int i = 0; i < 3; ++i)
        counter.addFrame();

    // One microsecond short of the window: the three frames stay counted for the next update.
    g_clock.update(1099999);
    EXPECT_FALSE(counter.update());
    EXPECT_EQ(counter.getFps(), 0);

    // A window that lasted longer still counts as 100 ms.
    g_clock.update(1250000);
    EXPECT_TRUE(counter.update());
    EXPECT_EQ(counter.getFps(), 30);
    EXPECT_EQ(counter.getFrames(), 0);
    EXPECT_EQ(counter.getLastFpsUpdate(), 1250000);

    // A clock that went backwards refreshes nothing.
    g_clock.update(1000000);
    EXPECT_FALSE(counter.update());
    EXPECT_EQ(counter.getFps(), 30);
}

TEST(FrameCounterTest, TheSharedSamplingMeasuresOneTurnEveryThirdCall)
{
    FrameCounter::resetSharedSampling();
    g_clock.update(0);
    FrameCounter background, foreground;
    // Background first, then foreground, once per visible turn. The sixth
    // call (foreground, third turn) measures no time at all.
    struct Turn
    {
        ticks_t now;
        ticks_t backgroundInterval;
    };
    // Calls 3, 6 and 9 measure. Call 3 gives 10000 - 7000 = 3000, call 6 falls in the same instant
    // as call 5, and call 9 gives 30000 - 24000 = 6000.
    const Turn turns[] = {{7000, 0}, {10000, 3000}, {20000, 3000}, {24000, 3000}, {30000, 6000}};
    for (const Turn& turn : turns) {
        g_clock.update(turn.now);
        background.update();
        foreground.update();
        EXPECT_EQ(background.getLastFrameInterval(), turn.backgroundInterval) << turn.now;
        EXPECT_EQ(foreground.getLastFrameInterval(), 0) << turn.now;
    }
    // Leaves the shared call count at its start for other counters.
    FrameCounter::resetSharedSampling();
}

} // namespace
